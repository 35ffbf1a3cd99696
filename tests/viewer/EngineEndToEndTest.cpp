// A show played end to end on the headless GL device: the real slide loader builds the slides
// of a three-slide show with dissolves while the engine steps on a music clock driven in 16 ms
// steps; the frame read back at a time equals the frame of the same show opened there. The
// engine closed while the loader's worker is in a turn (held there by the loader's seam), and
// the worker at rest while the engine is paused. A looping show with videos played for many
// loops faster than real time keeps the same objects alive, class by class, loop after loop.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "foundation/Monitor.h"
#include "foundation/RefObject.h"
#include "imaging/Bitmap.h"
#include "imaging/Image.h"
#include "imaging/PixelFormat.h"
#include "media/Media.h"
#include "device3d/Texture3D.h"
#include "scene/Drawer3D.h"
#include "scene/YUVTexture.h"
#include "support/ToolScript.h"
#include "support/scene/SceneGLSupport.h"
#include "text/freetype/FontFixture.h"
#include "viewer/DrawController.h"
#include "viewer/EngineFixture.h"
#include "viewer/VykSlideLoader.h"

namespace engineendtoend {

using engine_fixtures::EngineObj;
using engine_fixtures::EngineShow;

constexpr int32_t W = 160, H = 90;

// Three slides of boxes in three colours, 1500 ms each, 1000 ms dissolves between them.
std::string ThreeSlides() {
  auto Box = [](const char* Color) {
    return EngineObj("B", "Box", std::string("Size=1920,1080\nFitMode=None\nColor1=") + Color + "\n");
  };
  return EngineShow({{1500, "", Box("#FF0000")}, {3000, "", Box("#00FF00")}, {4500, "", Box("#0000FF")}},
                    "opt_repeat=stop\nopt_scr_width=1920\nopt_scr_height=1080\n", 1000);
}

class EngineEndToEnd : public engine_fixtures::TEngineTest {
 protected:
  void SetUp() override {
    TEngineTest::SetUp();
    GL.Open(W, H);
    // The real loader: its thread builds the slides.
    SetEngineLoaderFactory({});
    ViewRect = {0, 0, W, H};
    MakeEngine(GL.Screen.Get());
  }
  void TearDown() override {
    if (Engine) Engine->TerminateAndWait();
    Engine = nullptr;
    // A loader that was building a slide when its engine went (slowly on a busy machine: its
    // engine's kill thread waits a second for it, then lets it end by itself) ends once that
    // slide is made. Waited for, so that no worker of this test still runs in the next one or
    // while the program ends (its static objects going under the worker, which the leak checker
    // then reports, as it did an allocation of a media library).
    bool LoadersEnded = false;
    for (int I = 0; I < 6000 && !(LoadersEnded = LiveObjectsByClass().count("TVykSlideLoader") == 0); ++I)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(LoadersEnded) << "a slide loader still runs a minute after its engine went";
    if (WatchingLoader) SetSlideLoaderSeam({});
    App->ProcessAll();
    GL.TearDown();
    TEngineTest::TearDown();
  }
  // Steps until the engine has the slides that show the time, and paused has them loaded (a
  // minute at most): playing, the engine counts whatever slides it has ready, so the time they
  // cover is asked for too, however fast the clock runs.
  bool WaitForSlides() {
    for (int I = 0; I < 6000; ++I) {
      Step();
      if (Engine->Slides->Covers(Engine->SharedTime()) && Engine->AreSlidesReady()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // The current frame, read back as ARGB words.
  std::vector<uint32_t> Frame() {
    TRef<TImage> I = Engine->RenderImage(Engine->Entries(), 0, Engine->Slides ? Engine->Slides->Count() : 0);
    std::vector<uint32_t> Px;
    if (!I) return Px;
    TBitmap* B = I->GetBitmap();
    std::vector<TFColorA> Row(static_cast<size_t>(B->Width()));
    std::vector<TFColor> Row24(static_cast<size_t>(B->Width()));
    for (int32_t Y = 0; Y < B->Height(); ++Y) {
      if (B->PixelFormat()->BytesPerPixel == 3) {
        B->GetPixels24(Row24, 0, 0, Y, B->Width());
        for (const TFColor& P : Row24) Px.push_back(uint32_t{P.R} << 16 | uint32_t{P.G} << 8 | P.B);
      } else {
        B->GetPixels32(Row, 0, 0, Y, B->Width());
        for (const TFColorA& P : Row) Px.push_back(uint32_t{P.R} << 16 | uint32_t{P.G} << 8 | P.B);
      }
    }
    return Px;
  }
  static int MaxDifference(const std::vector<uint32_t>& A, const std::vector<uint32_t>& B) {
    if (A.size() != B.size() || A.empty()) return 1000;
    int Max = 0;
    for (size_t I = 0; I < A.size(); ++I)
      for (int S = 0; S < 24; S += 8)
        Max = std::max(Max, std::abs(static_cast<int>((A[I] >> S) & 255) - static_cast<int>((B[I] >> S) & 255)));
    return Max;
  }

  // Plays on in steps of 40 ms of the music clock to Time; false when the loader stopped
  // delivering slides.
  bool PlayTo(double Time) {
    while (Music()->Now < Time) {
      Music()->Now += 40;
      if (!WaitForSlides()) return false;
    }
    return true;
  }
  // The show's time once the music's clock has stood long enough for the engine's smoothed
  // clock to come to rest on it. Read straight after PlayTo, the smoothed time depends on how
  // many steps a busy machine took to make the slides ready at each 40 ms of the music (a step
  // at an unchanged music time counts as a short frame).
  double RestingTime() {
    double Last = Engine->SharedTime();
    for (int I = 0, Same = 0; I < 2000 && Same < 5; ++I) {
      Step();
      const double Now = Engine->SharedTime();
      Same = std::abs(Now - Last) < 0.01 ? Same + 1 : 0;
      Last = Now;
    }
    return Last;
  }
  // A video's device texture gets the object of its level's surface when a frame is first
  // copied into it: which of a video's textures have had a frame depends on how many frames it
  // showed and where the decoder put them, which a busy machine changes. Every video texture
  // alive is given its surface, so that the counts of two moments are of the same state (and a
  // surface kept beyond its texture still shows).
  void GiveVideoTexturesTheirSurfaces() {
    T3DDrawer* Drawer = Engine->DrawController->Drawer.Get();
    if (!Drawer || !Drawer->YUVImages) return;
    Drawer->YUVImages->ForEach([](T3DYUV* Image) {
      TMonitorGuard M(*Image);
      for (uint8_t P = 0; P <= 4; ++P)
        if (TYUVPlaneTexture* Plane = Image->PlaneAt(P))
          if (T3DTexture* T = Plane->GetTexture()) T->GetSurface(0);
    });
  }
  // The live objects by class once the clock stands and the threads are done (the decoders'
  // workers idle, the objects of dropped slides gone, their workers ended): read when the count
  // of live objects came out the same five times 10 ms apart, stepping between, with the loader
  // at rest and no stopped worker left; again until it equals Expected, when given (a minute at
  // most).
  std::map<std::string, int> SettledLiveObjects(const std::map<std::string, int>& Expected = {}) {
    std::map<std::string, int> Classes;
    GiveVideoTexturesTheirSurfaces();
    int Last = LiveObjectCount(), Same = 0;
    for (int I = 0; I < 6000; ++I) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      Step();
      GiveVideoTexturesTheirSurfaces();
      const int Now = LiveObjectCount();
      // A slide the loader is still building (slowly on a busy machine) can keep the count
      // the same for a while: the loader must be resting, for this time, too. So can a dropped
      // slide's video: its decoder goes with its worker, which ends on its own thread (at a
      // lowered priority, starved on a busy machine): no stopped worker may be left either.
      Same = Now == Last && LoaderAtRest() && EndingActiveThreadCount() == 0 ? Same + 1 : 0;
      Last = Now;
      if (Same < 5) continue;
      Classes = LiveObjectsByClass();
      if (Expected.empty() || Classes == Expected) break;
      Same = 0;
    }
    return Classes;
  }

  // The loader's worker rests until woken with every slide of the engine's time made. A rest
  // heard before is no answer once the time moved on: the time wakes the worker, which then
  // builds its next slide (for long on a busy machine) without passing a seam point until that
  // slide is done. So the seam WatchLoaderRest installs notes the time of each rest until woken
  // at which the worker's slides are all there (NaN for any other point), and the rest counts
  // only while the engine's time is still that one.
  std::atomic<double> LoaderRestedAt{std::nan("")};
  bool WatchingLoader = false;
  bool LoaderAtRest() { return !WatchingLoader || LoaderRestedAt.load() == Engine->SharedTime(); }
  void WatchLoaderRest() {
    WatchingLoader = true;
    SetSlideLoaderSeam([this](TVykSlideLoader* Loader, TLoaderPoint P, uint32_t RestMs) {
      double At = std::nan("");
      // On the worker's thread, which owns the cache. The time read now, not the one its turn
      // began with: a time set since has woken it again already, and counts only when the
      // slides it has are those of that time too.
      if (P == TLoaderPoint::Rest && RestMs == InfiniteWait) {
        const double Time = Loader->GetTime();
        if (Loader->Cache->Settled(Time)) At = Time;
      }
      LoaderRestedAt = At;
    });
  }

  // The GL screen of the test (the scene tests' headless device).
  scenegl_support::TSceneGLScreen GL;
};

// Holds the first loader turn that reaches HoldAt until the test releases it, and hears what
// the loader's seam reports meanwhile.
class TTurnHold {
 public:
  explicit TTurnHold(TLoaderPoint HoldAt) : FHoldAt(HoldAt) {
    FSaved = SetSlideLoaderSeam([this](TVykSlideLoader*, TLoaderPoint P, uint32_t) { Seen(P); });
  }
  ~TTurnHold() {
    Release();
    SetSlideLoaderSeam(std::move(FSaved));
  }
  // Waits (a minute at most) until Done holds under the lock.
  template <class F>
  bool WaitFor(F Done) {
    std::unique_lock<std::mutex> L(FLock);
    return FChanged.wait_for(L, std::chrono::minutes(1), [&] { return Done(); });
  }
  void Release() { Set(Released); }
  void Set(bool& Flag) {
    {
      std::lock_guard<std::mutex> G(FLock);
      Flag = true;
    }
    FChanged.notify_all();
  }

  // Guarded by the lock.
  bool Held = false, Released = false, DetachWaited = false, TurnGoneOn = false, EngineGone = false;

 private:
  void Seen(TLoaderPoint P) {
    std::unique_lock<std::mutex> L(FLock);
    if (P == TLoaderPoint::DetachWaits) DetachWaited = true;
    if (P == TLoaderPoint::AfterEngine && Held) TurnGoneOn = true;
    if (P == FHoldAt && !Held) {
      Held = true;
      FChanged.notify_all();
      FChanged.wait(L, [this] { return Released; });
    }
    FChanged.notify_all();
  }

  const TLoaderPoint FHoldAt;
  std::mutex FLock;
  std::condition_variable FChanged;
  TSlideLoaderSeam FSaved;
};

// The engine closed and freed while the worker preloads a slide for it: the close waits for
// the preload, which finishes on the engine's drawer still there (ASan reports a use of the
// freed draw controller otherwise).
TEST_F(EngineEndToEnd, ClosingWhileTheLoaderPreloadsForTheEngineWaitsForThePreload) {
  TTurnHold Hold(TLoaderPoint::InEngine);
  Open(ThreeSlides(), 0);
  ASSERT_TRUE(Hold.WaitFor([&] { return Hold.Held; }));
  // Released once the close waits for the worker, or else once the engine is gone.
  std::thread Releaser([&] {
    Hold.WaitFor([&] { return Hold.DetachWaited || Hold.EngineGone; });
    Hold.Release();
  });
  Engine->TerminateAndWait();
  Engine = nullptr;
  Hold.Set(Hold.EngineGone);
  Releaser.join();
  ASSERT_TRUE(Hold.WaitFor([&] { return Hold.TurnGoneOn; }));
  EXPECT_TRUE(Hold.DetachWaited) << "the close waited for the preload in progress";
}

// The first slide the worker preloads, before any frame was drawn, already has the frame's view
// to make its transition for: the slides' rectangle in the 160 x 90 view.
TEST_F(EngineEndToEnd, TheLoaderGivesTheDrawerTheFramesViewBeforeItPreloads) {
  TTurnHold Hold(TLoaderPoint::InEngine);
  Open(ThreeSlides(), 0);
  ASSERT_TRUE(Hold.WaitFor([&] { return Hold.Held; }));
  const TRect R = Engine->DrawController->Drawer->FrameViewRect();
  EXPECT_EQ(std::vector<int32_t>({R.Left, R.Top, R.Right, R.Bottom}), std::vector<int32_t>({0, 0, W, H}));
  Hold.Release();
}

// A turn held before it reaches the engine until the engine is freed (its kill thread gave up
// waiting for the worker): the slide it made goes to no engine.
TEST_F(EngineEndToEnd, ALoaderTurnThatOutlastsTheEngineReachesNothingOfIt) {
  TRef<TVykSlideLoader> Real;
  SetEngineLoaderFactory([&](TVykSource* S, TVykDrawController* C, TGetEffectResourceMethod V,
                             TSlideCache::TProducedEvent Loaded, TVykSlideLoader::TSlidesReadyEvent Ready,
                             double Start, int32_t Window) {
    Real = TVykSlideLoader::Create(S, true, C, V, Loaded, Ready, Start, Window);
    return TRef<TEngineLoader>(MakeRef<TVykLoaderAdapter>(Real).Detach());
  });
  MakeEngine(GL.Screen.Get());
  TTurnHold Hold(TLoaderPoint::BeforeEngine);
  Open(ThreeSlides(), 0);
  ASSERT_TRUE(Hold.WaitFor([&] { return Hold.Held; }));
  Engine->TerminateAndWait();
  Engine = nullptr;
  EXPECT_FALSE(Hold.DetachWaited) << "nothing of the engine was in use";
  Hold.Release();
  ASSERT_TRUE(Hold.WaitFor([&] { return Hold.TurnGoneOn; }));
  Real->WaitWhileRunning();
  Real = nullptr;
}

// Paused, the worker makes the slides for the time and then rests until woken: steps of the
// paused engine and an unchanged view do not wake it; a new time does.
TEST_F(EngineEndToEnd, ThePausedLoaderRestsUntilTheTimeChanges) {
  std::mutex Lock;
  std::condition_variable Changed;
  std::vector<uint32_t> Rests;
  TSlideLoaderSeam Saved = SetSlideLoaderSeam([&](TVykSlideLoader*, TLoaderPoint P, uint32_t Ms) {
    if (P != TLoaderPoint::Rest) return;
    std::lock_guard<std::mutex> G(Lock);
    Rests.push_back(Ms);
    Changed.notify_all();
  });
  // Rests so far, once there are more than After and the last is one until woken.
  const auto Settled = [&](size_t After) {
    std::unique_lock<std::mutex> L(Lock);
    EXPECT_TRUE(Changed.wait_for(L, std::chrono::minutes(1), [&] {
      return Rests.size() > After && Rests.back() == InfiniteWait;
    })) << "the worker did not settle";
    return Rests.size();
  };
  Open(ThreeSlides(), 0);
  ASSERT_TRUE(WaitForSlides());
  const size_t First = Settled(0);
  for (int I = 0; I < 20; ++I) Step();
  Engine->SetViewRect(ViewRect);
  Engine->SetPosition(2000);
  Step();
  const size_t Second = Settled(First);
  ASSERT_TRUE(WaitForSlides());
  Engine->TerminateAndWait();
  SetSlideLoaderSeam(std::move(Saved));
  std::lock_guard<std::mutex> G(Lock);
  // The slides for the new time are made in turns of their own, each followed by a short
  // pause; an extra rest until woken among them would be a turn nothing asked for.
  for (size_t I = First; I + 1 < Second; ++I) EXPECT_EQ(Rests[I], TVykSlideLoader::TurnPause) << I;
  EXPECT_EQ(Rests.size(), Second) << "no turn after the last one rested";
}

TEST_F(EngineEndToEnd, PlayedFrameEqualsTheShowOpenedThere) {
  Open(ThreeSlides(), 0);
  ASSERT_TRUE(WaitForSlides());
  Engine->SetPauseEvent(false);
  // The music clock runs in 16 ms steps; the engine follows it to the end of the show.
  std::vector<uint32_t> At2000;
  double Time2000 = -1;
  for (double T = 0; T <= 5000; T += 16) {
    Music()->Now = T;
    Step();
    for (int Wait = 0; Wait < 500 && !Engine->HasSlidesForTime(); ++Wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      Step();
    }
    if (Time2000 < 0 && Engine->GetTime() >= 2000) {
      Engine->SetPauseEvent(true);
      Step();
      Time2000 = Engine->GetTime();
      At2000 = Frame();
      Engine->SetPauseEvent(false);
      Step();
    }
  }
  ASSERT_NEAR(Time2000, 2000, 50);
  ASSERT_FALSE(At2000.empty());
  // Half way through the dissolve from red to green.
  const uint32_t Mid = At2000[static_cast<size_t>(H / 2) * W + W / 2];
  EXPECT_NEAR(static_cast<int>(Mid >> 16 & 255), 128, 20) << std::hex << Mid;
  EXPECT_NEAR(static_cast<int>(Mid >> 8 & 255), 128, 20) << std::hex << Mid;
  ASSERT_FALSE(Events.Positions.empty());
  EXPECT_EQ(Events.Positions.back()[0], 4500) << "the show played to its end";
  int Ended = 0;
  for (const auto& P : Events.Positions) Ended += P[2] == 1 && P[0] == 4500 && P[1] == 4500;
  EXPECT_EQ(Ended, 1) << "one report of the end";

  // The same show opened at that time draws the same frame.
  MakeEngine(GL.Screen.Get());
  Open(ThreeSlides(), Time2000);
  ASSERT_TRUE(WaitForSlides());
  Step();
  EXPECT_LE(MaxDifference(Frame(), At2000), 1);
}

// A news ticker of 700 characters at 8 % of a 720-pixel slide, on slide 2 of 3: its line at
// that size is wider than the text layer renders. The loader builds slide 2 at once, and the
// show still plays to its end.
TEST_F(EngineEndToEnd, AShowWithAWideTickerPlaysToItsEnd) {
  fontfix::StartFonts();
  ViewRect = {0, 0, 1280, 720};
  MakeEngine(GL.Screen.Get());
  std::string Line;
  while (Line.size() < 700) Line += "Breaking news: markets rally as the weather holds; ";
  Line.resize(700);
  auto Box = [](const char* Color) {
    return EngineObj("B", "Box", std::string("Size=1280,720\nFitMode=None\nColor1=") + Color + "\n");
  };
  const std::string Ticker = EngineObj("T", "Text",
                                       "Text=" + Line + "\nFontName=DejaVu Sans\nShadowEnable=0\n"
                                       "object K:KeyPoint\nTime=0\nScaleX=8\nScaleY=8\nend\n");
  Open(EngineShow({{2000, "", Box("#FF0000")}, {4000, "", Box("#00FF00") + Ticker}, {6000, "", Box("#0000FF")}},
                  "opt_repeat=stop\nopt_scr_width=1280\nopt_scr_height=720\n", 500),
       0);
  ASSERT_TRUE(WaitForSlides());
  Engine->SetPauseEvent(false);
  bool Stalled = false;
  for (double T = 0; T <= 6500 && !Stalled; T += 50) {
    Music()->Now = T;
    Step();
    int Wait = 0;
    for (; Wait < 1000 && !Engine->HasSlidesForTime(); ++Wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      Step();
    }
    Stalled = Wait == 1000;
  }
  EXPECT_FALSE(Stalled) << "the loader stopped delivering slides";
  ASSERT_FALSE(Events.Positions.empty());
  EXPECT_EQ(Events.Positions.back()[0], 6000) << "the show played to its end";
  int Ended = 0;
  for (const auto& P : Events.Positions) Ended += P[2] == 1 && P[0] == 6000;
  EXPECT_EQ(Ended, 1) << "one report of the end";
}

// Two slides of 1000 ms with two clips each, H.264 with sound and a GIF played as video, then
// VP9 and MPEG-4 part 2, with dissolves of 250 ms between them and from the last into the first.
std::string LoopingVideos(const std::string& Clips) {
  auto Video = [&](const std::string& Name, const std::string& File, const char* Place) {
    return EngineObj(Name, "Video",
                     "FileName=" + Clips + "/" + File + "\nDuration=1250\nSize=960,540\nFitMode=None\n"
                     "object K:KeyPoint\nTime=0\nPosition=" + Place + "\nend\n");
  };
  return EngineShow({{1000, "", Video("A", "h264.mp4", "-25,0") + Video("B", "anim.gif", "25,0")},
                     {2000, "", Video("C", "vp9.webm", "-25,0") + Video("D", "mpeg4.avi", "25,0")}},
                    "opt_repeat=repeat\nopt_scr_width=1920\nopt_scr_height=1080\n", 250);
}

// The classes whose counts differ, "<class>: <before> -> <after>" a line.
std::string ClassDifference(const std::map<std::string, int>& A, const std::map<std::string, int>& B) {
  std::ostringstream S;
  auto CountIn = [](const std::map<std::string, int>& M, const std::string& Name) {
    const auto I = M.find(Name);
    return I == M.end() ? 0 : I->second;
  };
  std::map<std::string, int> All = A;
  All.insert(B.begin(), B.end());
  for (const auto& [Name, Count] : All)
    if (CountIn(A, Name) != CountIn(B, Name)) S << Name << ": " << CountIn(A, Name) << " -> " << CountIn(B, Name) << "\n";
  return S.str();
}

// Every slide makes its videos' sources, decoders and workers and frees them when it goes: at
// the same show time of loops 2 and 3 (the caches of the first loops filled) and of loop 8, with
// the clock standing and the threads done, the same objects are alive. The early count is the
// one two loops in a row agree on: a count read while a dropped slide's objects were still
// going is read again a loop later.
TEST_F(EngineEndToEnd, ALoopingShowWithVideosKeepsTheSameObjectsAliveLoopAfterLoop) {
  InitializeMedia();
  WatchLoaderRest();
  constexpr double LoopMs = 2000, Middle = 500;
  Open(LoopingVideos(ToolScriptOutput("make_loop_videos.py", {"160", "90", "2"})), 0);
  ASSERT_TRUE(WaitForSlides());
  Engine->SetPauseEvent(false);
  std::map<std::string, int> Before, Early;
  double EarlyTime = 0;
  int Loop = 2;
  for (;; ++Loop) {
    ASSERT_TRUE(PlayTo(Loop * LoopMs + Middle));
    EarlyTime = RestingTime();
    Early = SettledLiveObjects();
    if (Loop > 2 && Early == Before) break;
    ASSERT_LT(Loop, 6) << "no two loops in a row kept the same objects alive:\n" << ClassDifference(Before, Early);
    Before = Early;
  }
  ASSERT_GE(Early.count("TVykVideoExtractor") ? Early.at("TVykVideoExtractor") : 0, 2)
      << "the first slide's two videos play";
  ASSERT_TRUE(PlayTo((Loop + 5) * LoopMs + Middle));
  // The engine's clock follows the music's through the loops: it rests five loops on.
  EXPECT_NEAR(RestingTime() - EarlyTime, 5 * LoopMs, 20);
  const std::map<std::string, int> Late = SettledLiveObjects(Early);
  EXPECT_TRUE(Early == Late) << ClassDifference(Early, Late);
}

}  // namespace engineendtoend
