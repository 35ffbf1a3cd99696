#pragma once
// Virtual-key codes of the key messages (appframe/wnd/WndMessages.h). They keep the numbers of
// the Windows virtual keys, which key-name texts and the shortcuts stored in shows use.
// Letters are 'A'..'Z' (65..90) and digits '0'..'9' (48..57), named by their character.
#include <cstdint>

enum : uint16_t {
  vkLButton = 0x01,
  vkRButton = 0x02,
  vkCancel = 0x03,
  vkMButton = 0x04,
  vkBack = 0x08,
  vkTab = 0x09,
  vkClear = 0x0C,
  vkReturn = 0x0D,
  vkShift = 0x10,
  vkControl = 0x11,
  vkMenu = 0x12,  // Alt
  vkPause = 0x13,
  vkCapital = 0x14,
  vkEscape = 0x1B,
  vkSpace = 0x20,
  vkPrior = 0x21,  // Page Up
  vkNext = 0x22,   // Page Down
  vkEnd = 0x23,
  vkHome = 0x24,
  vkLeft = 0x25,
  vkUp = 0x26,
  vkRight = 0x27,
  vkDown = 0x28,
  vkSelect = 0x29,
  vkPrint = 0x2A,
  vkExecute = 0x2B,
  vkSnapshot = 0x2C,
  vkInsert = 0x2D,
  vkDelete = 0x2E,
  vkHelp = 0x2F,
  vkLWin = 0x5B,
  vkRWin = 0x5C,
  vkApps = 0x5D,  // the menu key
  vkSleep = 0x5F,
  vkNumpad0 = 0x60,
  vkNumpad9 = 0x69,
  vkMultiply = 0x6A,
  vkAdd = 0x6B,
  vkSeparator = 0x6C,
  vkSubtract = 0x6D,
  vkDecimal = 0x6E,
  vkDivide = 0x6F,
  vkF1 = 0x70,
  vkF24 = 0x87,
  vkNumLock = 0x90,
  vkScroll = 0x91,
  vkBrowserBack = 0xA6,
  vkBrowserForward = 0xA7,
  vkVolumeMute = 0xAD,
  vkVolumeDown = 0xAE,
  vkVolumeUp = 0xAF,
  vkMediaNextTrack = 0xB0,
  vkMediaPrevTrack = 0xB1,
  vkMediaStop = 0xB2,
  vkMediaPlayPause = 0xB3,
  vkOem1 = 0xBA,       // ;
  vkOemPlus = 0xBB,    // =
  vkOemComma = 0xBC,   // ,
  vkOemMinus = 0xBD,   // -
  vkOemPeriod = 0xBE,  // .
  vkOem2 = 0xBF,       // /
  vkOem3 = 0xC0,       // `
  vkOem4 = 0xDB,       // [
  vkOem5 = 0xDC,       // backslash
  vkOem6 = 0xDD,       // ]
  vkOem7 = 0xDE,       // '
  vkOem102 = 0xE2,     // the extra key beside the left Shift of ISO keyboards
};
