/*
 * Keeps the window table and the GUI thread's message queue, both under FLock. Posts from other
 * threads append to the queue, then wake the GUI thread through FQueued and NativeWake; GetMessage
 * and PeekMessage take messages out, and DispatchMessage passes them to the window's procedure
 * through SendMessage. FCounts mirrors the queue by message number, so each insertion and removal
 * is paired with a call of Counted. Procedures and native hooks run with FLock released, because
 * they may call back into these methods and the mutex is not recursive.
 */
#include "appframe/wnd/QueuedWndAPI.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "foundation/Log.h"
#include "foundation/NumberText.h"

namespace {
// What a show command does: to the visibility and to the placement.
struct TShowEffect {
  bool Visible;
  bool SetsState;
  TWindowState State;
};
// Indexed by the show command's value, so the rows must stay in the order of the sc constants.
// State is ignored where SetsState is false: scShow (5) makes a minimized window visible and
// leaves it minimized.
constexpr TShowEffect ShowEffects[] = {
    {false, false, TWindowState::Normal},   // scHide
    {true, true, TWindowState::Normal},     // scShowNormal
    {true, true, TWindowState::Minimized},  // scShowMinimized
    {true, true, TWindowState::Maximized},  // scMaximize
    {true, true, TWindowState::Normal},     // scShowNoActivate
    {true, false, TWindowState::Normal},    // scShow
    {true, true, TWindowState::Minimized},  // scMinimize
    {true, true, TWindowState::Minimized},  // scShowMinNoActive
    {true, false, TWindowState::Normal},    // scShowNA
    {true, true, TWindowState::Normal},     // scRestore
    {true, false, TWindowState::Normal},    // scShowDefault
};

// The pair 0, 0 means no filter, not message number 0 alone.
bool InRange(uint32_t Msg, uint32_t First, uint32_t Last) {
  return (First == 0 && Last == 0) || (Msg >= First && Msg <= Last);
}
}  // namespace

// The pointer can be used after the lock is released because std::map nodes stay in place while
// other windows are added or erased.
TQueuedWndAPI::TWindowRec* TQueuedWndAPI::FindWindow(TWindowHandle Window) {
  std::lock_guard<std::mutex> G(FLock);
  auto It = FWindows.find(Window);
  return It == FWindows.end() || It->second.Destroying ? nullptr : &It->second;
}

TWindowHandle TQueuedWndAPI::CreateWindow(const TCreateWindowParams& Params, const TWndProc& Proc) {
  TWindowHandle Handle;
  TWindowRec* Rec;
  {
    std::lock_guard<std::mutex> G(FLock);
    // Incremented before use: the first window gets 1, and 0 stays free to mean no window.
    Handle = ++FLastHandle;
    Rec = &FWindows[Handle];
    Rec->Proc = Proc;
    Rec->Text = Params.WindowName;
    Rec->Style = Params.Style;
    Rec->Bounds = {Params.X, Params.Y, Params.X + Params.Width, Params.Y + Params.Height};
  }
  try {
    // The record is already in the table, so messages queued for Handle during creation are
    // accepted. A throw takes the record out again before it reaches the caller.
    NativeCreate(Handle, *Rec);
  } catch (...) {
    std::lock_guard<std::mutex> G(FLock);
    FWindows.erase(Handle);
    throw;
  }
  return Handle;
}

// A second call from inside the wmDestroy handler finds Destroying set and returns false, so the
// window is torn down once. During that handler the lookups through FindWindow already treat the
// window as gone; GetWindowText, for one, gives an empty text.
bool TQueuedWndAPI::DestroyWindow(TWindowHandle Window) {
  TWindowRec* Rec;
  {
    std::lock_guard<std::mutex> G(FLock);
    auto It = FWindows.find(Window);
    if (It == FWindows.end() || It->second.Destroying) return false;
    Rec = &It->second;
    Rec->Destroying = true;  // IsWindow is false from here on
  }
  // The window hears of its end first; it goes in any case.
  struct TFinish {
    TQueuedWndAPI* Self;
    TWindowHandle Window;
    TWindowRec* Rec;
    ~TFinish() {
      // Must come before the erase below, since Rec points into the map's node. The destructor
      // runs this even when the procedure throws.
      Self->NativeDestroy(Window, *Rec);
      std::lock_guard<std::mutex> G(Self->FLock);
      Self->FWindows.erase(Window);
      std::erase_if(Self->FQueue, [this](const TWndMsg& M) {
        if (M.Window != Window) return false;
        Self->Counted(M.Msg, -1);
        return true;
      });
    }
  } Finish{this, Window, Rec};
  // Called directly, as SendMessage would no longer find a window marked Destroying.
  if (Rec->Proc) Rec->Proc(Window, wmDestroy, 0, 0);
  return true;
}

bool TQueuedWndAPI::IsWindow(TWindowHandle Window) {
  std::lock_guard<std::mutex> G(FLock);
  auto It = FWindows.find(Window);
  return It != FWindows.end() && !It->second.Destroying;
}

// Index is a show-state index, not a command: 6 becomes scMaximize, which makes the window visible
// and maximized. With Show false only the placement is taken, so index 0 (scHide) then changes
// neither field of the record.
bool TQueuedWndAPI::ShowWindowState(TWindowHandle Window, int32_t Index, bool Show) {
  const int32_t Command = ShowCommandOfState(Index);
  TWindowRec* Rec = FindWindow(Window);
  if (Command < 0 || !Rec) return false;
  const TShowEffect& E = ShowEffects[Command];
  if (Show) Rec->Visible = E.Visible;
  if (E.SetsState) Rec->State = E.State;
  NativeShow(*Rec, Command, Show);
  return true;
}

bool TQueuedWndAPI::CommandSetsState(int32_t Command) {
  return Command >= 0 && Command < static_cast<int32_t>(std::size(ShowEffects)) && ShowEffects[Command].SetsState;
}

bool TQueuedWndAPI::IsWindowVisible(TWindowHandle Window) {
  TWindowRec* Rec = FindWindow(Window);
  return Rec && Rec->Visible;
}

TWindowState TQueuedWndAPI::GetWindowState(TWindowHandle Window) {
  TWindowRec* Rec = FindWindow(Window);
  return Rec ? Rec->State : TWindowState::Normal;
}

bool TQueuedWndAPI::NativeBounds(TWindowRec&, TRect&) { return false; }

TRect TQueuedWndAPI::GetWindowBounds(TWindowHandle Window) {
  TWindowRec* Rec = FindWindow(Window);
  if (!Rec) return {};
  TRect R;
  if (Rec->State != TWindowState::Minimized && NativeBounds(*Rec, R)) {
    // Stored only in the normal state, so that a maximized window's rectangle is returned but
    // never replaces the one it is restored to.
    if (Rec->State == TWindowState::Normal) Rec->Bounds = R;
    return R;
  }
  return Rec->Bounds;
}

std::u16string TQueuedWndAPI::GetWindowText(TWindowHandle Window) {
  TWindowRec* Rec = FindWindow(Window);
  return Rec ? Rec->Text : std::u16string();
}

bool TQueuedWndAPI::SetWindowText(TWindowHandle Window, const std::u16string& Text) {
  TWindowRec* Rec = FindWindow(Window);
  if (!Rec) return false;
  Rec->Text = Text;
  NativeSetText(*Rec);
  return true;
}

bool TQueuedWndAPI::PostMessage(TWindowHandle Window, uint32_t Msg, intptr_t WParam, intptr_t LParam) {
  if (Window == 0) return false;
  bool Refused = false, LogFull = false;
  {
    std::lock_guard<std::mutex> G(FLock);
    auto It = FWindows.find(Window);
    if (It == FWindows.end() || It->second.Destroying) return false;
    // Tested under the same lock as the append, so posts from several threads together cannot
    // exceed the limit.
    if (FQueue.size() >= MaxQueued) {
      Refused = true;
      LogFull = !FFullLogged;
      FFullLogged = true;
    } else {
      FQueue.push_back({Window, Msg, WParam, LParam});
      Counted(Msg, 1);
    }
  }
  // Logged after FLock is released; FFullLogged was set under it, so of several threads refused at
  // once only one logs.
  if (Refused) {
    if (LogFull)
      GetLog()->Log(u"Window messages: the queue holds " + IntToStr(int64_t(MaxQueued)) +
                  u" messages; posts are refused until the GUI thread takes some (the first to window " +
                    IntToStr(Window) + u", message " + IntToStr(Msg) + u")");
    return false;
  }
  // Two wake-ups for two kinds of wait: FQueued for WaitQueued, NativeWake for a waiting
  // NativePump.
  FQueued.notify_all();
  NativeWake();
  return true;
}

bool TQueuedWndAPI::PostQuitMessage(int32_t ExitCode) {
  {
    std::lock_guard<std::mutex> G(FLock);
    // One flag, not a queue entry: a second request before the first is taken only replaces the
    // exit code.
    FQuitPending = true;
    FQuitCode = ExitCode;
  }
  FQueued.notify_all();
  NativeWake();
  return true;
}

// Unlike PostMessage it accepts window 0 and does not apply MaxQueued, so a queue filled by posts
// still takes these messages.
bool TQueuedWndAPI::QueueMessage(const TWndMsg& Msg) {
  {
    std::lock_guard<std::mutex> G(FLock);
    if (Msg.Window != 0) {
      auto It = FWindows.find(Msg.Window);
      if (It == FWindows.end() || It->second.Destroying) return false;
    }
    FQueue.push_back(Msg);
    Counted(Msg.Msg, 1);
  }
  FQueued.notify_all();
  return true;
}

void TQueuedWndAPI::QueueClipboardUpdate() {
  NoteClipboardText();
  std::vector<TWindowHandle> Listeners;
  {
    std::lock_guard<std::mutex> G(FLock);
    for (auto& [Handle, Rec] : FWindows)
      if (Rec.ClipboardListener && !Rec.Destroying) Listeners.push_back(Handle);
  }
  // Queued after the lock is released, because QueueMessage takes FLock itself; a window destroyed
  // in between is dropped there.
  for (TWindowHandle W : Listeners) QueueMessage({W, wmClipboardUpdate, 0, 0});
}

void TQueuedWndAPI::QueueDisplayChange() {
  std::vector<TWindowHandle> Targets;
  {
    std::lock_guard<std::mutex> G(FLock);
    // Spares the walk through the queue for each window when no display change waits at all.
    const bool AnyWaiting = FCounts.count(wmDisplayChange) > 0;
    for (auto& [Handle, Rec] : FWindows) {
      if (Rec.Destroying || (Rec.Style & wsMessageOnly)) continue;
      const TWindowHandle W = Handle;
      if (AnyWaiting && std::any_of(FQueue.begin(), FQueue.end(), [W](const TWndMsg& M) {
            return M.Window == W && M.Msg == wmDisplayChange;
          }))
        continue;
      Targets.push_back(Handle);
    }
  }
  for (TWindowHandle W : Targets) QueueMessage({W, wmDisplayChange, 0, 0});
}

void TQueuedWndAPI::WaitQueued() {
  std::unique_lock<std::mutex> L(FLock);
  // The condition is tested before sleeping and after each wake-up, so an earlier post is not
  // missed and a spurious wake-up does not end the wait.
  FQueued.wait(L, [this] { return !FQueue.empty() || FQuitPending; });
}

void TQueuedWndAPI::Counted(uint32_t Msg, int32_t Delta) {
  auto It = FCounts.try_emplace(Msg, 0).first;
  // Zero counts are erased because PeekMessage takes the presence of a number to mean that such a
  // message waits.
  if ((It->second += Delta) == 0) FCounts.erase(It);
}

int32_t TQueuedWndAPI::QueuedCount() {
  std::lock_guard<std::mutex> G(FLock);
  return static_cast<int32_t>(FQueue.size());
}

// Runs only when a message leaves the queue, so a peek without Remove does not alter the key
// state.
void TQueuedWndAPI::Taken(const TWndMsg& Msg) {
  switch (Msg.Msg) {
    case wmKeyDown:
    case wmSysKeyDown:
    case wmKeyUp:
    case wmSysKeyUp:
      if (Msg.WParam >= 0 && Msg.WParam < 256)
        FTakenKeysDown[static_cast<size_t>(Msg.WParam)] = Msg.Msg == wmKeyDown || Msg.Msg == wmSysKeyDown;
      break;
    default:
      break;
  }
}

// Queued messages go first, then the quit request, then the native wait. With one message queued
// and a quit pending, the first call returns true with that message, the second false with wmQuit
// and the exit code in WParam.
bool TQueuedWndAPI::GetMessage(TWndMsg& Msg) {
  for (;;) {
    {
      std::lock_guard<std::mutex> G(FLock);
      if (!FQueue.empty()) {
        Msg = FQueue.front();
        FQueue.pop_front();
        Counted(Msg.Msg, -1);
        FFullLogged = false;
        Taken(Msg);
        return Msg.Msg != wmQuit;
      }
      if (FQuitPending) {
        FQuitPending = false;
        Msg = {0, wmQuit, FQuitCode, 0};
        return false;
      }
    }
    // Waits without FLock so that other threads can post; it may return with nothing queued, hence
    // the loop.
    NativePump(true);
  }
}

bool TQueuedWndAPI::PeekMessage(TWndMsg& Msg, uint32_t First, uint32_t Last, bool Remove) {
  NativePump(false);
  std::lock_guard<std::mutex> G(FLock);
  // Most peeks by range find nothing (no mouse message waits behind a burst of posts): the
  // counts tell so without walking the queue.
  const bool Any = First == 0 && Last == 0;
  // Finds the lowest waiting number not below First. For 10..20 with only 5 and 25 waiting it
  // finds 25, which is past Last, so the queue is not walked.
  auto Near = FCounts.lower_bound(Any ? 0 : First);
  const bool Waiting = Near != FCounts.end() && (Any || Near->first <= Last);
  for (auto It = FQueue.begin(); Waiting && It != FQueue.end(); ++It) {
    if (!InRange(It->Msg, First, Last)) continue;
    Msg = *It;
    if (Remove) {
      // Counted before the erase, which invalidates It; Taken then works on the copy in Msg.
      Counted(It->Msg, -1);
      FQueue.erase(It);
      FFullLogged = false;
      Taken(Msg);
    }
    return true;
  }
  // The quit request comes once the queue holds nothing else the caller asks for.
  if (FQuitPending && InRange(wmQuit, First, Last)) {
    Msg = {0, wmQuit, FQuitCode, 0};
    if (Remove) FQuitPending = false;
    return true;
  }
  return false;
}

intptr_t TQueuedWndAPI::SendMessage(TWindowHandle Window, uint32_t Msg, intptr_t WParam, intptr_t LParam) {
  TWndProc Proc;
  // The procedure is copied out because it may destroy its own window, which erases the record
  // while the call still runs.
  if (TWindowRec* Rec = FindWindow(Window)) Proc = Rec->Proc;
  return Proc ? Proc(Window, Msg, WParam, LParam) : 0;
}

intptr_t TQueuedWndAPI::DispatchMessage(const TWndMsg& Msg) {
  return Msg.Window ? SendMessage(Msg.Window, Msg.Msg, Msg.WParam, Msg.LParam) : 0;
}

intptr_t TQueuedWndAPI::DefWindowProc(TWindowHandle Window, uint32_t Msg, intptr_t, intptr_t) {
  // Destroys at once: the procedure gets wmDestroy nested inside its handling of wmClose.
  if (Msg == wmClose) DestroyWindow(Window);
  return 0;
}

bool TQueuedWndAPI::AddClipboardListener(TWindowHandle Window) {
  std::lock_guard<std::mutex> G(FLock);
  auto It = FWindows.find(Window);
  if (It == FWindows.end() || It->second.Destroying) return false;
  It->second.ClipboardListener = true;
  return true;
}

bool TQueuedWndAPI::RemoveClipboardListener(TWindowHandle Window) {
  std::lock_guard<std::mutex> G(FLock);
  auto It = FWindows.find(Window);
  // Destroying is not tested here, so a window can still take itself off the list while it handles
  // wmDestroy.
  if (It == FWindows.end() || !It->second.ClipboardListener) return false;
  It->second.ClipboardListener = false;
  return true;
}

bool TQueuedWndAPI::IsClipboardListener(TWindowHandle Window) {
  std::lock_guard<std::mutex> G(FLock);
  auto It = FWindows.find(Window);
  return It != FWindows.end() && It->second.ClipboardListener;
}
