/*
 * Keeps texts with attached objects as reference-counted items in a TList, where a position may
 * stay null until its item is needed. GetItem fills such positions on demand, and the bulk
 * operations build on that by setting the count first and then writing through GetItem. Compare,
 * CompareWith and Exchange give the inherited sorter its view of the list. While the sorted flag
 * is on, operations that write texts insert at the place Find gives or sort again afterwards,
 * because IndexOf then relies on the order.
 */
#include "foundation/StringList.h"

#include <algorithm>

#include "foundation/CaseMapping.h"

void TStringItem::Assign(const TStringItem& Other) {
  // Using the virtual setters lets a descendant that overrides them see copied values as well.
  SetText(Other.Text);
  SetData(Other.Data);
}

TStringList::TStringList() : FItems(MakeRef<TList>()) {}

void TStringList::Dispose() {
  // Clear works on FItems, so it has to run before the reference is dropped.
  Clear();
  FItems = nullptr;
  TSorter::Dispose();
}

void TStringList::SortIfSorted() {
  if (FSorted) Sort();
}

void TStringList::SetSorted(bool Value) {
  if (Value == FSorted) return;
  // Switching the flag off leaves the items in their present order.
  FSorted = Value;
  SortIfSorted();
}

void TStringList::SetIgnoreCase(bool Value) {
  if (Value == FIgnoreCase) return;
  // The two orders differ: "B" precedes "a" by code unit but follows it when case is ignored, so a
  // sorted list must be rearranged before the next Find.
  FIgnoreCase = Value;
  SortIfSorted();
}

TStringItem* TStringList::CreateItem() { return new TStringItem; }

bool TStringList::EqualTexts(const std::u16string& A, const std::u16string& B) {
  if (FIgnoreCase) return CompareStrings(A, B, true) == 0;
  return A == B;
}

int32_t TStringList::CompareTexts(const std::u16string& A, const std::u16string& B) {
  if (FIgnoreCase) return CompareStrings(A, B, true);
  // The library's compare promises only a sign, which is reduced here to -1, 0 or 1.
  const int C = A.compare(B);
  return C < 0 ? -1 : (C > 0 ? 1 : 0);
}

int32_t TStringList::Compare(int32_t I, int32_t J) {
  if (I == J) return 0;
  auto* A = static_cast<TStringItem*>(FItems->Get(I));
  auto* B = static_cast<TStringItem*>(FItems->Get(J));
  if (A && B) return CompareTexts(A->Text, B->Text);
  if (!A && !B) return 0;
  return A ? 1 : -1;
}

int32_t TStringList::CompareWith(const std::u16string& S, int32_t I) {
  auto* Item = static_cast<TStringItem*>(FItems->Get(I));
  // The result is the order of S relative to the position. An empty S equals only a null position,
  // even when an item's own text is empty.
  if (S.empty()) return Item ? -1 : 0;
  if (!Item) return 1;
  return CompareTexts(S, Item->Text);
}

void TStringList::SortRange(int32_t L, int32_t R) {
  TSorter::SortRange(std::max(L, 0), std::min(R, GetCount() - 1));
}

void TStringList::SetCount(int32_t N) {
  const int32_t Old = FItems->Count();
  // A negative N would free items that the list would then keep holding.
  if (N < 0 || N == Old || N >= TList::MaxCount) return;
  for (int32_t I = Old - 1; I >= N; --I) {
    if (TRefObject* Item = FItems->Get(I)) {
      // The slot is emptied before the release, so the list at no time holds a pointer to a freed
      // item.
      FItems->Put(I, nullptr);
      RefRelease(Item);
    }
  }
  FItems->SetCount(N);
}

TStringItem* TStringList::GetItem(int32_t Index) {
  // The unsigned comparison also rejects negative indexes, since -1 becomes 4294967295.
  if (static_cast<uint32_t>(Index) >= static_cast<uint32_t>(FItems->Count())) return nullptr;
  auto* Item = static_cast<TStringItem*>(FItems->Get(Index));
  if (!Item) {
    // Even a mere read through Get or GetObject creates the item here, and the list then keeps it.
    Item = CreateItem();
    FItems->Put(Index, Item);
  }
  return Item;
}

std::u16string TStringList::Get(int32_t Index) {
  TStringItem* Item = GetItem(Index);
  return Item ? Item->Text : std::u16string();
}

void TStringList::Put(int32_t Index, const std::u16string& S) {
  TStringItem* Item = GetItem(Index);
  if (!Item) return;
  Item->SetText(S);
  SortIfSorted();
}

void TStringList::Clear() { FItems->FreeItems(); }

void TStringList::ClearObjects(bool FreeData) {
  if (FreeData) {
    for (int32_t I = 0; I < FItems->Count(); ++I) {
      // Looking into FItems directly avoids creating items for null positions.
      auto* Item = static_cast<TStringItem*>(FItems->Get(I));
      if (!Item || !Item->Data) continue;
      TRefObject* Data = Item->Data;
      Item->SetData(nullptr);
      RefRelease(Data);
    }
  }
  Clear();
}

void TStringList::Assign(TStringList& Source) {
  const int32_t N = Source.GetCount();
  SetCount(N);
  // GetItem may also create items in Source, which is why Source is not const. The flags are not
  // copied; this list sorts by its own.
  for (int32_t I = 0; I < N; ++I) GetItem(I)->Assign(*Source.GetItem(I));
  SortIfSorted();
}

void TStringList::FillTexts(int32_t C, IStringList& Source, int32_t N) {
  for (int32_t I = 0; I < N; ++I) GetItem(C + I)->SetText(Source.Get(I));
}

void TStringList::AssignStrings(IStringList& Source) {
  const int32_t N = Source.GetCount();
  SetCount(N);
  FillTexts(0, Source, N);
  SortIfSorted();
}

void TStringList::AddList(TStringList& Source) {
  const int32_t C = GetCount();
  // Both counts are taken before growing, so a list can be appended to itself: with 3 items,
  // positions 0..2 are copied to 3..5.
  const int32_t N = Source.GetCount();
  SetCount(C + N);
  for (int32_t I = 0; I < N; ++I) GetItem(C + I)->Assign(*Source.GetItem(I));
  SortIfSorted();
}

void TStringList::AddStrings(IStringList& Source) {
  const int32_t C = GetCount();
  const int32_t N = Source.GetCount();
  SetCount(C + N);
  // One sort at the end: sorting after each text would move the still empty new positions
  // to the front, and the next text would overwrite an existing item.
  FillTexts(C, Source, N);
  SortIfSorted();
}

int32_t TStringList::AddObject(const std::u16string& S, TRefObject* Data) {
  int32_t Index = FItems->Count();
  // Whether Find matched does not matter, because duplicates are allowed; only the Index it sets
  // is used.
  if (FSorted) Find(S, Index);
  TStringItem* Item = CreateItem();
  Item->SetText(S);
  Item->SetData(Data);
  if (!FItems->Insert(Index, Item)) {
    // The list did not take the item, so its reference has to be given up here.
    RefRelease(Item);
    return -1;
  }
  return Index;
}

bool TStringList::Insert(int32_t Index, const std::u16string& S) {
  if (!FItems->Insert(Index, nullptr)) return false;
  GetItem(Index)->SetText(S);
  // In a sorted list the text may end up somewhere other than Index.
  SortIfSorted();
  return true;
}

TRefObject* TStringList::ExtractData(int32_t Index) {
  auto* Item = static_cast<TStringItem*>(FItems->Extract(Index));
  if (!Item) return nullptr;
  // Data is read before the release, which may free the item. The object itself is not released,
  // so Delete leaves it alive.
  TRefObject* Data = Item->Data;
  RefRelease(Item);
  return Data;
}

int32_t TStringList::IndexOf(const std::u16string& S) {
  if (FSorted) {
    int32_t Index;
    return Find(S, Index) ? Index : -1;
  }
  for (int32_t I = 0; I < FItems->Count(); ++I) {
    auto* Item = static_cast<TStringItem*>(FItems->Get(I));
    if (Item ? EqualTexts(S, Item->Text) : S.empty()) return I;
  }
  return -1;
}

bool TStringList::FindInRange(const std::u16string& S, int32_t Lo, int32_t Hi, int32_t& Index) {
  return TSorter::FindInRange(S, std::max(Lo, 0), std::min(Hi, GetCount() - 1), Index);
}

TRefObject* TStringList::GetObject(int32_t Index) {
  TStringItem* Item = GetItem(Index);
  return Item ? Item->Data : nullptr;
}
