/*
 * Checks a string list in which a string's position is its identifier, and the hash index that
 * IndexOf uses to find it. The first flag of IndexOf ignores case and the second adds a missing
 * string. The index is built by a lookup and dropped when the list grows, so the tests alternate
 * changes and lookups to catch an index that no longer matches the strings. Copies and moves are
 * checked the same way, by changing one list and looking in the other.
 */
#include "foundation/IDList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace id_list_test {  // own scope: other files of the unity batch use the same helper names

namespace {

TByteString B(std::string_view S) { return TByteString::FromString(S); }

// The order of Items fixes the identifiers: the first string gets 0, the next 1.
TIDList ListOf(std::initializer_list<const char*> Items) {
  TIDList L;
  for (const char* S : Items) L.Add(B(S));
  return L;
}

// Every string, in identifier order.
std::vector<std::string> Strings(const TIDList& L) {
  std::vector<std::string> R;
  for (int32_t I = 0; I < L.Count(); ++I) R.emplace_back(L.Get(I).View());
  return R;
}

}  // namespace

TEST(IDList, OneTableServesExactAndCaseInsensitiveLookups) {
  TIDList L = ListOf({"Name", "other", "\xC3\x84rger"});  // "Ärger"
  EXPECT_EQ(L.IndexOf(B("NAME"), true, false), 0);
  EXPECT_EQ(L.IndexOf(B("NAME"), false, false), -1);
  EXPECT_EQ(L.IndexOf(B("Name"), false, false), 0);
  // In UTF-8 the two letters differ in their second byte, 84 against A4, so folding single ASCII
  // bytes would miss this match.
  EXPECT_EQ(L.IndexOf(B("\xC3\xA4RGER"), true, false), 2);  // "äRGER": folding beyond ASCII
  EXPECT_EQ(L.IndexOf(B("\xC3\xA4rger"), false, false), -1);
  EXPECT_EQ(L.IndexOf(B("missing"), true, false), -1);
  EXPECT_EQ(L.Count(), 3);
}

// The index holds twice the capacity: 2 x 8 = 16 entries at first, 2 x 16 = 32 after the ninth
// string.
TEST(IDList, TheNinthAddDoublesTheCapacityAndTheNextLookupRebuildsTheIndex) {
  TIDList L = ListOf({"a", "b", "c", "d", "e", "f", "g", "h"});
  EXPECT_EQ(L.CapacityForTest(), 8);
  EXPECT_EQ(L.IndexOf(B("h"), false, false), 7);
  EXPECT_EQ(L.HashLengthForTest(), 16);
  L.Add(B("i"));
  EXPECT_EQ(L.CapacityForTest(), 16);
  EXPECT_EQ(L.HashLengthForTest(), 0) << "growing drops the index";
  EXPECT_EQ(L.IndexOf(B("I"), true, false), 8);
  EXPECT_EQ(L.HashLengthForTest(), 32) << "rebuilt with 2 x capacity entries";
  for (int32_t I = 0; I < L.Count(); ++I) EXPECT_EQ(L.IndexOf(L.Get(I), false, false), I);
}

TEST(IDList, IdentifiersFollowInsertsAndDeletesAfterTheIndexWasBuilt) {
  TIDList L = ListOf({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"});  // grown past 8
  for (int32_t I = 0; I < L.Count(); ++I) EXPECT_EQ(L.IndexOf(L.Get(I), false, false), I);

  // Strings from position 2 on move up by one: "c" goes from 2 to 3 and "j" from 9 to 10.
  // Identifiers held by callers go stale in the same way.
  EXPECT_TRUE(L.Insert(2, B("x")));
  EXPECT_EQ(L.IndexOf(B("x"), false, false), 2);
  EXPECT_EQ(L.IndexOf(B("c"), false, false), 3);
  EXPECT_EQ(L.IndexOf(B("j"), false, false), 10);

  L.Delete(0);
  EXPECT_EQ(L.IndexOf(B("a"), false, false), -1);
  EXPECT_EQ(L.IndexOf(B("c"), false, false), 2);
  EXPECT_EQ(Strings(L), (std::vector<std::string>{"b", "x", "c", "d", "e", "f", "g", "h", "i", "j"}));

  // Insert at Count appends; past it nothing changes. Delete outside does nothing.
  EXPECT_TRUE(L.Insert(L.Count(), B("k")));
  EXPECT_EQ(L.IndexOf(B("k"), false, false), 10);
  EXPECT_FALSE(L.Insert(L.Count() + 1, B("z")));
  EXPECT_FALSE(L.Insert(-1, B("z")));
  L.Delete(-1);
  L.Delete(L.Count());
  EXPECT_EQ(L.Count(), 11);
  EXPECT_EQ(L.IndexOf(B("z"), false, false), -1);

  // Strings added after a lookup are found by the next one.
  L.Add(B("late"));
  EXPECT_EQ(L.IndexOf(B("late"), false, false), 11);
}

TEST(IDList, AddIfMissing) {
  TIDList L;
  EXPECT_EQ(L.IndexOf(B("first"), false, true), 0);
  EXPECT_EQ(L.IndexOf(B("second"), false, true), 1);
  // Ignoring case, "first" already matches, so nothing is added. The exact lookup on the next line
  // finds no match and adds a third string.
  EXPECT_EQ(L.IndexOf(B("FIRST"), true, true), 0);
  EXPECT_EQ(L.IndexOf(B("FIRST"), false, true), 2);
  // Two strings equal ignoring case: the first one is found, both before and after the
  // index is rebuilt by growth.
  EXPECT_EQ(L.IndexOf(B("first"), true, false), 0);
  EXPECT_EQ(L.IndexOf(B("FIRST"), true, false), 0);
  L.Add(B("First"));
  EXPECT_EQ(L.IndexOf(B("First"), true, false), 0);
  EXPECT_EQ(L.IndexOf(B("First"), false, false), 3);
  // Leaves three strings, so the loop's first new identifier is 3 and the final count is 3 + 40 =
  // 43.
  L.Delete(3);
  // The string added is found at once, across growth of the table too.
  for (int I = 0; I < 40; ++I) {
    const TByteString S = B("key" + std::to_string(I));
    EXPECT_EQ(L.IndexOf(S, false, true), 3 + I);
    EXPECT_EQ(L.IndexOf(S, false, false), 3 + I);
  }
  EXPECT_EQ(L.Count(), 43);
}

TEST(IDList, EmptyStringsAreNeverFound) {
  TIDList L;
  // The add flag is set, yet an empty string is refused and the list stays empty. Add does accept
  // one, and it takes up an identifier.
  EXPECT_EQ(L.IndexOf(TByteString(), false, true), -1);
  EXPECT_EQ(L.Count(), 0);
  L.Add(TByteString());
  L.Add(B("a"));
  EXPECT_EQ(L.IndexOf(TByteString(), false, false), -1);
  EXPECT_EQ(L.IndexOf(B("a"), false, false), 1);
  EXPECT_TRUE(L.Get(0).IsEmpty());
  // An identifier past the end gives an empty string, just as a stored empty string does, so the
  // result alone can't tell them apart.
  EXPECT_TRUE(L.Get(5).IsEmpty());
  L.Clear();
  EXPECT_EQ(L.Count(), 0);
  EXPECT_EQ(L.IndexOf(B("a"), false, false), -1);
}

TEST(IDList, ManyStringsShareBuckets) {
  TIDList L;
  for (int I = 0; I < 3000; ++I) L.Add(B("s" + std::to_string(I)));
  for (int I = 0; I < 3000; I += 7) EXPECT_EQ(L.IndexOf(B("S" + std::to_string(I)), true, false), I);
}
TEST(IDList, CopiesAndMovesKeepStringsAndLookups) {
  // Small arrays and large ones, with and without a built index.
  for (const int N : {0, 3, 64, 65, 200}) {
    TIDList L;
    std::vector<std::string> Want;
    for (int I = 0; I < N; ++I) {
      Want.push_back("s" + std::to_string(I));
      L.Add(B(Want.back()));
    }
    // The lookup builds the index before the copy is made. Sizes 0 and 1 skip it and are copied
    // without one.
    if (N > 1) {
      EXPECT_EQ(L.IndexOf(B("s1"), false, false), 1);
    }
    TIDList Copy = L;
    EXPECT_EQ(Strings(Copy), Want) << N;
    if (N > 0) {
      Copy.Delete(0);
      EXPECT_EQ(Strings(L), Want) << N;  // the original keeps its strings
      // After the deletion the last string sits one lower in the copy: for N = 3, "s2" is at 1
      // there and still at 2 in L. For N = 1 the expected N - 2 is -1, which is also the answer
      // for a string not found.
      EXPECT_EQ(Copy.IndexOf(B("s" + std::to_string(N - 1)), false, false), N - 2) << N;
      EXPECT_EQ(L.IndexOf(B("s" + std::to_string(N - 1)), false, false), N - 1) << N;
    }
    TIDList Moved = std::move(L);
    EXPECT_EQ(Strings(Moved), Want) << N;
    // Assigns over a list that already has strings and a built index, so neither may survive from
    // the old contents.
    Copy = Moved;
    EXPECT_EQ(Strings(Copy), Want) << N;
    Moved.Clear();
    EXPECT_EQ(Moved.Count(), 0) << N;
    EXPECT_EQ(Moved.Add(B("again")), 0) << N;
    EXPECT_EQ(Moved.IndexOf(B("AGAIN"), true, false), 0) << N;
    EXPECT_EQ(Copy.IndexOf(B("again"), false, false), -1) << N;
  }
}

}  // namespace id_list_test
