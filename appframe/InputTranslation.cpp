/*
 * Turns window messages into key, mouse and wheel reports through callbacks. Each translator
 * returns whether the message was of its kind, not whether a callback used it. Key messages go
 * through ReportKey, which records in the caller's TKeyTranslationState whether the key was
 * consumed; later messages depend on that record and on the composition mode, so one window's
 * messages must pass through the same state in order. Wheel remainders live in a single variable
 * outside any state.
 */
#include "appframe/InputTranslation.h"

#include "appframe/wnd/VirtualKeys.h"
#include "appframe/wnd/WndMessages.h"
#include "foundation/CodePages.h"

namespace {
namespace inputtranslation {

// Code page 437's pictures of the control codes 1..31.
constexpr char16_t ControlGlyphs[31] = {
    0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC,
    0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

// The code page the composition uses without a leading 0 (Windows' OEM code page, which
// follows the locale there; fixed here).
constexpr int OemCodePage = 437;

// Mouse messages: button and action.
struct TMouseRow {
  uint32_t Msg;
  int32_t Button;
  int32_t Action;
};
constexpr TMouseRow MouseRows[] = {
    {wmMouseMove, 0, 0},     {wmLButtonDown, 1, 1}, {wmLButtonUp, 1, 2}, {wmLButtonDblClk, 1, 3},
    {wmRButtonDown, 4, 1},   {wmRButtonUp, 4, 2},   {wmRButtonDblClk, 4, 3},
    {wmMButtonDown, 5, 1},   {wmMButtonUp, 5, 2},   {wmMButtonDblClk, 5, 3},
};

// The wheel's delta not yet reported, shared by every window (GUI thread).
int32_t WheelAccumulator = 0;

// A negative state means the key is down; without a window backend every key counts as up.
bool KeyDown(int32_t Vk) { return WndAPI() && WndAPI()->GetKeyState(Vk) < 0; }

// The step through 16 bits restores the sign: 0xFFFF becomes -1, as for a position left of the
// client area.
int16_t LowSigned(intptr_t V) { return static_cast<int16_t>(static_cast<uint16_t>(V & 0xFFFF)); }
int16_t HighSigned(intptr_t V) { return static_cast<int16_t>(static_cast<uint16_t>((V >> 16) & 0xFFFF)); }

// Reports Key of Kind; true when the callback left it (did not consume it).
bool ReportKey(const TKeyReportCallback& Callback, TKeyTranslationState& State, intptr_t LParam, uint16_t Key,
               int32_t Kind) {
  // Key is this function's own copy: whatever the callback writes into it, the caller goes on with
  // the original code. Only a 0 is noticed, as consumed.
  const TShiftState Shift = ShiftStateFromKeyMessage(LParam);
  if (Callback) Callback(Shift, Key, Kind);
  State.LastKind = static_cast<uint8_t>(Kind);
  State.LastConsumed = Key == 0;
  return !State.LastConsumed;
}

}  // namespace inputtranslation
}  // namespace

TShiftState ShiftStateFromKeyMessage(intptr_t LParam) {
  using namespace inputtranslation;
  TShiftState S = 0;
  if (KeyDown(vkLWin) || KeyDown(vkRWin)) S |= ssCmd;
  if (KeyDown(vkShift)) S |= ssShift;
  if (KeyDown(vkControl)) S |= ssCtrl;
  // Alt comes from the message itself, while the other modifiers are read from the key state at
  // the time of the call.
  if (static_cast<uint32_t>(LParam) & kfAltDown) S |= ssAlt;
  return S;
}

TShiftState ShiftStateFromMouseKeys(uint32_t MouseKeys) {
  using namespace inputtranslation;
  TShiftState S = 0;
  if (KeyDown(vkLWin) || KeyDown(vkRWin)) S |= ssCmd;
  if (MouseKeys & mkShift) S |= ssShift;
  if (MouseKeys & mkControl) S |= ssCtrl;
  if (MouseKeys & mkLButton) S |= ssLeft;
  if (MouseKeys & mkRButton) S |= ssRight;
  if (MouseKeys & mkMButton) S |= ssMiddle;
  // The mouse key word is not used for Alt, so the key state is asked.
  if (KeyDown(vkMenu)) S |= ssAlt;
  return S;
}

bool TranslateMouseMessage(const TWndMsg& Msg, const TMouseReportCallback& Callback) {
  using namespace inputtranslation;
  for (const TMouseRow& R : MouseRows) {
    if (R.Msg != Msg.Msg) continue;
    // The message is recognised even when nobody listens.
    if (!Callback) return true;
    const TShiftState Shift = ShiftStateFromMouseKeys(static_cast<uint32_t>(Msg.WParam & 0xFFFF));
    const int32_t X = LowSigned(Msg.LParam), Y = HighSigned(Msg.LParam);
    // A left double click gives action 1 and then action 3, so a callback that handles only
    // presses still sees the second one.
    if (R.Action == 3) Callback(Shift, X, Y, R.Button, 1);
    Callback(Shift, X, Y, R.Button, R.Action);
    return true;
  }
  return false;
}

bool TranslateWheelMessage(const TWndMsg& Msg, const TWheelReportCallback& Callback) {
  using namespace inputtranslation;
  if (Msg.Msg != wmMouseWheel) return false;
  // The position is in client coordinates already.
  const int32_t X = LowSigned(Msg.LParam), Y = HighSigned(Msg.LParam);
  // The delta is the high word of WParam; the low word holds the mouse keys.
  WheelAccumulator += HighSigned(Msg.WParam);
  if (WheelAccumulator >= WheelDeltaUnit || WheelAccumulator <= -WheelDeltaUnit) {
    const int32_t Steps = WheelAccumulator / WheelDeltaUnit;  // truncated toward zero
    // Two and a half units report 2 steps and keep half a unit; minus one and a half report -1 and
    // keep minus half. The steps are used up even without a callback.
    WheelAccumulator -= Steps * WheelDeltaUnit;
    if (Callback) Callback(ShiftStateFromMouseKeys(static_cast<uint32_t>(Msg.WParam & 0xFFFF)), X, Y, Steps);
  }
  return true;
}

void ResetWheelAccumulator() { inputtranslation::WheelAccumulator = 0; }

bool TranslateKeyMessage(const TWndMsg& Msg, const TKeyReportCallback& Callback, TKeyTranslationState& State) {
  using namespace inputtranslation;
  const auto Key = static_cast<uint16_t>(Msg.WParam & 0xFFFF);
  switch (Msg.Msg) {
    case wmKeyDown:
    case wmSysKeyDown: {
      // A consumed key-down leaves the composition as it was; its record also makes the wmChar
      // branch drop the character that follows.
      if (!ReportKey(Callback, State, Msg.LParam, Key, kkDown)) return true;
      // Only Alt held alone drives a composition; with another modifier, or without Alt, Mode and
      // Code stay unchanged.
      if (KeyModifierBits(ShiftStateFromKeyMessage(Msg.LParam)) != ssAlt) return true;
      if (Key == vkMenu) {
        State.Mode = 1;
        State.Code = 0;
      } else if (const int32_t Digit = NumpadDigit(Key); Digit >= 0) {
        // Beyond 255 no character is made; the code stays there instead of overflowing.
        if (State.Code <= 255) State.Code = State.Code * 10 + Digit;
        // The first digit alone picks the mode. Alt with 0, 2, 2, 8 gives Mode 2 and Code 228,
        // read in the ANSI code page; 2, 2, 8 gives Mode 3 and the same code, read in code page
        // 437.
        if (State.Mode == 1) State.Mode = Digit == 0 ? 2 : 3;
      } else {
        // Another key abandons the composition; digits after it are ignored until Alt is pressed
        // again, because Mode is no longer 1.
        State.Mode = 0;
      }
      return true;
    }
    case wmKeyUp:
    case wmSysKeyUp:
      // The result is not used: a composition ends even when the callback consumes the release of
      // Alt.
      ReportKey(Callback, State, Msg.LParam, Key, kkUp);
      // Releasing Alt ends a composition with its character.
      if (Key == vkMenu) {
        if (State.Mode == 2 || State.Mode == 3) {
          const char16_t C = ComposeAltCode(State.Code, State.Mode == 2);
          // ComposeAltCode answers 0 for no character, as after a lone 0 or a number above 255,
          // and nothing is reported then.
          if (C >= 32) ReportKey(Callback, State, Msg.LParam, C, kkChar);
        }
        State.Mode = 0;
      }
      return true;
    case wmChar:
    case wmSysChar:
      // The keypad digits' own text while composing, and the character of a consumed key-down.
      if (State.Mode == 2 || State.Mode == 3) return true;
      // Dropping leaves the state alone, so further characters of the same key-down are dropped
      // too, until another report replaces the record.
      if (State.LastKind == kkDown && State.LastConsumed) return true;
      ReportKey(Callback, State, Msg.LParam, Key, kkChar);
      return true;
    default:
      return false;
  }
}

int32_t NumpadDigit(uint16_t Vk) {
  if (Vk >= vkNumpad0 && Vk <= vkNumpad9) return Vk - vkNumpad0;
  // With Num Lock off the keypad sends navigation codes; the digits follow its layout, with Home
  // at 7 and Clear in the middle at 5.
  switch (Vk) {
    case vkInsert: return 0;
    case vkEnd: return 1;
    case vkDown: return 2;
    case vkNext: return 3;
    case vkLeft: return 4;
    case vkClear: return 5;
    case vkRight: return 6;
    case vkHome: return 7;
    case vkUp: return 8;
    case vkPrior: return 9;
    default: return -1;
  }
}

char16_t ComposeAltCode(int32_t Code, bool Ansi) {
  using namespace inputtranslation;
  // The table starts at code 1, so code 1 reads entry 0, U+263A.
  if (Code >= 1 && Code <= 31) return ControlGlyphs[Code - 1];
  if (Code == 32) return u' ';
  if (Code >= 33 && Code <= 255) return CharFromByte(Code, Ansi ? DefaultAnsiCodePage() : OemCodePage);
  return 0;
}

char16_t CharFromByte(int32_t Value, int CodePage) {
  using namespace inputtranslation;
  // The cast keeps the low 16 bits, so -1 becomes 0xFFFF.
  if (Value >= 256 || Value < 0) return static_cast<char16_t>(Value);
  // Code page 437 shows byte 127 as a house, as Windows does with its glyph characters.
  if (CodePage == OemCodePage && Value == 127) return 0x2302;
  const uint8_t Byte = static_cast<uint8_t>(Value);
  const std::u16string S = CodePageToWide(&Byte, 1, 0, 1, CodePage);
  // A byte that does not convert to exactly one UTF-16 unit gives 0, which ComposeAltCode passes
  // on as no character.
  return S.size() == 1 ? S[0] : 0;
}
