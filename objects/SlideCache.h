#pragma once
// TSlideCache: the small window of produced slides around the current show time, kept sorted
// by index. The slide loader thread calls Process every turn; each call does at most one piece
// of work (drop the slides that left the window, produce one missing slide, or re-produce the
// slides whose size no longer matches the view) and announces each change through two
// callbacks, which hand the containers on to the GUI thread.
#include <array>
#include <cstdint>

#include "foundation/FloatTypes.h"
#include "foundation/Method.h"
#include "foundation/Ref.h"

class TSlideProducer;
class TDrawContainer;

// A window of up to three produced slides, sorted by index.
class TSlideCache : public TRefObject {
 public:
  static constexpr int32_t MaxItems = 3;
  // Called with every new container before the cache stores it; a std::exception it throws is
  // logged and the container is stored all the same.
  using TProducedEvent = TMethod<void(TSlideCache* Cache, TDrawContainer* Container)>;
  // Called after every change of the items: the array, its highest index (MaxItems - 1) and
  // the count in use.
  using TChangedEvent =
      TMethod<void(TSlideCache* Cache, const TRef<TDrawContainer>* Items, int32_t High, int32_t Count)>;

  // A cache over Producer (assigned: assertion), which it releases when it owns it (it then
  // takes over the caller's reference, released too when Create fails). A Window outside
  // 1 .. 3 is an assertion failure.
  static TRef<TSlideCache> Create(TSlideProducer* Producer, bool OwnsProducer, int32_t Window);

  // Clear, then the producer when owned.
  void Dispose() override;
  // Every item released; the count is 0.
  void Clear();
  // One step towards the window of the slides visible at Time: true when a slide was produced
  // or re-produced.
  bool Process(double Time);
  // Process(Time) has nothing left to do: every slide of the window is held, none outside it
  // is (when two or more are), and each slide has the producer's size.
  bool Settled(double Time);

  int32_t Count() const { return FCount; }
  // Item I (0 .. Count - 1), nullptr outside.
  TDrawContainer* Item(int32_t I) const;
  int32_t Window() const { return FWindow; }
  TSlideProducer* Producer() const { return FProducer; }

  TProducedEvent OnProduced;
  TChangedEvent OnChanged;

  // The time Process waits after a refresh before it looks at the sizes again, ms.
  static constexpr uint32_t RefreshInterval = 100;
  // The pause after each re-produced slide, ms.
  static constexpr uint32_t RefreshPause = 50;

 private:
  TSlideCache() = default;
  // The indices of the window at Time.
  void WindowAt(double Time, int32_t& First, int32_t& Last);
  // Item I's slide differs from the producer's size (a re-production is due).
  bool SizeDiffers(int32_t I, const TFloatPoint& Size) const;
  // Index is held.
  bool Holds(int64_t Index) const;
  // Drops the items outside First .. Last while two or more are held.
  void DropOutside(int32_t First, int32_t Last);
  // Produces Index and stores it in order.
  bool ProduceMissing(int32_t Index);
  // OnProduced of a new container, its failure logged.
  void Prepare(TDrawContainer* Container);
  // Re-produces the items whose slide size is not the producer's.
  bool Refresh();
  void InsertAt(int32_t Pos, TRef<TDrawContainer> Container);
  TRef<TDrawContainer> DeleteAt(int32_t Pos);
  void Changed();

  TSlideProducer* FProducer = nullptr;
  TRef<TSlideProducer> FOwnedProducer;
  int32_t FCount = 0;
  std::array<TRef<TDrawContainer>, MaxItems> FItems;
  int32_t FWindow = 1;
  // Low 32 bits of TickCount64 at the last re-production.
  uint32_t FRefreshTick = 0;
};
