#include "appframe/Screen.h"

#include <algorithm>
#include <cmath>

#include "appframe/ProcessScreenSaverUtils.h"
#include "appframe/wnd/MonitorCover.h"
#include "appframe/wnd/WndAPI.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "imaging/FrameworkServices.h"

namespace {
namespace screen_impl {

// What a display reports when nothing better is known: the density of a standard screen.
constexpr TPoint StandardPixelsPerInch{96, 96};
constexpr int32_t StandardColorDepth = 24;
constexpr TRect FallbackRect{0, 0, FallbackScreenSize.X, FallbackScreenSize.Y};

TPoint ScreenPixelsPerInchFromScreen() { return GetScreen()->PixelsPerInch(); }

// The backend's display of a monitor handle; false for the stand-in or a display gone.
bool DisplayOfHandle(uintptr_t Handle, TDisplayInfo& Info) {
  TWndAPI* Api = WndAPI();
  if (!Api || Handle == 0 || Handle == FallbackMonitorHandle) return false;
  // A handle is the display index plus one, which leaves 0 free to mean no monitor: handle 1 asks
  // for display 0.
  return Api->GetDisplay(static_cast<int32_t>(Handle - 1), Info);
}

bool IsEmpty(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

std::vector<TRect> MonitorRects(const std::vector<display::TMonitor>& Monitors) {
  std::vector<TRect> Rects;
  for (const display::TMonitor& M : Monitors) Rects.push_back(display::TMonitor::GetBoundsRect(&M));
  return Rects;
}

bool SameRects(const std::vector<TRect>& A, const std::vector<TRect>& B) {
  // With both end iterators given, std::equal also compares the lengths, so an added or removed
  // monitor counts as a difference. So does a changed order.
  return std::equal(A.begin(), A.end(), B.begin(), B.end(), [](const TRect& X, const TRect& Y) {
    return X.Left == Y.Left && X.Top == Y.Top && X.Right == Y.Right && X.Bottom == Y.Bottom;
  });
}

}  // namespace screen_impl
}  // namespace

namespace display {

TRect TMonitor::GetBoundsRect(const TMonitor* Monitor) {
  if (!Monitor) return InvertedRect;
  if (Monitor->FHandle == FallbackMonitorHandle) return screen_impl::FallbackRect;
  TDisplayInfo Info;
  return screen_impl::DisplayOfHandle(Monitor->FHandle, Info) ? Info.Bounds : EmptyRect;
}

TRect TMonitor::GetWorkArea(const TMonitor* Monitor) {
  if (!Monitor) return InvertedRect;
  if (Monitor->FHandle == FallbackMonitorHandle) return screen_impl::FallbackRect;
  TDisplayInfo Info;
  return screen_impl::DisplayOfHandle(Monitor->FHandle, Info) ? Info.WorkArea : EmptyRect;
}

bool TMonitor::IsPrimary(const TMonitor* Monitor) {
  return Monitor && (Monitor->FHandle == FallbackMonitorHandle || Monitor->FHandle == 1);
}

}  // namespace display

TScreen::TScreen() { UpdateMonitors(); }

void TScreen::UpdateMonitors() {
  FMonitors.clear();
  TWndAPI* Api = WndAPI();
  const int32_t N = Api ? Api->DisplayCount() : 0;
  for (int32_t I = 0; I < N; ++I) FMonitors.emplace_back(static_cast<uintptr_t>(I) + 1, I);
  // From here on the list holds at least one entry, so index 0 is valid even without a backend.
  if (FMonitors.empty()) FMonitors.emplace_back(FallbackMonitorHandle, 0);
  if (FFollowed.empty() && N > 0) FFollowed = screen_impl::MonitorRects(FMonitors);
}

bool TScreen::FollowDisplayChange() {
  UpdateMonitors();
  std::vector<TRect> Now = screen_impl::MonitorRects(FMonitors);
  if (screen_impl::SameRects(Now, FFollowed)) return false;
  FFollowed = std::move(Now);
  TRect Desktop;
  DesktopRect(Desktop);
  // Two monitors side by side give, for example, "The display changed: 2 monitors, 1: 1920 x 1080
  // at 0, 0 (primary); 2: 1280 x 1024 at 1920, 0; the desktop 3200 x 1080".
  std::u16string Line = u"The display changed: " + IntToStr(MonitorCount()) +
                        (MonitorCount() == 1 ? u" monitor" : u" monitors");
  for (size_t I = 0; I < FFollowed.size(); ++I) {
    const TRect& R = FFollowed[I];
    Line += (I == 0 ? u", " : u"; ") + IntToStr(static_cast<int32_t>(I) + 1) + u": " +
            IntToStr(R.Right - R.Left) + u" x " + IntToStr(R.Bottom - R.Top) + u" at " + IntToStr(R.Left) + u", " +
            IntToStr(R.Top) + (I == 0 ? u" (primary)" : u"");
  }
  Line += u"; the desktop " + IntToStr(Desktop.Right - Desktop.Left) + u" x " + IntToStr(Desktop.Bottom - Desktop.Top);
  GetLog()->Log(Line);
  return true;
}

display::TMonitor* TScreen::GetMonitor(int32_t Index) {
  if (Index < 0 || Index >= MonitorCount()) return nullptr;
  return &FMonitors[static_cast<size_t>(Index)];
}

std::vector<TRect> TScreen::MonitorRects() { return screen_impl::MonitorRects(FMonitors); }

void TScreen::DesktopRect(TRect& Rect) {
  bool Any = false;
  Rect = EmptyRect;
  for (const display::TMonitor& M : FMonitors) {
    const TRect R = display::TMonitor::GetBoundsRect(&M);
    // A display that is gone answers the empty rectangle at the origin. Joining it in would
    // stretch the desktop to (0, 0) when the other monitors lie elsewhere.
    if (screen_impl::IsEmpty(R)) continue;
    if (!Any) {
      Rect = R;
      Any = true;
      continue;
    }
    Rect = {std::min(Rect.Left, R.Left), std::min(Rect.Top, R.Top), std::max(Rect.Right, R.Right),
            std::max(Rect.Bottom, R.Bottom)};
  }
}

int32_t TScreen::MonitorIndexFromRect(const TRect& Rect) {
  const std::optional<size_t> Index = MonitorUnderMost(Rect, screen_impl::MonitorRects(FMonitors));
  return Index ? static_cast<int32_t>(*Index) : -1;
}

// No match gives index -1, which GetMonitor turns into a null pointer.
display::TMonitor* TScreen::MonitorFromRect(const TRect& Rect) { return GetMonitor(MonitorIndexFromRect(Rect)); }

TPoint TScreen::CursorPos() {
  TPoint P{0, 0};
  // P is set again after a failed call, so nothing the backend may have written to it gets out.
  if (TWndAPI* Api = WndAPI(); !Api || !Api->GetCursorPos(P)) P = {0, 0};
  return P;
}

TPoint TScreen::PrimaryScreenSize() {
  TDisplayInfo Info;
  TWndAPI* Api = WndAPI();
  // Display 0 is asked directly, not through FMonitors, so the answer does not depend on when the
  // list was last updated.
  if (!Api || !Api->GetDisplay(0, Info)) return FallbackScreenSize;
  return {Info.Bounds.Right - Info.Bounds.Left, Info.Bounds.Bottom - Info.Bounds.Top};
}

bool TScreen::PrimaryWorkArea(TRect& Rect) {
  TDisplayInfo Info;
  TWndAPI* Api = WndAPI();
  if (!Api || !Api->GetDisplay(0, Info)) {
    Rect = screen_impl::FallbackRect;
    return false;
  }
  Rect = Info.WorkArea;
  return true;
}

bool TScreen::HomeWorkArea(TRect& Rect) {
  // Index 0 goes straight to the primary's path below. An index past the end of the list, or a
  // monitor whose work area comes back empty, ends there too.
  if (FHomeMonitor > 0 && FHomeMonitor < MonitorCount()) {
    Rect = display::TMonitor::GetWorkArea(GetMonitor(FHomeMonitor));
    if (!screen_impl::IsEmpty(Rect)) return true;
  }
  return PrimaryWorkArea(Rect);
}

TPoint TScreen::PixelsPerInch() {
  // The first call decides for the life of the screen: made before a backend is installed, it
  // caches 96 for good.
  std::call_once(FPixelsPerInchRead, [this] {
    FPixelsPerInch = screen_impl::StandardPixelsPerInch;
    float X = 0, Y = 0;
    // The comparisons also reject NaN, and the upper limit keeps the rounded values well inside
    // int32_t.
    if (TWndAPI* Api = WndAPI(); Api && Api->GetDisplayDPI(X, Y) && X >= 1 && Y >= 1 && X < 100000 && Y < 100000)
      FPixelsPerInch = {static_cast<int32_t>(std::lround(X)), static_cast<int32_t>(std::lround(Y))};
  });
  return FPixelsPerInch;
}

void TScreen::KeepDisplayOn(bool On) {
  if (On == FDisplayKeptOn) return;
  TWndAPI* Api = WndAPI();
  if (Api && Api->KeepDisplayOn(On)) FDisplayKeptOn = On;
}

TScreen* GetScreen() {
  // The static local makes the first use thread-safe. Since the object is never destroyed, code
  // that runs during process exit can still call it.
  static TScreen* const Screen = new TScreen;  // lives to the end of the process
  return Screen;
}

int32_t ScreenRefreshRate() {
  int32_t Rate = 0, Bits = 0;
  TWndAPI* Api = WndAPI();
  return Api && Api->GetDisplayMode(Rate, Bits) ? Rate : 0;
}

int32_t ScreenColorDepth() {
  int32_t Rate = 0, Bits = 0;
  TWndAPI* Api = WndAPI();
  // A depth of 0 counts as unknown here, whereas ScreenRefreshRate passes a rate of 0 on to its
  // caller.
  return Api && Api->GetDisplayMode(Rate, Bits) && Bits > 0 ? Bits : screen_impl::StandardColorDepth;
}

void KeepDisplayOn(bool On) { GetScreen()->KeepDisplayOn(On); }

void InitializeScreen() {
  ScreenPixelsPerInchHook = screen_impl::ScreenPixelsPerInchFromScreen;
  SetScreenSaverUtils(MakeRef<TProcessScreenSaverUtils>());
}
