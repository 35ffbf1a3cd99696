/*
 * Keeps hooks in singly linked chains and walks them for each message passed in, and numbers
 * private messages. New hooks go in at the head of a chain and removal searches from the head,
 * which gives the newest-first order. Dispatch and PostDispatch call from a snapshot of referenced
 * hooks and check Linked before each call, so a hook may change the chains while it runs. FLock
 * guards only the number registry; the chains have no lock and rely on being used from one thread.
 */
#include "appframe/HookManager.h"

#include <atomic>
#include <vector>

#include "foundation/Assert.h"

namespace {
std::atomic<THookManager*> CurrentHookManager{nullptr};

// The hooks of one chain that match, each held while the walk runs: a hook removed by an
// earlier one is skipped, hooks added meanwhile (at the head) are not part of the walk.
template <class TMatch>
std::vector<TRef<TMsgHook>> Matching(TMsgHook* Head, TMatch&& Match) {
  std::vector<TRef<TMsgHook>> Found;
  for (TMsgHook* P = Head; P; P = P->Next)
    if (Match(P)) Found.push_back(ShareRef(P));
  return Found;
}
}  // namespace

TPrivateHookManager::TPrivateHookManager() = default;

void TPrivateHookManager::Dispose() {
  // Next is read before Free, which may destroy the record.
  for (TUserMsgInfo* P = FUserMessages; P;) {
    TUserMsgInfo* Next = P->Next;
    P->Free();
    P = Next;
  }
  FUserMessages = nullptr;
  FNames = nullptr;
  auto FreeChain = [](TMsgHook*& Head) {
    while (TMsgHook* P = Head) {
      // The head moves on and Linked is cleared before Free, so a dispatch still holding this hook
      // in its snapshot skips it.
      Head = P->Next;
      P->Linked = false;
      P->Free();
    }
  };
  for (TMsgHook*& Head : FBuckets) FreeChain(Head);
  FreeChain(FPreHooks);
  FreeChain(FPostHooks);
  THookManager::Dispose();
}

uint32_t TPrivateHookManager::NewUserMessage(const std::u16string& Name) {
  auto* Info = new TUserMsgInfo;
  Info->Name = Name;
  // The counter only rises: the first call gives 5120, the next 5121, named or not.
  Info->Id = FNextUserMessage++;
  Info->Next = FUserMessages;
  FUserMessages = Info;
  // Anonymous records stay out of FNames, so registering an empty name finds nothing and takes a
  // new number at each call.
  if (!Name.empty()) {
    if (!FNames) {
      FNames = MakeRef<TStringList>();
      FNames->SetSorted(true);
    }
    FNames->AddObject(Name, Info);
  }
  return Info->Id;
}

uint32_t TPrivateHookManager::AllocUserMessage() {
  std::lock_guard<std::mutex> G(FLock);
  return NewUserMessage({});
}

uint32_t TPrivateHookManager::RegisterUserMessage(const std::u16string& Name) {
  std::lock_guard<std::mutex> G(FLock);
  if (FNames) {
    const int32_t I = FNames->IndexOf(Name);
    if (I >= 0) return static_cast<TUserMsgInfo*>(FNames->GetObject(I))->Id;
  }
  return NewUserMessage(Name);
}

// The chain keeps the reference made by new until UnlinkFirst or Dispose releases it; the returned
// pointer is borrowed.
TMsgHook* TPrivateHookManager::Link(TMsgHook*& Head, const void* Owner, uint32_t Msg) {
  auto* Hook = new TMsgHook;
  Hook->Owner = Owner;
  Hook->Msg = Msg;
  Hook->Next = Head;
  Hook->Linked = true;
  Head = Hook;
  return Hook;
}

template <class TMatch>
void TPrivateHookManager::UnlinkFirst(TMsgHook*& Head, TMatch&& Match, const char* Failure) {
  // P points at the link that leads to the hook, so the head and a later hook are taken out by the
  // same assignment.
  for (TMsgHook** P = &Head; *P; P = &(*P)->Next) {
    TMsgHook* Hook = *P;
    if (!Match(Hook)) continue;
    *P = Hook->Next;
    Hook->Linked = false;
    Hook->Free();
    return;
  }
  VYK_FAIL(Failure);
}

TMsgHook* TPrivateHookManager::AddPreHook(const void* Owner, const THookMethod& Method) {
  TMsgHook* Hook = Link(FPreHooks, Owner, 0);
  Hook->Method = Method;
  return Hook;
}

void TPrivateHookManager::RemovePreHook(const void* Owner, const THookMethod& Method) {
  UnlinkFirst(FPreHooks, [&](TMsgHook* P) { return P->Owner == Owner && P->Method.SameCode(Method); },
              "RemovePreHook: no such hook");
}

TMsgHook* TPrivateHookManager::AddPostHook(const void* Owner, const TPostHookMethod& Method) {
  TMsgHook* Hook = Link(FPostHooks, Owner, 0);
  Hook->PostMethod = Method;
  return Hook;
}

void TPrivateHookManager::RemovePostHook(const void* Owner, const TPostHookMethod& Method) {
  UnlinkFirst(FPostHooks, [&](TMsgHook* P) { return P->Owner == Owner && P->PostMethod.SameCode(Method); },
              "RemovePostHook: no such hook");
}

void TPrivateHookManager::AddMessageHook(const void* Owner, std::initializer_list<uint32_t> Msgs,
                                         const THookMethod& Method) {
  // The number is stored as well because buckets are shared: 5120 and 5376 both land in bucket 0.
  for (uint32_t Msg : Msgs) Link(FBuckets[Msg & 255], Owner, Msg)->Method = Method;
}

void TPrivateHookManager::RemoveMessageHook(const void* Owner, std::initializer_list<uint32_t> Msgs,
                                            const THookMethod& Method) {
  for (uint32_t Msg : Msgs)
    UnlinkFirst(
        FBuckets[Msg & 255],
        [&](TMsgHook* P) { return P->Owner == Owner && P->Msg == Msg && P->Method.SameCode(Method); },
        "UnHook error");
}

void TPrivateHookManager::Dispatch(const void* Owner, TWindowHandle Window, TMessage& Message, bool& Handled) {
  // Copied first, so a pre-hook that rewrites Message.Msg does not change which message hooks run.
  const uint32_t Msg = Message.Msg;
  for (auto& Hook : Matching(FPreHooks, [&](TMsgHook* P) { return P->Owner == Owner; }))
    if (Hook->Linked && Hook->Method) Hook->Method(Window, Message, Handled);
  // This second snapshot is taken after the pre-hooks have run, so message hooks they add or
  // remove already count for this message.
  for (auto& Hook : Matching(FBuckets[Msg & 255], [&](TMsgHook* P) { return P->Owner == Owner && P->Msg == Msg; }))
    if (Hook->Linked && Hook->Method) Hook->Method(Window, Message, Handled);
}

void TPrivateHookManager::PostDispatch(const void* Owner, TWindowHandle Window, TMessage& Message) {
  for (auto& Hook : Matching(FPostHooks, [&](TMsgHook* P) { return P->Owner == Owner; }))
    if (Hook->Linked && Hook->PostMethod) Hook->PostMethod(Window, Message);
}

THookManager* HookManager() { return CurrentHookManager.load(std::memory_order_acquire); }

void InitializeHookManager() {
  // The release store pairs with the acquire load in HookManager, so a thread that sees the
  // pointer also sees the constructed manager.
  if (!HookManager()) CurrentHookManager.store(new TPrivateHookManager, std::memory_order_release);
}

void FinalizeHookManager() {
  // The pointer is taken out before the release, so a second call finds nil and does nothing.
  if (THookManager* M = CurrentHookManager.exchange(nullptr, std::memory_order_acq_rel)) M->Free();
}
