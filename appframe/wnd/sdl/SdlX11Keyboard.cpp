// Compiled on its own (appframe/wnd/CMakeLists.txt): Xlib's headers define macros.
#include "appframe/wnd/sdl/SdlX11Keyboard.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <cstring>

#include "appframe/wnd/sdl/SdlX11Handles.h"

namespace {
namespace sdlx11keyboard {

// The keycode of the key XKB names RALT (the right Alt key under the evdev and the older
// keycode sets alike), 0 when the keyboard has none.
KeyCode RightAltKeycode(Display* D) {
  XkbDescPtr Desc = XkbGetMap(D, 0, XkbUseCoreKbd);
  if (!Desc) return 0;
  KeyCode Found = 0;
  if (XkbGetNames(D, XkbKeyNamesMask, Desc) == Success && Desc->names && Desc->names->keys)
    for (int K = Desc->min_key_code; K <= Desc->max_key_code && !Found; ++K)
      if (std::strncmp(Desc->names->keys[K].name, "RALT", XkbKeyNameLength) == 0) Found = static_cast<KeyCode>(K);
  XkbFreeKeyboard(Desc, 0, True);
  return Found;
}

}  // namespace sdlx11keyboard
}  // namespace

bool SdlX11RightAltIsAltGr(SDL_Window* Window, bool& AltGr) {
  using namespace sdlx11keyboard;
  Display* D = nullptr;
  ::Window W = 0;
  if (!SdlX11Handles(Window, D, W)) return false;
  // Key names stay with the keyboard; the program has one display connection.
  static const KeyCode RightAlt = RightAltKeycode(D);
  if (!RightAlt) return false;
  XkbStateRec State;
  if (XkbGetState(D, XkbUseCoreKbd, &State) != Success) return false;
  const KeySym Sym = XkbKeycodeToKeysym(D, RightAlt, State.group, 0);
  AltGr = Sym == XK_ISO_Level3_Shift || Sym == XK_Mode_switch;
  return true;
}
