/*
 * Fires numbered events from records that sit in two doubly linked chains at once: the bucket
 * chain of their list, which Fire walks, and the chain of their handler, which can cross several
 * lists. Records are addressed by index because the vector may move them as it grows; bucket
 * heads, cache and cursor store index + 1 so that 0 means none. Adding goes to the front of both
 * chains. RemoveRecord takes a record out of both and also repairs the cache and the cursor of a
 * running Fire.
 */
#include "appframe/Events.h"

#include "foundation/Assert.h"

TEvents::TEvents(TRefObject* Owner, int32_t BucketCount)
    : FOwner(Owner), FBuckets(static_cast<size_t>(BucketCount > 0 ? BucketCount : 1), 0) {}

void TEvents::Dispose() {
  for (int32_t& Head : FBuckets)
    while (Head != 0) RemoveRecord(Head - 1, false);
  TRefObject::Dispose();
}

int32_t TEvents::BucketOf(int32_t Code) const {
  return static_cast<int32_t>(static_cast<uint32_t>(Code) % static_cast<uint32_t>(FBuckets.size()));
}

int32_t TEvents::TakeRecord() {
  if (!ValidIndex(FFreeHead)) {
    // Twice as many records, the new ones chained as free records in index order.
    const auto Old = static_cast<int32_t>(FRecords.size());
    // The first call makes 4 records chained 0, 1, 2, 3 and hands out 0; when those are used up
    // the length becomes 8 and record 4 is next.
    const int32_t New = Old ? Old * 2 : 4;
    FRecords.resize(static_cast<size_t>(New));
    for (int32_t I = Old; I < New; ++I) {
      FRecords[static_cast<size_t>(I)].Code = FreeEventCode;
      FRecords[static_cast<size_t>(I)].BucketNext = I + 1 < New ? I + 1 : -1;
    }
    FFreeHead = Old;
  }
  const int32_t Index = FFreeHead;
  FFreeHead = FRecords[static_cast<size_t>(Index)].BucketNext;
  return Index;
}

void TEvents::AddHandlerAs(int32_t Code, int32_t HandlerCode, TEventHandler* Handler) {
  VYK_ASSERT(Handler != nullptr, "TEvents.AddHandler - no handler");
  // Comes before the references below are taken, as growing FRecords would leave them dangling.
  const int32_t Index = TakeRecord();
  // The new record becomes the first of its code, so a cached older one would make FindFirst skip
  // it.
  if (Code == FCacheCode) FCacheIndex = 0;
  int32_t& Head = FBuckets[static_cast<size_t>(BucketOf(Code))];
  TEventSubscription& R = FRecords[static_cast<size_t>(Index)];
  R.Code = Code;
  R.HandlerCode = HandlerCode;
  R.Handler = Handler;
  R.BucketPrev = -1;
  R.BucketNext = Head - 1;
  if (Head != 0) FRecords[static_cast<size_t>(Head - 1)].BucketPrev = Index;
  Head = Index + 1;
  R.HandlerPrev = {};
  R.HandlerNext = Handler->FFirst;
  if (TEvents* L = Handler->FFirst.List) L->FRecords[static_cast<size_t>(Handler->FFirst.Index)].HandlerPrev = {this, Index};
  Handler->FFirst = {this, Index};
  Changed();
}

void TEvents::AddHandlers(std::span<const int32_t> Codes, TEventHandler* Handler) {
  for (int32_t Code : Codes) AddHandler(Code, Handler);
}

int32_t TEvents::NextOfSameCode(int32_t Index) const {
  const int32_t Code = FRecords[static_cast<size_t>(Index)].Code;
  // A bucket mixes codes: with 16 buckets, codes 3 and 19 share bucket 3, so other codes are
  // stepped over.
  for (int32_t I = FRecords[static_cast<size_t>(Index)].BucketNext; I >= 0; I = FRecords[static_cast<size_t>(I)].BucketNext)
    if (FRecords[static_cast<size_t>(I)].Code == Code) return I;
  return -1;
}

int32_t TEvents::FindFirst(int32_t Code) {
  if (Code == FCacheCode && FCacheIndex > 0 && ValidIndex(FCacheIndex - 1) &&
      FRecords[static_cast<size_t>(FCacheIndex - 1)].Code == Code)
    return FCacheIndex - 1;
  FCacheCode = Code;
  FCacheIndex = 0;
  for (int32_t I = FBuckets[static_cast<size_t>(BucketOf(Code))] - 1; I >= 0; I = FRecords[static_cast<size_t>(I)].BucketNext)
    if (FRecords[static_cast<size_t>(I)].Code == Code) {
      FCacheIndex = I + 1;
      return I;
    }
  return -1;
}

void TEvents::RemoveRecord(int32_t Index, bool Notify) {
  if (FCacheIndex == Index + 1) FCacheIndex = 0;
  // Must run while the record is still linked. If Fire is at record 5 with record 2 next and the
  // handler removes 2, the cursor moves to the record of the same code after 2, or to 0 when there
  // is none.
  if (FFireCursor == Index + 1) FFireCursor = NextOfSameCode(Index) + 1;
  TEventSubscription& R = FRecords[static_cast<size_t>(Index)];
  // Out of the bucket chain.
  if (R.BucketPrev < 0) {
    int32_t& Head = FBuckets[static_cast<size_t>(BucketOf(R.Code))];
    VYK_ASSERT(Head == Index + 1, "TEvents: a record without predecessor is not its chain's head");
    Head = R.BucketNext + 1;
  } else {
    FRecords[static_cast<size_t>(R.BucketPrev)].BucketNext = R.BucketNext;
  }
  if (R.BucketNext >= 0) FRecords[static_cast<size_t>(R.BucketNext)].BucketPrev = R.BucketPrev;
  // Out of the handler's chain.
  TEventHandler* H = R.Handler;
  if (!R.HandlerPrev.List) {
    VYK_ASSERT(H->FFirst.List == this && H->FFirst.Index == Index,
               "TEvents: a subscription without predecessor is not its handler's first");
    H->FFirst = R.HandlerNext;
  } else {
    R.HandlerPrev.List->FRecords[static_cast<size_t>(R.HandlerPrev.Index)].HandlerNext = R.HandlerNext;
  }
  if (R.HandlerNext.List) R.HandlerNext.List->FRecords[static_cast<size_t>(R.HandlerNext.Index)].HandlerPrev = R.HandlerPrev;
  // Onto the free list.
  R = TEventSubscription{};
  R.Code = FreeEventCode;
  R.BucketNext = FFreeHead;
  FFreeHead = Index;
  if (Notify) Changed();
}

bool TEvents::RemoveHandler(int32_t Code, TEventHandler* Handler) {
  for (int32_t I = FindFirst(Code); I >= 0; I = NextOfSameCode(I))
    if (FRecords[static_cast<size_t>(I)].Handler == Handler) {
      RemoveRecord(I, true);
      return true;
    }
  return false;
}

bool TEvents::RemoveAllOf(TEventHandler* Handler) {
  if (!Handler) return false;
  bool Any = false;
  TEventLink L = Handler->FFirst;
  while (L.List) {
    // Read before the removal, which resets the record's links.
    const TEventLink Next = L.List->FRecords[static_cast<size_t>(L.Index)].HandlerNext;
    if (L.List == this) {
      RemoveRecord(L.Index, false);
      Any = true;
    }
    L = Next;
  }
  if (Any) Changed();
  return Any;
}

bool TEvents::Fire(int32_t Code, void* Data) {
  VYK_ASSERT(FOwner != nullptr, "TEvents.Fire - no owner");
  int32_t Current = FindFirst(Code);
  if (Current < 0) return false;
  // What a Fire further out is doing, so that a nested one leaves it where it was.
  struct TRestore {
    TEvents* Self;
    int32_t SavedCursor;
    int32_t SavedCode;
    bool Held;
    ~TRestore() {
      // A nested Fire's handlers may have freed the saved record or reused it for another code;
      // the cursor then becomes 0 and the outer walk ends after its current handler.
      const bool Still = SavedCursor > 0 && Self->ValidIndex(SavedCursor - 1) &&
                         Self->FRecords[static_cast<size_t>(SavedCursor - 1)].Code == SavedCode;
      Self->FFireCursor = Still ? SavedCursor : 0;
      // Comes last, since this release may destroy the list.
      if (Held) RefRelease(Self);
    }
  } Restore{this, FFireCursor, FFireCursor > 0 ? FRecords[static_cast<size_t>(FFireCursor - 1)].Code : 0, false};
  if (RefCount() > 0) Restore.Held = RefAddRef(this) > 0;
  const auto Count = static_cast<int32_t>(FRecords.size());
  while (Current >= 0 && Current < Count) {
    // Set before the call so that RemoveRecord can move it on when the handler unsubscribes the
    // next record.
    FFireCursor = NextOfSameCode(Current) + 1;
    const TEventSubscription& R = FRecords[static_cast<size_t>(Current)];
    // R is not used after the call: a handler that subscribes can make FRecords grow and move.
    if (R.Code == Code) R.Handler->HandleEvent(FOwner, R.HandlerCode, Data);
    Current = FFireCursor - 1;
  }
  return true;
}

// RemoveRecord moves FFirst on to the next older subscription, so the loop ends once no list
// refers to the handler.
void TEventHandler::Dispose() {
  while (TEvents* L = FFirst.List) L->RemoveRecord(FFirst.Index, true);
  TRefObject::Dispose();
}

void TEventHandler::HandleEvent(TRefObject*, int32_t, void*) {}
