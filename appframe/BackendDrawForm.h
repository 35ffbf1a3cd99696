#pragma once
// The draw forms of the backend form controller (appframe/BackendFormController.h):
// TBackendDevDrawer, the software drawer whose back buffer the window backend presents,
// TBackendDrawSurface, the surface that presents what it rendered at once and repaints what
// the window system exposes (the controller's paint handler), and the drawer factory that
// gives every draw form on a backend controller such a surface.
#include <cstdint>

#include "appframe/BackendFormController.h"
#include "appframe/DrawForm.h"
#include "appframe/SysDevDrawer.h"

// The software drawer over the window backend: an "R8G8B8" back buffer presented with the
// backend's PresentPixels.
class TBackendDevDrawer : public TSysDevDrawer {
 public:
  TRef<TSysBitmap> CreateBackBuffer(int32_t Width, int32_t Height) override;
  // Presents the params' rectangle (window coordinates) from the back buffer, moved by the
  // origin; false unless the params name the target window and there is a back buffer.
  bool Refresh(TRefreshParams* Params) override;
};

// The surface of a draw form on a backend controller.
class TBackendDrawSurface : public TDevDrawSurface {
 public:
  // Takes over the caller's reference to Drawer.
  explicit TBackendDrawSurface(TDevDrawer* Drawer);
  // Stops being the controller's paint handler; releases what it holds.
  void Dispose() override;
  // Grows Rect by 32 pixels (within the drawer's area), moves it by the drawer's origin and
  // presents it at once with a refresh pending.
  bool Refresh(const TRect& Rect) override;
  // The window's exposed rectangle (window coordinates; empty: all of the drawer): presents
  // it when a refresh is pending and the drawer can; else renders it (at render depth 0).
  void PaintWindow(const TRect& Rect);
  // Becomes Controller's paint handler (nil: none).
  void AttachTo(TBackendFormController* Controller);

  int32_t RenderDepth() const { return FRenderDepth; }
  int32_t PendingRefreshDepth() const { return FPendingDepth; }

 private:
  void PaintHandler(TBackendFormController* Controller, TWindowHandle Window, TMessage& Message, bool& Handled);
  TRef<TRefreshParams> FParams;
  TBackendFormController* FController = nullptr;
  int32_t FRenderDepth = 0;
  int32_t FPendingDepth = 0;
};

// The drawer factory of backend controllers: when the form has no surface yet it first calls
// the hook installed before it; then it wraps the drawer of whatever surface the form has (or
// a new software drawer) into a TBackendDrawSurface. Sets the window's presentation from the
// drawer's kind.
bool BackendDrawerFactory(TDrawForm* Form, uint8_t Kind);
// Installs BackendDrawerFactory in front of the current hook (once); FinalizeBackendDrawForm
// puts the hook it found back.
void InitializeBackendDrawForm();
void FinalizeBackendDrawForm();
