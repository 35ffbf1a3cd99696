/*
 * Stores slide pointers in a fixed array and keeps account of the reference behind each. Append
 * brings references in, taken or adopted, and ReleaseAll gives them back, while Clear drops only
 * the pointers. Covers works from the entries' times alone.
 */
#include "viewer/SlidesCache.h"

#include "foundation/Assert.h"
#include "objects/DrawContainer.h"

void TSlidesCache::Dispose() {
  Next = nullptr;
  ReleaseAll();
  TRefObject::Dispose();
}

namespace {
// A container of an array of raw pointers or of references.
TDrawContainer* SlidesCacheEntryOf(TDrawContainer* Item) { return Item; }
TDrawContainer* SlidesCacheEntryOf(const TRef<TDrawContainer>& Item) { return Item.Get(); }
}  // namespace

template <class TItem>
void TSlidesCache::AppendItems(const TItem* Items, int32_t Count, bool AddRef) {
  int32_t Given = 0;
  // Counted ahead of the copying so that a set too large fails before anything is stored; nil
  // items use no room, so two held entries plus one slide and a nil still fit.
  for (int32_t I = 0; I < Count; ++I) Given += SlidesCacheEntryOf(Items[I]) ? 1 : 0;
  VYK_ASSERT(FCount + Given <= MaxEntries, u"TSlidesCache.Append: more than three slides in a set");
  for (int32_t I = 0; I < Count; ++I) {
    TDrawContainer* Item = SlidesCacheEntryOf(Items[I]);
    if (!Item) continue;
    if (AddRef) RefAddRef(Item);
    FEntries[FCount++] = Item;
  }
}

void TSlidesCache::Append(TDrawContainer* const* Items, int32_t Count, bool AddRef) {
  AppendItems(Items, Count, AddRef);
}

void TSlidesCache::Append(const TRef<TDrawContainer>* Items, int32_t Count, bool AddRef) {
  AppendItems(Items, Count, AddRef);
}

void TSlidesCache::Assign(const TSlidesCache* Other, bool AddRef) {
  // References still held must have been handed on before this. Assigning a set to itself leaves
  // it empty, since the count is zeroed first.
  Clear();
  if (Other) Append(Other->FEntries.data(), Other->FCount, AddRef);
}

void TSlidesCache::Clear() {
  FEntries.fill(nullptr);
  FCount = 0;
}

void TSlidesCache::ReleaseAll() {
  // Forgotten before released: a slide's teardown never sees itself still listed.
  const std::array<TDrawContainer*, MaxEntries> Held = FEntries;
  const int32_t Count = FCount;
  Clear();
  for (int32_t I = 0; I < Count; ++I) RefRelease(Held[I]);
}

TDrawContainer* TSlidesCache::Get(int32_t Index) const {
  return Index >= 0 && Index < FCount ? FEntries[Index] : nullptr;
}

bool TSlidesCache::Covers(double Time) const {
  int32_t Around = 0;
  for (int32_t I = 0; I < FCount; ++I) {
    const TDrawContainer* Entry = FEntries[I];
    if (Entry->Begin + Entry->OwnTransition <= Time && Time <= Entry->End) return true;
    // With slides 0 to 5000 and 5000 to 10000 and a transition of 1000 between them, 5500 lies
    // around both and is covered; with only one of them loaded it is not.
    if (Entry->Begin <= Time && Time <= Entry->End + Entry->NextTransition) ++Around;
  }
  return Around >= 2;
}
