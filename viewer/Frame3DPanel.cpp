/*
 * Draws a control's content through the 3D screen of its form's GL drawer. Paint hands its surface
 * to PaintView, which finds the screen, clips the panel's rectangle and calls Paint3D between
 * saving and restoring the screen's view. Paint3D sets the view for that rectangle and then fires
 * OnPaint3D.
 */
#include "viewer/Frame3DPanel.h"

#include "appframe/DevDrawSurface.h"
#include "controls/DrawFormServices.h"
#include "controls/DrawFrameUtils.h"
#include "device3d/Dev3DDrawer.h"
#include "device3d/Screen3D.h"

TFrame3DPanel::TFrame3DPanel(TFrameControl* AOwner, bool AFollowOwner) : TFormComponent(AOwner, AFollowOwner) {}

void TFrame3DPanel::HandleEvent(TRefObject* Sender, int32_t Code, void* Data) {
  if (Code == fcnMoved) {
    // The walk starts at the parent, so the panel's own move does not count as an ancestor's.
    for (TFrameControl* P = Parent; P; P = P->Parent)
      if (P == Sender) {
        AncestorMoved();
        break;
      }
  }
  TFormComponent::HandleEvent(Sender, Code, Data);
}

T3DScreen* TFrame3DPanel::Get3DScreen() {
  auto* Services = dynamic_cast<TDrawFormServices*>(FormServices);
  if (!Services || !Services->Form) return nullptr;
  TDevDrawSurface* Surface = Services->Form->Surface();
  auto* Drawer = Surface ? dynamic_cast<TDev3DDrawer*>(Surface->Drawer()) : nullptr;
  return Drawer ? Drawer->Screen.Get() : nullptr;
}

TRect TFrame3DPanel::FormRect() const {
  const TFrameControl* Root = this;
  while (Root->Parent) Root = Root->Parent;
  const TPoint S = ClientToScreen(0, 0);
  const TPoint O = Root->ScreenToClient(S.X, S.Y);
  return {O.X, O.Y, O.X + Width, O.Y + Height};
}

bool TFrame3DPanel::PaintView(TDrawSurface* Surface) {
  auto* Dev = dynamic_cast<TDevDrawSurface*>(Surface);
  auto* Drawer = Dev ? dynamic_cast<TDev3DDrawer*>(Dev->Drawer()) : nullptr;
  if (!Drawer || !Drawer->Screen) return false;
  TRect R;
  if (!DrawIntersect(R, FormRect(), Dev->Clip)) return false;
  T3DScreen* Screen = Drawer->Screen.Get();
  T3DViewInfo Saved{};
  Screen->GetViewInfo(Saved);
  // A destructor restores the view, so it also comes back when Paint3D leaves by an exception.
  struct TViewBack {
    T3DScreen* S;
    const T3DViewInfo& V;
    ~TViewBack() { S->SetViewInfo(V); }
  } Back{Screen, Saved};
  Paint3D(Screen, R);
  return true;
}

void TFrame3DPanel::Paint(TDrawSurface* Surface) { PaintView(Surface); }

void TFrame3DPanel::Paint3D(T3DScreen* Screen, const TRect& Rect) {
  if (!Screen) return;
  const double W = Rect.Right - Rect.Left, H = Rect.Bottom - Rect.Top;
  // An empty rectangle would divide by zero in the offsets. It leaves the view as it is, but
  // OnPaint3D still runs.
  if (W > 0 && H > 0) {
    const auto FW = static_cast<float>(W), FH = static_cast<float>(H);
    // For a Rect at left 100, top 50, 400 wide and 100 high, the offsets are 2 * 100 / 400 = 0.5
    // and 2 * 50 / 100 = 1.
    const T3DViewInfo V{Rect, {0, 0, FW, FH}, {FW, FH}, {0, 0}, 2 * Rect.Left / W, 2 * Rect.Top / H};
    Screen->SetViewInfo(V);
  }
  if (OnPaint3D) OnPaint3D(Screen, Rect);
}

void TFrame3DPanel::MouseInput(TMouseData* Mouse) {
  const bool Heard = Events && Events->Fire(fcnMouseInput, Mouse);
  if (!Heard && Mouse && Mouse->Kind == mkDown && Mouse->Button == mbLeft) Click();
}
