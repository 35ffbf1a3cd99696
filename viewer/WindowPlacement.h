#pragma once
// Where a show's window goes: the screen mode a project asks for when the engine is made, the
// monitor the show plays on, and the form's bounds for the engine's window-size event (17).
// The arithmetic (size, fit with the window frame, centring) is a pure function; the rest asks
// the screen (appframe/Screen.h), the command line (viewer/CommandLine.h) and the form.
// GUI thread only.
#include <cstdint>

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

// The size a show asks for and the mode it is shown in.
struct TWindowSizeRequest {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Mode = swFullScreen;
};

// The sizes a side below 1 takes.
inline constexpr int32_t DefaultShowWidth = 640;
inline constexpr int32_t DefaultShowHeight = 480;

// The screen mode at engine creation: "Main"/"opt_scr_full" (default 1) equal to 1 gives the
// primary screen's size in full screen; any other value "opt_scr_width" (640) ×
// "opt_scr_height" (480), borderless when "opt_withoutborder" (default true), else bordered.
// Nil reads as an empty project.
TWindowSizeRequest ScreenModeOfProject(const TIniFile* Project);

// The 0-based monitor a show plays on: the first value of the command-line option "display"
// as a 1-based monitor number; when missing or out of range, the highest-numbered monitor
// above 0 that is the primary one, else monitor 0.
int32_t ChooseDisplay();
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

// Applies Request to Form: leaves full screen and sets the border for modes 1 and 2 and places
// the client area inside the bounds of PlacementRect in PlacementArea, with the frame the
// window has now (TXqForm::FrameExtents); in mode 0 the form first moves onto the area when
// the monitor under most of it lies outside the area, then goes full screen there. Nothing for a nil form; a mode
// outside 0 .. 2 is logged and changes nothing.
void PlaceFormForShow(TXqForm* Form, const TWindowSizeRequest& Request);
// The form behind a toolkit window's services (controls/DrawFormServices.h); nil for other
// services or none.
TXqForm* FormOfServices(TFormServices* Services);
