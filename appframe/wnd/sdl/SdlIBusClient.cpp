/*
 * Talks to IBus over a private D-Bus connection that a thread of its own opens and reads, so a
 * slow or silent IBus does not hold up the caller. Run asks for an input context; Received turns
 * what arrives into TRead entries, which Push queues in FRead before calling FWake. TakeAnswers,
 * on the caller's side, empties that queue and alone moves the state from Connecting to Ready or
 * Lost. Keys sent before Ready wait in FUnsent, while focus and cursor place are remembered and
 * sent once the context exists. FLock guards FRead and FWatches, which both sides touch.
 */
#include "appframe/wnd/sdl/SdlIBusClient.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "appframe/wnd/sdl/SdlIBusMessages.h"
#include "foundation/Log.h"
#include "foundation/TextConv.h"

namespace {
namespace sdlibusclient {

// The input context shows no composition of its own (the input method's window does) and takes
// the keyboard focus as it is told.
constexpr dbus_uint32_t CapFocus = 1u << 3;
constexpr const char* ClientName = "Quorvane Player";
constexpr const char* ClosedText = "the connection to IBus ended (IBus closed it, or sent a message over 1 MiB)";

TImeAnswer Said(TImeAnswer::TKind Kind, std::string Text = {}) {
  TImeAnswer A;
  A.Kind = Kind;
  A.Text = std::move(Text);
  return A;
}

// Gives "name: message", leaving out whichever part libdbus did not fill in.
std::string ErrorText(const DBusError& E) {
  return std::string(E.name ? E.name : "") + (E.message ? std::string(": ") + E.message : std::string());
}

}  // namespace sdlibusclient
}  // namespace

TSdlIBusClient::TSdlIBusClient(std::function<void()> Wake, int32_t ConnectWait)
    : FWake(std::move(Wake)), FConnectWaitMs(ConnectWait) {
  // The connection is used from two threads, so libdbus needs its locks set up before one is
  // opened.
  dbus_threads_init_default();
}

TSdlIBusClient::~TSdlIBusClient() { Stop(); }

void TSdlIBusClient::Start(const std::string& Address) {
  using namespace sdlibusclient;
  if (Running()) return;
  // After a lost connection the ended thread, the old connection and the eventfd are still held;
  // they go before new ones are made, as assigning to a joinable std::thread would terminate the
  // program.
  Stop();
  FWakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (FWakeFd < 0) {
    PushLost("no eventfd for its thread");
    // TakeAnswers passes over a Lost answer while the state is Idle, so the failure is reported
    // from Connecting like any other.
    FState = TState::Connecting;  // the Lost answer ends it
    return;
  }
  FState = TState::Connecting;
  FStopping = false;
  FThreadLost = false;
  FThreadPath.clear();
  // Shared with the thread, because Stop may detach it while it is still opening the connection
  // and the client may then be gone. Until the thread has set Opened it uses only its own copies
  // of Address and Opening and must not touch this.
  FOpening = std::make_shared<TOpening>();
  FThread = std::thread([this, Address, Opening = FOpening] {
    DBusError Error;
    dbus_error_init(&Error);
    // A private connection belongs to this client alone, so it may be closed here; a shared one
    // may not.
    DBusConnection* C = dbus_connection_open_private(Address.c_str(), &Error);
    const std::string Why = C ? std::string() : ErrorText(Error);
    dbus_error_free(&Error);
    {
      std::lock_guard<std::mutex> G(Opening->Lock);
      // The lock settles the race with Stop: either Stop came first and the thread closes its own
      // connection, or Opened is set first and Stop waits for the thread to end.
      if (Opening->Abandoned) {
        if (C) {
          dbus_connection_close(C);
          dbus_connection_unref(C);
        }
        return;
      }
      Opening->Opened = true;
    }
    Run(C, Address, Why);
  });
}

// Ends the thread first, since it uses the connection, the eventfd and the watches released below.
// A thread still opening its connection cannot be interrupted, so it is detached and cleans up
// after itself. Calling Stop again finds nothing left to release.
void TSdlIBusClient::Stop() {
  if (FThread.joinable()) {
    bool Opened;
    {
      std::lock_guard<std::mutex> G(FOpening->Lock);
      Opened = FOpening->Opened;
      FOpening->Abandoned = !Opened;
    }
    if (Opened) {
      FStopping = true;
      WakeThread(this);
      FThread.join();
    } else {
      FThread.detach();
      GetLog()->Log(u"Input method: IBus had not taken the connection yet; it is not waited for");
    }
  }
  FOpening.reset();
  if (FConnection) {
    // Closed while FWakeFd is still open, as libdbus may call back into WakeThread, which writes
    // to it.
    dbus_connection_close(FConnection);
    dbus_connection_unref(FConnection);
    FConnection = nullptr;
  }
  if (FWakeFd >= 0) close(FWakeFd);
  FWakeFd = -1;
  FWatches.clear();
  {
    std::lock_guard<std::mutex> G(FLock);
    // Answers of this connection must not be taken for those of the next one.
    FRead.clear();
  }
  FState = TState::Idle;
  FPath.clear();
  FUnsent.clear();
  FIdOfSerial.clear();
  // FFocus and FCursor are kept on purpose, so that TakeAnswers can tell them to the context of a
  // later Start.
  FCursorSent.reset();
}

// The thread, connected: asks for the input context, then reads until stopped or lost.
void TSdlIBusClient::Run(DBusConnection* C, const std::string& Address, const std::string& Why) {
  using namespace sdlibusclient;
  if (!C) {
    PushLost("cannot connect to IBus at " + Address + " (" + Why + ")");
    return;
  }
  // Losing IBus must not end the whole program.
  dbus_connection_set_exit_on_disconnect(C, FALSE);
  // What IBus may send is bounded: a message over the most ends the connection (as the lost
  // connection it is then), and libdbus reads no further ahead than ReadAheadMost.
  dbus_connection_set_max_message_size(C, MessageMost);
  dbus_connection_set_max_received_size(C, ReadAheadMost);
  dbus_connection_set_max_message_unix_fds(C, 0);
  {
    std::lock_guard<std::mutex> G(FLock);
    // Later calls from the other thread read FConnection without the lock; they follow Ready,
    // whose way through FLock makes this write visible to them.
    FConnection = C;
  }
  dbus_connection_add_filter(C, Filter, this, nullptr);
  dbus_connection_set_watch_functions(C, AddWatch, RemoveWatch, ToggledWatch, this, nullptr);
  dbus_connection_set_wakeup_main_function(C, WakeThread, this, nullptr);
  // IBus's bus first wants the client's greeting; the calls after it wait in order.
  if (DBusMessage* Hello = dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                        "org.freedesktop.DBus", "Hello")) {
    dbus_connection_send(C, Hello, nullptr);
    dbus_message_unref(Hello);
  }
  const char* Name = ClientName;
  DBusMessage* Create = NewIBusCall(nullptr, "CreateInputContext");
  if (Create && dbus_message_append_args(Create, DBUS_TYPE_STRING, &Name, DBUS_TYPE_INVALID))
    dbus_connection_send(C, Create, &FCreateSerial);
  // If the call could not be made, no reply ever comes and the deadline below reports the
  // connection as lost.
  if (Create) dbus_message_unref(Create);
  // Counted from here, so the time spent opening the connection is not included; the greeting and
  // the context share this wait.
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(FConnectWaitMs);
  std::vector<pollfd> Fds;
  std::vector<DBusWatch*> Watched;
  while (!FStopping && !FThreadLost) {
    // Emptied before each poll: messages already read from the socket would not make it readable
    // again and could lie there unseen.
    while (dbus_connection_dispatch(C) == DBUS_DISPATCH_DATA_REMAINS) {
    }
    // Dispatching runs Received, which may have found the connection lost and reported it already.
    if (FThreadLost || FStopping) break;
    if (!dbus_connection_get_is_connected(C)) {
      PushLost(ClosedText);
      break;
    }
    Fds.assign(1, {FWakeFd, POLLIN, 0});
    // Entry 0 is the eventfd, which has no watch; the null keeps both lists at the same index.
    Watched.assign(1, nullptr);
    {
      // The list is rebuilt on each turn, as libdbus adds, removes and toggles watches while it
      // works. The lock is let go before poll, so a sending thread can change the watches
      // meanwhile.
      std::lock_guard<std::mutex> G(FLock);
      for (DBusWatch* W : FWatches) {
        if (!dbus_watch_get_enabled(W)) continue;
        const unsigned Flags = dbus_watch_get_flags(W);
        // POLLERR and POLLHUP need not be asked for; poll reports them regardless.
        const short Events = static_cast<short>(((Flags & DBUS_WATCH_READABLE) ? POLLIN : 0) |
                                                ((Flags & DBUS_WATCH_WRITABLE) ? POLLOUT : 0));
        Fds.push_back({dbus_watch_get_unix_fd(W), Events, 0});
        Watched.push_back(W);
      }
    }
    int Timeout = -1;
    if (FThreadPath.empty()) {
      const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - std::chrono::steady_clock::now());
      // Clamped at 0 because a negative timeout makes poll wait without end: 20 ms past the
      // deadline would give -20. Once the context exists there is no limit and the timeout stays
      // -1.
      Timeout = static_cast<int>(std::max<int64_t>(0, Left.count()));
    }
    const int Ready = poll(Fds.data(), Fds.size(), Timeout);
    if (Ready == 0 && FThreadPath.empty()) {
      PushLost("IBus at " + Address + " gave no input context within " + std::to_string(FConnectWaitMs) + " ms");
      break;
    }
    // The next turn works out the remaining time afresh, so interruptions do not lengthen the
    // wait.
    if (Ready < 0) continue;  // a signal
    if (Fds[0].revents) {
      uint64_t Count;
      // Reading sets the counter back to 0; left unread, it would make every later poll return at
      // once. Several wakes are taken together: three writes of 1 are read as one 3.
      [[maybe_unused]] const ssize_t Got = read(FWakeFd, &Count, sizeof Count);
    }
    for (size_t I = 1; I < Fds.size(); ++I) {
      const short R = Fds[I].revents;
      if (!R) continue;
      unsigned Flags = 0;
      if (R & POLLIN) Flags |= DBUS_WATCH_READABLE;
      if (R & POLLOUT) Flags |= DBUS_WATCH_WRITABLE;
      if (R & POLLERR) Flags |= DBUS_WATCH_ERROR;
      if (R & POLLHUP) Flags |= DBUS_WATCH_HANGUP;
      dbus_watch_handle(Watched[I], Flags);
    }
  }
}

DBusHandlerResult TSdlIBusClient::Filter(DBusConnection*, DBusMessage* M, void* Self) {
  static_cast<TSdlIBusClient*>(Self)->Received(M);
  // Claimed whatever the message was, so that libdbus does not go on to its own default handling.
  return DBUS_HANDLER_RESULT_HANDLED;
}

// Runs on the thread, from the dispatch in Run. FThreadPath tells the stages apart: while it is
// empty only the reply to CreateInputContext matters, and the reply to Hello falls through both
// branches; afterwards replies are treated as answers to keys and signals are read as the engine's
// output.
void TSdlIBusClient::Received(DBusMessage* M) {
  using namespace sdlibusclient;
  const int Type = dbus_message_get_type(M);
  if (dbus_message_is_signal(M, DBUS_INTERFACE_LOCAL, "Disconnected")) {
    FThreadLost = true;
    PushLost(ClosedText);
    return;
  }
  if (Type == DBUS_MESSAGE_TYPE_METHOD_RETURN || Type == DBUS_MESSAGE_TYPE_ERROR) {
    const dbus_uint32_t Serial = dbus_message_get_reply_serial(M);
    DBusError Error;
    dbus_error_init(&Error);
    if (Serial == FCreateSerial && FThreadPath.empty()) {
      const char* Path = nullptr;
      // An error reply fills Error and ends the test there; otherwise a reply without an object
      // path fails in the second call. Both end the attempt.
      if (dbus_set_error_from_message(&Error, M) ||
          !dbus_message_get_args(M, &Error, DBUS_TYPE_OBJECT_PATH, &Path, DBUS_TYPE_INVALID)) {
        FThreadLost = true;
        PushLost("IBus gave no input context (" + ErrorText(Error) + ")");
      } else {
        // Copied, because Path points into the message. From here Run no longer applies its
        // deadline.
        FThreadPath = Path;
        if (DBusMessage* Caps = NewIBusCall(Path, "SetCapabilities")) {
          const dbus_uint32_t Flags = CapFocus;
          dbus_message_append_args(Caps, DBUS_TYPE_UINT32, &Flags, DBUS_TYPE_INVALID);
          dbus_message_set_no_reply(Caps, TRUE);
          // Queued before Ready is pushed, so IBus learns the capabilities ahead of any FocusIn or
          // key.
          dbus_connection_send(FConnection, Caps, nullptr);
          dbus_message_unref(Caps);
        }
        TRead R;
        R.Answer = Said(TImeAnswer::Ready);
        R.Path = Path;
        Push(std::move(R));
      }
    } else if (Serial != 0 && !FThreadPath.empty()) {
      // A key's answer; an error is a key not taken.
      dbus_bool_t Taken = FALSE;
      if (Type == DBUS_MESSAGE_TYPE_METHOD_RETURN &&
          !dbus_message_get_args(M, nullptr, DBUS_TYPE_BOOLEAN, &Taken, DBUS_TYPE_INVALID))
        Taken = FALSE;
      TRead R;
      R.Answer = Said(TImeAnswer::Reply);
      R.Answer.Taken = Taken != FALSE;
      // The thread does not know key ids; TakeAnswers turns the serial into one through
      // FIdOfSerial.
      R.Serial = Serial;
      Push(std::move(R));
    }
    dbus_error_free(&Error);
    return;
  }
  if (FThreadPath.empty()) return;
  TImeAnswer A;
  std::string Why;
  if (ReadIBusSignal(M, FThreadPath.c_str(), A, Why)) {
    TRead R;
    R.Answer = std::move(A);
    Push(std::move(R));
  } else if (!Why.empty()) {
    TRead R;
    R.Refused = "IBus sent " + Why + ": refused";
    Push(std::move(R));
  }
}

void TSdlIBusClient::PushLost(std::string Why) {
  TRead R;
  R.Answer = sdlibusclient::Said(TImeAnswer::Lost, std::move(Why));
  Push(std::move(R));
}

void TSdlIBusClient::Push(TRead R) {
  {
    std::lock_guard<std::mutex> G(FLock);
    // Once the connection counts as lost, nothing but the Lost answer itself may still enter the
    // queue.
    if (FThreadLost && R.Answer.Kind != TImeAnswer::Lost) return;
    if (FRead.size() >= UnreadMost && R.Answer.Kind != TImeAnswer::Lost) {
      // An engine answers a key with a few messages: this many unread is IBus flooding.
      FThreadLost = true;
      // The message over the limit is replaced by Lost, which is exempt from the limit so that the
      // end is always reported. FThreadLost then stops the loop in Run.
      R = {};
      R.Answer = sdlibusclient::Said(TImeAnswer::Lost, "IBus sent more than " + std::to_string(UnreadMost) +
                                                           " messages the player had not yet taken");
    }
    FRead.push_back(std::move(R));
  }
  // Called after the lock is released, since taking the answers needs the same lock.
  if (FWake) FWake();
}

dbus_bool_t TSdlIBusClient::AddWatch(DBusWatch* W, void* Self) {
  auto* C = static_cast<TSdlIBusClient*>(Self);
  {
    std::lock_guard<std::mutex> G(C->FLock);
    C->FWatches.push_back(W);
  }
  // Run may be asleep in a poll that does not include this watch; the wake makes it rebuild its
  // list.
  WakeThread(Self);
  return TRUE;
}

void TSdlIBusClient::RemoveWatch(DBusWatch* W, void* Self) {
  auto* C = static_cast<TSdlIBusClient*>(Self);
  std::lock_guard<std::mutex> G(C->FLock);
  std::erase(C->FWatches, W);
}

// Needed above all when libdbus enables writing for a message that did not go out at once: the
// poll under way does not wait for POLLOUT.
void TSdlIBusClient::ToggledWatch(DBusWatch*, void* Self) { WakeThread(Self); }

void TSdlIBusClient::WakeThread(void* Self) {
  const uint64_t One = 1;
  if (const int Fd = static_cast<TSdlIBusClient*>(Self)->FWakeFd; Fd >= 0) {
    // A failed write can be ignored: the counter is then full, so the eventfd is readable and the
    // thread wakes anyway.
    [[maybe_unused]] const ssize_t Put = write(Fd, &One, sizeof One);
  }
}

// Takes over the caller's reference to M, and does nothing for null. Without Serial, IBus is told
// not to answer; with it, the number that its reply will carry is stored there. The message is
// queued and no reply is waited for.
void TSdlIBusClient::Send(DBusMessage* M, dbus_uint32_t* Serial) {
  if (!M) return;
  if (!Serial) dbus_message_set_no_reply(M, TRUE);
  dbus_connection_send(FConnection, M, Serial);
  dbus_message_unref(M);
}

void TSdlIBusClient::SendCall(const char* Method) { Send(NewIBusCall(FPath.c_str(), Method)); }

void TSdlIBusClient::SendCursor() {
  // Skipped while the place is unknown or unchanged, so repeated reports of the same rectangle
  // cost one message. The bytes can be compared because SDL_Rect is four ints without padding.
  if (!FCursor || (FCursorSent && std::memcmp(&*FCursor, &*FCursorSent, sizeof(SDL_Rect)) == 0)) return;
  DBusMessage* M = NewIBusCall(FPath.c_str(), "SetCursorLocation");
  if (!M) return;
  const dbus_int32_t X = FCursor->x, Y = FCursor->y, W = FCursor->w, H = FCursor->h;
  if (dbus_message_append_args(M, DBUS_TYPE_INT32, &X, DBUS_TYPE_INT32, &Y, DBUS_TYPE_INT32, &W, DBUS_TYPE_INT32, &H,
                               DBUS_TYPE_INVALID)) {
    Send(M);
    FCursorSent = FCursor;
  } else {
    dbus_message_unref(M);
  }
}

void TSdlIBusClient::SendKeyNow(uint32_t Id, const TImeKey& Key) {
  dbus_uint32_t Serial = 0;
  Send(NewIBusKeyCall(FPath.c_str(), Key), &Serial);
  // A call that could not be made (no memory) is answered by nobody: the key waits its time.
  if (Serial) FIdOfSerial[Serial] = Id;
}

void TSdlIBusClient::SetFocus(bool In) {
  if (FFocus == In) return;
  FFocus = In;
  // Only remembered for now; TakeAnswers sends FocusIn when the context is ready.
  if (FState != TState::Ready) return;
  if (In) {
    SendCall("FocusIn");
    return;
  }
  // What the engine still composes is given up with the field.
  SendCall("Reset");
  SendCall("FocusOut");
}

void TSdlIBusClient::SetCursorLocation(const SDL_Rect& Screen) {
  FCursor = Screen;
  if (FState == TState::Ready) SendCursor();
}

uint32_t TSdlIBusClient::SendKey(const TImeKey& Key) {
  if (!Running()) return 0;
  // 0 is the answer for a key that was not accepted, so the counter steps over it: after
  // 4294967295 comes 1.
  if (++FLastId == 0) ++FLastId;
  if (FState == TState::Connecting)
    FUnsent.emplace_back(FLastId, Key);
  else
    SendKeyNow(FLastId, Key);
  return FLastId;
}

void TSdlIBusClient::Abandon(uint32_t Id) {
  // Only a key still waiting for the context can be withdrawn. One already sent keeps its serial,
  // and its Reply still comes out of TakeAnswers.
  std::erase_if(FUnsent, [Id](const auto& U) { return U.first == Id; });
}

void TSdlIBusClient::TakeAnswers(std::vector<TImeAnswer>& Out) {
  std::vector<TRead> Read;
  {
    std::lock_guard<std::mutex> G(FLock);
    // Swapped out so that the lock is not held below: sending can make libdbus call AddWatch,
    // which takes FLock itself and would block for ever.
    Read.swap(FRead);
  }
  for (TRead& R : Read) {
    if (!R.Refused.empty()) {
      GetLog()->LogOnce(FromUtf8(R.Refused));
      continue;
    }
    switch (R.Answer.Kind) {
      case TImeAnswer::Ready:
        if (FState != TState::Connecting) continue;
        FState = TState::Ready;
        FPath = R.Path;
        FFailureLogged = false;
        // The context must have the focus and the cursor place before the waiting keys, which
        // follow in the order they were typed.
        if (FFocus) SendCall("FocusIn");
        SendCursor();
        for (const auto& [Id, Key] : FUnsent) SendKeyNow(Id, Key);
        FUnsent.clear();
        break;
      case TImeAnswer::Reply: {
        auto It = FIdOfSerial.find(R.Serial);
        if (It == FIdOfSerial.end()) continue;  // the answer to a call of no key
        R.Answer.Id = It->second;
        FIdOfSerial.erase(It);
        break;
      }
      case TImeAnswer::Lost:
        // One loss can be pushed more than once; only the first is passed on.
        if (FState == TState::Lost || FState == TState::Idle) continue;
        // A connection lost is said each time; a connection that cannot be made, once until
        // one is made (each text field tries again).
        if (FState == TState::Ready || !FFailureLogged)
          GetLog()->Log(u"Input method: " + FromUtf8(R.Answer.Text) + u"; keys are typed without it");
        if (FState != TState::Ready) FFailureLogged = true;
        FState = TState::Lost;
        // Keys still waiting or unanswered get no Reply of their own; the single Lost answer
        // stands for all of them. The thread and connection themselves are released by the next
        // Start or Stop.
        FUnsent.clear();
        FIdOfSerial.clear();
        FCursorSent.reset();
        break;
      default:
        break;
    }
    Out.push_back(std::move(R.Answer));
  }
}
