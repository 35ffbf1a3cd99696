#pragma once
// The message hook manager: the switchboard between window procedures and the objects that
// want to see their messages. A window procedure hands every message to Dispatch (before the
// default handling) and PostDispatch (after it), keyed by the object that owns the window;
// the manager calls the hooks registered for that owner: pre-hooks (every message),
// per-message hooks (256 buckets by the low byte of the number) and post-hooks. It also hands
// out private message numbers from 5120 upward, by name or anonymous, never reused.
// Hooks are registered, removed and dispatched on the GUI thread; numbers on any thread.
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string>

#include "appframe/wnd/WndAPI.h"
#include "foundation/Method.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "foundation/StringList.h"

// A message as hooks and window procedures see it.
struct TMessage {
  uint32_t Msg = 0;
  intptr_t WParam = 0;
  intptr_t LParam = 0;
  intptr_t Result = 0;
};

// A hook before the default handling: may set Handled (the default handling is then skipped).
using THookMethod = TMethod<void(TWindowHandle Window, TMessage& Message, bool& Handled)>;
// A hook after the default handling, which filled Message.Result.
using TPostHookMethod = TMethod<void(TWindowHandle Window, TMessage& Message)>;

// One registered hook (Msg 0 for pre- and post-hooks).
class TMsgHook : public TRefObject {
 public:
  TMsgHook* Next = nullptr;
  const void* Owner = nullptr;
  uint32_t Msg = 0;
  THookMethod Method;
  TPostHookMethod PostMethod;
  bool Linked = false;  // false once removed
};

// One allocated private message number (Name empty for anonymous ones).
class TUserMsgInfo : public TRefObject {
 public:
  TUserMsgInfo* Next = nullptr;
  std::u16string Name;
  uint32_t Id = 0;
};

constexpr uint32_t FirstUserMessage = 5120;

class THookManager : public TRefObject {
 public:
  // A new private message number.
  virtual uint32_t AllocUserMessage() = 0;
  // The number registered under Name (case-sensitive), allocated on its first use.
  virtual uint32_t RegisterUserMessage(const std::u16string& Name) = 0;
  virtual TMsgHook* AddPreHook(const void* Owner, const THookMethod& Method) = 0;
  // Removes the newest pre-hook of Owner with the same method code; none is an assertion.
  virtual void RemovePreHook(const void* Owner, const THookMethod& Method) = 0;
  // A hook (Owner, Msg, Method) for every number in Msgs.
  virtual void AddMessageHook(const void* Owner, std::initializer_list<uint32_t> Msgs, const THookMethod& Method) = 0;
  // Removes, for every number in Msgs, the newest hook with the same Owner, number and method
  // code; a missing one is the assertion "UnHook error".
  virtual void RemoveMessageHook(const void* Owner, std::initializer_list<uint32_t> Msgs,
                                 const THookMethod& Method) = 0;
  // Calls the pre-hooks, then the hooks of Message.Msg, of Owner, newest first; all of them,
  // whatever Handled says. A hook may remove hooks; hooks added meanwhile wait for the next
  // message.
  virtual void Dispatch(const void* Owner, TWindowHandle Window, TMessage& Message, bool& Handled) = 0;
  virtual TMsgHook* AddPostHook(const void* Owner, const TPostHookMethod& Method) = 0;
  virtual void RemovePostHook(const void* Owner, const TPostHookMethod& Method) = 0;
  // Calls the post-hooks of Owner, newest first.
  virtual void PostDispatch(const void* Owner, TWindowHandle Window, TMessage& Message) = 0;
};

class TPrivateHookManager : public THookManager {
 public:
  TPrivateHookManager();
  // Frees the number records and releases the hooks still registered.
  void Dispose() override;

  uint32_t AllocUserMessage() override;
  uint32_t RegisterUserMessage(const std::u16string& Name) override;
  TMsgHook* AddPreHook(const void* Owner, const THookMethod& Method) override;
  void RemovePreHook(const void* Owner, const THookMethod& Method) override;
  void AddMessageHook(const void* Owner, std::initializer_list<uint32_t> Msgs, const THookMethod& Method) override;
  void RemoveMessageHook(const void* Owner, std::initializer_list<uint32_t> Msgs, const THookMethod& Method) override;
  void Dispatch(const void* Owner, TWindowHandle Window, TMessage& Message, bool& Handled) override;
  TMsgHook* AddPostHook(const void* Owner, const TPostHookMethod& Method) override;
  void RemovePostHook(const void* Owner, const TPostHookMethod& Method) override;
  void PostDispatch(const void* Owner, TWindowHandle Window, TMessage& Message) override;

 private:
  uint32_t NewUserMessage(const std::u16string& Name);  // with FLock held
  static TMsgHook* Link(TMsgHook*& Head, const void* Owner, uint32_t Msg);
  // Unlinks and releases the newest hook of the chain that matches; none: the assertion Failure.
  template <class TMatch>
  static void UnlinkFirst(TMsgHook*& Head, TMatch&& Match, const char* Failure);

  std::mutex FLock;  // the number registry
  TUserMsgInfo* FUserMessages = nullptr;
  uint32_t FNextUserMessage = FirstUserMessage;
  TRef<TStringList> FNames;  // sorted, name -> TUserMsgInfo; made on the first name
  TMsgHook* FBuckets[256] = {};
  TMsgHook* FPreHooks = nullptr;
  TMsgHook* FPostHooks = nullptr;
};

// The current hook manager; nil before InitializeHookManager.
THookManager* HookManager();
// Creates the manager once (later calls change nothing).
void InitializeHookManager();
// Frees it.
void FinalizeHookManager();
