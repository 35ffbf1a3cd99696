#include "foundation/Sorter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

#include "foundation/Ref.h"

namespace {

// A sorter over a vector of numbers; optionally answers comparisons at random.
class TIntSorter : public TSorter<int> {
 public:
  explicit TIntSorter(std::vector<int> Values) : Values(std::move(Values)) {}
  int32_t GetCount() override { return static_cast<int32_t>(Values.size()); }
  int32_t Compare(int32_t I, int32_t J) override {
    Check(I);
    Check(J);
    if (Fixed) return Fixed;
    if (Random) return static_cast<int32_t>((*Random)() % 3) - 1;
    return Values[I] < Values[J] ? -1 : (Values[I] > Values[J] ? 1 : 0);
  }
  int32_t CompareWith(const int& Value, int32_t I) override {
    Check(I);
    return Value < Values[I] ? -1 : (Value > Values[I] ? 1 : 0);
  }
  void Exchange(int32_t I, int32_t J) override {
    Check(I);
    Check(J);
    if (!OutOfRange) std::swap(Values[I], Values[J]);
  }
  void Check(int32_t I) {
    if (I < 0 || I >= GetCount()) OutOfRange = true;
  }

  std::vector<int> Values;
  std::mt19937* Random = nullptr;  // answers at random
  int32_t Fixed = 0;                // answers always this when not 0
  bool OutOfRange = false;
};

// Data seen by the callback sorts, with a record of every call.
struct TTracked {
  std::vector<int> Values;
  std::vector<std::pair<int32_t, int32_t>> Compares;
  int Exchanges = 0;
  int32_t Lo = 0, Hi = -1;
  bool OutOfRange = false;

  explicit TTracked(std::vector<int> V) : Values(std::move(V)), Hi(static_cast<int32_t>(Values.size()) - 1) {}
  void Check(int32_t I) {
    if (I < Lo || I > Hi) OutOfRange = true;
  }
  TSortCallbacks Callbacks(std::function<int32_t(int, int)> Order = nullptr) {
    return MakeSortCallbacks(
        [this, Order](int32_t I, int32_t J) {
          Check(I);
          Check(J);
          Compares.emplace_back(I, J);
          if (Order) return Order(I, J);
          return Values[I] < Values[J] ? -1 : (Values[I] > Values[J] ? 1 : 0);
        },
        [this](int32_t I, int32_t J) {
          Check(I);
          Check(J);
          ++Exchanges;
          if (!OutOfRange) std::swap(Values[I], Values[J]);
        });
  }
};

// 0..N-1, or the remainders modulo Modulo.
std::vector<int> Iota(int N, int Modulo = 0) {
  std::vector<int> V(N);
  for (int I = 0; I < N; ++I) V[I] = Modulo ? I % Modulo : I;
  return V;
}

std::vector<int> Shuffled(int N, unsigned Seed, int Modulo = 0) {
  std::vector<int> V = Iota(N, Modulo);
  std::mt19937 Rng(Seed);
  std::shuffle(V.begin(), V.end(), Rng);
  return V;
}

std::vector<int> SortedCopy(std::vector<int> V) {
  std::sort(V.begin(), V.end());
  return V;
}

}  // namespace

TEST(Sorter, FindGivesTheInsertionPointOnAMiss) {
  struct TCase {
    std::vector<int> Items;
    int Value;
    bool Found;
    int32_t Index;
  };
  const TCase Cases[] = {
      {{}, 7, false, 0},
      {{10}, 5, false, 0},
      {{10}, 10, true, 0},
      {{10}, 15, false, 1},
      {{10, 20}, 15, false, 1},
      {{10, 20}, 25, false, 2},
      {{10, 20, 30, 40, 50}, 5, false, 0},
      {{10, 20, 30, 40, 50}, 10, true, 0},
      {{10, 20, 30, 40, 50}, 35, false, 3},
      {{10, 20, 30, 40, 50}, 50, true, 4},
      {{10, 20, 30, 40, 50}, 99, false, 5},  // beyond every item: Count
  };
  for (const TCase& C : Cases) {
    auto S = MakeRef<TIntSorter>(C.Items);
    int32_t Index = -1;
    EXPECT_EQ(S->Find(C.Value, Index), C.Found) << C.Value << " in " << C.Items.size() << " items";
    EXPECT_EQ(Index, C.Index) << C.Value << " in " << C.Items.size() << " items";
  }
}

TEST(Sorter, FindInRangeSearchesOnlyTheRange) {
  auto S = MakeRef<TIntSorter>(std::vector<int>{10, 20, 30, 40, 50, 60});
  int32_t Index = -1;
  EXPECT_FALSE(S->FindInRange(10, 2, 4, Index));
  EXPECT_EQ(Index, 2);
  EXPECT_TRUE(S->FindInRange(40, 2, 4, Index));
  EXPECT_EQ(Index, 3);
  EXPECT_FALSE(S->FindInRange(60, 2, 4, Index));
  EXPECT_EQ(Index, 5);
  EXPECT_FALSE(S->FindInRange(40, 4, 1, Index));  // reversed bounds are an empty range
  EXPECT_EQ(Index, 4);
  EXPECT_FALSE(S->OutOfRange);
}

TEST(Sorter, SortsWholeAndPart) {
  for (const auto& Values : {Shuffled(1000, 1), Shuffled(1000, 2, 7), std::vector<int>(50, 3), std::vector<int>{2, 1}}) {
    auto S = MakeRef<TIntSorter>(Values);
    S->Sort();
    EXPECT_TRUE(std::is_sorted(S->Values.begin(), S->Values.end()));
  }
  auto S = MakeRef<TIntSorter>(std::vector<int>{9, 8, 7, 6, 5, 4});
  S->SortRange(1, 4);
  EXPECT_EQ(S->Values, (std::vector<int>{9, 5, 6, 7, 8, 4}));
  S->SortRange(3, 3);
  S->SortRange(4, 2);
  EXPECT_EQ(S->Values, (std::vector<int>{9, 5, 6, 7, 8, 4}));
}

TEST(Sorter, SelfContradictingComparisonStaysInRange) {
  std::mt19937 Rng(5);
  for (int Round = 0; Round < 6; ++Round) {
    auto S = MakeRef<TIntSorter>(Shuffled(300, Round));
    if (Round < 2) S->Fixed = Round == 0 ? -1 : 1;
    else S->Random = &Rng;
    S->Sort();
    EXPECT_FALSE(S->OutOfRange) << Round;
    EXPECT_EQ(SortedCopy(S->Values), Iota(300)) << Round;  // still a permutation of the items
  }
}

TEST(SortWithCallbacks, SelectionSortUpToSixteenItems) {
  // Up to 16 items (R - L < 16) the selection sort runs alone: its first comparison is
  // (R, L) and it makes n(n-1)/2 of them. From 17 items the first comparison is the
  // partition's (L, pivot).
  struct TCase {
    int N;
    std::pair<int32_t, int32_t> First;
    int SelectionCompares;  // -1: partitioned
  };
  for (const TCase& C : {TCase{2, {1, 0}, 1}, TCase{15, {14, 0}, 105}, TCase{16, {15, 0}, 120},
                         TCase{17, {0, 8}, -1}, TCase{40, {0, 19}, -1}}) {
    TTracked T(Shuffled(C.N, C.N));
    SortWithCallbacks(T.Callbacks(), 0, C.N - 1);
    EXPECT_TRUE(std::is_sorted(T.Values.begin(), T.Values.end())) << C.N;
    ASSERT_FALSE(T.Compares.empty());
    EXPECT_EQ(T.Compares.front(), C.First) << C.N;
    if (C.SelectionCompares >= 0) {
      EXPECT_EQ(static_cast<int>(T.Compares.size()), C.SelectionCompares) << C.N;
      EXPECT_LE(T.Exchanges, C.N - 1) << C.N;
    }
  }
}

TEST(SortWithCallbacks, SortsLargeAndOffsetRanges) {
  for (const auto& Values : {Shuffled(5000, 3), Shuffled(5000, 4, 3), std::vector<int>(300, 1)}) {
    TTracked T(Values);
    SortWithCallbacks(T.Callbacks(), 0, T.Hi);
    EXPECT_TRUE(std::is_sorted(T.Values.begin(), T.Values.end()));
  }
  TTracked T({9, 9, 5, 4, 3, 2, 1, 0, 8, 7, 6, 5, 4, 3, 2, 1, 0, 9, 8, 7, 6, 5, 4, 0, 0});
  T.Lo = 2;
  T.Hi = 22;
  SortWithCallbacks(T.Callbacks(), 2, 22);
  EXPECT_FALSE(T.OutOfRange);
  EXPECT_TRUE(std::is_sorted(T.Values.begin() + 2, T.Values.begin() + 23));
  EXPECT_EQ(T.Values.front(), 9);
  EXPECT_EQ(T.Values.back(), 0);
}

TEST(SortWithCallbacks, AdversarialInputStillSorts) {
  // An adversary that fixes item values only as the sort compares them, making the pivot
  // the largest value still free, leaves the whole rest in the left part every time and so
  // drives the quicksort past its depth budget into the heap sort.
  const int N = 3000;
  const int Gas = -1;
  std::vector<int> Val(N, Gas);
  int Solid = N - 1;
  int32_t Candidate = 0;
  TTracked T(std::vector<int>(N, 0));
  auto Order = [&](int32_t I, int32_t J) -> int32_t {
    if (Val[I] == Gas && Val[J] == Gas) Val[I == Candidate ? I : J] = Solid--;
    if (Val[I] == Gas) Candidate = I;
    else if (Val[J] == Gas) Candidate = J;
    return Val[I] < Val[J] ? -1 : (Val[I] > Val[J] ? 1 : 0);
  };
  TSortCallbacks CB = T.Callbacks(Order);
  TSortCallbacks Tracking{CB.Compare, [&](int32_t I, int32_t J) {
                            CB.Exchange(I, J);
                            std::swap(Val[I], Val[J]);
                          }};
  SortWithCallbacks(Tracking, 0, N - 1);
  EXPECT_FALSE(T.OutOfRange);
  EXPECT_TRUE(std::is_sorted(Val.begin(), Val.end()));
}

TEST(SortWithCallbacks, SelfContradictingComparisonStaysInRange) {
  // Comparisons that never answer 0, not even for an item against itself, or answer at
  // random, may misorder the items but must never reach outside the range.
  std::mt19937 Rng(11);
  const std::function<int32_t(int, int)> Orders[] = {
      [](int, int) { return -1; },
      [](int, int) { return 1; },
      [&](int, int) { return static_cast<int32_t>(Rng() % 3) - 1; },
  };
  for (const auto& Order : Orders) {
    for (int N : {17, 40, 500}) {
      TTracked T(Shuffled(N, N));
      SortWithCallbacks(T.Callbacks(Order), 0, N - 1);
      EXPECT_FALSE(T.OutOfRange) << N;
      EXPECT_EQ(SortedCopy(T.Values), Iota(N)) << N;
    }
  }
}

TEST(SortWithCallbacks, CallsInTheSameOrderThroughRecordAndTemplate) {
  // The sequence of comparisons and exchanges (hashed), unchanged from the sort's first form,
  // for random, few-valued, sorted and reversed inputs around the selection-sort limit and up.
  struct {
    int Kind, N;
    uint64_t Hash;
  } const Cases[] = {
      {0, 1, 0x14650fb0739d0383ull},
      {0, 2, 0x346912d7621fb748ull},
      {0, 16, 0xc2175062a7bf7833ull},
      {0, 17, 0x2c93cc8738629afbull},
      {0, 18, 0xfdcf2a092b7e9546ull},
      {0, 40, 0x5d3f14ed1258add4ull},
      {0, 100, 0x78e443634a66c5c7ull},
      {0, 1000, 0x415491da562af8afull},
      {0, 5000, 0x490f4f3860ba3918ull},
      {1, 1, 0x14650fb0739d0383ull},
      {1, 2, 0x43bd2bd47219f799ull},
      {1, 16, 0x1abe2c1456bf2553ull},
      {1, 17, 0xe951eae8df38b3c8ull},
      {1, 18, 0x6813818fe1139953ull},
      {1, 40, 0x389ae99d15994428ull},
      {1, 100, 0x8e737394033e7a14ull},
      {1, 1000, 0xc7fc2bc3beb592f7ull},
      {1, 5000, 0x61f769d73fcb13bbull},
      {2, 1, 0x14650fb0739d0383ull},
      {2, 2, 0x43bd2bd47219f799ull},
      {2, 16, 0xec5cbd689feac27bull},
      {2, 17, 0x454c439c5111922dull},
      {2, 18, 0xe685024d1d233adcull},
      {2, 40, 0x61f22edc756d9f16ull},
      {2, 100, 0x083bcece9966fa68ull},
      {2, 1000, 0xd3e2c45361930906ull},
      {2, 5000, 0x9e7aa59cc25caaddull},
      {3, 1, 0x14650fb0739d0383ull},
      {3, 2, 0x346912d7621fb748ull},
      {3, 16, 0x90e4951e4799f22bull},
      {3, 17, 0xfff428cb7375b5b5ull},
      {3, 18, 0x9bc9c892b9272ddfull},
      {3, 40, 0x83236e51bfbb047bull},
      {3, 100, 0x5c2466c5137c526eull},
      {3, 1000, 0xc8646712b87d8b0bull},
      {3, 5000, 0x1e997736ae1a281dull},
  };
  for (const auto& C : Cases)
    for (bool Record : {true, false}) {
      std::mt19937 Rng(static_cast<uint32_t>(C.N * 7 + C.Kind));
      std::vector<int> D(static_cast<size_t>(C.N));
      for (int I = 0; I < C.N; ++I)
        D[static_cast<size_t>(I)] = C.Kind == 0 ? static_cast<int>(Rng() % 1000)
                                    : C.Kind == 1 ? static_cast<int>(Rng() % 5)
                                    : C.Kind == 2 ? I
                                                  : C.N - I;
      uint64_t H = 1469598103934665603ull;
      auto Mix = [&](uint64_t V) { H = (H ^ V) * 1099511628211ull; };
      auto Compare = [&](int32_t I, int32_t J) {
        Mix(static_cast<uint64_t>(I) * 65536u + static_cast<uint64_t>(J));
        const int A = D[static_cast<size_t>(I)], B = D[static_cast<size_t>(J)];
        return A < B ? -1 : (A > B ? 1 : 0);
      };
      auto Exchange = [&](int32_t I, int32_t J) {
        Mix(0x80000000u | (static_cast<uint64_t>(I) * 65536u + static_cast<uint64_t>(J)));
        std::swap(D[static_cast<size_t>(I)], D[static_cast<size_t>(J)]);
      };
      if (Record) SortWithCallbacks(MakeSortCallbacks(Compare, Exchange), 0, C.N - 1);
      else SortWithCallbacks(Compare, Exchange, 0, C.N - 1);
      EXPECT_EQ(H, C.Hash) << C.Kind << " " << C.N << (Record ? " record" : " template");
      EXPECT_TRUE(std::is_sorted(D.begin(), D.end())) << C.Kind << " " << C.N;
    }
}

TEST(BubbleSortWithCallbacks, StableAndCountsExchanges) {
  // Values are key * 100 + original position; the sort looks at the key only.
  struct TCase {
    std::vector<int> Keys;
    int Exchanges;  // the number of inversions
  };
  const TCase Cases[] = {
      {{1, 2, 3, 4, 5}, 0}, {{5, 4, 3, 2, 1}, 10}, {{2, 1, 2, 1, 2, 1}, 6},
      {{3, 3, 3}, 0},       {{1}, 0},             {{4, 1, 3, 1, 2, 0, 4}, 11},
  };
  for (const TCase& C : Cases) {
    std::vector<int> Values;
    for (size_t I = 0; I < C.Keys.size(); ++I) Values.push_back(C.Keys[I] * 100 + static_cast<int>(I));
    TTracked T(Values);
    auto ByKey = [&T](int32_t I, int32_t J) { return T.Values[I] / 100 - T.Values[J] / 100; };
    EXPECT_EQ(BubbleSortWithCallbacks(T.Callbacks(ByKey), 0, T.Hi), C.Exchanges);
    EXPECT_TRUE(std::is_sorted(T.Values.begin(), T.Values.end()));  // equal keys keep their order
  }
}

TEST(SortCallback, OwnsACopyOfItsCallableAndThrowsWhenEmpty) {
  // Copies own their callable, as std::function's do: a counter in a copy counts apart.
  int Seen = 0;
  TSortCallback<int32_t(int32_t, int32_t)> A = [Calls = 0, &Seen](int32_t I, int32_t J) mutable {
    Seen = ++Calls;
    return I - J;
  };
  EXPECT_EQ(A(5, 3), 2);
  TSortCallback<int32_t(int32_t, int32_t)> B = A;
  EXPECT_EQ(B(1, 4), -3);
  EXPECT_EQ(Seen, 2);
  EXPECT_EQ(A(0, 0), 0);
  EXPECT_EQ(Seen, 2);  // A's own count, not B's
  TSortCallback<int32_t(int32_t, int32_t)> C = std::move(B);
  B = C;
  EXPECT_EQ(B(2, 2), 0);
  EXPECT_EQ(C(2, 2), 0);
  EXPECT_EQ(Seen, 3);
  // An empty one throws as an empty std::function does, also through a view.
  TSortCallback<void(int32_t, int32_t)> Empty;
  EXPECT_FALSE(Empty);
  EXPECT_TRUE(A);
  EXPECT_THROW(Empty(0, 1), std::bad_function_call);
  EXPECT_THROW(Empty.View()(0, 1), std::bad_function_call);
  EXPECT_THROW(SortWithCallbacks(TSortCallbacks{[](int32_t, int32_t) { return -1; }, nullptr}, 0, 1),
               std::bad_function_call);
}

// Made from a null function pointer or an empty std::function, a callback is empty as a
// std::function would be: it throws std::bad_function_call (a null pointer called would
// crash). A compare that throws part way leaves the data a permutation of what it was.
int32_t SortCallbackCompareAscending(int32_t I, int32_t J) { return I < J ? -1 : (I > J ? 1 : 0); }

TEST(SortCallback, NullSourcesAreEmptyAndAThrowingCompareKeepsTheItems) {
  int32_t (*NullFn)(int32_t, int32_t) = nullptr;
  const std::function<int32_t(int32_t, int32_t)> EmptyFn;
  const TSortCallback<int32_t(int32_t, int32_t)> FromNullFn = NullFn, FromEmptyFn = EmptyFn,
                                                 FromFn = &SortCallbackCompareAscending;
  for (const auto* C : {&FromNullFn, &FromEmptyFn}) {
    EXPECT_FALSE(*C);
    EXPECT_THROW((*C)(0, 1), std::bad_function_call);
    EXPECT_THROW(SortWithCallbacks(TSortCallbacks{*C, [](int32_t, int32_t) {}}, 0, 40), std::bad_function_call);
  }
  ASSERT_TRUE(FromFn);
  EXPECT_EQ(FromFn(1, 2), -1);

  std::vector<int> Values(300);
  std::mt19937 Rng(85);
  for (int& V : Values) V = static_cast<int>(Rng() % 1000);
  std::vector<int> Sorted = Values;
  std::sort(Sorted.begin(), Sorted.end());
  for (int ThrowAt : {1, 17, 400, 1500}) {
    std::vector<int> V = Values;
    int Calls = 0;
    const TSortCallbacks CB = MakeSortCallbacks(
        [&](int32_t I, int32_t J) {
          if (++Calls == ThrowAt) throw std::runtime_error("compare failed");
          return V[I] < V[J] ? -1 : (V[I] > V[J] ? 1 : 0);
        },
        [&](int32_t I, int32_t J) { std::swap(V[I], V[J]); });
    EXPECT_THROW(SortWithCallbacks(CB, 0, static_cast<int32_t>(V.size()) - 1), std::runtime_error) << ThrowAt;
    std::vector<int> Kept = V;
    std::sort(Kept.begin(), Kept.end());
    EXPECT_EQ(Kept, Sorted) << ThrowAt;
    // The same record sorts fully once the compare stops throwing.
    Calls = -1000000;
    SortWithCallbacks(CB, 0, static_cast<int32_t>(V.size()) - 1);
    EXPECT_EQ(V, Sorted) << ThrowAt;
  }
}
