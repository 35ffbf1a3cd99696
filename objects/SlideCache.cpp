/*
 * Keeps a few produced slides ready around the show time, working in small steps. Process drops
 * what lies outside the window, then makes the first missing slide, and only with the window
 * complete compares sizes and makes outdated slides again. A new container goes through OnProduced
 * before it is stored, and OnChanged follows once the items have changed. The cache itself takes
 * no lock.
 */
#include "objects/SlideCache.h"

#include <algorithm>
#include <limits>

#include "foundation/Assert.h"
#include "foundation/Exceptions.h"
#include "foundation/FloatTypes.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "foundation/Tick.h"
#include "objects/SlideProducer.h"

TRef<TSlideCache> TSlideCache::Create(TSlideProducer* Producer, bool OwnsProducer, int32_t Window) {
  VYK_ASSERT(Producer != nullptr, u"TSlideCache.Create: no slide producer");
  // Takes the reference before the window is checked, so a failed assertion there still releases
  // the producer.
  TRef<TSlideProducer> Owned(OwnsProducer ? Producer : nullptr);
  VYK_ASSERT(Window >= 1 && Window <= MaxItems,
             u"TSlideCache.Create: a window of " + IntToStr(Window) + u" slides (1 to 3)");
  TRef<TSlideCache> Cache(new TSlideCache);
  Cache->FProducer = Producer;
  Cache->FOwnedProducer = std::move(Owned);
  Cache->FWindow = std::clamp(Window, 1, MaxItems);
  return Cache;
}

void TSlideCache::Dispose() {
  // The slides go first: they were created with a pointer to the producer.
  Clear();
  FOwnedProducer = nullptr;
  FProducer = nullptr;
  TRefObject::Dispose();
}

void TSlideCache::Clear() {
  for (auto& Item : FItems) Item = nullptr;
  FCount = 0;
}

TDrawContainer* TSlideCache::Item(int32_t I) const { return I >= 0 && I < FCount ? FItems[I].Get() : nullptr; }

void TSlideCache::WindowAt(double Time, int32_t& First, int32_t& Last) {
  // Only First is kept from this call: First 4 with a window of 3 gives 4 .. 6. First is -1 for
  // the blank slide before the show.
  FProducer->FindSlideRange(Time, First, Last);
  // The window ends at the highest index there is.
  Last = static_cast<int32_t>(
      std::min<int64_t>(static_cast<int64_t>(First) + FWindow - 1, std::numeric_limits<int32_t>::max()));
}

bool TSlideCache::Holds(int64_t Index) const {
  for (int32_t I = 0; I < FCount; ++I)
    if (FItems[I]->Index == Index) return true;
  return false;
}

bool TSlideCache::SizeDiffers(int32_t I, const TFloatPoint& Size) const {
  // A container without a slide has no size to match: made again it would stay empty.
  return FItems[I]->Slide && !SameFloatPoint(FItems[I]->SlideSize, Size);
}

bool TSlideCache::Process(double Time) {
  int32_t First = 0, Last = 0;
  WindowAt(Time, First, Last);
  // Dropping first makes room: if two or more items remain, all lie in the window, so a missing
  // index means that fewer than MaxItems are held, as InsertAt requires.
  DropOutside(First, Last);
  for (int64_t Index = First; Index <= Last; ++Index)
    if (!Holds(Index)) return ProduceMissing(static_cast<int32_t>(Index));
  return Refresh();
}

bool TSlideCache::Settled(double Time) {
  int32_t First = 0, Last = 0;
  WindowAt(Time, First, Last);
  if (FCount >= 2)
    for (int32_t I = 0; I < FCount; ++I)
      if (FItems[I]->Index < First || FItems[I]->Index > Last) return false;
  for (int64_t Index = First; Index <= Last; ++Index)
    if (!Holds(Index)) return false;
  TFloatPoint Size{};
  if (!FProducer->GetSlideSize(Size)) return true;
  for (int32_t I = 0; I < FCount; ++I)
    if (SizeDiffers(I, Size)) return false;
  return true;
}

void TSlideCache::DropOutside(int32_t First, int32_t Last) {
  int32_t I = 0;
  // One item stays even outside the window, so the cache is not emptied before a successor is
  // stored. With items 3 and 4 and a window of 7 .. 9, 3 goes, 4 moves to place 0 and stays until
  // a later call.
  while (FCount >= 2 && I < FCount) {
    const int32_t Index = FItems[I]->Index;
    if (Index >= First && Index <= Last) {
      ++I;
      continue;
    }
    // Released only after the owner heard that it left the items.
    TRef<TDrawContainer> Dropped = DeleteAt(I);
    Changed();
  }
}

void TSlideCache::Prepare(TDrawContainer* Container) {
  if (!OnProduced) return;
  try {
    OnProduced(this, Container);
  } catch (const std::exception&) {
    // The slide is kept as far as it was prepared: what it lacks is made when it is drawn,
    // and an object that still fails is skipped there.
    GetLog()->Log(u"Slide " + IntToStr(static_cast<int64_t>(Container->Index) + 1) +
                  u" not fully prepared: " + ExceptionText(std::current_exception()));
  }
}

bool TSlideCache::ProduceMissing(int32_t Index) {
  TRef<TDrawContainer> Container = FProducer->Produce(Index);
  if (!Container) return false;
  Prepare(Container.Get());
  int32_t Pos = 0;
  while (Pos < FCount && FItems[Pos]->Index < Index) ++Pos;
  InsertAt(Pos, std::move(Container));
  Changed();
  return true;
}

bool TSlideCache::Refresh() {
  // Unsigned subtraction survives the wrap of the 32-bit tick: 20 now and 4294967286 at the last
  // refresh give 30 ms, still under 100.
  if (static_cast<uint32_t>(TickCount64()) - FRefreshTick < RefreshInterval) return false;
  TFloatPoint Size{};
  if (!FProducer->GetSlideSize(Size)) return false;
  bool Replaced = false;
  for (int32_t I = 0; I < FCount; ++I) {
    if (!SizeDiffers(I, Size)) continue;
    TRef<TDrawContainer> Container = FProducer->Produce(FItems[I]->Index);
    // The old slide stays in place, and a later call tries again.
    if (!Container) continue;
    Prepare(Container.Get());
    // Old keeps the replaced container alive until OnChanged has handed out the new one.
    TRef<TDrawContainer> Old = std::exchange(FItems[I], std::move(Container));
    Changed();
    Old = nullptr;
    Replaced = true;
    FRefreshTick = static_cast<uint32_t>(TickCount64());
    SleepMs(RefreshPause);
  }
  return Replaced;
}

void TSlideCache::InsertAt(int32_t Pos, TRef<TDrawContainer> Container) {
  VYK_ASSERT(FCount < MaxItems, u"TSlideCache: no room for another slide");
  VYK_ASSERT(Pos >= 0 && Pos <= FCount, u"TSlideCache: insertion at " + IntToStr(Pos) + u" of " + IntToStr(FCount));
  for (int32_t I = FCount; I > Pos; --I) FItems[I] = std::move(FItems[I - 1]);
  FItems[Pos] = std::move(Container);
  ++FCount;
}

TRef<TDrawContainer> TSlideCache::DeleteAt(int32_t Pos) {
  VYK_ASSERT(Pos >= 0 && Pos < FCount, u"TSlideCache: deletion at " + IntToStr(Pos) + u" of " + IntToStr(FCount));
  TRef<TDrawContainer> Dropped = std::move(FItems[Pos]);
  for (int32_t I = Pos; I + 1 < FCount; ++I) FItems[I] = std::move(FItems[I + 1]);
  --FCount;
  return Dropped;
}

void TSlideCache::Changed() {
  // The pointer leads into the cache's own array, which later steps change, so a receiver that
  // keeps a container must take its own reference during the call.
  if (OnChanged) OnChanged(this, FItems.data(), MaxItems - 1, FCount);
}
