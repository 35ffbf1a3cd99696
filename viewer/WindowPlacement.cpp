#include "viewer/WindowPlacement.h"

#include <algorithm>
#include <limits>
#include <string>

#include "appframe/DrawRect.h"
#include "appframe/Screen.h"
#include "appframe/XqForm.h"
#include "controls/DrawFormServices.h"
#include "foundation/FloatTypes.h"
#include "foundation/IniFile.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "foundation/StringUtils.h"
#include "viewer/CommandLine.h"

namespace {

// Border styles of the form (appframe/XqForm.h): a borderless pop-up, a sizeable window with
// caption.
constexpr uint8_t PlacementNoBorder = 0;
constexpr uint8_t PlacementBorder = 1;

// V clamped to the Int32 range.
int32_t PlacementClamp(int64_t V) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(V, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The start of a span of Size centred between Low and High (halves toward zero).
int64_t PlacementCentre(int64_t Low, int64_t High, int64_t Size) { return (Low + High - Size) / 2; }

}  // namespace

TWindowSizeRequest ScreenModeOfProject(const TIniFile* Project) {
  TWindowSizeRequest R;
  const int32_t Full = Project ? Project->ReadInteger(u"Main", u"opt_scr_full", 1) : 1;
  if (Full == 1) {
    const TPoint Size = GetScreen()->PrimaryScreenSize();
    R.Width = Size.X;
    R.Height = Size.Y;
    R.Mode = swFullScreen;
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
  if (GetCommandParam(u"display", 0, Value)) {
    const int32_t N = StringToIntDef(Value, 0);
    if (N >= 1 && N <= Count) return N - 1;
    GetLog()->Log(u"Display \"" + Value + u"\" not found among " + IntToStr(Count) + u" monitors");
  }
  for (int32_t I = Count - 1; I > 0; --I)
    if (display::TMonitor::IsPrimary(S->GetMonitor(I))) return I;
  return 0;
}

TRect PlacementArea() {
  TScreen* S = GetScreen();
  // The monitors as they are now: the list was read when the screen was first asked for, and a
  // display plugged in or out since then would otherwise give a monitor that no longer exists
  // an empty rectangle, and the window no size at all.
  S->UpdateMonitors();
  if (FindCommand(ProcessCommands(), u"desktopalign")) {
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
  const int64_t AreaW = int64_t{Area.Right} - Area.Left;
  const int64_t AreaH = int64_t{Area.Bottom} - Area.Top;
  int64_t W, H, FrameW = 0, FrameH = 0;
  if (Request.Mode == swFullScreen) {
    W = AreaW;
    H = AreaH;
  } else {
    Request = SaneWindowSize(Request);
    W = Request.Width;
    H = Request.Height;
    if (Request.Mode == swBordered) {
      FrameW = std::max(Frame.X, 0);
      FrameH = std::max(Frame.Y, 0);
    }
  }
  int64_t TotalW = W + FrameW;
  int64_t TotalH = H + FrameH;
  if ((TotalW > AreaW || TotalH > AreaH) && W > 0 && H > 0) {
    // The largest size of the same aspect that fits with the frame; none when the frame
    // alone fills the area.
    const double Scale = std::max(0.0, std::min(static_cast<double>(AreaH - FrameH) / static_cast<double>(H),
                                                 static_cast<double>(AreaW - FrameW) / static_cast<double>(W)));
    TotalW = FrameW + RoundToInt32(static_cast<double>(W) * Scale);
    TotalH = FrameH + RoundToInt32(static_cast<double>(H) * Scale);
  }
  const int64_t Left = PlacementCentre(Area.Left, Area.Right, TotalW);
  const int64_t Top = PlacementCentre(Area.Top, Area.Bottom, TotalH);
  return {PlacementClamp(Left), PlacementClamp(Top), PlacementClamp(Left + TotalW), PlacementClamp(Top + TotalH)};
}

void PlaceFormForShow(TXqForm* Form, const TWindowSizeRequest& Request) {
  if (!Form) return;
  if (Request.Mode < swFullScreen || Request.Mode > swBorderless) {
    GetLog()->LogInt(u"Window size event of unknown mode ", Request.Mode);
    return;
  }
  const TRect Area = PlacementArea();
  TRect Frame{0, 0, 0, 0};
  if (Request.Mode == swBordered) {
    // The frame the window has now, with the border on, read from the window itself: a
    // window manager frames a window only once it maps it, and says so without a window
    // event, so the form's stored bounds may still lack it (or a size the user gave the
    // window a moment ago may not have reached them yet).
    Form->SetFullScreen(false);
    Form->SetBorderStyle(PlacementBorder);
    Frame = Form->FrameExtents();
  }
  const TRect Rect = PlacementRect(Area, Request, {Frame.Left + Frame.Right, Frame.Top + Frame.Bottom});
  if (Request.Mode != swFullScreen) {
    Form->SetFullScreen(false);
    Form->SetBorderStyle(Request.Mode == swBordered ? PlacementBorder : PlacementNoBorder);
    // The size is set as the client area's: a frame the window manager adds later goes
    // around it instead of taking from it.
    Form->SetClientBounds({Rect.Left + Frame.Left, Rect.Top + Frame.Top, Rect.Right - Frame.Right,
                           Rect.Bottom - Frame.Bottom});
    return;
  }
  // Full screen covers the monitor under most of the form: unless that monitor lies in the
  // area, move the form there first, keeping its size. A form that merely reaches into the
  // chosen monitor would otherwise go full screen on the one it mostly covers.
  display::TMonitor* Under = GetScreen()->MonitorFromRect(Form->BoundsRect());
  if (!Under || !DrawRectInside(display::TMonitor::GetBoundsRect(Under), Rect)) {
    Form->SetFullScreen(false);
    const int64_t W = Form->Width();
    const int64_t H = Form->Height();
    const int64_t Left = PlacementCentre(Rect.Left, Rect.Right, W);
    const int64_t Top = PlacementCentre(Rect.Top, Rect.Bottom, H);
    Form->SetBoundsRect({PlacementClamp(Left), PlacementClamp(Top), PlacementClamp(Left + W), PlacementClamp(Top + H)});
  }
  Form->SetFullScreen(true);
  Form->SetBoundsRect(Rect);
}

TXqForm* FormOfServices(TFormServices* Services) {
  auto* S = dynamic_cast<TDrawFormServices*>(Services);
  return S ? S->Form : nullptr;
}
