#pragma once
// The GL form drawer: forms that ask for GPU drawing (drawer kind 1) paint through a 3D screen
// bound to their window. TDrawDevice2 is the form's draw device, TDev3DDrawer the device
// drawer over a T3DScreen, and Dev3DDrawerFactory the drawer factory that makes them.
#include <cstdint>

#include "appframe/DevDrawer.h"
#include "appframe/DrawForm.h"
#include "device3d/DrawDevice.h"
#include "device3d/Screen3D.h"
#include "device3d/TextureTiles.h"
#include "foundation/Ref.h"

// The draw device of a form: its window is the form's.
class TDrawDevice2 : public TDrawDevice {
 public:
  // On the window the form's controller has now (0 before it has one; SetTarget names it).
  explicit TDrawDevice2(TDrawForm* Form);
  void SetWindow(TWindowHandle Handle) { SetHandle(Handle); }

  TDrawForm* Form;
};

// A device drawer that paints on the GPU through its own 3D screen.
class TDev3DDrawer : public TDevDrawer {
 public:
  // Takes over the caller's reference to Device (asserted); binds a new screen to it.
  explicit TDev3DDrawer(TDrawDevice* Device);
  // Releases the texture manager, the screen and the device, in that order.
  void Dispose() override;

  uint8_t GetKind() override { return dkGL; }
  // Aims the device at Window and Rect (placed on screen through the form), and keeps the
  // whole target dirty for the next two paint passes.
  void SetTarget(TWindowHandle Window, const TRect& Rect) override;
  // With dirty-rectangle presentation the rectangle is also repainted in the next pass.
  void Invalidate(const TRect& Rect) override;
  // Starts the screen's frame with the view over the whole target.
  void BeginPaint(const TRect& Rect) override;
  // Ends the frame without presenting; what was invalidated is carried into the next pass.
  void EndPaint(TRect& Rect) override;
  // Presents the params' rectangle; false unless the params name this drawer's window.
  bool Refresh(TRefreshParams* Params) override;
  // Nothing at alpha 0; an opaque colour over the whole target clears; else a coloured quad.
  void FillRect(const TRect& Rect, uint32_t Color) override;
  // The image's tile set for this drawer, drawn by the transform within Clip.
  void DrawImage(TImage* Image, const TRect& Clip, TDrawTransform& Transform) override;

  // Sets the screen's view to R clipped to the target; false when that leaves nothing.
  bool ApplyView(const TRect& R);
  // The view over the whole target.
  void ResetView();
  // The drawer's texture manager, made on first use.
  TTextureManager6* GetTexMan();

  TRef<TDrawDevice> Device;
  TRef<T3DScreen> Screen;
  TRef<TTextureManager6> TexMan;
  TRect ViewRect;
  bool DirtyRectMode = false;
  TRect PrevDirty;
  int32_t KeepPrevDirty = 0;
};

// The drawer factory of GL drawing: kind 1 with 3D available gets a TDev3DDrawer surface, the
// next factory is asked after it, and a kind 0 no factory served is tried again as kind 1.
bool Dev3DDrawerFactory(TDrawForm* Form, uint8_t Kind);
// Puts Dev3DDrawerFactory at the head of the drawer-factory chain (once), keeping the head it
// finds as its next. Runs after the window framework's own factories are installed.
void InitializeDev3DDrawer();
// Puts the head it found back.
void FinalizeDev3DDrawer();
