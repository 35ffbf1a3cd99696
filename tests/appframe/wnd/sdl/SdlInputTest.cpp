// The conversion of SDL's input events into the backend's input messages, from event records
// the tests make (no display), and the SDL backend carrying them into its queue (offscreen).
#include "appframe/wnd/sdl/SdlInput.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "appframe/wnd/Platform.h"
#include "appframe/wnd/VirtualKeys.h"
#include "appframe/wnd/WndMessages.h"

namespace {
namespace sdlinputtest {

// The converter is handed the window's handle by its caller, so any number will do here; the tests
// check that it comes back in the messages.
constexpr TWindowHandle TestWindow = 7;

// Mod is the modifier state stored in the key event itself, as it was when the key was struck. It
// is separate from the current state that Convert takes. The window's id stays 0, so a test that
// sends the event through the backend must set it.
SDL_Event KeyEvent(bool Down, SDL_Scancode Scancode, SDL_Keycode Sym, uint16_t Mod, uint8_t Repeat = 0) {
  SDL_Event E{};
  E.type = Down ? SDL_KEYDOWN : SDL_KEYUP;
  E.key.state = Down ? SDL_PRESSED : SDL_RELEASED;
  E.key.repeat = Repeat;
  E.key.keysym.scancode = Scancode;
  E.key.keysym.sym = Sym;
  E.key.keysym.mod = Mod;
  return E;
}

// Clicks is SDL's running count within one series of quick clicks, from which the converter tells
// a double click from a single one.
SDL_Event ButtonEvent(bool Down, uint8_t Button, uint8_t Clicks, int32_t X, int32_t Y) {
  SDL_Event E{};
  E.type = Down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  E.button.button = Button;
  E.button.state = Down ? SDL_PRESSED : SDL_RELEASED;
  E.button.clicks = Clicks;
  E.button.x = X;
  E.button.y = Y;
  return E;
}

// Out is new at each call, so a test sees only this event's messages, while the converter is the
// caller's and keeps its state from one event to the next. ModState stands for SDL's modifiers at
// the moment the event is taken, which may differ from those in the event.
std::vector<TWndMsg> Convert(TSdlInputConverter& C, const SDL_Event& E, SDL_Keymod ModState = KMOD_NONE) {
  std::vector<TWndMsg> Out;
  C.Convert(E, TestWindow, ModState, Out);
  return Out;
}

// Only the message and its WParam are compared; tests that care about the window or the LParam
// bits look at them separately.
struct TExpectedMsg {
  uint32_t Msg;
  intptr_t WParam;
  friend bool operator==(const TExpectedMsg&, const TExpectedMsg&) = default;
};

std::vector<TExpectedMsg> MsgsOf(const std::vector<TWndMsg>& Msgs) {
  std::vector<TExpectedMsg> R;
  for (const TWndMsg& M : Msgs) R.push_back({M.Msg, M.WParam});
  return R;
}

// GoogleTest finds this by the argument's type, so it has to stay in the namespace of
// TExpectedMsg. The message is printed in hexadecimal and the WParam in decimal.
void PrintTo(const TExpectedMsg& M, std::ostream* Os) { *Os << "{0x" << std::hex << M.Msg << ", " << std::dec << M.WParam << "}"; }

}  // namespace sdlinputtest
}  // namespace

using sdlinputtest::TExpectedMsg;

// The rows fix how a key is named. A Latin letter of the layout wins over the place: the Q place
// giving "a" is 'A'. A Cyrillic letter falls back to the place. Punctuation in a letter's place
// takes its own key code or, like the exclamation mark, none, but never the letter's. A digit key
// keeps its digit even where the layout gives an ampersand.
TEST(SdlInput, KeyDownsGiveVirtualKeysAndTheControlCharactersSdlSendsNoTextFor) {
  const struct {
    const char* Name;
    SDL_Scancode Scancode;
    SDL_Keycode Sym;
    uint16_t Mod;
    // The whole sequence, in order: the key first, then the character if the key makes one that
    // SDL sends no text for. Ctrl with a letter gives the letter's place in the alphabet, so
    // Ctrl+C is 3 and Ctrl+Z is 26, with or without Shift. A plain letter has no character here,
    // since its text comes as an event of its own.
    std::vector<TExpectedMsg> Expected;
    // The Alt bit is not the same as a system message: Ctrl+Alt+A has the bit set but comes as a
    // plain wmKeyDown.
    bool AltBit;
  } Cases[] = {
      {"letter", SDL_SCANCODE_A, SDLK_a, KMOD_NONE, {{wmKeyDown, 'A'}}, false},
      {"Cyrillic layout's letter", SDL_SCANCODE_A, 0x0444, KMOD_NONE, {{wmKeyDown, 'A'}}, false},
      {"layout's letter on another key", SDL_SCANCODE_Q, SDLK_a, KMOD_NONE, {{wmKeyDown, 'A'}}, false},
      {"AZERTY's comma in the US M place is no M", SDL_SCANCODE_M, SDLK_COMMA, KMOD_NONE, {{wmKeyDown, vkOemComma}}, false},
      {"a semicolon in the US Q place is no Q", SDL_SCANCODE_Q, SDLK_SEMICOLON, KMOD_NONE, {{wmKeyDown, vkOem1}}, false},
      {"an exclamation mark in a letter's place is no key", SDL_SCANCODE_B, SDLK_EXCLAIM, KMOD_NONE, {}, false},
      {"digit", SDL_SCANCODE_1, SDLK_1, KMOD_NONE, {{wmKeyDown, '1'}}, false},
      {"digit of a layout without digits there", SDL_SCANCODE_1, SDLK_AMPERSAND, KMOD_NONE, {{wmKeyDown, '1'}}, false},
      {"F13", SDL_SCANCODE_F13, SDLK_F13, KMOD_NONE, {{wmKeyDown, 124}}, false},
      {"keypad 1, Num Lock on", SDL_SCANCODE_KP_1, SDLK_KP_1, KMOD_NUM, {{wmKeyDown, vkNumpad0 + 1}}, false},
      {"keypad 1, Num Lock off", SDL_SCANCODE_KP_1, SDLK_KP_1, KMOD_NONE, {{wmKeyDown, vkEnd}}, false},
      {"keypad 5, Num Lock off", SDL_SCANCODE_KP_5, SDLK_KP_5, KMOD_NONE, {{wmKeyDown, vkClear}}, false},
      {"keypad point, Num Lock on", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, KMOD_NUM, {{wmKeyDown, 110}}, false},
      {"keypad point, Num Lock off", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, KMOD_NONE, {{wmKeyDown, vkDelete}}, false},
      {"right Shift", SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, KMOD_RSHIFT, {{wmKeyDown, vkShift}}, false},
      {"right Ctrl", SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL, {{wmKeyDown, vkControl}}, false},
      {"menu key", SDL_SCANCODE_APPLICATION, SDLK_APPLICATION, KMOD_NONE, {{wmKeyDown, vkApps}}, false},
      {"grave by position", SDL_SCANCODE_GRAVE, SDLK_CARET, KMOD_NONE, {{wmKeyDown, 192}}, false},
      {"semicolon", SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, KMOD_NONE, {{wmKeyDown, 186}}, false},
      {"left bracket", SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, KMOD_NONE, {{wmKeyDown, 219}}, false},
      {"page down", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, KMOD_NONE, {{wmKeyDown, vkNext}}, false},
      {"AltGr is neither Ctrl nor Alt", SDL_SCANCODE_RALT, SDLK_MODE, KMOD_MODE, {{wmKeyDown, vkMenu}}, false},
      {"letter with AltGr", SDL_SCANCODE_Q, SDLK_q, KMOD_MODE, {{wmKeyDown, 'Q'}}, false},
      {"Alt", SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT, {{wmSysKeyDown, vkMenu}}, true},
      {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, {{wmKeyDown, 13}, {wmChar, 13}}, false},
      {"keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NUM, {{wmKeyDown, 13}, {wmChar, 13}}, false},
      {"Ctrl+Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LCTRL, {{wmKeyDown, 13}, {wmChar, 10}}, false},
      {"Ctrl+C", SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL, {{wmKeyDown, 'C'}, {wmChar, 3}}, false},
      {"Ctrl+Shift+Z", SDL_SCANCODE_Z, SDLK_z, KMOD_RCTRL | KMOD_LSHIFT, {{wmKeyDown, 'Z'}, {wmChar, 26}}, false},
      {"Ctrl+Alt+A makes no character", SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL | KMOD_LALT, {{wmKeyDown, 'A'}}, true},
      {"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_NONE, {{wmKeyDown, 8}, {wmChar, 8}}, false},
      {"Ctrl+Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_LCTRL, {{wmKeyDown, 8}, {wmChar, 127}}, false},
      {"Alt+Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_LALT, {{wmSysKeyDown, 8}, {wmSysChar, 8}}, true},
      {"Tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_NONE, {{wmKeyDown, 9}, {wmChar, 9}}, false},
      {"Ctrl+Tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LCTRL, {{wmKeyDown, 9}, {wmChar, 9}}, false},
      {"Shift+Tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT, {{wmKeyDown, 9}, {wmChar, 9}}, false},
      {"Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, {{wmKeyDown, 27}, {wmChar, 27}}, false},
      {"Alt+letter", SDL_SCANCODE_F, SDLK_f, KMOD_LALT, {{wmSysKeyDown, 'F'}}, true},
      {"a key without a code", SDL_SCANCODE_CALCULATOR, SDLK_CALCULATOR, KMOD_NONE, {}, false},
      {"Pause", SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_NONE, {{wmKeyDown, vkPause}}, false},
      {"browser back", SDL_SCANCODE_AC_BACK, SDLK_AC_BACK, KMOD_NONE, {{wmKeyDown, 166}}, false},
      {"browser forward", SDL_SCANCODE_AC_FORWARD, SDLK_AC_FORWARD, KMOD_NONE, {{wmKeyDown, 167}}, false},
      {"media next track", SDL_SCANCODE_AUDIONEXT, SDLK_AUDIONEXT, KMOD_NONE, {{wmKeyDown, 176}}, false},
      {"media previous track", SDL_SCANCODE_AUDIOPREV, SDLK_AUDIOPREV, KMOD_NONE, {{wmKeyDown, 177}}, false},
      {"media stop", SDL_SCANCODE_AUDIOSTOP, SDLK_AUDIOSTOP, KMOD_NONE, {{wmKeyDown, 178}}, false},
      {"media play/pause", SDL_SCANCODE_AUDIOPLAY, SDLK_AUDIOPLAY, KMOD_NONE, {{wmKeyDown, 179}}, false},
  };
  for (const auto& C : Cases) {
    // A converter for each row, so that no key still held from the row before can change the
    // result.
    TSdlInputConverter Conv;
    const std::vector<TWndMsg> Out = sdlinputtest::Convert(Conv, sdlinputtest::KeyEvent(true, C.Scancode, C.Sym, C.Mod));
    EXPECT_EQ(sdlinputtest::MsgsOf(Out), C.Expected) << C.Name;
    // Rows that expect no message pass through here unchecked; the comparison above has already
    // settled them.
    for (const TWndMsg& M : Out) {
      EXPECT_EQ(M.Window, sdlinputtest::TestWindow) << C.Name;
      EXPECT_EQ((M.LParam & kfAltDown) != 0, C.AltBit) << C.Name;
      // The low 16 bits of LParam hold the repeat count, which stays 1 for each message.
      EXPECT_EQ(M.LParam & 0xFFFF, 1) << C.Name << ": repeat count";
    }
  }
}

// One converter takes all the events here, since what is tested is the state it keeps between
// them.
TEST(SdlInput, KeyStateFollowsDownsAndUps) {
  TSdlInputConverter Conv;
  using sdlinputtest::KeyEvent;
  std::vector<TWndMsg> Out = sdlinputtest::Convert(Conv, KeyEvent(true, SDL_SCANCODE_X, SDLK_x, KMOD_NONE));
  EXPECT_TRUE(Conv.IsKeyDown('X'));
  // On the first press the key was not down before, so the bit for the previous state is clear.
  EXPECT_EQ(Out[0].LParam & kfRepeat, 0);
  // A held key repeats with bit 30 set.
  Out = sdlinputtest::Convert(Conv, KeyEvent(true, SDL_SCANCODE_X, SDLK_x, KMOD_NONE, 1));
  EXPECT_NE(Out[0].LParam & kfRepeat, 0);
  Out = sdlinputtest::Convert(Conv, KeyEvent(false, SDL_SCANCODE_X, SDLK_x, KMOD_NONE));
  ASSERT_EQ(Out.size(), 1u);
  EXPECT_EQ(Out[0].Msg, wmKeyUp);
  // As in Win32, a key-up says both that the key was down before and that it is now going up.
  EXPECT_EQ(static_cast<uint32_t>(Out[0].LParam) & (kfRepeat | kfUp), kfRepeat | kfUp);
  EXPECT_FALSE(Conv.IsKeyDown('X'));
  // Releasing Alt (SDL has taken it out of the modifiers by then) is a system key-up.
  Out = sdlinputtest::Convert(Conv, KeyEvent(false, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_NONE));
  ASSERT_EQ(Out.size(), 1u);
  // No press of Alt went before in this converter and the event's modifiers are empty, so it is
  // the key itself that makes this a system message.
  EXPECT_EQ(Out[0].Msg, wmSysKeyUp);
  EXPECT_EQ(Out[0].WParam, vkMenu);
}

TEST(SdlInput, TextBecomesOneCharacterMessagePerUtf16Unit) {
  TSdlInputConverter Conv;
  SDL_Event E{};
  E.type = SDL_TEXTINPUT;
  // The three characters take two, three and four bytes in UTF-8. The last is U+1F600, which needs
  // a surrogate pair: less 0x10000 it is 0xF600, whose upper ten bits 0x3D give 0xD83D and lower
  // ten bits 0x200 give 0xDE00. So three characters make four messages.
  std::strcpy(E.text.text, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");  // é € and a character beyond U+FFFF
  EXPECT_EQ(sdlinputtest::MsgsOf(sdlinputtest::Convert(Conv, E)),
            (std::vector<TExpectedMsg>{{wmChar, 0xE9}, {wmChar, 0x20AC}, {wmChar, 0xD83D}, {wmChar, 0xDE00}}));
}

namespace {
namespace sdlinputtest {

// Utf8 must fit SDL's fixed text array together with its closing zero, as the copy does not check
// the length.
SDL_Event TextEvent(const char* Utf8) {
  SDL_Event E{};
  E.type = SDL_TEXTINPUT;
  std::strcpy(E.text.text, Utf8);
  return E;
}

// A message with whether its Alt bit is set.
struct TKeyMsg {
  uint32_t Msg;
  intptr_t WParam;
  bool Alt;
  friend bool operator==(const TKeyMsg&, const TKeyMsg&) = default;
};
// An overload for the second message type, in that type's namespace so that GoogleTest finds it,
// which also shows the Alt bit in a failure.
void PrintTo(const TKeyMsg& M, std::ostream* Os) {
  *Os << "{0x" << std::hex << M.Msg << ", " << std::dec << M.WParam << (M.Alt ? ", Alt}" : "}");
}

}  // namespace sdlinputtest
}  // namespace

// What the right Alt key, left Alt and Ctrl+Alt type and which shortcuts they make, as SDL's X11
// driver reports them: AltGr comes as KMOD_RALT on a layout whose right Alt key is
// ISO_Level3_Shift (German, French), as KMOD_MODE where it is Mode_switch; a key's text comes
// right after its key, and is taken when SDL's modifier state may already be a later key's.
TEST(SdlInput, AltGrTypesWhatTheLayoutGivesWhileAltKeepsItsShortcuts) {
  using sdlinputtest::KeyEvent;
  using sdlinputtest::TextEvent;
  using Msgs = std::vector<sdlinputtest::TKeyMsg>;
  const struct {
    const char* Name;
    // Decides how KMOD_RALT is read: as AltGr, which sets no Alt bit and makes no system message,
    // or as an ordinary Alt key. KMOD_LALT and KMOD_MODE mean the same either way.
    bool RightAltIsAltGr;
    std::vector<SDL_Event> Events;
    // Some rows make this contradict the events on purpose. The text event has no modifiers of its
    // own, so whether it belongs to Alt must come from the key event before it, not from this
    // state: "x" after Alt+X is wmSysChar even with KMOD_NONE here, and "x" after a plain X is
    // wmChar even with KMOD_LALT.
    uint16_t ModStateNow;  // SDL's modifier state as the events are taken
    // Each message with its Alt bit, in order. For Ctrl+AltGr+Q the AltGr is ignored and Ctrl
    // makes the character 17, Q being the 17th letter. Ctrl+Alt+Q makes no character, and its key
    // keeps the Alt bit.
    Msgs Expected;
  } Cases[] = {
      {"AltGr+Q on a German layout types @, with neither Alt nor a Ctrl character",
       true,
       {KeyEvent(true, SDL_SCANCODE_RALT, SDLK_RALT, KMOD_RALT), KeyEvent(true, SDL_SCANCODE_Q, SDLK_q, KMOD_RALT),
        TextEvent("@"), KeyEvent(false, SDL_SCANCODE_Q, SDLK_q, KMOD_RALT),
        KeyEvent(false, SDL_SCANCODE_RALT, SDLK_RALT, KMOD_NONE)},
       KMOD_NONE,
       {{wmKeyDown, vkMenu, false}, {wmKeyDown, 'Q', false}, {wmChar, '@', false}, {wmKeyUp, 'Q', false},
        {wmKeyUp, vkMenu, false}}},
      {"AltGr+E on a French layout types the euro sign",
       true,
       {KeyEvent(true, SDL_SCANCODE_E, SDLK_e, KMOD_RALT), TextEvent("\xE2\x82\xAC")},
       KMOD_RALT,
       {{wmKeyDown, 'E', false}, {wmChar, 0x20AC, false}}},
      {"AltGr+Shift types the layout's fourth level",
       true,
       {KeyEvent(true, SDL_SCANCODE_Q, SDLK_q, KMOD_RALT | KMOD_LSHIFT), TextEvent("\xCE\xA9")},
       KMOD_NONE,
       {{wmKeyDown, 'Q', false}, {wmChar, 0x03A9, false}}},
      {"AltGr+Enter is Enter, no full-screen switch",
       true,
       {KeyEvent(true, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_RALT)},
       KMOD_RALT,
       {{wmKeyDown, 13, false}, {wmChar, 13, false}}},
      {"Mode_switch+Q types what the layout gives",
       true,
       {KeyEvent(true, SDL_SCANCODE_Q, SDLK_q, KMOD_MODE), TextEvent("@")},
       KMOD_MODE,
       {{wmKeyDown, 'Q', false}, {wmChar, '@', false}}},
      {"left Alt+F on a layout with AltGr stays a menu shortcut",
       true,
       {KeyEvent(true, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT), KeyEvent(true, SDL_SCANCODE_F, SDLK_f, KMOD_LALT),
        TextEvent("f"), KeyEvent(false, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_NONE)},
       KMOD_NONE,
       {{wmSysKeyDown, vkMenu, true}, {wmSysKeyDown, 'F', true}, {wmSysChar, 'f', true}, {wmSysKeyUp, vkMenu, false}}},
      {"left Alt+Enter stays Alt+Enter",
       true,
       {KeyEvent(true, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT)},
       KMOD_LALT,
       {{wmSysKeyDown, 13, true}, {wmSysChar, 13, true}}},
      {"right Alt where the layout makes it Alt (US) is Alt",
       false,
       {KeyEvent(true, SDL_SCANCODE_RALT, SDLK_RALT, KMOD_RALT), KeyEvent(true, SDL_SCANCODE_F, SDLK_f, KMOD_RALT),
        TextEvent("f"), KeyEvent(false, SDL_SCANCODE_RALT, SDLK_RALT, KMOD_NONE)},
       KMOD_RALT,
       {{wmSysKeyDown, vkMenu, true}, {wmSysKeyDown, 'F', true}, {wmSysChar, 'f', true}, {wmSysKeyUp, vkMenu, false}}},
      {"Ctrl+Alt+Q types nothing and is no Ctrl+Q",
       true,
       {KeyEvent(true, SDL_SCANCODE_Q, SDLK_q, KMOD_LCTRL | KMOD_LALT)},
       KMOD_LCTRL | KMOD_LALT,
       {{wmKeyDown, 'Q', true}}},
      {"Ctrl with AltGr is Ctrl alone: Ctrl+AltGr+Q is Ctrl+Q",
       true,
       {KeyEvent(true, SDL_SCANCODE_Q, SDLK_q, KMOD_LCTRL | KMOD_RALT)},
       KMOD_LCTRL | KMOD_RALT,
       {{wmKeyDown, 'Q', false}, {wmChar, 17, false}}},
      {"a letter typed with left Alt, taken once Alt is up, is still Alt's",
       true,
       {KeyEvent(true, SDL_SCANCODE_X, SDLK_x, KMOD_LALT), TextEvent("x")},
       KMOD_NONE,
       {{wmSysKeyDown, 'X', true}, {wmSysChar, 'x', true}}},
      {"a letter typed after Alt was released is typed, though SDL still says Alt",
       true,
       {KeyEvent(false, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_NONE), KeyEvent(true, SDL_SCANCODE_X, SDLK_x, KMOD_NONE),
        TextEvent("x")},
       KMOD_LALT,
       {{wmSysKeyUp, vkMenu, false}, {wmKeyDown, 'X', false}, {wmChar, 'x', false}}},
  };
  for (const auto& C : Cases) {
    // One converter serves all events of a row, since a text event depends on the key event that
    // went before it.
    TSdlInputConverter Conv;
    // The layout's meaning of the right Alt key has to be set before the first event is converted.
    Conv.SetRightAltIsAltGr(C.RightAltIsAltGr);
    Msgs Got;
    for (const SDL_Event& E : C.Events)
      for (const TWndMsg& M : sdlinputtest::Convert(Conv, E, static_cast<SDL_Keymod>(C.ModStateNow)))
        Got.push_back({M.Msg, M.WParam, (M.LParam & kfAltDown) != 0});
    // The full sequences are compared, so a stray character message fails a row just as a missing
    // one does.
    EXPECT_EQ(Got, C.Expected) << C.Name;
  }
}

TEST(SdlInput, MouseButtonsClickCountsAndPositions) {
  using sdlinputtest::ButtonEvent;
  TSdlInputConverter Conv;
  // The click counts of one series: every second one is a double click.
  const uint32_t Expected[] = {wmLButtonDown, wmLButtonDblClk, wmLButtonDown, wmLButtonDblClk};
  // SDL counts on through a series of clicks, while Win32 knows only single and double ones:
  // counts 1 and 3 give a button down, 2 and 4 a double click.
  for (uint8_t Clicks = 1; Clicks <= 4; ++Clicks) {
    std::vector<TWndMsg> Out = sdlinputtest::Convert(Conv, ButtonEvent(true, SDL_BUTTON_LEFT, Clicks, 10, 20));
    ASSERT_EQ(Out.size(), 1u);
    EXPECT_EQ(Out[0].Msg, Expected[Clicks - 1]) << int(Clicks);
    // The flags describe the state after the event: the button just pressed is among them on the
    // way down and gone from them on the way up.
    EXPECT_EQ(Out[0].WParam, mkLButton);
    // The position is packed with y in the upper 16 bits and x in the lower.
    EXPECT_EQ(Out[0].LParam, (20 << 16) | 10);
    Out = sdlinputtest::Convert(Conv, ButtonEvent(false, SDL_BUTTON_LEFT, Clicks, 10, 20));
    EXPECT_EQ(Out[0].Msg, wmLButtonUp);
    EXPECT_EQ(Out[0].WParam, 0);
  }
  const struct {
    uint8_t Button;
    // The message for the press; the other two are reckoned from it, as Win32 numbers them in a
    // row: the release is one more and the double click two more.
    uint32_t Down;
    uint32_t Flag;
  } Buttons[] = {{SDL_BUTTON_RIGHT, wmRButtonDown, mkRButton}, {SDL_BUTTON_MIDDLE, wmMButtonDown, mkMButton}};
  for (const auto& B : Buttons) {
    std::vector<TWndMsg> Out = sdlinputtest::Convert(Conv, ButtonEvent(true, B.Button, 2, 1, 2), KMOD_LSHIFT);
    // A click count of 2 makes this the double click. SDL's mouse events carry no modifiers, so
    // Shift comes from the state given to Convert and is joined to the button's flag.
    EXPECT_EQ(sdlinputtest::MsgsOf(Out), (std::vector<TExpectedMsg>{{B.Down + 2, static_cast<intptr_t>(B.Flag | mkShift)}}));
    Out = sdlinputtest::Convert(Conv, ButtonEvent(false, B.Button, 2, 1, 2), KMOD_LCTRL);
    EXPECT_EQ(sdlinputtest::MsgsOf(Out), (std::vector<TExpectedMsg>{{B.Down + 1, mkControl}}));
  }
  // Other buttons have no message.
  EXPECT_TRUE(sdlinputtest::Convert(Conv, ButtonEvent(true, SDL_BUTTON_X1, 1, 0, 0)).empty());
  // A move carries the buttons held and a signed position.
  SDL_Event Move{};
  Move.type = SDL_MOUSEMOTION;
  Move.motion.x = -3;
  Move.motion.y = 4;
  Move.motion.state = SDL_BUTTON_LMASK | SDL_BUTTON_RMASK;
  const std::vector<TWndMsg> Out = sdlinputtest::Convert(Conv, Move);
  ASSERT_EQ(Out.size(), 1u);
  EXPECT_EQ(Out[0].Msg, wmMouseMove);
  EXPECT_EQ(Out[0].WParam, mkLButton | mkRButton);
  // Each half has to be read back as a signed 16-bit number: -3 is stored as 0xFFFD, which would
  // be 65533 if taken as unsigned. A position left of the window or above it depends on this.
  EXPECT_EQ(static_cast<int16_t>(Out[0].LParam & 0xFFFF), -3);
  EXPECT_EQ(static_cast<int16_t>((Out[0].LParam >> 16) & 0xFFFF), 4);
}

// One notch is 120 units, and parts of a notch are passed on in proportion: 0.25 gives 30. A
// flipped direction turns the sign round, so 0.5 becomes -60. 0.004 gives 0.48, which rounds to 0.
TEST(SdlInput, WheelDeltasInNotchUnitsAtThePointerPosition) {
  const struct {
    float PreciseY;
    uint32_t Direction;
    int16_t Delta;
  } Cases[] = {
      {1.0f, SDL_MOUSEWHEEL_NORMAL, 120},  {-2.0f, SDL_MOUSEWHEEL_NORMAL, -240},
      {0.25f, SDL_MOUSEWHEEL_NORMAL, 30},  {0.5f, SDL_MOUSEWHEEL_FLIPPED, -60},
      {0.004f, SDL_MOUSEWHEEL_NORMAL, 0},  // rounds to nothing: no message
  };
  for (const auto& C : Cases) {
    TSdlInputConverter Conv;
    SDL_Event E{};
    E.type = SDL_MOUSEWHEEL;
    E.wheel.preciseY = C.PreciseY;
    E.wheel.direction = C.Direction;
    E.wheel.mouseX = 33;
    E.wheel.mouseY = 44;
    const std::vector<TWndMsg> Out = sdlinputtest::Convert(Conv, E, KMOD_LCTRL);
    // A delta of 0 in the table stands for no message at all, so there is nothing further to look
    // at in such a row.
    if (C.Delta == 0) {
      EXPECT_TRUE(Out.empty());
      continue;
    }
    ASSERT_EQ(Out.size(), 1u) << C.PreciseY;
    EXPECT_EQ(Out[0].Msg, wmMouseWheel);
    // The delta is the signed upper half of WParam; the lower half holds the key flags, here Ctrl
    // from the state given to Convert.
    EXPECT_EQ(static_cast<int16_t>((Out[0].WParam >> 16) & 0xFFFF), C.Delta) << C.PreciseY;
    EXPECT_EQ(Out[0].WParam & 0xFFFF, mkControl);
    // The position comes from the pointer's coordinates in the wheel event, packed like that of
    // the other mouse messages.
    EXPECT_EQ(Out[0].LParam, (44 << 16) | 33);
  }
}

// Unlike the tests above, this one goes through the whole backend: an event pushed into SDL's
// queue has to come out as a message of the right window. The steps build on one another, from the
// window's creation to its end.
TEST(SdlInput, TheBackendQueuesInputOfItsWindowsRunsTextInputForOneAndRefusesLayeredAndDarkTitle) {
  ASSERT_EQ(InitializePlatform(TPlatformKind::Sdl), TPlatformKind::Sdl);
  TCreateWindowParams P;
  P.WindowName = u"Keys";
  P.Width = 64;
  P.Height = 48;
  const TWindowHandle W = WndAPI()->CreateWindow(P, TWndProc());
  SDL_Window* Native = nullptr;
  // The backend's handle is not SDL's window id, so the native window is looked for by its title.
  // SDL gives null for an id it does not know, and the search ends at the first match.
  for (Uint32 Id = 1; Id < 1000 && !Native; ++Id)
    if (SDL_Window* S = SDL_GetWindowFromID(Id); S && std::string(SDL_GetWindowTitle(S)) == "Keys") Native = S;
  ASSERT_NE(Native, nullptr);
  SDL_Event E = sdlinputtest::KeyEvent(true, SDL_SCANCODE_K, SDLK_k, KMOD_NONE);
  // The event must name SDL's window, as the backend finds its own handle by it; the helper leaves
  // the id at 0.
  E.key.windowID = SDL_GetWindowID(Native);
  // SDL returns 1 when the event was queued, 0 when a filter dropped it and a negative number on
  // an error.
  ASSERT_EQ(SDL_PushEvent(&E), 1);
  TWndMsg M;
  // With wmKeyDown as both ends of the range, no other waiting message can be returned in its
  // place.
  ASSERT_TRUE(WndAPI()->PeekMessage(M, wmKeyDown, wmKeyDown, true));
  EXPECT_EQ(M.Window, W);
  EXPECT_EQ(M.WParam, 'K');
  // As in Win32, a negative state means the key is down. J, which was never pressed, is the check
  // that not every key reads as down.
  EXPECT_LT(WndAPI()->GetKeyState('K'), 0);
  EXPECT_GE(WndAPI()->GetKeyState('J'), 0);
  // Text input (and with it the input method) is off until a window's text field asks for it,
  // and goes with that window.
  EXPECT_FALSE(SDL_IsTextInputActive()) << "SDL starts text input with its video";
  EXPECT_TRUE(WndAPI()->SetTextInput(W, true));
  EXPECT_TRUE(SDL_IsTextInputActive());
  // A handle that does not have the text input may give it up without an error, but that must not
  // end it for the window that does.
  EXPECT_TRUE(WndAPI()->SetTextInput(W + 1000, false));
  EXPECT_TRUE(SDL_IsTextInputActive()) << "another window's field let go";
  EXPECT_TRUE(WndAPI()->SetTextInput(W, false));
  EXPECT_FALSE(SDL_IsTextInputActive());
  // Turned on once more so that destroying the window below has a text input to end.
  EXPECT_TRUE(WndAPI()->SetTextInput(W, true));

  const uint32_t Pixel = 0x80FF0000;
  // The SDL backend offers neither layered windows nor a dark title bar and must say so with
  // false, so that callers can do without them.
  EXPECT_FALSE(WndAPI()->UpdateLayered(W, &Pixel, 1, 1, 256, false));
  EXPECT_FALSE(WndAPI()->SetDarkTitleBar(W, true));
  // The pointer can be hidden and shown again.
  const TCursorHandle Arrow = WndAPI()->SystemCursor(TSystemCursor::Arrow);
  WndAPI()->SetCursor(0);
  EXPECT_EQ(WndAPI()->GetCursor(), 0u);
  // The system's arrow may not be had under the video driver in use; its handle is then 0 and
  // there is nothing to set again.
  if (Arrow) {
    WndAPI()->SetCursor(Arrow);
    EXPECT_EQ(WndAPI()->GetCursor(), Arrow);
  }
  // The window is destroyed while its text input is still on, and SDL is asked about it before the
  // platform is shut down, so that it is the window's end alone that is seen to stop it.
  EXPECT_TRUE(WndAPI()->DestroyWindow(W));
  EXPECT_FALSE(SDL_IsTextInputActive()) << "text input outlived its window";
  FinalizePlatform();
}
