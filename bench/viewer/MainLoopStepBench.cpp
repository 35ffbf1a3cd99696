// One step of the engine's main loop on a 1280 x 720 show of 200 boxes that move, turn and fade
// by key frames, drawn on llvmpipe through an offscreen device: the real slide loader builds
// the slides, a music clock the benchmark moves by 16 ms paces the show. Argument 0 steps
// inside the first slide, argument 1 inside a dissolve to a second slide of the same boxes.
// The reference draws the same 200 quads with bare GL and the same premultiplied blending.
// Reported: "ratio" (total step time over the reference's), "p50_ratio" and "p99_ratio" (the
// median and the 99th percentile of our step times over the reference's), "step_p50_ms",
// "step_p99_ms", and "allocs_per_step" (heap allocations per step after the warm-up).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/device3d/BareQuads.h"
#include "bench/device3d/BenchScreen.h"
#include "bench/support/AllocCount.h"
#include "bench/support/Percentile.h"
#include "bench/support/RunAgainst.h"
#include "bench/viewer/SteppedEngine.h"
#include "bench/viewer/ViewerBenchApp.h"
#include "device3d/gl/GLBuiltinShaders.h"
#include "device3d/gl/GLRenderer.h"
#include "device3d/gl/GLTexture.h"
#include "device3d/gl/GLThread.h"
#include "viewer/VykEngine.h"

namespace mainloopbench {

constexpr int32_t ViewW = 1280, ViewH = 720, BoxCount = 200, BoxW = 48, BoxH = 32;
constexpr double StepMs = 16;
// The first slide ends at FirstEnd; the dissolve into the second lasts DissolveMs.
constexpr int32_t FirstEnd = 600000, DissolveMs = 20000, SecondEnd = 1200000;
// Steps timed per run: 300 steps of 16 ms stay inside the dissolve.
constexpr int64_t TimedSteps = 300;

// The boxes of one slide, each moving across the slide, turning and fading over its length.
std::string AnimatedBoxes(int32_t Slide, int32_t LengthMs) {
  std::string S;
  for (int32_t B = 0; B < BoxCount; ++B) {
    const int32_t X = B * 37 % 90 - 45, Y = B * 31 % 90 - 45;
    const std::string Name = "Box" + std::to_string(Slide) + "_" + std::to_string(B);
    S += "object " + Name + ":Box\nGUID={" + Name + "}\nSize=" + std::to_string(BoxW) + "," + std::to_string(BoxH) +
         "\nFitMode=None\nColor1=" + (B % 3 == 0 ? "#E04020" : B % 3 == 1 ? "#20A0E0" : "#40C040") +
         "\nobject K0:KeyPoint\nTime=0\nPosition=" + std::to_string(X) + "," + std::to_string(Y) +
         "\nAngle=0\nOpacity=100\nend\nobject K1:KeyPoint\nTime=" + std::to_string(LengthMs) + "\nPosition=" + std::to_string(-X) + "," +
         std::to_string(-Y) + "\nAngle=" + std::to_string(B * 29 % 360) + "\nOpacity=" + std::to_string(40 + B % 60) +
         "\nend\nend\n";
  }
  return S;
}

std::string ShowText() {
  std::string S = "[Main]\nopt_scr_width=1280\nopt_scr_height=720\nopt_pausewheninactive=0\nopt_repeat=stop\n"
                  "[Times]\nopt_slidescount=2\nopt_synchpos1=" +
                  std::to_string(FirstEnd) + "\nopt_synchpos2=" + std::to_string(SecondEnd) + "\n";
  const int32_t Lengths[2] = {FirstEnd, SecondEnd - FirstEnd};
  for (int32_t I = 0; I < 2; ++I)
    S += "[Slide" + std::to_string(I + 1) + "]\nobject TheEffect:AnEffect\nref=dissolve\ntime=" +
         std::to_string(DissolveMs) + "\nend\nobject Container:Root\nGUID={root" + std::to_string(I + 1) + "}\n" +
         AnimatedBoxes(I, Lengths[I]) + "end\n";
  return S;
}

// The GL context, the screen the engine draws on and the bare quads.
struct TStepScene {
  TRef<TRendererDevice> Device;
  TRef<T3DScreen> Screen;
  barequads::TBareQuads Bare;
  std::string Text;
};

float StepClipX(float X) { return 2 * X / ViewW - 1; }
float StepClipY(float Y) { return 1 - 2 * Y / ViewH; }

TStepScene* MakeStepScene(std::string& Error) {
  if (!benchscreen::StartHeadlessGL(Error)) return nullptr;
  viewerbench::StartViewerApp();
  auto* S = new TStepScene;
  if (!benchscreen::OpenOffscreenScreen(ViewW, ViewH, S->Device, S->Screen, Error)) return nullptr;
  std::vector<float> Box;
  std::vector<uint16_t> Index;
  for (int32_t B = 0; B < BoxCount; ++B) {
    const float L = static_cast<float>(B * 97 % (ViewW - BoxW)), T = static_cast<float>(B * 71 % (ViewH - BoxH));
    const float Xs[6] = {L, L, L + BoxW, L + BoxW, L, L + BoxW};
    const float Ys[6] = {T + BoxH, T, T + BoxH, T + BoxH, T, T};
    const float A = static_cast<float>(40 + B % 60) / 100;
    for (int I = 0; I < 6; ++I) {
      const float Vertex[12] = {StepClipX(Xs[I]), StepClipY(Ys[I]), 0, 1, 0, 0, 0, 0, A, A * 0.5f, A * 0.25f, A};
      Box.insert(Box.end(), Vertex, Vertex + 12);
      Index.push_back(static_cast<uint16_t>(Index.size()));
    }
  }
  S->Bare = barequads::MakeBareQuads(ShaderVSMatrix, ShaderPSColor, Box.data(), Box.size() * 4, Index, [](GLuint P) {
    const float M[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    glUniformMatrix4fv(glGetUniformLocation(P, "v0"), 1, GL_FALSE, M);
  });
  S->Text = ShowText();
  return S;
}

TStepScene* StepScene(std::string& Error) {
  static std::string Failure;
  static TStepScene* S = MakeStepScene(Failure);
  Error = Failure;
  return S;
}

// The reference frame: the view cleared, then the 200 quads.
void BareStep(TStepScene& S) {
  auto* R = static_cast<TGLRenderer*>(S.Screen->Renderer.Get());
  const GLuint Fbo = R->FramebufferFor(R->OffscreenTexture->Name, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, Fbo);
  glViewport(0, 0, ViewW, ViewH);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  barequads::DrawBareQuads(S.Bare, Fbo, 0, BoxCount);
}

void BM_MainLoopStepAgainstBareQuads(benchmark::State& State) {
  std::string Error;
  TStepScene* S = StepScene(Error);
  if (!S) {
    State.SkipWithError(Error.c_str());
    return;
  }
  const bool InDissolve = State.range(0) != 0;
  viewerbench::TSteppedEngine Player(S->Screen.Get(), ViewW, ViewH);
  TVykEngine* Engine = Player.Engine.Get();
  // Past the first slide's own dissolve from black, or early in the dissolve to the second.
  const bool Opened = Player.Open(S->Text, InDissolve ? FirstEnd + 1000 : 2 * DissolveMs);
  auto Step = [&] { Player.Step(); };
  // Waits for the slides of the start, then plays and warms up for a second.
  if (!Opened || !Player.Clock || !Player.WaitForSlides()) {
    State.SkipWithError("the engine got no slides for its start");
    return;
  }
  viewerbench::TSteppedClock* Clock = Player.Clock;
  Engine->SetPauseEvent(false);
  for (int I = 0; I < 60; ++I) {
    Clock->Now += StepMs;
    Step();
    glFinish();
  }

  std::vector<double> Ours, Bare;
  Ours.reserve(1 << 16);
  Bare.reserve(1 << 16);
  using TClock = std::chrono::steady_clock;
  const int64_t AllocsBefore = AllocationCount();
  int64_t Steps = 0;
  RunAgainst(
      State,
      [&] {
        GLForgetState();
        Clock->Now += StepMs;
        ++Steps;
      },
      [&] {
        const auto T0 = TClock::now();
        Step();
        glFinish();
        if (Ours.size() < Ours.capacity()) Ours.push_back(std::chrono::duration<double, std::milli>(TClock::now() - T0).count());
      },
      [&] {
        const auto T0 = TClock::now();
        BareStep(*S);
        if (Bare.size() < Bare.capacity()) Bare.push_back(std::chrono::duration<double, std::milli>(TClock::now() - T0).count());
      });
  const int64_t Allocs = AllocationCount() - AllocsBefore;
  GLForgetState();

  const double OursP50 = BenchPercentile(Ours, 0.5), OursP99 = BenchPercentile(Ours, 0.99);
  const double BareP50 = BenchPercentile(Bare, 0.5), BareP99 = BenchPercentile(Bare, 0.99);
  State.counters["step_p50_ms"] = OursP50;
  State.counters["step_p99_ms"] = OursP99;
  State.counters["p50_ratio"] = BareP50 > 0 ? OursP50 / BareP50 : 0;
  State.counters["p99_ratio"] = BareP99 > 0 ? OursP99 / BareP99 : 0;
  State.counters["allocs_per_step"] = Steps ? static_cast<double>(Allocs) / static_cast<double>(Steps) : 0;
  State.counters["show_time_ms"] = Engine->GetTime();
}

}  // namespace mainloopbench

BENCHMARK(mainloopbench::BM_MainLoopStepAgainstBareQuads)
    ->ArgName("dissolve")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(mainloopbench::TimedSteps)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
