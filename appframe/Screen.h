#pragma once
// TScreen: the display as the rest of the program asks about it: the monitors with their
// rectangles and work areas, the desktop, the monitor that best covers a rectangle, the
// cursor, the primary screen, refresh rate, colour depth, pixels per inch and the switch that
// keeps the display on while a show plays. Answers come from the window backend
// (appframe/wnd/WndAPI.h); while it reports no display (or none is installed yet) one monitor of
// FallbackScreenSize at the origin stands in.
#include <cstdint>
#include <mutex>
#include <vector>

#include "foundation/Rect.h"
#include "foundation/RefObject.h"

// The empty rectangle (0, 0, 0, 0) and the inverted one (every side at its far limit), the
// answers of failed rectangle queries.
inline constexpr TRect EmptyRect{0, 0, 0, 0};
inline constexpr TRect InvertedRect{2147483647, 2147483647, -2147483647 - 1, -2147483647 - 1};
// The size of the stand-in monitor.
inline constexpr TPoint FallbackScreenSize{1920, 1080};
// The handle of the stand-in monitor.
inline constexpr uintptr_t FallbackMonitorHandle = 0x12340042;

namespace display {

// One monitor of the screen's list (not the foundation's lock of the same name). Its
// rectangles are asked of the backend each time, so they follow the desktop.
class TMonitor {
 public:
  TMonitor(uintptr_t Handle, int32_t Index) : FHandle(Handle), FIndex(Index) {}
  uintptr_t Handle() const { return FHandle; }
  int32_t Index() const { return FIndex; }

  // Null-safe: the inverted rectangle for nil, the empty one when the backend cannot answer.
  static TRect GetBoundsRect(const TMonitor* Monitor);
  static TRect GetWorkArea(const TMonitor* Monitor);
  static bool IsPrimary(const TMonitor* Monitor);

 private:
  uintptr_t FHandle;  // the backend's display index + 1, or FallbackMonitorHandle
  int32_t FIndex;
};

}  // namespace display

class TScreen : public TRefObject {
 public:
  // Enumerates the monitors.
  TScreen();

  // Frees the entries and enumerates the monitors again, in the backend's order.
  void UpdateMonitors();
  // After the backend reported a change of the monitors (wmDisplayChange): enumerates them
  // again and, when their rectangles differ from those last followed, says in one line of the
  // log which monitors and which desktop the program now uses. True then.
  bool FollowDisplayChange();
  int32_t MonitorCount() const { return static_cast<int32_t>(FMonitors.size()); }
  // Nil outside 0 .. MonitorCount - 1.
  display::TMonitor* GetMonitor(int32_t Index);
  // The rectangles of the monitors, in the list's order.
  std::vector<TRect> MonitorRects();
  // The union of every monitor's rectangle (the empty rectangle without monitors).
  void DesktopRect(TRect& Rect);
  // -1 for an empty rectangle or one that no monitor overlaps; else the monitor with the
  // largest overlap, the first one on ties.
  int32_t MonitorIndexFromRect(const TRect& Rect);
  display::TMonitor* MonitorFromRect(const TRect& Rect);
  // (0, 0) when the backend does not know.
  TPoint CursorPos();
  TPoint PrimaryScreenSize();
  // False (Rect: the stand-in monitor) when the backend does not know.
  bool PrimaryWorkArea(TRect& Rect);
  // The monitor the program's boxes open on while they have no window of the program to
  // open over (the monitor it plays on); 0, the primary, until set.
  void SetHomeMonitor(int32_t Index) { FHomeMonitor = Index; }
  int32_t HomeMonitor() const { return FHomeMonitor; }
  // The home monitor's work area; the primary's (PrimaryWorkArea) when that monitor is gone.
  bool HomeWorkArea(TRect& Rect);
  // (x, y) pixels per inch of the primary display, read once and cached; 96 when the backend
  // cannot tell.
  TPoint PixelsPerInch();
  float ScaleFactor() const { return 1.0f; }

  // When On differs from the state last applied, asks the backend; the state changes only
  // when the backend succeeded, so a failed call is tried again next time.
  void KeepDisplayOn(bool On);
  bool DisplayKeptOn() const { return FDisplayKeptOn; }

 private:
  bool FDisplayKeptOn = false;
  int32_t FHomeMonitor = 0;
  std::vector<display::TMonitor> FMonitors;
  // The rectangles of the monitors as last followed (the first list the backend gave, then
  // each change FollowDisplayChange logged).
  std::vector<TRect> FFollowed;
  std::once_flag FPixelsPerInchRead;
  TPoint FPixelsPerInch{0, 0};  // 0 until first asked
};

// The global screen, made on first use (any thread) and never freed.
TScreen* GetScreen();
// The primary display's refresh rate as the backend reports it (0: unknown or the hardware
// default; callers apply their own limits).
int32_t ScreenRefreshRate();
// Bits per pixel of the primary display; 24 when no mode is known.
int32_t ScreenColorDepth();
// GetScreen()->KeepDisplayOn(On).
void KeepDisplayOn(bool On);
// Installs the screen's pixels per inch as the imaging hook (imaging/FrameworkServices.h) and
// the process's screen-saver service (appframe/ProcessScreenSaverUtils.h).
void InitializeScreen();
