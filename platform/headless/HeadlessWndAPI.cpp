/*
 * Fills in the native side of the queued backend without real windows: most hooks are empty, and
 * pumping only waits on the shared queue.
 */
#include "platform/headless/HeadlessWndAPI.h"

#include "foundation/Log.h"

int32_t THeadlessWndAPI::MessageBox(TWindowHandle, const std::u16string& Text, const std::u16string& Caption,
                                    uint32_t) {
  GetLog()->Log(u"Message box \"" + Caption + u"\": " + Text);
  return idOk;
}

TWindowHandle THeadlessWndAPI::GetCapture() {
  const TWindowHandle W = FCapture.load(std::memory_order_acquire);
  // A handle whose window no longer exists counts as no capture.
  return IsWindow(W) ? W : 0;
}

void THeadlessWndAPI::SetCaptureWindow(TWindowHandle Window) { FCapture.store(Window, std::memory_order_release); }

void THeadlessWndAPI::NativeCreate(TWindowHandle, TWindowRec&) {}

void THeadlessWndAPI::NativeDestroy(TWindowHandle Window, TWindowRec&) {
  TWindowHandle W = Window;
  // Clears the capture only if this window holds it. A failed exchange overwrites W, hence the
  // copy.
  FCapture.compare_exchange_strong(W, 0, std::memory_order_acq_rel);
}

void THeadlessWndAPI::NativeShow(TWindowRec&, int32_t, bool) {}

void THeadlessWndAPI::NativeSetText(TWindowRec&) {}

void THeadlessWndAPI::NativeWake() {}  // WaitQueued wakes by itself

void THeadlessWndAPI::NativePump(bool Wait) {
  if (Wait) WaitQueued();
}

THeadlessWndAPI* HeadlessWndAPI() { return dynamic_cast<THeadlessWndAPI*>(WndAPI()); }
