// The drawer's draw items and the effect chain around them: blur and sharpening passes,
// opacity and colour groups, blur groups, and capturing the frame.
//
// Each pass takes a pooled target, pushes it, and draws the item into it under a local view
// before compositing the result. Items are outside code and may throw at any point, so every
// pass holds what it took in a guard that pops, releases and restores on the way out.
#include <algorithm>
#include <exception>
#include <limits>
#include <string>
#include <utility>

#include "device3d/CustomTexture.h"
#include "device3d/Shader3D.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "foundation/ScopeGuard.h"
#include "imaging/Image.h"
#include "imaging/PixelFormat.h"
#include "imaging/SysBitmap.h"
#include "scene/BlurFilter.h"
#include "scene/DirectionBlurFilter.h"
#include "scene/DrawItem.h"
#include "scene/Drawer3D.h"
#include "scene/DrawerViews.h"
#include "scene/EffectChain.h"
#include "scene/RenderTargetPool.h"

namespace {

// The drawer's pass guard: the shared scope guard, its failures reported as the drawer's.
template <class F>
class TDrawerItemsGuard : public TScopeGuard<F> {
 public:
  explicit TDrawerItemsGuard(F Action) : TScopeGuard<F>(std::move(Action), "T3DDrawer: cleaning up a pass") {}
};

// The region a blur pass starts from before the item's quads widen it.
constexpr TRect DrawerItemsNoDirt{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
                                  std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()};

// A view's area clamped to the screen rectangle.
TFloatRect DrawerItemsClampedArea(const T3DViewInfo& V, const TRect& Screen) {
  return {std::max(V.Area.Left, 0.0f), std::max(V.Area.Top, 0.0f),
          std::min(V.Area.Right, static_cast<float>(Screen.Right - Screen.Left)),
          std::min(V.Area.Bottom, static_cast<float>(Screen.Bottom - Screen.Top))};
}

// The camera that looks at a view of Size straight on from one image height away.
T3DPoint DrawerItemsCamera(const T3DViewInfo& V) {
  return {static_cast<float>(V.Size.X * 0.5), static_cast<float>(V.Size.Y * 0.5), -V.Size.Y};
}

// True while a pass's region is still the one it started from or otherwise empty.
bool DrawerItemsNothingTouched(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

// True when the top of the screen's target stack draws into Target.
bool DrawerItemsTargetOnTop(T3DScreen* Screen, TRenderTargetTexture* Target) {
  if (!Screen->TargetStack || Screen->TargetStack->Count() < 2 || !Target->Texture) return false;
  auto* W = dynamic_cast<TRenderTargetWrapper*>(Screen->TargetStack->Last());
  return W && W->Surface == Target->Texture->GetSurface(0);
}

// True when the top of the screen's target stack draws into the capture target.
bool DrawerItemsCaptureOnTop(T3DScreen* Screen, T3DTexture* Target) {
  if (!Target || !Screen->TargetStack || Screen->TargetStack->Count() < 2) return false;
  auto* W = dynamic_cast<TRenderTargetWrapper*>(Screen->TargetStack->Last());
  return W && W->Surface == Target->GetSurface(0);
}

}  // namespace

bool T3DDrawer::DrawItem(TDrawItem* Item, const T3DViewInfo& AView) {
  T3DViewInfo Saved{};
  Screen->GetViewInfo(Saved);
  const T3DPoint SavedCamera = Camera;
  auto Restore = [this, Saved, SavedCamera] {
    View = Saved;
    Camera = SavedCamera;
    Screen->SetViewInfo(Saved);
  };
  TDrawerItemsGuard<decltype(Restore)> Guard(Restore);
  View = AView;
  Screen->SetViewInfo(AView);
  Camera = DrawerItemsCamera(AView);
  return DrawItemWithEffects(Item);
}

bool T3DDrawer::DrawItemWithEffects(TDrawItem* Item) {
  const float B = Item->GetBlur();
  const TEffectPass Pass = EffectPassOf(B, InEffect, SharpenTarget != nullptr);
  if (Pass != epNone) {
    InEffect = true;
    auto LeaveEffect = [this] { InEffect = false; };
    TDrawerItemsGuard<decltype(LeaveEffect)> Guard(LeaveEffect);
    if (Pass == epBlur) {
      DirtyRect = DrawerItemsNoDirt;
      BlurItem(Item, BlurRadiusOf(B, GetScale()));
      return true;
    }
    BeginSharpen();
    // Without a target to sharpen into, the item is drawn as it is.
    if (!SharpenTarget) return DrawItem(Item, View);
    bool Result = false;
    {
      auto Abandon = [this] { AbandonSharpen(); };
      TDrawerItemsGuard<decltype(Abandon)> Open(Abandon);
      Result = DrawItem(Item, LocalViewInfo(SharpenView));
      Open.Dismiss();
    }
    EndSharpen(static_cast<float>(SharpenAmountOf(B, GetScale())));
    return Result;
  }

  // Asked in this order: an item's opacity matters only when it fades as a group.
  const bool OpacityGroup = Item->NeedsOpacityGroup();
  const float Opacity = OpacityGroup ? Item->GetOpacity() : 100.0f;
  const bool ColorGroup = Item->NeedsColorGroup();
  if (!((OpacityGroup && Opacity < 100) || ColorGroup)) return DrawItemContent(Item);
  if (!(Opacity > 0) && !ColorGroup) return DrawItemContent(Item);

  // The offscreen group.
  T3DViewInfo S{};
  Screen->GetViewInfo(S);
  TRef<TRenderTargetTexture> T;
  if (GroupPool && IsDeviceReady()) T = GroupPool->Acquire(Screen);
  T3DTexture* Tex = T ? T->GetTexture() : nullptr;
  if (!Tex) {
    if (T) GroupPool->Release(T);
    return DrawItemContent(Item);
  }
  bool Pushed = false;
  auto GiveBack = [this, &T, &Pushed, S] {
    if (Pushed) Screen->SetRenderTarget(nullptr, 0, 0, true);
    Screen->SetViewInfo(S);
    GroupPool->Release(T);
  };
  TDrawerItemsGuard<decltype(GiveBack)> Guard(GiveBack);
  Screen->SetRenderTarget(Tex, 0, 0, false);
  Pushed = true;
  Screen->Clear(ClearColor, false);
  bool Result = false;
  {
    const T3DViewInfo OldView = View;
    const T3DPoint OldCamera = Camera;
    auto Back = [this, OldView, OldCamera, S] {
      View = OldView;
      Camera = OldCamera;
      Screen->SetViewInfo(S);
    };
    TDrawerItemsGuard<decltype(Back)> ViewGuard(Back);
    const T3DViewInfo L = LocalViewInfo(S);
    View = L;
    Screen->SetViewInfo(L);
    Camera = DrawerItemsCamera(L);
    Result = DrawItemContent(Item);
  }
  Screen->SetRenderTarget(nullptr, 0, 0, true);
  Pushed = false;
  SetView2D({static_cast<float>(S.Viewport.Left), static_cast<float>(S.Viewport.Top)});

  const uint32_t C = GroupCompositeColor(OpacityGroup, Opacity);
  bool Graded = false;
  auto Ungrade = [this, &Graded] {
    if (!Graded) return;
    PushShader(nullptr);
    Screen->Renderer->SetTexture(1, nullptr);
    Screen->Renderer->SetTexture(2, nullptr);
  };
  TDrawerItemsGuard<decltype(Ungrade)> ShaderGuard(Ungrade);
  if (ColorGroup) {
    TColorGradeInfo Info;
    Item->GetColorGrade(Info, this);
    TShader* Grade = Info.Kind == 1 ? ColorGradePremShader.Get() : ColorGradeLinearPremShader.Get();
    if (Info.Kind != 0 && Grade) {
      PushShader(Grade);
      Graded = true;
      T3DRenderer* R = Screen->Renderer.Get();
      if (Info.Lut1) R->SetTexture(1, Info.Lut1->GetTexture());
      if (Info.Lut2) R->SetTexture(2, Info.Lut2->GetTexture());
      const float Param[4] = {Info.Amount, 0, 0, 0};
      R->SetOperatorParam(0, Param);
    }
  }
  TCustomTexture* const Textures[1] = {T.Get()};
  const TFloatRect Src{0, 0, static_cast<float>(T->Width), static_cast<float>(T->Height)};
  Screen->DrawColoredQuad(Textures, 1, {0, 0, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}, {&Src, 1}, C, C, C, C);
  return Result;
}

bool T3DDrawer::DrawItemContent(TDrawItem* Item) {
  ++DrawDepth;
  auto Leave = [this] { --DrawDepth; };
  TDrawerItemsGuard<decltype(Leave)> DepthGuard(Leave);
  if (DrawDepth > 1) {
    if (!IsDeviceReady()) return false;
    Item->Draw(this);
    return true;
  }
  UpdateTargets();
  Screen->BeginDraw();
  bool Result = false;
  bool Captured = false;
  try {
    if (IsDeviceReady()) {
      Captured = CaptureMode && PushCaptureTarget();
      Item->Draw(this);
      if (Captured) {
        Captured = false;
        Screen->SetRenderTarget(nullptr, 0, 0, true);
      }
    }
  } catch (...) {
    // The frame is closed (not presented) so that the next one opens afresh, and the passes
    // the item left open give their targets back.
    {
      auto Close = [this, Captured] {
        AbandonSharpen();
        AbandonBlurGroup();
        if (Captured && DrawerItemsCaptureOnTop(Screen, CaptureTarget.Get())) Screen->SetRenderTarget(nullptr, 0, 0, true);
        Screen->EndDraw(false);
      };
      TDrawerItemsGuard<decltype(Close)> CloseGuard(Close);
    }
    Item->AfterDraw();
    throw;
  }
  try {
    Result = Screen->EndDraw(!CaptureMode);
  } catch (...) {
    Item->AfterDraw();
    throw;
  }
  Item->AfterDraw();
  return Result;
}

void T3DDrawer::BlurItem(TDrawItem* Item, double Radius) {
  Screen->GetViewInfo(BlurView);
  const T3DViewInfo Saved = BlurView;
  TRef<TRenderTargetTexture> T;
  if (GroupPool && BlurFilter && DirectionBlurFilter && IsDeviceReady()) T = GroupPool->Acquire(Screen);
  T3DTexture* Tex = T ? T->GetTexture() : nullptr;
  if (!Tex) {
    // Nothing to blur into: the item is drawn as it is.
    if (T) GroupPool->Release(T);
    DrawItem(Item, View);
    return;
  }
  bool Pushed = false;
  auto GiveBack = [this, &T, &Pushed, Saved] {
    if (Pushed) Screen->SetRenderTarget(nullptr, 0, 0, true);
    Screen->SetViewInfo(Saved);
    GroupPool->Release(T);
  };
  TDrawerItemsGuard<decltype(GiveBack)> Guard(GiveBack);
  Screen->SetRenderTarget(Tex, 0, 0, true);
  Pushed = true;
  Screen->Clear(ClearColor, false);
  DrawItem(Item, LocalViewInfo(Saved));
  Screen->SetRenderTarget(nullptr, 0, 0, true);
  Pushed = false;

  // An item that touched no pixel leaves nothing to blur (and no region to blur over).
  if (DrawerItemsNothingTouched(DirtyRect)) return;
  const TFloatRect R = DrawerItemsClampedArea(Saved, ScreenRect);
  const TBlurFilterChoice F = BlurFilterOfMode(Item->GetBlurMode());
  if (!F.Directional) {
    BlurFilter->SetParams(Radius, DirtyRect, R, F.ClampEdges, Item->GetBlurOption());
    BlurFilter->Apply(T.Get(), Saved);
  } else {
    DirectionBlurFilter->SetParams(Radius, DirtyRect, R, static_cast<uint8_t>(F.K), Item->GetBokeh(),
                                   Item->GetBlurAngle(), F.ExtendEdges, Item->GetBlurOption());
    DirectionBlurFilter->Apply(T.Get(), Saved);
  }
}

void T3DDrawer::BeginSharpen() {
  if (SharpenTarget || !GroupPool || !IsDeviceReady()) return;
  Screen->GetViewInfo(SharpenView);
  TRef<TRenderTargetTexture> T = GroupPool->Acquire(Screen);
  T3DTexture* Tex = T ? T->GetTexture() : nullptr;
  if (!Tex) {
    if (T) GroupPool->Release(T);
    return;
  }
  SharpenTarget = T;
  Screen->SetRenderTarget(Tex, 0, 0, true);
  Screen->Clear(ClearColor, false);
}

void T3DDrawer::EndSharpen(float Amount) {
  if (!SharpenTarget) return;
  TRef<TRenderTargetTexture> T = std::move(SharpenTarget);
  SharpenTarget = nullptr;
  const T3DViewInfo Saved = SharpenView;
  bool Shaded = false;
  auto GiveBack = [this, &T, &Shaded, Saved] {
    if (Shaded) PushShader(nullptr);
    Screen->SetViewInfo(Saved);
    GroupPool->Release(T);
  };
  TDrawerItemsGuard<decltype(GiveBack)> Guard(GiveBack);
  if (DrawerItemsTargetOnTop(Screen, T.Get())) Screen->SetRenderTarget(nullptr, 0, 0, true);
  if (!UnsharpShader) return;
  PushShader(UnsharpShader.Get());
  Shaded = true;
  const float Param[4] = {static_cast<float>(1.0 / T->TexWidth), static_cast<float>(1.0 / T->TexHeight), 0.0f,
                          Amount / 100};
  Screen->Renderer->SetOperatorParam(0, Param);
  SetView2D({static_cast<float>(Saved.Viewport.Left), static_cast<float>(Saved.Viewport.Top)});
  Screen->DrawTexture(T.Get(), {0, 0, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0},
                      {0, 0, static_cast<float>(T->Width), static_cast<float>(T->Height)});
}

void T3DDrawer::BeginBlurGroup() {
  if (GroupTarget || !GroupPool || !BlurFilter || !IsDeviceReady()) return;
  TRef<TRenderTargetTexture> T = GroupPool->Acquire(Screen);
  T3DTexture* Tex = T ? T->GetTexture() : nullptr;
  if (!Tex) {
    if (T) GroupPool->Release(T);
    return;
  }
  InEffect = true;
  DirtyRect = DrawerItemsNoDirt;
  Screen->GetViewInfo(BlurView);
  GroupTarget = T;
  Screen->SetRenderTarget(Tex, 0, 0, true);
  Screen->Clear(ClearColor, false);
  View = LocalViewInfo(BlurView);
  Screen->SetViewInfo(View);
}

void T3DDrawer::EndBlurGroup(float Radius, bool WholeScreen) {
  if (!GroupTarget) return;
  TRef<TRenderTargetTexture> T = std::move(GroupTarget);
  GroupTarget = nullptr;
  const T3DViewInfo Saved = BlurView;
  auto GiveBack = [this, &T, Saved] {
    Screen->SetViewInfo(Saved);
    GroupPool->Release(T);
  };
  TDrawerItemsGuard<decltype(GiveBack)> Guard(GiveBack);
  if (DrawerItemsTargetOnTop(Screen, T.Get())) Screen->SetRenderTarget(nullptr, 0, 0, true);
  InEffect = false;
  const TFloatRect R = WholeScreen ? TFloatRect{0, 0, static_cast<float>(ScreenRect.Right - ScreenRect.Left),
                                                static_cast<float>(ScreenRect.Bottom - ScreenRect.Top)}
                                   : DrawerItemsClampedArea(Saved, ScreenRect);
  View = Saved;
  if (DrawerItemsNothingTouched(DirtyRect)) return;
  BlurFilter->SetParams(Radius * GetScale(), DirtyRect, R, false, false);
  BlurFilter->Apply(T.Get(), Saved);
}

void T3DDrawer::AbandonSharpen() {
  if (!SharpenTarget) return;
  TRef<TRenderTargetTexture> T = std::move(SharpenTarget);
  SharpenTarget = nullptr;
  if (DrawerItemsTargetOnTop(Screen, T.Get())) Screen->SetRenderTarget(nullptr, 0, 0, true);
  Screen->SetViewInfo(SharpenView);
  if (GroupPool) GroupPool->Release(T);
}

void T3DDrawer::AbandonBlurGroup() {
  if (!GroupTarget) return;
  TRef<TRenderTargetTexture> T = std::move(GroupTarget);
  GroupTarget = nullptr;
  InEffect = false;
  if (DrawerItemsTargetOnTop(Screen, T.Get())) Screen->SetRenderTarget(nullptr, 0, 0, true);
  View = BlurView;
  Screen->SetViewInfo(BlurView);
  if (GroupPool) GroupPool->Release(T);
}

TRef<TImage> T3DDrawer::CaptureToImage() {
  if (!Screen) return nullptr;
  const int32_t W = Screen->Rect.Right - Screen->Rect.Left, H = Screen->Rect.Bottom - Screen->Rect.Top;
  if (W <= 0 || H <= 0 || !ImageFromBitmapHook) return nullptr;
  TRef<TSysBitmap> B = CreateSysBitmap(W, H, PixelFormatR8G8B8);
  const bool Read = B && ReadBack(B.Get());
  // Captures are rare (a print): the target's memory is not kept for the next one.
  CaptureTarget = nullptr;
  if (!Read) return nullptr;
  return ImageFromBitmapHook(B.Detach(), true, u"");
}

bool T3DDrawer::ReadBack(TBitmap* Bitmap) {
  // Outside capture mode the last target is not the frame the caller asked for.
  if (!CaptureMode || !Bitmap || !Screen || !Screen->Renderer || !CaptureTarget) return false;
  T3DSurface* S = CaptureTarget->GetSurface(0);
  return S && S->ReadPixels(Bitmap);
}

bool T3DDrawer::PushCaptureTarget() {
  const int32_t W = Screen->Rect.Right - Screen->Rect.Left, H = Screen->Rect.Bottom - Screen->Rect.Top;
  T3DRenderer* R = Screen->Renderer.Get();
  if (W <= 0 || H <= 0 || !R) return false;
  T3DSurface* Old = CaptureTarget ? CaptureTarget->GetSurface(0) : nullptr;
  if (!Old || Old->GetSize().X != W || Old->GetSize().Y != H) {
    CaptureTarget = nullptr;
    CaptureTarget = R->CreateTexture(tkTarget1, {W, H}, {W, H}, false);
  }
  if (!CaptureTarget) {
    GetLog()->Log(u"T3DDrawer: no capture target of " + IntToStr(W) + u" x " + IntToStr(H));
    return false;
  }
  Screen->SetRenderTarget(CaptureTarget.Get(), 0, 0, true);
  if (!DrawerItemsCaptureOnTop(Screen, CaptureTarget.Get())) return false;
  // Opaque black under the frame and a cleared depth, as a fresh back buffer would be.
  Screen->Clear(0xFF000000u, true);
  return true;
}
