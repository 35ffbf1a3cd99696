#include "viewer/VykSlideLoader.h"

#include <algorithm>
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
}  // namespace

int32_t SlideLoaderCount() { return SlideLoadersMade.load(); }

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
  L->Cache->OnProduced = OnSlideLoaded;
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

void TVykSlideLoader::Execute() {
  std::u16string LastFailure;
  const int64_t Started = TickCount64();
  for (;;) {
    if (Terminated()) return;
    try {
      UpdateViewSize();
      if (Terminated()) return;
      // Slides made before the drawing device is ready cannot be preloaded here (their pictures
      // decoded and tiled), and the GUI thread would do it when the show starts: the first turns
      // wait for the device, a bounded time.
      if (DeviceReady() || TickCount64() - Started >= DeviceWait) Cache->Process(SharedTime->GetTime());
    } catch (const std::exception&) {
      // The thread goes on with the next turn; a failure that repeats is logged once.
      const std::u16string Text = ExceptionText(std::current_exception());
      if (Text != LastFailure) GetLog()->Log(u"TVykSlideLoader: a turn failed, the loader goes on: " + Text);
      LastFailure = Text;
    }
    SleepMs(TurnPause);
  }
}

bool TVykSlideLoader::DeviceReady() const {
  if (!DrawController || !DrawController->Screen) return true;
  T3DDrawer* Drawer = DrawController->Drawer.Get();
  return Drawer && Drawer->IsDeviceReady();
}

void TVykSlideLoader::UpdateViewSize() {
  if (!Cache) return;
  TRect View{0, 0, DefaultViewWidth, DefaultViewHeight};
  if (DrawController) View = DrawController->GetViewRect();
  const TPoint Size{std::max(View.Right - View.Left, MinViewSize), std::max(View.Bottom - View.Top, MinViewSize)};
  const bool Cover = CoverFlag.load(std::memory_order_relaxed);
  if (Size.X == Producer->ViewSize.X && Size.Y == Producer->ViewSize.Y && Producer->GetViewFlag() == Cover) return;
  Producer->SetViewParams(Size, 100, 100, Cover);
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
