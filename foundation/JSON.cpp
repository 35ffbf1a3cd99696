/*
 * Builds, searches and edits a tree of JSON items in which a list holds one reference to each of
 * its items. Store keeps an item's FParent and FIndex in step with its slot, and both ways of
 * removing an item, Detach and Extract, go through ExtractItem. Items are added by first refusing
 * cycles, then unlinking from the former list, then filling a slot. Names sit in a parallel array
 * that may be shorter than the items. Path functions apply these list operations one dotted
 * component at a time.
 */
#include "foundation/JSON.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "foundation/Assert.h"
#include "foundation/BlockPool.h"
#include "foundation/FlatRelease.h"

namespace {

const char16_t PathSeparator = u'.';

// Calls Step for each non-empty component of Path in turn, until Step gives false.
template <class TStep>
void ForEachComponent(std::u16string_view Path, TStep Step) {
  // The loop runs while Start <= size, so a trailing dot yields just an empty, skipped component:
  // "a..b." calls Step for "a" and "b", then Start passes the end.
  size_t Start = 0;
  while (Start <= Path.size()) {
    size_t End = Path.find(PathSeparator, Start);
    if (End == std::u16string_view::npos) End = Path.size();
    if (End > Start && !Step(Path.substr(Start, End - Start))) return;
    Start = End + 1;
  }
}

bool IsListKind(uint8_t Kind) { return Kind == jkArray || Kind == jkObject; }

}  // namespace

// ---- TJSONItem

void TJSONItem::Dispose() {
  // The reference being torn down is the one the list held.
  if (FParent) {
    TJSONList* L = FParent;
    VYK_ASSERT(FIndex >= 0 && FIndex < L->FCount && L->FItems[FIndex] == this, "Invalid Item at JSONList");
    // The returned pointer is ignored: wrapping it in a TRef would release a reference that is
    // already being torn down.
    L->ExtractItem(FIndex);
  }
  TRefObject::Dispose();
}

// A null item reads as jkNull, and the other static readers likewise give an empty result or the
// default, so lookups can be chained without checks.
uint8_t TJSONItem::GetKind(const TJSONItem* Item) { return Item ? Item->GetKind() : uint8_t{jkNull}; }

TJSONList* TJSONItem::GetList(const TJSONItem* Item) { return Item ? Item->GetList() : nullptr; }

TByteString TJSONItem::GetText(const TJSONItem* Item) { return Item ? Item->FText : TByteString(); }

std::u16string TJSONItem::GetString(const TJSONItem* Item) { return Item ? Item->FText.ToUnicode() : std::u16string(); }

int32_t TJSONItem::GetInt(const TJSONItem* Item, int32_t Default) {
  return Item ? Item->FText.ToIntDef(Default) : Default;
}

double TJSONItem::GetFloat(const TJSONItem* Item, double Default) {
  return Item ? Item->FText.ToFloatDef(Default) : Default;
}

TByteString TJSONItem::GetName(const TJSONItem* Item) {
  return Item ? TJSONList::GetName(Item->FParent, Item->FIndex) : TByteString();
}

// An empty list reports jkArray whatever it was made for, so it is accepted as an object too.
bool TJSONItem::IsObjectLike(const TJSONItem* Item) {
  const uint8_t Kind = GetKind(Item);
  return Kind == jkObject || (Kind == jkArray && TJSONList::Count(GetList(Item)) == 0);
}

// An item in a list passes the list's own reference to the caller; an item outside any list gets
// an additional one.
TRef<TJSONItem> TJSONItem::Detach(TJSONItem* Item) {
  if (!Item) return nullptr;
  if (!Item->FParent) return ShareRef(Item);
  TJSONList* L = Item->FParent;
  VYK_ASSERT(Item->FIndex >= 0 && Item->FIndex < L->FCount && L->FItems[Item->FIndex] == Item,
             "Invalid Item at JSONList");
  return TRef<TJSONItem>(L->ExtractItem(Item->FIndex));
}

TJSONItem* TJSONItem::FindPath(TJSONItem* Item, std::u16string_view Path) {
  ForEachComponent(Path, [&](std::u16string_view Name) {
    Item = TJSONList::Find(GetList(Item), Name);
    return Item != nullptr;
  });
  return Item;
}

// Missing members are created on the way, and a member that is a plain value is replaced by a new
// container. A path without components gives Item itself.
TJSONItem* TJSONItem::ForcePath(TJSONItem* Item, std::u16string_view Path) {
  if (!IsListKind(GetKind(Item))) return nullptr;
  ForEachComponent(Path, [&](std::u16string_view Name) {
    Item = TJSONList::ForceMember(GetList(Item), TByteString::FromUnicode(Name));
    return true;
  });
  return Item;
}

// For "a.b.c" the containers "a" and "b" are forced and Value is stored as "c"; without a dot,
// Value goes straight into Item's own list.
void TJSONItem::SetPath(TJSONItem* Item, std::u16string_view Path, TRef<TJSONItem> Value) {
  std::u16string_view Name = Path;
  const size_t Dot = Path.rfind(PathSeparator);
  if (Dot != std::u16string_view::npos) {
    Item = ForcePath(Item, Path.substr(0, Dot));
    Name = Path.substr(Dot + 1);
  }
  if (!Item || Name.empty()) return;  // Value is dropped
  TJSONList::Add(GetList(Item), Name, std::move(Value));
}

// ---- TJSONObject

TJSONObject::TJSONObject() : FList(new TJSONList(this)) {}

void TJSONObject::Dispose() {
  // FList becomes null here, which is why GetKind tests it before asking for names.
  FreeAndNil(FList);
  TJSONItem::Dispose();
}

// The kind is worked out on each call, so it can change as named members come and go.
uint8_t TJSONObject::GetKind() const { return FList && FList->NameCount() > 0 ? jkObject : jkArray; }

// ---- TJSONList

void TJSONList::Dispose() {
  Clear(this);
  TRefObject::Dispose();
}

int32_t TJSONList::Count(const TJSONList* L) { return L ? L->FCount : 0; }

TJSONItem* TJSONList::Items(const TJSONList* L, int32_t I) {
  return L && I >= 0 && I < L->FCount ? L->FItems[I] : nullptr;
}

TByteString TJSONList::GetName(const TJSONList* L, int32_t I) { return L ? L->FNames.Get(I) : TByteString(); }

int32_t TJSONList::IndexOfName(const TJSONList* L, const TByteString& Name) {
  // Empty names are the placeholders of unnamed items, so they must not match.
  if (!L || Name.IsEmpty()) return -1;
  // A few names are compared in turn: a hash index for them would cost more to build than it
  // saves. Names in a list are unique, so the first match is the only one.
  const int32_t Count = L->FNames.Count();
  if (Count <= 16) {
    const std::string_view Wanted = Name.View();
    for (int32_t I = 0; I < Count; ++I)
      if (L->FNames.Get(I).View() == Wanted) return I;
    return -1;
  }
  return L->FNames.IndexOf(Name, false, false);
}

int32_t TJSONList::IndexOfName(const TJSONList* L, std::u16string_view Name) {
  return L ? IndexOfName(L, TByteString::FromUnicode(Name)) : -1;
}

TJSONItem* TJSONList::Find(const TJSONList* L, const TByteString& Name) { return Items(L, IndexOfName(L, Name)); }

TJSONItem* TJSONList::Find(const TJSONList* L, std::u16string_view Name) { return Items(L, IndexOfName(L, Name)); }

int32_t TJSONList::AddItem(TJSONList* L, TRef<TJSONItem> Item) {
  VYK_ASSERT(Item, "TJSONList.AddItem: Item not Assigned");
  if (!L) return -1;
  const int32_t I = L->FCount;
  return InsertItem(L, I, std::move(Item)) ? I : -1;
}

bool TJSONList::InsertItem(TJSONList* L, int32_t Index, TRef<TJSONItem> Item) {
  VYK_ASSERT(Item, "TJSONList.InsertItem: Item not Assigned");
  if (!L || Index < 0 || Index > L->FCount || Encloses(Item.Get(), L)) return false;
  // The caller's reference in Item keeps it alive while the old list drops its own. Moving A to
  // index 3 of A, B, C leaves two items, so the index becomes 2 and the result is B, C, A.
  Unlink(Item.Get());
  // Taking the item out of this same list may have shortened it.
  if (Index > L->FCount) Index = L->FCount;
  const int32_t Last = L->NewSlot();
  // Slots move from the back so that none is overwritten before it is copied.
  for (int32_t I = Last; I > Index; --I) L->Store(I, L->FItems[I - 1]);
  L->Store(Index, Item.Detach());
  // Names need shifting only if they reach this position; beyond their end, items are unnamed
  // anyway.
  if (Index < L->FNames.Count()) L->FNames.Insert(Index, TByteString());
  return true;
}

int32_t TJSONList::Add(TJSONList* L, const TByteString& Name, TRef<TJSONItem> Item) {
  VYK_ASSERT(Item, "TJSONList.Add{ID}: Item not Assigned");
  if (!L || Encloses(Item.Get(), L)) return -1;
  // Unlinking comes before the name lookup because it can shift positions in this same list.
  Unlink(Item.Get());
  int32_t I = IndexOfName(L, Name);
  if (I >= 0) {
    TJSONItem* Old = L->FItems[I];
    // With FParent still set, disposing Old would look for it in a slot that now holds the new
    // item.
    Old->FParent = nullptr;
    L->Store(I, Item.Detach());
    Old->Free();
    return I;
  }
  I = L->NewSlot();
  L->Store(I, Item.Detach());
  // Names are padded up to the new index: after three unnamed items, three empty names go in first
  // so that Name lands at index 3.
  if (!Name.IsEmpty()) {
    while (L->FNames.Count() < I) L->FNames.Add(TByteString());
    L->FNames.Add(Name);
  }
  return I;
}

int32_t TJSONList::Add(TJSONList* L, std::u16string_view Name, TRef<TJSONItem> Item) {
  return Add(L, TByteString::FromUnicode(Name), std::move(Item));
}

TRef<TJSONItem> TJSONList::Extract(TJSONList* L, int32_t I) {
  if (!L || I < 0 || I >= L->FCount) return nullptr;
  return TRef<TJSONItem>(L->ExtractItem(I));
}

void TJSONList::Clear(TJSONList* L) {
  if (!L) return;
  // The array is taken out first and given back however the loop ends.
  struct TFormer {
    TJSONItem** Slots;
    int32_t Capacity;
    ~TFormer() { ReleaseSlots(Slots, Capacity); }
  } Taken{std::exchange(L->FItems, nullptr), std::exchange(L->FCapacity, 0)};
  TJSONItem** const Former = Taken.Slots;
  const int32_t Count = L->FCount;
  // The list is already empty before any item is released, so code run by a release finds no
  // half-cleared state.
  L->FCount = 0;
  L->FNames.Clear();
  // Items must forget the list first, or their Dispose would try to extract them from it.
  for (int32_t I = 0; I < Count; ++I) Former[I]->FParent = nullptr;
  // Values own nothing, so they are freed here; only nested lists go through ReleaseFlat,
  // which frees them one after the other, not one inside the other.
  ReleaseItemsFlat(Former, static_cast<size_t>(Count), [](TJSONItem* Item) { return Item->GetList() != nullptr; });
}

TJSONItem* TJSONList::ForceMember(TJSONList* L, const TByteString& Name) {
  if (!L) return nullptr;
  TJSONItem* Member = Find(L, Name);
  if (Member && IsListKind(Member->GetKind())) return Member;
  // The replacement is then appended by Add, so it does not keep the old member's position.
  if (Member) TJSONItem::Detach(Member);  // the list's reference is dropped here
  TRef<TJSONObject> Made = NewJSONObject();
  TJSONItem* Result = Made.Get();
  Add(L, Name, std::move(Made));
  return Result;
}

// Removes the slot without touching the reference count: the caller takes over the list's
// reference. Later items are stored again one place down, which also corrects their FIndex.
TJSONItem* TJSONList::ExtractItem(int32_t I) {
  TJSONItem* Item = FItems[I];
  for (int32_t K = I; K < FCount - 1; ++K) Store(K, FItems[K + 1]);
  FItems[--FCount] = nullptr;
  if (I < FNames.Count()) FNames.Delete(I);
  Item->FParent = nullptr;
  return Item;
}

bool TJSONList::Encloses(const TJSONItem* Item, const TJSONList* L) {
  // An item without items of its own encloses only its own list: a tree built level by
  // level is not walked.
  if (Count(Item->GetList()) == 0) return L->FOwner == Item;
  // Climbs from the list to its owner and on to the list holding that owner. Placing an item below
  // itself would make a cycle of references that is never released.
  for (const TJSONList* P = L; P; P = P->FOwner ? P->FOwner->FParent : nullptr)
    if (P->FOwner == Item) return true;
  return false;
}

void TJSONList::Unlink(TJSONItem* Item) {
  if (Item->FParent) TJSONItem::Detach(Item);
}

// The returned slot is already counted but holds null when freshly grown, so callers must Store
// into it before the list is used. Capacity goes 0, 8, 16, 32.
int32_t TJSONList::NewSlot() {
  if (FCount == FCapacity) {
    VYK_ASSERT(FCount <= INT32_MAX / 4, "TJSONList: too many items");
    const int32_t Capacity = FCount < 4 ? 8 : FCount * 2;
    TJSONItem** Slots = NewSlots(Capacity);
    if (FCount > 0) std::memcpy(Slots, FItems, sizeof(TJSONItem*) * static_cast<size_t>(FCount));
    std::fill(Slots + FCount, Slots + Capacity, nullptr);
    ReleaseSlots(std::exchange(FItems, Slots), std::exchange(FCapacity, Capacity));
  }
  return FCount++;
}

TJSONItem** TJSONList::NewSlots(int32_t Capacity) {
  const size_t Bytes = sizeof(TJSONItem*) * static_cast<size_t>(Capacity);
  return static_cast<TJSONItem**>(PoolOrHeapAllocate(Bytes));
}

// Capacity must be the one the array was allocated with, because the byte count is handed back
// along with the block.
void TJSONList::ReleaseSlots(TJSONItem** Slots, int32_t Capacity) noexcept {
  if (!Slots) return;
  const size_t Bytes = sizeof(TJSONItem*) * static_cast<size_t>(Capacity);
  PoolOrHeapFree(Slots, Bytes);
}

TJSONList::~TJSONList() { ReleaseSlots(FItems, FCapacity); }

// Overwrites the slot without releasing its former item; callers deal with that reference
// themselves.
void TJSONList::Store(int32_t I, TJSONItem* Item) {
  FItems[I] = Item;
  Item->FParent = this;
  Item->FIndex = I;
}

// ---- constructors

TRef<TJSONItem> NewJSONNull() { return TRef<TJSONItem>(new TJSONItem()); }

TRef<TJSONItem> NewJSONBool(bool Value) {
  // Booleans are kept as the texts "1" and "0", so GetInt can read them as numbers.
  return NewJSONValue(TByteString::FromString(Value ? "1" : "0"), jkBool);
}

TRef<TJSONItem> NewJSONValue(const TByteString& Text, uint8_t Kind) {
  return TRef<TJSONItem>(new TJSONValue(Text, Kind));
}

TRef<TJSONItem> NewJSONInt(int32_t Value) { return NewJSONValue(TByteString::FromInt(Value), jkInteger); }

TRef<TJSONItem> NewJSONFloat(double Value, int32_t Digits) {
  return NewJSONValue(TByteString::FromFloat(Value, Digits), jkFloat);
}

TRef<TJSONObject> NewJSONArray() { return TRef<TJSONObject>(new TJSONObject()); }

TRef<TJSONObject> NewJSONObject() { return NewJSONArray(); }

// The classes that pack at 8 bytes in the pool.
static_assert(alignof(TJSONItem) <= 8 && alignof(TJSONValue) <= 8 && alignof(TJSONObject) <= 8 &&
              alignof(TJSONList) <= 8);
