// The drawer's pooled-target compositions that span several calls: motion blur (sub-frames
// accumulated in 16-bit targets) and offscreen slides (a slide drawn into a group target and
// composited with one opacity).
#include "device3d/Shader3D.h"
#include "foundation/Assert.h"
#include "scene/Drawer3D.h"
#include "scene/RenderTargetPool.h"

namespace {

constexpr uint32_t OffscreenOpaqueBlack = 0xFF000000u;

// Pushes Target on the screen's target stack and clears all of its texture to Color.
void OffscreenPushCleared(T3DScreen* Screen, TRenderTargetTexture* Target, uint32_t Color) {
  // The push stays in force until a matching OffscreenPop, so each caller has to pair the two.
  Screen->SetRenderTarget(Target->GetTexture(), 0, 0, true);
  Screen->ClearRect(Color, {0, 0, Target->TexWidth, Target->TexHeight});
}

void OffscreenPop(T3DScreen* Screen) { Screen->SetRenderTarget(nullptr, 0, 0, true); }

// All of Target, in its own pixels.
TFloatRect OffscreenWhole(const TCustomTexture* Target) {
  return {0, 0, static_cast<float>(Target->Width), static_cast<float>(Target->Height)};
}

// Gives Target back to the pool that handed it out (nothing for nil).
void OffscreenGiveBack(TRef<TRenderTargetTexture>& Target) {
  if (!Target) return;
  // Owner is reached through Target, so the pool is fetched before Target is moved away.
  TRef<TRenderTargetManager> Pool = Target->Owner;
  if (Pool) Pool->Release(std::move(Target));
  Target = nullptr;
}

}  // namespace

// Leaves MotionTarget current, so whatever is drawn next lands in it as a sub-frame.
// AccumulateMotionBlur folds it into the sum, and EndMotionBlur pops it and shows the result.
void T3DDrawer::BeginMotionBlur() {
  VYK_ASSERT(!MotionTarget, "T3DDrawer.BeginMotionBlur: motion blur already begun");
  // Read before the push, while the outer target is still current; both later composites are
  // placed by this viewport's corner.
  Screen->GetViewInfo(MotionView);
  MotionTarget = HighPrecisionPool->Acquire(Screen);
  OffscreenPushCleared(Screen, MotionTarget.Get(), OffscreenOpaqueBlack);
}

// Draws the sum so far and the current sub-frame into a fresh target N, which then becomes the
// sum. A target can't be read while it is drawn to, hence a new one on each call.
void T3DDrawer::AccumulateMotionBlur(double Weight, double Scale) {
  VYK_ASSERT(MotionTarget, "T3DDrawer.AccumulateMotionBlur: BeginMotionBlur was not called");
  TRef<TRenderTargetTexture> N = HighPrecisionPool->Acquire(Screen);
  OffscreenPushCleared(Screen, N.Get(), OffscreenOpaqueBlack);
  // The first call has no sum yet and starts from black. The pop makes N current again for the
  // composite below.
  if (!AccumTarget) {
    AccumTarget = HighPrecisionPool->Acquire(Screen);
    OffscreenPushCleared(Screen, AccumTarget.Get(), OffscreenOpaqueBlack);
    OffscreenPop(Screen);
  }
  PushShader(MotionBlurShader.Get());
  if (IsDeviceReady()) {
    const float Param[4] = {static_cast<float>(Weight), static_cast<float>(Scale), 0, 0};
    Screen->Renderer->SetOperatorParam(0, Param);
  }
  SetView2D({static_cast<float>(MotionView.Viewport.Left), static_cast<float>(MotionView.Viewport.Top)});
  // The sum comes first and the sub-frame second; Rects must keep the same order.
  TCustomTexture* const Two[2] = {AccumTarget.Get(), MotionTarget.Get()};
  const TFloatRect Rects[2] = {OffscreenWhole(AccumTarget.Get()), OffscreenWhole(MotionTarget.Get())};
  constexpr uint32_t White = 0xFFFFFFFFu;
  Screen->DrawColoredQuad(Two, 2, {0, 0, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}, Rects, White, White, White, White);
  PushShader(nullptr);
  // MotionTarget is current again after this, ready for the next sub-frame.
  OffscreenPop(Screen);
  // The old sum is released only now, after the quad has read it.
  OffscreenGiveBack(AccumTarget);
  AccumTarget = std::move(N);
}

void T3DDrawer::EndMotionBlur() {
  VYK_ASSERT(MotionTarget, "T3DDrawer.EndMotionBlur: BeginMotionBlur was not called");
  OffscreenPop(Screen);
  // With no accumulate call, the single sub-frame is itself the picture and is shown unblended.
  if (AccumTarget)
    OffscreenGiveBack(MotionTarget);
  else
    AccumTarget = std::move(MotionTarget);
  MotionTarget = nullptr;
  SetView2D({static_cast<float>(MotionView.Viewport.Left), static_cast<float>(MotionView.Viewport.Top)});
  Screen->DrawTexture(AccumTarget.Get(), {0, 0, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}, OffscreenWhole(AccumTarget.Get()));
  // This also empties AccumTarget, so the next blur starts from black again.
  OffscreenGiveBack(AccumTarget);
}

// The caller keeps the returned target, ends the drawing with EndOffscreen and hands the target to
// DrawOffscreen, which returns it to GroupPool.
TRef<TRenderTargetTexture> T3DDrawer::BeginOffscreen() {
  TRef<TRenderTargetTexture> T = GroupPool->Acquire(Screen);
  OffscreenPushCleared(Screen, T.Get(), ClearColor);
  return T;
}

void T3DDrawer::EndOffscreen() { OffscreenPop(Screen); }

// Uses Target up: it goes back to the pool even when drawing throws, so it must not be drawn a
// second time.
void T3DDrawer::DrawOffscreen(TRenderTargetTexture* Target, uint8_t Opacity, const T3DViewInfo& AView) {
  if (!Target) return;
  TRef<TRenderTargetTexture> Held = ShareRef(Target);
  // Opacity is stored on the pooled texture itself, so it is put back before release or the next
  // user would inherit it.
  const uint8_t OldOpacity = Held->Opacity;
  Held->Opacity = Opacity;
  SetView2D({static_cast<float>(AView.Viewport.Left), static_cast<float>(AView.Viewport.Top)});
  PushShader(Premul4Shader.Get());
  try {
    // DrawTexture draws nothing at opacity 0.
    Screen->DrawTexture(Held.Get(), {0, 0, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}, OffscreenWhole(Held.Get()));
  } catch (...) {
    PushShader(nullptr);
    Held->Opacity = OldOpacity;
    GroupPool->Release(std::move(Held));
    throw;
  }
  // Same cleanup as in the catch block; a change to one belongs in both.
  PushShader(nullptr);
  Held->Opacity = OldOpacity;
  GroupPool->Release(std::move(Held));
}
