// The backend's IBus client against an IBus played by the test on a socket of its own: the input
// context it asks for, the keys it sends and what IBus says back, in IBus's order; what IBus may
// send beyond the client's bounds; and Stop, which never waits for an IBus that does not answer.
#include "appframe/wnd/sdl/SdlIBusClient.h"

#include <dbus/dbus.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "appframe/wnd/sdl/SdlIBusMessages.h"
#include "tests/appframe/wnd/sdl/IBusSignals.h"
#include "tests/support/LinesLog.h"

namespace {
namespace sdlibusclienttest {

constexpr const char* ContextPath = "/org/freedesktop/IBus/InputContext_1";
constexpr uint32_t ReturnKeysym = 0xFF0D, ReturnKeycode = 36;
// The longest any wait for the other side may take before the test fails (a busy machine).
constexpr auto Patience = std::chrono::seconds(60);

DBusMessage* CommitSignal(const std::string& Text) { return IBusCommitSignal(ContextPath, Text); }

// IBus on a socket of its own, on a thread of its own: it answers the bus's greeting, gives an
// input context (unless GivesNoContext), records the context's calls, and answers a key by
// OnKey. Only one client connects.
class TFakeIBus {
 public:
  // What IBus does with a key: sends what it likes on C and answers Reply (taken or not).
  using TOnKey = std::function<void(DBusConnection* C, uint32_t Keysym, uint32_t Keycode, uint32_t State,
                                    DBusMessage* Reply)>;
  explicit TFakeIBus(TOnKey OnKey, bool GivesNoContext = false)
      : FOnKey(std::move(OnKey)), FGivesNoContext(GivesNoContext) {
    std::promise<std::string> Address;
    auto Given = Address.get_future();
    FThread = std::thread([this, &Address] { Run(Address); });
    FAddress = Given.get();
  }
  ~TFakeIBus() {
    FStop = true;
    FThread.join();
  }
  const std::string& Address() const { return FAddress; }

  // The input context's calls so far, each "Member" or "Member arg,arg".
  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> G(FLock);
    return FCalls;
  }
  // Waits until a call starting with Start was made.
  bool WaitForCall(const std::string& Start) {
    std::unique_lock<std::mutex> L(FLock);
    return FCalled.wait_for(L, Patience, [&] {
      for (const std::string& C : FCalls)
        if (C.rfind(Start, 0) == 0) return true;
      return false;
    });
  }
  // Runs Do with the client's connection on IBus's thread (once the client connected).
  void OnConnection(std::function<void(DBusConnection*)> Do) {
    std::lock_guard<std::mutex> G(FLock);
    FTasks.push_back(std::move(Do));
  }

 private:
  static dbus_bool_t AddWatch(DBusWatch* W, void* Self) {
    static_cast<TFakeIBus*>(Self)->FWatches.push_back(W);
    return TRUE;
  }
  static void RemoveWatch(DBusWatch* W, void* Self) { std::erase(static_cast<TFakeIBus*>(Self)->FWatches, W); }
  static void NewConnection(DBusServer*, DBusConnection* C, void* Self) {
    auto* Bus = static_cast<TFakeIBus*>(Self);
    if (Bus->FClient) return;  // one client only: this one is dropped
    Bus->FClient = dbus_connection_ref(C);
  }

  void Run(std::promise<std::string>& Address) {
    DBusError Error;
    dbus_error_init(&Error);
    DBusServer* Server = dbus_server_listen("unix:tmpdir=/tmp", &Error);
    if (!Server) {
      Address.set_value(std::string());
      dbus_error_free(&Error);
      return;
    }
    dbus_server_set_watch_functions(Server, AddWatch, RemoveWatch, nullptr, this, nullptr);
    dbus_server_set_new_connection_function(Server, NewConnection, this, nullptr);
    char* A = dbus_server_get_address(Server);
    Address.set_value(A);
    dbus_free(A);
    while (!FStop) {
      std::vector<pollfd> Fds;
      std::vector<DBusWatch*> Watched;
      for (DBusWatch* W : FWatches)
        if (dbus_watch_get_enabled(W)) {
          Fds.push_back({dbus_watch_get_unix_fd(W), POLLIN, 0});
          Watched.push_back(W);
        }
      int ClientFd = -1;
      if (FClient && dbus_connection_get_unix_fd(FClient, &ClientFd)) Fds.push_back({ClientFd, POLLIN, 0});
      // A short wait, so that the test's tasks and its end are seen.
      poll(Fds.data(), Fds.size(), 20);
      for (size_t I = 0; I < Watched.size(); ++I)
        if (Fds[I].revents) dbus_watch_handle(Watched[I], DBUS_WATCH_READABLE);
      if (!FClient) continue;
      std::vector<std::function<void(DBusConnection*)>> Tasks;
      {
        std::lock_guard<std::mutex> G(FLock);
        Tasks.swap(FTasks);
      }
      for (auto& T : Tasks) T(FClient);
      dbus_connection_read_write(FClient, 0);
      while (DBusMessage* M = dbus_connection_pop_message(FClient)) {
        Handle(M);
        dbus_message_unref(M);
      }
      dbus_connection_flush(FClient);
    }
    if (FClient) {
      dbus_connection_close(FClient);
      dbus_connection_unref(FClient);
    }
    dbus_server_disconnect(Server);
    dbus_server_unref(Server);
  }

  void Handle(DBusMessage* M) {
    if (dbus_message_get_type(M) != DBUS_MESSAGE_TYPE_METHOD_CALL) return;
    const std::string Member = dbus_message_get_member(M);
    DBusMessage* Reply = nullptr;
    if (Member == "Hello") {
      Reply = dbus_message_new_method_return(M);
      const char* Name = ":1.7";
      dbus_message_append_args(Reply, DBUS_TYPE_STRING, &Name, DBUS_TYPE_INVALID);
    } else if (Member == "CreateInputContext") {
      if (!FGivesNoContext) {
        Reply = dbus_message_new_method_return(M);
        const char* Path = ContextPath;
        dbus_message_append_args(Reply, DBUS_TYPE_OBJECT_PATH, &Path, DBUS_TYPE_INVALID);
      }
    } else if (Member == "ProcessKeyEvent") {
      dbus_uint32_t Keysym = 0, Keycode = 0, State = 0;
      dbus_message_get_args(M, nullptr, DBUS_TYPE_UINT32, &Keysym, DBUS_TYPE_UINT32, &Keycode, DBUS_TYPE_UINT32,
                            &State, DBUS_TYPE_INVALID);
      Record(Member + " " + std::to_string(Keysym) + "," + std::to_string(Keycode) + "," + std::to_string(State));
      Reply = dbus_message_new_method_return(M);
      FOnKey(FClient, Keysym, Keycode, State, Reply);
    } else {
      std::string Args;
      DBusMessageIter It;
      if (dbus_message_iter_init(M, &It)) do {
          const int Type = dbus_message_iter_get_arg_type(&It);
          if (Type == DBUS_TYPE_UINT32 || Type == DBUS_TYPE_INT32) {
            dbus_int32_t V = 0;
            dbus_message_iter_get_basic(&It, &V);
            Args += (Args.empty() ? " " : ",") + std::to_string(Type == DBUS_TYPE_UINT32 ? static_cast<uint32_t>(V) : V);
          } else if (Type == DBUS_TYPE_STRING) {
            const char* S = nullptr;
            dbus_message_iter_get_basic(&It, &S);
            Args += (Args.empty() ? " " : ",") + std::string(S);
          }
        } while (dbus_message_iter_next(&It));
      Record(Member + Args);
    }
    if (Reply) {
      dbus_connection_send(FClient, Reply, nullptr);
      dbus_message_unref(Reply);
    }
  }

  void Record(std::string Call) {
    std::lock_guard<std::mutex> G(FLock);
    FCalls.push_back(std::move(Call));
    FCalled.notify_all();
  }

  TOnKey FOnKey;
  bool FGivesNoContext;
  std::string FAddress;
  std::thread FThread;
  std::atomic<bool> FStop{false};
  // IBus's thread's own.
  std::vector<DBusWatch*> FWatches;
  DBusConnection* FClient = nullptr;
  // Shared with the test.
  std::mutex FLock;
  std::condition_variable FCalled;
  std::vector<std::string> FCalls;
  std::vector<std::function<void(DBusConnection*)>> FTasks;
};

void Answer(DBusMessage* Reply, bool Taken) {
  const dbus_bool_t B = Taken;
  dbus_message_append_args(Reply, DBUS_TYPE_BOOLEAN, &B, DBUS_TYPE_INVALID);
}

// An engine that commits 한 at Return and hands Return back after it (ibus-hangul), and takes
// nothing else.
void HangulAtReturn(DBusConnection* C, uint32_t Keysym, uint32_t Keycode, uint32_t State, DBusMessage* Reply) {
  if (Keysym != ReturnKeysym) {
    Answer(Reply, false);
    return;
  }
  DBusMessage* Commit = CommitSignal("\xED\x95\x9C");
  dbus_connection_send(C, Commit, nullptr);
  dbus_message_unref(Commit);
  DBusMessage* Forward = dbus_message_new_signal(ContextPath, IBusContextInterface, "ForwardKeyEvent");
  dbus_message_append_args(Forward, DBUS_TYPE_UINT32, &Keysym, DBUS_TYPE_UINT32, &Keycode, DBUS_TYPE_UINT32, &State,
                           DBUS_TYPE_INVALID);
  dbus_connection_send(C, Forward, nullptr);
  dbus_message_unref(Forward);
  Answer(Reply, true);
}

void PassesEveryKey(DBusConnection*, uint32_t, uint32_t, uint32_t, DBusMessage* Reply) { Answer(Reply, false); }

// The client, with what it said so far.
struct TClient {
  explicit TClient(int32_t ConnectWait = TSdlIBusClient::ConnectWaitMs)
      : Client([this] { Woken(); }, ConnectWait) {}
  // Takes the client's answers until Enough holds for them (false if it never does).
  bool Await(const std::function<bool(const std::vector<TImeAnswer>&)>& Enough) {
    const auto Deadline = std::chrono::steady_clock::now() + Patience;
    for (;;) {
      Client.TakeAnswers(Said);
      if (Enough(Said)) return true;
      std::unique_lock<std::mutex> L(Lock);
      if (!Wake.wait_until(L, Deadline, [&] { return Wakes > 0; })) return false;
      Wakes = 0;
    }
  }
  bool AwaitKind(TImeAnswer::TKind Kind) {
    return Await([Kind](const std::vector<TImeAnswer>& A) {
      for (const TImeAnswer& X : A)
        if (X.Kind == Kind) return true;
      return false;
    });
  }
  // Waits until the client woke its taker N times since the last Said.clear() (each answer
  // or refusal wakes it once), without taking any.
  bool AwaitWakes(int N) {
    std::unique_lock<std::mutex> L(Lock);
    return Wake.wait_for(L, Patience, [&] { return AllWakes >= N; });
  }
  void Woken() {
    std::lock_guard<std::mutex> G(Lock);
    ++Wakes;
    ++AllWakes;
    Wake.notify_all();
  }

  std::mutex Lock;
  std::condition_variable Wake;
  int Wakes = 0;
  int AllWakes = 0;
  std::vector<TImeAnswer> Said;
  TSdlIBusClient Client;
};

std::string Kinds(const std::vector<TImeAnswer>& Said) {
  std::string Out;
  for (const TImeAnswer& A : Said) {
    static const char* const Names[] = {"Ready", "Reply", "Commit", "Forward", "Lost"};
    Out += std::string(Out.empty() ? "" : " ") + Names[A.Kind];
  }
  return Out;
}

}  // namespace sdlibusclienttest
}  // namespace

using namespace sdlibusclienttest;

TEST(SdlIBusClient, AnInputContextOfItsOwnSendsTheKeysAndSaysWhatIBusSaysInItsOrder) {
  TFakeIBus Bus(HangulAtReturn);
  ASSERT_FALSE(Bus.Address().empty());
  TClient C;
  // Focus and place said before the context exists go to it once it does.
  C.Client.SetFocus(true);
  C.Client.SetCursorLocation({100, 200, 2, 18});
  C.Client.Start(Bus.Address());
  ASSERT_TRUE(C.AwaitKind(TImeAnswer::Ready)) << Kinds(C.Said);
  ASSERT_TRUE(Bus.WaitForCall("SetCursorLocation"));
  EXPECT_EQ(Bus.Calls(), (std::vector<std::string>{"SetCapabilities 8", "FocusIn", "SetCursorLocation 100,200,2,18"}))
      << "the context shows no composition of its own";
  C.Said.clear();
  const uint32_t ReturnId = C.Client.SendKey({ReturnKeysym, ReturnKeycode, 0, false});
  const uint32_t LetterId = C.Client.SendKey({'a', 38, 1, true});
  ASSERT_TRUE(C.Await([](const std::vector<TImeAnswer>& A) { return A.size() >= 4; })) << Kinds(C.Said);
  ASSERT_EQ(Kinds(C.Said), "Commit Forward Reply Reply");
  EXPECT_EQ(C.Said[0].Text, "\xED\x95\x9C");
  EXPECT_EQ(C.Said[1].Key, (TImeKey{ReturnKeysym, ReturnKeycode, 0, false}));
  EXPECT_EQ(C.Said[2].Id, ReturnId);
  EXPECT_TRUE(C.Said[2].Taken);
  EXPECT_EQ(C.Said[3].Id, LetterId);
  EXPECT_FALSE(C.Said[3].Taken);
  // IBus numbers keys as the kernel does; a release is a bit of the modifiers.
  EXPECT_TRUE(Bus.WaitForCall("ProcessKeyEvent 97,30,1073741825"));
  // The field lets go: what the engine composes is given up with it.
  C.Client.SetFocus(false);
  ASSERT_TRUE(Bus.WaitForCall("FocusOut"));
  const auto Calls = Bus.Calls();
  EXPECT_EQ(std::vector<std::string>(Calls.end() - 2, Calls.end()), (std::vector<std::string>{"Reset", "FocusOut"}));
  C.Client.Stop();
  EXPECT_FALSE(C.Client.Running());
}

// What IBus sends beyond the client's bounds ends the connection (with its reason logged) or is
// refused alone, and IBus gone ends it too: the answer Lost lets the held keys go on as keys.
TEST(SdlIBusClient, WhatIBusSendsBeyondTheBoundsOrIBusGoneEndsTheConnectionWithItsReason) {
  TLinesLog* Log = InstallLinesLog();
  const struct {
    const char* Name;
    std::function<void(DBusConnection*)> Sends;
    bool StaysConnected;
    std::u16string Logged;
    int Wakes = 1;  // how many times the client wakes its taker for what IBus sent
  } Cases[] = {
      {"a commit over the most taken is refused alone",
       [](DBusConnection* C) {
         DBusMessage* M = CommitSignal(std::string(IBusCommitMost + 1, 'x'));
         dbus_connection_send(C, M, nullptr);
         dbus_message_unref(M);
       },
       true, u"a committed text of 16385 bytes"},
      {"a message over the most taken",
       [](DBusConnection* C) {
         DBusMessage* M = CommitSignal(std::string(TSdlIBusClient::MessageMost + 1, 'x'));
         dbus_connection_send(C, M, nullptr);
         dbus_message_unref(M);
       },
       false, u"sent a message over 1 MiB"},
      {"more messages than the player takes",
       [](DBusConnection* C) {
         for (size_t I = 0; I <= TSdlIBusClient::UnreadMost; ++I) {
           DBusMessage* M = CommitSignal("x");
           dbus_connection_send(C, M, nullptr);
           dbus_message_unref(M);
         }
       },
       false, u"IBus sent more than 1024 messages the player had not yet taken",
       static_cast<int>(TSdlIBusClient::UnreadMost) + 1},
      {"IBus ends the connection", [](DBusConnection* C) { dbus_connection_close(C); }, false,
       u"the connection to IBus ended"},
  };
  for (const auto& Case : Cases) {
    TFakeIBus Bus(PassesEveryKey);
    TClient C;
    C.Client.Start(Bus.Address());
    ASSERT_TRUE(C.AwaitKind(TImeAnswer::Ready)) << Case.Name << ": " << Kinds(C.Said);
    C.Said.clear();
    {
      std::lock_guard<std::mutex> G(C.Lock);
      C.AllWakes = 0;
    }
    // What IBus sends is all read before the client's answers are taken.
    std::promise<void> Sent;
    Bus.OnConnection([&](DBusConnection* Conn) {
      Case.Sends(Conn);
      dbus_connection_flush(Conn);
      Sent.set_value();
    });
    Sent.get_future().wait();
    ASSERT_TRUE(C.AwaitWakes(Case.Wakes)) << Case.Name;
    if (Case.StaysConnected) {
      const uint32_t Id = C.Client.SendKey({'a', 38, 0, false});
      ASSERT_TRUE(C.AwaitKind(TImeAnswer::Reply)) << Case.Name << ": " << Kinds(C.Said);
      EXPECT_EQ(Kinds(C.Said), "Reply") << Case.Name << ": nothing read from the refused message";
      EXPECT_EQ(C.Said.back().Id, Id) << Case.Name;
      EXPECT_TRUE(Log->Has(Case.Logged)) << Case.Name;
    } else {
      ASSERT_TRUE(C.AwaitKind(TImeAnswer::Lost)) << Case.Name << ": " << Kinds(C.Said);
      EXPECT_NE(C.Said.back().Text.find(std::string(Case.Logged.begin(), Case.Logged.end())), std::string::npos)
          << Case.Name << ": " << C.Said.back().Text;
      EXPECT_TRUE(Log->Has(Case.Logged)) << Case.Name;
      EXPECT_TRUE(Log->Has(u"; keys are typed without it")) << Case.Name;
      EXPECT_FALSE(C.Client.Running()) << Case.Name;
      EXPECT_EQ(C.Client.SendKey({'a', 38, 0, false}), 0u) << Case.Name << ": keys go on without IBus";
    }
  }
}

TEST(SdlIBusClient, StopNeverWaitsForAnIBusThatDoesNotAnswer) {
  TLinesLog* Log = InstallLinesLog();
  {
    // A daemon that gives no input context: connecting gives up in its time, Lost says why.
    TFakeIBus Bus(PassesEveryKey, true);
    TClient C(200);
    C.Client.Start(Bus.Address());
    ASSERT_TRUE(C.AwaitKind(TImeAnswer::Lost)) << Kinds(C.Said);
    EXPECT_NE(C.Said.back().Text.find("gave no input context within 200 ms"), std::string::npos) << C.Said.back().Text;
    EXPECT_TRUE(Log->Has(u"keys are typed without it"));
  }
  {
    // A daemon stopped in its tracks whose socket takes no more connections: libdbus's
    // connecting waits for good. Stop returns all the same (the test would hang otherwise).
    const std::string Path = "/tmp/vyk-ibus-full-" + std::to_string(getpid());
    const int Listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(Listener, 0);
    sockaddr_un A{};
    A.sun_family = AF_UNIX;
    std::strncpy(A.sun_path, Path.c_str(), sizeof A.sun_path - 1);
    unlink(Path.c_str());
    ASSERT_EQ(bind(Listener, reinterpret_cast<sockaddr*>(&A), sizeof A), 0);
    ASSERT_EQ(listen(Listener, 0), 0);
    std::vector<int> Waiting;  // connections the daemon never takes, until the queue is full
    for (int I = 0; I < 16; ++I) {
      const int S = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
      const bool Queued = connect(S, reinterpret_cast<sockaddr*>(&A), sizeof A) == 0;
      Waiting.push_back(S);
      if (!Queued) break;
    }
    {
      TClient C;
      C.Client.Start("unix:path=" + Path);
      EXPECT_TRUE(C.Client.Running());
      C.Client.Stop();
      EXPECT_FALSE(C.Client.Running());
    }
    EXPECT_TRUE(Log->Has(u"IBus had not taken the connection yet"));
    // The thread left behind ends once its connecting fails.
    close(Listener);
    unlink(Path.c_str());
    for (const int S : Waiting) close(S);
  }
}
