#pragma once
// The monitors the SDL backend reports: SDL's displays until the program's first window exists;
// from then on, on X11, the X server's own list (SdlX11Monitors.h), read again after each change
// the server reports, since SDL 2.26 keeps its displays' rectangles as video found them. Any
// thread may ask; the list changes on the GUI thread.
#include <SDL.h>

#include <mutex>
#include <vector>

#include "appframe/wnd/WndAPI.h"

struct _XDisplay;

class TSdlMonitorList {
 public:
  // On X11, follows the server's list through Window's connection from now on (done once: the
  // first window made gives the connection). GUI thread.
  void Watch(SDL_Window* Window);
  // Whether E tells of a change of the monitors (SDL's display events, the X server's reports);
  // the list is read again at the next Refresh. GUI thread.
  bool Take(const SDL_Event& E);
  // After a change Take saw, reads the list again; true then. GUI thread.
  bool Refresh();
  int32_t Count();
  // False when Index names no monitor.
  bool Get(int32_t Index, TDisplayInfo& Info);
  // The monitor R overlaps most (the first one on ties); -1 when it overlaps none.
  int32_t MonitorUnder(const TRect& R);

 private:
  std::mutex FLock;
  _XDisplay* FDisplay = nullptr;    // the connection followed (under FLock); nil: SDL's displays
  std::vector<TDisplayInfo> FList;  // the server's monitors (under FLock)
  bool FChanged = false;            // a change is to be read (GUI thread)
};
