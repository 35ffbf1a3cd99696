// The key routing between SDL's events and an input method, with engines played by a fake link:
// what reaches the program, in which order, for engines that take keys and commit, that commit
// and hand keys back (as ibus-hangul does), that take nothing, that do not answer in time, and
// whose connection is lost.
#include "appframe/wnd/sdl/SdlImeRouter.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {
namespace sdlimeroutertest {

constexpr Uint32 FieldWindow = 3;
constexpr uint32_t WaitMs = 2000;
constexpr uint32_t X11Shift = 1, X11Control = 4;

// A key of a US layout under the evdev key codes: its X11 key symbol and key code, SDL's scan
// code and key code, and the text SDL gives with it.
struct TKey {
  const char* Name;
  uint32_t Keysym;
  uint32_t Keycode;
  SDL_Scancode Scancode;
  SDL_Keycode Sym;
  const char* Text;
};
const TKey KeyA{"a", 'a', 38, SDL_SCANCODE_A, SDLK_a, "a"};
const TKey KeyB{"b", 'b', 56, SDL_SCANCODE_B, SDLK_b, "b"};
const TKey KeyG{"g", 'g', 42, SDL_SCANCODE_G, SDLK_g, "g"};
const TKey KeyK{"k", 'k', 45, SDL_SCANCODE_K, SDLK_k, "k"};
const TKey KeyS{"s", 's', 39, SDL_SCANCODE_S, SDLK_s, "s"};
const TKey KeyQ{"q", 'q', 24, SDL_SCANCODE_Q, SDLK_q, "q"};
const TKey Space{"Space", ' ', 65, SDL_SCANCODE_SPACE, SDLK_SPACE, " "};
const TKey Return{"Return", 0xFF0D, 36, SDL_SCANCODE_RETURN, SDLK_RETURN, ""};
const TKey Backspace{"Backspace", 0xFF08, 22, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, ""};
const TKey Tab{"Tab", 0xFF09, 23, SDL_SCANCODE_TAB, SDLK_TAB, ""};
const TKey Escape{"Esc", 0xFF1B, 9, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, ""};
const TKey Left{"Left", 0xFF51, 113, SDL_SCANCODE_LEFT, SDLK_LEFT, ""};
const std::vector<const TKey*> AllKeys{&KeyA, &KeyB, &KeyG, &KeyK, &KeyS, &KeyQ,
                                       &Space, &Return, &Backspace, &Tab, &Escape, &Left};

const TKey* KeyOfScancode(SDL_Scancode Scancode) {
  for (const TKey* K : AllKeys)
    if (K->Scancode == Scancode) return K;
  return nullptr;
}

bool IsLetter(const TImeKey& K) { return K.Keysym >= 'a' && K.Keysym <= 'z'; }

// An engine: what it says about each key it is given, as answers the router takes at its next
// pump (IBus answers on its own connection, after SDL's events for the key are in).
class TFakeEngine : public TImeLink {
 public:
  using TBehaviour = std::function<void(TFakeEngine&, const TImeKey&, uint32_t Id)>;
  explicit TFakeEngine(TBehaviour Behaviour) : FBehaviour(std::move(Behaviour)) {}

  uint32_t SendKey(const TImeKey& Key) override {
    if (Gone) return 0;
    Sent.push_back(Key);
    FBehaviour(*this, Key, ++FLastId);
    return FLastId;
  }
  void Abandon(uint32_t Id) override { Abandoned.push_back(Id); }
  void TakeAnswers(std::vector<TImeAnswer>& Out) override {
    Out.insert(Out.end(), Pending.begin(), Pending.end());
    Pending.clear();
  }

  void Reply(uint32_t Id, bool Taken) {
    TImeAnswer A;
    A.Kind = TImeAnswer::Reply;
    A.Id = Id;
    A.Taken = Taken;
    Pending.push_back(A);
  }
  void Commit(const std::string& Text) {
    TImeAnswer A;
    A.Kind = TImeAnswer::Commit;
    A.Text = Text;
    Pending.push_back(A);
  }
  void Forward(const TImeKey& Key) {
    TImeAnswer A;
    A.Kind = TImeAnswer::Forward;
    A.Key = Key;
    Pending.push_back(A);
  }
  void Lose() {
    TImeAnswer A;
    A.Kind = TImeAnswer::Lost;
    A.Text = "gone";
    Pending.push_back(A);
    Gone = true;
  }

  std::vector<TImeAnswer> Pending;
  std::vector<TImeKey> Sent;
  std::vector<uint32_t> Abandoned;
  std::string Composing;
  bool Gone = false;

 private:
  TBehaviour FBehaviour;
  uint32_t FLastId = 0;
};

// Takes letters into its composition and commits it, converted, on Space (pinyin); a key it
// has no use for while nothing is composed it does not take.
void Converting(TFakeEngine& E, const TImeKey& K, uint32_t Id) {
  const bool Composing = !E.Composing.empty();
  if (K.Release) {
    E.Reply(Id, IsLetter(K) || (K.Keysym == ' ' && Composing));
    return;
  }
  if (IsLetter(K)) {
    E.Composing += static_cast<char>(K.Keysym);
    E.Reply(Id, true);
  } else if (K.Keysym == ' ' && Composing) {
    E.Commit(E.Composing == "ab" ? "\xE5\x95\x8A" : E.Composing);  // 啊
    E.Composing.clear();
    E.Reply(Id, true);
  } else {
    E.Reply(Id, false);
  }
}

// Answers every key as taken: letters go into its syllable; any other key commits the syllable
// and is handed back after it, as are all releases (ibus-hangul with its event forwarding).
void Forwarding(TFakeEngine& E, const TImeKey& K, uint32_t Id) {
  if (K.Release) {
    E.Forward(K);
  } else if (IsLetter(K) && !(K.State & X11Control)) {
    E.Composing += static_cast<char>(K.Keysym);
  } else {
    if (!E.Composing.empty()) E.Commit(E.Composing == "gks" ? "\xED\x95\x9C" : E.Composing);  // 한
    E.Composing.clear();
    E.Forward(K);
  }
  E.Reply(Id, true);
}

void TakesNothing(TFakeEngine& E, const TImeKey&, uint32_t Id) { E.Reply(Id, false); }
void NeverAnswers(TFakeEngine&, const TImeKey&, uint32_t) {}
// Answers the first key (not taken); its connection is lost at the second.
void LostAtTheSecondKey(TFakeEngine& E, const TImeKey&, uint32_t Id) {
  if (Id == 1) E.Reply(Id, false);
  else E.Lose();
}
// Takes q and hands back b, a key of its own making.
void TurnsQIntoB(TFakeEngine& E, const TImeKey& K, uint32_t Id) {
  if (K.Keysym == 'q') {
    E.Forward({KeyB.Keysym, KeyB.Keycode, K.State, K.Release});
    E.Reply(Id, true);
  } else {
    E.Reply(Id, false);
  }
}

// SDL's events for one X key event, as the x11 driver sends them: the key's, then the text it
// types (a press of a key with text, without Ctrl).
std::vector<SDL_Event> SdlEventsOf(const TKey& K, bool Down, uint32_t State) {
  std::vector<SDL_Event> Out;
  SDL_Event E{};
  E.type = Down ? SDL_KEYDOWN : SDL_KEYUP;
  E.key.windowID = FieldWindow;
  E.key.state = Down ? SDL_PRESSED : SDL_RELEASED;
  E.key.keysym.scancode = K.Scancode;
  E.key.keysym.sym = K.Sym;
  E.key.keysym.mod = SdlModOfX11State(State);
  Out.push_back(E);
  if (Down && *K.Text && !(State & X11Control)) {
    SDL_Event T{};
    T.type = SDL_TEXTINPUT;
    T.text.windowID = FieldWindow;
    std::strcpy(T.text.text, (State & X11Shift) ? std::string(1, static_cast<char>(std::toupper(*K.Text))).c_str() : K.Text);
    Out.push_back(T);
  }
  return Out;
}

// What the program gets, one word each: "+Return" a key down, "-Return" a key up, 'text',
// "click".
std::string Word(const SDL_Event& E) {
  switch (E.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const TKey* K = KeyOfScancode(E.key.keysym.scancode);
      return (E.type == SDL_KEYDOWN ? "+" : "-") + std::string(K ? K->Name : "?") +
             ((E.key.keysym.mod & KMOD_SHIFT) ? "(Shift)" : "");
    }
    case SDL_TEXTINPUT: return "'" + std::string(E.text.text) + "'";
    case SDL_MOUSEBUTTONDOWN: return "click";
    default: return "?";
  }
}

// A typing session: keys typed into the field, the time, and what the program got.
struct TSession {
  explicit TSession(TFakeEngine::TBehaviour B)
      : Engine(std::move(B)), Router(Engine, [this](const SDL_Event& E) { Got.push_back(Word(E)); }, WaitMs) {
    Router.SetActive(true, FieldWindow);
  }
  // One X key event and SDL's events for it.
  void Key(const TKey& K, bool Down, uint32_t State = 0) {
    Router.KeyArrives({K.Keysym, K.Keycode, State, !Down}, true, Now);
    for (const SDL_Event& E : SdlEventsOf(K, Down, State)) Router.Input(E);
  }
  // Keys pressed and released one after the other.
  void Type(std::initializer_list<const TKey*> Keys) {
    for (const TKey* K : Keys) {
      Key(*K, true);
      Key(*K, false);
    }
  }
  void Click() {
    SDL_Event E{};
    E.type = SDL_MOUSEBUTTONDOWN;
    Router.Input(E);
  }
  void Pump() { Router.Pump(Now); }

  TFakeEngine Engine;
  std::vector<std::string> Got;
  uint64_t Now = 1000;
  TSdlImeRouter Router;
};

using Words = std::vector<std::string>;

}  // namespace sdlimeroutertest
}  // namespace

using namespace sdlimeroutertest;

// Each row types keys into the field with the engine's answers arriving after SDL's events for
// all of them (keys typed ahead of a busy input method), then once more with each key answered
// before the next is typed: the program gets the same words, in the same order.
TEST(SdlImeRouter, KeysTheEngineDoesNotUseReachTheFieldAfterWhatItCommits) {
  const struct {
    const char* Name;
    TFakeEngine::TBehaviour Engine;
    std::vector<const TKey*> Keys;
    Words Expected;
  } Cases[] = {
      {"an engine that takes letters and commits on Space: the converted text, then the keys it does not use",
       Converting,
       {&KeyA, &KeyB, &Space, &Return},
       {"'\xE5\x95\x8A'", "-Space", "+Return", "-Return"}},
      {"an engine that hands keys back: the syllable it commits, then Return and its release",
       Forwarding,
       {&KeyG, &KeyK, &KeyS, &Return},
       {"-g", "-k", "-s", "'\xED\x95\x9C'", "+Return", "-Return"}},
      {"an engine that hands keys back, nothing composed: Return, Esc, Tab, Left and Backspace as keys",
       Forwarding,
       {&Return, &Escape, &Tab, &Left, &Backspace},
       {"+Return", "-Return", "+Esc", "-Esc", "+Tab", "-Tab", "+Left", "-Left", "+Backspace", "-Backspace"}},
      {"an engine that hands keys back: the layout's text of a key it hands back comes with it",
       Forwarding,
       {&KeyG, &Space},
       {"-g", "'g'", "+Space", "' '", "-Space"}},
      {"an engine that takes nothing: each key with its text",
       TakesNothing,
       {&KeyA, &Return},
       {"+a", "'a'", "-a", "+Return", "-Return"}},
      {"an engine that hands back a key of its own making: that key, with the text its symbol makes",
       TurnsQIntoB,
       {&KeyB, &KeyQ},
       {"+b", "'b'", "-b", "+b", "'b'", "-b"}},
  };
  for (const auto& C : Cases) {
    for (const bool AnsweredAtOnce : {false, true}) {
      TSession S(C.Engine);
      for (const TKey* K : C.Keys) {
        S.Type({K});
        if (AnsweredAtOnce) S.Pump();
      }
      S.Pump();
      EXPECT_EQ(S.Got, C.Expected) << C.Name << (AnsweredAtOnce ? " (each key answered at once)" : "");
      EXPECT_EQ(S.Engine.Sent.size(), 2 * C.Keys.size()) << C.Name << ": every press and release goes to it";
      EXPECT_EQ(S.Router.WaitMs(S.Now), -1) << C.Name << ": a key still waits";
    }
  }
}

TEST(SdlImeRouter, EventsAfterAHeldKeyWaitForItAndKeysOfOtherWindowsPassTheEngineBy) {
  TSession S(Forwarding);
  S.Type({&KeyG, &KeyK, &KeyS});
  S.Key(Return, true);
  S.Click();  // the click on the box's button comes after the Return typed before it
  EXPECT_EQ(S.Got, Words{}) << "nothing goes on before the engine answered";
  EXPECT_EQ(S.Router.WaitMs(S.Now), static_cast<int32_t>(WaitMs));
  S.Pump();
  EXPECT_EQ(S.Got, (Words{"-g", "-k", "-s", "'\xED\x95\x9C'", "+Return", "click"}));
  // A key typed into another window (a key code 0: a character X11's own input method
  // composed) is not the engine's.
  S.Got.clear();
  const size_t Sent = S.Engine.Sent.size();
  S.Router.KeyArrives({'x', 53, 0, false}, false, S.Now);
  S.Router.KeyArrives({0xE9, 0, 0, false}, true, S.Now);
  EXPECT_EQ(S.Engine.Sent.size(), Sent);
}

TEST(SdlImeRouter, AnEngineThatDoesNotAnswerInTimeOrIsLostLetsTheKeysGoOnAsKeys) {
  {
    TSession S(NeverAnswers);
    S.Type({&KeyA});
    S.Now += WaitMs - 1;
    S.Pump();
    EXPECT_EQ(S.Got, Words{}) << "let go before its time";
    EXPECT_EQ(S.Router.WaitMs(S.Now), 1);
    S.Now += 1;
    S.Pump();
    EXPECT_EQ(S.Got, (Words{"+a", "'a'", "-a"}));
    EXPECT_EQ(S.Engine.Abandoned, (std::vector<uint32_t>{1, 2}));
    // Until it answers again, keys pass it by instead of each waiting as long.
    S.Type({&KeyB});
    EXPECT_EQ(S.Got, (Words{"+a", "'a'", "-a", "+b", "'b'", "-b"}));
    EXPECT_EQ(S.Engine.Sent.size(), 2u);
    // A late answer says it is back: the next key is its again.
    S.Engine.Reply(1, true);
    S.Pump();
    S.Type({&KeyS});
    EXPECT_EQ(S.Engine.Sent.size(), 4u);
  }
  {
    // Too much held behind a key not yet answered: it goes on as a key before its time, with
    // all held after it in order.
    TSession S(NeverAnswers);
    S.Type({&KeyA});  // its press and its release wait
    for (size_t I = 2; I < TSdlImeRouter::HeldMost; ++I) S.Click();
    EXPECT_EQ(S.Got, Words{}) << "let go before the most were held";
    S.Click();
    ASSERT_EQ(S.Got.size(), 3 + TSdlImeRouter::HeldMost - 1);
    EXPECT_EQ(S.Got[0], "+a");
    EXPECT_EQ(S.Got[1], "'a'");
    EXPECT_EQ(S.Got[2], "-a");
    EXPECT_EQ(S.Got.back(), "click");
    EXPECT_EQ(S.Router.WaitMs(S.Now), -1);
  }
  {
    TSession S(LostAtTheSecondKey);
    S.Type({&KeyA, &KeyB});  // a's release is the second key, whose answer is the loss
    S.Pump();
    EXPECT_EQ(S.Got, (Words{"+a", "'a'", "-a", "+b", "'b'", "-b"}));
    EXPECT_EQ(S.Router.WaitMs(S.Now), -1);
  }
}

TEST(SdlImeRouter, TextInputStoppedLetsHeldKeysGoWithoutTheirTextAndDropsLaterAnswers) {
  TSession S(NeverAnswers);
  S.Type({&KeyA});
  S.Key(Return, true);
  S.Router.SetActive(false, 0);
  EXPECT_EQ(S.Got, (Words{"+a", "-a", "+Return"})) << "the field has gone: its text with it";
  EXPECT_EQ(S.Engine.Abandoned.size(), 3u);
  S.Engine.Commit("late");
  S.Engine.Forward({Return.Keysym, Return.Keycode, 0, false});
  S.Pump();
  S.Type({&KeyB});
  EXPECT_EQ(S.Got, (Words{"+a", "-a", "+Return", "+b", "'b'", "-b"}));
  EXPECT_EQ(S.Engine.Sent.size(), 3u) << "a key typed with text input stopped went to the engine";
}

// A text longer than one SDL text event is cut into pieces that each hold whole characters.
TEST(SdlImeRouter, ALongCommitComesInWholeCharacters) {
  TSession S(TakesNothing);
  std::string Long;
  for (int I = 0; I < 20; ++I) Long += "\xED\x95\x9C";  // 60 bytes of three-byte characters
  S.Engine.Commit(Long);
  S.Pump();
  std::string Joined;
  for (const std::string& W : S.Got) {
    const std::string Piece = W.substr(1, W.size() - 2);
    EXPECT_LT(Piece.size(), static_cast<size_t>(SDL_TEXTINPUTEVENT_TEXT_SIZE));
    EXPECT_EQ(Piece.size() % 3, 0u) << Piece.size();
    Joined += Piece;
  }
  EXPECT_EQ(Joined, Long);
}
