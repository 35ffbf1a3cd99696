/*
 * Keeps a document as a tree of lines: keys, plain text, sections and nested objects. A list
 * stores its lines in slots that hold bare texts until an item is made for one; from then on the
 * item owns the texts. InsertItem, AppendRead and DetachAt keep the key count, the insert position
 * and the hash lookup in step, and through Attached the lists of sections and objects. The lookup
 * is built by the first search that needs it, then patched or dropped by changes. Saving walks the
 * tree through WriteIndented, with or without items.
 */
#include "foundation/IniFile.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "foundation/Assert.h"
#include "foundation/BufferStream.h"
#include "foundation/FlatRelease.h"
#include "foundation/ByteStringBuilder.h"
#include "foundation/ByteStringUtils.h"
#include "foundation/FileError.h"
#include "foundation/IniEscape.h"
#include "foundation/IniParser.h"
#include "foundation/Stream.h"

namespace {

constexpr int32_t InitialItemCapacity = 16;
constexpr int32_t InitialObjectCapacity = 8;
// Must be a power of two: a bucket is chosen by masking the hash with the bucket count less 1, and
// BuildLookup only ever doubles it.
constexpr uint32_t InitialBucketCount = 8;

// Grows a vector's capacity to 'First' at first, then by doubling.
template <class T, class TAlloc>
void GrowFor(std::vector<T, TAlloc>& V, size_t First) {
  if (V.size() == V.capacity()) V.reserve(V.capacity() == 0 ? First : V.capacity() * 2);
}

void PutBytes(TTextSaver* Saver, const TByteString& S) {
  if (!S.IsEmpty()) Saver->WriteBytes(S.Data(), S.Length() - 1, 0, S.Length());
}
void PutText(TTextSaver* Saver, std::string_view S) {
  Saver->WriteBytes(S.data(), static_cast<int32_t>(S.size()) - 1, 0, static_cast<int32_t>(S.size()));
}

// The UTF-8 text (after its byte-order mark) of an in-memory stream at its start, with the
// stream moved to its end as reading it would; null for any other stream or text.
const uint8_t* IniTextInMemory(TStream* Stream, int32_t& Length) {
  const uint8_t* Memory = nullptr;
  if (auto* V = dynamic_cast<TBufferStream<std::vector<uint8_t>>*>(Stream)) Memory = V->Memory();
  else if (auto* S = dynamic_cast<TBufferStream<std::string>*>(Stream)) Memory = S->Memory();
  if (!Memory || Stream->GetPosition() != 0) return nullptr;
  const int64_t Size = Stream->GetSize();
  // The size test comes first, as the three bytes of the mark may be read only when they exist.
  if (Size < 3 || Size >= MaxTextFileSize || Memory[0] != 0xEF || Memory[1] != 0xBB || Memory[2] != 0xBF)
    return nullptr;
  // The stream is moved only once the text is accepted, so after a null the caller can still read
  // it from the start.
  Stream->SetPosition(Size);
  Length = static_cast<int32_t>(Size - 3);
  return Memory + 3;
}

// A key line, or a text or blank line when Key is empty.
void WritePlainLine(TTextSaver* Saver, int32_t Indent, const TByteString& Key, const TByteString& Value) {
  Saver->WriteKeyLine(Indent, Key.View(), Value.View());
}

// Decimal digits of N (with '-' when negative) into Buf; returns their count.
int32_t DigitsOf(int32_t N, uint8_t (&Buf)[12]) { return IntToDigits(N, Buf, sizeof Buf, 0, sizeof Buf); }

}  // namespace

// ---- TIniItem --------------------------------------------------------------------------

// A line asked for as an item: keep its own fields within 32 bytes.
static_assert(sizeof(TIniItem) - sizeof(TTextWriter) <= 32, "TIniItem grew");

TIniItem::TIniItem(TByteString Key, TByteString Value) : FKey(std::move(Key)), FValue(std::move(Value)) {}

void TIniItem::DetachFromParent() {
  if (!FParent) return;
  VYK_ASSERT(FParent->Item(FIndex) == this, "TIniItem.Index mismatch");
  // The parent's reference is the one being torn down: nobody takes it.
  FParent->DetachAt(FIndex);
}

void TIniItem::Dispose() {
  DetachFromParent();
  TTextWriter::Dispose();
}

void TIniItem::WriteIndented(TTextSaver* Saver, int32_t Indent) { WritePlainLine(Saver, Indent, FKey, FValue); }

// A plain line has nothing below it, so inserting it can never close a circle.
bool TIniItem::IsAncestorOf(const TIniList*) const { return false; }

// Nothing to do for a plain line; sections and objects override this to enter or leave the list
// their parent keeps of them.
void TIniItem::Attached(bool) {}

TRef<TIniItem> TIniItem::Clone() const { return MakeRef<TIniItem>(FKey, FValue); }

bool TIniItem::IsKeyItem() const { return !FKey.IsEmpty(); }

TByteString TIniItem::GetBytes(const TIniItem* Item) { return Item ? Item->FValue : TByteString(); }

std::u16string TIniItem::GetKey(const TIniItem* Item) { return Item ? Item->FKey.ToUnicode() : std::u16string(); }

void TIniItem::SetKey(TIniItem* Item, std::u16string_view S) {
  if (Item) SetKeyBytes(Item, TByteString::FromUnicode(S));
}

void TIniItem::SetKeyBytes(TIniItem* Item, const TByteString& Key) {
  if (!Item) return;
  if (Item->FKey.IsEmpty() && Key.IsEmpty()) return;
  if (!Item->FKey.IsEmpty() && Item->FKey.CompareTextWith(Key) == 0) {
    Item->FKey = Key;  // same hash: the chains stay as they are
    return;
  }
  TIniList* Parent = Item->FParent;
  if (!Parent) {
    Item->FKey = Key;
    return;
  }
  // A different key means another hash chain and perhaps another key count. So the item leaves the
  // list under its old key, which LookupRemoved needs to find the chain, and comes back at the
  // same index under the new one.
  const int32_t Index = Item->FIndex;
  // Held takes over the list's reference, which may be the last one, and keeps the item alive
  // until InsertItem has given the list a new one.
  TRef<TIniItem> Held(Parent->DetachAt(Index));
  Item->FKey = Key;
  TIniList::InsertItem(Parent, Index, Item);
}

std::u16string TIniItem::GetString(const TIniItem* Item) {
  return Item ? Item->FValue.ToUnicode() : std::u16string();
}

void TIniItem::SetString(TIniItem* Item, std::u16string_view S) {
  if (Item) Item->FValue = TByteString::FromUnicode(S);
}

int32_t TIniItem::GetInt(const TIniItem* Item, int32_t Default) {
  return Item ? Item->FValue.ToIntDef(Default) : Default;
}

int64_t TIniItem::GetInt64(const TIniItem* Item, int64_t Default) {
  return Item ? Item->FValue.ToInt64Def(Default) : Default;
}

double TIniItem::GetFloat(const TIniItem* Item, double Default) {
  return Item ? Item->FValue.ToFloatDef(Default) : Default;
}

bool TIniItem::GetBool(const TIniItem* Item, bool Default) {
  // Just the single characters 1 and 0 count: "true", "01" and an empty value all give Default.
  if (!Item || Item->FValue.Length() != 1) return Default;
  const uint8_t B = Item->FValue.ByteAt(0);
  return B == '1' ? true : (B == '0' ? false : Default);
}

void TIniItem::SetInt(TIniItem* Item, int32_t N) {
  if (Item) Item->FValue = TByteString::FromInt(N);
}

void TIniItem::SetInt64(TIniItem* Item, int64_t N) {
  if (Item) Item->FValue = TByteString::FromInt(N);
}

void TIniItem::SetFloat(TIniItem* Item, double X) {
  if (Item) Item->FValue = TByteString::FromFloat(X, 16);
}

void TIniItem::SetBool(TIniItem* Item, bool B) {
  if (Item) Item->FValue = TByteString::FromString(B ? "1" : "0");
}

void TIniItem::GetList(const TIniItem* Item, TCommaList& List, uint8_t Sep) {
  if (Item) List.Init(Item->FValue, Sep);
  else List.Init(TByteString(), ',');
}

int32_t TIniItem::GetIndexIn(const TIniItem* Item, const std::u16string_view* Names, int32_t High, bool IgnoreCase,
                             int32_t Default) {
  // High is the last index of Names, so -1 stands for no names and gives Default. With the names
  // "Off" and "On", the value "on" gives 1 when case is ignored and Default otherwise.
  if (!Item) return Default;
  for (int32_t I = 0; I <= High; ++I) {
    const int C = IgnoreCase ? Item->FValue.CompareText(Names[I]) : Item->FValue.CompareStr(Names[I]);
    if (C == 0) return I;
  }
  return Default;
}

// ---- TIniList: structure ---------------------------------------------------------------

TIniList::TIniList() { FClasses |= icList; }

TIniList::~TIniList() {
  // Dispose emptied the list; this only covers an object that never got that far.
  DropLookup();
  for (int32_t I = 0; I < FCount; ++I) FSlots[I].~TIniSlot();
  if (FSlots) PoolOrHeapFree(FSlots, static_cast<size_t>(FCapacity) * sizeof(TIniSlot));
}

void TIniList::Dispose() {
  // Leaves the parent while key and index are still in place, since the parent needs both to
  // unlink it. The detach in TIniItem::Dispose then finds no parent and does nothing.
  DetachFromParent();
  Clear();
  TIniItem::Dispose();
}

bool TIniList::IsAncestorOf(const TIniList* List) const {
  // A list without lines is nobody's ancestor: a tree built level by level is not walked.
  if (FCount == 0) return List == this;
  // The walk starts at List itself, so a list also counts as its own ancestor. InsertItem relies
  // on this to refuse putting a list into itself or into anything below it.
  for (const TIniList* L = List; L; L = L->FParent)
    if (L == this) return true;
  return false;
}

void TIniList::GrowSlots(int32_t N) {
  if (N <= FCapacity) return;
  // Only the first FCount slots are constructed objects, the rest is raw memory. Hence the
  // placement new for each slot moved and the explicit destructor for the one it came from. The
  // block is freed with the size it was allocated with, so FCapacity must change last.
  auto* Slots = static_cast<TIniSlot*>(PoolOrHeapAllocate(static_cast<size_t>(N) * sizeof(TIniSlot)));
  for (int32_t I = 0; I < FCount; ++I) {
    new (&Slots[I]) TIniSlot(std::move(FSlots[I]));
    FSlots[I].~TIniSlot();
  }
  if (FSlots) PoolOrHeapFree(FSlots, static_cast<size_t>(FCapacity) * sizeof(TIniSlot));
  FSlots = Slots;
  FCapacity = N;
}

void TIniList::ReserveItems(int32_t N) { GrowSlots(N); }

TIniItem* TIniList::MakeItem(int32_t I) const {
  TIniSlot& S = FSlots[I];
  auto Made = MakeRef<TIniItem>(std::move(S.Key), std::move(S.Value));
  S.Key = {};
  S.Value = {};
  Made->FParent = const_cast<TIniList*>(this);
  Made->FIndex = I;
  S.Item = Made.Detach();
  return S.Item;
}

void TIniList::AppendRead(TByteString Key, TByteString Value) {
  if (FCount == FCapacity) GrowSlots(FCapacity == 0 ? InitialItemCapacity : FCapacity * 2);
  const int32_t Index = FCount;
  const bool IsKey = !Key.IsEmpty();
  new (&FSlots[Index]) TIniSlot{nullptr, std::move(Key), std::move(Value)};
  ++FCount;
  // New keys go behind the last key line, ahead of any text that follows it. After reading "a=1",
  // "b=2" and a blank line FInsertPos is 2, so a key added later lands above the blank line.
  if (IsKey) {
    ++FKeyCount;
    FInsertPos = Index + 1;
  }
  // Comes after both counts are raised, because LookupInserted works out the earlier number of
  // links from FCount.
  LookupInserted(Index);
}

bool TIniList::InsertItem(TIniList* List, int32_t Index, TIniItem* Item) {
  if (!List || !Item || Index < 0 || Index > List->Count() || Item->IsAncestorOf(List)) return false;
  // Checked before anything changes (Attached would find it too late to undo).
  VYK_ASSERT(!Item->IsClass(icSection) || List->IsClass(icFile), "A section belongs to a document");
  TRef<TIniItem> Ref;  // the reference the list takes over
  if (TIniList* Old = Item->FParent) {
    // Within one list, Index is meant as a position before the item is taken out. An item at 2 is
    // already in place for Index 2 or 3; for Index 5 the lines behind it first move down by one,
    // so it goes in at 4.
    if (Old == List && Index >= Item->FIndex) {
      if (Index <= Item->FIndex + 1) return true;
      --Index;
    }
    VYK_ASSERT(Old->Item(Item->FIndex) == Item, "TIniItem.Index mismatch");
    // The old parent's reference passes to the new list, so the count of references does not
    // change.
    Ref.Reset(Old->DetachAt(Item->FIndex));
  } else {
    // A free item keeps the reference its creator holds; the list gets one of its own.
    Ref = ShareRef(Item);
  }

  if (List->FCount == List->FCapacity)
    List->GrowSlots(List->FCapacity == 0 ? InitialItemCapacity : List->FCapacity * 2);
  TIniSlot* Slots = List->FSlots;
  // The slot past the end is raw memory and has to be constructed before the loop assigns to it.
  // The loop runs from the end down so that no slot is overwritten before it has been moved.
  new (&Slots[List->FCount]) TIniSlot();
  for (int32_t I = List->FCount; I > Index; --I) {
    Slots[I] = std::move(Slots[I - 1]);
    if (Slots[I].Item) Slots[I].Item->FIndex = I;
  }
  Slots[Index] = TIniSlot{Ref.Detach(), {}, {}};
  ++List->FCount;
  Item->FParent = List;
  Item->FIndex = Index;

  // The order matters from here on: LookupInserted reads the slot and both counts, and Attached
  // needs FParent and FIndex, since an object is sorted in by its index.
  if (!Item->FKey.IsEmpty()) ++List->FKeyCount;
  List->LookupInserted(Index);
  Item->Attached(true);
  // A line put above the insert position pushes it along; a key at or behind it pulls it to just
  // after that key. With FInsertPos 2, a key inserted at 2 makes it 3, while a blank line inserted
  // at 2 leaves it at 2.
  if (Index < List->FInsertPos) ++List->FInsertPos;
  else if (Item->IsKeyItem()) List->FInsertPos = Index + 1;
  return true;
}

int32_t TIniList::Append(TIniList* List, TIniItem* Item) {
  if (!List) return -1;
  const int32_t Index = List->Count();
  if (!InsertItem(List, Index, Item)) return -1;
  // Not always the Index asked for: moving the first of three lines to the end asks for 3, but the
  // line ends up at 2.
  return Item->FIndex;
}

// The list's reference goes to the caller, so dropping the result frees the line unless someone
// else holds it.
TRef<TIniItem> TIniList::RemoveAt(TIniList* List, int32_t Index) {
  if (!List || Index < 0 || Index >= List->Count()) return nullptr;
  return TRef<TIniItem>(List->DetachAt(Index));
}

// Takes the line out and hands the list's reference to the caller as a bare pointer; a caller that
// ignores it leaves a reference open. Index must be a valid one, as nothing here checks it.
TIniItem* TIniList::DetachAt(int32_t Index) {
  TIniItem* Item = this->Item(Index);
  // Attached and LookupRemoved run first, while parent, index, key and FCount still describe the
  // line as part of the list.
  Item->Attached(false);
  LookupRemoved(Index);
  if (!Item->FKey.IsEmpty()) --FKeyCount;
  TIniSlot* Slots = FSlots;
  for (int32_t I = Index; I + 1 < FCount; ++I) {
    Slots[I] = std::move(Slots[I + 1]);
    if (Slots[I].Item) Slots[I].Item->FIndex = I;
  }
  --FCount;
  // The lines behind have moved down by one, so the last slot is a leftover and is destroyed, back
  // to raw memory.
  Slots[FCount].~TIniSlot();
  Item->FParent = nullptr;
  Item->FIndex = 0;
  if (Index < FInsertPos) --FInsertPos;
  return Item;
}

// ---- TIniList: hash chains -------------------------------------------------------------

// The chains run through the slots by index: Heads[bucket] is the highest index of a key of
// that bucket, Links[index] the next lower one (-1 ends a chain) beside the key's folded hash.
// One block holds the header, BucketCount heads and Capacity links (one per slot; unused for
// slots without a key), so that a small list looked up costs one allocation of about 100 bytes.
struct TIniList::TLookup {
  // Keeping the hash in the link lets a search pass over most other keys of the bucket without
  // touching their text.
  struct TLink {
    int32_t Next;
    uint32_t Hash;
  };
  uint32_t BucketCount;
  int32_t Capacity;

  // The heads start right behind the header and the links right behind the heads. Both places
  // follow from BucketCount, so it must be set before either is asked for.
  int32_t* Heads() { return reinterpret_cast<int32_t*>(this + 1); }
  TLink* Links() { return reinterpret_cast<TLink*>(Heads() + BucketCount); }
  // For 8 buckets and 5 slots that is 8 + 32 + 40 = 80 bytes.
  static size_t BytesFor(uint32_t Buckets, int32_t Capacity) {
    return sizeof(TLookup) + Buckets * sizeof(int32_t) + static_cast<size_t>(Capacity) * sizeof(TLink);
  }
  // Null when there is no memory for it.
  static TLookup* New(uint32_t Buckets, int32_t Capacity) noexcept {
    auto* L = static_cast<TLookup*>(::operator new(BytesFor(Buckets, Capacity), std::nothrow));
    if (!L) return nullptr;
    L->BucketCount = Buckets;
    L->Capacity = Capacity;
    return L;
  }
  static void Delete(TLookup* L) noexcept {
    ::operator delete(L);
  }
};

// Const, because the lookup is derived data: dropping it loses nothing, as the next search builds
// it again.
void TIniList::DropLookup() const {
  TLookup::Delete(FLookup);
  FLookup = nullptr;
}

void TIniList::BuildLookup() const {
  // The smallest power of two, from 8 up, that is not below the number of keys: 20 keys get 32
  // buckets.
  uint32_t N = InitialBucketCount;
  while (N < static_cast<uint32_t>(FKeyCount)) N *= 2;
  TLookup* L = TLookup::New(N, FCount);
  if (!L) throw std::bad_alloc();
  int32_t* Heads = L->Heads();
  TLookup::TLink* Links = L->Links();
  std::fill_n(Heads, N, -1);
  // Going upwards and putting each key at the head leaves the chains in falling order. A search
  // therefore meets the highest index first, and of several lines with the same key the last one
  // is found.
  for (int32_t I = 0; I < FCount; ++I) {
    const TByteString& Key = SlotKey(I);
    if (Key.IsEmpty()) {
      // A line without a key is in no chain; its link is filled in so that links and slots share
      // one index.
      Links[I] = {-1, 0};
      continue;
    }
    const uint32_t Hash = Key.HashIgnoreCase();
    int32_t& Head = Heads[Hash & (N - 1)];
    Links[I] = {Head, Hash};
    Head = I;
  }
  FLookup = L;
}

void TIniList::LookupInserted(int32_t Index) const {
  TLookup* L = FLookup;
  if (!L) return;
  const TByteString& Key = SlotKey(Index);
  // FKeyCount already includes the new key, so with 8 buckets the ninth key drops the lookup.
  if (!Key.IsEmpty() && static_cast<uint32_t>(FKeyCount) > L->BucketCount) {
    DropLookup();  // rebuilt larger on the next lookup
    return;
  }
  const int32_t Before = FCount - 1;  // links held before this slot came
  if (FCount > L->Capacity) {
    // At least doubled, so that appending line by line does not copy the links each time. The
    // bucket count stays, so the heads can be copied as they are.
    TLookup* Grown = TLookup::New(L->BucketCount, std::max(FCount, 2 * L->Capacity));
    if (!Grown) {
      DropLookup();  // built again on the next lookup
      return;
    }
    std::copy_n(L->Heads(), L->BucketCount, Grown->Heads());
    std::copy_n(L->Links(), Before, Grown->Links());
    TLookup::Delete(L);
    FLookup = L = Grown;
  }
  int32_t* Heads = L->Heads();
  TLookup::TLink* Links = L->Links();
  // A line put in the middle renumbers every line behind it, so heads and links that point there
  // are raised first. The -1 ending a chain is below any Index and stays. The links themselves
  // then move up, copied from the back because the ranges overlap.
  if (Index < Before) {
    // The indexes from Index on move up by one.
    for (uint32_t B = 0; B < L->BucketCount; ++B)
      if (Heads[B] >= Index) ++Heads[B];
    for (int32_t I = 0; I < Before; ++I)
      if (Links[I].Next >= Index) ++Links[I].Next;
    std::copy_backward(Links + Index, Links + Before, Links + Before + 1);
  }
  Links[Index] = {-1, 0};
  if (Key.IsEmpty()) return;
  const uint32_t Hash = Key.HashIgnoreCase();
  // Follows the chain to the first entry below Index, so that it stays in falling order. A
  // renumbered chain 7, 4, 1 that receives 5 becomes 7, 5, 4, 1. Link points at the field to
  // change, be it a head or a Next, so both are handled alike.
  int32_t* Link = &Heads[Hash & (L->BucketCount - 1)];
  while (*Link > Index) Link = &Links[*Link].Next;
  Links[Index] = {*Link, Hash};
  *Link = Index;
}

// Must run while the slot is still in place and FCount still counts it: the key is needed to find
// the chain.
void TIniList::LookupRemoved(int32_t Index) const {
  TLookup* L = FLookup;
  if (!L) return;
  int32_t* Heads = L->Heads();
  TLookup::TLink* Links = L->Links();
  const TByteString& Key = SlotKey(Index);
  if (!Key.IsEmpty()) {
    // Key is the one hashed when the slot was linked (or equal to it ignoring case).
    int32_t* Link = &Heads[Key.HashIgnoreCase() & (L->BucketCount - 1)];
    while (*Link >= 0 && *Link != Index) Link = &Links[*Link].Next;
    VYK_ASSERT(*Link == Index, "Item missing from its hash chain");
    *Link = Links[Index].Next;
  }
  const int32_t After = FCount - 1;  // links held once the slot went
  if (Index < After) {
    std::copy(Links + Index + 1, Links + After + 1, Links + Index);
    for (uint32_t B = 0; B < L->BucketCount; ++B)
      if (Heads[B] > Index) --Heads[B];
    for (int32_t I = 0; I < After; ++I)
      if (Links[I].Next > Index) --Links[I].Next;
  }
}

// ---- TIniList: lookups -----------------------------------------------------------------

template <class TMatch>
int32_t TIniList::FindInChain(uint32_t Hash, TMatch Match) const {
  if (!FLookup) BuildLookup();
  TLookup* L = FLookup;
  const TLookup::TLink* Links = L->Links();
  // Match is called only when the full hashes agree, as a bucket also holds other keys; it still
  // has to compare the text, since different keys can share a hash.
  for (int32_t I = L->Heads()[Hash & (L->BucketCount - 1)]; I >= 0; I = Links[I].Next)
    if (Links[I].Hash == Hash && Match(I)) return I;
  return -1;
}

TIniItem* TIniList::FindItem(const TIniList* List, std::u16string_view Key) {
  // A list without keys answers at once, without building a lookup.
  if (!List || Key.empty() || List->FKeyCount == 0) return nullptr;
  return List->Item(List->FindInChain(HashUnicodeIgnoreCase(Key), [&](int32_t I) {
    return List->SlotIsKeyItem(I) && List->SlotKey(I).CompareText(Key) == 0;
  }));
}

TIniItem* TIniList::FindItemBytes(const TIniList* List, const TByteString& Key, int32_t Start, int32_t Count) {
  if (!List || Key.RangeCount(Start, Count) == 0 || List->FKeyCount == 0) return nullptr;
  // The part of Key is hashed and compared in place, so a name inside a longer string needs no
  // copy.
  return List->Item(List->FindInChain(Key.HashIgnoreCase(Start, Count), [&](int32_t I) {
    return List->SlotIsKeyItem(I) && List->SlotKey(I).CompareTextWith(Key, Start, Count) == 0;
  }));
}

TIniItem* TIniList::FindNumberedItem(const TIniList* List, std::u16string_view Prefix, int32_t N) {
  if (!List || List->FKeyCount == 0) return nullptr;
  // Enough for the longest number, -2147483648, with its 11 characters.
  uint8_t Digits[12];
  const int32_t DigitCount = DigitsOf(N, Digits);
  // The digits need no folding: the hash of the prefix goes on over them.
  const uint32_t H = HashBytes(HashUnicodeIgnoreCase(Prefix), Digits, DigitCount, 0, DigitCount);
  return List->Item(List->FindInChain(H, [&](int32_t I) {
    const TByteString& Key = List->SlotKey(I);
    // The key is compared in two parts. For "Item" and 12 there are 2 digits, so in "ITEM12" the
    // last 2 bytes must be "12" and the first 4 must match "Item" whatever their case. A key made
    // of nothing but the digits matches only an empty prefix.
    const int32_t PrefixLen = Key.Length() - DigitCount;
    if (!List->SlotIsKeyItem(I) || PrefixLen < 0 || (!Prefix.empty() && PrefixLen == 0)) return false;
    return std::memcmp(Key.Data() + PrefixLen, Digits, static_cast<size_t>(DigitCount)) == 0 &&
           Key.CompareTextRange(0, PrefixLen, Prefix) == 0;
  }));
}

TIniItem* TIniList::FindChildOfClass(const TIniList* List, std::u16string_view Name, uint8_t Class) {
  if (!List || Name.empty() || List->FKeyCount == 0) return nullptr;
  return List->Item(List->FindInChain(HashUnicodeIgnoreCase(Name), [&](int32_t I) {
    return List->SlotIsClass(I, Class) && List->SlotKey(I).CompareText(Name) == 0;
  }));
}

TIniItem* TIniList::FindChildOfClassBytes(const TIniList* List, const TByteString& Name, int32_t Start,
                                          int32_t Count, uint8_t Class) {
  if (!List || Name.RangeCount(Start, Count) == 0 || List->FKeyCount == 0) return nullptr;
  return List->Item(List->FindInChain(Name.HashIgnoreCase(Start, Count), [&](int32_t I) {
    return List->SlotIsClass(I, Class) && List->SlotKey(I).CompareTextWith(Name, Start, Count) == 0;
  }));
}

TIniObject* TIniList::FindObject(const TIniList* List, std::u16string_view Name) {
  return FindChildOfClass<TIniObject>(List, Name);
}

TIniObject* TIniList::FindObjectOfType(const TIniList* List, std::u16string_view Name,
                                       std::u16string_view TypeName) {
  if (!List || Name.empty() || List->FKeyCount == 0) return nullptr;
  // Objects always have their items, so the type is at hand in the chain.
  return static_cast<TIniObject*>(List->Item(List->FindInChain(HashUnicodeIgnoreCase(Name), [&](int32_t I) {
    const TIniItem* Made = List->FSlots[I].Item;
    return Made && Made->IsClass(icObject) && Made->FKey.CompareText(Name) == 0 &&
           Made->FValue.CompareText(TypeName) == 0;
  })));
}

TIniObject* TIniList::FirstObject(const TIniList* List) {
  return List && List->FObjects ? List->FObjects->GetObject(0) : nullptr;
}

TIniObject* TIniList::NextObject(const TIniObject* Obj) const {
  VYK_ASSERT(Obj && Obj->FParent == this, "NextObject: not an object of this list");
  // FObjectIndex is the object's place among the objects, so the lines in between need not be
  // looked at.
  return FObjects ? FObjects->GetObject(Obj->FObjectIndex + 1) : nullptr;
}

TIniItem* TIniList::ForceItem(std::u16string_view Key) {
  return ForceItemBytes(TByteString::FromUnicode(Key));
}

TIniItem* TIniList::ForceItemBytes(const TByteString& Key, int32_t Start, int32_t Count) {
  if (TIniItem* Found = FindItemBytes(this, Key, Start, Count)) return Found;
  VYK_ASSERT(FInsertPos <= this->Count(), "InsertPos out of range");
  auto Item = MakeRef<TIniItem>(Key.Copy(Start, Count), TByteString());
  // Puts the new key behind the last one, before trailing text such as the blank line that ends a
  // section.
  InsertItem(this, FInsertPos, Item.Get());
  // The pointer stays valid after Item goes, because the list now holds a reference.
  return Item.Get();
}

TIniItem* TIniList::ForceNumberedItem(std::u16string_view Prefix, int32_t N) {
  if (TIniItem* Found = FindNumberedItem(this, Prefix, N)) return Found;
  // The full key text is put together only now that the line has to be made.
  TByteStringBuilder B;
  B.InsertUnicode(-1, Prefix);
  B.InsertInt(-1, N);
  return ForceItemBytes(B.Finish());
}

// Each part before a separator names a list to go down into, and the last part names the line. In
// a document "Main:Window:Left" means section Main, its object Window and the line Left in that. A
// path that ends with the separator gives the list reached.
TIniItem* TIniList::ItemByPath(TIniList* List, std::u16string_view Path, char16_t Sep, bool Create) {
  if (!List) return nullptr;
  TIniList* Current = List;
  size_t Start = 0;
  for (size_t SepPos = Path.find(Sep); SepPos != std::u16string_view::npos; SepPos = Path.find(Sep, Start)) {
    const std::u16string_view Part = Path.substr(Start, SepPos - Start);
    Start = SepPos + 1;
    TIniList* Next;
    // Only a document without a parent has its first part taken as a section; anywhere else the
    // parts are object names.
    if (Current->IsClass(icFile) && !Current->FParent) {
      TIniFile* File = static_cast<TIniFile*>(Current);
      Next = Create ? File->ForceSection(Part) : FindChildOfClass<TIniSection>(File, Part);
    } else {
      // An empty part stands for the first object, whatever its name.
      Next = Part.empty() ? FirstObject(Current) : FindObject(Current, Part);
      if (!Next && Create) {
        auto* Obj = new TIniObject(Current);  // held by Current
        // Naming it takes the object out of Current and puts it back; SetKeyBytes holds it
        // meanwhile, as Current has the only reference.
        if (!Part.empty()) SetKey(Obj, Part);
        Next = Obj;
      }
    }
    if (!Next) return nullptr;
    Current = Next;
  }
  const std::u16string_view Last = Path.substr(Start);
  if (Last.empty()) return Current;
  if (TIniItem* Found = FindChildOfClass(Current, Last, icItem)) return Found;
  return Create ? Current->ForceItemBytes(TByteString::FromUnicode(Last)) : nullptr;
}

TIniItem* TIniList::ForceItemByPath(std::u16string_view Path) { return ItemByPath(this, Path, u':', true); }

std::u16string TIniList::ReadItemString(const TIniList* List, std::u16string_view Key, std::u16string_view Default) {
  // Default is for a missing line only: a line with an empty value gives the empty string.
  if (const TIniItem* Item = FindItem(List, Key)) return GetString(Item);
  return std::u16string(Default);
}

bool TIniList::ReadItemBool(const TIniList* List, std::u16string_view Key, bool Default) {
  if (const TIniItem* Item = FindItem(List, Key)) return GetBool(Item, Default);
  return Default;
}

void TIniList::WriteItemString(std::u16string_view Key, std::u16string_view S) { SetString(ForceItem(Key), S); }

// ---- TIniList: whole-list operations ---------------------------------------------------

void TIniList::Clear() {
  // The fields are emptied before any item is released, so whatever runs during a release finds an
  // empty list. Attached is not called for each line; the object list is dropped as a whole
  // instead.
  FObjects = nullptr;
  TIniSlot* Old = std::exchange(FSlots, nullptr);
  const int32_t OldCount = std::exchange(FCount, 0);
  const int32_t OldCapacity = std::exchange(FCapacity, 0);
  DropLookup();
  FKeyCount = 0;
  FInsertPos = 0;
  // The items go to an array of their own, the slots' texts are released here.
  std::vector<TIniItem*> Made;
  for (int32_t I = 0; I < OldCount; ++I) {
    if (TIniItem* Item = Old[I].Item) {
      // Without a parent the item will not try to detach itself when it is disposed of, and one
      // that somebody else still holds lives on as a free item.
      Item->FParent = nullptr;
      Item->FIndex = 0;
      Made.push_back(Item);
    }
    Old[I].~TIniSlot();
  }
  if (Old) PoolOrHeapFree(Old, static_cast<size_t>(OldCapacity) * sizeof(TIniSlot));
  // Lines that are not lists own nothing nested, so they are freed here; only nested lists go
  // through ReleaseFlat, which frees them one after the other, not one inside the other.
  ReleaseItemsFlat(Made.data(), Made.size(), [](TIniItem* Item) { return Item->IsClass(icList); });
}

// Overridden by each kind of list, so that Clone can fill a copy of the right kind.
TRef<TIniList> TIniList::NewEmpty() const { return MakeRef<TIniList>(); }

void TIniList::AppendClonesOf(const TIniList* Source) {
  // Room for all lines at once. Lines that are still bare texts are copied as such, so cloning
  // makes no items for them.
  GrowSlots(FCount + Source->FCount);
  for (int32_t I = 0; I < Source->FCount; ++I) {
    const TIniSlot& S = Source->FSlots[I];
    // The clone's own reference ends with this statement, which leaves the list as its owner.
    if (S.Item) Append(this, S.Item->Clone().Get());
    else AppendRead(S.Key, S.Value);
  }
}

void TIniList::WriteChildren(TTextSaver* Saver, int32_t Indent) {
  for (int32_t I = 0; I < FCount; ++I) {
    const TIniSlot& S = FSlots[I];
    if (S.Item) S.Item->WriteIndented(Saver, Indent);
    else WritePlainLine(Saver, Indent, S.Key, S.Value);
  }
}

// An iterator holds the list and an index, not a slot, so it survives growth of the array. Lines
// added or removed during a loop shift what it stands for, and end() keeps the count from when it
// was called.
TIniItem* TIniItemRange::TIterator::operator*() const { return FList->Item(FI); }
TIniItemRange::TIterator TIniItemRange::end() const { return TIterator(FList, FList->Count()); }
size_t TIniItemRange::size() const { return static_cast<size_t>(FList->Count()); }
TIniItem* TIniItemRange::operator[](size_t I) const { return FList->Item(static_cast<int32_t>(I)); }

TRef<TIniItem> TIniList::Clone() const {
  TRef<TIniList> Copy = NewEmpty();
  Copy->FKey = FKey;
  Copy->FValue = FValue;
  Copy->AppendClonesOf(this);
  // Appending sets the position behind the last key, but the source may differ. If "a=1", a text
  // line and "b=2" lose the last line, the source's position is 2, while appending the remaining
  // two gives 1.
  Copy->FInsertPos = FInsertPos;
  return Copy;
}

void TIniList::Assign(TTextWriter* Source) {
  if (Source == this) return;
  TRef<TTextWriter> Hold = ShareRef(Source);  // Source may be one of the lines cleared now
  Clear();
  if (!Source) return;
  // Another list is copied line by line; this list keeps its own key and value. Any other writer
  // is saved as text and read back, as a document or as the lines of a block depending on what
  // this list is.
  if (auto* List = dynamic_cast<TIniList*>(Source)) {
    AppendClonesOf(List);
    return;
  }
  auto Saver = MakeRef<TBytesTextSaver>();
  Saver->Write(Source);
  const TByteString Text = Saver->FinishBytes();
  if (IsClass(icFile)) LoadIniText(this, Text);
  else LoadIniBlockText(this, Text);
}

// ---- TIniList: loading and saving ------------------------------------------------------

bool TIniList::LoadFromStream(TStream* Stream) {
  Clear();
  int32_t Length = 0;
  // Nothing else touches the stream while the lines are read.
  if (const uint8_t* InPlace = IniTextInMemory(Stream, Length)) return LoadIniBytes(this, InPlace, Length);
  return LoadIniStream(this, Stream);
}

bool TIniList::LoadFromFile(const std::u16string& FileName) {
  TRef<TStream> Stream;
  // Only opening the file is covered: a failure there gives an empty list and false, while an
  // exception during the reading itself reaches the caller.
  try {
    Stream = ReadFile(FileName);
  } catch (const EFileError&) {
    Stream = nullptr;
  } catch (const EStreamError&) {
    Stream = nullptr;
  }
  if (!Stream) {
    Clear();
    return false;
  }
  return LoadFromStream(Stream.Get());
}

bool TIniList::LoadFromEscaped(const TByteString& Bytes) {
  Clear();
  TByteString Text;
  // A malformed text is noticed before any line is read, so the list is left empty rather than
  // half filled.
  if (!TryUnescapeIniBytes(Bytes, 0, Bytes.Length(), Text)) return false;
  return LoadIniText(this, Text);
}

bool TIniList::SaveToEscaped(TByteString& Bytes) {
  auto Saver = MakeRef<TValueTextSaver>();
  WriteIndented(Saver.Get(), 0);
  Bytes = Saver->FinishBytes();
  return true;
}

void TIniList::SaveToStream(TStream* Stream) {
  // The whole text is put together in memory first and written with one call, so an error while
  // producing it leaves the stream untouched.
  auto Saver = MakeRef<TBytesTextSaver>();
  Saver->WriteBOM();
  Saver->Write(this);
  Saver->Finish();
  const TByteDynArray& B = Saver->Buffer();
  const int32_t N = static_cast<int32_t>(B.size());
  if (Stream->Write(B.data(), N - 1, 0, N) != N) throw EStreamWriteError();
}

void TIniList::SaveToFile(const std::u16string& FileName) {
  TRef<TStream> Stream = WriteFile(FileName, true);
  if (!Stream) throw EStreamWriteError(u"Cannot create " + FileName);
  SaveToStream(Stream.Get());
}

// ---- TIniSection -----------------------------------------------------------------------

TIniSection::TIniSection(bool WithBlankLine) {
  FClasses |= icSection;
  // The blank line is no key, so the insert position stays 0 and keys added later go above it; it
  // keeps the section apart from the next one when saved.
  if (WithBlankLine) Append(this, MakeRef<TIniItem>().Get());
}

void TIniSection::WriteIndented(TTextSaver* Saver, int32_t Indent) {
  PutText(Saver, "[");
  PutBytes(Saver, FKey);
  PutText(Saver, "]");
  Saver->NewLine();
  // The lines stand at the level of the heading, unlike those of an object, which are indented by
  // 2 more.
  WriteChildren(Saver, Indent);
}

void TIniSection::Attached(bool Flag) {
  VYK_ASSERT(FParent && FParent->IsClass(icFile), "A section belongs to a document");
  // The cast relies on the class check above, which InsertItem also makes before it changes
  // anything.
  TSectionList* Sections = static_cast<TIniFile*>(FParent)->Sections();
  if (Flag) Sections->Attach(this);
  else Sections->Detach(this, "TIniSection.SectionIndex mismatch");
}

TRef<TIniList> TIniSection::NewEmpty() const { return MakeRef<TIniSection>(); }

// ---- TIniObject ------------------------------------------------------------------------

TIniObject::TIniObject(TIniList* Parent, std::u16string_view Name, std::u16string_view TypeName)
    : TIniObject(TByteString::FromUnicode(Name), TByteString::FromUnicode(TypeName)) {
  if (!Parent) return;
  int32_t Index = Parent->FInsertPos;
  if (Parent->FObjects && Parent->FObjects->GetCount() > 0)
    Index = Parent->FObjects->Entry(Parent->FObjects->GetCount() - 1)->FIndex + 1;
  VYK_ASSERT(Index <= Parent->Count(), "Object position out of range");
  // The parent's reference is the only one: the creation reference is given up, so the
  // object goes with its parent.
  if (InsertItem(Parent, Index, this)) RefRelease(this);
}

TIniObject::TIniObject(TByteString Name, TByteString TypeName) {
  FClasses |= icObject;
  FKey = std::move(Name);
  FValue = std::move(TypeName);
}

void TIniObject::WriteIndented(TTextSaver* Saver, int32_t Indent) {
  // "object", then " " and the name unless both name and type are empty; a name holding ':'
  // keeps a ':' after it even without a type, or the name would be cut at that ':' when the
  // line is read back.
  const std::string_view Name = FKey.View(), Type = FValue.View();
  const bool Spaced = !Name.empty() || !Type.empty();
  const bool Typed = !Type.empty() || Name.find(':') != std::string_view::npos;
  char Line[256];
  // The 6 is for "object". Name "Edit1" with type "TEdit" gives 6 + 6 + 6 = 18, for "object
  // Edit1:TEdit"; without the name it is 6 + 1 + 6 = 13, for "object :TEdit".
  const size_t Length = 6 + (Spaced ? 1 + Name.size() : 0) + (Typed ? 1 + Type.size() : 0);
  if (Length <= sizeof Line) {
    // Short lines are put together here and written as one text line.
    char* D = Line;
    std::memcpy(D, "object", 6);
    D += 6;
    if (Spaced) {
      *D++ = ' ';
      // An empty view may hold a null pointer, which memcpy does not allow even for 0 bytes.
      if (!Name.empty()) std::memcpy(D, Name.data(), Name.size());
      D += Name.size();
    }
    if (Typed) {
      *D++ = ':';
      if (!Type.empty()) std::memcpy(D, Type.data(), Type.size());
    }
    Saver->WriteKeyLine(Indent, {}, std::string_view(Line, Length));
  } else {
    // Longer lines are written piece by piece, with the same rules for the blank and the colon.
    Saver->WriteIndent(Indent);
    PutText(Saver, "object");
    if (Spaced) {
      PutText(Saver, " ");
      PutBytes(Saver, FKey);
    }
    if (Typed) {
      PutText(Saver, ":");
      PutBytes(Saver, FValue);
    }
    Saver->NewLine();
  }
  WriteChildren(Saver, Indent + 2);
  Saver->WriteKeyLine(Indent, {}, "end");
}

void TIniObject::Attached(bool Flag) {
  VYK_ASSERT(FParent, "An object needs a parent");
  if (Flag) {
    // Made for the first object, so lists without objects do without one. Detach can count on it,
    // since an attached object has been through here.
    if (!FParent->FObjects) FParent->FObjects = MakeRef<TObjectList>();
    FParent->FObjects->Attach(this);
  } else {
    FParent->FObjects->Detach(this, "TIniObject.ObjectIndex mismatch");
  }
}

TRef<TIniList> TIniObject::NewEmpty() const { return MakeRef<TIniObject>(); }

// ---- TIniFile --------------------------------------------------------------------------

TIniFile::TIniFile() : FSections(MakeRef<TSectionList>()) { FClasses |= icFile; }

void TIniFile::Dispose() {
  DetachFromParent();
  Clear();
  // Given up only after Clear has emptied it; what TIniSection::Dispose does next finds neither
  // parent nor lines.
  FSections = nullptr;
  TIniSection::Dispose();
}

void TIniFile::WriteIndented(TTextSaver* Saver, int32_t Indent) {
  // A document has no heading, so its own key is not written.
  WriteChildren(Saver, Indent);
}

void TIniFile::Clear() {
  // The sections are forgotten before the lines that hold them are released. FSections is null
  // once Dispose has let it go, hence the test.
  if (FSections) FSections->Clear();
  TIniSection::Clear();
}

TRef<TIniList> TIniFile::NewEmpty() const { return MakeRef<TIniFile>(); }

TIniSection* TIniFile::FindSection(std::u16string_view Name) const {
  // The empty name stands for the document itself, which gives access to the keys above the first
  // section.
  if (Name.empty()) return const_cast<TIniFile*>(this);
  return FindChildOfClass<TIniSection>(this, Name);
}

TIniSection* TIniFile::ForceSection(std::u16string_view Name) {
  if (TIniSection* Found = FindSection(Name)) return Found;
  auto Section = MakeRef<TIniSection>(true);
  // Named before it is added: a section without a parent just takes the key, while one already in
  // the list would be taken out and put back.
  SetKey(Section.Get(), Name);
  Append(this, Section.Get());
  return Section.Get();
}

std::u16string TIniFile::ReadString(std::u16string_view Section, std::u16string_view Key,
                                    std::u16string_view Default) const {
  // A missing section comes back as null, which FindItem takes as an empty list, so section and
  // key missing both end in Default.
  return ReadItemString(FindSection(Section), Key, Default);
}

void TIniFile::WriteString(std::u16string_view Section, std::u16string_view Key, std::u16string_view S) {
  // Creates the section and the key line when they are missing.
  SetString(ForceSection(Section)->ForceItem(Key), S);
}

int32_t TIniFile::ReadInteger(std::u16string_view Section, std::u16string_view Key, int32_t Default) const {
  return GetInt(FindItem(FindSection(Section), Key), Default);
}

void TIniFile::WriteInteger(std::u16string_view Section, std::u16string_view Key, int32_t N) {
  SetInt(ForceSection(Section)->ForceItem(Key), N);
}

double TIniFile::ReadFloat(std::u16string_view Section, std::u16string_view Key, double Default) const {
  return GetFloat(FindItem(FindSection(Section), Key), Default);
}

bool TIniFile::ReadBool(std::u16string_view Section, std::u16string_view Key, bool Default) const {
  return GetBool(FindItem(FindSection(Section), Key), Default);
}

// ---- TObjectList -----------------------------------------------------------------------

TIniObject* TObjectList::GetObject(int32_t I) const {
  TIniList* L = Entry(I);
  return L && L->IsClass(TIniItem::icObject) ? static_cast<TIniObject*>(L) : nullptr;
}

void TObjectList::Attach(TIniList* List) {
  GrowFor(FItems, InitialObjectCapacity);
  const auto Pos = std::upper_bound(FItems.begin(), FItems.end(), List->Index(),
                                    [](int32_t Index, const TIniList* E) { return Index < E->Index(); });
  const auto At = FItems.insert(Pos, List);
  for (auto It = At; It != FItems.end(); ++It) (*It)->FObjectIndex = static_cast<int32_t>(It - FItems.begin());
}

void TObjectList::Detach(TIniList* List, const char* Mismatch) {
  const int32_t I = List->FObjectIndex;
  VYK_ASSERT(Entry(I) == List, Mismatch);
  FItems.erase(FItems.begin() + I);
  // The entries behind the gap have moved down and need their new places, or their own Detach
  // would fail the check above.
  for (int32_t K = I; K < GetCount(); ++K) FItems[static_cast<size_t>(K)]->FObjectIndex = K;
}

TIniSection* TSectionList::GetSection(int32_t I) const {
  TIniList* L = Entry(I);
  return L && L->IsClass(TIniItem::icSection) ? static_cast<TIniSection*>(L) : nullptr;
}
