#pragma once
// The engine's test bench: shows written as project-tree text, a recording music player and a
// scripted slide loader behind the engine's seams, and a fixture with the application, the
// engine (no screen unless a test opens one) and the events it posted.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "appframe/AppFixture.h"
#include "appframe/AppPostman.h"
#include "foundation/FileStream.h"
#include "foundation/Locks.h"
#include "foundation/TextConv.h"
#include "imaging/Imaging.h"
#include "objects/DrawContainer.h"
#include "objects/Objects.h"
#include "objects/SlideProducer.h"
#include "show/FileAccessor.h"
#include "show/FileSource.h"
#include "show/Show.h"
#include "show/ShowTreeText.h"
#include "show/VykSource.h"
#include "viewer/DrawController.h"
#include "viewer/EngineSeams.h"
#include "viewer/DrawController.h"
#include "viewer/RootItem.h"
#include "viewer/VykEngine.h"

namespace engine_fixtures {

// Runs Work on a thread of its own while another thread holds Lock, as the slide loader does
// while it makes a slide; true when Work ended before the holder let go (it waits 30 s for it).
inline bool EndsWhileLockIsHeld(TCriticalSection& Lock, const std::function<void()>& Work) {
  TRef<TEvent> Held = MakeRef<TEvent>(), Release = MakeRef<TEvent>(), Done = MakeRef<TEvent>();
  std::thread Holder([&] {
    TEnterGuard<TCriticalSection> Hold(Lock);
    Held->SetEvent();
    Release->WaitFor(60000);
  });
  Held->WaitFor(60000);
  std::thread Worker([&] {
    Work();
    Done->SetEvent();
  });
  const bool Ended = Done->WaitFor(30000);
  Release->SetEvent();
  Holder.join();
  Worker.join();
  return Ended;
}

// One slide of a test show: its end (ms), lines for its section, objects inside its root.
struct TSlideDef {
  TSlideDef(int End, std::string Lines = "", std::string Body = "")
      : End(End), Lines(std::move(Lines)), Body(std::move(Body)) {}
  int End = 0;
  std::string Lines;
  std::string Body;
};

// A show of Slides with transitions of TransitionMs; MainLines go into "Main" (which turns
// "opt_pausewheninactive" off unless it names it).
inline std::string EngineShow(const std::vector<TSlideDef>& Slides, std::string MainLines = "",
                              int TransitionMs = 1000) {
  if (MainLines.find("opt_pausewheninactive") == std::string::npos) MainLines += "opt_pausewheninactive=0\n";
  std::string S = "[Main]\n" + MainLines + "[Times]\nopt_slidescount=" + std::to_string(Slides.size()) + "\n";
  for (size_t I = 0; I < Slides.size(); ++I)
    S += "opt_synchpos" + std::to_string(I + 1) + "=" + std::to_string(Slides[I].End) + "\n";
  for (size_t I = 0; I < Slides.size(); ++I)
    S += "[Slide" + std::to_string(I + 1) + "]\n" + Slides[I].Lines +
         "object TheEffect:AnEffect\nref=dissolve\ntime=" + std::to_string(TransitionMs) +
         "\nend\nobject Container:Root\nGUID={root" + std::to_string(I + 1) + "}\n" + Slides[I].Body + "end\n";
  return S;
}

// An object of the slide tree.
inline std::string EngineObj(const std::string& Name, const std::string& Type, const std::string& Lines) {
  return "object " + Name + ":" + Type + "\nGUID={" + Name + "}\n" + Lines + "end\n";
}

// The music player the engine sees: a clock the test sets, a ready flag, and every call.
class TRecordingMusic : public TEngineMusic {
 public:
  explicit TRecordingMusic(TVykSource* Source) : FSource(ShareRef(Source)) {}
  void Start() override { Started = true; }
  void SetPlaying(bool Play) override {
    Playing.push_back(Play);
    // The player's thread started its clock before the engine read it.
    if (Play) Now += AheadOnPlay;
  }
  void SetTime(double Time, double Limit) override {
    SetTimes.emplace_back(Time, Limit);
    if (Time > -2147483647.0) Now = Time;
    if (Limit >= 0) Limit_ = Limit;
  }
  double GetTime() override { return Now; }
  float GetVolume() override { return Vol; }
  void SetVolume(float V) override {
    Volumes.push_back(V);
    Vol = V;
  }
  bool Ready() override { return IsReady; }
  double RequestedLimit() override { return Limit_; }
  TVykSource* Source() override { return FSource.Get(); }
  void HandOver(TKillThread*) override { HandedOver = true; }

  bool Started = false;
  bool HandedOver = false;
  bool IsReady = true;
  double Now = 0;
  double AheadOnPlay = 0;
  double Limit_ = 0;
  float Vol = 1;
  std::vector<bool> Playing;
  std::vector<std::pair<double, double>> SetTimes;
  std::vector<float> Volumes;

 private:
  TRef<TVykSource> FSource;
};

// A loader that builds only the sets a test asks for, with the producer a real loader has.
class TFakeLoader : public TEngineLoader {
 public:
  TFakeLoader(TVykSource* Source, TVykDrawController* Controller, TSlideCache::TProducedEvent OnSlideLoaded,
              double StartTime)
      : FSource(Source), OnSlideLoaded(OnSlideLoaded) {
    Time = MakeRef<TTiming>(StartTime);
    FProducer = MakeRef<TSlideProducer>(Source, false, TGetEffectResourceMethod());
    const TRect V = Controller->GetViewRect();
    FProducer->SetViewParams({std::max(V.Right - V.Left, 10), std::max(V.Bottom - V.Top, 10)}, 100, 100, false);
    FProducer->CurrentTiming = Time;
  }
  void Dispose() override {
    FProducer = nullptr;
    FSource = nullptr;
    TEngineLoader::Dispose();
  }
  void SetTime(double T) override {
    Times.push_back(T);
    Time->SetTime(T);
  }
  double GetTime() override { return Time->GetTime(); }
  int32_t WindowSize() override { return Window; }
  void SetCoverFlag(bool Value) override { Cover = Value; }
  TSlideProducer* Producer() override { return FProducer.Get(); }
  const void* SetOwner() override { return this; }
  void Stop() override { Stopped = true; }
  void Wake() override { ++Wakes; }
  void HandOver(TKillThread*) override { HandedOver = true; }

  // A set of the slides Indexes, carrying Owner (this loader by default), each built as the
  // loader thread builds them (OnSlideLoaded).
  TRef<TSlidesCache> MakeSet(const std::vector<int32_t>& Indexes, const void* Owner = nullptr) {
    auto* O = reinterpret_cast<TVykSlideLoader*>(const_cast<void*>(Owner ? Owner : static_cast<const void*>(this)));
    TRef<TSlidesCache> S = MakeRef<TSlidesCache>(O);
    for (int32_t I : Indexes) {
      TRef<TDrawContainer> C = FProducer->Produce(I);
      if (OnSlideLoaded) OnSlideLoaded(nullptr, C.Get());
      TDrawContainer* P = C.Detach();
      S->Append(&P, 1, false);
    }
    return S;
  }

  TRef<TTiming> Time;
  // Every time the engine set.
  std::vector<double> Times;
  int32_t Window = 3;
  bool Cover = false;
  bool Stopped = false;
  int32_t Wakes = 0;
  bool HandedOver = false;

 private:
  TRef<TVykSource> FSource;
  TRef<TSlideProducer> FProducer;
  TSlideCache::TProducedEvent OnSlideLoaded;
};

// The engine factories a test replaced, to put back when it ends.
struct TSavedEngineFactories {
  TEngineMusicFactory Music;
  TEngineLoaderFactory Loader;
  void Restore() {
    SetEngineMusicFactory(std::move(Music));
    SetEngineLoaderFactory(std::move(Loader));
  }
};

// Makes every engine's music player record (*Last is the last one made) and its loaders fakes
// that build only the sets a test delivers.
inline TSavedEngineFactories UseRecordingEngineParts(TRecordingMusic** Last) {
  TSavedEngineFactories Saved;
  Saved.Music = SetEngineMusicFactory([Last](TVykSource* S) {
    TRef<TRecordingMusic> M = MakeRef<TRecordingMusic>(S);
    *Last = M.Get();
    return TRef<TEngineMusic>(M.Detach());
  });
  Saved.Loader = SetEngineLoaderFactory(
      [](TVykSource* S, TVykDrawController* C, TGetEffectResourceMethod, TSlideCache::TProducedEvent Loaded,
         TVykSlideLoader::TSlidesReadyEvent, double Start, int32_t) {
        return TRef<TEngineLoader>(MakeRef<TFakeLoader>(S, C, Loaded, Start).Detach());
      });
  return Saved;
}

// What the engine told the viewer.
struct TEngineEvents {
  struct TEvent {
    int32_t Code;
    std::vector<int64_t> Ints;
    bool HasText;
    std::u16string Text;
    bool HasData;
  };
  std::vector<TEvent> Events;
  std::vector<std::vector<int64_t>> Positions;  // position, duration, ended
  int32_t FirstFrames = 0;
  int32_t Repaints = 0;
  void Event(TCustomVykEngine*, TVykEventData* D) {
    auto* Text = dynamic_cast<TStrValue*>(D->Data);
    Events.push_back({D->Code, D->Ints, Text != nullptr, Text ? Text->Value : u"", D->Data != nullptr});
  }
  void Position(TCustomVykEngine*, int64_t P, int32_t Duration, bool Ended) {
    Positions.push_back({P, Duration, Ended ? 1 : 0});
  }
  void FirstFrame(TCustomVykEngine*) { ++FirstFrames; }
  void Repaint(TCustomVykEngine*) { ++Repaints; }
  std::vector<TEvent> OfCode(int32_t Code) const {
    std::vector<TEvent> R;
    for (const TEvent& E : Events)
      if (E.Code == Code) R.push_back(E);
    return R;
  }
  void Clear() {
    Events.clear();
    Positions.clear();
    FirstFrames = 0;
    Repaints = 0;
  }
};

// The application, the show layers and an engine (paused, no screen, a 1920 x 1080 view)
// whose loaders are fakes and whose music players record.
class TEngineTest : public TAppTest {
 protected:
  void SetUp() override {
    TAppTest::SetUp();
    InitializeFileStreams();
    InitializeImaging();
    InitializeShow();
    InitializeObjects();
    InitializeAppPostman();
    FSavedMusic = SetEngineMusicFactory([this](TVykSource* S) {
      TRef<TRecordingMusic> M = MakeRef<TRecordingMusic>(S);
      Musics.push_back(M.Get());
      return TRef<TEngineMusic>(M.Detach());
    });
    FSavedLoader = SetEngineLoaderFactory(
        [this](TVykSource* S, TVykDrawController* C, TGetEffectResourceMethod, TSlideCache::TProducedEvent Loaded,
               TVykSlideLoader::TSlidesReadyEvent, double Start, int32_t) {
          TRef<TFakeLoader> L = MakeRef<TFakeLoader>(S, C, Loaded, Start);
          Loaders.push_back(L.Get());
          return TRef<TEngineLoader>(L.Detach());
        });
    MakeEngine(nullptr);
  }
  void TearDown() override {
    Engine = nullptr;
    App->ProcessAll();
    SetEngineMusicFactory(std::move(FSavedMusic));
    SetEngineLoaderFactory(std::move(FSavedLoader));
    FinalizeAppPostman();
    FinalizeObjects();
    TAppTest::TearDown();
  }
 public:
  void MakeEngine(T3DScreen* Screen) {
    Engine = nullptr;
    Engine = MakeRef<TVykEngine>(Screen, true, false);
    Engine->DrawController->SetViewRect(ViewRect);
    Engine->PlayerMode = true;
    Engine->OnEvent = MakeMethod<&TEngineEvents::Event>(&Events);
    Engine->OnPosition = MakeMethod<&TEngineEvents::Position>(&Events);
    Engine->OnFirstFrame = MakeMethod<&TEngineEvents::FirstFrame>(&Events);
    Engine->OnRepaint = MakeMethod<&TEngineEvents::Repaint>(&Events);
  }
  // Opens Text at Time as the viewer does (paused, the tree and the accessor handed over).
  void Open(const std::string& Text, double Time = 0) {
    TRef<TFileAccessor> Accessor = MakeRef<TFileAccessor>(MakeRef<TRealFileSource>().Get());
    Engine->SetPauseEvent(true);
    Engine->OpenShow(Accessor.Detach(), ShowTreeOf(Text).Detach(), true, true, Time);
    App->ProcessAll();
  }
  TFakeLoader* Loader() { return static_cast<TFakeLoader*>(Engine->Loader.Get()); }
  TRecordingMusic* Music() { return static_cast<TRecordingMusic*>(Engine->Music.Get()); }
  // Hands the engine a set of Indexes from its loader.
  void Deliver(const std::vector<int32_t>& Indexes) {
    TRef<TSlidesCache> S = Loader()->MakeSet(Indexes);
    Engine->OnSlidesReady(S.Get());
  }
  // One step as the viewer runs it, then the posted events.
  void Step() {
    Engine->Paint(false);
    App->ProcessAll();
  }

  TRect ViewRect{0, 0, 1920, 1080};
  TRef<TVykEngine> Engine;
  TEngineEvents Events;
  std::vector<TRecordingMusic*> Musics;
  std::vector<TFakeLoader*> Loaders;

 private:
  TEngineMusicFactory FSavedMusic;
  TEngineLoaderFactory FSavedLoader;
};

}  // namespace engine_fixtures
