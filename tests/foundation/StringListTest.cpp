/*
 * Checks the string list through its public calls: ordering and lookup, what a changed switch does
 * to existing items, positions that hold no item, bad indexes, attached objects and copying. Most
 * tests build a list with ListOf and compare its whole content through Texts, so a wrong order and
 * a lost text fail the same check. Steps within a test build on each other: each expects the list
 * as the previous one left it.
 */
#include "foundation/StringList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Ref.h"

namespace {

class TData : public TRefObject {};

// Get creates the item at a position that has none, so checks for nullptr items have to come
// before a call of this.
std::vector<std::u16string> Texts(TStringList& L) {
  std::vector<std::u16string> R;
  for (int32_t I = 0; I < L.GetCount(); ++I) R.push_back(L.Get(I));
  return R;
}

TRef<TStringList> ListOf(std::initializer_list<const char16_t*> Items, bool Sorted = false, bool IgnoreCase = false) {
  auto L = MakeRef<TStringList>();
  // Both switches are set while the list is empty, so every Add already places its text by the
  // final rule.
  L->SetIgnoreCase(IgnoreCase);
  L->SetSorted(Sorted);
  for (const char16_t* S : Items) L->Add(S);
  return L;
}

}  // namespace

TEST(StringList, SortedCaseInsensitiveOrderAndLookup) {
  auto L = ListOf({u"b", u"A", u"a"}, true, true);
  EXPECT_EQ(L->Get(2), u"b");
  EXPECT_EQ(L->IndexOf(u"B"), 2);
  // "A" and "a" compare equal here and take positions 0 and 1; which of them is found is left
  // open.
  EXPECT_NE(L->IndexOf(u"A"), -1);
  EXPECT_EQ(L->IndexOf(u"c"), -1);
  // Folding beyond ASCII: the three sigmas and a Latin letter with its capital.
  auto F = ListOf({u"\u03c3\u00e9", u"\u03a3\u00c9x", u"a"}, true, true);
  // The sorted list is "a", the two-letter text, then the one ending in x, since a prefix sorts
  // before the longer text. A final sigma with a capital letter must still find position 1.
  EXPECT_EQ(F->IndexOf(u"\u03c2\u00c9"), 1);
  EXPECT_EQ(F->IndexOf(u"\u03c3\u00e9X"), 2);
  int32_t Index = -1;
  EXPECT_TRUE(F->Find(u"A", Index));
  EXPECT_EQ(Index, 0);
}

TEST(StringList, CaseSensitiveOrderIsByCodeUnits) {
  auto L = ListOf({u"a", u"B", u"\u00e9", u"b", u"A", u"ab"}, true);
  EXPECT_EQ(Texts(*L), (std::vector<std::u16string>{u"A", u"B", u"a", u"ab", u"b", u"\u00e9"}));
  EXPECT_EQ(L->IndexOf(u"B"), 1);
  auto U = ListOf({u"x", u"B"});
  EXPECT_EQ(U->IndexOf(u"b"), -1);
  U->SetIgnoreCase(true);
  EXPECT_EQ(U->IndexOf(u"b"), 1);
}

TEST(StringList, SwitchesResortTheList) {
  auto L = ListOf({u"b", u"C", u"a"});
  EXPECT_EQ(Texts(*L), (std::vector<std::u16string>{u"b", u"C", u"a"}));
  L->SetSorted(true);
  EXPECT_EQ(Texts(*L), (std::vector<std::u16string>{u"C", u"a", u"b"}));
  L->SetIgnoreCase(true);
  EXPECT_EQ(Texts(*L), (std::vector<std::u16string>{u"a", u"b", u"C"}));
  // On a sorted list Put also moves the item: "a" at 0 becomes "z" and ends at 2, so an index kept
  // across the call may name another text.
  L->Put(0, u"z");
  EXPECT_EQ(Texts(*L), (std::vector<std::u16string>{u"b", u"C", u"z"}));
  EXPECT_TRUE(L->Insert(0, u"c0"));
  EXPECT_EQ(Texts(*L), (std::vector<std::u16string>{u"b", u"C", u"c0", u"z"}));
  L->SetSorted(false);  // the order stays
  L->Add(u"a");
  EXPECT_EQ(Texts(*L), (std::vector<std::u16string>{u"b", u"C", u"c0", u"z", u"a"}));
}

TEST(StringList, EmptyTexts) {
  auto S = ListOf({u"b", u"a"}, true);
  EXPECT_EQ(S->Add(u""), 0);
  EXPECT_EQ(S->IndexOf(u""), -1);  // an empty text sorts before every item and never matches
  auto U = ListOf({u"x", u"", u""});
  EXPECT_EQ(U->IndexOf(u""), 1);
  // Positions without an item: made on reading, and sorted first.
  auto L = MakeRef<TStringList>();
  L->SetCount(3);
  EXPECT_EQ(L->Items()->Get(1), nullptr);
  // A position without an item matches the empty text, but the search does not create the item:
  // position 0 is still nullptr below.
  EXPECT_EQ(L->IndexOf(u""), 0);
  EXPECT_EQ(L->Get(1), u"");
  EXPECT_NE(L->Items()->Get(1), nullptr);
  EXPECT_EQ(L->Items()->Get(0), nullptr);
  L->Put(2, u"a");
  L->SetSorted(true);
  EXPECT_EQ(L->Items()->Get(0), nullptr);
  EXPECT_EQ(Texts(*L), (std::vector<std::u16string>{u"", u"", u"a"}));
}

TEST(StringList, BadIndexesAreHarmless) {
  auto L = ListOf({u"a", u"b"});
  EXPECT_EQ(L->Get(2), u"");
  EXPECT_EQ(L->Get(-1), u"");
  EXPECT_EQ(L->GetObject(5), nullptr);
  EXPECT_FALSE(L->Insert(3, u"x"));
  L->Put(7, u"x");
  L->Delete(2);
  L->SetCount(-1);  // would free both items and keep holding them
  EXPECT_EQ(Texts(*L), (std::vector<std::u16string>{u"a", u"b"}));
  int32_t Index = -1;
  // The range is cut to the two items. On a miss Index receives the place where the text would go,
  // here 2, behind "b".
  EXPECT_FALSE(L->FindInRange(u"c", -5, 99, Index));
  EXPECT_EQ(Index, 2);
}

TEST(StringList, AttachedObjectsAreNotOwned) {
  auto* Obj = new TData;
  auto L = MakeRef<TStringList>();
  L->AddObject(u"one", Obj);
  L->AddObject(u"two", Obj);
  L->Clear();
  EXPECT_EQ(Obj->RefCount(), 1);

  // One extra reference for each of the two attachments below: 3 - 2 leaves the test's own.
  // Without them the first release would already drop the last reference.
  RefAddRef(Obj);
  RefAddRef(Obj);
  L->AddObject(u"one", Obj);
  L->AddObject(u"two", Obj);
  L->Add(u"none");
  EXPECT_EQ(L->GetObject(1), Obj);
  L->ClearObjects(true);  // one release per item the object is attached to
  EXPECT_EQ(Obj->RefCount(), 1);
  EXPECT_EQ(L->GetCount(), 0);

  L->AddObject(u"x", Obj);
  EXPECT_EQ(L->ExtractData(0), Obj);
  EXPECT_EQ(L->GetCount(), 0);
  EXPECT_EQ(Obj->RefCount(), 1);
  L->AddObject(u"y", Obj);
  L->Delete(0);
  EXPECT_EQ(Obj->RefCount(), 1);
  Obj->Free();
}

TEST(StringList, CopyingBetweenLists) {
  // Declared before the lists, so the objects outlive every item that points to them.
  TData D1, D2;
  auto Src = MakeRef<TStringList>();
  Src->AddObject(u"c", &D1);
  Src->AddObject(u"a", &D2);
  Src->SetCount(3);  // position 2 holds no item yet

  auto Dst = ListOf({u"old0", u"old1", u"old2", u"old3"});
  Dst->GetItem(0)->SetData(&D2);
  Dst->AssignStrings(*Src);  // texts only: position 0 keeps its object
  EXPECT_EQ(Texts(*Dst), (std::vector<std::u16string>{u"c", u"a", u""}));
  EXPECT_EQ(Dst->GetObject(0), &D2);

  Dst->Assign(*Src);
  EXPECT_EQ(Dst->GetObject(0), &D1);
  EXPECT_EQ(Dst->GetObject(1), &D2);

  auto Sorted = ListOf({u"b", u"d"}, true);
  Sorted->AddList(*Src);
  EXPECT_EQ(Texts(*Sorted), (std::vector<std::u16string>{u"", u"a", u"b", u"c", u"d"}));
  EXPECT_EQ(Sorted->GetObject(Sorted->IndexOf(u"c")), &D1);
}

TEST(StringList, AddStringsToASortedListKeepsEveryText) {
  // Sorting after each added text would move the still empty new positions to the front
  // and overwrite existing items with the following texts.
  auto L = ListOf({u"a", u"b"}, true);
  auto Src = ListOf({u"z", u"y", u"0"});
  L->AddStrings(*Src);
  EXPECT_EQ(Texts(*L), (std::vector<std::u16string>{u"0", u"a", u"b", u"y", u"z"}));
  // The source grows during the call, so only the texts present at its start may be added: 5
  // become 10.
  L->AddStrings(*L);  // from itself
  EXPECT_EQ(Texts(*L), (std::vector<std::u16string>{u"0", u"0", u"a", u"a", u"b", u"b", u"y", u"y", u"z", u"z"}));
}

TEST(StringList, InterfaceSharesTheReferenceCount) {
  auto L = ListOf({u"a"});
  IStringList& I = *L;
  EXPECT_EQ(I.AddRef(), 2);
  EXPECT_EQ(L->RefCount(), 2);
  I.Add(u"b");
  EXPECT_EQ(I.GetCount(), 2);
  EXPECT_EQ(I.Get(1), u"b");
  EXPECT_EQ(I.Release(), 1);
}
