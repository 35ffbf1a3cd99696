#include "appframe/wnd/sdl/SdlImeRouter.h"

#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <climits>
#include <string>

#include "foundation/Log.h"
#include "foundation/TextConv.h"

namespace {
namespace sdlimerouter {

bool IsKey(const SDL_Event& E) { return E.type == SDL_KEYDOWN || E.type == SDL_KEYUP; }

// X11's modifier bits.
constexpr uint32_t X11Shift = 1u << 0, X11Lock = 1u << 1, X11Control = 1u << 2, X11Mod1 = 1u << 3,
                   X11Mod2 = 1u << 4, X11Mod4 = 1u << 6, X11Mod5 = 1u << 7;

}  // namespace sdlimerouter
}  // namespace

uint16_t SdlModOfX11State(uint32_t State) {
  using namespace sdlimerouter;
  uint16_t Mod = KMOD_NONE;
  if (State & X11Shift) Mod |= KMOD_LSHIFT;
  if (State & X11Lock) Mod |= KMOD_CAPS;
  if (State & X11Control) Mod |= KMOD_LCTRL;
  if (State & X11Mod1) Mod |= KMOD_LALT;
  if (State & X11Mod2) Mod |= KMOD_NUM;
  if (State & X11Mod4) Mod |= KMOD_LGUI;
  if (State & X11Mod5) Mod |= KMOD_MODE;
  return Mod;
}

TSdlImeRouter::TSdlImeRouter(TImeLink& Link, TEmit Emit, uint32_t AnswerWaitMs)
    : FLink(Link), FEmit(std::move(Emit)), FAnswerWaitMs(AnswerWaitMs) {}

void TSdlImeRouter::SetActive(bool On, Uint32 WindowId) {
  if (On) {
    FActive = true;
    FWindowId = WindowId;
    return;
  }
  if (!FActive) return;
  FActive = false;
  // As SDL drops the text waiting in its queue when text input stops, so are the texts held
  // here: the field they were typed for has gone; the keys reach the window as keys.
  auto NoText = [](std::vector<SDL_Event>& Events) {
    std::erase_if(Events, [](const SDL_Event& E) { return E.type == SDL_TEXTINPUT; });
  };
  for (TGroup& G : FGroups) {
    if (!G.Answered) {
      G.Answered = true;
      G.Taken = false;
      FLink.Abandon(G.Id);
    }
    NoText(G.Own);
    NoText(G.Said);
  }
  Release();
}

void TSdlImeRouter::KeyArrives(const TImeKey& Key, bool ForTheField, uint64_t NowMs) {
  // Key code 0 is a character the X input method composed (a dead key's, Compose's), no key.
  uint32_t Id = 0;
  if (FActive && ForTheField && !FStalled && Key.Keycode != 0) Id = FLink.SendKey(Key);
  FOpenKey = Key;
  FOpenKeySeen = FOpenTextSeen = false;
  if (Id == 0 && FGroups.empty()) {
    FOpen = TOpen::Pass;
    return;
  }
  TGroup G;
  G.Id = Id;
  G.Key = Key;
  G.Answered = Id == 0;
  G.Deadline = NowMs + FAnswerWaitMs;
  FOpen = TOpen::Group;
  Hold(std::move(G));
}

void TSdlImeRouter::Input(const SDL_Event& E) {
  using namespace sdlimerouter;
  // SDL sends a key's events right after its X event: a key-down or key-up, then for a press
  // the text it types. Anything else ends the key's events.
  bool Fits = false;
  if (FOpen != TOpen::Closed) {
    if (E.type == SDL_KEYUP) Fits = FOpenKey.Release && !FOpenKeySeen;
    else if (E.type == SDL_KEYDOWN) Fits = !FOpenKey.Release && !FOpenKeySeen && !FOpenTextSeen;
    else if (E.type == SDL_TEXTINPUT) Fits = !FOpenKey.Release;
  }
  if (!Fits) {
    FOpen = TOpen::Closed;
    if (FGroups.empty()) {
      Emit(E);
      return;
    }
    TGroup G;
    G.Own.push_back(E);
    Hold(std::move(G));
    return;
  }
  if (IsKey(E)) {
    FOpenKeySeen = true;
    FKeysSeen[FOpenKey.Keycode] = E.key.keysym;
  } else {
    FOpenTextSeen = true;
  }
  switch (FOpen) {
    case TOpen::Pass: Emit(E); break;
    case TOpen::Drop: break;
    case TOpen::Group: {
      TGroup& G = FGroups.back();
      // Once the input method handed the key back, the rest of it goes with what it handed.
      (G.OwnGiven ? G.Said : G.Own).push_back(E);
      Release();
      break;
    }
    case TOpen::Closed: break;
  }
}

TSdlImeRouter::TGroup* TSdlImeRouter::FirstWaiting() {
  for (TGroup& G : FGroups)
    if (!G.Answered) return &G;
  return nullptr;
}

void TSdlImeRouter::Answer(const TImeAnswer& A) {
  std::vector<SDL_Event> Made;
  TGroup* G = FirstWaiting();
  switch (A.Kind) {
    case TImeAnswer::Ready: FStalled = false; return;
    case TImeAnswer::Reply:
      FStalled = false;
      for (TGroup& W : FGroups)
        if (W.Id == A.Id && !W.Answered) {
          W.Answered = true;
          W.Taken = A.Taken;
          break;
        }
      break;
    case TImeAnswer::Commit:
      // What the input method says comes before the key it has not answered yet: it said it
      // while handling that key (or one before it, already answered).
      if (!FActive) return;
      MadeText(A.Text, Made);
      break;
    case TImeAnswer::Forward:
      if (!FActive) return;
      // The key it was asked about, handed back: SDL's own events for it (with the text the
      // layout and Compose made); any other key is made from what the input method names.
      if (G && !G->OwnGiven && G->Key.Keycode == A.Key.Keycode && G->Key.Release == A.Key.Release) {
        G->OwnGiven = true;
        Made = G->Own;
      } else {
        MadeKey(A.Key, Made);
      }
      break;
    case TImeAnswer::Lost:
      FStalled = false;
      for (TGroup& W : FGroups)
        if (!W.Answered) {
          W.Answered = true;
          W.Taken = false;
        }
      break;
  }
  if (!Made.empty()) {
    if (G)
      G->Said.insert(G->Said.end(), Made.begin(), Made.end());
    else
      for (const SDL_Event& E : Made) Emit(E);
  }
  Release();
}

void TSdlImeRouter::Pump(uint64_t NowMs) {
  FAnswers.clear();
  FLink.TakeAnswers(FAnswers);
  for (const TImeAnswer& A : FAnswers) Answer(A);
  bool RanOut = false;
  for (const TGroup& G : FGroups) RanOut |= !G.Answered && G.Deadline <= NowMs;
  if (RanOut)
    StopWaiting("The input method did not answer a key within " + std::to_string(FAnswerWaitMs) +
                " ms: the key went on as a key, and keys pass it by until it answers again");
}

void TSdlImeRouter::Hold(TGroup G) {
  FGroups.push_back(std::move(G));
  if (FGroups.size() > HeldMost)
    StopWaiting("The input method held back more than " + std::to_string(HeldMost) +
                " keys and events: they went on as keys, and keys pass it by until it answers again");
}

void TSdlImeRouter::StopWaiting(const std::string& Why) {
  // Each of the next keys would wait as long: they pass the input method by until it answers.
  for (TGroup& G : FGroups)
    if (!G.Answered) {
      G.Answered = true;
      G.Taken = false;
      FLink.Abandon(G.Id);
    }
  FStalled = true;
  if (!FStallLogged) {
    FStallLogged = true;
    GetLog()->Log(FromUtf8(Why));
  }
  Release();
}

int32_t TSdlImeRouter::WaitMs(uint64_t NowMs) const {
  int64_t Least = -1;
  for (const TGroup& G : FGroups) {
    if (G.Answered) continue;
    const int64_t Left = G.Deadline > NowMs ? static_cast<int64_t>(G.Deadline - NowMs) : 0;
    if (Least < 0 || Left < Least) Least = Left;
  }
  return static_cast<int32_t>(std::min<int64_t>(Least, INT32_MAX));
}

void TSdlImeRouter::Release() {
  while (!FGroups.empty() && FGroups.front().Answered) {
    TGroup G = std::move(FGroups.front());
    FGroups.pop_front();
    const bool GivesOwn = !G.Taken && !G.OwnGiven;
    // SDL's further events for the key, if the group was still taking them, follow its fate.
    if (FGroups.empty() && FOpen == TOpen::Group) FOpen = GivesOwn || G.OwnGiven ? TOpen::Pass : TOpen::Drop;
    for (const SDL_Event& E : G.Said) Emit(E);
    if (GivesOwn)
      for (const SDL_Event& E : G.Own) Emit(E);
  }
}

void TSdlImeRouter::Emit(const SDL_Event& E) { FEmit(E); }

void TSdlImeRouter::MadeKey(const TImeKey& Key, std::vector<SDL_Event>& Out) const {
  using namespace sdlimerouter;
  // Its SDL key when the key code was seen before (a key never pressed has no key message).
  if (auto It = FKeysSeen.find(Key.Keycode); It != FKeysSeen.end()) {
    SDL_Event E{};
    E.type = Key.Release ? SDL_KEYUP : SDL_KEYDOWN;
    E.key.windowID = FWindowId;
    E.key.state = Key.Release ? SDL_RELEASED : SDL_PRESSED;
    E.key.keysym = It->second;
    E.key.keysym.mod = SdlModOfX11State(Key.State);
    Out.push_back(E);
  }
  // The text it types, as SDL gives it: none for control characters or with Ctrl.
  if (Key.Release || (Key.State & X11Control)) return;
  char Utf8[16] = {};
  if (xkb_keysym_to_utf8(Key.Keysym, Utf8, sizeof Utf8) <= 1) return;
  const auto First = static_cast<unsigned char>(Utf8[0]);
  if (First < 0x20 || First == 0x7F) return;
  MadeText(Utf8, Out);
}

void TSdlImeRouter::MadeText(const std::string& Utf8, std::vector<SDL_Event>& Out) const {
  // Pieces as SDL's text events hold them, never splitting a character.
  constexpr size_t Most = SDL_TEXTINPUTEVENT_TEXT_SIZE - 1;
  size_t At = 0;
  while (At < Utf8.size()) {
    size_t End = std::min(Utf8.size(), At + Most);
    if (End < Utf8.size())
      while (End > At && (static_cast<unsigned char>(Utf8[End]) & 0xC0) == 0x80) --End;
    if (End == At) break;  // no character boundary within a piece: not UTF-8
    SDL_Event E{};
    E.type = SDL_TEXTINPUT;
    E.text.windowID = FWindowId;
    std::copy(Utf8.begin() + At, Utf8.begin() + End, E.text.text);
    Out.push_back(E);
    At = End;
  }
}
