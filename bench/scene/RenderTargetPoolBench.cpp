// A warm frame of offscreen passes through the render-target pool on the headless context
// (llvmpipe): two nested 1280 x 720 targets acquired, cleared as targets and released, against
// bare GL clearing two framebuffers made once. glFinish ends each frame. Reports the ratio and
// the GL objects and pooled targets made per warm frame (0).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench/device3d/BareQuads.h"
#include "bench/device3d/BenchScreen.h"
#include "device3d/Screen3D.h"
#include "device3d/gl/GLApi.h"
#include "device3d/gl/GLContext.h"
#include "device3d/gl/GLEngine.h"
#include "device3d/gl/GLThread.h"
#include "imaging/Imaging.h"
#include "scene/RenderTargetPool.h"

namespace {
namespace rtpool_bench {

// Times two offscreen passes drawn through a target pool and, as the reference, two clears on
// framebuffers kept for the whole run. One scene is built on the first call and kept for later
// ones; it holds the screen, the pool and the bare GL objects. PoolFrame takes both targets within
// one BeginDraw and EndDraw pair and hands them back before the frame closes, so the next frame
// can find them in the pool. It adds any shortage to TargetsMade, from which the benchmark works
// out the targets made per warm frame.
constexpr int32_t ScreenW = 1280, ScreenH = 720;

struct TPoolScene {
  TRef<TRendererDevice> Device;
  TRef<T3DScreen> Screen;
  TRef<TRenderTargetManager> Pool;
  GLuint Textures[2] = {}, Framebuffers[2] = {};
  int64_t TargetsMade = 0;
};

TPoolScene* MakePoolScene(std::string& Error) {
  if (!benchscreen::StartHeadlessGL(Error)) return nullptr;
  auto* S = new TPoolScene;
  if (!benchscreen::OpenOffscreenScreen(ScreenW, ScreenH, S->Device, S->Screen, Error)) return nullptr;
  S->Screen->EndDraw(false);
  S->Pool = TRef<TRenderTargetManager>(new TRenderTargetManager(true, false, false));
  glGenTextures(2, S->Textures);
  glGenFramebuffers(2, S->Framebuffers);
  for (int I = 0; I < 2; ++I) {
    glBindTexture(GL_TEXTURE_2D, S->Textures[I]);
    // 2048 x 1024 are the smallest powers of two that hold 1280 x 720. Only storage is allocated;
    // BareFrame's clear supplies the contents.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2048, 1024, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, S->Framebuffers[I]);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, S->Textures[I], 0);
  }
  return S;
}

void PoolFrame(TPoolScene& S) {
  T3DScreen& Scr = *S.Screen;
  Scr.BeginDraw();
  S.Pool->SetSize({ScreenW, ScreenH});
  // Read before either Acquire, since A is still held when B is taken and the frame needs two.
  // With 0 waiting, the count below grows by 2, with 1 by 1, and with 2 or more not at all.
  const size_t Free = S.Pool->Targets.size();
  TRef<TRenderTargetTexture> A = S.Pool->Acquire(&Scr);
  Scr.SetRenderTarget(A->Texture.Get(), 0, 0, false);
  Scr.Clear(0x80102030u, false);
  TRef<TRenderTargetTexture> B = S.Pool->Acquire(&Scr);
  if (Free < 2) S.TargetsMade += static_cast<int64_t>(2 - Free);
  Scr.SetRenderTarget(B->Texture.Get(), 0, 0, false);
  Scr.Clear(0x80302010u, false);
  Scr.SetRenderTarget(nullptr, 0, 0, false);
  Scr.SetRenderTarget(nullptr, 0, 0, false);
  S.Pool->Release(std::move(B));
  S.Pool->Release(std::move(A));
  Scr.EndDraw(false);
  glFinish();
}

void BareFrame(TPoolScene& S) {
  const float Colors[2][4] = {{0x10 / 255.0f, 0x20 / 255.0f, 0x30 / 255.0f, 0.5f},
                              {0x30 / 255.0f, 0x20 / 255.0f, 0x10 / 255.0f, 0.5f}};
  for (int I = 0; I < 2; ++I) {
    glBindFramebuffer(GL_FRAMEBUFFER, S.Framebuffers[I]);
    glViewport(0, 0, 2048, 1024);
    glClearBufferfv(GL_COLOR, 0, Colors[I]);
  }
  glFinish();
}

void BM_RenderTargetPoolWarmFrameAgainstBareGL(benchmark::State& State) {
  // Static like the scene, so a later call after a failed build still has the message to report.
  static std::string Error;
  static TPoolScene* Scene = MakePoolScene(Error);
  if (!Scene) {
    State.SkipWithError(Error.c_str());
    return;
  }
  PoolFrame(*Scene);  // the first frame makes the two targets
  const int64_t Before = Scene->TargetsMade;
  int64_t Frames = 0;
  barequads::RunFrameAgainstBare(
      State,
      [&] {
        ++Frames;
        PoolFrame(*Scene);
      },
      [&] { BareFrame(*Scene); });
  State.counters["pool_targets_per_warm_frame"] =
      Frames ? static_cast<double>(Scene->TargetsMade - Before) / static_cast<double>(Frames) : 0;
}
BENCHMARK(BM_RenderTargetPoolWarmFrameAgainstBareGL)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace rtpool_bench
}  // namespace
