#pragma once
// The engine of the viewer benchmarks that pace a show themselves: the real slide loader, and
// a music clock whose time the benchmark puts into Now (every other call of the music player
// does nothing). The engine factories are put back and the engine closed when it goes.
#include <cstdint>
#include <string>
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

// A music clock the benchmark moves; never allocates.
class TSteppedClock final : public TEngineMusic {
 public:
  explicit TSteppedClock(TVykSource* Source) : FSource(ShareRef(Source)) {}
  void Dispose() override {
    FSource = nullptr;
    TEngineMusic::Dispose();
  }
  void Start() override {}
  void SetPlaying(bool) override {}
  void SetTime(double Time, double Limit) override {
    if (Time > -2147483647.0) Now = Time;
    if (Limit >= 0) FLimit = Limit;
  }
  double GetTime() override { return Now; }
  float GetVolume() override { return 1; }
  void SetVolume(float) override {}
  bool Ready() override { return true; }
  double RequestedLimit() override { return FLimit; }
  TVykSource* Source() override { return FSource.Get(); }
  void HandOver(TKillThread*) override {}

  double Now = 0;

 private:
  double FLimit = 0;
  TRef<TVykSource> FSource;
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

  TRef<TVykEngine> Engine;
  TSteppedClock* Clock = nullptr;

 private:
  TEngineMusicFactory FSavedMusic;
  TEngineLoaderFactory FSavedLoader;
};

}  // namespace viewerbench
