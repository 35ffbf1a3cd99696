#pragma once
// The conversion of SDL's keyboard, text, mouse and wheel events into the input messages of
// the window backend (appframe/wnd/WndMessages.h), with the virtual-key codes and parameter
// layouts the framework's translators read. Only the SDL backend and its tests include this.
#include <SDL.h>

#include <bitset>
#include <vector>

#include "appframe/wnd/WndAPI.h"

// The virtual-key code of a key event, 0 when the key has none. Letters and digits go by the
// layout's key code when it is an ASCII letter or digit, every other key by its position on
// a US keyboard (so Ctrl+C keeps its key on a Cyrillic layout); but a key in a letter's place
// whose layout gives an ASCII symbol other than a letter or digit there (AZERTY's comma in the
// US "M" place) is that symbol's key, never the letter's. The keypad's digits and point give
// the navigation keys while Num Lock (in Key.mod) is off.
uint16_t SdlVirtualKey(const SDL_Keysym& Key);

// Turns SDL events into messages and keeps the key and button state they leave behind.
class TSdlInputConverter {
 public:
  // Appends to Out the messages event E means for Window (its window). ModState is the
  // keyboard's modifier state for the mouse and wheel events, which carry none.
  void Convert(const SDL_Event& E, TWindowHandle Window, SDL_Keymod ModState, std::vector<TWndMsg>& Out);
  // Whether the right Alt key is AltGr (ISO_Level3_Shift: a level of the layout's keys) rather
  // than an Alt key; the backend asks the layout as the key goes down. AltGr, like Mode_switch
  // (KMOD_MODE), is neither Alt nor Ctrl: what it types reaches a text box as typed, and the
  // keys pressed with it are no Alt shortcuts. Until told, the right Alt key is AltGr.
  void SetRightAltIsAltGr(bool AltGr) { FRightAltIsAltGr = AltGr; }
  // True while the key with virtual-key code Vk is down, as the converted events left it.
  bool IsKeyDown(uint16_t Vk) const { return Vk < FKeysDown.size() && FKeysDown[Vk]; }
  // The mouse buttons held (mkLButton, mkRButton, mkMButton).
  uint32_t Buttons() const { return FButtons; }

 private:
  void ConvertKey(const SDL_KeyboardEvent& K, TWindowHandle Window, std::vector<TWndMsg>& Out);
  // Text is typed with the modifiers of the key event before it (SDL sends a key's text right
  // after the key; SDL's modifier state when the text is taken may already be a later key's).
  void ConvertText(const char* Utf8, TWindowHandle Window, std::vector<TWndMsg>& Out);
  // Alt as the player reads it: left Alt, or the right Alt key where it is no AltGr.
  bool AltHeld(uint16_t Mod) const;

  std::bitset<256> FKeysDown;
  uint32_t FButtons = 0;
  uint16_t FKeyMod = 0;  // the modifiers of the last key event
  bool FRightAltIsAltGr = true;
};

// The modifier flags of a mouse message's WParam from the keyboard's modifier state and the
// buttons held.
uint32_t SdlMouseKeyFlags(SDL_Keymod ModState, uint32_t Buttons);
