// What a backend without software presentation answers.
#include "appframe/wnd/WndAPI.h"

bool TWndAPI::PresentPixels(TWindowHandle, const TRect&, const uint8_t* const*) { return false; }
bool TWndAPI::CanPresentPixels(TWindowHandle) { return false; }
