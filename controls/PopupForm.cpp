/*
 * Shows a form beside an anchor control and ends the pop-up through one path. PopupAt places the
 * window, registers the form for the anchor's events and shows it; Esc or a move, resize or
 * destruction of the anchor calls Close, which only closes the services. The fseHidden event that
 * WatchServices subscribes to then drops the anchor and runs AfterClose, so WatchServices must be
 * called before the first show.
 */
#include "controls/PopupForm.h"

#include <algorithm>

#include "appframe/Screen.h"
#include "appframe/wnd/VirtualKeys.h"
#include "controls/DrawFormServices.h"
#include "foundation/Assert.h"

TFormServices* TPopupForm::AllocPopupServices(uint8_t Palette) {
  // The new services are made while the globals hold the requested palette and selection 0, so
  // both are put back on success and on a throw alike; ppcDefault leaves the palette as it is.
  const uint8_t SavedPalette = CurrentPalette;
  const int32_t SavedSelection = ServiceFormDrawerSelection;
  if (Palette == ppcLight) CurrentPalette = 0;
  else if (Palette == ppcDark) CurrentPalette = 1;
  ServiceFormDrawerSelection = 0;
  TFormServices* S = nullptr;
  try {
    S = AllocFormServices(5, true);
  } catch (...) {
    CurrentPalette = SavedPalette;
    ServiceFormDrawerSelection = SavedSelection;
    throw;
  }
  CurrentPalette = SavedPalette;
  ServiceFormDrawerSelection = SavedSelection;
  S->FirstInstance = 0;
  // The services are freed before failing, since no caller has received them yet.
  if (!S->RootControl) {
    S->Free();
    VYK_FAIL("No root control");
  }
  return S;
}

void TPopupForm::WatchServices() {
  if (FormServices && FormServices->Events) FormServices->Events->AddHandler(fseHidden, this);
}

void TPopupForm::Close() {
  if (FormServices) FormServices->Close(1);
}

void TPopupForm::AfterClose() {
  if (OnClose) OnClose(this);
}

void TPopupForm::ReleaseAnchor() {
  if (!Anchor) return;
  if (Anchor->Events) {
    Anchor->Events->RemoveHandler(fcnMoved, this);
    Anchor->Events->RemoveHandler(fcnResized, this);
    Anchor->Events->RemoveHandler(fcnDestroying, this);
  }
  Anchor = nullptr;
}

void TPopupForm::HandleEvent(TRefObject* Sender, int32_t Code, void* Data) {
  if (Sender == FormServices && Sender && Code == fseHidden) {
    // Only a pop-up that PopupAt showed ends here; the focus leaves the closed window.
    if (!FPoppedUp) return;
    // Cleared first, so a second fseHidden is ignored and AfterClose runs once per pop-up; OnClose
    // finds Anchor already nil.
    FPoppedUp = 0;
    SetFocused(false);
    ReleaseAnchor();
    AfterClose();
    return;
  }
  if (Sender == Anchor && Sender) {
    if (Code == fcnDestroying) {
      // The anchor goes first: the window closes without it.
      Anchor = nullptr;
      Close();
    } else if (Code == fcnMoved || Code == fcnResized) {
      Close();
    }
    return;
  }
  TFormComponent::HandleEvent(Sender, Code, Data);
}

void TPopupForm::Resized() {
  if (FormServices) FormServices->SetClientSize(Width, Height);
  TFormComponent::Resized();
}

void TPopupForm::KeyInputUnhandled(TKeyboardData* Key) {
  if (Key->Action == 1 && Key->Key == vkEscape && !Key->Handled) {
    Key->Handled = 1;
    Close();
    return;
  }
  TFormComponent::KeyInputUnhandled(Key);
}

TFormComponent* FindFormComponent(TFrameControl* Control) {
  for (TFrameControl* C = Control; C; C = C->Parent)
    if (auto* F = dynamic_cast<TFormComponent*>(C)) return F;
  return nullptr;
}

bool PopupAt(TPopupForm* Form, TFrameControl* Anchor, bool Upwards, bool AlignRight) {
  if (!Form || !Anchor || Form->FPoppedUp || !Form->FormServices || Form->FormServices->GetVisible()) return false;
  TFormComponent* Host = FindFormComponent(Anchor);
  if (!Host || !Host->FormServices) return false;
  TFormServices* S = Form->FormServices;
  TRect Bounds;
  S->GetBounds(Bounds);
  const int32_t W = Bounds.Right - Bounds.Left;
  const int32_t H = Bounds.Bottom - Bounds.Top;
  const TPoint P = Anchor->ClientToScreen(AlignRight ? Anchor->Width : 0, Upwards ? 0 : Anchor->Height);
  int32_t Left = AlignRight ? P.X - W : P.X;
  int32_t Top = Upwards ? P.Y - H : P.Y;
  if (display::TMonitor* M = GetScreen()->MonitorFromRect({Left, Top, Left + W, Top + H})) {
    const TRect MR = display::TMonitor::GetBoundsRect(M);
    Left = AlignRight ? std::min(Left, MR.Right - W) : std::max(Left, MR.Left);
    // Downwards, a window 200 high at 950 on a monitor ending at 1080 moves up to 880.
    Top = Upwards ? std::max(Top, MR.Top) : std::min(Top, MR.Bottom - H);
  }
  S->SetPosition(Left, Top);
  Form->Cancelled = 0;
  Form->Anchor = Anchor;
  // Set, like the handlers below, before the window shows, so that a hide or an anchor event
  // during the show is already handled.
  Form->FPoppedUp = 1;
  TEventsWithTags* E = Anchor->GetEvents();
  E->AddHandler(fcnDestroying, Form);
  E->AddHandler(fcnMoved, Form);
  E->AddHandler(fcnResized, Form);
  if (!S->ShowAsChildOf(Host->FormServices)) {
    // The failed show is rolled back so that a later PopupAt can try again; this path does not
    // call AfterClose.
    Form->ReleaseAnchor();
    Form->FPoppedUp = 0;
    return false;
  }
  return true;
}
