#pragma once
// TVykSlideLoader: the slide loader thread of an open show. Its worker runs the slide cache
// every 10 ms around the shared show time, so that up to three slides around that time are
// built, laid out and preloaded off the GUI thread; each change of the prepared slides is
// packed into a TSlidesCache and handed to the GUI thread through the loader's post box.
// A slide or an object that fails is logged and passed over (the producer and the cache keep
// the slide as far as it was made); a turn that fails all the same is logged and the worker
// goes on with the next: the thread never ends before it is stopped.
#include <atomic>
#include <cstdint>

#include "appframe/AppPostMonitor.h"
#include "foundation/IniFile.h"
#include "foundation/Method.h"
#include "foundation/Ref.h"
#include "objects/SlideCache.h"
#include "objects/VykSlideHost.h"
#include "show/VykSource.h"
#include "viewer/SlidesCache.h"

class TSlideProducer;
class TVykDrawController;

class TVykSlideLoader final : public TAppPostMonitor {
 public:
  // The receiver of the sets on the GUI thread (the engine). It may take the set's entries
  // over (Assign without a reference, then Clear); the set is released after it returns.
  using TSlidesReadyEvent = TMethod<void(TSlidesCache* Set)>;

  // The post message that announces sets waiting in Pending.
  static constexpr int32_t SlidesPostedMsg = 1;
  // The view size made when there is no draw controller, and the smallest one produced.
  static constexpr int32_t DefaultViewWidth = 640, DefaultViewHeight = 480;
  static constexpr int32_t MinViewSize = 10;
  // The worker's pause between two turns, ms.
  static constexpr uint32_t TurnPause = 10;
  // How long the worker waits at its start for the draw controller's device before it makes
  // slides all the same, ms.
  static constexpr int64_t DeviceWait = 2000;

  // Source, DrawController and OnSlidesReady must be given (assertions). A loader over Source
  // (its reference taken over when OwnsSource) with a producer of its own (ViewParams: the
  // producer's effect-resource callback) whose slides read the shared time, starting at
  // StartTime; a slide cache of Window slides (1 .. 3) over it, whose new slides go to
  // OnSlideLoaded on the loader thread. The worker is started.
  static TRef<TVykSlideLoader> Create(TVykSource* Source, bool OwnsSource, TVykDrawController* DrawController,
                                      TGetEffectResourceMethod ViewParams, TSlideCache::TProducedEvent OnSlideLoaded,
                                      TSlidesReadyEvent OnSlidesReady, double StartTime, int32_t Window);

  // Releases the sets still pending (never delivered), the cache with its producer, the
  // source when owned and the shared time. Stopping is Terminate: the post box closes first,
  // so nothing this loader posted reaches a receiver afterwards.
  void Dispose() override;

  // The producer's view: the draw controller's view rectangle, at least 10 x 10 pixels, and
  // the cover flag; set again only when either changed.
  void UpdateViewSize();
  // The cache's changed callback (loader thread): a new set of the Count first Items, each
  // referenced, in front of Pending; message 1 is posted for the first set of a batch only.
  void OnCacheChanged(TSlideCache* Sender, const TRef<TDrawContainer>* Items, int32_t High, int32_t Count);
  // The post box's receiver (GUI thread): message 1 delivers every pending set, oldest
  // first, to OnSlidesReady and releases each afterwards; any other message is an assertion
  // failure.
  void HandlePost(int32_t Code, TRefObject*& Param) override;

  // The draw controller's drawer has its device (slides made now are preloaded as they are
  // made), or there is no screen to wait for.
  bool DeviceReady() const;
  // The shared time (show ms): written by the GUI thread, read by the loader thread.
  void SetTime(double Time) { SharedTime->SetTime(Time); }
  double GetTime() const { return SharedTime->GetTime(); }
  // The cover flag handed to the producer's view settings (picked up by the next turn).
  void SetCoverFlag(bool Value) { CoverFlag.store(Value, std::memory_order_relaxed); }
  // Sets waiting for delivery.
  int32_t PendingCount();

  // Fields, in order.
  TVykSource* Source = nullptr;
  bool OwnsSource = false;
  TVykDrawController* DrawController = nullptr;
  TIniFile* Project = nullptr;
  TRef<TSlideCache> Cache;
  // Owned by the cache.
  TSlideProducer* Producer = nullptr;
  // Newest first; guarded by the monitor.
  TRef<TSlidesCache> Pending;
  int32_t WindowSize = 0;
  TSlidesReadyEvent OnSlidesReady;
  int32_t LoaderId = 0;
  std::atomic<bool> CoverFlag{false};
  TRef<TTiming> SharedTime;

 protected:
  void Execute() override;

 private:
  TVykSlideLoader() = default;
};

// Loaders created in this process so far (each takes the next number as its LoaderId).
int32_t SlideLoaderCount();
