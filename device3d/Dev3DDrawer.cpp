/*
 * Lets a form paint through a 3D screen bound to its window. Dev3DDrawerFactory gives the form a
 * TDev3DDrawer; SetTarget points its device at the window, and a frame runs from BeginPaint
 * through FillRect and DrawImage to EndPaint, with Refresh presenting it. ViewRect remembers the
 * view last set, so drawing calls change it only when their area needs it. PrevDirty carries
 * repainted areas into following passes while the renderer supports dirty rectangles.
 */
#include "device3d/Dev3DDrawer.h"

#include <cmath>

#include "appframe/DevDrawSurface.h"
#include "appframe/DrawRect.h"
#include "appframe/FormController.h"
#include "device3d/Dev3DImageUtils.h"
#include "device3d/Engine3D.h"
#include "foundation/Assert.h"

namespace {
namespace dev3ddrawer_impl {

TDrawerFactory NextDrawerFactory = nullptr;
// Guards against a second installation, which would make the factory its own successor and have it
// call itself without end.
bool Dev3DFactoryInstalled = false;

}  // namespace dev3ddrawer_impl
}  // namespace

TDrawDevice2::TDrawDevice2(TDrawForm* AForm)
    : TDrawDevice(AForm && AForm->Controller() ? AForm->Controller()->ExistingHandle() : 0), Form(AForm) {}

TDev3DDrawer::TDev3DDrawer(TDrawDevice* ADevice) : ViewRect(DrawEmptySentinel), PrevDirty(DrawEmptySentinel) {
  VYK_ASSERT(ADevice != nullptr, "TDev3DDrawer.Create: no draw device");
  Device = TRef<TDrawDevice>(ADevice);
  Screen = TRef<T3DScreen>(new T3DScreen);
  Screen->SetDrawDevice(Device.Get());
}

void TDev3DDrawer::Dispose() {
  // The texture manager was built on the screen and the screen is bound to the device, so users go
  // before what they use.
  TexMan = nullptr;
  Screen = nullptr;
  Device = nullptr;
  TDevDrawer::Dispose();
}

void TDev3DDrawer::SetTarget(TWindowHandle Window, const TRect& Rect) {
  TDevDrawer::SetTarget(Window, Rect);
  if (auto* D = dynamic_cast<TDrawDevice2*>(Device.Get())) {
    if (D->Handle() != Window) {
      // A new window (the form re-made its own): the renderer of the old one goes, and the
      // next frame makes one on the new window.
      D->SetWindow(Window);
      if (Screen && Screen->Renderer) {
        // Device resources are released while their renderer still exists.
        Screen->ReleaseAllDeviceResources();
        Screen->ReleaseRenderer();
      }
    }
    TPoint Pos{Rect.Left, Rect.Top};
    if (D->Form) Pos = D->Form->ClientToScreen(Pos);
    D->SetBounds(Rect, Pos, 0);
  }
  PrevDirty = Rect;
  // Two EndPaint calls repeat the whole target: the first lowers this to 0 and keeps PrevDirty,
  // the second empties it.
  KeepPrevDirty = 1;
}

void TDev3DDrawer::Invalidate(const TRect& Rect) {
  TDevDrawer::Invalidate(Rect);
  if (!DirtyRectMode || DrawRectEmpty(Rect)) return;
  PrevDirty = DrawRectEmpty(PrevDirty) ? Rect : DrawUnion(PrevDirty, Rect);
}

void TDev3DDrawer::BeginPaint(const TRect& Rect) {
  TDevDrawer::BeginPaint(Rect);
  Screen->BeginDraw();
  // Forgetting the old view makes ResetView set it on the screen again; with an equal ViewRect,
  // ApplyView would return early.
  ViewRect = DrawEmptySentinel;
  ResetView();
  // Asked only after BeginDraw, because SetTarget may have released the renderer and a new one
  // appears with the next frame.
  DirtyRectMode = Screen->Renderer && Screen->Renderer->SupportsDirtyRect();
}

void TDev3DDrawer::EndPaint(TRect& Rect) {
  Screen->EndDraw(false);
  TDevDrawer::EndPaint(Rect);
  if (!DirtyRectMode) return;
  if (!DrawRectEmpty(PrevDirty)) TDevDrawer::Invalidate(PrevDirty);
  if (KeepPrevDirty > 0)
    --KeepPrevDirty;
  else
    PrevDirty = DrawEmptySentinel;
}

bool TDev3DDrawer::Refresh(TRefreshParams* Params) {
  if (!Params || Params->Window == 0 || Params->Window != FTarget || !Screen) return false;
  // The params name window pixels; the screen's target starts at the drawer's origin.
  const TRect R = DrawMoved(Params->Rect, -FOriginX, -FOriginY);
  return Screen->Present({&R, 1}, 1);
}

void TDev3DDrawer::FillRect(const TRect& Rect, uint32_t Color) {
  const uint32_t Alpha = Color >> 24;
  if (Alpha == 0) return;
  // A view left by DrawImage could cut off the rectangle, so the view is widened unless it already
  // holds all of Rect.
  if (!DrawRectInside(Rect, ViewRect)) ResetView();
  // A clear replaces what is there, so it stands in for the quad only when the colour is opaque
  // and covers the whole target.
  if (Alpha == 255 && Rect.Left <= 0 && Rect.Top <= 0 && Rect.Right >= FWidth && Rect.Bottom >= FHeight) {
    Screen->ClearRect(Color, Rect);
    return;
  }
  const auto L = static_cast<float>(Rect.Left), T = static_cast<float>(Rect.Top);
  const auto R = static_cast<float>(Rect.Right), B = static_cast<float>(Rect.Bottom);
  Screen->FillColoredQuad({L, T, 0}, {R, T, 0}, {L, B, 0}, {R, B, 0}, Color, Color, Color, Color);
}

void TDev3DDrawer::DrawImage(TImage* Image, const TRect& Clip, TDrawTransform& Transform) {
  if (!Image) return;
  const bool SameView = DrawSameRect(Clip, ViewRect) || (DrawRectEmpty(Clip) && DrawRectEmpty(ViewRect));
  if (!SameView) ApplyView(Clip);
  TImageTex* Tex = ImageTexFindOrCreate(GetImageTexStore(Image), GetTexMan(), Image);
  if (!Tex) return;  // a damaged image draws nothing (logged)
  // Rounded to the nearest, halves to the even one (the default rounding mode).
  const double Scaled = std::nearbyint(static_cast<double>(Transform.Opacity) * 255.0);
  // The tile set is reused between draws, so opacity and the flags below are assigned again for
  // each one. An Opacity of 0.5 gives 127.5 and is stored as 128.
  Tex->Opacity = static_cast<int32_t>(Scaled < 0 ? 0 : Scaled > 255 ? 255 : Scaled);
  // The transform has no no-smoothing flag: sampling is always linear (whole-pixel moves
  // hit the texels exactly).
  Tex->PointSampling = false;
  Tex->MipMaps = true;
  Tex->EdgeAntialias = false;
  Tex->UseColor = false;
  const auto CW = static_cast<float>(Clip.Right - Clip.Left), CH = static_cast<float>(Clip.Bottom - Clip.Top);
  Tex->Draw2D({Transform.OffsetX, Transform.OffsetY}, {0, 0}, {CW * 0.5f, CH * 0.5f, -CH}, Transform.AxisX,
              Transform.AxisY);
}

bool TDev3DDrawer::ApplyView(const TRect& R) {
  if (DrawSameRect(R, ViewRect) || (DrawRectEmpty(R) && DrawRectEmpty(ViewRect))) return !DrawRectEmpty(ViewRect);
  // ViewRect receives the part of R on the target: {-10, 0, 50, 40} on 100 x 100 becomes {0, 0,
  // 50, 40}. With nothing left, the screen keeps its former view.
  if (!DrawIntersect(ViewRect, R, {0, 0, FWidth, FHeight})) {
    ViewRect = DrawEmptySentinel;
    return false;
  }
  const auto W = static_cast<float>(ViewRect.Right - ViewRect.Left);
  const auto H = static_cast<float>(ViewRect.Bottom - ViewRect.Top);
  T3DViewInfo V{ViewRect, {0, 0, W, H}, {W, H}, {0, 0}, 0, 0};
  Screen->SetViewInfo(V);
  return true;
}

void TDev3DDrawer::ResetView() { ApplyView({0, 0, FWidth, FHeight}); }

TTextureManager6* TDev3DDrawer::GetTexMan() {
  if (!TexMan) TexMan = TRef<TTextureManager6>(new TTextureManager6(Screen.Get()));
  return TexMan.Get();
}

bool Dev3DDrawerFactory(TDrawForm* Form, uint8_t Kind) {
  using namespace dev3ddrawer_impl;
  for (;;) {
    bool Answer = false;
    if (Form && Kind == dkGL && Is3DAvailable()) {
      auto* Drawer = new TDev3DDrawer(new TDrawDevice2(Form));
      Form->SetSurface(new TDevDrawSurface(Drawer));
      Answer = true;
    }
    if (NextDrawerFactory) Answer = NextDrawerFactory(Form, Kind);
    if (Answer || Kind != dkSoftware) return Answer;
    // Reached at most once per call: with Kind now dkGL, the test above returns whatever the
    // answer.
    Kind = dkGL;
  }
}

void InitializeDev3DDrawer() {
  using namespace dev3ddrawer_impl;
  if (Dev3DFactoryInstalled) return;
  Dev3DFactoryInstalled = true;
  NextDrawerFactory = DrawerFactoryHook;
  DrawerFactoryHook = &Dev3DDrawerFactory;
}

void FinalizeDev3DDrawer() {
  using namespace dev3ddrawer_impl;
  if (!Dev3DFactoryInstalled) return;
  Dev3DFactoryInstalled = false;
  // Another factory may have been put on top since; the hook is then left alone so that one is not
  // dropped.
  if (DrawerFactoryHook == &Dev3DDrawerFactory) DrawerFactoryHook = NextDrawerFactory;
  NextDrawerFactory = nullptr;
}
