#pragma once
// The order of keys and text while an input method (IBus) takes a text field's keys: each X
// key event goes to the input method as SDL is about to handle it, and SDL's events for that
// key wait until the input method answered. A key it took is dropped; one it did not take goes
// on; what it commits and the keys it hands back come in the order it sent them, before the
// key it was answering. Only the SDL backend and its tests include this.
#include <SDL.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <unordered_map>
#include <vector>

#include "appframe/wnd/sdl/SdlImeLink.h"

// Holds SDL's input events behind keys the input method has not answered yet and passes them
// on (Emit) in order. GUI thread.
class TSdlImeRouter {
 public:
  using TEmit = std::function<void(const SDL_Event&)>;
  // AnswerWaitMs: how long a key waits for its answer before it goes on as a key.
  TSdlImeRouter(TImeLink& Link, TEmit Emit, uint32_t AnswerWaitMs);

  // Keys of the window WindowId (SDL's window id) go to the input method (On) or no longer:
  // stopped, the keys held go on as keys without their text, and the input method's later
  // answers are dropped.
  void SetActive(bool On, Uint32 WindowId);
  bool Active() const { return FActive; }
  // An X key event SDL is about to turn into its events; sent to the input method when
  // ForTheField (a key of the active window that the input method may take).
  void KeyArrives(const TImeKey& Key, bool ForTheField, uint64_t NowMs);
  // An SDL event: passed on now, or once the keys held before it are answered.
  void Input(const SDL_Event& E);
  // Takes the input method's answers and the waits that ran out at NowMs, and passes on what
  // they let go.
  void Pump(uint64_t NowMs);
  // Milliseconds until the first wait runs out, -1 while no key waits.
  int32_t WaitMs(uint64_t NowMs) const;

  // The most keys and events held behind keys not yet answered; past it the keys still waiting
  // go on as keys, as when their time runs out.
  static constexpr size_t HeldMost = 4096;

 private:
  // One X key event with SDL's events for it, or (Id 0, answered) SDL events that only wait
  // behind the keys before them.
  struct TGroup {
    uint32_t Id = 0;
    TImeKey Key;
    uint64_t Deadline = 0;
    bool Answered = true;
    bool Taken = false;
    bool OwnGiven = false;         // its own events went on as the key the input method handed back
    std::vector<SDL_Event> Own;    // SDL's events of the key
    std::vector<SDL_Event> Said;   // what the input method committed and handed back before answering
  };
  // What becomes of SDL's further events for the last X key event.
  enum class TOpen : uint8_t { Closed, Group, Pass, Drop };

  void Answer(const TImeAnswer& A);
  // Holds G behind the keys before it (giving up on their answers where too many are held).
  void Hold(TGroup G);
  // The keys still waiting go on as keys, and the next ones pass the input method by until it
  // answers again (Why is logged the first time).
  void StopWaiting(const std::string& Why);
  TGroup* FirstWaiting();
  // Passes on the answered groups at the front.
  void Release();
  void Emit(const SDL_Event& E);
  // The events of a key the input method handed back that is not the one it was asked about.
  void MadeKey(const TImeKey& Key, std::vector<SDL_Event>& Out) const;
  void MadeText(const std::string& Utf8, std::vector<SDL_Event>& Out) const;

  TImeLink& FLink;
  TEmit FEmit;
  uint32_t FAnswerWaitMs;
  bool FActive = false;
  Uint32 FWindowId = 0;
  std::deque<TGroup> FGroups;
  TOpen FOpen = TOpen::Closed;
  TImeKey FOpenKey;  // the last X key event, and whether SDL's key event and text for it came
  bool FOpenKeySeen = false;
  bool FOpenTextSeen = false;
  bool FStalled = false;          // a key went unanswered: keys pass until the input method answers again
  bool FStallLogged = false;
  std::vector<TImeAnswer> FAnswers;
  // SDL's scan code and key code of each X key code seen, for keys the input method makes.
  std::unordered_map<uint32_t, SDL_Keysym> FKeysSeen;
};

// SDL's modifier flags for X11's modifier bits (Mod1 Alt, Mod2 Num Lock, Mod4 Super, Mod5 AltGr).
uint16_t SdlModOfX11State(uint32_t State);
