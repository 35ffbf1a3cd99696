/*
 * Passes clipboard text between SDL's UTF-8 and the program's UTF-16, and looks up the X11 window
 * behind an SDL window, with 0 when there is none.
 */
#include "appframe/wnd/sdl/SdlClipboard.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include "foundation/Log.h"
#include "foundation/TextConv.h"

bool SdlGetClipboardText(std::u16string& Text) {
  Text.clear();
  if (!SDL_HasClipboardText()) return false;
  // SDL answers an empty text (never nil) when it cannot read one.
  char* Utf8 = SDL_GetClipboardText();
  if (!Utf8) return false;
  Text = FromUtf8(Utf8);
  // SDL allocated the text, so SDL_free releases it, after the conversion has copied it.
  SDL_free(Utf8);
  return true;
}

bool SdlSetClipboardText(const std::u16string& Text) {
  if (SDL_SetClipboardText(ToUtf8(Text).c_str()) == 0) return true;
  GetLog()->Log(u"Clipboard: the text could not be set (" + FromUtf8(SDL_GetError()) + u")");
  return false;
}

uint64_t SdlX11Window(SDL_Window* Window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo Info;
  // SDL reads the version from Info, so it must be filled in before the query.
  SDL_VERSION(&Info.version);
  if (Window && SDL_GetWindowWMInfo(Window, &Info) && Info.subsystem == SDL_SYSWM_X11)
    return static_cast<uint64_t>(Info.info.x11.window);
#else
  (void)Window;
#endif
  return 0;
}
