// The slide loader keeping ahead of playback: a show of 30 slides of 2000 ms with transitions
// of 500 ms, each slide the ten objects of bench/support/TenObjectSlide.h, every slide over
// files of its own names (hard links), so no picture comes out of the image cache. The loader builds, lays out and preloads each slide
// on its thread; this thread plays as the GUI thread: it waits for the first window of slides,
// then advances the shared time in real time at 60 Hz, takes each delivered set over as the
// engine does and drains the queued texture uploads. Reported:
// - lead_min, lead_mean: each slide's lead (its first set delivered before the slide starts)
//   as a fraction of the slide length; every slide's must be above 0 ("late_slides" counts
//   those that were not);
// - uncovered_share: the share of frames after the first slide whose entries do not cover the
//   time (0 when the loader keeps ahead);
// - loader_cpu_ratio: the loader thread's CPU time over the show's duration;
// - slides_built, preload_ms_mean: the slides the loader built and the mean time of laying one
//   out and preloading it (the rest of a slide's time is its production).
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "appframe/Application.h"
#include "appframe/AppPostman.h"
#include "appframe/HookManager.h"
#include "appframe/PlatformApplication.h"
#include "appframe/wnd/Platform.h"
#include "bench/device3d/BenchScreen.h"
#include "bench/support/TenObjectSlide.h"
#include "bench/viewer/ViewerBenchApp.h"
#include "device3d/gl/GLThread.h"
#include "foundation/FileStream.h"
#include "foundation/IniFile.h"
#include "foundation/MemoryStream.h"
#include "objects/DrawContainer.h"
#include "objects/Objects.h"
#include "objects/VykSlide.h"
#include "scene/Drawer3D.h"
#include "scene/Scene.h"
#include "show/FileAccessor.h"
#include "show/FileSource.h"
#include "show/Show.h"
#include "show/VykSource.h"
#include "viewer/DrawController.h"
#include "viewer/SlidesCache.h"
#include "viewer/VykSlideLoader.h"

namespace slideloaderbench {

constexpr int32_t SlideCount = 30, SlideMs = 2000, TransitionMs = 500, ViewW = 1920, ViewH = 1080;
constexpr double FrameMs = 1000.0 / 60;

using tenobjectslide::TSlideFiles;

// Writes the pictures once and links them under names of every slide's own.
std::vector<TSlideFiles> WriteShowFiles(std::string& Folder) {
  const TSlideFiles Base = tenobjectslide::WriteSlideFiles("vyk_loaderbench");
  Folder = Base.Folder;
  std::vector<TSlideFiles> Slides(SlideCount);
  for (int32_t S = 0; S < SlideCount; ++S) {
    auto LinkAs = [&](const std::string& From) {
      const size_t Dot = From.rfind('.');
      const std::string To = From.substr(0, Dot) + "_s" + std::to_string(S) + From.substr(Dot);
      if (link(From.c_str(), To.c_str()) != 0) throw std::runtime_error("cannot link " + To);
      return To;
    };
    TSlideFiles& F = Slides[S];
    F.Folder = Folder;
    for (const std::string& Photo : Base.Photos) F.Photos.push_back(LinkAs(Photo));
    F.Mask = LinkAs(Base.Mask);
    F.Sheet = LinkAs(Base.Sheet);
    F.Gif = LinkAs(Base.Gif);
  }
  return Slides;
}

std::string ShowText(const std::vector<TSlideFiles>& Slides) {
  std::string Text = "[Main]\nopt_scr_width=1920\nopt_scr_height=1080\n[Times]\nopt_slidescount=" +
                     std::to_string(SlideCount) + "\n";
  for (int32_t S = 0; S < SlideCount; ++S)
    Text += "opt_synchpos" + std::to_string(S + 1) + "=" + std::to_string((S + 1) * SlideMs) + "\n";
  for (int32_t S = 0; S < SlideCount; ++S)
    Text += "[Slide" + std::to_string(S + 1) + "]\nobject TheEffect:AnEffect\nref=dissolve\ntime=" +
            std::to_string(TransitionMs) + "\nend\nobject Container:Root\n" +
            tenobjectslide::SlideObjects(Slides[S], "_" + std::to_string(S)) + "end\n";
  return Text;
}

// The GL context, the screen and drawer the slides preload for, and the application whose
// queue carries the loader's messages.
struct TLoaderScene {
  std::string Folder, Text;
  TRef<TRendererDevice> Device;
  TRef<T3DScreen> Screen;
  TRef<T3DDrawer> Drawer;
};

TLoaderScene* MakeLoaderScene(std::string& Error) {
  if (!benchscreen::StartHeadlessGL(Error)) return nullptr;
  viewerbench::StartViewerApp();
  auto S = std::make_unique<TLoaderScene>();
  if (!benchscreen::OpenOffscreenScreen(ViewW, ViewH, S->Device, S->Screen, Error)) return nullptr;
  S->Drawer = MakeRef<T3DDrawer>(S->Screen.Get());
  S->Drawer->CreateShaders();
  S->Screen->EndDraw(false);
  try {
    S->Text = ShowText(WriteShowFiles(S->Folder));
  } catch (const std::exception& E) {
    Error = E.what();
    return nullptr;
  }
  return S.release();
}

TLoaderScene* Scene(std::string& Error) {
  static std::string Failure;
  static TLoaderScene* S = MakeLoaderScene(Failure);
  Error = Failure;
  return S;
}

using TClock = std::chrono::steady_clock;

// The engine's side: the entries it holds, when each slide first arrived, and the loader
// thread's CPU clock.
struct TPlayer {
  T3DDrawer* Drawer = nullptr;
  TVykSlideLoader* Loader = nullptr;
  TRef<TSlidesCache> Entries = MakeRef<TSlidesCache>();
  std::vector<TClock::time_point> Arrived = std::vector<TClock::time_point>(SlideCount);
  std::vector<bool> Seen = std::vector<bool>(SlideCount, false);
  std::atomic<bool> HaveLoaderClock{false};
  clockid_t LoaderClock{};
  // Slides built (the blank and empty ones included) and the time their preloads took.
  std::atomic<int32_t> Built{0};
  std::atomic<int64_t> PreloadUs{0};

  // Loader thread: what the engine does with a new slide, laid out at its start and preloaded.
  void SlideLoaded(TSlideCache*, TDrawContainer* Container) {
    if (!HaveLoaderClock.load() && pthread_getcpuclockid(pthread_self(), &LoaderClock) == 0) HaveLoaderClock = true;
    ++Built;
    if (!Container->Slide) return;
    const TClock::time_point T0 = TClock::now();
    Container->SetTime(Container->Begin);
    Container->Slide->Preload(Drawer);
    PreloadUs += std::chrono::duration_cast<std::chrono::microseconds>(TClock::now() - T0).count();
  }
  // GUI thread: the engine's take-over of a set (a set of another loader is dropped).
  void SlidesReady(TSlidesCache* Set) {
    if (Set->Owner() != Loader) return;
    Entries->ReleaseAll();
    Entries->Assign(Set, false);
    Set->Clear();
    const TClock::time_point Now = TClock::now();
    for (int32_t I = 0; I < Entries->Count(); ++I) {
      const int32_t Index = Entries->Get(I)->Index;
      if (Index >= 0 && Index < SlideCount && !Seen[Index]) {
        Seen[Index] = true;
        Arrived[Index] = Now;
      }
    }
  }
  double LoaderCpuSeconds() const {
    timespec T{};
    if (!HaveLoaderClock.load() || clock_gettime(LoaderClock, &T) != 0) return 0;
    return T.tv_sec + T.tv_nsec * 1e-9;
  }
};

void BM_SlideLoader_KeepsAhead(benchmark::State& State) {
  std::string Error;
  TLoaderScene* S = Scene(Error);
  if (!S) {
    State.SkipWithError(Error.c_str());
    return;
  }
  TPlatformApplication* App = PlatformApplication();
  double LeadMin = 0, LeadMean = 0, Uncovered = 0, CpuRatio = 0, Built = 0, PreloadMs = 0;
  int32_t Late = 0;
  for (auto _ : State) {
    TRef<TIniFile> Ini = viewerbench::ProjectTreeOf(S->Text);
    if (!Ini) {
      State.SkipWithError("project not read");
      return;
    }
    auto Accessor = MakeRef<TFileAccessor>(MakeRef<TRealFileSource>().Get());
    TVykSource* Source = new TVykSource(Accessor.Get(), Ini.Detach(), true);
    auto Controller = MakeRef<TVykDrawController>(nullptr);
    Controller->SetViewRect({0, 0, ViewW, ViewH});
    TPlayer Player;
    Player.Drawer = S->Drawer.Get();
    TRef<TVykSlideLoader> Loader = TVykSlideLoader::Create(
        Source, true, Controller.Get(), TGetEffectResourceMethod(), MakeMethod<&TPlayer::SlideLoaded>(&Player),
        MakeMethod<&TPlayer::SlidesReady>(&Player), 0, 3);
    Player.Loader = Loader.Get();
    // As the engine: the show starts once the first window of slides is there.
    while (Player.Entries->Count() < Loader->WindowSize) {
      App->ProcessAll();
      GLDrainQueues();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const TClock::time_point Start = TClock::now();
    const double ShowMs = double(SlideCount) * SlideMs;
    int64_t Frames = 0, Missed = 0;
    for (int64_t Frame = 0;; ++Frame) {
      std::this_thread::sleep_until(Start + std::chrono::microseconds(int64_t(Frame * FrameMs * 1000)));
      const double T = std::chrono::duration<double, std::milli>(TClock::now() - Start).count();
      if (T >= ShowMs) break;
      Loader->SetTime(T);
      App->ProcessAll();
      GLDrainQueues();
      if (T >= SlideMs) {
        ++Frames;
        if (!Player.Entries->Covers(T)) ++Missed;
      }
    }
    const double CpuSeconds = Player.LoaderCpuSeconds();
    Loader->Terminate();
    Loader->WaitWhileRunning();
    App->ProcessAll();
    Loader = nullptr;
    Player.Entries->ReleaseAll();
    GLDrainQueues();

    LeadMin = 1e9;
    LeadMean = 0;
    Late = 0;
    for (int32_t I = 0; I < SlideCount; ++I) {
      const TClock::time_point SlideStart = Start + std::chrono::milliseconds(I * SlideMs);
      const double Lead = Player.Seen[I]
                              ? std::chrono::duration<double, std::milli>(SlideStart - Player.Arrived[I]).count() / SlideMs
                              : -1;
      LeadMin = std::min(LeadMin, Lead);
      LeadMean += Lead / SlideCount;
      if (Lead <= 0) ++Late;
    }
    Uncovered = Frames > 0 ? double(Missed) / double(Frames) : 1;
    CpuRatio = CpuSeconds / (ShowMs / 1000);
    Built = Player.Built;
    PreloadMs = Player.Built > 0 ? Player.PreloadUs / 1000.0 / Player.Built : 0;
    State.SetIterationTime(ShowMs / 1000);
  }
  State.counters["lead_min"] = LeadMin;
  State.counters["lead_mean"] = LeadMean;
  State.counters["late_slides"] = Late;
  State.counters["uncovered_share"] = Uncovered;
  State.counters["loader_cpu_ratio"] = CpuRatio;
  State.counters["slides_built"] = Built;
  State.counters["preload_ms_mean"] = PreloadMs;
}

}  // namespace slideloaderbench

BENCHMARK(slideloaderbench::BM_SlideLoader_KeepsAhead)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
