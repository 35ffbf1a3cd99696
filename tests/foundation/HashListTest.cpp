#include "foundation/HashList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/Assert.h"
#include "foundation/PJWHash.h"
#include "foundation/Ref.h"

namespace {

class TValue : public TRefObject {};

// Counts the hashes it computes, to see which lookups the cache answered.
class TCountingHashList : public THashList {
 public:
  using THashList::THashList;
  uint32_t HashOf(std::u16string_view Key) override {
    ++Hashes;
    return THashList::HashOf(Key);
  }
  int Hashes = 0;
};

class TFailingKeyItem : public TKeyItem {
 public:
  TFailingKeyItem(THashItem* Bucket, std::u16string_view Key) : TKeyItem(Bucket, Key) {
    throw std::runtime_error("no key item");
  }
};

// Makes failing key items for keys that start with "!".
class TPickyHashList : public THashList {
 public:
  using THashList::THashList;
  TKeyItem* CreateKeyItem(THashItem* Bucket, std::u16string_view Key) override {
    if (!Key.empty() && Key[0] == u'!') return new TFailingKeyItem(Bucket, Key);
    return THashList::CreateKeyItem(Bucket, Key);
  }
};

std::vector<std::u16string> Chain(THashItem* Bucket) {
  std::vector<std::u16string> Keys;
  for (TKeyItem* K = Bucket->First(); K; K = K->Next()) Keys.push_back(K->Key());
  return Keys;
}

}  // namespace

TEST(PJWHash, KnownValues) {
  struct TCase {
    std::string Bytes;
    uint32_t Hash;
  };
  const TCase Cases[] = {
      {"", 0}, {"a", 0x61}, {"ab", 0x672}, {"abcdefgh", 0x89ABAA8}, {"Quorvane Player", 0x40EB372},
      {std::string(12, '\xFF'), 0xFFFFFF},
  };
  for (const TCase& C : Cases) {
    EXPECT_EQ(PJWHash(reinterpret_cast<const uint8_t*>(C.Bytes.data()), static_cast<int32_t>(C.Bytes.size())), C.Hash)
        << C.Bytes;
    std::u16string Wide;
    for (char B : C.Bytes) Wide += static_cast<char16_t>(0x4100 | static_cast<uint8_t>(B));  // high bytes ignored
    EXPECT_EQ(PJWHashWide(Wide), C.Hash) << C.Bytes;
  }
}

TEST(HashList, ZeroBucketsMeansOne) {
  auto H = MakeRef<THashList>(0);
  EXPECT_EQ(H->BucketCount(), 1);
  for (const char16_t* K : {u"one", u"two", u"three"}) H->FindOrAdd(K);
  EXPECT_EQ(H->GetBucket(0), H->GetBucket(0x0ABCDEF));
  EXPECT_EQ(Chain(H->GetBucket(7)), (std::vector<std::u16string>{u"one", u"two", u"three"}));
}

TEST(HashList, FindOrAddMakesAKeyOnce) {
  auto H = MakeRef<TCountingHashList>(251);
  EXPECT_FALSE(H->Exists(u"k"));
  EXPECT_FALSE(H->Exists(u"k"));  // the cached miss
  EXPECT_EQ(H->Hashes, 1);
  bool Added = false;
  TKeyItem* K = H->FindOrAddEx(u"k", Added);  // still the cached miss: no new lookup
  EXPECT_TRUE(Added);
  EXPECT_EQ(H->Hashes, 1);
  EXPECT_EQ(H->FindOrAddEx(u"k", Added), K);
  EXPECT_FALSE(Added);
  EXPECT_EQ(H->FindOrAdd(u"other"), H->FindOrAdd(u"other"));
  EXPECT_EQ(H->FindOrAdd(u"k"), K);
  TKeyItem* Got = nullptr;
  EXPECT_TRUE(H->TryGet(u"k", Got));
  EXPECT_EQ(Got, K);
  EXPECT_FALSE(H->TryGet(u"none", Got));
  EXPECT_EQ(Got, nullptr);
  EXPECT_EQ(K->Key(), u"k");
}

TEST(HashList, KeysAreExactAndCollisionsStayApart) {
  auto H = MakeRef<THashList>(251);
  TKeyItem* Lower = H->FindOrAdd(u"ab");
  EXPECT_FALSE(H->Exists(u"AB"));
  EXPECT_NE(H->FindOrAdd(u"AB"), Lower);
  // U+0041 and U+0141 share their low byte, so their hashes.
  EXPECT_EQ(PJWHashWide(u"\u0041"), PJWHashWide(u"\u0141"));
  TKeyItem* A = H->FindOrAdd(u"\u0041");
  TKeyItem* LStroke = H->FindOrAdd(u"\u0141");
  EXPECT_NE(A, LStroke);
  EXPECT_EQ(A->Bucket(), LStroke->Bucket());
  EXPECT_EQ(H->FindOrAdd(u"\u0041"), A);
  EXPECT_EQ(H->FindOrAdd(u"\u0141"), LStroke);
}

TEST(HashList, RemoveForgetsTheCachedKey) {
  auto H = MakeRef<THashList>(1);
  for (const char16_t* K : {u"a", u"b", u"c"}) H->FindOrAdd(K);
  EXPECT_TRUE(H->Exists(u"b"));
  EXPECT_TRUE(H->Remove(u"b"));
  EXPECT_FALSE(H->Exists(u"b"));
  EXPECT_FALSE(H->Remove(u"b"));
  EXPECT_EQ(Chain(H->GetBucket(0)), (std::vector<std::u16string>{u"a", u"c"}));
  EXPECT_TRUE(H->Remove(u"c"));
  EXPECT_TRUE(H->Remove(u"a"));
  EXPECT_EQ(H->GetBucket(0)->First(), nullptr);
  EXPECT_EQ(H->GetBucket(0)->Last(), nullptr);
}

TEST(HashList, KeyItemsHeldElsewhereLeaveTheTable) {
  // A key item someone else still holds must leave the table all the same; a bucket that
  // waited for its items to unlink themselves would never empty.
  auto H = MakeRef<THashList>(1);
  TRef<TKeyItem> Held = ShareRef(H->FindOrAdd(u"held"));
  H->FindOrAdd(u"other");
  EXPECT_TRUE(H->Remove(u"held"));
  EXPECT_FALSE(H->Exists(u"held"));
  EXPECT_EQ(Held->Bucket(), nullptr);
  EXPECT_EQ(Held->RefCount(), 1);

  Held = ShareRef(H->FindOrAdd(u"again"));
  H = nullptr;  // the whole table goes
  EXPECT_EQ(Held->Bucket(), nullptr);
  EXPECT_EQ(Held->Key(), u"again");
}

TEST(HashList, ClearReleasesValuesOnlyWhenAsked) {
  auto H = MakeRef<THashList>(251);
  auto* V = new TValue;
  RefAddRef(V);
  H->FindOrAdd(u"x")->Add(V);
  H->FindOrAdd(u"y")->Add(V);
  H->Clear(false);
  EXPECT_EQ(V->RefCount(), 2);
  EXPECT_FALSE(H->Exists(u"x"));
  H->FindOrAdd(u"x")->Add(V);
  H->Clear(true);
  EXPECT_EQ(V->RefCount(), 1);
  EXPECT_FALSE(H->Exists(u"x"));
  EXPECT_EQ(H->BucketCount(), 251);
  H->FindOrAdd(u"x")->Add(V);
  H = nullptr;  // teardown never frees values
  EXPECT_EQ(V->RefCount(), 1);
  V->Free();
}

TEST(HashList, FailedKeyItemLeavesTheChainIntact) {
  auto H = MakeRef<TPickyHashList>(1);
  H->FindOrAdd(u"a");
  EXPECT_THROW(H->FindOrAdd(u"!bad"), std::runtime_error);
  EXPECT_FALSE(H->Exists(u"!bad"));
  H->FindOrAdd(u"c");
  EXPECT_EQ(Chain(H->GetBucket(0)), (std::vector<std::u16string>{u"a", u"c"}));
  // A key item needs a bucket.
  EXPECT_THROW(new TKeyItem(nullptr, u"orphan"), EAssertionFailed);
}

namespace {

// Keys the same in any letter case (ASCII), hashed alike.
class TFoldingHashList : public THashList {
 public:
  using THashList::THashList;
  static char16_t Lower(char16_t C) { return C >= u'A' && C <= u'Z' ? static_cast<char16_t>(C + 32) : C; }
  uint32_t HashOf(std::u16string_view Key) override {
    std::u16string L(Key);
    for (char16_t& C : L) C = Lower(C);
    return THashList::HashOf(L);
  }
  bool SameKey(std::u16string_view A, std::u16string_view B) override {
    if (A.size() != B.size()) return false;
    for (size_t I = 0; I < A.size(); ++I)
      if (Lower(A[I]) != Lower(B[I])) return false;
    return true;
  }
};

}  // namespace

// Keys long enough for PJW to fold its top bits back: each key the list makes lands in the
// bucket of its PJW hash, and a long key made by hand on that bucket is found.
TEST(HashList, LongKeysLandInTheBucketOfTheirPJWHash) {
  std::mt19937 Rng(85);
  for (int32_t Buckets : {251, 9997}) {
    auto H = MakeRef<THashList>(Buckets);
    for (int I = 0; I < 400; ++I) {
      std::u16string K;
      const int Len = static_cast<int>(Rng() % 40);
      for (int J = 0; J < Len; ++J) K.push_back(static_cast<char16_t>(Rng() % 3 ? 0x20 + Rng() % 0x60 : Rng() % 0xD800));
      TKeyItem* Item = H->FindOrAdd(K);
      ASSERT_EQ(Item->Bucket(), H->GetBucket(PJWHashWide(K))) << I;
    }
    const std::u16string Long = u"Slides/Slide12/Objects/Picture7/Mask";
    TKeyItem* ByHand = new TKeyItem(H->GetBucket(PJWHashWide(Long)), Long);
    TKeyItem* Found = nullptr;
    EXPECT_TRUE(H->TryGet(Long, Found));
    EXPECT_EQ(Found, ByHand);
  }
}

TEST(HashList, LookupsInLongChainsFindEveryKey) {
  // One and a few buckets, so that chains are long and hold keys of equal and of other hashes
  // (PJW sees only the low byte of a code unit); keys made by the list, one made by hand on
  // a bucket, and a descendant with its own hash and comparison, each found and told apart.
  for (int32_t Buckets : {1, 3, 251}) {
    auto H = MakeRef<THashList>(Buckets);
    std::vector<TKeyItem*> Items;
    std::vector<std::u16string> Keys;
    for (int I = 0; I < 600; ++I) {
      std::u16string K = u"k";
      K.push_back(static_cast<char16_t>(0x100 * (I % 3) + I % 200));
      Keys.push_back(K);
      Items.push_back(H->FindOrAdd(K));
    }
    for (size_t I = 0; I < Keys.size(); ++I) {
      TKeyItem* Found = nullptr;
      ASSERT_TRUE(H->TryGet(Keys[I], Found)) << I;
      EXPECT_EQ(Found, Items[I]);
      EXPECT_EQ(Found->Key(), Keys[I]);
    }
    EXPECT_FALSE(H->Exists(u"k"));
    THashItem* Bucket = H->GetBucket(H->HashOf(u"hand"));
    TKeyItem* ByHand = new TKeyItem(Bucket, u"hand");
    EXPECT_FALSE(H->Exists(u"x"));
    TKeyItem* Found = nullptr;
    EXPECT_FALSE(H->TryGet(u"x", Found));
    EXPECT_TRUE(H->TryGet(u"hand", Found));
    EXPECT_EQ(Found, ByHand);
  }
  auto F = MakeRef<TFoldingHashList>(7);
  TKeyItem* Mixed = F->FindOrAdd(u"Slide/Image");
  EXPECT_EQ(F->FindOrAdd(u"slide/IMAGE"), Mixed);
  EXPECT_TRUE(F->Exists(u"SLIDE/image"));
  EXPECT_FALSE(F->Exists(u"Slide/Images"));
}

// A table of random key sets, bucket counts and operations against a plain model: every key
// lands in the bucket at its PJW hash mod the count (the remainder as the division gives it),
// the chain keeps the order keys were made in, and lookups of present, absent and removed
// keys answer as the model does. Bucket counts around the scan's groups of four and large
// ones, keys with equal low bytes (equal PJW hashes) and one pair whose check values are
// equal too, so the scan must compare keys past a matching word.
TEST(HashList, RandomKeysAgainstAPlainModel) {
  const std::u16string Twin1{0x314d, 0x9961, 0x9173, 0x3f6b}, Twin2{0x064d, 0x8361, 0x8a73, 0xbd6b};
  struct TCase {
    int32_t Buckets;
    int Keys;
    int HighBytes;  // code units' high bytes vary over this many values (0: ASCII only)
  } const Cases[] = {{1, 300, 4}, {2, 90, 256}, {3, 200, 2}, {4, 64, 0}, {5, 500, 8}, {251, 2000, 3},
                     {9997, 3000, 256}, {65521, 500, 0}, {1000003, 400, 16}};
  std::mt19937 Rng(8501);
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Buckets);
    auto H = MakeRef<THashList>(C.Buckets);
    std::vector<std::u16string> Made;
    std::vector<TKeyItem*> Items;
    auto Add = [&](const std::u16string& K) {
      bool Added = false;
      TKeyItem* Item = H->FindOrAddEx(K, Added);
      ASSERT_TRUE(Added);
      ASSERT_EQ(Item->Bucket(), H->GetBucket(PJWHashWide(K)));
      EXPECT_EQ(H->GetBucket(PJWHashWide(K)), H->GetBucket(PJWHashWide(K) % static_cast<uint32_t>(C.Buckets)));
      Made.push_back(K);
      Items.push_back(Item);
    };
    Add(Twin1);
    Add(Twin2);
    auto RandomKey = [&] {
      std::u16string K;
      const int Len = 1 + static_cast<int>(Rng() % 12);
      for (int J = 0; J < Len; ++J)
        K.push_back(static_cast<char16_t>(u'a' + Rng() % 6 + (C.HighBytes ? (Rng() % C.HighBytes) << 8 : 0)));
      return K;
    };
    for (int I = 0; I < C.Keys; ++I) {
      std::u16string K = RandomKey();
      if (!H->Exists(K) && std::find(Made.begin(), Made.end(), K) == Made.end()) Add(K);
    }
    // Remove every third key, then look up everything made and some random keys.
    std::vector<bool> Gone(Made.size());
    for (size_t I = 2; I < Made.size(); I += 3) {
      ASSERT_TRUE(H->Remove(Made[I]));
      Gone[I] = true;
    }
    for (size_t I = 0; I < Made.size(); ++I) {
      TKeyItem* Found = nullptr;
      ASSERT_EQ(H->TryGet(Made[I], Found), !Gone[I]) << I;
      if (!Gone[I]) {
        EXPECT_EQ(Found, Items[I]) << I;
      }
    }
    for (int I = 0; I < 200; ++I) {
      const std::u16string K = RandomKey();
      const auto At = std::find(Made.begin(), Made.end(), K);
      const bool Present = At != Made.end() && !Gone[static_cast<size_t>(At - Made.begin())];
      EXPECT_EQ(H->Exists(K), Present);
    }
    // Each bucket's chain holds its remaining keys in the order they were made.
    std::vector<std::u16string> Expected;
    for (size_t I = 0; I < Made.size(); ++I)
      if (!Gone[I] && H->GetBucket(PJWHashWide(Made[I])) == H->GetBucket(PJWHashWide(Twin1))) Expected.push_back(Made[I]);
    EXPECT_EQ(Chain(H->GetBucket(PJWHashWide(Twin1))), Expected);
  }
}

// The bucket index is Hash mod the count for the hashes where a reciprocal would be off by
// one first: 0, the ends of 32 bits, and around multiples of the count, over small, prime,
// power-of-two and random counts.
TEST(HashList, BucketIndexIsTheRemainderAtTheEdges) {
  std::vector<int32_t> Counts{1, 2, 3, 4, 5, 6, 7, 8, 16, 251, 256, 641, 9997, 65521, 65536, 65537, 1000003};
  std::mt19937 Rng(8502);
  for (int I = 0; I < 12; ++I) Counts.push_back(1 + static_cast<int32_t>(Rng() % 300000));
  for (int32_t Count : Counts) {
    SCOPED_TRACE(Count);
    auto H = MakeRef<THashList>(Count);
    const uint32_t D = static_cast<uint32_t>(Count);
    std::vector<uint32_t> Hashes{0, 1, UINT32_MAX, UINT32_MAX - 1, 0x80000000u, 0x7fffffffu};
    for (uint64_t Q : {uint64_t{1}, uint64_t{2}, uint64_t{UINT32_MAX / D}, uint64_t{UINT32_MAX / D / 2}})
      for (int Delta : {-1, 0, 1}) {
        const uint64_t V = Q * D + static_cast<uint64_t>(Delta);
        if (V <= UINT32_MAX) Hashes.push_back(static_cast<uint32_t>(V));
      }
    for (int J = 0; J < 50; ++J) Hashes.push_back(static_cast<uint32_t>(Rng()));
    // Each remainder's bucket is told apart from its neighbours' too.
    for (uint32_t Hash : Hashes) {
      const uint32_t R = Hash % D;
      THashItem* B = H->GetBucket(Hash);
      EXPECT_EQ(B, H->GetBucket(R)) << Hash;
      if (D > 1) {
        EXPECT_NE(B, H->GetBucket((R + 1) % D)) << Hash;
      }
    }
  }
}

// Keys compared a word at a time are read within their own code units only: each key sits
// at the very end of an allocation of its exact size (the sanitizer catches a read past it),
// at every length around the words' sizes, and differs from the last key looked up (which
// every lookup compares with first) in one code unit at each place.
TEST(HashList, KeyCompareStaysInsideKeysEndingAtTheirAllocation) {
  auto H = MakeRef<THashList>(1);
  for (size_t Len = 0; Len <= 19; ++Len) {
    const std::u16string Stored(Len, u'k');
    bool Added = false;
    TKeyItem* Item = H->FindOrAddEx(Stored, Added);
    ASSERT_TRUE(Added);
    std::unique_ptr<char16_t[]> Exact(new char16_t[Len == 0 ? 1 : Len]);
    std::fill_n(Exact.get(), Len, u'k');
    TKeyItem* Found = nullptr;
    EXPECT_TRUE(H->TryGet(std::u16string_view(Exact.get(), Len), Found)) << Len;
    EXPECT_EQ(Found, Item) << Len;
    for (size_t At = 0; At < Len; ++At) {
      // The same PJW hash (low byte kept) but another code unit: only the compare tells.
      Exact[At] = static_cast<char16_t>(u'k' | 0x100);
      EXPECT_FALSE(H->Exists(std::u16string_view(Exact.get(), Len))) << Len << " " << At;
      Exact[At] = u'k';
    }
  }
}

// In one bucket, keys taken out at the front, the middle and the end and made again keep each
// item's hash word beside it: the two keys of equal hash and check value among them, and more
// keys than one group of the scan, so that both the groups and the rest are searched.
TEST(HashList, RemovedAndMadeAgainKeysKeepTheirWords) {
  const std::u16string Twin1{0x314d, 0x9961, 0x9173, 0x3f6b}, Twin2{0x064d, 0x8361, 0x8a73, 0xbd6b};
  auto H = MakeRef<THashList>(1);
  std::vector<std::u16string> Model{u"a", Twin1, u"bb", u"ccc", Twin2, u"dddd", u"e", u"ffffffffff", u"g"};
  for (const auto& K : Model) H->FindOrAdd(K);
  struct TStep {
    std::u16string Key;
    bool Remove;  // else made again, at the chain's end
  } const Steps[] = {{Twin1, true}, {u"a", true},  {u"g", true},  {Twin1, false}, {u"ccc", true},
                     {u"a", false}, {Twin2, true}, {Twin2, false}, {u"g", false}, {u"ccc", false}};
  for (const TStep& S : Steps) {
    SCOPED_TRACE(std::string(S.Key.begin(), S.Key.end()));
    if (S.Remove) {
      ASSERT_TRUE(H->Remove(S.Key));
      Model.erase(std::find(Model.begin(), Model.end(), S.Key));
    } else {
      bool Added = false;
      H->FindOrAddEx(S.Key, Added);
      ASSERT_TRUE(Added);
      Model.push_back(S.Key);
    }
    EXPECT_EQ(Chain(H->GetBucket(0)), Model);
    for (const auto& K : Model) {
      H->Exists(u"none");  // another key between, so that the cache does not answer
      TKeyItem* Found = nullptr;
      ASSERT_TRUE(H->TryGet(K, Found));
      EXPECT_EQ(Found->Key(), K);
    }
    EXPECT_EQ(H->Exists(S.Key), !S.Remove);
  }
}
