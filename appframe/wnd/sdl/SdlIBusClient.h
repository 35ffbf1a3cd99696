#pragma once
// The SDL backend's own IBus client: one input context on IBus's bus (libdbus), whose messages
// a thread of its own reads. SDL 2.26's client drops the keys an engine hands back
// (ForwardKeyEvent), which ibus-hangul does with every key it does not use; this one hands
// them on. Everything but the thread's reading runs on the GUI thread.
#include <SDL.h>
#include <dbus/dbus.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "appframe/wnd/sdl/SdlImeLink.h"

class TSdlIBusClient final : public TImeLink {
 public:
  // How long connecting may take before the client gives up.
  static constexpr int32_t ConnectWaitMs = 10000;

  // Wake is called on the client's thread when it has answers to take.
  explicit TSdlIBusClient(std::function<void()> Wake, int32_t ConnectWait = ConnectWaitMs);
  ~TSdlIBusClient() override;

  // Connects to IBus at Address, on the client's thread, creates the input context and tells it
  // that the composition shows in the input method's own window; a Ready or a Lost answer
  // follows. Nothing while connected or connecting.
  void Start(const std::string& Address);
  // Connected or connecting.
  bool Running() const { return FState == TState::Connecting || FState == TState::Ready; }
  // Ends the connection and the thread. A thread still opening the connection (libdbus connects
  // blocking: a daemon that stopped taking connections keeps it there) is not waited for: it
  // ends by itself once the opening returns, touching nothing of the client's.
  void Stop();
  // The context has the keyboard focus (FocusIn) or no longer (Reset, then FocusOut); said
  // once connected.
  void SetFocus(bool In);
  // Where the text is typed, on the screen: the candidate window opens below it.
  void SetCursorLocation(const SDL_Rect& Screen);

  // Keys typed while it connects are sent once it has its context.
  uint32_t SendKey(const TImeKey& Key) override;
  void Abandon(uint32_t Id) override;
  void TakeAnswers(std::vector<TImeAnswer>& Out) override;

  // The largest message taken from IBus (a larger one ends the connection), and the most bytes
  // libdbus reads ahead of the client's thread.
  static constexpr long MessageMost = 1 << 20;
  static constexpr long ReadAheadMost = 4 << 20;
  // The most answers and refusals waiting for the GUI thread; IBus sending more ends the
  // connection (an engine answers a key with a few).
  static constexpr size_t UnreadMost = 1024;

 private:
  enum class TState : uint8_t { Idle, Connecting, Ready, Lost };
  // Between the thread's opening of the connection and Stop.
  struct TOpening {
    std::mutex Lock;
    bool Opened = false;     // the thread went past the opening: Stop waits for it
    bool Abandoned = false;  // Stop let the thread go: it touches nothing of the client's
  };
  // What the thread read: answers with the serial number of the call a reply answers.
  struct TRead {
    TImeAnswer Answer;
    dbus_uint32_t Serial = 0;
    std::string Path;     // Ready: the input context's
    std::string Refused;  // not an answer: why a message was refused
  };

  // The thread after the opening: C connected (null: Why says why not).
  void Run(DBusConnection* C, const std::string& Address, const std::string& Why);
  // The thread's handling of one message.
  void Received(DBusMessage* M);
  void Push(TRead R);
  void PushLost(std::string Why);
  void Send(DBusMessage* M, dbus_uint32_t* Serial = nullptr);
  void SendCall(const char* Method);
  void SendCursor();
  void SendKeyNow(uint32_t Id, const TImeKey& Key);
  static DBusHandlerResult Filter(DBusConnection*, DBusMessage* M, void* Self);
  static dbus_bool_t AddWatch(DBusWatch* W, void* Self);
  static void RemoveWatch(DBusWatch* W, void* Self);
  static void ToggledWatch(DBusWatch* W, void* Self);
  static void WakeThread(void* Self);

  std::function<void()> FWake;
  int32_t FConnectWaitMs;
  // The GUI thread's side.
  TState FState = TState::Idle;
  std::string FPath;
  bool FFocus = false;
  std::optional<SDL_Rect> FCursor, FCursorSent;
  std::vector<std::pair<uint32_t, TImeKey>> FUnsent;
  std::map<dbus_uint32_t, uint32_t> FIdOfSerial;
  uint32_t FLastId = 0;
  bool FFailureLogged = false;
  // Shared with the thread.
  DBusConnection* FConnection = nullptr;  // made and given up by the thread's start and Stop
  std::thread FThread;
  std::shared_ptr<TOpening> FOpening;
  int FWakeFd = -1;  // an eventfd that makes the thread look again
  std::atomic<bool> FStopping{false};
  std::mutex FLock;  // FRead and FWatches
  std::vector<TRead> FRead;
  std::vector<DBusWatch*> FWatches;
  // The thread's own.
  std::string FThreadPath;
  dbus_uint32_t FCreateSerial = 0;
  bool FThreadLost = false;
};
