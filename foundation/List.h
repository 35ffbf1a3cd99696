#pragma once
// TList: the program's list of object references. It never owns its items: Clear, Delete,
// Remove, Extract and teardown only forget them; FreeItems and FreeItemsDetached give each
// item back (one reference released). TListSorter2 sorts or searches a TList by a comparison.
#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "foundation/Sorter.h"

class TList : public TRefObject {
 public:
  // Count always stays below this.
  static constexpr int32_t MaxCount = 0x7FFFFFF;

  void Dispose() override;

  int32_t Count() const { return FCount; }
  // Length of the slot array; slots at Count and above are always nil.
  int32_t Capacity() const { return FCapacity; }
  // The slot array (Capacity slots), for fast reading.
  TRefObject* const* Items() const { return FItems.get(); }

  // Nil when Index is outside 0..Count-1.
  TRefObject* Get(int32_t Index) const {
    return static_cast<uint32_t>(Index) < static_cast<uint32_t>(FCount) ? FItems[Index] : nullptr;
  }
  // Index outside 0..Count-1 is an assertion failure.
  void Put(int32_t Index, TRefObject* Item);
  // Stores at Index, first growing Count to Index+1 (new slots nil). A negative Index, or
  // one the list cannot grow to, is an assertion failure.
  virtual void PutGrow(int32_t Index, TRefObject* Item);
  // Appends; the new index, -1 when the list cannot grow.
  int32_t Add(TRefObject* Item);
  // Index 0..Count; later items move up. False when Index is outside or the list cannot grow.
  bool Insert(int32_t Index, TRefObject* Item);
  // Later items move down and the freed last slot becomes nil; an outside Index is ignored.
  void Delete(int32_t Index);
  TRefObject* Extract(int32_t Index);
  // Deletes the first slot holding Item; its former index, -1 when absent.
  int32_t Remove(TRefObject* Item);
  int32_t IndexOf(const TRefObject* Item) const;
  TRefObject* First() const { return Get(0); }
  TRefObject* Last() const { return Get(FCount - 1); }
  // Swaps two slots; either index outside 0..Count-1 is an assertion failure and nothing moves.
  void Exchange(int32_t I, int32_t J);
  // The first item that is a T (or derives from it); Index is its position, or Count when none.
  template <class T>
  bool FindByClass(int32_t& Index) const;
  // Ignored when N equals Count, is negative or is not below MaxCount. Growing makes the
  // array exactly N slots when it is smaller; shrinking sets the dropped slots to nil.
  void SetCount(int32_t N);
  // Forgets every item and drops the array.
  void Clear();
  // Releases every non-nil item in index order, then Clear.
  void FreeItems();
  // Takes the items out first, leaving the list empty, then releases them in index order;
  // items added while they are released stay in the list.
  void FreeItemsDetached();
  // Sorts the items with the pivot-index quicksort; CompareItems(A, B) is negative when A
  // sorts before B.
  template <class TCompare>
  void Sort(TCompare&& CompareItems);

 private:
  bool Grow(int32_t N);
  void SetCapacity(int32_t N);

  std::unique_ptr<TRefObject*[]> FItems;
  int32_t FCount = 0;
  int32_t FCapacity = 0;
};

// Releases the items of List. While they are released List reads nil (an item's teardown
// that looks at the variable finds no list); afterwards it holds the now empty list again.
template <class T>
T* ClearListVar(TRef<T>& List) {
  TRef<T> Held(std::move(List));
  struct TRestore {
    TRef<T>& Var;
    TRef<T>& Held;
    ~TRestore() { Var = std::move(Held); }
  } Restore{List, Held};
  if (Held) Held->FreeItems();
  return Held.Get();
}

// Compare(Item1, Item2) of a TListSorter2: negative when Item1 sorts before Item2.
using TListCompare = std::function<int32_t(TRefObject* Item1, TRefObject* Item2)>;

// Sorts or searches a TList through a comparison of items.
class TListSorter2 : public TSorter<TRefObject*> {
 public:
  TListSorter2(TList* List, TListCompare CompareItems);
  void Dispose() override;

  int32_t GetCount() override { return FList->Count(); }
  int32_t Compare(int32_t I, int32_t J) override { return FCompareItems(FList->Get(I), FList->Get(J)); }
  int32_t CompareWith(TRefObject* const& Value, int32_t I) override { return FCompareItems(Value, FList->Get(I)); }
  void Exchange(int32_t I, int32_t J) override;

 private:
  TRef<TList> FList;
  TListCompare FCompareItems;
};

template <class T>
bool TList::FindByClass(int32_t& Index) const {
  for (int32_t I = 0; I < FCount; ++I) {
    if (dynamic_cast<const T*>(FItems[I])) {
      Index = I;
      return true;
    }
  }
  Index = FCount;
  return false;
}

template <class TCompare>
void TList::Sort(TCompare&& CompareItems) {
  TRefObject** Slots = FItems.get();
  auto Cmp = [&](int32_t I, int32_t J) -> int32_t { return CompareItems(Slots[I], Slots[J]); };
  auto Xch = [Slots](int32_t I, int32_t J) { std::swap(Slots[I], Slots[J]); };
  SortDetail::PivotQuickSort(Cmp, Xch, 0, FCount - 1);
}
