#pragma once
// THeadlessWndAPI: the window backend without a window system, for tests and for running
// without a display. Windows are records in memory (text, bounds, show state); the message
// queue is an in-memory queue that any thread posts into; a message box is a line in the log.
// What the system would do on its own (the clipboard changing, a window taking the mouse
// capture) the test makes happen through the calls below.
#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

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

  // Displays: what the test configures (HeadlessDisplay.cpp). At first there is no display
  // and every query fails, as with the base backend.
  int32_t DisplayCount() override;
  bool GetDisplay(int32_t Index, TDisplayInfo& Info) override;
  bool GetCursorPos(TPoint& Pos) override;
  bool GetDisplayMode(int32_t& RefreshRate, int32_t& BitsPerPixel) override;
  bool GetDisplayDPI(float& X, float& Y) override;
  // Counts the calls; fails (changing nothing) while told to.
  bool KeepDisplayOn(bool On) override;
  void SetDisplays(std::vector<TDisplayInfo> Displays);
  void SetCursorPos(TPoint Pos);
  void SetDisplayMode(int32_t RefreshRate, int32_t BitsPerPixel);
  void SetDisplayDPI(float X, float Y);
  void SetKeepDisplayOnFails(bool Fails);
  int32_t KeepDisplayOnCalls();
  bool DisplayKeptOn();

 protected:
  void NativeCreate(TWindowHandle Window, TWindowRec& Rec) override;
  void NativeDestroy(TWindowHandle Window, TWindowRec& Rec) override;
  void NativeShow(TWindowRec& Rec, int32_t Command, bool Show) override;
  void NativeSetText(TWindowRec& Rec) override;
  bool NativePost(const TWndMsg& Msg) override;
  void NativePump(bool Wait) override;

 private:
  std::atomic<TWindowHandle> FCapture{0};

  struct TDisplayState {
    std::vector<TDisplayInfo> Displays;
    std::optional<TPoint> Cursor;
    std::optional<std::pair<int32_t, int32_t>> Mode;  // refresh rate, bits per pixel
    std::optional<std::pair<float, float>> Dpi;
    bool KeepOnFails = false;
    bool KeptOn = false;
    int32_t KeepOnCalls = 0;
  };
  std::mutex FDisplayLock;
  TDisplayState FDisplay;
};

// The installed backend when it is the headless one, else nil.
THeadlessWndAPI* HeadlessWndAPI();
