#pragma once
// Where a show's window goes: the screen mode a project asks for when the engine is made, the
// monitor the show plays on, and the form's bounds for the engine's window-size event (17).
// The arithmetic (size, fit with the window frame, centring) is a pure function; the rest asks
// the screen (appframe/Screen.h), the command line (viewer/CommandLine.h) and the form.
// GUI thread only.
#include <cstdint>
#include <vector>

#include "foundation/Rect.h"

class TFormServices;
class TIniFile;
class TXqForm;

// The modes of a window-size request.
enum : int32_t {
  swFullScreen = 0,  // the area's size, full screen on the chosen monitor
  swBordered = 1,    // a window with border and caption
  swBorderless = 2,  // a window without border
};

// The size a show asks for and the mode it is shown in; in full screen, also the size of the
// window the show leaves full screen to (0: the size the form has).
struct TWindowSizeRequest {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Mode = swFullScreen;
  int32_t WindowWidth = 0;
  int32_t WindowHeight = 0;
};

// The sizes a side below 1 takes.
inline constexpr int32_t DefaultShowWidth = 640;
inline constexpr int32_t DefaultShowHeight = 480;

// The screen mode at engine creation: "Main"/"opt_scr_full" (default 1) equal to 1 gives the
// primary screen's size in full screen, with "opt_scr_width" (640) × "opt_scr_height" (480) as
// the window to leave it to; any other value "opt_scr_width" × "opt_scr_height", borderless
// when "opt_withoutborder" (default true), else bordered. Nil reads as an empty project.
TWindowSizeRequest ScreenModeOfProject(const TIniFile* Project);

// The 0-based monitor a show plays on: the first value of the command-line option "display"
// as a 1-based monitor number; when missing or out of range, the highest-numbered monitor
// above 0 that is the primary one, else monitor 0.
int32_t ChooseDisplay();
// At start-up, once the screen can be asked: the monitor the player's boxes open on until the
// show's window exists (TScreen::SetHomeMonitor: ChooseDisplay's, with "desktopalign" the
// primary), and one line on standard error when "display" names no monitor, saying which one
// the show plays on instead.
void SettleHomeMonitor();
// The area a show's window is placed in: the union of all monitors with the command-line
// option "desktopalign", else the rectangle of ChooseDisplay's monitor.
TRect PlacementArea();

// Request with each side below 1 replaced by DefaultShowWidth or DefaultShowHeight (one log
// line when it replaced any).
TWindowSizeRequest SaneWindowSize(TWindowSizeRequest Request);
// The window's bounds for Request in Area, given the frame the window system adds to a bordered
// window (bounds minus client size; modes 0 and 2 and negative sides count none): full screen
// takes the area's size; a window that does not fit, frame included, is scaled keeping its
// aspect (a frame larger than the area leaves the frame alone); the result is centred in the
// area (halves toward zero). A windowed request goes through SaneWindowSize first; the sides
// are clamped to the Int32 range.
TRect PlacementRect(const TRect& Area, TWindowSizeRequest Request, TPoint Frame);

// Where a window goes that is placed in the union of the monitors: Rect where it lies wholly
// on Monitors, else moved the least distance that puts it there (MoveOntoMonitors, anchored
// on the monitor it overlaps most), else Request fitted into that one monitor
// (PlacementRect). Monitors: the desktop's, in the screen's order.
TRect KeepOnMonitors(const TRect& Rect, const std::vector<TRect>& Monitors, const TWindowSizeRequest& Request,
                     TPoint Frame);

// Applies Request to Form: leaves full screen and sets the border for modes 1 and 2 and places
// the client area inside the bounds of PlacementRect in PlacementArea (with "desktopalign",
// kept on the monitors: KeepOnMonitors), with the frame the window has now
// (TXqForm::FrameExtents). In mode 0 the window the form will leave full screen to is placed
// first, unless it is on screen already and lies wholly on the area's monitors: the request's
// window size (the form's size when it gives none) fitted into the work area of the chosen
// monitor and centred there (with "desktopalign", placed as a windowed show is); then the form
// goes full screen on the area, over every monitor with "desktopalign". Nothing for a nil
// form; a mode outside 0 .. 2 is logged and changes nothing.
void PlaceFormForShow(TXqForm* Form, const TWindowSizeRequest& Request);
// The form behind a toolkit window's services (controls/DrawFormServices.h); nil for other
// services or none.
TXqForm* FormOfServices(TFormServices* Services);
