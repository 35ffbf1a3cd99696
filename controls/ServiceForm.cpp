/*
 * Ties a window to its services object, which supplies the minimum size, the answer to a close
 * query and the list of open pop-ups. Services can be null, as it is late in the teardown, so the
 * methods test it before use. Mouse input and window changes deal with the pop-ups first and then
 * go on to the base class. Dispose works from the outside in: pop-ups and shadow, the control
 * tree, the services, then the root control and the window itself.
 */
#include "controls/ServiceForm.h"

#include <utility>

#include "controls/DrawFormServices.h"
#include "controls/RootControl.h"
#include "foundation/Assert.h"
#include "foundation/ScopeGuard.h"
#include "foundation/Swallowed.h"

void TServiceForm::Dispose() {
  if (Services) {
    Services->ClosePopups();
    Services->SetInputClient(nullptr);
  }
  ReleaseShadow();
  if (RootControl) {
    RootControl->DestroyChildren();
    RootControl->SetFrame(nullptr);
    RootControl->Styles = nullptr;
  }
  // The member is cleared before the object is freed, so code that runs during Free finds null
  // here instead of a dying object.
  if (TDrawFormServices* S = std::exchange(Services, nullptr)) {
    S->SetRootControl(nullptr);
    S->Form = nullptr;
    S->Free();
  }
  // The window's handlers lead to the root control: what the rest of the teardown fires (a
  // resize by a subscriber of the form's destruction) must not reach it once it is gone.
  OnResized = {};
  OnMoved = {};
  OnKey = {};
  FreeAndNil(RootControl);
  TDrawFrameForm::Dispose();
}

void TServiceForm::ReleaseShadow() { FreeAndNil(Shadow); }

void TServiceForm::AdjustBounds(TRect& Rect) {
  TDrawFrameForm::AdjustBounds(Rect);
  if (!Services) return;
  const TRect& Stored = BoundsRect();
  if (Services->MinWidth > 0 && Rect.Right - Rect.Left < Services->MinWidth) {
    // Stored is the window before the change. With a minimum of 200 and a window from 100 to 400,
    // dragging the left edge to 350 gives 200 to 400.
    if (Rect.Left > Stored.Left)
      Rect.Left = Rect.Right - Services->MinWidth;  // the left edge moved: the right one stays
    else
      Rect.Right = Rect.Left + Services->MinWidth;
  }
  if (Services->MinHeight > 0 && Rect.Bottom - Rect.Top < Services->MinHeight) {
    if (Rect.Top > Stored.Top)
      Rect.Top = Rect.Bottom - Services->MinHeight;
    else
      Rect.Bottom = Rect.Top + Services->MinHeight;
  }
}

void TServiceForm::CloseQuery(int32_t& Action) {
  Action = 1;
  if (!Services) return;
  if (Services->OnCloseQuery && !Services->OnCloseQuery(Services)) {
    Action = 0;
    return;
  }
  switch (Services->FirstInstance) {
    case 1: Action = 2; break;
    case 0: Action = 1; break;
    default: VYK_FAIL("Invalid FirstInstance of the form services");
  }
}

void TServiceForm::MouseInput(TShiftState Shift, int32_t X, int32_t Y, int32_t Button, uint8_t Kind) {
  const bool HasPopups = Services && !Services->Popups.empty();
  if (HasPopups && BlockClicksWhilePopups) {
    // Input of other kinds is dropped as well, so the controls under the pop-ups do not react to
    // it.
    if (Kind == mkDown) Services->ClosePopups();
    return;
  }
  if (HasPopups && Kind == mkDown) Services->ClosePopups();
  TDrawFrameForm::MouseInput(Shift, X, Y, Button, Kind);
}

void TServiceForm::Changed(int32_t Kind) {
  BeginUpdate(1);
  // The guard ends the update however the method is left, by an exception too, which keeps the
  // bracket balanced.
  TScopeGuard End([this] { EndUpdate(); }, "TServiceForm.Changed");
  switch (Kind) {
    case fuActivated:
    case fuDeactivated:
    case fuNonClientDown:
    case fuPosition:  // a move of the window (dragging its title bar)
      if (Services) Services->ClosePopups();
      break;
    case fuVisible:
      if (!Visible()) {
        ReleaseShadow();
        if (Services) {
          Services->ClosePopups();
          Services->LeavePopupParent();
          if (Services->Events) Services->Events->Fire(fseHidden, nullptr);
        }
      }
      break;
    default: break;
  }
  TDrawFrameForm::Changed(Kind);
}
