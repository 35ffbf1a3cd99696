#pragma once
// The engine of the viewer benchmarks that pace a show themselves: the real slide loader, and
// a music clock whose time the benchmark puts into Now (every other call of the music player
// does nothing). The engine factories are put back and the engine closed when it goes. The
// base of the benchmarks' music players is here too.
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>

#include "appframe/PlatformApplication.h"
#include "bench/viewer/ViewerBenchApp.h"
#include "device3d/gl/GLThread.h"
#include "foundation/IniFile.h"
#include "foundation/Ref.h"
#include "show/FileAccessor.h"
#include "show/FileSource.h"
#include "show/VykSource.h"
#include "viewer/DrawController.h"
#include "viewer/EngineSeams.h"
#include "viewer/VykEngine.h"

namespace viewerbench {

// The music player of a benchmark: no sound, always ready, holding its show and the limit
// asked last (Limit until one is asked); the clock is the subclass's.
class TBenchMusic : public TEngineMusic {
 public:
  TBenchMusic(TVykSource* Source, double Limit) : FLimit(Limit), FSource(ShareRef(Source)) {}
  void Dispose() override {
    FSource = nullptr;
    TEngineMusic::Dispose();
  }
  void Start() override {}
  float GetVolume() override { return 1; }
  void SetVolume(float) override {}
  bool Ready() override { return true; }
  double RequestedLimit() override { return FLimit; }
  TVykSource* Source() override { return FSource.Get(); }
  void HandOver(TKillThread*) override {}

 protected:
  double FLimit;

 private:
  TRef<TVykSource> FSource;
};

// A music clock the benchmark moves; never allocates.
class TSteppedClock final : public TBenchMusic {
 public:
  explicit TSteppedClock(TVykSource* Source) : TBenchMusic(Source, 0) {}
  void SetPlaying(bool) override {}
  void SetTime(double Time, double Limit) override {
    if (Time > -2147483647.0) Now = Time;
    if (Limit >= 0) FLimit = Limit;
  }
  double GetTime() override { return Now; }

  double Now = 0;
};

// An engine in player mode drawing on Screen with a view of ViewW x ViewH, paused, its music a
// stepped clock (Clock, once a show is open) and its loader the real one.
class TSteppedEngine {
 public:
  TSteppedEngine(T3DScreen* Screen, int32_t ViewW, int32_t ViewH) {
    FSavedMusic = SetEngineMusicFactory([this](TVykSource* Source) {
      TRef<TSteppedClock> M = MakeRef<TSteppedClock>(Source);
      Clock = M.Get();
      return TRef<TEngineMusic>(M.Detach());
    });
    FSavedLoader = SetEngineLoaderFactory({});
    Engine = MakeRef<TVykEngine>(Screen, true, true);
    Engine->DrawController->SetViewRect({0, 0, ViewW, ViewH});
    Engine->PlayerMode = true;
  }
  ~TSteppedEngine() {
    Engine->TerminateAndWait();
    Engine = nullptr;
    PlatformApplication()->ProcessAll();
    GLDrainQueues();
    SetEngineMusicFactory(std::move(FSavedMusic));
    SetEngineLoaderFactory(std::move(FSavedLoader));
  }
  TSteppedEngine(const TSteppedEngine&) = delete;
  TSteppedEngine& operator=(const TSteppedEngine&) = delete;

  // Opens the show of the tree-document Text at Time, paused, from files on disk; false when
  // the text cannot be read.
  bool Open(const std::string& Text, double Time) {
    TRef<TIniFile> Ini = ProjectTreeOf(Text);
    if (!Ini) return false;
    Engine->SetPauseEvent(true);
    Engine->OpenShow(MakeRef<TFileAccessor>(MakeRef<TRealFileSource>().Get()).Detach(), Ini.Detach(), true, true,
                     Time);
    PlatformApplication()->ProcessAll();
    return true;
  }
  // One step of the play loop with its frame drawn, then the posted events and the GL queues.
  void Step() {
    Engine->Paint(false);
    PlatformApplication()->ProcessAll();
    GLDrainQueues();
  }
  // Steps until the engine has the slides that show the time, and paused has them loaded (a
  // minute at most), so that no slide is skipped however fast the clock runs; false when they
  // never come.
  bool WaitForSlides() {
    for (int I = 0; I < 12000; ++I) {
      Step();
      if (Engine->Slides->Covers(Engine->SharedTime()) && Engine->AreSlidesReady()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  TRef<TVykEngine> Engine;
  TSteppedClock* Clock = nullptr;

 private:
  TEngineMusicFactory FSavedMusic;
  TEngineLoaderFactory FSavedLoader;
};

}  // namespace viewerbench
