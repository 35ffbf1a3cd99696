// What a backend without form windows answers.
#include "appframe/wnd/WndAPI.h"

bool TWndAPI::SetWindowStyle(TWindowHandle, uint32_t) { return false; }
bool TWndAPI::SetWindowBounds(TWindowHandle, const TRect&) { return false; }
// Without a frame of its own to subtract, the client area is the whole window rectangle, so both
// queries give the same answer.
TRect TWndAPI::GetClientBounds(TWindowHandle Window) { return GetWindowBounds(Window); }
// Gets the outer rectangle by measuring the present frame on each side and adding it around
// Client. With Outer 0,0,100,100 and Inner 5,20,95,95, a Client of 50,50,150,150 asks
// SetWindowBounds for 45,30,155,155. Both rectangles must be in the same coordinates for the
// differences to be frame widths. Where GetClientBounds returns the outer bounds, Client passes
// through unchanged.
bool TWndAPI::SetWindowClientBounds(TWindowHandle Window, const TRect& Client) {
  const TRect Outer = GetWindowBounds(Window);
  const TRect Inner = GetClientBounds(Window);
  return SetWindowBounds(Window, {Client.Left - (Inner.Left - Outer.Left), Client.Top - (Inner.Top - Outer.Top),
                                  Client.Right + (Outer.Right - Inner.Right),
                                  Client.Bottom + (Outer.Bottom - Inner.Bottom)});
}
bool TWndAPI::ActivateWindow(TWindowHandle) { return false; }
TWindowHandle TWndAPI::GetFocusWindow() { return 0; }
bool TWndAPI::FlashWindow(TWindowHandle) { return false; }
bool TWndAPI::SetWindowFullScreen(TWindowHandle, bool) { return false; }
// The rectangle is not written, so it holds no extents after this call.
bool TWndAPI::AskFrameExtents(TWindowHandle, TRect&) { return false; }
bool TWndAPI::SpanWindowFullScreen(TWindowHandle, const TRect&) { return false; }
bool TWndAPI::CoverWindowFullScreen(TWindowHandle, const TRect&) { return false; }
bool TWndAPI::SetWindowOwner(TWindowHandle, TWindowHandle, bool) { return false; }
bool TWndAPI::SetCapture(TWindowHandle) { return false; }
bool TWndAPI::ReleaseCapture() { return false; }
bool TWndAPI::SetTextInputRect(TWindowHandle, const TRect&) { return false; }
bool TWndAPI::SetTextInput(TWindowHandle, bool) { return false; }
bool TWndAPI::SetWindowIcon(TWindowHandle, const uint32_t*, int32_t, int32_t) { return false; }
TFrameMetrics TWndAPI::GetFrameMetrics() { return {}; }
uint64_t TWndAPI::GetX11Window(TWindowHandle) { return 0; }
