/*
 * Shows draw forms through the window backend. The factory, hooked in front of the previous one,
 * moves a form's drawer into a surface that also answers the controller's paint messages. Refresh
 * and paint messages meet in PaintWindow: with a refresh pending it first tries to copy finished
 * pixels to the window; otherwise, or if that fails, it renders. Two depth counters carry this
 * choice and stop rendering from nesting.
 */
#include "appframe/BackendDrawForm.h"

#include <algorithm>
#include <vector>

#include "appframe/DrawRect.h"

namespace {
namespace backenddrawform_impl {

TDrawerFactory SavedDrawerFactory = nullptr;
bool BackendFactoryInstalled = false;

// Counts up for the life of the scope.
struct TDepthScope {
  int32_t& Depth;
  explicit TDepthScope(int32_t& D) : Depth(D) { ++Depth; }
  ~TDepthScope() { --Depth; }
};

}  // namespace backenddrawform_impl
}  // namespace

TRef<TSysBitmap> TBackendDevDrawer::CreateBackBuffer(int32_t Width, int32_t Height) {
  return CreateSysBitmap(Width, Height, PixelFormatR8G8B8);
}

bool TBackendDevDrawer::Refresh(TRefreshParams* Params) {
  if (!Params || Params->Window == 0 || Params->Window != FTarget || !FBackBuffer || !WndAPI()) return false;
  // The part of the rectangle the back buffer covers, in window coordinates.
  TRect R;
  // Nothing to present counts as success, so the caller does not fall back to rendering.
  if (!DrawIntersect(R, Params->Rect, GetBounds())) return true;
  std::vector<const uint8_t*> Rows(static_cast<std::size_t>(R.Bottom - R.Top));
  // Three bytes a pixel: with R.Left 110 and FOriginX 100 the row starts at byte 30.
  const std::size_t Column = static_cast<std::size_t>(R.Left - FOriginX) * 3;
  for (int32_t Y = R.Top; Y < R.Bottom; ++Y) Rows[Y - R.Top] = FBackBuffer->ScanLine(Y - FOriginY) + Column;
  return WndAPI()->PresentPixels(FTarget, R, Rows.data());
}

TBackendDrawSurface::TBackendDrawSurface(TDevDrawer* Drawer)
    : TDevDrawSurface(Drawer), FParams(MakeRef<TRefreshParams>()) {}

void TBackendDrawSurface::Dispose() {
  AttachTo(nullptr);
  FParams = nullptr;
  TDevDrawSurface::Dispose();
}

void TBackendDrawSurface::AttachTo(TBackendFormController* Controller) {
  const auto Handler = MakeMethod<&TBackendDrawSurface::PaintHandler>(this);
  // Cleared only while it is still this surface's own, since another surface may have taken the
  // handler over.
  if (FController && FController->PaintHandler == Handler) FController->PaintHandler = nullptr;
  FController = Controller;
  if (Controller) Controller->PaintHandler = Handler;
}

bool TBackendDrawSurface::Refresh(const TRect& Rect) {
  using namespace backenddrawform_impl;
  if (DrawRectEmpty(Rect)) return false;
  TDevDrawer* D = Drawer();
  if (!D) return false;
  TRect R;
  // In a drawer 100 wide, a Rect from 10 to 50 grows to -22..82 and is cut to 0..82.
  if (!DrawIntersect(R, {Rect.Left - 32, Rect.Top - 32, Rect.Right + 32, Rect.Bottom + 32},
                     {0, 0, D->Width(), D->Height()}))
    return false;
  TDepthScope Pending(FPendingDepth);
  PaintWindow(DrawMoved(R, D->OriginX(), D->OriginY()));
  return true;
}

void TBackendDrawSurface::PaintWindow(const TRect& Rect) {
  using namespace backenddrawform_impl;
  TDevDrawer* D = Drawer();
  const TRect Bounds = D ? D->GetBounds() : TRect{0, 0, 0, 0};
  const TRect Exposed = DrawRectEmpty(Rect) ? Bounds : Rect;
  TRect Common;
  // This return also has to cover a missing drawer, whose Bounds are empty: D is dereferenced
  // right below.
  if (!DrawIntersect(Common, Bounds, Exposed)) return;
  FParams->Rect = Common;
  FParams->Window = D->Target();
  if (FPendingDepth > 0 && D->Refresh(FParams.Get())) return;
  // A repaint asked for during Render is dropped, not nested.
  if (FRenderDepth != 0) return;
  TDepthScope Rendering(FRenderDepth);
  Render(Common);
}

void TBackendDrawSurface::PaintHandler(TBackendFormController*, TWindowHandle, TMessage& Message, bool& Handled) {
  // The window system names no rectangle: the whole window is exposed.
  PaintWindow({0, 0, 0, 0});
  Message.Result = 0;
  Handled = true;
}

bool BackendDrawerFactory(TDrawForm* Form, uint8_t Kind) {
  using namespace backenddrawform_impl;
  bool Answer = false;
  if (!Form->Surface() && SavedDrawerFactory) Answer = SavedDrawerFactory(Form, Kind);
  auto* Controller = dynamic_cast<TBackendFormController*>(Form->Controller());
  if (!Controller || dynamic_cast<TBackendDrawSurface*>(Form->Surface())) return Answer;
  TDevDrawer* Drawer = nullptr;
  // The drawer is detached first, so that it outlives the old surface dropped below.
  if (TDevDrawSurface* Old = Form->Surface()) Drawer = Old->DetachDrawer();
  if (!Drawer) Drawer = new TBackendDevDrawer;
  Form->SetSurface(nullptr);
  // A changed presentation recreates an existing window; at this point the form has no surface.
  Controller->SetPresentation(Drawer->GetKind() == dkGL ? TPresentation::GL : TPresentation::Software);
  auto* Surface = new TBackendDrawSurface(Drawer);
  Surface->AttachTo(Controller);
  Form->SetSurface(Surface);
  return true;
}

void InitializeBackendDrawForm() {
  using namespace backenddrawform_impl;
  if (BackendFactoryInstalled) return;
  BackendFactoryInstalled = true;
  SavedDrawerFactory = DrawerFactoryHook;
  DrawerFactoryHook = &BackendDrawerFactory;
}

void FinalizeBackendDrawForm() {
  using namespace backenddrawform_impl;
  if (!BackendFactoryInstalled) return;
  BackendFactoryInstalled = false;
  // A hook that was installed later stays in place.
  if (DrawerFactoryHook == &BackendDrawerFactory) DrawerFactoryHook = SavedDrawerFactory;
  SavedDrawerFactory = nullptr;
}
