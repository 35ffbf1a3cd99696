#pragma once
// The frames presented into headless windows: the last frame of each window as "A8R8G8B8"
// pixels, row 0 at the top, for tests to look at. Any thread.
#include <cstdint>
#include <vector>

#include "appframe/wnd/WndAPI.h"

// Keeps Width x Height pixels (rows packed) as the window's last frame.
void HeadlessStoreFrame(TWindowHandle Window, const uint32_t* Pixels, int32_t Width, int32_t Height);
// The window's last frame; false when none was presented.
bool HeadlessWindowFrame(TWindowHandle Window, std::vector<uint32_t>& Pixels, int32_t& Width, int32_t& Height);
// Copies Rect of 24-bit rows (bytes blue, green, red; Rows[i] is row Rect.Top + i from
// column Rect.Left) into the window's frame of Width x Height pixels as opaque pixels, clipped
// to it. A frame of another size is made anew (black).
void HeadlessStoreRect(TWindowHandle Window, int32_t Width, int32_t Height, const TRect& Rect,
                       const uint8_t* const* Rows);
// Drops the window's frame (when the window goes).
void HeadlessForgetFrame(TWindowHandle Window);
