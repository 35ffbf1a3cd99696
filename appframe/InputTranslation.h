#pragma once
// The translators from the window backend's input messages (appframe/wnd/WndMessages.h) to the
// forms' input reports: key reports of three kinds with Alt+numpad composition, mouse reports
// with button and action codes, and wheel reports in whole notches. Plain functions over one
// message and a callback; the form's window procedure calls them.
#include <cstdint>

#include "appframe/InputTypes.h"
#include "appframe/wnd/WndAPI.h"
#include "foundation/Method.h"

// Kinds of key reports.
enum : int32_t { kkUp = 0, kkDown = 1, kkChar = 2 };

// The key translation of one window: the Alt+numpad composition and the last report.
struct TKeyTranslationState {
  int32_t Code = 0;  // the number typed on the keypad while Alt is held
  int32_t Mode = 0;  // 0 none, 1 Alt pressed, 2 composing after a leading 0, 3 without it
  uint8_t LastKind = 0;
  bool LastConsumed = false;  // the callback set the last report's key to 0
};

// Key reports: the callback may set Key to 0 to consume it.
using TKeyReportCallback = TMethod<void(TShiftState Shift, uint16_t& Key, int32_t Kind)>;
// Mouse reports: Button 0 none, 1 left, 4 right, 5 middle; Action 0 move, 1 down, 2 up, 3 double click.
using TMouseReportCallback = TMethod<void(TShiftState Shift, int32_t X, int32_t Y, int32_t Button, int32_t Action)>;
// Wheel reports in whole notches (positive away from the user).
using TWheelReportCallback = TMethod<void(TShiftState Shift, int32_t X, int32_t Y, int32_t Steps)>;

// The modifier set of a key message (its LParam) and of a mouse message (its WParam's low word).
TShiftState ShiftStateFromKeyMessage(intptr_t LParam);
TShiftState ShiftStateFromMouseKeys(uint32_t MouseKeys);

// Reports the mouse message Msg (a double click first as a press); false for other messages.
bool TranslateMouseMessage(const TWndMsg& Msg, const TMouseReportCallback& Callback);
// Adds a wheel message's delta to the one accumulator of the program and reports the whole
// notches it holds, keeping the rest; true for every wheel message (a partial notch is
// swallowed), false for other messages.
bool TranslateWheelMessage(const TWndMsg& Msg, const TWheelReportCallback& Callback);
// Empties the wheel accumulator (tests start from a known state).
void ResetWheelAccumulator();
// Reports the key or character message Msg through State; true for the six key and
// character messages, false for every other. The release of Alt ends a composition and
// reports its character; text arriving while a composition runs (the keypad's own digits)
// is dropped.
bool TranslateKeyMessage(const TWndMsg& Msg, const TKeyReportCallback& Callback, TKeyTranslationState& State);

// The digit a keypad key stands for in a composition (Num Lock on or off), -1 for other keys.
int32_t NumpadDigit(uint16_t Vk);
// The character composed from Code: 1..31 the glyphs of code page 437, 32 a space, 33..255
// the byte in the default ANSI code page (Ansi) or in code page 437; 0 for anything else.
char16_t ComposeAltCode(int32_t Code, bool Ansi);
// Value as one byte of CodePage (values from 256 up unchanged); code page 437 gives its
// glyph U+2302 for byte 127.
char16_t CharFromByte(int32_t Value, int CodePage);
