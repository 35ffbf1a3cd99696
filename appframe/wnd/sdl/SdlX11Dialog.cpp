// Compiled on its own (appframe/wnd/CMakeLists.txt): Xlib's header defines macros ("Status",
// "None", "Bool") that the other files of a unity batch must not see.
#include "appframe/wnd/sdl/SdlX11Dialog.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <vector>

#include "appframe/wnd/sdl/SdlX11Handles.h"

namespace {

// The atoms of the window's _NET_WM_STATE (SDL writes it as it makes the window: no taskbar
// entry for an owned one).
std::vector<Atom> NetWmState(Display* Dpy, Window Xw, Atom State) {
  std::vector<Atom> Atoms;
  Atom Type = 0;
  int Format = 0;
  unsigned long Count = 0, After = 0;
  unsigned char* Data = nullptr;
  if (XGetWindowProperty(Dpy, Xw, State, 0, 64, False, XA_ATOM, &Type, &Format, &Count, &After, &Data) == Success &&
      Data) {
    if (Type == XA_ATOM && Format == 32) {
      const auto* Items = reinterpret_cast<const unsigned long*>(Data);
      Atoms.assign(Items, Items + Count);
    }
    XFree(Data);
  }
  return Atoms;
}

}  // namespace

void SdlMarkX11Dialog(SDL_Window* Window) {
  Display* Dpy = nullptr;
  ::Window Xw = 0;
  if (!SdlX11Handles(Window, Dpy, Xw)) return;
  const Atom Type = XInternAtom(Dpy, "_NET_WM_WINDOW_TYPE", False);
  const Atom Dialog = XInternAtom(Dpy, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  XChangeProperty(Dpy, Xw, Type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&Dialog), 1);
  XFlush(Dpy);
}

bool SdlSetX11DialogOwner(SDL_Window* Window, SDL_Window* Owner, bool Modal) {
  Display* Dpy = nullptr;
  ::Window Xw = 0;
  if (!SdlX11Handles(Window, Dpy, Xw)) return false;
  Display* OwnerDpy = nullptr;
  ::Window OwnerXw = 0;
  if (SdlX11Handles(Owner, OwnerDpy, OwnerXw))
    XSetTransientForHint(Dpy, Xw, OwnerXw);
  else
    XDeleteProperty(Dpy, Xw, XA_WM_TRANSIENT_FOR);
  const Atom State = XInternAtom(Dpy, "_NET_WM_STATE", False);
  const Atom ModalState = XInternAtom(Dpy, "_NET_WM_STATE_MODAL", False);
  std::vector<Atom> Atoms = NetWmState(Dpy, Xw, State);
  std::erase(Atoms, ModalState);
  if (Modal) Atoms.push_back(ModalState);
  // Long items in memory, as Xlib wants them for format 32.
  const std::vector<unsigned long> Items(Atoms.begin(), Atoms.end());
  XChangeProperty(Dpy, Xw, State, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(Items.data()),
                  static_cast<int>(Items.size()));
  XFlush(Dpy);
  return true;
}
