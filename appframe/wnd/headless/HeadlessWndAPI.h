#pragma once
// THeadlessWndAPI: the window backend without a window system, for tests and for running
// without a display. Windows are records in memory (text, bounds, show state); the message
// queue is an in-memory queue that any thread posts into; a message box is a line in the log.
// What the system would do on its own (the clipboard changing, a window taking the mouse
// capture) the test makes happen through the calls below.
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "appframe/wnd/QueuedWndAPI.h"

class THeadlessWndAPI : public TQueuedWndAPI {
 public:
  // Writes "Message box \"<Caption>\": <Text>" to the log; idOk.
  int32_t MessageBox(TWindowHandle Owner, const std::u16string& Text, const std::u16string& Caption,
                     uint32_t Type) override;
  TWindowHandle GetCapture() override;
  // "headless".
  std::string VideoDriverName() override { return "headless"; }

  // Any thread: every listening window gets wmClipboardUpdate.
  void SimulateClipboardUpdate() { QueueClipboardUpdate(); }
  // Any thread: another program puts Text on the clipboard (nullopt: empties it), without
  // the change report that SimulateClipboardUpdate then gives.
  void SimulateForeignClipboardText(std::optional<std::u16string> Text);
  // Window (0: none) holds the mouse capture from now on.
  void SetCaptureWindow(TWindowHandle Window);

  // Input, cursors and window decoration: what the tests set and what the program asked.
  int16_t GetKeyState(int32_t VirtualKey) override;
  TCursorHandle SystemCursor(TSystemCursor Shape) override;
  TCursorHandle CreateColorCursor(const uint32_t* Pixels, int32_t Width, int32_t Height, int32_t HotX,
                                  int32_t HotY) override;
  void DestroyCursor(TCursorHandle Cursor) override;
  TCursorHandle GetCursor() override { return FCursor; }
  TCursorHandle SetCursor(TCursorHandle Cursor) override;
  TWindowHandle WindowUnderPointer(TPoint& ClientPos) override;
  bool UpdateLayered(TWindowHandle Window, const uint32_t* Pixels, int32_t Width, int32_t Height, int32_t Alpha,
                     bool TransparentToMouse) override;
  bool SetDarkTitleBar(TWindowHandle Window, bool Dark) override;

  // Any thread: queues an input message (appframe/wnd/WndMessages.h) as the window system would.
  bool SimulateInput(TWindowHandle Window, uint32_t Msg, intptr_t WParam, intptr_t LParam) {
    return QueueMessage({Window, Msg, WParam, LParam});
  }
  // What GetKeyState answers for VirtualKey (0..255) from now on.
  void SetKeyState(int32_t VirtualKey, bool Down, bool Toggled = false);
  // Window (0: none) lies under the pointer, at ClientPos.
  void SetPointerWindow(TWindowHandle Window, TPoint ClientPos = {});

  // A colour cursor as it was made.
  struct TColorCursor {
    int32_t Width, Height, HotX, HotY;
    std::vector<uint32_t> Pixels;
  };
  // The live colour cursor Cursor, nil when it is none (a system cursor, destroyed, unknown).
  const TColorCursor* ColorCursor(TCursorHandle Cursor) const;
  // True for the cursors SystemCursor gives.
  static bool IsSystemCursor(TCursorHandle Cursor) { return Cursor >= 1 && Cursor <= SystemCursorCount; }
  static TCursorHandle SystemCursorHandle(TSystemCursor Shape) { return static_cast<TCursorHandle>(Shape) + 1; }
  int32_t SetCursorCalls() const { return FSetCursorCalls; }
  int32_t CreatedCursors() const { return FCreatedCursors; }
  int32_t LiveColorCursors() const { return static_cast<int32_t>(FColorCursors.size()); }
  // How often UpdateLayered and SetDarkTitleBar were asked, and the last dark request.
  int32_t LayeredRequests() const { return FLayeredRequests; }
  int32_t DarkTitleRequests() const { return FDarkTitleRequests; }
  bool LastDarkTitle() const { return FLastDarkTitle; }
  // Displays: what the test configures (HeadlessDisplay.cpp). At first there is no display
  // and every query fails, as with the base backend.
  int32_t DisplayCount() override;
  bool GetDisplay(int32_t Index, TDisplayInfo& Info) override;
  bool GetCursorPos(TPoint& Pos) override;
  bool GetDisplayMode(int32_t& RefreshRate, int32_t& BitsPerPixel) override;
  bool GetDisplayDPI(float& X, float& Y) override;
  // Counts the calls; fails (changing nothing) while told to.
  bool KeepDisplayOn(bool On) override;
  // The profile the test set (none at first).
  bool GetDisplayICCProfile(std::vector<uint8_t>& Data) override;
  void SetDisplayICCProfile(std::vector<uint8_t> Data);
  void SetDisplays(std::vector<TDisplayInfo> Displays);
  // The window system reports a change of the displays (set first with SetDisplays): every
  // window gets wmDisplayChange.
  void SimulateDisplayChange() { QueueDisplayChange(); }
  void SetCursorPos(TPoint Pos);
  void SetDisplayMode(int32_t RefreshRate, int32_t BitsPerPixel);
  void SetDisplayDPI(float X, float Y);
  void SetKeepDisplayOnFails(bool Fails);
  int32_t KeepDisplayOnCalls();
  bool DisplayKeptOn();

  // Form windows (HeadlessFormOps.cpp): each operation is carried out at once and the window
  // events SDL would send are queued. Showing and ActivateWindow give a window the focus
  // (never a wsPopupMenu one); a simulated button press on a window other than the focused
  // one activates it as a window manager would.
  bool ShowWindowState(TWindowHandle Window, int32_t Index, bool Show) override;
  bool SetWindowStyle(TWindowHandle Window, uint32_t Style) override;
  bool SetWindowBounds(TWindowHandle Window, const TRect& Bounds) override;
  bool SetWindowClientBounds(TWindowHandle Window, const TRect& Client) override;
  TRect GetClientBounds(TWindowHandle Window) override;
  bool ActivateWindow(TWindowHandle Window) override;
  TWindowHandle GetFocusWindow() override { return FFocus; }
  bool FlashWindow(TWindowHandle Window) override;
  bool SetWindowFullScreen(TWindowHandle Window, bool On) override;
  // The frame the window has: the backend frames a window as it is made and styled.
  bool AskFrameExtents(TWindowHandle Window, TRect& Frame) override;
  // The window's bounds become Area until it leaves full screen.
  bool SpanWindowFullScreen(TWindowHandle Window, const TRect& Area) override;
  // The same for a window in full screen on one monitor.
  bool CoverWindowFullScreen(TWindowHandle Window, const TRect& Area) override;
  bool SetWindowOwner(TWindowHandle Window, TWindowHandle Owner, bool Modal) override;
  bool SetCapture(TWindowHandle Window) override;
  bool ReleaseCapture() override;
  bool SetTextInputRect(TWindowHandle Window, const TRect& Rect) override;
  bool SetTextInput(TWindowHandle Window, bool On) override;
  bool SetWindowIcon(TWindowHandle Window, const uint32_t* Pixels, int32_t Width, int32_t Height) override;
  TFrameMetrics GetFrameMetrics() override { return FFrameMetrics; }
  // A wsOpenGL window is a GL window: the GL layer's headless context draws its frames and
  // presents them into the window's pixel store (appframe/wnd/headless/HeadlessPixelStore.h)
  // through PresentFrame. The backend has no context of its own.
  bool IsGLWindow(TWindowHandle Window) override { return WindowStyle(Window) & wsOpenGL; }
  // A GL window's client size times the pixel scale the test set (1 at first): an output of
  // that scale.
  bool GLDrawableSize(TWindowHandle Window, int32_t& Width, int32_t& Height) override;
  void SetPixelScale(int32_t Scale) { FPixelScale = Scale; }
  // Into the window's frame of the pixel store (HeadlessPixelStore.h), sized as the client
  // area; false for a window that does not exist or presents with GL.
  bool PresentPixels(TWindowHandle Window, const TRect& Rect, const uint8_t* const* Rows) override;
  // Whether PresentPixels would take the window's pixels (false while refused, below).
  bool CanPresentPixels(TWindowHandle Window) override;
  // A GL window's frames go whole into its frame of the pixel store (whatever the client
  // area's size, as the tests read them).
  bool PresentFrame(TWindowHandle Window, int32_t Width, int32_t Height, TFrameWriter Write) override;
  bool CanPresentFrames(TWindowHandle Window) override { return IsGLWindow(Window); }
  std::u16string GLContextFailure() override { return u"no display"; }
  // From now on every window refuses software pixels (Refused) or takes them again: a window
  // system that gives a window no surface.
  void SetPixelsRefused(bool Refused) { FPixelsRefused = Refused; }
  // What the tests configure and read.
  void SetFrameMetrics(TFrameMetrics Metrics) { FFrameMetrics = Metrics; }
  // The frame of a bordered window (left, top, right, bottom); a borderless one has none.
  void SetBorders(TRect Borders) { FBorders = Borders; }
  // A window manager frames the window anew with Borders, as on X11, where the frame goes
  // around the client: the client area stays where and as large as it is, the outer bounds
  // grow or shrink with the frame, and no window event comes (X11 tells a frame only as a
  // property of the window). The window keeps that frame from then on.
  void SimulateFrameChange(TWindowHandle Window, TRect Borders);
  // The user (through the window manager) moves or resizes the window: bounds and events.
  void SimulateUserBounds(TWindowHandle Window, const TRect& Bounds) { SetWindowBounds(Window, Bounds); }
  // The user minimizes, maximizes or restores the window (show commands of ShowCommandOfState).
  void SimulateUserState(TWindowHandle Window, TWindowState State);
  // The window manager asks the window to close (wmClose).
  void SimulateClose(TWindowHandle Window) { QueueMessage({Window, wmClose, 0, 0}); }
  // The focus moves to Window (0: away from the program), with its wmActivate events.
  void SimulateFocus(TWindowHandle Window) { MoveFocus(Window); }
  // A button press or any other input message, with the window manager's activation.
  bool SimulateClick(TWindowHandle Window, uint32_t Msg, intptr_t WParam, intptr_t LParam);
  uint32_t WindowStyle(TWindowHandle Window);
  bool IsFullScreenWindow(TWindowHandle Window);
  // What SetWindowOwner last gave the window: its owner (0: none) and whether it is modal.
  TWindowHandle WindowOwner(TWindowHandle Window);
  bool IsModalWindow(TWindowHandle Window);
  int32_t FlashCount(TWindowHandle Window);
  // The icon last set on Window, as it was given; nil when none was set.
  struct TWindowIcon {
    int32_t Width, Height;
    std::vector<uint32_t> Pixels;
  };
  const TWindowIcon* WindowIcon(TWindowHandle Window) const;
  TRect TextInputRect() const { return FTextInputRect; }
  // The window text input runs for, 0 while it is off.
  TWindowHandle TextInputWindow() const { return FTextInputWindow; }

 protected:
  void NativeCreate(TWindowHandle Window, TWindowRec& Rec) override;
  void NativeDestroy(TWindowHandle Window, TWindowRec& Rec) override;
  void NativeShow(TWindowRec& Rec, int32_t Command, bool Show) override;
  void NativeSetText(TWindowRec& Rec) override;
  void NativeWake() override;
  void NativePump(bool Wait) override;
  // The clipboard's text in memory (HeadlessClipboard.cpp).
  bool NativeGetClipboardText(std::u16string& Text) override;
  bool NativeSetClipboardText(const std::u16string& Text) override;

 private:
  // Form window state beside the shared window record.
  struct TFormWindow {
    std::optional<TRect> Borders;  // the frame a window manager gave the window
    bool FullScreen = false;
    TRect SavedBounds{};
    TWindowHandle Owner = 0;
    bool Modal = false;
    int32_t Flashes = 0;
    std::optional<TWindowIcon> Icon;
  };
  void MoveFocus(TWindowHandle Window);
  // The frame around Window's client area now: none for a borderless, pop-up or full-screen
  // window, else the window's own or the backend's.
  TRect FrameOf(TWindowHandle Window);
  void QueueBoundsEvents(TWindowHandle Window, const TRect& Old, const TRect& New);
  std::map<TWindowHandle, TFormWindow> FForms;
  TWindowHandle FFocus = 0;
  TFrameMetrics FFrameMetrics;
  TRect FBorders{4, 27, 4, 4};
  TRect FTextInputRect{};
  TWindowHandle FTextInputWindow = 0;
  std::atomic<TWindowHandle> FCapture{0};
  // Input and cursors (GUI thread).
  int16_t FKeyStates[256] = {};
  TCursorHandle FCursor = SystemCursorHandle(TSystemCursor::Arrow);
  TCursorHandle FNextColorCursor = 1000;
  std::map<TCursorHandle, TColorCursor> FColorCursors;
  int32_t FSetCursorCalls = 0;
  int32_t FCreatedCursors = 0;
  TWindowHandle FPointerWindow = 0;
  TPoint FPointerPos{};
  bool FPixelsRefused = false;
  int32_t FPixelScale = 1;
  // The pixels a GL window's frame is written into before it is stored.
  std::vector<uint32_t> FFramePixels;
  int32_t FLayeredRequests = 0;
  int32_t FDarkTitleRequests = 0;
  bool FLastDarkTitle = false;

  struct TDisplayState {
    std::vector<TDisplayInfo> Displays;
    std::optional<TPoint> Cursor;
    std::optional<std::pair<int32_t, int32_t>> Mode;  // refresh rate, bits per pixel
    std::optional<std::pair<float, float>> Dpi;
    bool KeepOnFails = false;
    bool KeptOn = false;
    int32_t KeepOnCalls = 0;
    std::vector<uint8_t> IccProfile;
  };
  std::mutex FClipboardLock;
  std::optional<std::u16string> FClipboard;
  std::mutex FDisplayLock;
  TDisplayState FDisplay;
};

// The installed backend when it is the headless one, else nil.
THeadlessWndAPI* HeadlessWndAPI();
