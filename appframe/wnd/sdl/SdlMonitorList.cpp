/*
 * Answers monitor queries from SDL until Watch succeeds, and then from a stored copy of the X
 * server's list. A non-null FDisplay is what switches Count and Get over. Take only marks a
 * change, and Refresh does the rereading, so queries never wait for the server.
 */
#include "appframe/wnd/sdl/SdlMonitorList.h"

#include <cstring>

#include "appframe/wnd/MonitorCover.h"
#include "appframe/wnd/sdl/SdlDisplay.h"
#include "appframe/wnd/sdl/SdlX11Monitors.h"

void TSdlMonitorList::Watch(SDL_Window* Window) {
  {
    std::lock_guard<std::mutex> Hold(FLock);
    if (FDisplay) return;
  }
  const char* Driver = SDL_GetCurrentVideoDriver();
  if (!Driver || std::strcmp(Driver, "x11") != 0) return;
  _XDisplay* Dpy = SdlX11Display(Window);
  std::vector<TDisplayInfo> List;
  if (!SdlX11WatchMonitors(Dpy) || !SdlX11ReadMonitors(Dpy, List)) return;
  // The server's reports reach the program as SDL's system events.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  // The connection and its list are set under one lock, so no other thread sees FDisplay with the
  // list still empty.
  std::lock_guard<std::mutex> Hold(FLock);
  FDisplay = Dpy;
  FList = std::move(List);
}

bool TSdlMonitorList::Take(const SDL_Event& E) {
  bool Change = E.type == SDL_DISPLAYEVENT;
  if (E.type == SDL_SYSWMEVENT && E.syswm.msg) {
    std::lock_guard<std::mutex> Hold(FLock);
    Change = FDisplay && SdlX11IsMonitorChange(FDisplay, *E.syswm.msg);
  }
  FChanged = FChanged || Change;
  return Change;
}

bool TSdlMonitorList::Refresh() {
  if (!FChanged) return false;
  FChanged = false;
  _XDisplay* Dpy;
  {
    std::lock_guard<std::mutex> Hold(FLock);
    Dpy = FDisplay;
  }
  std::vector<TDisplayInfo> List;
  // The server is read without holding the lock. If that fails the old list stays, yet the caller
  // still gets true.
  if (Dpy && SdlX11ReadMonitors(Dpy, List)) {
    std::lock_guard<std::mutex> Hold(FLock);
    FList = std::move(List);
  }
  return true;
}

int32_t TSdlMonitorList::Count() {
  {
    std::lock_guard<std::mutex> Hold(FLock);
    if (FDisplay) return static_cast<int32_t>(FList.size());
  }
  return SdlDisplayCount();
}

bool TSdlMonitorList::Get(int32_t Index, TDisplayInfo& Info) {
  {
    std::lock_guard<std::mutex> Hold(FLock);
    if (FDisplay) {
      if (Index < 0 || static_cast<size_t>(Index) >= FList.size()) return false;
      Info = FList[static_cast<size_t>(Index)];
      return true;
    }
  }
  return SdlGetDisplay(Index, Info);
}

int32_t TSdlMonitorList::MonitorUnder(const TRect& R) {
  std::vector<TRect> Bounds;
  TDisplayInfo Info;
  // Get returns false past the last monitor, which ends the loop; positions in Bounds therefore
  // equal monitor indexes.
  for (int32_t I = 0; Get(I, Info); ++I) Bounds.push_back(Info.Bounds);
  const std::optional<size_t> Under = MonitorUnderMost(R, Bounds);
  return Under ? static_cast<int32_t>(*Under) : -1;
}
