/*
 * Turns one SDL event at a time into zero or more window messages, appended to the caller's
 * vector. A key event is mapped to a virtual key by the layout's symbol or by the position table,
 * then gives a key message and sometimes a character message. Text uses the modifiers stored by
 * the key event converted before it, so events must be passed in SDL's order. The mouse branches
 * share one set of held buttons: motion replaces it, presses and releases edit it, and the wheel
 * only reads it.
 */
#include "appframe/wnd/sdl/SdlInput.h"

#include <cmath>
#include <cstring>

#include "appframe/wnd/VirtualKeys.h"
#include "appframe/wnd/WndMessages.h"
#include "foundation/TextConv.h"

namespace {
namespace sdlinput {

// One key by its position: the virtual key, and the one it gives while Num Lock is off (0:
// the same; only the keypad's digits and point differ).
struct TKeyRow {
  SDL_Scancode Scancode;
  uint16_t Vk;
  uint16_t VkNumLockOff;
};

constexpr TKeyRow KeyRows[] = {
    // Letters and digits by their US position (layouts whose keys give no ASCII letter).
    {SDL_SCANCODE_A, 'A', 0}, {SDL_SCANCODE_B, 'B', 0}, {SDL_SCANCODE_C, 'C', 0}, {SDL_SCANCODE_D, 'D', 0},
    {SDL_SCANCODE_E, 'E', 0}, {SDL_SCANCODE_F, 'F', 0}, {SDL_SCANCODE_G, 'G', 0}, {SDL_SCANCODE_H, 'H', 0},
    {SDL_SCANCODE_I, 'I', 0}, {SDL_SCANCODE_J, 'J', 0}, {SDL_SCANCODE_K, 'K', 0}, {SDL_SCANCODE_L, 'L', 0},
    {SDL_SCANCODE_M, 'M', 0}, {SDL_SCANCODE_N, 'N', 0}, {SDL_SCANCODE_O, 'O', 0}, {SDL_SCANCODE_P, 'P', 0},
    {SDL_SCANCODE_Q, 'Q', 0}, {SDL_SCANCODE_R, 'R', 0}, {SDL_SCANCODE_S, 'S', 0}, {SDL_SCANCODE_T, 'T', 0},
    {SDL_SCANCODE_U, 'U', 0}, {SDL_SCANCODE_V, 'V', 0}, {SDL_SCANCODE_W, 'W', 0}, {SDL_SCANCODE_X, 'X', 0},
    {SDL_SCANCODE_Y, 'Y', 0}, {SDL_SCANCODE_Z, 'Z', 0},
    {SDL_SCANCODE_1, '1', 0}, {SDL_SCANCODE_2, '2', 0}, {SDL_SCANCODE_3, '3', 0}, {SDL_SCANCODE_4, '4', 0},
    {SDL_SCANCODE_5, '5', 0}, {SDL_SCANCODE_6, '6', 0}, {SDL_SCANCODE_7, '7', 0}, {SDL_SCANCODE_8, '8', 0},
    {SDL_SCANCODE_9, '9', 0}, {SDL_SCANCODE_0, '0', 0},
    // Punctuation by its US position.
    {SDL_SCANCODE_SEMICOLON, vkOem1, 0}, {SDL_SCANCODE_EQUALS, vkOemPlus, 0},
    {SDL_SCANCODE_COMMA, vkOemComma, 0}, {SDL_SCANCODE_MINUS, vkOemMinus, 0},
    {SDL_SCANCODE_PERIOD, vkOemPeriod, 0}, {SDL_SCANCODE_SLASH, vkOem2, 0},
    {SDL_SCANCODE_GRAVE, vkOem3, 0}, {SDL_SCANCODE_LEFTBRACKET, vkOem4, 0},
    {SDL_SCANCODE_BACKSLASH, vkOem5, 0}, {SDL_SCANCODE_RIGHTBRACKET, vkOem6, 0},
    {SDL_SCANCODE_APOSTROPHE, vkOem7, 0}, {SDL_SCANCODE_NONUSBACKSLASH, vkOem102, 0},
    // Function keys.
    {SDL_SCANCODE_F1, vkF1 + 0, 0}, {SDL_SCANCODE_F2, vkF1 + 1, 0}, {SDL_SCANCODE_F3, vkF1 + 2, 0},
    {SDL_SCANCODE_F4, vkF1 + 3, 0}, {SDL_SCANCODE_F5, vkF1 + 4, 0}, {SDL_SCANCODE_F6, vkF1 + 5, 0},
    {SDL_SCANCODE_F7, vkF1 + 6, 0}, {SDL_SCANCODE_F8, vkF1 + 7, 0}, {SDL_SCANCODE_F9, vkF1 + 8, 0},
    {SDL_SCANCODE_F10, vkF1 + 9, 0}, {SDL_SCANCODE_F11, vkF1 + 10, 0}, {SDL_SCANCODE_F12, vkF1 + 11, 0},
    {SDL_SCANCODE_F13, vkF1 + 12, 0}, {SDL_SCANCODE_F14, vkF1 + 13, 0}, {SDL_SCANCODE_F15, vkF1 + 14, 0},
    {SDL_SCANCODE_F16, vkF1 + 15, 0}, {SDL_SCANCODE_F17, vkF1 + 16, 0}, {SDL_SCANCODE_F18, vkF1 + 17, 0},
    {SDL_SCANCODE_F19, vkF1 + 18, 0}, {SDL_SCANCODE_F20, vkF1 + 19, 0}, {SDL_SCANCODE_F21, vkF1 + 20, 0},
    {SDL_SCANCODE_F22, vkF1 + 21, 0}, {SDL_SCANCODE_F23, vkF1 + 22, 0}, {SDL_SCANCODE_F24, vkF1 + 23, 0},
    // Editing and navigation.
    {SDL_SCANCODE_BACKSPACE, vkBack, 0}, {SDL_SCANCODE_TAB, vkTab, 0}, {SDL_SCANCODE_RETURN, vkReturn, 0},
    {SDL_SCANCODE_ESCAPE, vkEscape, 0}, {SDL_SCANCODE_SPACE, vkSpace, 0}, {SDL_SCANCODE_INSERT, vkInsert, 0},
    {SDL_SCANCODE_DELETE, vkDelete, 0}, {SDL_SCANCODE_HOME, vkHome, 0}, {SDL_SCANCODE_END, vkEnd, 0},
    {SDL_SCANCODE_PAGEUP, vkPrior, 0}, {SDL_SCANCODE_PAGEDOWN, vkNext, 0}, {SDL_SCANCODE_LEFT, vkLeft, 0},
    {SDL_SCANCODE_RIGHT, vkRight, 0}, {SDL_SCANCODE_UP, vkUp, 0}, {SDL_SCANCODE_DOWN, vkDown, 0},
    {SDL_SCANCODE_PAUSE, vkPause, 0}, {SDL_SCANCODE_PRINTSCREEN, vkSnapshot, 0},
    {SDL_SCANCODE_SCROLLLOCK, vkScroll, 0}, {SDL_SCANCODE_CAPSLOCK, vkCapital, 0},
    {SDL_SCANCODE_NUMLOCKCLEAR, vkNumLock, 0},
    // Browser and media keys (the navigation keys of shows).
    {SDL_SCANCODE_AC_BACK, vkBrowserBack, 0}, {SDL_SCANCODE_AC_FORWARD, vkBrowserForward, 0},
    {SDL_SCANCODE_AUDIONEXT, vkMediaNextTrack, 0}, {SDL_SCANCODE_AUDIOPREV, vkMediaPrevTrack, 0},
    {SDL_SCANCODE_AUDIOSTOP, vkMediaStop, 0}, {SDL_SCANCODE_AUDIOPLAY, vkMediaPlayPause, 0},
    // Modifiers: both of a kind give one code.
    {SDL_SCANCODE_LSHIFT, vkShift, 0}, {SDL_SCANCODE_RSHIFT, vkShift, 0}, {SDL_SCANCODE_LCTRL, vkControl, 0},
    {SDL_SCANCODE_RCTRL, vkControl, 0}, {SDL_SCANCODE_LALT, vkMenu, 0}, {SDL_SCANCODE_RALT, vkMenu, 0},
    {SDL_SCANCODE_LGUI, vkLWin, 0}, {SDL_SCANCODE_RGUI, vkRWin, 0}, {SDL_SCANCODE_APPLICATION, vkApps, 0},
    // The keypad.
    {SDL_SCANCODE_KP_0, vkNumpad0 + 0, vkInsert}, {SDL_SCANCODE_KP_1, vkNumpad0 + 1, vkEnd},
    {SDL_SCANCODE_KP_2, vkNumpad0 + 2, vkDown}, {SDL_SCANCODE_KP_3, vkNumpad0 + 3, vkNext},
    {SDL_SCANCODE_KP_4, vkNumpad0 + 4, vkLeft}, {SDL_SCANCODE_KP_5, vkNumpad0 + 5, vkClear},
    {SDL_SCANCODE_KP_6, vkNumpad0 + 6, vkRight}, {SDL_SCANCODE_KP_7, vkNumpad0 + 7, vkHome},
    {SDL_SCANCODE_KP_8, vkNumpad0 + 8, vkUp}, {SDL_SCANCODE_KP_9, vkNumpad0 + 9, vkPrior},
    {SDL_SCANCODE_KP_PERIOD, vkDecimal, vkDelete}, {SDL_SCANCODE_KP_DIVIDE, vkDivide, 0},
    {SDL_SCANCODE_KP_MULTIPLY, vkMultiply, 0}, {SDL_SCANCODE_KP_MINUS, vkSubtract, 0},
    {SDL_SCANCODE_KP_PLUS, vkAdd, 0}, {SDL_SCANCODE_KP_ENTER, vkReturn, 0},
};

// The rows indexed by scan code, built on first use.
struct TKeyIndex {
  // Points into KeyRows, which lives as long as the program; a scan code without a row stays null.
  const TKeyRow* ByScancode[SDL_NUM_SCANCODES] = {};
  TKeyIndex() {
    // Should two rows name the same scan code, the later one wins.
    for (const TKeyRow& R : KeyRows) ByScancode[R.Scancode] = &R;
  }
};

// The range check comes before the lookup because the scan code is used directly as an array
// index; null means that the position has no key here.
const TKeyRow* KeyRowOf(SDL_Scancode Scancode) {
  static const TKeyIndex Index;
  return Scancode >= 0 && Scancode < SDL_NUM_SCANCODES ? Index.ByScancode[Scancode] : nullptr;
}

bool CtrlHeld(uint16_t Mod) { return (Mod & KMOD_CTRL) != 0; }

// The key of an ASCII symbol that is neither a letter nor a digit: the US punctuation key that
// gives it, shifted or not; 0 for the others (a US keyboard types them with Shift and a digit).
uint16_t SymbolKey(SDL_Keycode Sym) {
  // Symbols such as '!' fall to the default and give 0, which makes ConvertKey send no key message
  // for them; their text still arrives through ConvertText.
  switch (Sym) {
    case ';': case ':': return vkOem1;
    case '=': case '+': return vkOemPlus;
    case ',': case '<': return vkOemComma;
    case '-': case '_': return vkOemMinus;
    case '.': case '>': return vkOemPeriod;
    case '/': case '?': return vkOem2;
    case '`': case '~': return vkOem3;
    case '[': case '{': return vkOem4;
    case '\\': case '|': return vkOem5;
    case ']': case '}': return vkOem6;
    case '\'': case '"': return vkOem7;
    default: return 0;
  }
}

// Windows' form of the message: the system one while Alt is held without Ctrl.
uint32_t KeyMessage(bool Down, bool System) {
  if (System) return Down ? wmSysKeyDown : wmSysKeyUp;
  return Down ? wmKeyDown : wmKeyUp;
}

// Packs the flags above a fixed repeat count of 1. The scan code is not filled in, so readers of
// these messages can't take it from here.
intptr_t KeyLParam(bool Alt, bool WasDown, bool Up) {
  uint32_t L = 1;  // the repeat count
  if (Alt) L |= kfAltDown;
  if (WasDown) L |= kfRepeat;
  if (Up) L |= kfUp;
  return static_cast<intptr_t>(L);
}

// The character Windows derives from a key that SDL sends no text for; 0 when none.
char16_t ControlCharOf(uint16_t Vk, uint16_t Mod, bool Alt) {
  const bool Ctrl = CtrlHeld(Mod);
  // These four keys are settled before the Alt test below, so they give their character with Alt
  // held too, and ConvertKey then sends it as wmSysChar.
  switch (Vk) {
    case vkBack: return Ctrl ? 127 : 8;
    case vkTab: return 9;
    case vkReturn: return Ctrl ? 10 : 13;
    case vkEscape: return 27;
    default: break;
  }
  // Ctrl with a letter gives 1 to 26: for Ctrl+C, 'C' - 'A' + 1 = 3. With Alt held as well there
  // is no character.
  if (Ctrl && !Alt && Vk >= 'A' && Vk <= 'Z') return static_cast<char16_t>(Vk - 'A' + 1);
  return 0;
}

// X goes in the low 16 bits and Y in the high 16. The casts to uint16_t keep a negative X from
// spreading its sign bits over Y: X = -1, Y = 2 gives 0x0002FFFF. Readers must sign-extend each
// half.
intptr_t PointLParam(int32_t X, int32_t Y) {
  return static_cast<intptr_t>((static_cast<uint32_t>(static_cast<uint16_t>(Y)) << 16) |
                               static_cast<uint16_t>(X));
}

}  // namespace sdlinput
}  // namespace

uint16_t SdlVirtualKey(const SDL_Keysym& Key) {
  using namespace sdlinput;
  // SDL's key code for a letter key is lowercase whatever Shift does, while virtual keys use the
  // capital: 'c' gives 'C'.
  if (Key.sym >= 'a' && Key.sym <= 'z') return static_cast<uint16_t>(Key.sym - 'a' + 'A');
  // Keypad digits don't match here, as SDL gives them key codes of their own; they reach the table
  // and its Num Lock rule.
  if (Key.sym >= '0' && Key.sym <= '9') return static_cast<uint16_t>(Key.sym);
  const TKeyRow* R = KeyRowOf(Key.scancode);
  if (!R) return 0;
  // On AZERTY the key in the US "M" place has the symbol ',' (44), so it becomes vkOemComma. A
  // Cyrillic letter's code is above 127, so it passes this test by and keeps the position's
  // letter.
  if (R->Vk >= 'A' && R->Vk <= 'Z' && Key.sym > 0 && Key.sym < 128) return SymbolKey(Key.sym);
  // With Num Lock off, keypad 7 gives vkHome; rows with 0 in this column ignore Num Lock.
  if (R->VkNumLockOff && !(Key.mod & KMOD_NUM)) return R->VkNumLockOff;
  return R->Vk;
}

uint32_t SdlMouseKeyFlags(SDL_Keymod ModState, uint32_t Buttons) {
  // The mask drops whatever else the caller passes, so that the modifier flags come from ModState
  // alone.
  uint32_t Flags = Buttons & (mkLButton | mkRButton | mkMButton);
  if (ModState & KMOD_SHIFT) Flags |= mkShift;
  if (ModState & KMOD_CTRL) Flags |= mkControl;
  return Flags;
}

bool TSdlInputConverter::AltHeld(uint16_t Mod) const {
  return (Mod & KMOD_LALT) || ((Mod & KMOD_RALT) && !FRightAltIsAltGr);
}

void TSdlInputConverter::ConvertKey(const SDL_KeyboardEvent& K, TWindowHandle Window, std::vector<TWndMsg>& Out) {
  using namespace sdlinput;
  const uint16_t Mod = K.keysym.mod;
  // Stored before the early return below, so that text typed by a key without a virtual key is
  // still judged by that key's modifiers.
  FKeyMod = Mod;
  const uint16_t Vk = SdlVirtualKey(K.keysym);
  if (Vk == 0) return;
  const bool Down = K.state == SDL_PRESSED;
  const bool Alt = AltHeld(Mod);
  // Releasing Alt itself is still a system key message, as on Windows; releasing AltGr is not.
  const bool AltKey = Vk == vkMenu && !(K.keysym.scancode == SDL_SCANCODE_RALT && FRightAltIsAltGr);
  // By the time SDL reports Alt's release its modifier is already gone from Mod, so Alt is false
  // then and AltKey has to make the message a system one. Ctrl held rules out the system form in
  // either case.
  const bool System = (Alt || (!Down && AltKey)) && !CtrlHeld(Mod);
  // The old state must be read before the next line overwrites it. The bitset's index is
  // unchecked, so every code SdlVirtualKey returns has to stay below 256.
  const bool WasDown = FKeysDown[Vk];
  FKeysDown[Vk] = Down;
  // A press counts as repeated if SDL says so or if the key was still marked down. A release
  // always carries the was-down flag, as on Windows.
  Out.push_back({Window, KeyMessage(Down, System), Vk, KeyLParam(Alt, Down ? (K.repeat != 0 || WasDown) : true, !Down)});
  if (!Down) return;
  // Held keys come here again with each repeated press, so Backspace or Enter repeats its
  // character too.
  if (const char16_t C = ControlCharOf(Vk, Mod, Alt))
    Out.push_back({Window, System ? wmSysChar : wmChar, C, KeyLParam(Alt, K.repeat != 0, false)});
}

// Sends one message per UTF-16 unit, so a character outside the basic plane arrives as two
// messages in a row, which the receiver must join.
void TSdlInputConverter::ConvertText(const char* Utf8, TWindowHandle Window, std::vector<TWndMsg>& Out) {
  using namespace sdlinput;
  const bool Alt = AltHeld(FKeyMod);
  const uint32_t Msg = Alt && !CtrlHeld(FKeyMod) ? wmSysChar : wmChar;
  // The length is bounded by the size of the event's fixed text buffer, so the scan can't run past
  // it.
  for (char16_t Unit : FromUtf8(std::string_view(Utf8, strnlen(Utf8, SDL_TEXTINPUTEVENT_TEXT_SIZE))))
    Out.push_back({Window, Msg, Unit, KeyLParam(Alt, false, false)});
}

void TSdlInputConverter::Convert(const SDL_Event& E, TWindowHandle Window, SDL_Keymod ModState,
                                 std::vector<TWndMsg>& Out) {
  using namespace sdlinput;
  switch (E.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      ConvertKey(E.key, Window, Out);
      break;
    case SDL_TEXTINPUT:
      ConvertText(E.text.text, Window, Out);
      break;
    case SDL_MOUSEMOTION: {
      // SDL's button bits are in another order than the message flags, so they are translated one
      // by one. The result replaces FButtons, which corrects it if a press or release was not
      // seen.
      uint32_t Held = 0;
      if (E.motion.state & SDL_BUTTON_LMASK) Held |= mkLButton;
      if (E.motion.state & SDL_BUTTON_RMASK) Held |= mkRButton;
      if (E.motion.state & SDL_BUTTON_MMASK) Held |= mkMButton;
      FButtons = Held;
      Out.push_back({Window, wmMouseMove, static_cast<intptr_t>(SdlMouseKeyFlags(ModState, FButtons)),
                     PointLParam(E.motion.x, E.motion.y)});
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      uint32_t Flag, First;
      // First is the press message; the code below relies on the release being First + 1 and the
      // double click First + 2. Clicks 1, 2, 3, 4 thus give press, double, press, double.
      switch (E.button.button) {
        case SDL_BUTTON_LEFT: Flag = mkLButton, First = wmLButtonDown; break;
        case SDL_BUTTON_RIGHT: Flag = mkRButton, First = wmRButtonDown; break;
        case SDL_BUTTON_MIDDLE: Flag = mkMButton, First = wmMButtonDown; break;
        default: return;  // other buttons have no message
      }
      uint32_t Msg;
      if (E.type == SDL_MOUSEBUTTONDOWN) {
        // Updated before the message is built, so a press lists its own button among those held
        // and a release no longer does.
        FButtons |= Flag;
        // Every second click of a series is a double click, as Windows counts them.
        Msg = E.button.clicks > 0 && E.button.clicks % 2 == 0 ? First + 2 : First;
      } else {
        FButtons &= ~Flag;
        Msg = First + 1;
      }
      Out.push_back({Window, Msg, static_cast<intptr_t>(SdlMouseKeyFlags(ModState, FButtons)),
                     PointLParam(E.button.x, E.button.y)});
      break;
    }
    case SDL_MOUSEWHEEL: {
      float Precise = E.wheel.preciseY;
      // SDL reports flipped (natural) scrolling with the sign reversed; negating it restores the
      // wheel's own direction.
      if (E.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) Precise = -Precise;
      const long Delta = std::lround(static_cast<double>(Precise) * WheelDeltaUnit);
      // A movement that rounds to nothing sends no message, and the fraction is not carried over
      // to the next event.
      if (Delta == 0) break;
      // The delta must fit a signed 16-bit word: unclamped, 40000 would wrap to -25536 and scroll
      // the other way.
      const auto Word = static_cast<uint16_t>(static_cast<int16_t>(Delta < -32768 ? -32768 : Delta > 32767 ? 32767 : Delta));
      // The delta fills the high word and the key flags the low one; a delta of -120 gives the
      // high word 0xFF88.
      const uint32_t WParam = (static_cast<uint32_t>(Word) << 16) | SdlMouseKeyFlags(ModState, FButtons);
      Out.push_back({Window, wmMouseWheel, static_cast<intptr_t>(WParam), PointLParam(E.wheel.mouseX, E.wheel.mouseY)});
      break;
    }
    default:
      break;
  }
}
