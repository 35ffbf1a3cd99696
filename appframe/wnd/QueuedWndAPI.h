#pragma once
// TQueuedWndAPI: the part of a window backend that every backend shares: the table of
// windows with their procedures, texts, show states and bounds, and the GUI thread's queue
// of messages with waiting, peeking by range and dispatching. A backend adds the native side:
// making and changing real windows, waking the GUI thread when another thread posts and
// turning the system's events into messages. Posted messages wait in this queue, never in the
// system's: the system's queue has a fixed size, and a post or a quit request it refused
// would be lost.
#include <array>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

#include "appframe/wnd/WndAPI.h"

class TQueuedWndAPI : public TWndAPI {
 public:
  TWindowHandle CreateWindow(const TCreateWindowParams& Params, const TWndProc& Proc) override;
  bool DestroyWindow(TWindowHandle Window) override;
  bool IsWindow(TWindowHandle Window) override;
  bool ShowWindowState(TWindowHandle Window, int32_t Index, bool Show) override;
  bool IsWindowVisible(TWindowHandle Window) override;
  TWindowState GetWindowState(TWindowHandle Window) override;
  TRect GetWindowBounds(TWindowHandle Window) override;
  std::u16string GetWindowText(TWindowHandle Window) override;
  bool SetWindowText(TWindowHandle Window, const std::u16string& Text) override;

  bool PostMessage(TWindowHandle Window, uint32_t Msg, intptr_t WParam, intptr_t LParam) override;
  bool PostQuitMessage(int32_t ExitCode) override;
  intptr_t SendMessage(TWindowHandle Window, uint32_t Msg, intptr_t WParam, intptr_t LParam) override;
  bool GetMessage(TWndMsg& Msg) override;
  bool PeekMessage(TWndMsg& Msg, uint32_t First, uint32_t Last, bool Remove) override;
  intptr_t DispatchMessage(const TWndMsg& Msg) override;
  intptr_t DefWindowProc(TWindowHandle Window, uint32_t Msg, intptr_t WParam, intptr_t LParam) override;

  bool AddClipboardListener(TWindowHandle Window) override;
  bool RemoveClipboardListener(TWindowHandle Window) override;
  bool IsClipboardListener(TWindowHandle Window);
  // The text clipboard over the native one (QueuedClipboard.cpp), with the change counter.
  bool GetClipboardText(std::u16string& Text) override;
  bool SetClipboardText(const std::u16string& Text) override;
  bool HasClipboardText() override;
  uint32_t ClipboardSequenceNumber() override;

  // Messages in the queue now (a quit request is not one of them).
  int32_t QueuedCount();

  // The most posted messages the queue holds; a post beyond it is refused (false), and the
  // first refusal until the GUI thread takes a message is logged.
  static constexpr size_t DefaultMaxQueued = size_t(1) << 20;
  size_t MaxQueued = DefaultMaxQueued;

 protected:
  struct TWindowRec {
    TWndProc Proc;
    std::u16string Text;
    uint32_t Style = 0;
    TRect Bounds{};  // the normal (restored) rectangle
    bool Visible = false;
    TWindowState State = TWindowState::Normal;
    bool ClipboardListener = false;
    bool Destroying = false;
    void* Native = nullptr;  // the backend's own window object
  };

  // The native side. All but NativeWake run on the GUI thread with no lock held.
  // Makes the real window for Rec (Rec.Native); raises EPlatformError when refused.
  virtual void NativeCreate(TWindowHandle Window, TWindowRec& Rec) = 0;
  virtual void NativeDestroy(TWindowHandle Window, TWindowRec& Rec) = 0;
  // Makes the real window match Rec after a show command.
  virtual void NativeShow(TWindowRec& Rec, int32_t Command, bool Show) = 0;
  // Whether the show command Command sets the placement (normal, minimized, maximized); the
  // others (scShow, scShowNA, scShowDefault) leave it as the window has it.
  static bool CommandSetsState(int32_t Command);
  virtual void NativeSetText(TWindowRec& Rec) = 0;
  // The real window's rectangle while it is not minimized; false: Rec.Bounds holds.
  virtual bool NativeBounds(TWindowRec& Rec, TRect& Bounds);
  // Any thread, after a post or a quit request: makes a NativePump(true) that waits on the
  // GUI thread return.
  virtual void NativeWake() = 0;
  // Moves what the system has for the GUI thread into the queue; with Wait, first waits
  // until there is something (or NativeWake is called).
  virtual void NativePump(bool Wait) = 0;

  // Appends Msg to the queue and wakes a waiting GetMessage. A message to a window that no
  // longer exists is dropped (false).
  bool QueueMessage(const TWndMsg& Msg);
  // Counts the change when the clipboard's text now differs from the text last set or seen,
  // then queues wmClipboardUpdate to every listening window.
  void QueueClipboardUpdate();
  // Queues wmDisplayChange to every window (message-only ones aside) that has none waiting
  // yet: a change reported several times before the program takes it in is followed once.
  void QueueDisplayChange();
  // The system's text clipboard; the defaults hold nothing and refuse.
  virtual bool NativeGetClipboardText(std::u16string& Text);
  virtual bool NativeSetClipboardText(const std::u16string& Text);
  // Waits until the queue holds a message or a quit request is pending.
  void WaitQueued();
  // The record of a live window, nil when none (GUI thread; the record stays valid until
  // the window is destroyed).
  TWindowRec* FindWindow(TWindowHandle Window);
  // Whether the last key message for Vk (0..255) the GUI thread took from the queue was a
  // press. Input is converted when the system hands it over, often well before the program
  // handles it; the key state a handler asks for must be the one of the message it handles.
  bool TakenKeyDown(uint16_t Vk) const { return Vk < 256 && FTakenKeysDown[Vk]; }

 private:
  std::mutex FLock;  // the window table, the queue and the listener flags
  std::condition_variable FQueued;
  std::map<TWindowHandle, TWindowRec> FWindows;
  std::deque<TWndMsg> FQueue;
  std::map<uint32_t, int32_t> FCounts;  // message number -> how many of them FQueue holds
  // Adds Delta to the count of Msg (under FLock), dropping counts that reach 0.
  void Counted(uint32_t Msg, int32_t Delta);
  TWindowHandle FLastHandle = 0;
  // A quit request waits beside the queue, so that no full queue can refuse it; the loop takes
  // it once the messages posted before it ran.
  bool FQuitPending = false;
  int32_t FQuitCode = 0;
  bool FFullLogged = false;  // the refusal of a full queue was logged since it last had room
  // Key presses as of the messages taken from the queue (GUI thread).
  std::array<bool, 256> FTakenKeysDown{};
  // Notes a key message the GUI thread takes from the queue in FTakenKeysDown.
  void Taken(const TWndMsg& Msg);
  // The clipboard's change counter and the text last set or seen (none: FClipHas false).
  void NoteClipboardText();
  std::mutex FClipLock;
  uint32_t FClipSequence = 1;
  bool FClipHas = false;
  std::u16string FClipText;
};
