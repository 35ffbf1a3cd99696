// Software presentation of the headless backend: into the pixel store that tests read.
#include "appframe/wnd/headless/HeadlessPixelStore.h"
#include "appframe/wnd/headless/HeadlessWndAPI.h"

bool THeadlessWndAPI::PresentPixels(TWindowHandle Window, const TRect& Rect, const uint8_t* const* Rows) {
  TWindowRec* Rec = FindWindow(Window);
  if (!Rec || (Rec->Style & (wsOpenGL | wsMessageOnly)) || !Rows) return false;
  const TRect C = GetClientBounds(Window);
  HeadlessStoreRect(Window, C.Right - C.Left, C.Bottom - C.Top, Rect, Rows);
  return true;
}
