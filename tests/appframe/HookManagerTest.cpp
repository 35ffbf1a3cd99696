/*
 * Checks that a hook manager keeps window-message hooks per owner, runs them in the right order,
 * and gives out user message numbers. A hook test registers THook methods under the address of
 * OwnerA or OwnerB, sends a message through the manager, and compares the lines the hooks left in
 * the shared Trace. The fixture makes a new manager and an empty Trace for each test, so message
 * numbers begin again at 5120. A test that dispatches in several steps clears Trace in between, so
 * that each comparison sees only its own step. The last test uses the global manager, which must
 * not exist when it begins and is freed at its end.
 */
#include "appframe/HookManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "AppFixture.h"

namespace {

// A hook that leaves a line in Trace for each call. A method made from it points at this object,
// so the object must live as long as a dispatch can reach it.
struct THook {
  std::vector<std::string>* Trace;
  std::string Name;
  // May be empty, in which case Handle only records. It runs after the line is written, so the
  // trace shows the call even when the action removes the hook.
  std::function<void(TMessage&, bool&)> Action;
  void Handle(TWindowHandle Window, TMessage& M, bool& Handled) {
    Trace->push_back(Name + "@" + std::to_string(Window) + ":" + std::to_string(M.Msg));
    if (Action) Action(M, Handled);
  }
  // Has the same signature as Handle but different code, which the removal test needs.
  void Other(TWindowHandle, TMessage&, bool&) { Trace->push_back(Name + " other"); }
  void After(TWindowHandle, TMessage& M) { Trace->push_back(Name + " after " + std::to_string(M.Result)); }
  THookMethod Method() { return MakeMethod<&THook::Handle>(this); }
};

class HookManagerTest : public testing::Test {
 protected:
  TRef<TPrivateHookManager> M = MakeRef<TPrivateHookManager>();
  std::vector<std::string> Trace;
  int OwnerA = 0, OwnerB = 0;  // their addresses are the owner keys

  // Sends a message for window 9 with Handled starting as false. The message is local, so a test
  // that wants its Result calls the manager directly.
  void Dispatch(const void* Owner, uint32_t Msg, bool* HandledOut = nullptr) {
    TMessage Message{Msg, 0, 0, 0};
    bool Handled = false;
    M->Dispatch(Owner, 9, Message, Handled);
    if (HandledOut) *HandledOut = Handled;
  }
};

}  // namespace

TEST_F(HookManagerTest, UserMessagesStartAt5120AndNamesKeepTheirNumber) {
  EXPECT_EQ(M->AllocUserMessage(), 5120u);
  // Named and unnamed numbers come from one counter. Asking for "X" again returns 5121 and uses up
  // nothing, which is why "x" gets 5123.
  EXPECT_EQ(M->RegisterUserMessage(u"X"), 5121u);
  EXPECT_EQ(M->AllocUserMessage(), 5122u);
  EXPECT_EQ(M->RegisterUserMessage(u"X"), 5121u);
  EXPECT_EQ(M->RegisterUserMessage(u"x"), 5123u);  // names are case-sensitive
  EXPECT_EQ(M->RegisterUserMessage(u"Y"), 5124u);
  EXPECT_EQ(M->RegisterUserMessage(u"X"), 5121u);
}

TEST_F(HookManagerTest, NumbersFromManyThreadsAreNeverHandedOutTwice) {
  std::vector<uint32_t> Got[4];
  std::vector<std::thread> Threads;
  for (auto& G : Got)
    Threads.emplace_back([&] {
      for (int I = 0; I < 200; ++I) G.push_back(I % 2 ? M->AllocUserMessage() : M->RegisterUserMessage(u"shared"));
    });
  for (auto& T : Threads) T.join();
  std::vector<uint32_t> Unnamed;
  // 0 means no shared number seen yet; real ones start at 5120.
  uint32_t Shared = 0;
  for (auto& G : Got)
    for (size_t I = 0; I < G.size(); ++I) {
      if (I % 2) Unnamed.push_back(G[I]);
      else if (!Shared) Shared = G[I];
      else EXPECT_EQ(G[I], Shared);
    }
  // Adding the shared number once makes 400 + 1 values. Sorted, duplicates would lie side by side;
  // with none, and the ends at 5120 and 5520, there is no gap either.
  Unnamed.push_back(Shared);
  std::sort(Unnamed.begin(), Unnamed.end());
  EXPECT_EQ(std::adjacent_find(Unnamed.begin(), Unnamed.end()), Unnamed.end());
  EXPECT_EQ(Unnamed.front(), 5120u);
  EXPECT_EQ(Unnamed.back(), 5120u + 400u);
}

TEST_F(HookManagerTest, MessageHooksMatchOwnerAndNumber) {
  THook A{&Trace, "A", {}}, B{&Trace, "B", {}}, C{&Trace, "C", {}};
  M->AddMessageHook(&OwnerA, {0x0201}, A.Method());
  M->AddMessageHook(&OwnerA, {0x0101}, B.Method());  // same bucket as 0x0201
  // One call registers C for two messages, 513 and 768 in decimal. OwnerB has no hook for 0x0101,
  // so the third dispatch below adds no line although OwnerA has one.
  M->AddMessageHook(&OwnerB, {0x0201, 0x0300}, C.Method());
  Dispatch(&OwnerA, 0x0201);
  EXPECT_EQ(Trace, (std::vector<std::string>{"A@9:513"}));
  Trace.clear();
  Dispatch(&OwnerB, 0x0201);
  Dispatch(&OwnerB, 0x0300);
  Dispatch(&OwnerB, 0x0101);
  EXPECT_EQ(Trace, (std::vector<std::string>{"C@9:513", "C@9:768"}));
}

TEST_F(HookManagerTest, PreHooksFirstThenMessageHooksAllCalledWhateverHandledSays) {
  THook Pre1{&Trace, "Pre1", {}}, Pre2{&Trace, "Pre2", [](TMessage&, bool& H) { H = true; }};
  THook A{&Trace, "A", {}}, B{&Trace, "B", [](TMessage& M, bool&) { M.Result = 42; }};
  M->AddPreHook(&OwnerA, Pre1.Method());
  M->AddPreHook(&OwnerA, Pre2.Method());
  M->AddPreHook(&OwnerB, Pre1.Method());
  M->AddMessageHook(&OwnerA, {7}, A.Method());
  M->AddMessageHook(&OwnerA, {7}, B.Method());
  TMessage Message{7, 0, 0, 0};
  bool Handled = false;
  M->Dispatch(&OwnerA, 9, Message, Handled);
  // Within each group the hook added last runs first. Pre2 sets Handled before the other three
  // run, and they are called all the same.
  EXPECT_EQ(Trace, (std::vector<std::string>{"Pre2@9:7", "Pre1@9:7", "B@9:7", "A@9:7"}));
  EXPECT_TRUE(Handled);
  EXPECT_EQ(Message.Result, 42);
}

TEST_F(HookManagerTest, HooksRemovedOrAddedDuringADispatch) {
  THook Later{&Trace, "Later", {}}, Added{&Trace, "Added", {}};
  THook Self{&Trace, "Self", {}};
  // Self was added last, so it runs first. It removes itself and Later, which has not had its
  // turn, and adds Added. Later must then be skipped and Added must wait for the next dispatch.
  Self.Action = [&](TMessage&, bool&) {
    M->RemovePreHook(&OwnerA, Self.Method());
    M->RemovePreHook(&OwnerA, Later.Method());
    M->AddPreHook(&OwnerA, Added.Method());
  };
  M->AddPreHook(&OwnerA, Later.Method());
  M->AddPreHook(&OwnerA, Self.Method());
  Dispatch(&OwnerA, 1);
  EXPECT_EQ(Trace, (std::vector<std::string>{"Self@9:1"}));
  Trace.clear();
  Dispatch(&OwnerA, 1);
  EXPECT_EQ(Trace, (std::vector<std::string>{"Added@9:1"}));
}

TEST_F(HookManagerTest, RemovalMatchesTheMethodCodeAndMissingHooksAreAssertions) {
  THook A{&Trace, "A", {}}, A2{&Trace, "A2", {}};
  M->AddMessageHook(&OwnerA, {7, 8}, A.Method());
  // Another object with the same method code removes it.
  M->RemoveMessageHook(&OwnerA, {7}, A2.Method());
  Dispatch(&OwnerA, 7);
  Dispatch(&OwnerA, 8);
  EXPECT_EQ(Trace, (std::vector<std::string>{"A@9:8"}));
  // Three removals that find nothing: message 7 is already unhooked, OwnerB never had a hook, and
  // Other is different code from the registered Handle.
  EXPECT_EQ(AssertTextOf([&] { M->RemoveMessageHook(&OwnerA, {7}, A.Method()); }), u"UnHook error");
  EXPECT_EQ(AssertTextOf([&] { M->RemoveMessageHook(&OwnerB, {8}, A.Method()); }), u"UnHook error");
  EXPECT_EQ(AssertTextOf([&] { M->RemoveMessageHook(&OwnerA, {8}, MakeMethod<&THook::Other>(&A)); }),
            u"UnHook error");
  EXPECT_THROW(M->RemovePreHook(&OwnerA, A.Method()), EAssertionFailed);
  EXPECT_THROW(M->RemovePostHook(&OwnerA, MakeMethod<&THook::After>(&A)), EAssertionFailed);
}

TEST_F(HookManagerTest, PostHooksSeeTheResultOfTheirOwnersMessages) {
  THook A{&Trace, "A", {}}, B{&Trace, "B", {}};
  M->AddPostHook(&OwnerA, MakeMethod<&THook::After>(&A));
  M->AddPostHook(&OwnerA, MakeMethod<&THook::After>(&B));
  M->AddPostHook(&OwnerB, MakeMethod<&THook::After>(&A));
  // The last value is the Result, the 5 that the hooks write to Trace. OwnerB's hook stays silent,
  // and again the one added last comes first.
  TMessage Message{7, 0, 0, 5};
  M->PostDispatch(&OwnerA, 9, Message);
  EXPECT_EQ(Trace, (std::vector<std::string>{"B after 5", "A after 5"}));
  M->RemovePostHook(&OwnerA, MakeMethod<&THook::After>(&B));
  Trace.clear();
  M->PostDispatch(&OwnerA, 9, Message);
  EXPECT_EQ(Trace, (std::vector<std::string>{"A after 5"}));
}

TEST_F(HookManagerTest, TheGlobalManagerIsMadeOnceAndFreed) {
  EXPECT_EQ(HookManager(), nullptr);
  InitializeHookManager();
  THookManager* First = HookManager();
  ASSERT_NE(First, nullptr);
  // A second call must keep the existing manager, since a new one would lose the hooks registered
  // so far.
  InitializeHookManager();
  EXPECT_EQ(HookManager(), First);
  THook A{&Trace, "A", {}};
  First->AddPreHook(&OwnerA, A.Method());  // still registered at teardown: released
  FinalizeHookManager();
  EXPECT_EQ(HookManager(), nullptr);
}
