#pragma once
// TFrame3DPanel: a form component that draws through the form's GL screen. Each paint gives
// the screen a view whose viewport is the panel's rectangle, calls Paint3D inside it and puts
// the screen's view back afterwards.
#include <cstdint>

#include "appframe/DrawRect.h"
#include "controls/FormComponent.h"
#include "foundation/Method.h"

class T3DScreen;
class TDrawSurface;
class TMouseData;

// Draws the panel's content: (the form's screen, the panel's rectangle in form pixels).
using TPaint3DMethod = TMethod<void(T3DScreen* Screen, const TRect& Rect)>;

// The control whose content is drawn by Paint3D on the form's 3D screen.
class TFrame3DPanel : public TFormComponent {
 public:
  TFrame3DPanel(TFrameControl* AOwner, bool AFollowOwner);

  TPaint3DMethod OnPaint3D;

  // A move (fcnMoved) of an ancestor control calls AncestorMoved; then the component's rule.
  void HandleEvent(TRefObject* Sender, int32_t Code, void* Data) override;
  // PaintView.
  void Paint(TDrawSurface* Surface) override;
  // The control's mouse input; a press of button 1 nobody listened to is the panel's Click.
  void MouseInput(TMouseData* Mouse) override;
  // Sets the view of Rect on Screen: viewport Rect, 2D area (0, 0, w, h), offsets 2 left / w
  // and 2 top / h, so panel pixels land in the viewport; then OnPaint3D.
  virtual void Paint3D(T3DScreen* Screen, const TRect& Rect);
  // Called when an ancestor control moved; nothing here.
  virtual void AncestorMoved() {}

  // The 3D screen of the form's GL drawer; nil when the form is not drawn through GL.
  T3DScreen* Get3DScreen();
  // The panel's rectangle in form pixels: its screen position mapped into the root control.
  TRect FormRect() const;
  // On a surface of the form's GL drawer: the panel's rectangle in form pixels clipped by
  // the surface's clip, Paint3D on it with the screen's view saved and restored around it.
  // False when nothing was painted (another drawer, or the clipped rectangle is empty).
  bool PaintView(TDrawSurface* Surface);
};
