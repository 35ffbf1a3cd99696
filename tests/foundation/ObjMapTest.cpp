/*
 * Checks a map from byte-string keys to reference-counted objects: who owns a reference after each
 * call, when the array grows, and that UTF-8 and UTF-16 lookups meet at the same entry. The map
 * takes over the reference it is handed and drops it in Clear, so a test that goes on using an
 * object adds a reference of its own first. Lookups by UTF-16 text work because both key forms
 * give the same hash, which the last test checks on its own.
 */
#include "foundation/ObjMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/ByteStringUtils.h"
#include "foundation/Ref.h"

namespace obj_map_test {

TByteString Key(const std::string& S) { return TByteString::FromString(S); }

class TCounted : public TRefObject {};

TEST(ObjMap, SetObjectAnswersTheOldObjectWithoutReleasingIt) {
  TObjMap M;
  auto* A = new TCounted;
  auto* B = new TCounted;
  EXPECT_EQ(M.SetObject(Key("Name"), A, true), nullptr) << "a new key";
  EXPECT_EQ(M.Count(), 1);
  EXPECT_EQ(M.SetObject(Key("NAME"), B, true), A) << "the same key ignoring case";
  EXPECT_EQ(A->RefCount(), 1) << "not released: the caller holds it now";
  EXPECT_EQ(M.Count(), 1);
  EXPECT_EQ(M.Find(u"name", true), B);
  EXPECT_EQ(M.Find(u"name", false), nullptr);
  // Replacing B under "NAME" left the stored key spelled "Name", so the exact lookup succeeds, and
  // the exact SetObject with "NAME" below finds no match.
  EXPECT_EQ(M.Find(Key("Name"), false), B);
  // Exactly: a second, differently cased key is added.
  auto* C = new TCounted;
  EXPECT_EQ(M.SetObject(Key("NAME"), C, false), nullptr);
  EXPECT_EQ(M.Count(), 2);
  A->Free();
  // The second reference keeps B alive through Clear, so that its count can be read as it falls
  // from 2 to 1.
  RefAddRef(B);
  M.Clear();
  EXPECT_EQ(B->RefCount(), 1) << "Clear dropped the map's reference";
  EXPECT_EQ(M.Count(), 0);
  B->Free();
}

TEST(ObjMap, The33rdEntryGrowsTheArrayAndEveryKeyIsStillFound) {
  TObjMap M;
  std::vector<TRef<TCounted>> Objs;
  for (int I = 0; I < 40; ++I) {
    Objs.push_back(MakeRef<TCounted>());
    // With 32 entries in place the array still has 33 slots; it is the next Add that makes it
    // grow.
    if (I == 32) {
      EXPECT_EQ(M.ArrayLength(), 33);
    }
    RefAddRef(Objs.back().Get());
    // UTF-8 keys beyond ASCII: the UTF-16 lookup hashes their UTF-8 form.
    M.Add(Key("Key\xC3\x84" + std::to_string(I)), Objs.back().Get());
    if (I == 0) {
      EXPECT_EQ(M.ArrayLength(), 33);
    }
    if (I == 32) {
      EXPECT_EQ(M.ArrayLength(), 65) << "33 -> 65 at the 33rd entry";
    }
  }
  EXPECT_EQ(M.Count(), 40);
  for (int I = 0; I < 40; ++I) {
    const std::string S = std::to_string(I);
    const std::u16string U(S.begin(), S.end());
    EXPECT_EQ(M.Find(Key("Key\xC3\x84" + S), false), Objs[static_cast<size_t>(I)].Get()) << I;
    EXPECT_EQ(M.Find(u"Key\u00C4" + U, false), Objs[static_cast<size_t>(I)].Get()) << I;
    EXPECT_EQ(M.Find(u"KEY\u00E4" + U, true), Objs[static_cast<size_t>(I)].Get()) << I;
    EXPECT_EQ(M.Find(u"KEY\u00E4" + U, false), nullptr) << I;
  }
  // A duplicate key is added again; the newer one is found first.
  auto* Dup = new TCounted;
  // The literal is in two parts because a 5 straight after \x84 would be read as another hex digit
  // of the escape.
  M.Add(Key("Key\xC3\x84" "5"), Dup);
  EXPECT_EQ(M.Count(), 41);
  EXPECT_EQ(M.Find(u"key\u00e45", true), Dup);
  M.Clear();
}

// If the two hashes differed for a key, a UTF-16 lookup would search in the wrong place and miss
// an entry that is there. The samples cover ASCII in both cases, a two-byte character and a
// surrogate pair.
TEST(ObjMap, TheUTF16HashIsTheHashOfTheUTF8Form) {
  for (const char* S : {"abc", "ABC", "\xC3\x84rger", "\xF0\x9F\x98\x80x"}) {
    const TByteString B = Key(S);
    EXPECT_EQ(HashUnicodeIgnoreCase(B.ToUnicode(), 1, INT32_MAX), B.HashIgnoreCase()) << S;
  }
}

}  // namespace obj_map_test
