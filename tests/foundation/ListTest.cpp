/*
 * Exercises a growable list of object pointers together with its sorter, the variable-clearing
 * helper and the growth of a plain record list. The items are small objects that carry a sort
 * value and can report their own teardown, so a test sees when an item goes and what state the
 * list is in at that moment. Many checks compare the whole backing array rather than just the
 * counted part, which catches stale pointers left in freed slots. Stack items serve where nothing
 * may release them, and heap items where the release itself is under test.
 */
#include "foundation/List.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "foundation/Assert.h"
#include "foundation/ListUtils.h"
#include "foundation/Ref.h"

namespace {

// An item with a number to sort by and a flag its teardown sets.
class TItem : public TRefObject {
 public:
  explicit TItem(int Value = 0, bool* Gone = nullptr) : Value(Value), FGone(Gone) {}
  // The flag is set before the hook runs, so it records the teardown even when the hook throws. A
  // throwing hook also skips the inherited Dispose.
  void Dispose() override {
    if (FGone) *FGone = true;
    if (OnDispose) OnDispose();
    TRefObject::Dispose();
  }
  int Value;
  std::function<void()> OnDispose;

 private:
  bool* FGone;
};

// Adds nothing to its base; it exists so that a search by class has a descendant to tell apart.
class TOtherItem : public TItem {};

// Only a failed assertion counts. Any other exception passes through and fails the test that
// called this.
bool Asserts(const std::function<void()>& F) {
  try {
    F();
  } catch (const EAssertionFailed&) {
    return true;
  }
  return false;
}

// Slots 0..Capacity-1 as seen through the array.
std::vector<TRefObject*> Slots(const TList& L) {
  // Reads up to Capacity, not Count, so the result also shows whether unused slots hold nil.
  return std::vector<TRefObject*>(L.Items(), L.Items() + L.Capacity());
}

}  // namespace

// The expected steps are +4 up to 12, +16 from 12 up to 76, then doubling: the 13th item takes 12
// to 28, the 77th takes 76 to 152.
TEST(List, GrowsInTheFixedSteps) {
  // Count after the Add -> capacity.
  const std::vector<std::pair<int, int>> Steps = {{1, 4},   {4, 4},   {5, 8},   {8, 8},   {9, 12}, {12, 12},
                                                  {13, 28}, {29, 44}, {61, 76}, {76, 76}, {77, 152}, {153, 304}};
  auto L = MakeRef<TList>();
  EXPECT_EQ(L->Capacity(), 0);
  size_t Next = 0;
  for (int N = 1; N <= 153; ++N) {
    ASSERT_EQ(L->Add(nullptr), N - 1);
    // Capacity is compared only at the counts in the table; Next moves on with each match, so the
    // final check proves that no row was passed over.
    if (Next < Steps.size() && Steps[Next].first == N) {
      EXPECT_EQ(L->Capacity(), Steps[Next].second) << "after " << N << " adds";
      ++Next;
    }
  }
  EXPECT_EQ(Next, Steps.size());
}

TEST(List, InsertAcceptsZeroToCountOnly) {
  TItem A(1), B(2), C(3), D(4);
  auto L = MakeRef<TList>();
  L->Add(&A);
  L->Add(&B);
  EXPECT_TRUE(L->Insert(2, &C));  // at Count: appends
  EXPECT_TRUE(L->Insert(0, &D));  // later items move up
  EXPECT_FALSE(L->Insert(5, &A));  // Count + 1
  EXPECT_FALSE(L->Insert(-1, &A));
  EXPECT_EQ(L->Count(), 4);
  EXPECT_EQ(Slots(*L), (std::vector<TRefObject*>{&D, &A, &B, &C}));
}

TEST(List, DeleteMovesDownAndClearsTheFreedSlot) {
  TItem A, B, C;
  auto L = MakeRef<TList>();
  for (TItem* I : {&A, &B, &C}) L->Add(I);
  L->Delete(-1);
  // With three items 3 equals Count, one past the last index, so like -1 it is ignored without an
  // assertion.
  L->Delete(3);
  EXPECT_EQ(L->Count(), 3);
  L->Delete(0);
  EXPECT_EQ(Slots(*L), (std::vector<TRefObject*>{&B, &C, nullptr, nullptr}));
  EXPECT_EQ(L->Extract(1), &C);
  // One item is left, so index 1 is now outside and yields nil instead of a stale &C.
  EXPECT_EQ(L->Extract(1), nullptr);
  EXPECT_EQ(Slots(*L), (std::vector<TRefObject*>{&B, nullptr, nullptr, nullptr}));
  EXPECT_EQ(L->Remove(&A), -1);
  EXPECT_EQ(L->Remove(&B), 0);
  EXPECT_EQ(L->Count(), 0);
  EXPECT_EQ(L->First(), nullptr);
  EXPECT_EQ(L->Last(), nullptr);
}

TEST(List, ReadingOutsideIsSilentWritingOutsideAsserts) {
  TItem A, B;
  auto L = MakeRef<TList>();
  L->Add(&A);
  L->Add(&B);
  EXPECT_EQ(L->Get(-1), nullptr);
  EXPECT_EQ(L->Get(2), nullptr);
  EXPECT_TRUE(Asserts([&] { L->Put(2, &A); }));
  EXPECT_TRUE(Asserts([&] { L->Put(-1, &A); }));
  EXPECT_TRUE(Asserts([&] { L->PutGrow(-1, &A); }));
  // An exchange with one bad index moves nothing (a half-done swap would lose item 0).
  EXPECT_TRUE(Asserts([&] { L->Exchange(0, 5); }));
  EXPECT_EQ(Slots(*L), (std::vector<TRefObject*>{&A, &B, nullptr, nullptr}));
  L->Exchange(0, 1);
  EXPECT_EQ(L->First(), &B);
}

TEST(List, PutGrowFillsWithNilAndRefusesBeyondTheLimit) {
  TItem A;
  auto L = MakeRef<TList>();
  L->PutGrow(5, &A);
  EXPECT_EQ(L->Count(), 6);
  // Index 5 needs six slots, and the growth steps 4 and 8 make 8 the first capacity that holds
  // them.
  EXPECT_EQ(L->Capacity(), 8);
  EXPECT_EQ(L->IndexOf(&A), 5);
  // Slots 0 to 4 were filled with nil and count as items, so a search for nil finds the first of
  // them.
  EXPECT_EQ(L->IndexOf(nullptr), 0);
  // Storing past the limit would write outside the array.
  EXPECT_TRUE(Asserts([&] { L->PutGrow(TList::MaxCount, &A); }));
  EXPECT_EQ(L->Count(), 6);
}

TEST(List, SetCount) {
  TItem I0, I1, I2, I3, I4;
  auto L = MakeRef<TList>();
  for (TItem* I : {&I0, &I1, &I2, &I3, &I4}) L->Add(I);
  L->SetCount(2);
  EXPECT_EQ(L->Count(), 2);
  // Five adds made the capacity 8. Shrinking to 2 clears slots 2 to 4 but keeps the array.
  EXPECT_EQ(Slots(*L), (std::vector<TRefObject*>{&I0, &I1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}));
  // Both a negative count and MaxCount itself are refused silently, so the count stays 2.
  L->SetCount(-1);
  L->SetCount(TList::MaxCount);
  EXPECT_EQ(L->Count(), 2);
  L->SetCount(11);  // above the capacity: exactly N slots
  EXPECT_EQ(L->Capacity(), 11);
  EXPECT_EQ(L->Get(10), nullptr);
  L->SetCount(4);  // within the capacity: the array stays
  EXPECT_EQ(L->Capacity(), 11);
}

TEST(List, NeverFreesItsItemsExceptThroughFreeItems) {
  bool Gone = false;
  auto* A = new TItem(0, &Gone);
  {
    auto L = MakeRef<TList>();
    L->Add(A);
    L->Clear();
    L->Add(A);
  }
  EXPECT_FALSE(Gone);
  // The item now has two references and will stand in the list twice, so releasing it once per
  // entry brings it to exactly zero.
  RefAddRef(A);
  auto L = MakeRef<TList>();
  L->Add(A);
  L->Add(nullptr);
  L->Add(A);
  L->FreeItems();  // two releases: the extra reference and the creation one
  EXPECT_TRUE(Gone);
  EXPECT_EQ(L->Count(), 0);
  EXPECT_EQ(L->Capacity(), 0);
}

TEST(List, FreeItemsLeavesSharedItemAlive) {
  bool Gone = false;
  auto* A = new TItem(0, &Gone);
  RefAddRef(A);
  auto L = MakeRef<TList>();
  L->Add(A);
  L->FreeItems();
  EXPECT_FALSE(Gone);
  EXPECT_EQ(A->RefCount(), 1);
  EXPECT_EQ(L->Count(), 0);
  A->Free();
}

TEST(List, FreeItemsDetachedKeepsWhatTeardownAdds) {
  auto L = MakeRef<TList>();
  TItem Survivor;
  auto* A = new TItem;
  auto* B = new TItem;
  // Starts at -1 so that a 0 afterwards can only come from the hook having run.
  int SeenCount = -1;
  A->OnDispose = [&] {
    SeenCount = L->Count();
    L->Add(&Survivor);
  };
  L->Add(A);
  L->Add(B);
  L->FreeItemsDetached();
  EXPECT_EQ(SeenCount, 0);  // the list was already empty while A went
  EXPECT_EQ(Slots(*L), (std::vector<TRefObject*>{&Survivor, nullptr, nullptr, nullptr}));
}

TEST(List, ClearListVarHidesTheListWhileItemsGo) {
  TRef<TList> Var = MakeRef<TList>();
  TList* Before = Var.Get();
  auto* A = new TItem;
  bool SawNil = false;
  A->OnDispose = [&] { SawNil = !Var; };
  Var->Add(A);
  EXPECT_EQ(ClearListVar(Var), Before);
  EXPECT_TRUE(SawNil);
  EXPECT_EQ(Var.Get(), Before);
  EXPECT_EQ(Var->Count(), 0);

  // A teardown that fails still gives the variable its list back.
  auto* B = new TItem;
  // Even a thrown int must surface from ClearListVar as EAssertionFailed, after the variable has
  // its list back.
  B->OnDispose = [] { throw 1; };
  Var->Add(B);
  EXPECT_THROW(ClearListVar(Var), EAssertionFailed);
  EXPECT_EQ(Var.Get(), Before);
  EXPECT_EQ(Var->Get(0), nullptr);  // the failed item is gone: no freed pointer stays behind
}

TEST(List, FindByClass) {
  TItem A;
  TOtherItem B;
  auto L = MakeRef<TList>();
  L->Add(nullptr);
  L->Add(&A);
  L->Add(&B);
  int32_t Index = -1;
  EXPECT_TRUE(L->FindByClass<TOtherItem>(Index));
  EXPECT_EQ(Index, 2);
  EXPECT_TRUE(L->FindByClass<TItem>(Index));  // descendants count
  EXPECT_EQ(Index, 1);
  EXPECT_FALSE(L->FindByClass<TList>(Index));
  // A failed search leaves Index at Count, here 3, not at -1 or its earlier value.
  EXPECT_EQ(Index, 3);
}

TEST(List, SortAndSorterAgree) {
  // The list holds no references of its own, so this vector keeps the items alive until the test
  // ends.
  std::vector<TRef<TItem>> Owned;
  auto L = MakeRef<TList>();
  for (int V : {5, 3, 9, 1, 3, 7, 0, 9, 2}) {
    Owned.push_back(MakeRef<TItem>(V));
    L->Add(Owned.back().Get());
  }
  auto ByValue = [](TRefObject* A, TRefObject* B) {
    // Negative, zero or positive gives the order. Plain subtraction cannot overflow with values
    // this small.
    return static_cast<TItem*>(A)->Value - static_cast<TItem*>(B)->Value;
  };
  auto Copy = MakeRef<TList>();
  // The copy is taken before the sort so that both algorithms start from the same order; otherwise
  // the equal 3s and 9s could end up swapped.
  for (int I = 0; I < L->Count(); ++I) Copy->Add(L->Get(I));

  L->Sort(ByValue);
  std::vector<int> Values;
  for (int I = 0; I < L->Count(); ++I) Values.push_back(static_cast<TItem*>(L->Get(I))->Value);
  EXPECT_EQ(Values, (std::vector<int>{0, 1, 2, 3, 3, 5, 7, 9, 9}));

  auto Sorter = MakeRef<TListSorter2>(Copy.Get(), ByValue);
  Sorter->Sort();
  EXPECT_EQ(Slots(*Copy), Slots(*L));  // the same algorithm: the same order, equal items too
  TItem Probe(4);
  int32_t Index = -1;
  EXPECT_FALSE(Sorter->Find(&Probe, Index));
  // A missing item yields its insertion point: 4 belongs after 0, 1, 2, 3, 3, which is index 5.
  EXPECT_EQ(Index, 5);
}

TEST(GrowList, DoublesFromTheMinimum) {
  TRecordList R;
  // The result is the old count, the index of the first added record: 0 here, then 3, then 4.
  // Count grows by the number asked for, while the array only grows when it is too small.
  EXPECT_EQ(GrowList(R, 3, 4), 0);
  EXPECT_EQ(R.Items.size(), 4u);
  EXPECT_EQ(GrowList(R, 1, 4), 3);
  EXPECT_EQ(R.Items.size(), 4u);
  EXPECT_EQ(GrowList(R, 6, 4), 4);  // 4 -> 8 -> 16
  EXPECT_EQ(R.Items.size(), 16u);
  EXPECT_EQ(R.Count, 10);
  // Asking for no records is a caller error and asserts.
  EXPECT_TRUE(Asserts([&] { GrowList(R, 0, 4); }));
  // A minimum of 0 must not double an empty list forever.
  TRecordList Empty;
  EXPECT_EQ(GrowList(Empty, 3, 0), 0);
  EXPECT_EQ(Empty.Items.size(), 4u);
}
