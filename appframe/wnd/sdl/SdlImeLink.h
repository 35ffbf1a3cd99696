#pragma once
// What the key routing (SdlImeRouter.h) and an input method's client (SdlIBusClient.h) say to
// each other: the keys given to the input method, and its answers.
#include <cstdint>
#include <string>
#include <vector>

// A key event as the input method reads it: X11's key symbol and key code and the modifier
// bits of the key event (Shift, Lock, Control, Mod1 ... Mod5 as X11 numbers them).
struct TImeKey {
  uint32_t Keysym = 0;
  uint32_t Keycode = 0;  // X11's
  uint32_t State = 0;
  bool Release = false;
  friend bool operator==(const TImeKey&, const TImeKey&) = default;
};

// What the input method said, in the order it said it.
struct TImeAnswer {
  enum TKind : uint8_t {
    Ready,    // connected: keys go to the input method from now on
    Reply,    // its answer to the key Id: Taken or not
    Commit,   // Text (UTF-8) typed
    Forward,  // Key handed back to the program
    Lost,     // the connection ended (Text: why); keys go on without it
  };
  TKind Kind = Ready;
  uint32_t Id = 0;
  bool Taken = false;
  std::string Text;
  TImeKey Key;
};

// The input method's side of the routing.
class TImeLink {
 public:
  virtual ~TImeLink() = default;
  // Hands Key to the input method; the id of its reply, 0 where it cannot take keys now.
  virtual uint32_t SendKey(const TImeKey& Key) = 0;
  // The reply to Id is no longer awaited (a key not yet sent need not be).
  virtual void Abandon(uint32_t Id) = 0;
  // Moves what the input method said since the last call to the end of Out.
  virtual void TakeAnswers(std::vector<TImeAnswer>& Out) = 0;
};
