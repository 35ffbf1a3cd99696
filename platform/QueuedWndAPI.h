#pragma once
// TQueuedWndAPI: the part of a window backend that every backend shares: the table of
// windows with their procedures, texts, show states and bounds, and the GUI thread's queue
// of messages with waiting, peeking by range and dispatching. A backend adds the native side:
// making and changing real windows, carrying posts from other threads to the GUI thread and
// turning the system's events into messages.
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

#include "platform/WndAPI.h"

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

  // Messages in the queue now.
  int32_t QueuedCount();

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

  // The native side. All but NativePost run on the GUI thread with no lock held.
  // Makes the real window for Rec (Rec.Native); raises EPlatformError when refused.
  virtual void NativeCreate(TWindowHandle Window, TWindowRec& Rec) = 0;
  virtual void NativeDestroy(TWindowHandle Window, TWindowRec& Rec) = 0;
  // Makes the real window match Rec after a show command.
  virtual void NativeShow(TWindowRec& Rec, int32_t Command, bool Show) = 0;
  virtual void NativeSetText(TWindowRec& Rec) = 0;
  // The real window's rectangle while it is not minimized; false: Rec.Bounds holds.
  virtual bool NativeBounds(TWindowRec& Rec, TRect& Bounds);
  // Any thread: carries Msg to the GUI thread's queue; false when the system refuses it.
  virtual bool NativePost(const TWndMsg& Msg) = 0;
  // Moves what the system has for the GUI thread into the queue; with Wait, first waits
  // until there is something.
  virtual void NativePump(bool Wait) = 0;

  // Appends Msg to the queue and wakes a waiting GetMessage. A message to a window that no
  // longer exists is dropped (false).
  bool QueueMessage(const TWndMsg& Msg);
  // Queues wmClipboardUpdate to every listening window.
  void QueueClipboardUpdate();
  // Waits until the queue holds a message.
  void WaitQueued();
  // The record of a live window, nil when none (GUI thread; the record stays valid until
  // the window is destroyed).
  TWindowRec* FindWindow(TWindowHandle Window);

 private:
  std::mutex FLock;  // the window table, the queue and the listener flags
  std::condition_variable FQueued;
  std::map<TWindowHandle, TWindowRec> FWindows;
  std::deque<TWndMsg> FQueue;
  TWindowHandle FLastHandle = 0;
};
