// What a backend without software presentation answers.
#include "appframe/wnd/WndAPI.h"

// Fails without reading the rectangle or the pixel pointers; CanPresentPixels gives the same
// answer to callers that ask first.
bool TWndAPI::PresentPixels(TWindowHandle, const TRect&, const uint8_t* const*) { return false; }
bool TWndAPI::CanPresentPixels(TWindowHandle) { return false; }
bool TWndAPI::PresentFrame(TWindowHandle, int32_t, int32_t, TFrameWriter) { return false; }
bool TWndAPI::CanPresentFrames(TWindowHandle) { return false; }
