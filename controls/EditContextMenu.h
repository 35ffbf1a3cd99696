#pragma once
// The context menu of the one-line editor: "Undo" 1, "Redo" 2, "-", "Cut" 3, "Copy" 4,
// "Paste" 5, "Delete" 6, "-", "Select All" 7. Made by InitializeControls, released by
// FinalizeControls; nil outside.
#include <cstdint>

class TMenuDesc;

// Command ids of the menu.
enum : int32_t {
  ecmUndo = 1,
  ecmRedo = 2,
  ecmCut = 3,
  ecmCopy = 4,
  ecmPaste = 5,
  ecmDelete = 6,
  ecmSelectAll = 7,
};

// The handler code the editor subscribes its menu copies with.
constexpr int32_t EditMenuHandlerCode = 100;

extern TMenuDesc* EditContextMenu;
void InitializeEditContextMenu();
void FinalizeEditContextMenu();
