#pragma once
// TVykSlideLoader: the slide loader thread of an open show. Its worker runs the slide cache
// around the shared show time, so that up to three slides around that time are built, laid
// out and preloaded off the GUI thread; each change of the prepared slides is packed into a
// TSlidesCache and handed to the GUI thread through the loader's post box. While there is
// work the worker turns every 10 ms; once the slides for the time are all there it rests
// until the time, the view or the cover flag changes, or it is stopped.
// A slide or an object that fails is logged and passed over (the producer and the cache keep
// the slide as far as it was made); a turn that fails all the same is logged and the worker
// goes on with the next: the thread never ends before it is stopped.
//
// What the worker reaches of its engine (the draw controller and the slide callback) it uses
// under the engine lock only, and DetachEngine cuts it off under that lock: once it returns,
// the worker touches neither again, whatever it is doing, so the engine may free them.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "appframe/AppPostMonitor.h"
#include "foundation/IniFile.h"
#include "foundation/Locks.h"
#include "foundation/Method.h"
#include "foundation/Ref.h"
#include "objects/SlideCache.h"
#include "objects/VykSlideHost.h"
#include "show/VykSource.h"
#include "viewer/SlidesCache.h"

class TSlideProducer;
class TVykDrawController;
class TVykSlideLoader;

// Where a loader's worker stands, as its test seam hears it: before it hands a new slide to
// the engine, while the engine's callback has it (under the engine lock), after that; the
// engine waiting in DetachEngine for a use in progress; the worker going to rest (RestMs: how
// long, InfiniteWait until woken).
enum class TLoaderPoint { BeforeEngine, InEngine, AfterEngine, DetachWaits, Rest };
using TSlideLoaderSeam = std::function<void(TVykSlideLoader* Loader, TLoaderPoint Point, uint32_t RestMs)>;
// Installs the seam every loader calls (an empty function: none); returns the one it replaces,
// once none of its calls is in progress (so a seam must not install another from inside).
// Test aid.
TSlideLoaderSeam SetSlideLoaderSeam(TSlideLoaderSeam Seam);

class TVykSlideLoader final : public TAppPostMonitor {
 public:
  // The receiver of the sets on the GUI thread (the engine). It may take the set's entries
  // over (Assign without a reference, then Clear); the set is released after it returns.
  using TSlidesReadyEvent = TMethod<void(TSlidesCache* Set)>;

  // The post message that announces sets waiting in Pending.
  static constexpr int32_t SlidesPostedMsg = 1;
  // The smallest view size produced.
  static constexpr int32_t MinViewSize = 10;
  // The worker's pause between two turns while it has work, ms.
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
  // The base's, and the worker wakes from its rest to end.
  void Terminate() override;
  // Any thread: the worker no longer reaches the draw controller or calls the slide callback.
  // Waits while the worker is inside either (a slide being preloaded for the engine).
  void DetachEngine();
  // Any thread: the worker takes a turn now (the view changed).
  void Wake() { FWake.Set(); }

  // The producer's view: the draw controller's view rectangle, at least 10 x 10 pixels, and
  // the cover flag; set again only when either changed, and no more once detached.
  void UpdateViewSize();
  // The cache's changed callback (loader thread): a new set of the Count first Items, each
  // referenced, in front of Pending; message 1 is posted for the first set of a batch only.
  void OnCacheChanged(TSlideCache* Sender, const TRef<TDrawContainer>* Items, int32_t High, int32_t Count);
  // The post box's receiver (GUI thread): message 1 delivers every pending set, oldest
  // first, to OnSlidesReady and releases each afterwards; any other message is an assertion
  // failure.
  void HandlePost(int32_t Code, TRefObject*& Param) override;

  // The draw controller's drawer has its device (slides made now are preloaded as they are
  // made), or there is no screen to wait for (nor an engine any more).
  bool DeviceReady();
  // The shared time (show ms): written by the GUI thread, read by the loader thread; a new
  // time wakes the worker.
  void SetTime(double Time);
  double GetTime() const { return SharedTime->GetTime(); }
  // The cover flag handed to the producer's view settings (picked up by the next turn).
  void SetCoverFlag(bool Value);
  // Sets waiting for delivery.
  int32_t PendingCount();

  // Fields, in order.
  TVykSource* Source = nullptr;
  bool OwnsSource = false;
  // The engine's; guarded by EngineLock, nil once detached.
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
  // The engine's slide callback; guarded by EngineLock, empty once detached.
  TSlideCache::TProducedEvent OnSlideLoaded;
  // Held by the worker while it uses DrawController or OnSlideLoaded, and by DetachEngine.
  std::mutex EngineLock;

 protected:
  void Execute() override;

 private:
  TVykSlideLoader() = default;
  // The cache's produced callback (loader thread): OnSlideLoaded under the engine lock.
  void SlideProduced(TSlideCache* Sender, TDrawContainer* Entry);
  // The worker's pause: Ms, or until woken (InfiniteWait).
  void Rest(uint32_t Ms);

  TSignal FWake{false};
};

// Loaders created in this process so far (each takes the next number as its LoaderId).
int32_t SlideLoaderCount();
