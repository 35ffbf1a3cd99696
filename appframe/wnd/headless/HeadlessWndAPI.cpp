/*
 * Carries the parts of the backend that a window system would otherwise do: messages, capture,
 * keys and cursors. The Native hooks called by the queued base class have little to do here, apart
 * from waiting and the cleanup in NativeDestroy. Input state lives in plain members that tests set
 * and the program reads, while requests for decoration are counted and then refused.
 */
#include "appframe/wnd/headless/HeadlessWndAPI.h"

#include <utility>

#include "appframe/wnd/headless/HeadlessPixelStore.h"
#include "foundation/Log.h"

// Does not wait for anyone: the answer is idOk whatever buttons were asked for.
int32_t THeadlessWndAPI::MessageBox(TWindowHandle, const std::u16string& Text, const std::u16string& Caption,
                                    uint32_t) {
  GetLog()->Log(u"Message box \"" + Caption + u"\": " + Text);
  return idOk;
}

TWindowHandle THeadlessWndAPI::GetCapture() {
  const TWindowHandle W = FCapture.load(std::memory_order_acquire);
  // SetCaptureWindow stores its handle unchecked, so one without a window is answered as 0.
  return IsWindow(W) ? W : 0;
}

void THeadlessWndAPI::SetCaptureWindow(TWindowHandle Window) { FCapture.store(Window, std::memory_order_release); }

void THeadlessWndAPI::NativeCreate(TWindowHandle, TWindowRec&) {}

void THeadlessWndAPI::NativeDestroy(TWindowHandle Window, TWindowRec&) {
  HeadlessForgetFrame(Window);
  TWindowHandle W = Window;
  // Clears the capture only if this window still holds it; a plain store could wipe out a capture
  // another thread has just given to a different window. W is a copy because a failed exchange
  // writes the current holder into it.
  FCapture.compare_exchange_strong(W, 0, std::memory_order_acq_rel);
  FForms.erase(Window);
  // Set directly rather than through MoveFocus, so no wmActivate is queued for a window that is
  // going.
  if (FFocus == Window) FFocus = 0;
  if (FTextInputWindow == Window) FTextInputWindow = 0;
}

void THeadlessWndAPI::NativeShow(TWindowRec&, int32_t, bool) {}

void THeadlessWndAPI::NativeSetText(TWindowRec&) {}

void THeadlessWndAPI::NativeWake() {}  // WaitQueued wakes by itself

void THeadlessWndAPI::NativePump(bool Wait) {
  if (Wait) WaitQueued();
}

// Input, cursors and window decoration.

int16_t THeadlessWndAPI::GetKeyState(int32_t VirtualKey) {
  return VirtualKey >= 0 && VirtualKey < 256 ? FKeyStates[VirtualKey] : 0;
}

void THeadlessWndAPI::SetKeyState(int32_t VirtualKey, bool Down, bool Toggled) {
  if (VirtualKey < 0 || VirtualKey >= 256) return;
  // 0x8000 is the sign bit of the 16-bit result, so a key that is down reads as negative; down and
  // toggled together give the bits 0x8001.
  FKeyStates[VirtualKey] = static_cast<int16_t>((Down ? 0x8000 : 0) | (Toggled ? 1 : 0));
}

TCursorHandle THeadlessWndAPI::SystemCursor(TSystemCursor Shape) { return SystemCursorHandle(Shape); }

TCursorHandle THeadlessWndAPI::CreateColorCursor(const uint32_t* Pixels, int32_t Width, int32_t Height,
                                                 int32_t HotX, int32_t HotY) {
  if (!Pixels || Width <= 0 || Height <= 0) return 0;
  ++FCreatedCursors;
  // Handles count up and are not reused, so a destroyed cursor's handle does not come to mean a
  // newer one.
  const TCursorHandle Handle = FNextColorCursor++;
  FColorCursors[Handle] = {Width, Height, HotX, HotY,
                           std::vector<uint32_t>(Pixels, Pixels + static_cast<size_t>(Width) * Height)};
  return Handle;
}

void THeadlessWndAPI::DestroyCursor(TCursorHandle Cursor) {
  FColorCursors.erase(Cursor);
  // The current cursor must not stay a destroyed one. This fallback does not count in
  // FSetCursorCalls.
  if (FCursor == Cursor) FCursor = SystemCursorHandle(TSystemCursor::Arrow);
}

const THeadlessWndAPI::TColorCursor* THeadlessWndAPI::ColorCursor(TCursorHandle Cursor) const {
  auto It = FColorCursors.find(Cursor);
  return It == FColorCursors.end() ? nullptr : &It->second;
}

TCursorHandle THeadlessWndAPI::SetCursor(TCursorHandle Cursor) {
  ++FSetCursorCalls;
  return std::exchange(FCursor, Cursor);
}

void THeadlessWndAPI::SetPointerWindow(TWindowHandle Window, TPoint ClientPos) {
  FPointerWindow = Window;
  FPointerPos = ClientPos;
}

TWindowHandle THeadlessWndAPI::WindowUnderPointer(TPoint& ClientPos) {
  // The window may have been destroyed since the test set it; ClientPos is then left unchanged.
  if (!IsWindow(FPointerWindow)) return 0;
  ClientPos = FPointerPos;
  return FPointerWindow;
}

bool THeadlessWndAPI::UpdateLayered(TWindowHandle, const uint32_t*, int32_t, int32_t, int32_t, bool) {
  ++FLayeredRequests;
  // The refusal tells the caller that nothing was drawn; the request is just counted.
  return false;
}

bool THeadlessWndAPI::SetDarkTitleBar(TWindowHandle, bool Dark) {
  ++FDarkTitleRequests;
  FLastDarkTitle = Dark;
  return false;
}

THeadlessWndAPI* HeadlessWndAPI() { return dynamic_cast<THeadlessWndAPI*>(WndAPI()); }
