/*
 * Switches SDL's text input only when its state differs, and hands the window system's right Alt
 * answer to the key converter.
 */
#include "appframe/wnd/sdl/SdlKeyboard.h"

#include "appframe/wnd/sdl/SdlX11Keyboard.h"

void SdlSetTextInput(bool On) {
  if (On == static_cast<bool>(SDL_IsTextInputActive())) return;
  if (On)
    SDL_StartTextInput();
  else
    SDL_StopTextInput();
}

void SdlAskRightAlt(TSdlInputConverter& Input, Uint32 WindowId) {
  bool AltGr = false;
  if (SdlX11RightAltIsAltGr(SDL_GetWindowFromID(WindowId), AltGr)) Input.SetRightAltIsAltGr(AltGr);
}
