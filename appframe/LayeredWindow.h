#pragma once
// Window decoration requests of the forms: per-pixel layered content and the dark title bar.
// Neither exists under SDL (one uniform opacity per window, title bars drawn by the window
// manager): both answer false, and callers keep their fallback (an opaque window, the
// system's title bar).
#include <cstdint>

#include "appframe/wnd/WndAPI.h"

class TBitmap;

// Shows Bitmap with its per-pixel alpha as the window's whole content at opacity Alpha (1/256
// units, 256 opaque), optionally letting the mouse through; false when the backend cannot
// (always here: the bitmap is not read).
bool UpdateLayeredBitmap(TWindowHandle Window, TBitmap* Bitmap, int32_t Alpha, bool TransparentToMouse);
// Asks for a dark (or light) title bar; false when the backend cannot (always here).
bool SetDarkTitleBar(TWindowHandle Window, bool Dark);
