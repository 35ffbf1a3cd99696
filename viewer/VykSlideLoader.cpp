#include "viewer/VykSlideLoader.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/Assert.h"
#include "foundation/Exceptions.h"
#include "foundation/Log.h"
#include "foundation/Rect.h"
#include "foundation/Tick.h"
#include "objects/DrawContainer.h"
#include "objects/SlideProducer.h"
#include "scene/Drawer3D.h"
#include "viewer/DrawController.h"

namespace {
std::atomic<int32_t> SlideLoadersMade{0};

// The installed seam and the calls of it in progress: a seam is replaced only once none of
// its calls runs, so whoever installed it may free what it captured as soon as it is replaced.
struct TSeamSlot {
  TSlideLoaderSeam Fn;
  int32_t Calls = 0;
};
std::mutex SeamLock;
std::condition_variable SeamCallEnded;
std::shared_ptr<TSeamSlot> Seam;
std::atomic<bool> SeamSet{false};

void CallSeam(TVykSlideLoader* Loader, TLoaderPoint Point, uint32_t RestMs = 0) {
  if (!SeamSet.load(std::memory_order_acquire)) return;
  std::shared_ptr<TSeamSlot> Slot;
  {
    std::lock_guard<std::mutex> G(SeamLock);
    if (!Seam) return;
    Slot = Seam;
    ++Slot->Calls;
  }
  struct TCallEnd {
    TSeamSlot& Slot;
    ~TCallEnd() {
      {
        std::lock_guard<std::mutex> G(SeamLock);
        --Slot.Calls;
      }
      SeamCallEnded.notify_all();
    }
  } End{*Slot};
  Slot->Fn(Loader, Point, RestMs);
}
}  // namespace

int32_t SlideLoaderCount() { return SlideLoadersMade.load(); }

TSlideLoaderSeam SetSlideLoaderSeam(TSlideLoaderSeam NewSeam) {
  std::unique_lock<std::mutex> G(SeamLock);
  std::shared_ptr<TSeamSlot> Old = std::move(Seam);
  if (NewSeam) Seam = std::make_shared<TSeamSlot>(TSeamSlot{std::move(NewSeam), 0});
  SeamSet.store(static_cast<bool>(Seam), std::memory_order_release);
  if (!Old) return {};
  SeamCallEnded.wait(G, [&] { return Old->Calls == 0; });
  return std::move(Old->Fn);
}

TRef<TVykSlideLoader> TVykSlideLoader::Create(TVykSource* Source, bool OwnsSource, TVykDrawController* DrawController,
                                              TGetEffectResourceMethod ViewParams,
                                              TSlideCache::TProducedEvent OnSlideLoaded,
                                              TSlidesReadyEvent OnSlidesReady, double StartTime, int32_t Window) {
  // The caller's reference to the source is the loader's as soon as it is given.
  TRef<TVykSource> OwnedSource(OwnsSource ? Source : nullptr);
  VYK_ASSERT(Source != nullptr, u"TVykSlideLoader.Create: no show source");
  VYK_ASSERT(OnSlidesReady, u"TVykSlideLoader.Create: no receiver of the slides");
  VYK_ASSERT(DrawController != nullptr, u"TVykSlideLoader.Create: no draw controller");
  TRef<TVykSlideLoader> L(new TVykSlideLoader);
  L->Source = Source;
  L->OwnsSource = OwnedSource.Detach() != nullptr;
  L->DrawController = DrawController;
  L->Project = Source->Project();
  L->OnSlidesReady = OnSlidesReady;
  L->LoaderId = SlideLoadersMade.fetch_add(1) + 1;
  L->SharedTime = MakeRef<TTiming>(StartTime);
  TRef<TSlideProducer> Producer = MakeRef<TSlideProducer>(Source, false, ViewParams);
  Producer->CurrentTiming = L->SharedTime;
  L->Producer = Producer.Get();
  L->Cache = TSlideCache::Create(Producer.Detach(), true, Window);
  L->OnSlideLoaded = OnSlideLoaded;
  L->Cache->OnProduced = MakeMethod<&TVykSlideLoader::SlideProduced>(L.Get());
  L->Cache->OnChanged = MakeMethod<&TVykSlideLoader::OnCacheChanged>(L.Get());
  L->WindowSize = L->Cache->Window();
  L->UpdateViewSize();
  if (!L->Start()) GetLog()->Log(u"TVykSlideLoader.Create: the loader thread did not start");
  return L;
}

void TVykSlideLoader::Dispose() {
  {
    TMonitorGuard Guard(*this);
    Pending = nullptr;
  }
  Cache = nullptr;
  Producer = nullptr;
  if (OwnsSource && Source) RefRelease(Source);
  Source = nullptr;
  SharedTime = nullptr;
  TAppPostMonitor::Dispose();
}

void TVykSlideLoader::Terminate() {
  TAppPostMonitor::Terminate();
  FWake.Set();
}

void TVykSlideLoader::DetachEngine() {
  std::unique_lock<std::mutex> Hold(EngineLock, std::try_to_lock);
  if (!Hold.owns_lock()) {
    CallSeam(this, TLoaderPoint::DetachWaits);
    Hold.lock();
  }
  DrawController = nullptr;
  OnSlideLoaded = {};
}

void TVykSlideLoader::SetTime(double Time) {
  if (SharedTime->GetTime() == Time) return;
  SharedTime->SetTime(Time);
  FWake.Set();
}

void TVykSlideLoader::SetCoverFlag(bool Value) {
  if (CoverFlag.exchange(Value, std::memory_order_relaxed) != Value) FWake.Set();
}

void TVykSlideLoader::Rest(uint32_t Ms) {
  CallSeam(this, TLoaderPoint::Rest, Ms);
  FWake.Wait(Ms);
}

void TVykSlideLoader::Execute() {
  std::u16string LastFailure;
  const int64_t Started = TickCount64();
  for (;;) {
    if (Terminated()) return;
    bool Settled = false;
    try {
      // A time set after this read wakes the worker again.
      const double Time = SharedTime->GetTime();
      UpdateViewSize();
      if (Terminated()) return;
      // Slides made before the drawing device is ready cannot be preloaded here (their pictures
      // decoded and tiled), and the GUI thread would do it when the show starts: the first turns
      // wait for the device, a bounded time.
      if (DeviceReady() || TickCount64() - Started >= DeviceWait) {
        Cache->Process(Time);
        Settled = Cache->Settled(Time);
      }
    } catch (const std::exception&) {
      // The thread goes on with the next turn; a failure that repeats is logged once.
      const std::u16string Text = ExceptionText(std::current_exception());
      if (Text != LastFailure) GetLog()->Log(u"TVykSlideLoader: a turn failed, the loader goes on: " + Text);
      LastFailure = Text;
    }
    // With every slide for the time made, a turn would find nothing to do until the time, the
    // view or the cover flag changes, and each of those wakes the worker.
    Rest(Settled ? InfiniteWait : TurnPause);
  }
}

void TVykSlideLoader::SlideProduced(TSlideCache* Sender, TDrawContainer* Entry) {
  CallSeam(this, TLoaderPoint::BeforeEngine);
  {
    std::lock_guard<std::mutex> Hold(EngineLock);
    if (OnSlideLoaded) {
      CallSeam(this, TLoaderPoint::InEngine);
      OnSlideLoaded(Sender, Entry);
    }
  }
  CallSeam(this, TLoaderPoint::AfterEngine);
}

bool TVykSlideLoader::DeviceReady() {
  std::lock_guard<std::mutex> Hold(EngineLock);
  if (!DrawController || !DrawController->Screen) return true;
  T3DDrawer* Drawer = DrawController->Drawer.Get();
  return Drawer && Drawer->IsDeviceReady();
}

void TVykSlideLoader::UpdateViewSize() {
  if (!Cache) return;
  std::lock_guard<std::mutex> Hold(EngineLock);
  // Detached from its engine, the loader is stopping: its view stays as it was.
  if (!DrawController) return;
  const TRect View = DrawController->GetViewRect();
  const TPoint Size{std::max(View.Right - View.Left, MinViewSize), std::max(View.Bottom - View.Top, MinViewSize)};
  const bool Cover = CoverFlag.load(std::memory_order_relaxed);
  if (Size.X == Producer->ViewSize.X && Size.Y == Producer->ViewSize.Y && Producer->GetViewFlag() == Cover) return;
  Producer->SetViewParams(Size, 100, 100, Cover);
  // The slides' rectangle in the view, as the engine's frames will have it: the transitions of
  // the slides preloaded here are made for it.
  if (T3DDrawer* Drawer = DrawController->Drawer.Get())
    Drawer->SetFrameViewRect(Producer->CalcSlideRect({View.Right - View.Left, View.Bottom - View.Top}));
}

void TVykSlideLoader::OnCacheChanged(TSlideCache*, const TRef<TDrawContainer>* Items, int32_t, int32_t Count) {
  if (!OnSlidesReady) return;
  TRef<TSlidesCache> Set = MakeRef<TSlidesCache>(this);
  Set->Append(Items, Count, true);
  bool First = false;
  {
    TMonitorGuard Guard(*this);
    First = !Pending;
    Set->Next = std::move(Pending);
    Pending = std::move(Set);
  }
  // Posted outside the lock: a closed box drops the message, and the sets go with the loader.
  if (First) Box()->Post(SlidesPostedMsg, nullptr);
}

void TVykSlideLoader::HandlePost(int32_t Code, TRefObject*&) {
  VYK_ASSERT(Code == SlidesPostedMsg, u"-TVykSlideLoader.PostCallback: Unknown EventID");
  TRef<TSlidesCache> Chain;
  {
    TMonitorGuard Guard(*this);
    Chain = std::move(Pending);
  }
  // Newest first in the chain: turned around, each set handed on without its link.
  std::vector<TRef<TSlidesCache>> Sets;
  while (Chain) {
    TRef<TSlidesCache> Older = std::move(Chain->Next);
    Sets.push_back(std::move(Chain));
    Chain = std::move(Older);
  }
  for (auto It = Sets.rbegin(); It != Sets.rend(); ++It) {
    OnSlidesReady(It->Get());
    *It = nullptr;
  }
}

int32_t TVykSlideLoader::PendingCount() {
  TMonitorGuard Guard(*this);
  int32_t N = 0;
  for (TSlidesCache* Set = Pending.Get(); Set; Set = Set->Next.Get()) ++N;
  return N;
}
