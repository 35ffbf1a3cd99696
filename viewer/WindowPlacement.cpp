#include "viewer/WindowPlacement.h"

#include <algorithm>
#include <string>
#include <vector>

#include "appframe/DrawRect.h"
#include "appframe/Screen.h"
#include "appframe/XqForm.h"
#include "appframe/wnd/MonitorCover.h"
#include "controls/DrawFormServices.h"
#include "controls/UnansweredBox.h"
#include "foundation/IniFile.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "foundation/StringUtils.h"
#include "viewer/CommandLine.h"
#include "viewer/StartupServices.h"

namespace {

// Border styles of the form (appframe/XqForm.h): a borderless pop-up, a sizeable window with
// caption.
constexpr uint8_t PlacementNoBorder = 0;
constexpr uint8_t PlacementBorder = 1;

// The command-line option that places a show over all monitors together.
bool PlacementSpread() { return FindCommand(ProcessCommands(), u"desktopalign") != nullptr; }

// The 0-based monitor "display" Value names among Count; false when it names none.
bool PlacementDisplayNumber(const std::u16string& Value, int32_t Count, int32_t& Index) {
  const int32_t N = StringToIntDef(Value, 0);
  if (N < 1 || N > Count) return false;
  Index = N - 1;
  return true;
}

// The highest-numbered monitor above 0 that is the primary one, else monitor 0.
int32_t PlacementPrimary(TScreen* S) {
  for (int32_t I = S->MonitorCount() - 1; I > 0; --I)
    if (display::TMonitor::IsPrimary(S->GetMonitor(I))) return I;
  return 0;
}

// Places Form's client area for a window of Request in Area: fitted with the frame the window
// has now, centred, and with Spread kept on the monitors. SetStyle: the border follows the
// request's mode (full screen left first); else the form keeps the border it has.
void PlaceWindowInArea(TXqForm* Form, const TWindowSizeRequest& Request, const TRect& Area, bool Spread,
                       bool SetStyle) {
  TRect Frame{0, 0, 0, 0};
  if (Request.Mode == swBordered) {
    // The frame the window has now, with the border on, read from the window itself: a
    // window manager frames a window only once it maps it, and says so without a window
    // event, so the form's stored bounds may still lack it (or a size the user gave the
    // window a moment ago may not have reached them yet). A window not shown yet has the frame
    // the window manager says it will give it: one that shows only once it leaves full screen
    // is framed only then, and its frame too must lie on the monitor.
    Form->SetFullScreen(false);
    if (SetStyle) Form->SetBorderStyle(PlacementBorder);
    Frame = Form->FrameExtents();
  }
  const TPoint FrameSize{Frame.Left + Frame.Right, Frame.Top + Frame.Bottom};
  TRect Rect = PlacementRect(Area, Request, FrameSize);
  if (Spread) Rect = KeepOnMonitors(Rect, GetScreen()->MonitorRects(), Request, FrameSize);
  Form->SetFullScreen(false);
  if (SetStyle) Form->SetBorderStyle(Request.Mode == swBordered ? PlacementBorder : PlacementNoBorder);
  // The size is set as the client area's: a frame the window manager adds later goes around
  // it instead of taking from it.
  Form->SetClientBounds(
      {Rect.Left + Frame.Left, Rect.Top + Frame.Top, Rect.Right - Frame.Right, Rect.Bottom - Frame.Bottom});
}

}  // namespace

TWindowSizeRequest ScreenModeOfProject(const TIniFile* Project) {
  TWindowSizeRequest R;
  const int32_t Full = Project ? Project->ReadInteger(u"Main", u"opt_scr_full", 1) : 1;
  if (Full == 1) {
    const TPoint Size = GetScreen()->PrimaryScreenSize();
    R.Width = Size.X;
    R.Height = Size.Y;
    R.Mode = swFullScreen;
    R.WindowWidth = Project ? Project->ReadInteger(u"Main", u"opt_scr_width", DefaultShowWidth) : DefaultShowWidth;
    R.WindowHeight = Project ? Project->ReadInteger(u"Main", u"opt_scr_height", DefaultShowHeight) : DefaultShowHeight;
    return R;
  }
  R.Width = Project->ReadInteger(u"Main", u"opt_scr_width", DefaultShowWidth);
  R.Height = Project->ReadInteger(u"Main", u"opt_scr_height", DefaultShowHeight);
  R.Mode = Project->ReadBool(u"Main", u"opt_withoutborder", true) ? swBorderless : swBordered;
  return R;
}

int32_t ChooseDisplay() {
  TScreen* S = GetScreen();
  const int32_t Count = S->MonitorCount();
  std::u16string Value;
  int32_t Index = 0;
  if (GetCommandParam(u"display", 0, Value)) {
    if (PlacementDisplayNumber(Value, Count, Index)) return Index;
    GetLog()->Log(u"Display \"" + Value + u"\" not found among " + IntToStr(Count) + u" monitors");
  }
  return PlacementPrimary(S);
}

void SettleHomeMonitor() {
  TScreen* S = GetScreen();
  S->UpdateMonitors();
  if (PlacementSpread()) {
    S->SetHomeMonitor(PlacementPrimary(S));
    return;
  }
  const int32_t Home = ChooseDisplay();
  S->SetHomeMonitor(Home);
  std::u16string Value;
  int32_t Named = 0;
  const int32_t Count = S->MonitorCount();
  if (GetCommandParam(u"display", 0, Value) && !PlacementDisplayNumber(Value, Count, Named))
    WriteStdErrLine(u"-display " + Value + u": no such monitor (" + IntToStr(Count) +
                    (Count == 1 ? u" monitor" : u" monitors") + u", numbered from 1): the show plays on monitor " +
                    IntToStr(Home + 1) + u", the primary");
}

TRect PlacementArea() {
  TScreen* S = GetScreen();
  // The monitors as they are now: the list was read when the screen was first asked for, and a
  // display plugged in or out since then would otherwise give a monitor that no longer exists
  // an empty rectangle, and the window no size at all.
  S->UpdateMonitors();
  if (PlacementSpread()) {
    TRect R;
    S->DesktopRect(R);
    return R;
  }
  display::TMonitor* M = S->GetMonitor(ChooseDisplay());
  return M ? display::TMonitor::GetBoundsRect(M) : EmptyRect;
}

TWindowSizeRequest SaneWindowSize(TWindowSizeRequest Request) {
  if (Request.Width >= 1 && Request.Height >= 1) return Request;
  GetLog()->Log(u"Window size " + IntToStr(Request.Width) + u" x " + IntToStr(Request.Height) +
                u" out of range; a side below 1 takes " + IntToStr(DefaultShowWidth) + u" x " +
                IntToStr(DefaultShowHeight));
  if (Request.Width < 1) Request.Width = DefaultShowWidth;
  if (Request.Height < 1) Request.Height = DefaultShowHeight;
  return Request;
}

TRect PlacementRect(const TRect& Area, TWindowSizeRequest Request, TPoint Frame) {
  if (Request.Mode == swFullScreen)
    return FitCentred(Area, int64_t{Area.Right} - Area.Left, int64_t{Area.Bottom} - Area.Top, 0, 0);
  Request = SaneWindowSize(Request);
  const bool Framed = Request.Mode == swBordered;
  return FitCentred(Area, Request.Width, Request.Height, Framed ? std::max(Frame.X, 0) : 0,
                    Framed ? std::max(Frame.Y, 0) : 0);
}

TRect KeepOnMonitors(const TRect& Rect, const std::vector<TRect>& Monitors, const TWindowSizeRequest& Request,
                     TPoint Frame) {
  return KeepRectOnMonitors(Rect, Monitors,
                            [&](const TRect& Monitor) { return PlacementRect(Monitor, Request, Frame); });
}

void PlaceFormForShow(TXqForm* Form, const TWindowSizeRequest& Request) {
  if (!Form) return;
  if (Request.Mode < swFullScreen || Request.Mode > swBorderless) {
    GetLog()->LogInt(u"Window size event of unknown mode ", Request.Mode);
    return;
  }
  const TRect Area = PlacementArea();
  const bool Spread = PlacementSpread();
  if (Request.Mode != swFullScreen) {
    PlaceWindowInArea(Form, Request, Area, Spread, true);
    return;
  }
  const TRect Rect = PlacementRect(Area, Request, {0, 0});
  // Full screen covers the monitor under most of the form: unless that monitor lies in the
  // area, the form moves there first (a form that merely reaches into the chosen monitor would
  // otherwise go full screen on the one it mostly covers). The window it leaves full screen to
  // must lie wholly on the area's monitors as well: one not on screen yet (a show that starts
  // in full screen) or lying elsewhere becomes a window of the show's size there.
  display::TMonitor* Under = GetScreen()->MonitorFromRect(Form->BoundsRect());
  const bool Elsewhere = !Under || !DrawRectInside(display::TMonitor::GetBoundsRect(Under), Rect);
  const TRect& Bounds = Form->BoundsRect();
  const bool OnArea = Spread ? RectOnMonitors(Bounds, GetScreen()->MonitorRects()) : DrawRectInside(Bounds, Rect);
  if (Elsewhere || (!Form->IsFullScreen() && (!Form->Visible() || !OnArea))) {
    Form->SetFullScreen(false);
    TWindowSizeRequest Window{Request.WindowWidth, Request.WindowHeight,
                              Form->BorderStyle() == PlacementNoBorder ? swBorderless : swBordered};
    if (Window.Width < 1 || Window.Height < 1) {
      const TPoint Client = Form->ClientSize();
      Window.Width = Client.X;
      Window.Height = Client.Y;
    }
    const TRect WindowArea = Spread ? Area : display::TMonitor::GetWorkArea(GetScreen()->MonitorFromRect(Area));
    PlaceWindowInArea(Form, Window, WindowArea, Spread, false);
  }
  Form->SetFullScreen(true);
  // Over every monitor: the form's full screen covers the whole desktop from now on. On one
  // monitor it covers that one already.
  if (Spread) Form->SetBoundsRect(Rect);
}

TXqForm* FormOfServices(TFormServices* Services) {
  auto* S = dynamic_cast<TDrawFormServices*>(Services);
  return S ? S->Form : nullptr;
}
