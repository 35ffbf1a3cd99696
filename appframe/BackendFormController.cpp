#include "appframe/BackendFormController.h"

#include <algorithm>
#include <exception>

#include "appframe/FormStyles.h"
#include "appframe/PlatformApplication.h"
#include "appframe/PlatformMouseCursor.h"
#include "appframe/ProgramIcon.h"
#include "appframe/Screen.h"
#include "appframe/wnd/MonitorCover.h"
#include "appframe/wnd/SystemColors.h"
#include "foundation/Assert.h"
#include "foundation/Log.h"
#include "foundation/Swallowed.h"

namespace {
namespace backendform_impl {

bool ControllerSameRect(const TRect& A, const TRect& B) {
  return A.Left == B.Left && A.Top == B.Top && A.Right == B.Right && A.Bottom == B.Bottom;
}

// A window's outer bounds from its client area and its frame (left, top, right, bottom), and back.
TRect ControllerOuter(const TRect& Client, const TRect& Frame) {
  return {Client.Left - Frame.Left, Client.Top - Frame.Top, Client.Right + Frame.Right, Client.Bottom + Frame.Bottom};
}
TRect ControllerInner(const TRect& Outer, const TRect& Frame) {
  return {Outer.Left + Frame.Left, Outer.Top + Frame.Top, Outer.Right - Frame.Right, Outer.Bottom - Frame.Bottom};
}

// The outer bounds of a window of Client's size with Frame around it, fitted into Area and
// centred there (FitCentred).
TRect ControllerFit(const TRect& Area, const TRect& Client, const TRect& Frame) {
  return FitCentred(Area, int64_t{Client.Right} - Client.Left, int64_t{Client.Bottom} - Client.Top,
                    int64_t{Frame.Left} + Frame.Right, int64_t{Frame.Top} + Frame.Bottom);
}

bool SameImeFont(const TFontParams& A, const TFontParams& B) {
  return A.Name == B.Name && A.Size == B.Size && A.Style == B.Style;
}

// Show-state indices of the window states (appframe/wnd/WndAPI.h, ShowCommandOfState).
constexpr int32_t ShowHide = 0;
constexpr int32_t ShowInPlace = 5;  // shown, its placement unchanged
constexpr int32_t ShowMaximized = 6;
constexpr int32_t ShowMinimized = 7;
constexpr int32_t ShowNoActivate = 10;
constexpr int32_t ShowNormal = 11;

int32_t ShowIndexOfState(uint8_t State) {
  if (State & wsbMinimized) return ShowMinimized;
  if (State & wsbMaximized) return ShowMaximized;
  return ShowNormal;
}

// Progress state 0..3 -> the stored progress flag.
constexpr uint8_t ProgressFlags[4] = {0, 2, 4, 8};

bool IsMouseButtonMessage(uint32_t Msg) {
  return Msg >= wmMouseFirst && Msg <= wmMouseLast && Msg != wmMouseWheel;
}
bool IsKeyMessage(uint32_t Msg) { return Msg >= wmKeyDown && Msg <= wmSysChar; }

TFormController* CreateBackendFormController(TXqForm* Form) { return new TBackendFormController(Form); }

}  // namespace backendform_impl
}  // namespace

using namespace backendform_impl;

void InitializeForms() {
  uint32_t Color;
  if (!GetDefaultFormColor(Color)) SetDefaultFormColor(SystemColor(TSystemColor::BtnFace));
  SetFormControllerFactory(&CreateBackendFormController);
}

void FinalizeForms() { ClearFormControllerFactory(); }

TBackendFormController::TBackendFormController(TXqForm* Form) : TFormController(Form) {}

void TBackendFormController::Dispose() {
  FreeAndNil(FFreeCall);  // a form freed before its posted free: the call is cancelled
  try {
    SetInputClient(nullptr);
  } catch (...) {
    ReportSwallowedException("Form controller: detaching the input client");
  }
  if (FWindow) {
    const TWindowHandle W = FWindow;
    if (FormCaptureWindow == W) FormCaptureWindow = 0;
    if (Api()) Api()->DestroyWindow(W);
    FWindow = 0;
  }
  TFormController::Dispose();
}

void TBackendFormController::GetDefaultBounds(TRect& Rect) {
  TRect Work{0, 0, FallbackScreenSize.X, FallbackScreenSize.Y};
  TFrameMetrics M;
  if (TWndAPI* A = Api()) {
    TDisplayInfo Info;
    if (A->GetDisplay(0, Info)) Work = Info.WorkArea;
    M = A->GetFrameMetrics();
  }
  const int32_t WorkW = Work.Right - Work.Left, WorkH = Work.Bottom - Work.Top;
  const int32_t W = (WorkW - M.FrameX) * 3 / 4;
  const int32_t H = (WorkH - M.FrameY + M.Caption) * 3 / 4;
  Rect.Left = Work.Left + (WorkW - W) / 2;
  Rect.Top = Work.Top + (WorkH - H) / 2;
  Rect.Right = Rect.Left + W;
  Rect.Bottom = Rect.Top + H;
}

uint32_t TBackendFormController::GetDefaultColor() {
  uint32_t Color;
  if (!GetDefaultFormColor(Color)) SetDefaultFormColor(SystemColor(TSystemColor::BtnFace));
  return TFormController::GetDefaultColor();
}

bool TBackendFormController::Owned() const { return !Form()->Flag8() || Form()->BorderStyle() == 4; }

uint32_t TBackendFormController::StylesNow() const {
  return FormStyles(Form()->BorderStyle(), Form()->ZOrder(), Owned(), FPopupWindow) |
         (FPresentation == TPresentation::GL ? static_cast<uint32_t>(wsOpenGL) : 0u);
}

void TBackendFormController::SetPresentation(TPresentation Kind) {
  if (FPresentation == Kind) return;
  FPresentation = Kind;
  if (FWindow) RecreateHandle();
}

void TBackendFormController::CreateWindowOf(bool Popup) {
  TXqForm* F = Form();
  FPopupWindow = Popup;
  TCreateWindowParams P;
  P.WindowName = F->Caption();
  P.Style = StylesNow();
  const TRect& B = F->BoundsRect();
  P.X = B.Left;
  P.Y = B.Top;
  P.Width = B.Right - B.Left;
  P.Height = B.Bottom - B.Top;
  FStyle = P.Style;
  FWindow = Api()->CreateWindow(P, MakeMethod<&TBackendFormController::WindowProc>(this));
  // Every form window shows the program's own icon when the program has one.
  TProgramIcon Icon;
  if (LoadProgramIcon(Icon)) Api()->SetWindowIcon(FWindow, Icon.Pixels.data(), Icon.Width, Icon.Height);
  const uint32_t C = F->Color();
  const int32_t Mean = (((C >> 16) & 0xFF) + ((C >> 8) & 0xFF) + (C & 0xFF)) / 3;
  FDarkTitle = Mean < 128 ? Api()->SetDarkTitleBar(FWindow, true) : false;
  if (FFullScreen) Api()->SetWindowFullScreen(FWindow, true);
  if (FFullScreen && FFullSpan) Api()->SpanWindowFullScreen(FWindow, FFullBounds);
  FReadClient = ClientSizeNow();
}

TPoint TBackendFormController::ClientSizeNow() {
  const TRect C = GetClientRect();
  return {C.Right, C.Bottom};
}

int32_t TBackendFormController::PixelScale() {
  if (!FWindow || FPresentation != TPresentation::GL) return 1;
  int32_t Width = 0, Height = 0;
  if (!Api()->GLDrawableSize(FWindow, Width, Height)) return 1;
  const TRect C = Api()->GetClientBounds(FWindow);
  const int32_t W = C.Right - C.Left, H = C.Bottom - C.Top;
  if (W <= 0 || H <= 0 || Width <= W) return 1;
  // A whole factor in both directions (a compositor scales its outputs so); anything else is
  // a window between two sizes, drawn at its logical size.
  const int32_t Scale = Width / W;
  return Width == W * Scale && Height == H * Scale ? Scale : 1;
}

void TBackendFormController::CreateHandle() {
  if (!FWindow) CreateWindowOf(FPopupWindow);
}

void TBackendFormController::RecreateHandle() {
  if (FWindow) Api()->DestroyWindow(FWindow);
  FWindow = 0;
  CreateWindowOf(FPopupWindow);
  if (Form()->Visible()) ShowNative(FPopupWindow);
}

void TBackendFormController::EnsureWindow(bool Popup) {
  if (FWindow && FPopupWindow == Popup) return;
  if (FWindow) {
    Api()->DestroyWindow(FWindow);
    FWindow = 0;
  }
  CreateWindowOf(Popup);
}

TWindowHandle TBackendFormController::Handle() {
  CreateHandle();
  return FWindow;
}

void TBackendFormController::ShowNative(bool Popup) {
  const uint8_t State = Form()->WindowState();
  FMinFromMax = State == (wsbMinimized | wsbMaximized);
  // A full-screen form carries the maximized bit its full-screen entry set, but its window is
  // shown as it lies: asked to maximize as well, a compositor gives it the maximized size (the
  // work area) in place of the monitor's. The placement it returns to stays as it was.
  const int32_t Index = Popup ? ShowNoActivate : FFullScreen ? ShowInPlace : ShowIndexOfState(State);
  Api()->ShowWindowState(FWindow, Index, true);
}

uint8_t TBackendFormController::StateFromWindow() {
  switch (Api()->GetWindowState(FWindow)) {
    case TWindowState::Minimized:
      return FMinFromMax ? wsbMinimized | wsbMaximized : wsbMinimized;
    case TWindowState::Maximized:
      FMinFromMax = false;
      return wsbMaximized;
    default:
      FMinFromMax = false;
      return 0;
  }
}

void TBackendFormController::ReadBack() {
  if (!FWindow) return;
  TRect B = Api()->GetWindowBounds(FWindow);
  uint8_t State = StateFromWindow();
  if (FFullScreen) {
    // The window system reports a full-screen window as not maximized; the form keeps the
    // state its full-screen entry set and the monitor's rectangle.
    B = FFullBounds;
    State |= wsbMaximized;
  }
  TFormUpdate U[4];
  U[0].Kind = fuPosition;
  U[0].X = B.Left;
  U[0].Y = B.Top;
  U[1].Kind = fuSize;
  U[1].Width = B.Right - B.Left;
  U[1].Height = B.Bottom - B.Top;
  U[2].Kind = fuZOrder;
  U[2].ZOrder = (FStyle & wsTopmost) ? 1 : 0;
  U[3].Kind = fuWindowState;
  U[3].WindowState = State;
  TXqForm* F = Form();
  const int32_t Width = F->Width(), Height = F->Height();
  F->ApplyUpdate(U, 4);
  if (!FWindow) return;  // a handler destroyed it
  const TPoint Client = ClientSizeNow();
  const bool ClientChanged = Client.X != FReadClient.X || Client.Y != FReadClient.Y;
  FReadClient = Client;
  if (ClientChanged && F->Width() == Width && F->Height() == Height) F->Changed(fuSize);
}

void TBackendFormController::ReadVisible() {
  TFormUpdate U;
  U.Kind = fuVisible;
  U.Visible = FWindow && Api()->IsWindowVisible(FWindow);
  ApplyToForm(U);
}

bool TBackendFormController::HasMouseCapture() { return FWindow && Api()->GetCapture() == FWindow; }

TPoint TBackendFormController::ClientToScreen(TPoint Point) {
  CreateHandle();
  const TRect C = Api()->GetClientBounds(FWindow);
  return {Point.X + C.Left, Point.Y + C.Top};
}

TPoint TBackendFormController::ScreenToClient(TPoint Point) {
  CreateHandle();
  const TRect C = Api()->GetClientBounds(FWindow);
  return {Point.X - C.Left, Point.Y - C.Top};
}

bool TBackendFormController::IsPointOver(TPoint ScreenPoint) {
  if (!FWindow || !TFormController::IsPointOver(ScreenPoint)) return false;
  // Which window lies on top cannot be asked at an arbitrary point; at the pointer's
  // position the window under the pointer must be this one.
  TPoint Pointer;
  if (Api()->GetCursorPos(Pointer) && Pointer.X == ScreenPoint.X && Pointer.Y == ScreenPoint.Y) {
    TPoint ClientPos;
    return Api()->WindowUnderPointer(ClientPos) == FWindow;
  }
  return true;
}

bool TBackendFormController::SetBoundsRect(const TRect& Rect) {
  if (FFullScreen) return SpanFullScreen(Rect);
  if (!FWindow) return false;
  FHasAsked = true;
  FAskedBounds = Rect;
  Api()->SetWindowBounds(FWindow, Rect);
  ReadBack();
  return true;
}

bool TBackendFormController::SpanFullScreen(const TRect& Rect) {
  TRect Desktop;
  GetScreen()->DesktopRect(Desktop);
  if (ControllerSameRect(Rect, Desktop)) FFullDesktop = true;
  // Only a rectangle that holds the full-screen monitor and more spreads the window; any other
  // the form only stores.
  const TRect& M = FFullBounds;
  const bool Beyond = Rect.Left <= M.Left && Rect.Top <= M.Top && Rect.Right >= M.Right && Rect.Bottom >= M.Bottom &&
                      !ControllerSameRect(Rect, M);
  if (!Beyond || (FWindow && !Api()->SpanWindowFullScreen(FWindow, Rect))) return false;
  FFullBounds = Rect;
  FFullSpan = true;
  if (!FWindow) return false;  // the form stores them; the window spans when it is made
  ReadBack();
  return true;
}

bool TBackendFormController::SetClientBounds(const TRect& Client) {
  if (!FWindow || FFullScreen) return false;
  Api()->SetWindowClientBounds(FWindow, Client);
  FHasAsked = true;
  FAskedBounds = Api()->GetWindowBounds(FWindow);
  ReadBack();
  return true;
}

TRect TBackendFormController::FrameExtents() {
  CreateHandle();
  const TRect O = Api()->GetWindowBounds(FWindow);
  const TRect C = Api()->GetClientBounds(FWindow);
  TRect Frame{C.Left - O.Left, C.Top - O.Top, O.Right - C.Right, O.Bottom - C.Bottom};
  // A hidden window with a border is framed only as it shows: the frame it will get is asked
  // of the window manager (kept as none where it cannot tell).
  if (Frame.Left == 0 && Frame.Top == 0 && Frame.Right == 0 && Frame.Bottom == 0 && !(FStyle & wsBorderless) &&
      !Api()->IsWindowVisible(FWindow))
    Api()->AskFrameExtents(FWindow, Frame);
  return Frame;
}

bool TBackendFormController::SetCaption(const std::u16string& Text) {
  if (!FWindow) return false;
  Api()->SetWindowText(FWindow, Text);
  TFormUpdate U;
  U.Kind = fuCaption;
  U.Caption = Api()->GetWindowText(FWindow);
  ApplyToForm(U);
  return true;
}

bool TBackendFormController::SetCursor(int32_t Cursor) {
  TFormUpdate U;
  U.Kind = fuCursor;
  U.Cursor = Cursor;
  ApplyToForm(U);
  if (FWindow) {
    TPoint ClientPos;
    const TWindowHandle Under = Api()->WindowUnderPointer(ClientPos);
    if (Under == FWindow)
      SetCursorId(Cursor);
    else if (Under)
      RefreshCursorUnderPointer();
  }
  return true;
}

bool TBackendFormController::SetVisible(bool Visible) {
  if (Visible == Form()->Visible()) return false;
  if (Visible) {
    EnsureWindow(false);
    ShowNative(false);
    ApplyIme();
  } else {
    if (!FWindow) return false;
    // A box that closes takes its text input with it, before the keys typed next reach the
    // window under it.
    Api()->SetTextInput(FWindow, false);
    if (FOwnerController && FOwnerController->FWindow) Api()->ActivateWindow(FOwnerController->FWindow);
    Api()->ShowWindowState(FWindow, ShowHide, true);
  }
  ReadVisible();
  if (Visible) ReadBack();
  return true;
}

bool TBackendFormController::SetFlag8(bool Value) {
  if (!FWindow) return false;
  TFormUpdate U;
  U.Kind = fuFlag8;
  U.Flag8 = Value;
  ApplyToForm(U);
  RecreateHandle();
  return true;
}

bool TBackendFormController::SetZOrder(uint8_t Mode) {
  if (!FWindow) return false;
  TFormUpdate U;
  U.Kind = fuZOrder;
  U.ZOrder = Mode;
  ApplyToForm(U);
  FStyle = (Mode == 1 || Mode == 3) ? FStyle | wsTopmost : FStyle & ~wsTopmost;
  Api()->SetWindowStyle(FWindow, FStyle);
  ReadBack();
  return true;
}

bool TBackendFormController::SetWindowState(uint8_t State) {
  if (!FWindow || !Api()->IsWindowVisible(FWindow)) return false;
  TFormUpdate U;
  U.Kind = fuWindowState;
  U.WindowState = State;
  ApplyToForm(U);
  if (FFullScreen) return true;  // the full-screen window keeps its placement
  FMinFromMax = State == (wsbMinimized | wsbMaximized);
  Api()->ShowWindowState(FWindow, ShowIndexOfState(State), true);
  ReadBack();
  return true;
}

void TBackendFormController::Restyle(uint8_t Kind) {
  struct TAnnounce {
    TXqForm* Form;
    uint8_t Kind;
    ~TAnnounce() noexcept(false) {
      if (std::uncaught_exceptions() == 0) Form->Changed(Kind);
    }
  } Announce{Form(), Kind};
  if (FFullScreen) return;  // the full-screen window keeps its style
  const uint32_t NewStyle = StylesNow();
  const uint32_t AtCreation = wsUtility | wsSkipTaskbar | wsPopupMenu | wsDialog | wsOpenGL;
  const bool Remake = ((NewStyle ^ FStyle) & AtCreation) != 0;
  FStyle = NewStyle;
  if (Remake)
    RecreateHandle();
  else
    Api()->SetWindowStyle(FWindow, FStyle);
}

bool TBackendFormController::SetBorderStyle(uint8_t Style) {
  if (!FWindow) return false;
  TFormUpdate U;
  U.Kind = fuBorderStyle;
  U.BorderStyle = Style;
  ApplyToForm(U);
  Restyle(fuBorderStyle);
  return true;
}

bool TBackendFormController::SetBorderIcons(uint8_t Icons) {
  if (!FWindow) return false;
  TFormUpdate U;
  U.Kind = fuBorderIcons;
  U.BorderIcons = Icons;
  ApplyToForm(U);
  Restyle(fuBorderIcons);
  return true;
}

void TBackendFormController::SetFullScreen(bool On) {
  if (On == FFullScreen) return;
  TXqForm* F = Form();
  if (On) {
    // Without a monitor under the form nothing changes, the flag included. The monitors are
    // those on the desk now.
    TScreen* S = GetScreen();
    S->UpdateMonitors();
    const int32_t Index = S->MonitorIndexFromRect(F->BoundsRect());
    if (Index < 0) return;
    const TRect Monitor = display::TMonitor::GetBoundsRect(S->GetMonitor(Index));
    FFullScreen = true;
    FSavedBounds = F->BoundsRect();
    // The client area is what comes back: the outer bounds the form stored may be older than
    // the frame a window manager has put around the window since, and the frame may differ
    // again when the window comes back.
    FHasSavedClient = FWindow != 0;
    if (FWindow) {
      FSavedClient = Api()->GetClientBounds(FWindow);
      FSavedFrame = FrameExtents();
    }
    FSavedStyle = F->BorderStyle();
    FSavedMaximized = (F->WindowState() & wsbMaximized) != 0;
    FFullBounds = Monitor;
    FFullSpan = false;
    FFullDesktop = false;
    // The window covers the monitor before the form's state and bounds change: the form's
    // handlers (a drawing surface taking the client size) read the full-screen window, and
    // the window's own size event later finds the form's bounds unchanged.
    if (FWindow) Api()->SetWindowFullScreen(FWindow, true);
    F->SetBorderStyle(0);
    F->SetWindowState(F->WindowState() | wsbMaximized);
    F->SetBoundsRect(Monitor);
  } else {
    // The monitor the full screen is on now (a window manager may have moved it since, or its
    // own monitor gone), read before it ends.
    TScreen* S = GetScreen();
    S->UpdateMonitors();
    const std::vector<TRect> Monitors = S->MonitorRects();
    const size_t On = MonitorUnderMost(FWindow ? Api()->GetClientBounds(FWindow) : FFullBounds, Monitors).value_or(0);
    FFullScreen = false;
    if (FWindow) Api()->SetWindowFullScreen(FWindow, false);
    // Maximized before, maximized again: a window manager may report the window as no longer
    // maximized while it is in full screen (openbox does). It would come back restored, and
    // the restore of its normal bounds would size it with a frame not known again yet.
    if (FWindow && FSavedMaximized && Api()->IsWindowVisible(FWindow))
      Api()->ShowWindowState(FWindow, ShowIndexOfState(wsbMaximized), true);
    if (!FSavedMaximized) F->SetWindowState(F->WindowState() & ~wsbMaximized);
    F->SetBorderStyle(FSavedStyle);
    if (FHasSavedClient && FWindow)
      F->SetClientBounds(PlaceLeavingFullScreen(Monitors, On));
    else
      F->SetBoundsRect(FSavedBounds);
  }
}

TRect TBackendFormController::PlaceLeavingFullScreen(const std::vector<TRect>& Monitors, size_t On) {
  const TRect Outer = ControllerOuter(FSavedClient, FSavedFrame);
  const auto Fit = [this](const TRect& Area) { return ControllerFit(Area, FSavedClient, FSavedFrame); };
  TRect Placed;
  if (FFullSpan)
    Placed = KeepRectOnMonitors(Outer, Monitors, Fit);
  else if (RectOnMonitors(Outer, Monitors) && MonitorUnderMost(Outer, Monitors) == On)
    Placed = Outer;
  else
    Placed = Fit(display::TMonitor::GetWorkArea(GetScreen()->GetMonitor(static_cast<int32_t>(On))));
  return ControllerInner(Placed, FSavedFrame);
}

void TBackendFormController::FollowDisplayChange() {
  TScreen* S = GetScreen();
  S->FollowDisplayChange();
  if (!FWindow) return;
  const std::vector<TRect> Monitors = S->MonitorRects();
  if (FFullScreen) {
    TRect Area;
    if (FFullDesktop || FFullSpan)
      S->DesktopRect(Area);
    else
      Area = Monitors[MonitorUnderMost(Api()->GetClientBounds(FWindow), Monitors).value_or(0)];
    if (ControllerSameRect(Area, FFullBounds) && ControllerSameRect(Api()->GetClientBounds(FWindow), Area)) return;
    // A whole desktop of one monitor that another joined: spread over them.
    if (FFullDesktop && !FFullSpan && SpanFullScreen(Area)) return;
    FFullBounds = Area;
    Api()->CoverWindowFullScreen(FWindow, Area);
    ReadBack();
    return;
  }
  if (!Api()->IsWindowVisible(FWindow) || Api()->GetWindowState(FWindow) != TWindowState::Normal) return;
  const TRect Outer = Api()->GetWindowBounds(FWindow);
  const TRect C = Api()->GetClientBounds(FWindow);
  const TRect Frame = FrameExtents();
  const TRect Placed =
      KeepRectOnMonitors(Outer, Monitors, [&](const TRect& Area) { return ControllerFit(Area, C, Frame); });
  if (!ControllerSameRect(Placed, Outer)) SetClientBounds(ControllerInner(Placed, Frame));
}

void TBackendFormController::Flash() {
  if (FWindow) Api()->FlashWindow(FWindow);
}

void TBackendFormController::Activate() {
  VYK_ASSERT(FWindow != 0, "The form has no window");
  Api()->ActivateWindow(FWindow);
}

bool TBackendFormController::IsActive() { return FWindow && Api()->GetFocusWindow() == FWindow; }

void TBackendFormController::Close() {
  int32_t Action = 0;
  if (!ModalChild()) Form()->CloseQuery(Action);
  switch (Action) {
    case 0:
      break;
    case 1:
      Form()->SetVisible(false);
      break;
    case 2:
      Form()->SetVisible(false);
      if (!FFreeCall && Application())
        FFreeCall = Application()->PostCall(MakeMethod<&TBackendFormController::FreeFormCall>(this), nullptr, 0,
                                            nullptr);
      break;
    case 3:
      Form()->SetWindowState(wsbMinimized);
      break;
    default:
      VYK_FAIL("Invalid close action");
  }
}

void TBackendFormController::FreeFormCall(TRefObject*, int32_t, TRefObject*) {
  FFreeCall = nullptr;  // the call gives its reference back itself
  Form()->Free();
}

void TBackendFormController::CaptureMouse() {
  VYK_ASSERT(FWindow != 0, "The form has no window");
  Api()->SetCapture(FWindow);
  if (Api()->GetCapture() == FWindow) {
    FormCaptureWindow = FWindow;
    Form()->Changed(fuCaptureChanged);
  }
}

void TBackendFormController::ReleaseMouse() {
  VYK_ASSERT(FWindow != 0, "The form has no window");
  if (Api()->GetCapture() != FWindow) return;
  Api()->ReleaseCapture();
  CaptureChanged();
}

void TBackendFormController::CaptureChanged() {
  if (Api()->GetCapture() == 0) FormCaptureWindow = 0;
  Form()->Changed(fuCaptureChanged);
}

void TBackendFormController::Invalidate() {
  VYK_ASSERT(FWindow != 0, "The form has no window");
  if (!FPaintPending) FPaintPending = Api()->PostMessage(FWindow, wmPaint, 0, 0);
}

void TBackendFormController::InvalidateRect(const TRect&) { Invalidate(); }

TRect TBackendFormController::GetClientRect() {
  CreateHandle();
  const TRect C = Api()->GetClientBounds(FWindow);
  const int32_t S = PixelScale();
  return {0, 0, (C.Right - C.Left) * S, (C.Bottom - C.Top) * S};
}

TPoint TBackendFormController::ClientOrigin() {
  const TPoint P = ClientToScreen({0, 0});
  return {P.X - Form()->BoundsRect().Left, P.Y - Form()->BoundsRect().Top};
}

void TBackendFormController::ShowModal(TFormController* Owner) {
  if (Owner && Owner->ModalChild()) return;
  if (TWindowHandle C = Api()->GetCapture()) Api()->SendMessage(C, wmCancelMode, 0, 0);
  auto* O = dynamic_cast<TBackendFormController*>(Owner);
  TBackendFormController* Previous = FOwnerController;
  if (O) FOwnerController = O;
  auto Restore = [this, O, Previous] {
    if (FWindow) Api()->SetWindowOwner(FWindow, 0, false);
    if (O) FOwnerController = Previous;
  };
  try {
    // The box maps as its owner's, modal. An owner not on screen (the main window before the
    // show opens, a minimized one) would take the box out of sight with it, or keep it from
    // the keyboard: the box then belongs to no window.
    EnsureWindow(false);
    const bool OwnerShown = O && O->FWindow && Api()->IsWindowVisible(O->FWindow) &&
                            Api()->GetWindowState(O->FWindow) != TWindowState::Minimized;
    Api()->SetWindowOwner(FWindow, OwnerShown ? O->FWindow : 0, true);
    TFormController::ShowModal(Owner);
  } catch (...) {
    Restore();
    throw;
  }
  Restore();
}

void TBackendFormController::Show(TFormController*) {
  EnsureWindow(true);
  ShowNative(true);
  if (Form()->BorderStyle() == 4 && !(FStyle & wsTopmost)) {
    FStyle |= wsTopmost;
    Api()->SetWindowStyle(FWindow, FStyle);
  }
  ReadVisible();
  ReadBack();
}

bool TBackendFormController::InputClientEvent(TTextInputClient* Client, uint8_t Event, intptr_t Param) {
  if (Event == tceKeyOffered) FCharToClient = true;
  return TFormController::InputClientEvent(Client, Event, Param);
}

void TBackendFormController::SetImeParams(const TImeParams& Params) {
  bool Changed = false;
  if (Params.HasPosition) {
    if (!HasImePoint() || Params.Position.X != FImePoint.X || Params.Position.Y != FImePoint.Y ||
        Params.Height != FImeHeight) {
      FImePoint = Params.Position;
      FImeHeight = Params.Height;
      Changed = true;
    }
    if (!SameImeFont(Params.Font, FImeFont)) FImeFont = Params.Font;  // stored only
  } else if (HasImePoint()) {
    FImePoint = {NoImePoint, NoImePoint};
    Changed = true;
  }
  if (Changed) ApplyIme();
}

void TBackendFormController::ApplyIme() {
  if (!FWindow) return;
  // A field takes text from the moment its window shows, before the window is activated: the
  // keys typed as a box opens are its own (SDL takes in the pending keys before the activation
  // is handled). A window that loses the keyboard stops it (wmActivate).
  if (!HasImePoint() || !Api()->IsWindowVisible(FWindow)) {
    Api()->SetTextInput(FWindow, false);
    return;
  }
  // The caret's whole line: the input method puts its window beside it, below the field.
  const int32_t S = PixelScale();
  const int32_t X = FImePoint.X / S, Y = FImePoint.Y / S;
  Api()->SetTextInputRect(FWindow, {X, Y, X + 1, Y + std::max(1, FImeHeight / S)});
  Api()->SetTextInput(FWindow, true);
}

int32_t TBackendFormController::IsKeyDown(int32_t VirtualKey) {
  return Api()->GetKeyState(VirtualKey) < 0 ? 0x8001 : 0;
}

bool TBackendFormController::SetTaskbarProgress(int32_t State, float Value) {
  if (State < 0 || State > 3) return false;
  FProgressFlag = ProgressFlags[State];
  FProgressValue = Value;
  return false;  // no taskbar list here
}

bool TBackendFormController::CanPresent() {
  CreateHandle();
  return FPresentation == TPresentation::GL || Api()->CanPresentPixels(FWindow);
}

bool TBackendFormController::UpdateLayered(const uint32_t* Pixels, int32_t Width, int32_t Height, int32_t Alpha) {
  CreateHandle();
  return Api()->UpdateLayered(FWindow, Pixels, Width, Height, Alpha, true);
}

// The window procedure.

intptr_t TBackendFormController::WindowProc(TWindowHandle Window, uint32_t Msg, intptr_t WParam, intptr_t LParam) {
  TMessage M;
  M.Msg = Msg;
  M.WParam = WParam;
  M.LParam = LParam;
  bool Handled = false;
  THookManager* Hooks = HookManager();
  if (Hooks) Hooks->Dispatch(this, Window, M, Handled);
  if (!Handled) {
    try {
      FormWindowMessage(Window, M, Handled);
    } catch (...) {
      if (TPlatformApplication* App = PlatformApplication())
        App->ShowCurrentException();
      else
        ReportSwallowedException("Form window");
    }
  }
  if (!Handled) {
    M.Result = Api()->DefWindowProc(Window, Msg, WParam, LParam);
    FormWindowMessageAfter(Window, M);
  }
  if (Hooks) Hooks->PostDispatch(this, Window, M);
  return M.Result;
}

void TBackendFormController::FormWindowMessage(TWindowHandle Window, TMessage& M, bool& Handled) {
  const TWndMsg Msg{Window, M.Msg, M.WParam, M.LParam};
  // While a modal child is open the owner takes no input (its activation turns to the child).
  if (OpenModalChild() && (IsMouseButtonMessage(M.Msg) || M.Msg == wmMouseWheel || IsKeyMessage(M.Msg))) {
    Handled = true;
    return;
  }
  if (M.Msg == wmMouseMove) SetCursorId(Form()->Cursor());
  if (TranslateMouseMessage(Msg, MakeMethod<&TBackendFormController::FormMouseCallback>(this))) return;
  if (TranslateWheelMessage(Msg, MakeMethod<&TBackendFormController::WheelForwarder>(this))) return;
  if (TranslateKeyMessage(Msg, MakeMethod<&TBackendFormController::FormKeyCallback>(this), FKeyState)) {
    Handled = FKeyState.LastConsumed;
    return;
  }
  switch (M.Msg) {
    case wmDestroy:
      if (FormCaptureWindow == FWindow) FormCaptureWindow = 0;
      FWindow = 0;
      break;
    case wmActivate: {
      TFormUpdate U;
      if (M.WParam) {
        U.Kind = fuActivated;
        ApplyToForm(U);
        ApplyIme();
      } else {
        // Text input runs only while a text field has the keyboard.
        Api()->SetTextInput(FWindow, false);
        if (HasMouseCapture()) {
          Api()->ReleaseCapture();
          CaptureChanged();
        }
        U.Kind = fuDeactivated;
        ApplyToForm(U);
      }
      Handled = true;
      break;
    }
    case wmMove:
      // A drag of the left or top edge moves and resizes the window; the move may come
      // first, and reading the window back would then store the new size before the size
      // event could offer it to the form's bounds adjustment.
      UserSized();
      ReadBack();
      Handled = true;
      break;
    case wmSize:
      UserSized();
      ReadBack();
      Handled = true;
      break;
    case wmDisplayChange:
      FollowDisplayChange();
      Handled = true;
      break;
    case wmShowWindow: {
      TFormUpdate U;
      U.Kind = fuVisible;
      U.Visible = M.WParam != 0;
      ApplyToForm(U);
      Handled = true;
      break;
    }
    case wmPaint:
      FPaintPending = false;
      if (PaintHandler)
        PaintHandler(this, Window, M, Handled);
      else
        Form()->Invalidate(GetClientRect());
      Handled = true;
      break;
    case wmClose:
      // Only the window system sends it: the window manager's close button or menu, a
      // taskbar, a pager. The log says so, as it says which signal closed the program.
      GetLog()->Log(u"The window manager asked to close the window \"" + Form()->Caption() + u"\"");
      Handled = true;
      Close();
      break;
    case wmCancelMode:
      if (HasMouseCapture()) {
        Api()->ReleaseCapture();
        CaptureChanged();
      }
      break;
    case wmCaptureChanged:
      CaptureChanged();
      Handled = true;
      break;
    case wmSetCursor:
      SetCursorId(Form()->Cursor());
      M.Result = 1;
      Handled = true;
      break;
    default:
      break;
  }
}

void TBackendFormController::FormWindowMessageAfter(TWindowHandle, TMessage&) {}

void TBackendFormController::UserSized() {
  // A size the controller did not ask for comes from the user: handlers of event 23 may
  // change it, and what they make of it is applied to the window.
  if (!FWindow || FFullScreen || Api()->GetWindowState(FWindow) != TWindowState::Normal) return;
  const TRect B = Api()->GetWindowBounds(FWindow);
  if (FHasAsked && ControllerSameRect(B, FAskedBounds)) return;
  TXqForm* F = Form();
  if (B.Right - B.Left == F->Width() && B.Bottom - B.Top == F->Height()) return;
  TRect R = B;
  F->AdjustBounds(R);
  if (!ControllerSameRect(R, B)) {
    FHasAsked = true;
    FAskedBounds = R;
    Api()->SetWindowBounds(FWindow, R);
  }
}

void TBackendFormController::FormMouseCallback(TShiftState Shift, int32_t X, int32_t Y, int32_t Button,
                                               int32_t Action) {
  bool Release = false;
  if (CaptureOnButton) {
    if (Action == 1 && !HasMouseCapture())
      CaptureMouse();
    else if (Action == 2 && !(Shift & (ssLeft | ssRight | ssMiddle)))
      Release = true;
  }
  const int32_t S = PixelScale();
  try {
    Form()->MouseEvent(Shift, X * S, Y * S, Button, static_cast<uint8_t>(Action));
  } catch (...) {
    if (Release && HasMouseCapture()) ReleaseMouse();
    throw;
  }
  if (Release && HasMouseCapture()) ReleaseMouse();
}

void TBackendFormController::WheelForwarder(TShiftState Shift, int32_t X, int32_t Y, int32_t Steps) {
  TWheelRecord Wheel = MakeWheelRecord(Steps, 0, nullptr);
  const int32_t S = PixelScale();
  Form()->MouseWheelEvent(Shift, X * S, Y * S, Wheel);
}

void TBackendFormController::FormKeyCallback(TShiftState Shift, uint16_t& Key, int32_t Kind) {
  TTextInputClient* Client = InputClient();
  if (!Client) {
    Form()->KeyEvent(static_cast<uint8_t>(Kind), Key, Shift);
    return;
  }
  TTextInputClient::CallClient(Client, tceKeyInputBegins);
  try {
    if (Kind != kkChar || !FCharToClient) {
      FCharToClient = false;
      Form()->KeyEvent(static_cast<uint8_t>(Kind), Key, Shift);
    } else if (Key > 31) {
      TTextInputClient::InsertText(Client, std::u16string(1, static_cast<char16_t>(Key)));
    }
  } catch (...) {
    TTextInputClient::CallClient(InputClient(), tceKeyInputEnds);
    throw;
  }
  TTextInputClient::CallClient(InputClient(), tceKeyInputEnds);
}
