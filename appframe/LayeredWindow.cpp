#include "appframe/LayeredWindow.h"

#include "imaging/Bitmap.h"

bool UpdateLayeredBitmap(TWindowHandle Window, TBitmap* Bitmap, int32_t Alpha, bool TransparentToMouse) {
  TWndAPI* Api = WndAPI();
  if (!Api || !Bitmap) return false;
  // No backend shows per-pixel content, so the premultiplied copy of the pixels is not made
  // for an answer that is false in any case.
  return Api->UpdateLayered(Window, nullptr, Bitmap->Width(), Bitmap->Height(), Alpha, TransparentToMouse);
}

bool SetDarkTitleBar(TWindowHandle Window, bool Dark) {
  TWndAPI* Api = WndAPI();
  return Api && Api->SetDarkTitleBar(Window, Dark);
}
