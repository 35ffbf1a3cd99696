#pragma once
// TWndAPI: the window backend, the one place where the program meets the window system.
// Windows with their show states, bounds and texts; the message queue of the GUI thread
// (posting from any thread, waiting, peeking, dispatching to a window's procedure); quit;
// message boxes; clipboard-change notifications. One backend is installed at start-up
// (appframe/wnd/Platform.h): SDL2, or headless (an in-memory queue and fake windows).
#include <cstdint>
#include <string>
#include <vector>

#include "appframe/wnd/WndMessages.h"
#include "foundation/Method.h"
#include "foundation/Rect.h"
#include "foundation/RefObject.h"

// A window of the backend; 0 is no window. Handles are never reused while the process runs.
using TWindowHandle = uint32_t;
// A mouse cursor of the backend; 0 is none (the pointer hidden).
using TCursorHandle = uintptr_t;

// The system's cursor shapes.
enum class TSystemCursor : uint8_t { Arrow, SizeWE, SizeNS, IBeam, Hand, Cross, SizeNESW, SizeNWSE, SizeAll, Wait };
constexpr int32_t SystemCursorCount = 10;

// A message taken from the queue.
struct TWndMsg {
  TWindowHandle Window = 0;  // 0: a message to the thread (wmQuit)
  uint32_t Msg = 0;
  intptr_t WParam = 0;
  intptr_t LParam = 0;
};

// A window procedure: every message of its window goes through it.
using TWndProc = TMethod<intptr_t(TWindowHandle Window, uint32_t Msg, intptr_t WParam, intptr_t LParam)>;

// The memory a whole software frame is written into: Width x Height pixels "A8R8G8B8" (bytes
// blue, green, red, alpha in memory), row 0 at the top, Stride pixels from one row to the next.
struct TFramePixels {
  uint32_t* Pixels = nullptr;
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Stride = 0;
};
// Writes a frame into the memory it is given; false when it could not.
using TFrameWriter = TMethod<bool(const TFramePixels& Into)>;

// Window styles.
enum : uint32_t {
  // Receives posted and sent messages only: nothing appears on the screen.
  wsMessageOnly = 0x0001,
  // Presents through OpenGL (SDL makes such windows with SDL_WINDOW_OPENGL).
  wsOpenGL = 0x0002,
};

// What CreateWindow makes.
struct TCreateWindowParams {
  std::u16string WindowName;
  uint32_t Style = 0;
  int32_t X = 0;
  int32_t Y = 0;
  int32_t Width = 0;
  int32_t Height = 0;
};

// Show commands; a show-state index 0..11 names one of them (ShowCommandOfState).
enum : int32_t {
  scHide = 0,
  scShowNormal = 1,
  scShowMinimized = 2,
  scMaximize = 3,  // also "show maximized"
  scShowNoActivate = 4,
  scShow = 5,
  scMinimize = 6,
  scShowMinNoActive = 7,
  scShowNA = 8,
  scRestore = 9,
  scShowDefault = 10,
};
constexpr int32_t ShowStateCount = 12;
// The show command of a show-state index; -1 outside 0..11.
int32_t ShowCommandOfState(int32_t Index);

// The placement a window is in.
enum class TWindowState : uint8_t { Normal, Minimized, Maximized };

// Message box types (icons) and results.
enum : uint32_t { mbOk = 0x00, mbIconError = 0x10, mbIconWarning = 0x30, mbIconInformation = 0x40 };
enum : int32_t { idOk = 1 };

// One display as the backend reports it: its rectangle on the desktop and the part of it
// that windows may use (without panels and docks).
struct TDisplayInfo {
  TRect Bounds{};
  TRect WorkArea{};
};

// Style flags of form windows (TCreateWindowParams::Style). Bordered, resizable and
// always-on-top change in place (SetWindowStyle); the others only at creation.
enum : uint32_t {
  wsBorderless = 0x0100,   // no window-manager frame
  wsResizable = 0x0200,    // the user may resize it
  wsUtility = 0x0400,      // a tool window
  wsTopmost = 0x0800,      // always on top
  wsSkipTaskbar = 0x1000,  // no taskbar entry (an owned window)
  wsPopupMenu = 0x2000,    // never activated, undecorated (override-redirect on X11)
  wsDialog = 0x4000,       // a box of the program: the window manager's dialog kind
};

// The frame sizes of a bordered window: sizing frame width and height, caption height.
struct TFrameMetrics {
  int32_t FrameX = 4;
  int32_t FrameY = 4;
  int32_t Caption = 23;
};

class TWndAPI : public TRefObject {
 public:
  // Windows (GUI thread). CreateWindow raises EPlatformError when the system refuses.
  virtual TWindowHandle CreateWindow(const TCreateWindowParams& Params, const TWndProc& Proc) = 0;
  // Sends wmDestroy to the window, then destroys it; its queued messages are dropped.
  virtual bool DestroyWindow(TWindowHandle Window) = 0;
  // Any thread.
  virtual bool IsWindow(TWindowHandle Window) = 0;
  // Show true: applies the command of show-state Index. Show false: changes only the
  // placement (normal, minimized, maximized), so a hidden window stays hidden.
  virtual bool ShowWindowState(TWindowHandle Window, int32_t Index, bool Show) = 0;
  virtual bool IsWindowVisible(TWindowHandle Window) = 0;
  virtual TWindowState GetWindowState(TWindowHandle Window) = 0;
  // The window's rectangle; for a minimized window the rectangle it is restored to.
  virtual TRect GetWindowBounds(TWindowHandle Window) = 0;
  virtual std::u16string GetWindowText(TWindowHandle Window) = 0;
  virtual bool SetWindowText(TWindowHandle Window, const std::u16string& Text) = 0;
  // The window that holds the mouse capture, 0 when none.
  virtual TWindowHandle GetCapture() = 0;

  // Messages. PostMessage and PostQuitMessage work from any thread and wake the GUI thread;
  // false when the window does not exist or the queue takes nothing more.
  virtual bool PostMessage(TWindowHandle Window, uint32_t Msg, intptr_t WParam, intptr_t LParam) = 0;
  virtual bool PostQuitMessage(int32_t ExitCode) = 0;
  // GUI thread: calls the window's procedure at once; 0 when the window does not exist.
  virtual intptr_t SendMessage(TWindowHandle Window, uint32_t Msg, intptr_t WParam, intptr_t LParam) = 0;
  // GUI thread: waits for the next message; false when it is wmQuit.
  virtual bool GetMessage(TWndMsg& Msg) = 0;
  // GUI thread: the first waiting message whose number lies in First..Last (0, 0: any),
  // without waiting; Remove takes it out of the queue.
  virtual bool PeekMessage(TWndMsg& Msg, uint32_t First, uint32_t Last, bool Remove) = 0;
  // GUI thread: hands the message to its window's procedure; 0 when there is none.
  virtual intptr_t DispatchMessage(const TWndMsg& Msg) = 0;
  // What a window procedure gives for a message it does not handle: wmClose destroys the
  // window; everything else gives 0.
  virtual intptr_t DefWindowProc(TWindowHandle Window, uint32_t Msg, intptr_t WParam, intptr_t LParam) = 0;

  // Displays (WndDisplay.cpp: a backend without displays answers none and fails). Display 0
  // is the primary one.
  virtual int32_t DisplayCount();
  // False when Index names no display.
  virtual bool GetDisplay(int32_t Index, TDisplayInfo& Info);
  // The mouse cursor on the desktop; false when unknown.
  virtual bool GetCursorPos(TPoint& Pos);
  // Refresh rate (Hz, 0 when unknown) and bits per pixel of the primary display's current mode.
  virtual bool GetDisplayMode(int32_t& RefreshRate, int32_t& BitsPerPixel);
  // Horizontal and vertical pixels per inch of the primary display.
  virtual bool GetDisplayDPI(float& X, float& Y);
  // On: the display stays on (no screen saver, no sleep); off: as the system decides.
  virtual bool KeepDisplayOn(bool On);
  // The ICC profile of the primary display as bytes; false when it has none or it cannot be
  // asked. GUI thread.
  virtual bool GetDisplayICCProfile(std::vector<uint8_t>& Data);

  // The name of the window system's driver the backend runs on: SDL's video driver ("x11",
  // "wayland", "offscreen", "dummy", ...), "headless" for the backend without one.
  virtual std::string VideoDriverName() = 0;

  // Shows a modal message box with one OK button; returns idOk, 0 when none could be shown.
  virtual int32_t MessageBox(TWindowHandle Owner, const std::u16string& Text, const std::u16string& Caption,
                             uint32_t Type) = 0;

  // The window receives wmClipboardUpdate whenever the clipboard's contents change.
  virtual bool AddClipboardListener(TWindowHandle Window) = 0;
  virtual bool RemoveClipboardListener(TWindowHandle Window) = 0;

  // Input, cursors and window decoration (GUI thread). The key and mouse input itself
  // arrives as messages (appframe/wnd/WndMessages.h).
  // The state of a virtual key (appframe/wnd/VirtualKeys.h) as the input messages taken so far
  // leave it: negative while the key (or mouse button) is down; bit 0 set while a toggle key
  // (Caps Lock, Num Lock, Scroll Lock) is on.
  virtual int16_t GetKeyState(int32_t VirtualKey) = 0;
  // The cursor of a system shape, made on first use and kept until the backend goes; 0 when
  // the system has none.
  virtual TCursorHandle SystemCursor(TSystemCursor Shape) = 0;
  // A colour cursor of Width x Height pixels, ARGB 32-bit values row after row from the top,
  // with its hotspot; 0 when refused. The caller frees it with DestroyCursor; the backend
  // frees what is left when it goes.
  virtual TCursorHandle CreateColorCursor(const uint32_t* Pixels, int32_t Width, int32_t Height, int32_t HotX,
                                          int32_t HotY) = 0;
  virtual void DestroyCursor(TCursorHandle Cursor) = 0;
  // The cursor shown; 0 while the pointer is hidden.
  virtual TCursorHandle GetCursor() = 0;
  // Shows Cursor over the program's windows (0 hides the pointer); returns the previous one.
  virtual TCursorHandle SetCursor(TCursorHandle Cursor) = 0;
  // The program's window under the pointer, with the pointer's client position; 0 when none.
  virtual TWindowHandle WindowUnderPointer(TPoint& ClientPos) = 0;
  // Shows Width x Height premultiplied ARGB pixels (nil: only asks whether it can) with
  // per-pixel alpha as the window's whole content, at opacity Alpha (1/256 units),
  // optionally letting the mouse through. Neither backend can (SDL windows have one uniform
  // opacity): both answer false without reading the pixels, and callers keep their opaque
  // window.
  virtual bool UpdateLayered(TWindowHandle Window, const uint32_t* Pixels, int32_t Width, int32_t Height,
                             int32_t Alpha, bool TransparentToMouse) = 0;
  // Asks for a dark title bar. Neither backend can (the window manager draws the title
  // bar): both answer false.
  virtual bool SetDarkTitleBar(TWindowHandle Window, bool Dark) = 0;

  // Form windows (WndFormOps.cpp: a backend without them answers false, 0 or the defaults).
  // What changes arrives afterwards as window events (wmMove, wmSize, wmActivate, ...).
  // Sets the in-place style flags (wsBorderless, wsResizable, wsTopmost) of a window.
  virtual bool SetWindowStyle(TWindowHandle Window, uint32_t Style);
  // Moves and sizes the outer window.
  virtual bool SetWindowBounds(TWindowHandle Window, const TRect& Bounds);
  // The frame (the widths of the left, top, right and bottom edges) a window manager will put
  // around Window, styled as it is now, when it shows it: asked of the window manager before it
  // has framed the window (none without one). False when it cannot be told.
  virtual bool AskFrameExtents(TWindowHandle Window, TRect& Frame);
  // Moves and sizes the window so that its client area is Client (screen coordinates): the
  // frame goes around it, whatever frame a window manager adds or has added. Here: the outer
  // bounds with the frame the window has now (SetWindowBounds).
  virtual bool SetWindowClientBounds(TWindowHandle Window, const TRect& Client);
  // The client area in screen coordinates (the outer bounds without the frame).
  virtual TRect GetClientBounds(TWindowHandle Window);
  // Raises the window and gives it the keyboard focus.
  virtual bool ActivateWindow(TWindowHandle Window);
  // The window with the keyboard focus, 0 when none of the program's.
  virtual TWindowHandle GetFocusWindow();
  // Draws the user's attention to the window briefly.
  virtual bool FlashWindow(TWindowHandle Window);
  // Desktop full screen on the monitor the window is on, or back.
  virtual bool SetWindowFullScreen(TWindowHandle Window, bool On);
  // A window in full screen (SetWindowFullScreen) covers Area, the rectangle of several
  // monitors together, above the desktop's panels; SetWindowFullScreen(false) ends it as it
  // ends full screen. False when the window is not in full screen or the backend cannot.
  virtual bool SpanWindowFullScreen(TWindowHandle Window, const TRect& Area);
  // A window in full screen covers Area again after the monitors changed: its monitor as it is
  // now (a new mode, or another monitor where its own went away), or the monitors together
  // for a window spread over them. False when the window is not in full screen.
  virtual bool CoverWindowFullScreen(TWindowHandle Window, const TRect& Area);
  // How Window maps the next time it shows (set while it is hidden, where window managers
  // read it): as a box of Owner (kept above it; 0: of no window), and modal while Modal (its
  // owner, or without one the program's other windows, take no input meanwhile).
  virtual bool SetWindowOwner(TWindowHandle Window, TWindowHandle Owner, bool Modal);
  // The window takes the mouse capture; ReleaseCapture lets it go.
  virtual bool SetCapture(TWindowHandle Window);
  virtual bool ReleaseCapture();
  // Where text input (the input method's candidates) appears, in client coordinates: the
  // rectangle of the caret's line, which the input method's window goes beside (below).
  virtual bool SetTextInputRect(TWindowHandle Window, const TRect& Rect);
  // Text input (typed characters, and the input method) runs for Window while On, as long as a
  // text field of it has the keyboard; without it keys arrive as keys only and no input method
  // sees them. It runs for one window at most: On for another moves it there, Off for a window
  // it does not run for changes nothing. It is off as the backend starts.
  virtual bool SetTextInput(TWindowHandle Window, bool On);
  // Shows a 32-bit ARGB icon of Width x Height pixels on the window.
  virtual bool SetWindowIcon(TWindowHandle Window, const uint32_t* Pixels, int32_t Width, int32_t Height);
  virtual TFrameMetrics GetFrameMetrics();

  // GL presentation (WndGL.cpp: a backend without a GL context of its own answers false).
  // The backend's one GL context (OpenGL 3.3 core, double-buffered RGBA8, no depth, stencil
  // or multisampling) lives on a hidden helper window from the first call until the backend
  // goes. GUI thread only.
  // Makes the context on the first call and makes it current on the calling thread; false
  // when the backend has none or it cannot be made (logged once). Later calls answer the same.
  virtual bool GLCreateContext();
  // Why GLCreateContext answered false (the window system's own words where it gave any).
  virtual std::u16string GLContextFailure();
  // Whether the window shows frames presented through the backend's GL (a wsOpenGL window;
  // on a backend with a context of its own, one made while the context exists).
  virtual bool IsGLWindow(TWindowHandle Window);
  // Makes the context current on a GL window, or on the helper window for 0. The first time
  // on a window it asks for a swap interval of 1 (what the system cannot do it leaves).
  virtual bool GLMakeCurrent(TWindowHandle Window);
  // The size in pixels of a GL window's default framebuffer.
  virtual bool GLDrawableSize(TWindowHandle Window, int32_t& Width, int32_t& Height);
  // Shows what was drawn into the window's default framebuffer (the context is current on it).
  virtual bool GLSwapWindow(TWindowHandle Window);
  // Software presentation (WndSurface.cpp: a backend without it answers false). Copies the
  // pixels of Rect (client coordinates) onto a window that presents in software (made
  // without wsOpenGL): Rows[i] points at the 24-bit pixel (bytes blue, green, red) for
  // (Rect.Left, Rect.Top + i). The part of Rect outside the client area is left out.
  virtual bool PresentPixels(TWindowHandle Window, const TRect& Rect, const uint8_t* const* Rows);
  // Whether PresentPixels can show anything on Window (a window that presents in software and
  // has, or can be given, the pixels it shows); asked before a box waits for an answer.
  virtual bool CanPresentPixels(TWindowHandle Window);
  // Whole frames drawn elsewhere (the GL layer's off-screen context) onto a wsOpenGL window
  // that is not a GL window (made while the backend had no GL context): a frame of Width x
  // Height lies on the client area from its top-left corner, and Write is called once with the
  // memory for the part of it the client area holds (Into.Width <= Width, Into.Height <=
  // Height), which is then shown; the rest of the client area stays as it was. False when the
  // window cannot take frames or Write failed (nothing is shown).
  virtual bool PresentFrame(TWindowHandle Window, int32_t Width, int32_t Height, TFrameWriter Write);
  // Whether PresentFrame can show anything on Window.
  virtual bool CanPresentFrames(TWindowHandle Window);
  // The X11 window id of the window (for other programs' dialogs to attach to); 0 when the
  // window has none.
  virtual uint64_t GetX11Window(TWindowHandle Window);

  // The text clipboard (WndClipboard.cpp: a backend without a clipboard holds no text and
  // refuses SetClipboardText). GUI thread.
  // False when the clipboard holds no text (Text is then empty).
  virtual bool GetClipboardText(std::u16string& Text);
  virtual bool SetClipboardText(const std::u16string& Text);
  virtual bool HasClipboardText();
  // The clipboard's change counter: raised by every SetClipboardText, and by a change the
  // system reports when the clipboard's text then differs from the text last set or seen (so
  // that one change never counts twice).
  virtual uint32_t ClipboardSequenceNumber();
};

// The installed backend; nil before InitializePlatform.
TWndAPI* WndAPI();
// Installs Backend (taking over the caller's reference) and frees the previous one.
void SetWndAPI(TWndAPI* Backend);
