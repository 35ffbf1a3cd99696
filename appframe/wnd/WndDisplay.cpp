// What a window backend answers about displays when it knows none: no display, every query
// fails, so callers take their single-screen fallback.
#include "appframe/wnd/WndAPI.h"

int32_t TWndAPI::DisplayCount() { return 0; }

bool TWndAPI::GetDisplay(int32_t, TDisplayInfo&) { return false; }

bool TWndAPI::GetCursorPos(TPoint&) { return false; }

bool TWndAPI::GetDisplayMode(int32_t&, int32_t&) { return false; }

bool TWndAPI::GetDisplayDPI(float&, float&) { return false; }

bool TWndAPI::KeepDisplayOn(bool) { return false; }

bool TWndAPI::GetDisplayICCProfile(std::vector<uint8_t>&) { return false; }
