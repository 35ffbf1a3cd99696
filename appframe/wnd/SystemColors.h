#pragma once
// The system colours the program uses, as blue-green-red values (0x00BBGGRR). The desktops
// this runs on have no colour scheme to ask, so they are the fixed values of a light theme.
#include <cstdint>

enum class TSystemColor : uint8_t {
  BtnFace,        // the face of buttons and dialogs: the default form colour
  BtnText,        // the text on buttons and dialogs
  Menu,           // the background of menus
  MenuText,       // the text of menus
  Highlight,      // the background of selected items
  HighlightText,  // the text of selected items
  GrayText,       // disabled text
  MenuHighlight,  // the background of selected menu items
};

// The colour of Color.
uint32_t SystemColor(TSystemColor Color);
