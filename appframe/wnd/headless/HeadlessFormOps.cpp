// The headless backend's form windows: every operation is carried out at once, and the
// window events SDL would send for it are queued for the window.
#include "appframe/wnd/headless/HeadlessWndAPI.h"

#include <vector>

#include "appframe/wnd/MonitorCover.h"

namespace {
namespace headlessform_impl {

bool SameBounds(const TRect& A, const TRect& B) {
  return A.Left == B.Left && A.Top == B.Top && A.Right == B.Right && A.Bottom == B.Bottom;
}

// Show commands that give the window the focus (the others leave it where it is).
bool CommandActivates(int32_t Command) {
  // Minimizing and no-activate commands fall through to false, so ShowWindowState leaves FFocus
  // alone for them unless the window ends up hidden or minimized.
  return Command == scShowNormal || Command == scMaximize || Command == scShow || Command == scRestore ||
         Command == scShowDefault;
}

// The only style bits SetWindowStyle may change on an existing window. Bits such as wsPopupMenu,
// wsOpenGL and wsMessageOnly keep the value they had.
constexpr uint32_t InPlaceStyles = wsBorderless | wsResizable | wsTopmost;

}  // namespace headlessform_impl
}  // namespace

using namespace headlessform_impl;

// FFocus changes before the events are queued, and the window losing the focus is told before the
// one gaining it. A handle of 0 on either side gets no event: going from window 5 to 0 queues just
// wmActivate with 0 for window 5. Focusing the focused window queues nothing.
void THeadlessWndAPI::MoveFocus(TWindowHandle Window) {
  if (Window == FFocus) return;
  const TWindowHandle Old = FFocus;
  FFocus = Window;
  if (Old) QueueMessage({Old, wmActivate, 0, 0});
  if (Window) QueueMessage({Window, wmActivate, 1, 0});
}

void THeadlessWndAPI::QueueBoundsEvents(TWindowHandle Window, const TRect& Old, const TRect& New) {
  if (Old.Left != New.Left || Old.Top != New.Top) QueueMessage({Window, wmMove, 0, 0});
  // Compares sizes, not edges, so a pure move sends no wmSize: {0, 0, 100, 50} to {10, 0, 110, 50}
  // changes Right, but the width stays 100.
  if (Old.Right - Old.Left != New.Right - New.Left || Old.Bottom - Old.Top != New.Bottom - New.Top)
    QueueMessage({Window, wmSize, 0, 0});
}

bool THeadlessWndAPI::ShowWindowState(TWindowHandle Window, int32_t Index, bool Show) {
  TWindowRec* Rec = FindWindow(Window);
  if (!Rec) return false;
  // Both values are taken before the inherited call, so that the comparisons after it show what it
  // changed in the record.
  const bool WasVisible = Rec->Visible;
  const TWindowState WasState = Rec->State;
  if (!TQueuedWndAPI::ShowWindowState(Window, Index, Show)) return false;
  // A message-only window gets neither window events nor the focus.
  if (Rec->Style & wsMessageOnly) return true;
  if (Rec->Visible != WasVisible) QueueMessage({Window, wmShowWindow, Rec->Visible ? 1 : 0, 0});
  if (Rec->State != WasState) QueueMessage({Window, wmSize, static_cast<intptr_t>(Rec->State), 0});
  const int32_t Command = ShowCommandOfState(Index);
  // A window that is now hidden or minimized must not keep the focus. The focus then goes to no
  // window; no other window is picked for it.
  if (!Rec->Visible || Rec->State == TWindowState::Minimized) {
    if (FFocus == Window) MoveFocus(0);
  } else if (Show && CommandActivates(Command) && !(Rec->Style & wsPopupMenu)) {
    MoveFocus(Window);
  }
  return true;
}

void THeadlessWndAPI::SimulateUserState(TWindowHandle Window, TWindowState State) {
  // These are the indexes ShowCommandOfState understands. Going through ShowWindowState gives a
  // simulated user action the same events and focus changes as a call by the program.
  const int32_t Index = State == TWindowState::Minimized ? 2 : State == TWindowState::Maximized ? 1 : 3;
  ShowWindowState(Window, Index, true);
}

bool THeadlessWndAPI::SimulateClick(TWindowHandle Window, uint32_t Msg, intptr_t WParam, intptr_t LParam) {
  TWindowRec* Rec = FindWindow(Window);
  if (!Rec) return false;
  const bool Press = Msg == wmLButtonDown || Msg == wmRButtonDown || Msg == wmMButtonDown;
  // The focus moves before the press is queued, so the window sees its wmActivate ahead of the
  // button message. Releases and other input leave the focus alone.
  if (Press && !(Rec->Style & wsPopupMenu)) MoveFocus(Window);
  return QueueMessage({Window, Msg, WParam, LParam});
}

bool THeadlessWndAPI::SetWindowStyle(TWindowHandle Window, uint32_t Style) {
  TWindowRec* Rec = FindWindow(Window);
  if (!Rec) return false;
  // Neither the outer bounds nor the event queue is touched, yet the client area can change
  // through FrameOf. With borders {4, 27, 4, 4}, a 100 x 100 window has a 92 x 69 client area, and
  // 100 x 100 once wsBorderless is set.
  Rec->Style = (Rec->Style & ~InPlaceStyles) | (Style & InPlaceStyles);
  return true;
}

bool THeadlessWndAPI::SetWindowBounds(TWindowHandle Window, const TRect& Bounds) {
  TWindowRec* Rec = FindWindow(Window);
  if (!Rec) return false;
  const TRect Old = Rec->Bounds;
  Rec->Bounds = Bounds;
  if (!SameBounds(Old, Bounds)) QueueBoundsEvents(Window, Old, Bounds);
  return true;
}

// The result holds four border widths, not a rectangle. An unknown window has widths of 0.
TRect THeadlessWndAPI::FrameOf(TWindowHandle Window) {
  TWindowRec* Rec = FindWindow(Window);
  auto It = FForms.find(Window);
  const bool FullScreen = It != FForms.end() && It->second.FullScreen;
  if (!Rec || (Rec->Style & (wsBorderless | wsPopupMenu)) || FullScreen) return {0, 0, 0, 0};
  return It != FForms.end() && It->second.Borders ? *It->second.Borders : FBorders;
}

// With the default borders, outer bounds {0, 0, 200, 100} give the client area {4, 27, 196, 96}.
TRect THeadlessWndAPI::GetClientBounds(TWindowHandle Window) {
  if (!FindWindow(Window)) return {};
  TRect R = GetWindowBounds(Window);
  const TRect F = FrameOf(Window);
  return {R.Left + F.Left, R.Top + F.Top, R.Right - F.Right, R.Bottom - F.Bottom};
}

// The inverse of GetClientBounds: {4, 27, 196, 96} becomes {0, 0, 200, 100} again. For an unknown
// window the frame is 0 and SetWindowBounds returns false.
bool THeadlessWndAPI::SetWindowClientBounds(TWindowHandle Window, const TRect& Client) {
  const TRect F = FrameOf(Window);
  return SetWindowBounds(Window, {Client.Left - F.Left, Client.Top - F.Top, Client.Right + F.Right,
                                  Client.Bottom + F.Bottom});
}

bool THeadlessWndAPI::AskFrameExtents(TWindowHandle Window, TRect& Frame) {
  if (!FindWindow(Window)) return false;
  Frame = FrameOf(Window);
  return true;
}

void THeadlessWndAPI::SimulateFrameChange(TWindowHandle Window, TRect Borders) {
  TWindowRec* Rec = FindWindow(Window);
  if (!Rec) return;
  // Must be read before the new borders are stored, because GetClientBounds already counts with
  // them afterwards.
  const TRect Client = GetClientBounds(Window);
  FForms[Window].Borders = Borders;
  // Asked again instead of using Borders directly: a borderless, pop-up or full-screen window
  // still has no frame, so its bounds stay put. Writing Rec->Bounds without SetWindowBounds keeps
  // events from being queued.
  const TRect F = FrameOf(Window);
  Rec->Bounds = {Client.Left - F.Left, Client.Top - F.Top, Client.Right + F.Right, Client.Bottom + F.Bottom};
}

bool THeadlessWndAPI::ActivateWindow(TWindowHandle Window) {
  TWindowRec* Rec = FindWindow(Window);
  if (!Rec || !Rec->Visible) return false;
  MoveFocus(Window);
  return true;
}

bool THeadlessWndAPI::FlashWindow(TWindowHandle Window) {
  // The check comes before FForms[Window], which would otherwise add a record for a handle that
  // has no window.
  if (!IsWindow(Window)) return false;
  ++FForms[Window].Flashes;
  return true;
}

bool THeadlessWndAPI::SetWindowFullScreen(TWindowHandle Window, bool On) {
  TWindowRec* Rec = FindWindow(Window);
  if (!Rec) return false;
  TFormWindow& F = FForms[Window];
  // Besides sparing events, this keeps a second request for full screen from overwriting
  // SavedBounds with the full-screen bounds.
  if (F.FullScreen == On) return true;
  const TRect Old = Rec->Bounds;
  if (On) {
    // The display under most of the window, the first one when it lies on none.
    std::vector<TRect> Displays;
    TDisplayInfo Info;
    for (int32_t I = 0; GetDisplay(I, Info); ++I) Displays.push_back(Info.Bounds);
    // Fails before the bounds or the mode are changed, so the window stays as it was.
    if (Displays.empty()) return false;
    F.SavedBounds = Old;
    Rec->Bounds = Displays[MonitorUnderMost(Old, Displays).value_or(0)];
  } else {
    // Undoes any area set by SpanWindowFullScreen too, since that call leaves SavedBounds alone.
    Rec->Bounds = F.SavedBounds;
  }
  F.FullScreen = On;
  QueueBoundsEvents(Window, Old, Rec->Bounds);
  return true;
}

bool THeadlessWndAPI::SpanWindowFullScreen(TWindowHandle Window, const TRect& Area) {
  TWindowRec* Rec = FindWindow(Window);
  auto It = FForms.find(Window);
  // Just a window already in full screen may be spanned, as leaving full screen is what brings its
  // earlier bounds back.
  if (!Rec || It == FForms.end() || !It->second.FullScreen) return false;
  const TRect Old = Rec->Bounds;
  Rec->Bounds = Area;
  QueueBoundsEvents(Window, Old, Area);
  return true;
}

bool THeadlessWndAPI::CoverWindowFullScreen(TWindowHandle Window, const TRect& Area) {
  return SpanWindowFullScreen(Window, Area);
}

bool THeadlessWndAPI::SetWindowOwner(TWindowHandle Window, TWindowHandle Owner, bool Modal) {
  if (!IsWindow(Window)) return false;
  FForms[Window].Owner = Owner;
  FForms[Window].Modal = Modal;
  return true;
}

bool THeadlessWndAPI::SetCapture(TWindowHandle Window) {
  if (!IsWindow(Window)) return false;
  // The release store pairs with the acquire load in GetCapture, which may run on another thread.
  FCapture.store(Window, std::memory_order_release);
  return true;
}

bool THeadlessWndAPI::ReleaseCapture() {
  // Clears the capture whichever window holds it, and succeeds when none does.
  FCapture.store(0, std::memory_order_release);
  return true;
}

bool THeadlessWndAPI::SetTextInputRect(TWindowHandle Window, const TRect& Rect) {
  if (!IsWindow(Window)) return false;
  // One rectangle is kept for the whole backend; Window is merely checked for existence.
  FTextInputRect = Rect;
  return true;
}

bool THeadlessWndAPI::SetTextInput(TWindowHandle Window, bool On) {
  if (On) {
    if (!IsWindow(Window)) return false;
    // Text input runs for one window at a time, so this takes it from the previous one. Turning it
    // off for a window that no longer has it changes nothing, and a late call from the old window
    // cannot stop the new one's input.
    FTextInputWindow = Window;
  } else if (Window == FTextInputWindow) {
    FTextInputWindow = 0;
  }
  return true;
}

bool THeadlessWndAPI::SetWindowIcon(TWindowHandle Window, const uint32_t* Pixels, int32_t Width, int32_t Height) {
  if (!IsWindow(Window) || !Pixels || Width <= 0 || Height <= 0) return false;
  // The pixels are copied, so the caller keeps its buffer. Width is widened before the
  // multiplication so that the count is not computed in 32 bits.
  FForms[Window].Icon = TWindowIcon{Width, Height, std::vector<uint32_t>(Pixels, Pixels + static_cast<size_t>(Width) * Height)};
  return true;
}

// The pointer leads into FForms: it holds until the icon is set again or the window is destroyed.
const THeadlessWndAPI::TWindowIcon* THeadlessWndAPI::WindowIcon(TWindowHandle Window) const {
  auto It = FForms.find(Window);
  return It != FForms.end() && It->second.Icon ? &*It->second.Icon : nullptr;
}

uint32_t THeadlessWndAPI::WindowStyle(TWindowHandle Window) {
  TWindowRec* Rec = FindWindow(Window);
  return Rec ? Rec->Style : 0;
}

bool THeadlessWndAPI::IsFullScreenWindow(TWindowHandle Window) {
  // Uses find, as the other queries do, so that asking about a window adds no record.
  auto It = FForms.find(Window);
  return It != FForms.end() && It->second.FullScreen;
}

TWindowHandle THeadlessWndAPI::WindowOwner(TWindowHandle Window) {
  auto It = FForms.find(Window);
  return It != FForms.end() ? It->second.Owner : 0;
}

bool THeadlessWndAPI::IsModalWindow(TWindowHandle Window) {
  auto It = FForms.find(Window);
  return It != FForms.end() && It->second.Modal;
}

int32_t THeadlessWndAPI::FlashCount(TWindowHandle Window) {
  auto It = FForms.find(Window);
  return It != FForms.end() ? It->second.Flashes : 0;
}
