// The play loop playing a 1920 x 1080 show of photo slides on a kind-1 form of the headless
// backend (llvmpipe) in the show viewer: each slide holds ten JPEG photos and ten boxes, and
// every 2 s a transition (dissolve and push in turn) leads to the next. The animator's ticks
// repaint the viewer, which runs one engine step inside the 3D panel's paint and presents the
// frame; a music clock that follows the wall clock (as a silent player's does) gives the show
// time.
//
// BM_PlayLoopFrameTime plays 20 s with the present's pacing sleep left out, so each turn that
// draws draws as fast as it can (a turn whose frame would not change, between transitions,
// presents nothing, rests out the interval and is not counted). Reported: "fps" (frames drawn
// per second), "frame_p50_ms",
// "frame_p99_ms", and "ratio" / "p50_ratio": our frames' total (median) time over that of a
// bare frame drawing the same twenty textured quads on the same context and reading the frame
// back as the headless present does.
//
// BM_PlayLoopPacing plays 60 s paced as the program is (the screen sleeps out the interval at
// each present). Over the intervals between the times handed to the ticks: "p50_rel",
// "p99_rel", "stddev_rel" (relative to Interval), "dropped" (intervals above 1.5 x Interval),
// "resyncs" (turns that re-anchored the time), and each figure's ratio against a bare loop
// that sleeps out the interval and presents a cleared frame for 20 s ("p50_ratio",
// "p99_ratio", "stddev_ratio", "dropped_bare"); "ratio" is p99_ratio, the pacing's tail. A turn
// of 50 ms or more re-anchors the handed-on time, so where frames take that long every turn
// does and those figures stay 0: the "wall_" figures give the same over the wall-clock
// intervals between the ticks.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "appframe/BackendDrawForm.h"
#include "appframe/BackendFormController.h"
#include "appframe/BackendMenuServices.h"
#include "appframe/PlatformApplication.h"
#include "appframe/Screen.h"
#include "appframe/XqForm.h"
#include "appframe/wnd/headless/HeadlessWndAPI.h"
#include "bench/device3d/BareQuads.h"
#include "bench/device3d/BenchScreen.h"
#include "bench/support/Percentile.h"
#include "bench/support/TenObjectSlide.h"
#include "bench/viewer/SteppedEngine.h"
#include "bench/viewer/ViewerBenchApp.h"
#include "controls/Controls.h"
#include "controls/DrawFormServices.h"
#include "device3d/Dev3DDrawer.h"
#include "device3d/gl/GLBuiltinShaders.h"
#include "device3d/gl/GLRenderer.h"
#include "device3d/gl/GLState.h"
#include "device3d/gl/GLThread.h"
#include "foundation/IniFile.h"
#include "foundation/Tick.h"
#include "show/FileAccessor.h"
#include "show/FileSource.h"
#include "viewer/DrawController.h"
#include "viewer/EngineSeams.h"
#include "viewer/PlayAnimator.h"
#include "viewer/ShowEngine.h"
#include "viewer/VykEngine.h"
#include "viewer/VykShowViewer.h"

namespace playloopbench {

constexpr int32_t ViewW = 1920, ViewH = 1080, SlideMs = 2000, TransitionMs = 500, SlideCount = 40;
constexpr int32_t PhotoCount = 10, PhotoW = 480, PhotoH = 360, BoxW = 300, BoxH = 200;
constexpr double FrameTimeSeconds = 20, PacingSeconds = 60, BarePacingSeconds = 20;

using TSteady = std::chrono::steady_clock;

double MsSince(TSteady::time_point T0) { return std::chrono::duration<double, std::milli>(TSteady::now() - T0).count(); }

// A music clock on the wall clock, never above its limit, as a player without sound runs.
class TWallMusic final : public viewerbench::TBenchMusic {
 public:
  explicit TWallMusic(TVykSource* Source) : TBenchMusic(Source, 2147483647.0) {}
  void SetPlaying(bool Play) override {
    if (Play == FPlaying) return;
    FBase = GetTime();
    FStart = TSteady::now();
    FPlaying = Play;
  }
  void SetTime(double Time, double Limit) override {
    if (Time > -2147483647.0) {
      FBase = Time;
      FStart = TSteady::now();
    }
    if (Limit >= 0) FLimit = Limit;
  }
  double GetTime() override { return std::min(FPlaying ? FBase + MsSince(FStart) : FBase, FLimit); }

 private:
  bool FPlaying = false;
  double FBase = 0;
  TSteady::time_point FStart = TSteady::now();
};

// Where the objects of a slide sit: photos on a 5 x 2 grid, boxes between them, moved a little
// per slide (percent of the slide from its centre).
int32_t PlaceX(int32_t I, int32_t Slide) { return (I % 5) * 18 - 36 + Slide % 3; }
int32_t PlaceY(int32_t I, int32_t Slide) { return (I / 5) * 40 - 20 + Slide % 2; }

std::string SlideObject(const std::string& Name, const std::string& Type, const std::string& Lines, int32_t X,
                        int32_t Y) {
  return "object " + Name + ":" + Type + "\nGUID={" + Name + "}\n" + Lines + "object K0:KeyPoint\nTime=0\nPosition=" +
         std::to_string(X) + "," + std::to_string(Y) + "\nend\nend\n";
}

std::string ShowText(const std::vector<std::string>& Photos) {
  std::string S = "[Main]\nopt_scr_width=1920\nopt_scr_height=1080\nopt_pausewheninactive=0\n[Times]\n"
                  "opt_slidescount=" +
                  std::to_string(SlideCount) + "\n";
  for (int32_t I = 0; I < SlideCount; ++I)
    S += "opt_synchpos" + std::to_string(I + 1) + "=" + std::to_string((I + 1) * SlideMs) + "\n";
  for (int32_t Slide = 0; Slide < SlideCount; ++Slide) {
    const std::string Tag = "_" + std::to_string(Slide);
    S += "[Slide" + std::to_string(Slide + 1) + "]\nobject TheEffect:AnEffect\nref=" +
         (Slide % 2 ? "push" : "dissolve") + "\ntime=" + std::to_string(TransitionMs) +
         "\nend\nobject Container:Root\nGUID={root" + Tag + "}\n";
    for (int32_t I = 0; I < PhotoCount; ++I)
      S += SlideObject("Photo" + std::to_string(I) + Tag, "Image",
                       "ImageName=" + Photos[static_cast<size_t>((I + Slide) % PhotoCount)] + "\nSize=" +
                           std::to_string(PhotoW) + "," + std::to_string(PhotoH) + "\n",
                       PlaceX(I, Slide), PlaceY(I, Slide));
    for (int32_t I = 0; I < 10; ++I)
      S += SlideObject("Box" + std::to_string(I) + Tag, "Box",
                       "Size=" + std::to_string(BoxW) + "," + std::to_string(BoxH) +
                           "\nFitMode=None\nFillMode=5\nColor1=255,0,0\nColor2=0,0,255\nAlpha1=255\nAlpha2=128\n",
                       PlaceX(I, Slide) + 9, PlaceY(I, Slide) + 20);
    S += "end\n";
  }
  return S;
}

// The application with forms, the toolkit and the GL drawer on a 1920 x 1080 display at
// 60 Hz; the photos; the bare side's quads, texture and target.
struct TPlayWorld {
  std::string Text;
  THeadlessWndAPI* Headless = nullptr;
  barequads::TBareQuads Bare;
  GLuint BareTexture = 0, BareTarget = 0, BareFbo = 0;
  std::vector<uint32_t> ReadBack;
};

float PlayClipX(float X) { return 2 * X / ViewW - 1; }
float PlayClipY(float Y) { return 1 - 2 * Y / ViewH; }

void MakeBareSide(TPlayWorld& W) {
  std::vector<float> V;
  std::vector<uint16_t> Index;
  auto Quad = [&](float L, float T, float Wd, float Ht, float A) {
    const float Xs[6] = {L, L, L + Wd, L + Wd, L, L + Wd};
    const float Ys[6] = {T + Ht, T, T + Ht, T + Ht, T, T};
    const float Us[6] = {0, 0, 1, 1, 0, 1};
    const float Vs[6] = {1, 0, 1, 1, 0, 0};
    for (int I = 0; I < 6; ++I) {
      const float Vertex[12] = {PlayClipX(Xs[I]), PlayClipY(Ys[I]), 0, 1, Us[I], Vs[I], 0, 0, A, A, A, A};
      V.insert(V.end(), Vertex, Vertex + 12);
      Index.push_back(static_cast<uint16_t>(Index.size()));
    }
  };
  for (int32_t I = 0; I < PhotoCount; ++I) {
    const float CX = ViewW / 2.0f + PlaceX(I, 0) * ViewW / 100.0f, CY = ViewH / 2.0f + PlaceY(I, 0) * ViewH / 100.0f;
    Quad(CX - PhotoW / 2.0f, CY - PhotoH / 2.0f, PhotoW, PhotoH, 1);
  }
  for (int32_t I = 0; I < 10; ++I) {
    const float CX = ViewW / 2.0f + (PlaceX(I, 0) + 9) * ViewW / 100.0f;
    const float CY = ViewH / 2.0f + (PlaceY(I, 0) + 20) * ViewH / 100.0f;
    Quad(CX - BoxW / 2.0f, CY - BoxH / 2.0f, BoxW, BoxH, 0.75f);
  }
  W.Bare = barequads::MakeBareQuads(ShaderVSMatrix, ShaderPSTextureColor, V.data(), V.size() * 4, Index, [](GLuint P) {
    const float M[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    glUniformMatrix4fv(glGetUniformLocation(P, "v0"), 1, GL_FALSE, M);
  });
  // A photo-sized texture of a smooth pattern, with its mip levels as ours has.
  std::vector<uint32_t> Px(static_cast<size_t>(1024) * 768);
  for (int32_t Y = 0; Y < 768; ++Y)
    for (int32_t X = 0; X < 1024; ++X)
      Px[static_cast<size_t>(Y) * 1024 + X] = 0xFF000000u | (static_cast<uint32_t>(X / 4) << 16) |
                                               (static_cast<uint32_t>(Y / 3) << 8) | static_cast<uint32_t>((X + Y) / 8);
  glGenTextures(1, &W.BareTexture);
  glBindTexture(GL_TEXTURE_2D, W.BareTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1024, 768, 0, GL_BGRA, GL_UNSIGNED_BYTE, Px.data());
  glGenerateMipmap(GL_TEXTURE_2D);
  glGenTextures(1, &W.BareTarget);
  glBindTexture(GL_TEXTURE_2D, W.BareTarget);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, ViewW, ViewH, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  glGenFramebuffers(1, &W.BareFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, W.BareFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, W.BareTarget, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  W.ReadBack.resize(static_cast<size_t>(ViewW) * ViewH);
}

TPlayWorld* MakePlayWorld(std::string& Error) {
  if (!benchscreen::StartHeadlessGL(Error)) return nullptr;
  viewerbench::StartViewerApp();
  ClearFormControllerFactory();
  InitializeForms();
  InitializeBackendDrawForm();
  InitializeBackendMenuServices();
  InitializeControls();
  Release3DEngine();
  InitializeDev3DDrawer();
  auto* W = new TPlayWorld;
  W->Headless = HeadlessWndAPI();
  if (!W->Headless) {
    Error = "not on the headless backend";
    return nullptr;
  }
  W->Headless->SetDisplays({TDisplayInfo{{0, 0, ViewW, ViewH}, {0, 0, ViewW, ViewH}}});
  W->Headless->SetDisplayMode(60, 32);
  W->Headless->SetBorders({0, 0, 0, 0});
  GetScreen()->UpdateMonitors();
  try {
    std::string Template = "/tmp/vyk_playloopbench_XXXXXX";
    if (!mkdtemp(Template.data())) throw std::runtime_error("no temporary folder");
    std::vector<std::string> Photos;
    for (int32_t I = 0; I < PhotoCount; ++I) {
      Photos.push_back(Template + "/photo" + std::to_string(I) + ".jpg");
      tenobjectslide::RunConvert("-size 400x300 -seed " + std::to_string(I + 1) +
                                 " plasma:orange-navy -resize 1600x1200! -quality 90 " + Photos.back());
    }
    W->Text = ShowText(Photos);
  } catch (const std::exception& E) {
    Error = E.what();
    return nullptr;
  }
  MakeBareSide(*W);
  return W;
}

TPlayWorld* PlayWorld(std::string& Error) {
  static std::string Failure;
  static TPlayWorld* W = MakePlayWorld(Failure);
  Error = Failure;
  return W;
}

// The form with the show viewer filling it; the ticks recorded on their way to the viewer.
class TPlayRun {
 public:
  explicit TPlayRun(TPlayWorld& W) : FWorld(W) {}
  ~TPlayRun() { Close(); }

  // Shows the form, opens the show in the viewer and waits for its first slides; false with
  // Error.
  bool Open(std::string& Error) {
    FApp = PlatformApplication();
    FSavedMusic = SetEngineMusicFactory(
        [](TVykSource* Source) { return TRef<TEngineMusic>(MakeRef<TWallMusic>(Source).Detach()); });
    FSavedLoader = SetEngineLoaderFactory({});
    FFactoriesSet = true;
    ServiceFormDrawerSelection = 1;
    FServices = AllocFormServices(1, false);
    FServices->SetBounds({0, 0, ViewW, ViewH});
    FServices->SetOption(foVisible, true);
    Pump();
    FViewer = TFormComponent::Create<TVykShowViewer>(FServices->RootControl, true, true, false);
    FViewer->FitToOwner();
    FViewer->PlayerMode = true;
    if (!FViewer->Get3DScreen()) {
      Error = "the form has no GL screen";
      return false;
    }
    TRef<TIniFile> Ini = viewerbench::ProjectTreeOf(FWorld.Text);
    if (!Ini) {
      Error = "the show text does not read";
      return false;
    }
    TRef<TFileAccessor> Accessor = MakeRef<TFileAccessor>(MakeRef<TRealFileSource>().Get());
    FViewer->OpenShow(Accessor.Get(), Ini.Get(), 0);
    TVykEngine* Engine = FViewer->Engine ? FViewer->Engine->Real() : nullptr;
    if (!Engine) {
      Error = "the viewer made no engine";
      return false;
    }
    FEngine = Engine;
    if (!WaitForSlides()) {
      Error = "the engine got no slides for its start";
      return false;
    }
    // The ticks pass through the recorder on their way to the viewer.
    FViewerTick = FViewer->Animator->OnTick;
    FViewer->Animator->OnTick = MakeMethod<&TPlayRun::Tick>(this);
    return true;
  }

  // Plays for Seconds from the start of the show through the animator's loop (a repetition
  // of the benchmark starts again where the first did); false when the start never loaded.
  bool Play(double Seconds) {
    FViewer->SetPosition(0);
    if (!WaitForSlides()) return false;
    Times.clear();
    FrameMs.clear();
    WallMs.clear();
    Times.reserve(8192);
    FrameMs.reserve(8192);
    WallMs.reserve(8192);
    FSeconds = Seconds;
    FStart = TSteady::now();
    FViewer->SetPaused(false);
    while (FViewer->Animator->Running) FApp->ProcessMessages();
    FViewer->SetPaused(true);
    return true;
  }

  void Close() {
    // The viewer goes with the form, pausing the animator and releasing the engine.
    if (auto* D = dynamic_cast<TDrawFormServices*>(FServices); D && D->Form) D->Form->Free();
    FServices = nullptr;
    FViewer = nullptr;
    FEngine = nullptr;
    if (FApp) {
      FApp->ProcessAll();
      GLDrainQueues();
    }
    if (FFactoriesSet) {
      SetEngineMusicFactory(std::move(FSavedMusic));
      SetEngineLoaderFactory(std::move(FSavedLoader));
      FFactoriesSet = false;
    }
  }

  int32_t Interval() const { return FViewer ? FViewer->Animator->Interval : 15; }

  std::vector<double> Times;    // handed to the ticks
  std::vector<double> FrameMs;  // each tick's repaint that presented a frame
  std::vector<double> WallMs;   // the wall clock at each tick

 private:
  void Pump() {
    for (int I = 0; I < 5; ++I) FApp->ProcessMessages();
  }
  // Repaints the paused viewer until the slides of the engine's time are ready (10 s at most).
  bool WaitForSlides() {
    auto Ready = [this] { return FEngine->AreSlidesReady() && FEngine->HasSlidesForTime(); };
    for (int I = 0; I < 2000 && !Ready(); ++I) {
      Pump();
      FViewer->Invalidate();
      FServices->Refresh();
      SleepMs(5);
    }
    return Ready();
  }
  void Tick(double Time, bool Paused) {
    Times.push_back(Time);
    WallMs.push_back(MsSince(FStart));
    const auto T0 = TSteady::now();
    FViewerTick(Time, Paused);
    // A turn whose frame would not change presents nothing: it is no frame.
    if (!FViewer->Animator->Rest) FrameMs.push_back(MsSince(T0));
    if (MsSince(FStart) >= FSeconds * 1000) FViewer->SetPaused(true);
  }

  TPlayWorld& FWorld;
  TPlatformApplication* FApp = nullptr;
  TEngineMusicFactory FSavedMusic;
  TEngineLoaderFactory FSavedLoader;
  bool FFactoriesSet = false;
  TFormServices* FServices = nullptr;  // its form holds it
  TVykShowViewer* FViewer = nullptr;   // the form's tree holds it
  TVykEngine* FEngine = nullptr;       // the viewer's
  TAnimatorTick FViewerTick;
  double FSeconds = 0;
  TSteady::time_point FStart;
};


double StdDev(const std::vector<double>& V) {
  if (V.size() < 2) return 0;
  double Mean = 0;
  for (double X : V) Mean += X;
  Mean /= static_cast<double>(V.size());
  double Sum = 0;
  for (double X : V) Sum += (X - Mean) * (X - Mean);
  return std::sqrt(Sum / static_cast<double>(V.size() - 1));
}

// One bare frame: the target cleared, the twenty quads, the frame read back.
void BareFrame(TPlayWorld& W) {
  glBindFramebuffer(GL_FRAMEBUFFER, W.BareFbo);
  glViewport(0, 0, ViewW, ViewH);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  barequads::BindBareQuads(W.Bare, W.BareFbo, W.BareTexture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  for (int I = 0; I < 20; ++I)
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(static_cast<intptr_t>(I * 12)));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, W.BareFbo);
  glReadPixels(0, 0, ViewW, ViewH, GL_BGRA, GL_UNSIGNED_BYTE, W.ReadBack.data());
  GLForgetState();
}

uint32_t PlayNoSleepNow() { return static_cast<uint32_t>(ReadTickCount64()); }
void PlayNoSleep(uint32_t) {}

// The show open on its form, shared by both benchmarks (each repetition plays it again from
// its start); nil with Error when it cannot be opened. The form stays for the whole program:
// the application ends with its last form, and a show opened after that would get no slides
// (the ended application's queue takes no more posts from the slide loader).
TPlayRun* SharedRun(TPlayWorld& W, std::string& Error) {
  static std::string Failure;
  static TPlayRun* Run = [&W]() -> TPlayRun* {
    auto* R = new TPlayRun(W);
    if (R->Open(Failure)) return R;
    delete R;
    return nullptr;
  }();
  Error = Failure;
  return Run;
}

// The shared run, or nil with the benchmark skipped for the reason.
TPlayRun* RunOrSkip(benchmark::State& State, TPlayWorld*& W) {
  std::string Error;
  W = PlayWorld(Error);
  TPlayRun* R = W ? SharedRun(*W, Error) : nullptr;
  if (!R) State.SkipWithError(Error.c_str());
  return R;
}

void BM_PlayLoopFrameTime(benchmark::State& State) {
  TPlayWorld* W = nullptr;
  TPlayRun* R = RunOrSkip(State, W);
  if (!R) return;
  TPlayRun& Run = *R;
  const T3DPacingClock Saved = Set3DPacingClock({&PlayNoSleepNow, &PlayNoSleep});
  std::vector<double> Bare;
  for (auto _ : State) {
    if (!Run.Play(FrameTimeSeconds)) {
      State.SkipWithError("the show's start never loaded again");
      break;
    }
    double Total = 0;
    for (double F : Run.FrameMs) Total += F;
    State.SetIterationTime(Total / 1000);
    // As many bare frames as ours drew, timed one by one.
    Bare.clear();
    for (size_t I = 0; I < Run.FrameMs.size(); ++I) {
      const auto T0 = TSteady::now();
      BareFrame(*W);
      Bare.push_back(MsSince(T0));
    }
  }
  Set3DPacingClock(Saved);
  double Ours = 0, BareTotal = 0;
  for (double F : Run.FrameMs) Ours += F;
  for (double F : Bare) BareTotal += F;
  const double BareP50 = BenchPercentile(Bare, 0.5);
  State.counters["fps"] = static_cast<double>(Run.FrameMs.size()) / FrameTimeSeconds;
  State.counters["frames"] = static_cast<double>(Run.FrameMs.size());
  State.counters["frame_p50_ms"] = BenchPercentile(Run.FrameMs, 0.5);
  State.counters["frame_p99_ms"] = BenchPercentile(Run.FrameMs, 0.99);
  State.counters["bare_p50_ms"] = BareP50;
  State.counters["ratio"] = BareTotal > 0 ? Ours / BareTotal : 0;
  State.counters["p50_ratio"] = BareP50 > 0 ? BenchPercentile(Run.FrameMs, 0.5) / BareP50 : 0;
}

// Pacing figures of a series of handed-on times, relative to Interval; zero steps are the
// re-anchored turns.
struct TPacing {
  double P50 = 0, P99 = 0, StdDev = 0;
  int32_t Dropped = 0, Resyncs = 0;
};

TPacing PacingOf(const std::vector<double>& Times, int32_t Interval) {
  TPacing P;
  std::vector<double> Steps;
  for (size_t I = 1; I < Times.size(); ++I) {
    const double D = Times[I] - Times[I - 1];
    if (D == 0) {
      ++P.Resyncs;
      continue;
    }
    Steps.push_back(D / Interval);
    if (D > 1.5 * Interval) ++P.Dropped;
  }
  P.P50 = BenchPercentile(Steps, 0.5);
  P.P99 = BenchPercentile(Steps, 0.99);
  P.StdDev = StdDev(Steps);
  return P;
}

void BM_PlayLoopPacing(benchmark::State& State) {
  TPlayWorld* W = nullptr;
  TPlayRun* R = RunOrSkip(State, W);
  if (!R) return;
  TPlayRun& Run = *R;
  std::string Error;
  TPacing Ours, Wall, Bare;
  for (auto _ : State) {
    if (!Run.Play(PacingSeconds)) {
      State.SkipWithError("the show's start never loaded again");
      break;
    }
    State.SetIterationTime(Run.WallMs.empty() ? 0 : Run.WallMs.back() / 1000);
    Ours = PacingOf(Run.Times, Run.Interval());
    Wall = PacingOf(Run.WallMs, Run.Interval());
    // The bare loop on a screen of the same size: a cleared frame presented each turn, the
    // present sleeping out the interval; the times are the same tick count's.
    TRef<TRendererDevice> Device;
    TRef<T3DScreen> Screen;
    if (!benchscreen::OpenOffscreenScreen(ViewW, ViewH, Device, Screen, Error)) {
      State.SkipWithError(Error.c_str());
      return;
    }
    Screen->EndDraw(false);
    Screen->FrameInterval = Run.Interval();
    std::vector<double> Times;
    const int64_t Start = ReadTickCount64();
    while (ReadTickCount64() - Start < static_cast<int64_t>(BarePacingSeconds * 1000)) {
      Times.push_back(static_cast<double>(ReadTickCount64()));
      Screen->BeginDraw();
      Screen->Clear(0xFF000000, false);
      Screen->EndDraw(true);
      glFinish();
    }
    Bare = PacingOf(Times, Run.Interval());
    Screen = nullptr;
    Device = nullptr;
    GLDrainQueues();
  }
  State.counters["interval_ms"] = Run.Interval();
  State.counters["ticks"] = static_cast<double>(Run.Times.size());
  State.counters["p50_rel"] = Ours.P50;
  State.counters["p99_rel"] = Ours.P99;
  State.counters["stddev_rel"] = Ours.StdDev;
  State.counters["dropped"] = Ours.Dropped;
  State.counters["resyncs"] = Ours.Resyncs;
  State.counters["p50_ratio"] = Bare.P50 > 0 ? Ours.P50 / Bare.P50 : 0;
  State.counters["p99_ratio"] = Bare.P99 > 0 ? Ours.P99 / Bare.P99 : 0;
  State.counters["ratio"] = State.counters["p99_ratio"];
  State.counters["stddev_ratio"] = Bare.StdDev > 0 ? Ours.StdDev / Bare.StdDev : 0;
  State.counters["dropped_bare"] = Bare.Dropped;
  State.counters["wall_p50_rel"] = Wall.P50;
  State.counters["wall_p99_rel"] = Wall.P99;
  State.counters["wall_stddev_rel"] = Wall.StdDev;
  State.counters["wall_dropped"] = Wall.Dropped;
  State.counters["wall_p99_ratio"] = Bare.P99 > 0 ? Wall.P99 / Bare.P99 : 0;
}

}  // namespace playloopbench

// A repetition plays for 20 s (frame time) or 80 s (pacing, with its bare loop) of wall time:
// fewer repetitions than the runner's default keep a run of the viewer's benchmarks to a few
// minutes.
BENCHMARK(playloopbench::BM_PlayLoopFrameTime)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(playloopbench::BM_PlayLoopPacing)->Iterations(1)->Repetitions(2)->UseManualTime()->Unit(benchmark::kMillisecond);
