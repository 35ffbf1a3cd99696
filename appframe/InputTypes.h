#pragma once
// The platform-neutral vocabulary of input: the modifier set of key and mouse reports, the
// wheel record handed to wheel handlers, the names of virtual keys and the shortcut texts
// ("Shift+Ctrl+S") that menus and the input mapping of shows use.
#include <cstdint>
#include <string>

// The modifier set (shift state): keyboard modifiers and mouse buttons.
enum : uint8_t {
  ssCmd = 1,  // a Windows (GUI) key
  ssShift = 2,
  ssAlt = 4,
  ssCtrl = 8,
  ssLeft = 16,
  ssRight = 32,
  ssMiddle = 64,
};
using TShiftState = uint8_t;

// The keyboard modifiers of State (its low four bits).
inline TShiftState KeyModifierBits(TShiftState State) { return State & 0x0F; }

// A wheel movement in whole steps, and the first consumer that claimed it.
struct TWheelRecord {
  void* Owner = nullptr;
  int32_t VerticalSteps = 0;
  int32_t HorizontalSteps = 0;
  bool Flag = false;
  float HorizontalDelta = 0;
  float VerticalDelta = 0;
};
TWheelRecord MakeWheelRecord(int32_t VerticalSteps, int32_t HorizontalSteps, void* Owner);

// When Slot is nil it takes Owner; true when Slot then holds Owner or Owner is nil.
bool ClaimOwnerSlot(void*& Slot, void* Owner);
// The wheel's (horizontal, vertical) deltas when Owner claims the record, else (0, 0): the
// first consumer that asks takes the movement.
struct TWheelDelta {
  float X = 0;
  float Y = 0;
};
TWheelDelta WheelDelta(TWheelRecord& Wheel, void* Owner);
float WheelDeltaY(TWheelRecord& Wheel, void* Owner);
inline int32_t WheelSteps(const TWheelRecord& Wheel) { return Wheel.VerticalSteps; }

// A key with modifiers. Modifiers: ssCmd, ssShift, ssAlt, ssCtrl; Mask is 15 when made from text.
struct TShortCut {
  uint16_t Key = 0;
  uint8_t Modifiers = 0;
  uint8_t Mask = 0;
};

// The name of virtual key Code: with PreferShort its short name where it has one
// ("Esc"), else its display name ("Escape", "PageUp", "F12"); "#" and two hexadecimal
// digits for a code without a name.
std::u16string KeyName(int32_t Code, bool PreferShort);
// The key a name (display or short, any letter case) or "#<hex>" names; 0 when none.
uint16_t KeyCode(const std::u16string& Text);
// Reads "Ctrl+Alt+Del": modifier words "Ctrl", "Alt", "Shift", "Cmd" (exactly so written),
// then a key name; false when the text is none.
bool TextToShortCut(const std::u16string& Text, TShortCut& ShortCut);
// The text of a shortcut: modifiers in the order Cmd, Shift, Alt, Ctrl, then the key's
// short name; empty for key 0.
std::u16string ShortCutToText(const TShortCut& ShortCut);
