#include "appframe/wnd/sdl/SdlWndAPI.h"

#include <SDL.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "appframe/wnd/DisplayLoss.h"
#include "appframe/wnd/PlatformError.h"
#include "appframe/wnd/QueuedWndAPI.h"
#include "appframe/wnd/VirtualKeys.h"
#include "appframe/wnd/sdl/SdlClipboard.h"
#include "appframe/wnd/sdl/SdlCursors.h"
#include "appframe/wnd/sdl/SdlDisplay.h"
#include "appframe/wnd/sdl/SdlDisplayLoss.h"
#include "appframe/wnd/sdl/SdlFormWindows.h"
#include "appframe/wnd/sdl/SdlGLGlue.h"
#include "appframe/wnd/sdl/SdlInput.h"
#include "appframe/wnd/sdl/SdlInputMethod.h"
#include "appframe/wnd/sdl/SdlKeyboard.h"
#include "appframe/wnd/sdl/SdlMonitorList.h"
#include "appframe/wnd/sdl/SdlSessionBus.h"
#include "appframe/wnd/sdl/SdlWaylandLog.h"
#include "appframe/wnd/sdl/SdlWindowSurface.h"
#include "appframe/wnd/sdl/SdlX11Dialog.h"
#include "appframe/wnd/sdl/SdlX11FullScreen.h"
#include "appframe/wnd/sdl/SdlX11Gravity.h"
#include "appframe/wnd/sdl/SdlX11Monitors.h"
#include "appframe/wnd/sdl/SdlX11WindowManager.h"
#include "foundation/Log.h"
#include "foundation/StringUtils.h"
#include "foundation/TextConv.h"

namespace {

// The event type that wakes a GUI thread waiting in SDL_WaitEvent after a post or a quit
// request, registered once per process. The posted messages themselves wait in the backend's
// own queue: SDL's holds 65,535 events, and what it refused would be lost.
Uint32 PostEventType = static_cast<Uint32>(-1);

std::u16string SdlErrorText() { return FromUtf8(SDL_GetError()); }

TSdlGLGlueMaker GLGlueMaker = nullptr;

class TSdlWndAPI : public TQueuedWndAPI {
 public:
  void Dispose() override {
    FIme.Stop();
    if (FGL) FGL->MakeCurrent(nullptr);
    for (auto& [Id, Handle] : FByWindowId) SDL_DestroyWindow(SDL_GetWindowFromID(Id));
    FByWindowId.clear();
    if (FGL) FGL->Free();
    FCursors.FreeAll();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    TQueuedWndAPI::Dispose();
  }

  int32_t MessageBox(TWindowHandle Owner, const std::u16string& Text, const std::u16string& Caption,
                     uint32_t Type) override {
    Uint32 Flags = SDL_MESSAGEBOX_INFORMATION;
    switch (Type & 0xF0) {
      case mbIconError: Flags = SDL_MESSAGEBOX_ERROR; break;
      case mbIconWarning: Flags = SDL_MESSAGEBOX_WARNING; break;
      default: break;
    }
    SDL_Window* Parent = nullptr;
    if (TWindowRec* Rec = FindWindow(Owner)) Parent = static_cast<SDL_Window*>(Rec->Native);
    // SDL breaks the box's lines at line feeds only.
    const std::string Shown = ToUtf8(LineBreaksAsLineFeeds(Text));
    if (SDL_ShowSimpleMessageBox(Flags, ToUtf8(Caption).c_str(), Shown.c_str(), Parent) == 0) return idOk;
    GetLog()->Log(u"Message box \"" + Caption + u"\" could not be shown (" + SdlErrorText() + u"): " + Text);
    return 0;
  }

  std::string VideoDriverName() override {
    const char* Name = SDL_GetCurrentVideoDriver();
    return Name ? Name : "";
  }

  TWindowHandle GetCapture() override {
    for (auto& [Id, Handle] : FByWindowId) {
      SDL_Window* W = SDL_GetWindowFromID(Id);
      if (W && (SDL_GetWindowFlags(W) & SDL_WINDOW_MOUSE_CAPTURE)) return Handle;
    }
    return 0;
  }

  // Displays: appframe/wnd/sdl/SdlDisplay.cpp; the monitors as they are now, SdlMonitorList.h.
  int32_t DisplayCount() override { return FMonitors.Count(); }
  bool GetDisplay(int32_t Index, TDisplayInfo& Info) override { return FMonitors.Get(Index, Info); }
  bool GetCursorPos(TPoint& Pos) override { return SdlGetCursorPos(Pos); }
  bool GetDisplayMode(int32_t& RefreshRate, int32_t& BitsPerPixel) override {
    return SdlGetDisplayMode(RefreshRate, BitsPerPixel);
  }
  bool GetDisplayDPI(float& X, float& Y) override { return SdlGetDisplayDPI(X, Y); }
  bool KeepDisplayOn(bool On) override { return SdlKeepDisplayOn(On); }
  uint64_t GetX11Window(TWindowHandle Window) override {
    TWindowRec* Rec = FindWindow(Window);
    return Rec && Rec->Native ? SdlX11Window(static_cast<SDL_Window*>(Rec->Native)) : 0;
  }
  // Asked of a window of ours on display 0 when there is one.
  bool GetDisplayICCProfile(std::vector<uint8_t>& Data) override {
    for (auto& [Id, Handle] : FByWindowId) {
      SDL_Window* W = SDL_GetWindowFromID(Id);
      if (W && SDL_GetWindowDisplayIndex(W) == 0) return SdlGetDisplayICCProfile(W, Data);
    }
    return SdlGetDisplayICCProfile(nullptr, Data);
  }

 protected:
  bool NativeGetClipboardText(std::u16string& Text) override { return SdlGetClipboardText(Text); }
  bool NativeSetClipboardText(const std::u16string& Text) override { return SdlSetClipboardText(Text); }

  void NativeCreate(TWindowHandle Window, TWindowRec& Rec) override {
    if (Rec.Style & wsMessageOnly) return;
    // A GL window is made with the context's attributes, so the context must exist (the GL
    // layer makes it when 3D drawing is first asked for); a wsOpenGL window made without one
    // is an ordinary window.
    // A GL window draws at the output's pixels where the compositor scales it (Wayland); its
    // size stays in logical pixels (the form controller's PixelScale).
    const Uint32 GL =
        (Rec.Style & wsOpenGL) && FGL && FGL->Exists() ? SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI : 0;
    // Every other window presents in software: a wsOpenGL one made so takes whole frames
    // (PresentFrame).
    const Uint32 Surface = GL ? 0 : SdlSoftwareWindowFlags();
    SDL_Window* W = SDL_CreateWindow(ToUtf8(Rec.Text).c_str(), Rec.Bounds.Left, Rec.Bounds.Top,
                                     Rec.Bounds.Right - Rec.Bounds.Left, Rec.Bounds.Bottom - Rec.Bounds.Top,
                                     SDL_WINDOW_HIDDEN | GL | Surface | SdlFormWindowFlags(Rec.Style));
    if (!W) throw EPlatformError(u"Cannot create a window: " + SdlErrorText());
    SdlUseClientGravity(W);
    if (Rec.Style & wsDialog) SdlMarkX11Dialog(W);
    Rec.Native = W;
    FByWindowId[SDL_GetWindowID(W)] = Window;
    if (GL) FMadeForGL.insert(W);
    FMonitors.Watch(W);
  }

  void NativeDestroy(TWindowHandle Window, TWindowRec& Rec) override {
    FWmSpans.erase(Window);
    FOwnSpans.erase(Window);
    FMonitorsNamed.erase(Window);
    SetTextInput(Window, false);
    auto* W = static_cast<SDL_Window*>(Rec.Native);
    if (!W) return;
    FByWindowId.erase(SDL_GetWindowID(W));
    const bool MadeForGL = FMadeForGL.erase(W) > 0;
    if (FGL) FGL->Forget(W);
    if (MadeForGL)
      SDL_DestroyWindow(W);
    else
      SdlDestroySoftwareWindow(W);
    Rec.Native = nullptr;
  }

  void NativeShow(TWindowRec& Rec, int32_t Command, bool) override {
    auto* W = static_cast<SDL_Window*>(Rec.Native);
    if (!W) return;
    // A hidden window keeps its new placement until it is shown.
    if (!Rec.Visible) {
      SDL_HideWindow(W);
      return;
    }
    // A surface SDL makes through its renderer is made while the window is still hidden and
    // has its size (SDL 2.26 on Wayland keeps the first size of the renderer's GL surface when
    // a hidden window is resized).
    if (!FMadeForGL.contains(W) && SdlRendererSurfaces() && (SDL_GetWindowFlags(W) & SDL_WINDOW_HIDDEN))
      SdlPrepareWindowSurface(W);
    SDL_ShowWindow(W);
    // A window spread over the monitors in its own stead of full screen keeps its place: the
    // state the form asks for in full screen (maximized) would put it on one monitor.
    if (auto Spread = FOwnSpans.find(HandleOf(W)); Spread != FOwnSpans.end()) {
      SDL_RestoreWindow(W);
      SdlSetClientBounds(W, Spread->second);
      return;
    }
    // A command that keeps the placement asks nothing more of the window system (a full-screen
    // window is shown so: a maximize would give it the work area).
    if (!CommandSetsState(Command)) return;
    switch (Rec.State) {
      case TWindowState::Normal: SDL_RestoreWindow(W); break;
      case TWindowState::Minimized: SDL_MinimizeWindow(W); break;
      case TWindowState::Maximized: SDL_MaximizeWindow(W); break;
    }
  }

  void NativeSetText(TWindowRec& Rec) override {
    if (auto* W = static_cast<SDL_Window*>(Rec.Native)) SDL_SetWindowTitle(W, ToUtf8(Rec.Text).c_str());
  }

  bool NativeBounds(TWindowRec& Rec, TRect& Bounds) override {
    auto* W = static_cast<SDL_Window*>(Rec.Native);
    if (!W) return false;
    int Top = 0, Left = 0, Bottom = 0, Right = 0;
    const TRect C = SdlClientBounds(W);
    SDL_GetWindowBordersSize(W, &Top, &Left, &Bottom, &Right);  // stays 0 where unknown
    Bounds = {C.Left - Left, C.Top - Top, C.Right + Right, C.Bottom + Bottom};
    return true;
  }

  // At most one wake-up event waits in SDL's queue. When SDL refuses it, its queue is full
  // of other events, so the GUI thread does not wait there anyway; the next post tries again.
  void NativeWake() override {
    if (FWakePending.exchange(true)) return;
    SDL_Event E{};
    E.type = PostEventType;
    if (SDL_PushEvent(&E) == 1) return;
    FWakePending = false;
    if (!FWakeFailureLogged.exchange(true))
      GetLog()->Log(u"SDL refused the wake-up event of a post (" + SdlErrorText() + u"); the post waits in the queue");
  }

  void NativePump(bool Wait) override {
    SDL_Event E;
    // While a key waits for the input method's answer, the wait ends when its time is up.
    const int32_t Held = Wait ? FIme.WaitMs() : -1;
    if (Held > 0) {
      if (SDL_WaitEventTimeout(&E, Held)) Translate(E);
    } else if (Wait && Held < 0) {
      if (SDL_WaitEvent(&E)) Translate(E);
      else SDL_Delay(10);  // a failing wait must not turn the loop into a busy one
    }
    while (SDL_PollEvent(&E)) Translate(E);
    FIme.Pump();
    // One report however many events a change of the monitors made.
    if (FMonitors.Refresh()) QueueDisplayChange();
  }

 public:
  // Form windows (appframe/wnd/sdl/SdlFormWindows.cpp).
  bool SetWindowStyle(TWindowHandle Window, uint32_t Style) override {
    TWindowRec* Rec = FindWindow(Window);
    if (!Rec || !Rec->Native) return false;
    constexpr uint32_t InPlace = wsBorderless | wsResizable | wsTopmost;
    Rec->Style = (Rec->Style & ~InPlace) | (Style & InPlace);
    SdlApplyWindowStyle(NativeOf(Window), Rec->Style);
    return true;
  }
  bool SetWindowBounds(TWindowHandle Window, const TRect& Bounds) override {
    TWindowRec* Rec = FindWindow(Window);
    if (!Rec || !Rec->Native) return false;
    Rec->Bounds = Bounds;
    SdlSetOuterBounds(NativeOf(Window), Bounds);
    return true;
  }
  bool SetWindowClientBounds(TWindowHandle Window, const TRect& Client) override {
    TWindowRec* Rec = FindWindow(Window);
    if (!Rec || !Rec->Native) return false;
    SdlSetClientBounds(NativeOf(Window), Client);
    NativeBounds(*Rec, Rec->Bounds);
    return true;
  }
  bool AskFrameExtents(TWindowHandle Window, TRect& Frame) override {
    SDL_Window* W = NativeOf(Window);
    return W && SdlX11AskFrameExtents(W, Frame);
  }
  TRect GetClientBounds(TWindowHandle Window) override {
    SDL_Window* W = NativeOf(Window);
    return W ? SdlClientBounds(W) : GetWindowBounds(Window);
  }
  bool ActivateWindow(TWindowHandle Window) override {
    SDL_Window* W = NativeOf(Window);
    if (!W) return false;
    // Raising asks a window manager for the focus; without one (a kiosk, a bare X session)
    // nobody gives it, and keys would reach no window: the window takes the focus itself.
    SDL_RaiseWindow(W);
    SDL_SetWindowInputFocus(W);
    return true;
  }
  TWindowHandle GetFocusWindow() override { return HandleOf(SDL_GetKeyboardFocus()); }
  bool FlashWindow(TWindowHandle Window) override {
    SDL_Window* W = NativeOf(Window);
    return W && SDL_FlashWindow(W, SDL_FLASH_BRIEFLY) == 0;
  }
  bool SetWindowFullScreen(TWindowHandle Window, bool On) override {
    SDL_Window* W = NativeOf(Window);
    if (!W) return false;
    // Only where no window manager acts on the request: one restores a window leaving full
    // screen to where the window was when it entered it, and a window shown first in full
    // screen would otherwise come back over the whole display.
    TRect Monitor;
    const bool Known = On && MonitorOfWindow(W, Monitor);
    if (Known && !SdlX11WindowManagerRuns(W)) SdlCoverDisplay(W, Monitor);
    // A window manager keeps the monitors it was once told for the window's next full screen:
    // told again, it covers the display the window is on now.
    if (Known && FMonitorsNamed.count(Window)) SdlX11SetFullScreenMonitors(W, Monitor);
    FWmSpans.erase(Window);
    FOwnSpans.erase(Window);
    return SDL_SetWindowFullscreen(W, On ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
  }
  bool SpanWindowFullScreen(TWindowHandle Window, const TRect& Area) override {
    SDL_Window* W = NativeOf(Window);
    if (!W || !(SDL_GetWindowFlags(W) & SDL_WINDOW_FULLSCREEN)) return false;
    if (SdlX11WmSupports(W, "_NET_WM_FULLSCREEN_MONITORS") && SdlX11SetFullScreenMonitors(W, Area)) {
      FMonitorsNamed.insert(Window);
      FWmSpans[Window] = Area;
      return true;
    }
    // Without a window manager that spreads full screen, a borderless window above the others
    // (and the desktop's panels) over the area stands in for it; a window manager moves no
    // maximized window.
    if (SDL_SetWindowFullscreen(W, 0) != 0) return false;
    if (SDL_GetWindowFlags(W) & SDL_WINDOW_MAXIMIZED) SDL_RestoreWindow(W);
    SDL_SetWindowBordered(W, SDL_FALSE);
    SDL_SetWindowAlwaysOnTop(W, SDL_TRUE);
    SdlSetClientBounds(W, Area);
    FOwnSpans[Window] = Area;
    return true;
  }
  bool CoverWindowFullScreen(TWindowHandle Window, const TRect& Area) override {
    SDL_Window* W = NativeOf(Window);
    if (!W) return false;
    // A window spread over the monitors in its own stead of full screen is moved as a window.
    if (auto Own = FOwnSpans.find(Window); Own != FOwnSpans.end()) {
      Own->second = Area;
      SdlSetClientBounds(W, Area);
      return true;
    }
    if (!(SDL_GetWindowFlags(W) & SDL_WINDOW_FULLSCREEN)) return false;
    // Without a window manager the window lies where it is put (SDL keeps a full-screen
    // window's size for later).
    if (!SdlX11WindowManagerRuns(W)) {
      SdlX11MoveResize(W, Area);
      return true;
    }
    // A window manager may cover a full-screen window's monitor as it is now and move it off a
    // monitor that went itself (openbox does both); where it has not (IceWM keeps the size a
    // full screen had), the window leaves full screen and enters it again, put over Area first
    // when it lies on no monitor. One once told the monitors of the window's full screen is
    // told them again.
    const TRect Now = SdlClientBounds(W);
    if (Now.Left != Area.Left || Now.Top != Area.Top || Now.Right != Area.Right || Now.Bottom != Area.Bottom) {
      SDL_SetWindowFullscreen(W, 0);
      if (FMonitors.MonitorUnder(Now) < 0) SdlSetClientBounds(W, Area);
      SDL_SetWindowFullscreen(W, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    if (FMonitorsNamed.count(Window) && !SdlX11SetFullScreenMonitors(W, Area)) return false;
    if (auto Spread = FWmSpans.find(Window); Spread != FWmSpans.end()) Spread->second = Area;
    return true;
  }
  bool SetWindowOwner(TWindowHandle Window, TWindowHandle Owner, bool Modal) override {
    SDL_Window* W = NativeOf(Window);
    SDL_Window* O = NativeOf(Owner);
    if (!W) return false;
    if (SdlSetX11DialogOwner(W, O, Modal)) return true;
    return !O || SDL_SetWindowModalFor(W, O) == 0;  // elsewhere SDL 2 cannot undo it
  }
  bool SetCapture(TWindowHandle Window) override {
    return NativeOf(Window) && SDL_CaptureMouse(SDL_TRUE) == 0;
  }
  bool ReleaseCapture() override { return SDL_CaptureMouse(SDL_FALSE) == 0; }
  bool SetTextInputRect(TWindowHandle Window, const TRect& Rect) override {
    if (!NativeOf(Window)) return false;
    SDL_Rect R{Rect.Left, Rect.Top, Rect.Right - Rect.Left, Rect.Bottom - Rect.Top};
    SDL_SetTextInputRect(&R);
    FIme.SetTextInputRect(NativeOf(Window), R);
    return true;
  }
  bool SetTextInput(TWindowHandle Window, bool On) override {
    if (On && !NativeOf(Window)) return false;
    if (On) FTextInputWindow = Window;
    else if (Window != FTextInputWindow) return true;
    else FTextInputWindow = 0;
    FIme.SetTextInput(NativeOf(Window), On);
    return true;
  }
  bool SetWindowIcon(TWindowHandle Window, const uint32_t* Pixels, int32_t Width, int32_t Height) override {
    SDL_Window* W = NativeOf(Window);
    return W && SdlSetWindowIcon(W, Pixels, Width, Height);
  }
  bool PresentPixels(TWindowHandle Window, const TRect& Rect, const uint8_t* const* Rows) override {
    return !GLWindowOf(Window) && SdlPresentPixels(NativeOf(Window), Rect, Rows);
  }
  bool CanPresentPixels(TWindowHandle Window) override {
    SDL_Window* W = NativeOf(Window);
    return W && !GLWindowOf(Window) && SdlPrepareWindowSurface(W);
  }
  bool PresentFrame(TWindowHandle Window, int32_t Width, int32_t Height, TFrameWriter Write) override {
    return FrameWindowOf(Window) && SdlPresentFrame(NativeOf(Window), Width, Height, Write);
  }
  bool CanPresentFrames(TWindowHandle Window) override {
    SDL_Window* W = FrameWindowOf(Window);
    return W && SdlPrepareWindowSurface(W);
  }

  // GL presentation, through the glue the GL layer handed in (SdlGLGlue.h).
  bool GLCreateContext() override {
    if (!FGL && GLGlueMaker) FGL = GLGlueMaker();
    return FGL && FGL->Create() && FGL->MakeCurrent(nullptr);
  }
  std::u16string GLContextFailure() override { return FGL ? FGL->Failure() : u"no GL layer was handed in"; }
  bool IsGLWindow(TWindowHandle Window) override { return GLWindowOf(Window) != nullptr; }
  bool GLMakeCurrent(TWindowHandle Window) override {
    if (!FGL) return false;
    if (Window == 0) return FGL->MakeCurrent(nullptr);
    SDL_Window* W = GLWindowOf(Window);
    return W && FGL->MakeCurrent(W);
  }
  bool GLDrawableSize(TWindowHandle Window, int32_t& Width, int32_t& Height) override {
    SDL_Window* W = GLWindowOf(Window);
    if (!W) return false;
    SDL_GL_GetDrawableSize(W, &Width, &Height);
    return true;
  }
  bool GLSwapWindow(TWindowHandle Window) override {
    SDL_Window* W = GLWindowOf(Window);
    if (!W || SDL_GL_GetCurrentWindow() != W) return false;
    SDL_GL_SwapWindow(W);
    return true;
  }

 private:
  SDL_Window* NativeOf(TWindowHandle Window) {
    TWindowRec* Rec = FindWindow(Window);
    return Rec ? static_cast<SDL_Window*>(Rec->Native) : nullptr;
  }
  // The window when it was made to present with the backend's GL context.
  SDL_Window* GLWindowOf(TWindowHandle Window) {
    SDL_Window* W = NativeOf(Window);
    return W && FMadeForGL.contains(W) && FGL && FGL->IsGLWindow(W) ? W : nullptr;
  }
  // The bounds of the monitor under most of W now, the primary's when it lies on none.
  bool MonitorOfWindow(SDL_Window* W, TRect& Monitor) {
    TDisplayInfo Info;
    const int32_t Index = FMonitors.MonitorUnder(SdlClientBounds(W));
    if (!FMonitors.Get(Index < 0 ? 0 : Index, Info)) return false;
    Monitor = Info.Bounds;
    return true;
  }
  // The window when it was made to present with GL but without the backend's context: it
  // takes whole frames drawn elsewhere through its software surface.
  SDL_Window* FrameWindowOf(TWindowHandle Window) {
    TWindowRec* Rec = FindWindow(Window);
    return Rec && (Rec->Style & wsOpenGL) && !GLWindowOf(Window) ? static_cast<SDL_Window*>(Rec->Native) : nullptr;
  }
  TWindowHandle HandleOf(SDL_Window* W) {
    if (!W) return 0;
    auto It = FByWindowId.find(SDL_GetWindowID(W));
    return It == FByWindowId.end() ? 0 : It->second;
  }
  // Keeps the window record's visibility and placement as the window system changed them and
  // queues what the event means for the window.
  void TranslateFormWindowEvent(const SDL_WindowEvent& E) {
    auto It = FByWindowId.find(E.windowID);
    if (It == FByWindowId.end()) return;
    if (TWindowRec* Rec = FindWindow(It->second)) {
      // X11 unmaps a window it minimizes, and SDL reports that as hidden before minimized. A
      // minimized window still counts as shown (the program restores it by its window
      // state), so that report changes nothing; a window the program hides is already
      // recorded hidden by ShowWindowState.
      if (E.event == SDL_WINDOWEVENT_HIDDEN && Rec->Native &&
          (SDL_GetWindowFlags(static_cast<SDL_Window*>(Rec->Native)) & SDL_WINDOW_MINIMIZED))
        return;
      // A window manager learns a window's monitors only once it manages the window: a
      // window spread over them while hidden tells it again as it maps.
      if (E.event == SDL_WINDOWEVENT_SHOWN && Rec->Native && FWmSpans.count(It->second))
        SdlX11SetFullScreenMonitors(static_cast<SDL_Window*>(Rec->Native), FWmSpans[It->second]);
      switch (E.event) {
        case SDL_WINDOWEVENT_SHOWN: Rec->Visible = true; break;
        case SDL_WINDOWEVENT_HIDDEN: Rec->Visible = false; break;
        case SDL_WINDOWEVENT_MINIMIZED: Rec->State = TWindowState::Minimized; break;
        case SDL_WINDOWEVENT_MAXIMIZED: Rec->State = TWindowState::Maximized; break;
        case SDL_WINDOWEVENT_RESTORED: Rec->State = TWindowState::Normal; break;
        default: break;
      }
    }
    FFormMsgs.clear();
    SdlWindowEventMessages(E, It->second, FFormMsgs);
    for (const TWndMsg& M : FFormMsgs) QueueMessage(M);
  }
  std::vector<TWndMsg> FFormMsgs;

  // Turns an SDL event into the messages it means; events nothing asks for yet are dropped
  // (and so is SDL's quit request: windows are closed one by one, and SDL handles no signals),
  // but a quit that comes from a failed display connection ends the program (DisplayLost).
  void Translate(const SDL_Event& E) {
    if (E.type == PostEventType) {
      // Cleared before the caller looks at the queue: a post after this point wakes anew.
      FWakePending = false;
      return;
    }
    switch (E.type) {
      case SDL_QUIT:
        // The windows share the one connection: any of them tells.
        if (!FByWindowId.empty() && SdlDisplayConnectionFailed(SDL_GetWindowFromID(FByWindowId.begin()->first)))
          DisplayLost(u"the display connection failed");
        break;
      case SDL_WINDOWEVENT:
        if (E.window.event == SDL_WINDOWEVENT_CLOSE) {
          auto It = FByWindowId.find(E.window.windowID);
          if (It != FByWindowId.end()) QueueMessage({It->second, wmClose, 0, 0});
        } else {
          TranslateFormWindowEvent(E.window);
        }
        break;
      case SDL_CLIPBOARDUPDATE:
        QueueClipboardUpdate();
        break;
      case SDL_DISPLAYEVENT:
        FMonitors.Take(E);
        break;
      case SDL_SYSWMEVENT:
        FMonitors.Take(E);
        FIme.SysWm(E);
        break;
      default:
        FIme.Input(E);  // on to TranslateInput, after the keys the input method holds
        break;
    }
  }

  // Input, cursors and window decoration.
 public:
  int16_t GetKeyState(int32_t VirtualKey) override {
    if (VirtualKey < 0 || VirtualKey > 255) return 0;
    const SDL_Keymod Mod = SDL_GetModState();
    bool Down, Toggled = false;
    // Keys answer as of the last key message taken from the queue, not as SDL knows them
    // now: SDL has often seen later presses and releases than the one being handled.
    switch (VirtualKey) {
      case vkLButton: Down = FInput.Buttons() & mkLButton; break;
      case vkRButton: Down = FInput.Buttons() & mkRButton; break;
      case vkMButton: Down = FInput.Buttons() & mkMButton; break;
      default: Down = TakenKeyDown(static_cast<uint16_t>(VirtualKey)); break;
    }
    switch (VirtualKey) {
      case vkCapital: Toggled = Mod & KMOD_CAPS; break;
      case vkNumLock: Toggled = Mod & KMOD_NUM; break;
      case vkScroll: Toggled = Mod & KMOD_SCROLL; break;
      default: break;
    }
    return static_cast<int16_t>((Down ? 0x8000 : 0) | (Toggled ? 1 : 0));
  }
  TCursorHandle SystemCursor(TSystemCursor Shape) override { return FCursors.SystemCursor(Shape); }
  TCursorHandle CreateColorCursor(const uint32_t* Pixels, int32_t Width, int32_t Height, int32_t HotX,
                                  int32_t HotY) override {
    return FCursors.CreateColorCursor(Pixels, Width, Height, HotX, HotY);
  }
  void DestroyCursor(TCursorHandle Cursor) override { FCursors.DestroyCursor(Cursor); }
  TCursorHandle GetCursor() override { return FCursors.GetCursor(); }
  TCursorHandle SetCursor(TCursorHandle Cursor) override { return FCursors.SetCursor(Cursor); }
  TWindowHandle WindowUnderPointer(TPoint& ClientPos) override {
    SDL_Window* W = SDL_GetMouseFocus();
    if (!W) return 0;
    auto It = FByWindowId.find(SDL_GetWindowID(W));
    if (It == FByWindowId.end()) return 0;
    SDL_GetMouseState(&ClientPos.X, &ClientPos.Y);
    return It->second;
  }
  // SDL offers only one opacity for a whole window and no title-bar colour.
  bool UpdateLayered(TWindowHandle, const uint32_t*, int32_t, int32_t, int32_t, bool) override { return false; }
  bool SetDarkTitleBar(TWindowHandle, bool) override { return false; }

 private:
  // Keyboard, text, mouse and wheel events become input messages of their window.
  void TranslateInput(const SDL_Event& E) {
    Uint32 WindowId;
    switch (E.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP: WindowId = E.key.windowID; break;
      case SDL_TEXTINPUT: WindowId = E.text.windowID; break;
      case SDL_MOUSEMOTION: WindowId = E.motion.windowID; break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: WindowId = E.button.windowID; break;
      case SDL_MOUSEWHEEL: WindowId = E.wheel.windowID; break;
      default: return;
    }
    auto It = FByWindowId.find(WindowId);
    const TWindowHandle Window = It == FByWindowId.end() ? 0 : It->second;
    if (E.type == SDL_KEYDOWN && E.key.keysym.scancode == SDL_SCANCODE_RALT) SdlAskRightAlt(FInput, E.key.windowID);
    FInputMsgs.clear();
    FInput.Convert(E, Window, SDL_GetModState(), FInputMsgs);
    // Key state is kept even for events of no window of ours; only messages need a window.
    if (Window)
      for (const TWndMsg& M : FInputMsgs) QueueMessage(M);
  }

  TSdlInputConverter FInput;
  std::vector<TWndMsg> FInputMsgs;
  // The input method's keys and text (SdlInputMethod.h), handed on to TranslateInput.
  TSdlInputMethod FIme{[this] { NativeWake(); }, [this](const SDL_Event& E) { TranslateInput(E); }};
  TSdlCursors FCursors;
  // Made at the first request for a GL context.
  std::unique_ptr<TSdlGLGlue> FGL;
  // The windows made for its context. SDL's flags do not tell them: a window whose surface
  // SDL's own GL renderer draws (Wayland) is an OpenGL window to SDL too, and one made to
  // present with GL where there was no context takes frames through such a surface.
  std::unordered_set<SDL_Window*> FMadeForGL;

  std::unordered_map<Uint32, TWindowHandle> FByWindowId;  // SDL window id -> handle (GUI thread)
  // Windows whose full screen a window manager spreads over several monitors, with the area,
  // and the windows whose monitors it was ever told; windows that cover the area themselves.
  std::unordered_map<TWindowHandle, TRect> FWmSpans;
  std::unordered_map<TWindowHandle, TRect> FOwnSpans;
  std::unordered_set<TWindowHandle> FMonitorsNamed;
  TSdlMonitorList FMonitors;
  TWindowHandle FTextInputWindow = 0;  // the window text input runs for (SetTextInput)
  std::atomic<bool> FWakePending{false};                   // a wake-up event is in SDL's queue
  std::atomic<bool> FWakeFailureLogged{false};
};

}  // namespace

void SetSdlGLGlueMaker(TSdlGLGlueMaker Maker) { GLGlueMaker = Maker; }

TWndAPI* CreateSdlWndAPI(std::u16string& Error) {
  // Ctrl+C and termination signals are the program's business (SDL would turn them into a
  // quit request), and so is closing the last window.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // The input method (IBus, Fcitx) draws its own composition window.
  SDL_SetHint(SDL_HINT_IME_INTERNAL_EDITING, "1");
  // The click that activates a window also acts on it, as X11 programs do (SDL would drop a
  // click that comes right after the window got the focus: the window manager's activation).
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // Software windows present through their window surface: SDL is to put no renderer of its
  // own on a window for it (a window that has one cannot later present with GL).
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // On Wayland the compositor's own decorations where it draws them (xdg-decoration), never
  // libdecor's: SDL 2.26 with libdecor ends the program (a null pointer in a frame's configure
  // callback) when a window is shown after a box that took the keyboard was closed.
  SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0");
  SdlAllowScreenSaverHint();
  SdlSendWaylandMessagesToLog();
  // SDL's video start connects to the session bus; given none, the D-Bus library would start
  // one for the display, which outlives the player: it is told there is none.
  // Only an address that asks for a bus to be started (autolaunch) starts one, and that bus
  // begins with this thread's signal mask even past the player's fork handler
  // (appframe/ProgramStart.h). The player holds its stop signals back in every thread: a bus
  // started so would never end on SIGTERM (not even when dbus-launch sends it as the X server
  // goes). The stop signals are then let in on this thread while the video starts; a signal
  // that comes meanwhile ends the player at once, as one does while it is still starting.
  const bool BusMayStart = KeepSessionBusFromStarting() == TSessionBus::AskedToStart;
  sigset_t StopSignals, Held;
  sigemptyset(&StopSignals);
  sigaddset(&StopSignals, SIGINT);
  sigaddset(&StopSignals, SIGTERM);
  if (BusMayStart) pthread_sigmask(SIG_UNBLOCK, &StopSignals, &Held);
  const int Started = TSdlInputMethod::StartVideo();
  if (BusMayStart) pthread_sigmask(SIG_SETMASK, &Held, nullptr);
  if (Started != 0) {
    Error = SdlErrorText();
    return nullptr;
  }
  WatchSdlDisplayLoss();
  SdlChooseWindowSurfaces();
  SdlSetTextInput(false);
  if (PostEventType == static_cast<Uint32>(-1)) PostEventType = SDL_RegisterEvents(1);
  if (PostEventType == static_cast<Uint32>(-1)) {
    Error = u"no SDL user event is left";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  return new TSdlWndAPI;
}
