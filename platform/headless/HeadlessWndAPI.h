#pragma once
// THeadlessWndAPI: the window backend without a window system, for tests and for running
// without a display. Windows are records in memory (text, bounds, show state); the message
// queue is an in-memory queue that any thread posts into; a message box is a line in the log.
// What the system would do on its own (the clipboard changing, a window taking the mouse
// capture) the test makes happen through the calls below.
#include <atomic>

#include "platform/QueuedWndAPI.h"

class THeadlessWndAPI : public TQueuedWndAPI {
 public:
  // Writes "Message box \"<Caption>\": <Text>" to the log; idOk.
  int32_t MessageBox(TWindowHandle Owner, const std::u16string& Text, const std::u16string& Caption,
                     uint32_t Type) override;
  TWindowHandle GetCapture() override;

  // Any thread: every listening window gets wmClipboardUpdate.
  void SimulateClipboardUpdate() { QueueClipboardUpdate(); }
  // Window (0: none) holds the mouse capture from now on.
  void SetCaptureWindow(TWindowHandle Window);

 protected:
  void NativeCreate(TWindowHandle Window, TWindowRec& Rec) override;
  void NativeDestroy(TWindowHandle Window, TWindowRec& Rec) override;
  void NativeShow(TWindowRec& Rec, int32_t Command, bool Show) override;
  void NativeSetText(TWindowRec& Rec) override;
  void NativeWake() override;
  void NativePump(bool Wait) override;

 private:
  std::atomic<TWindowHandle> FCapture{0};
};

// The installed backend when it is the headless one, else nil.
THeadlessWndAPI* HeadlessWndAPI();
