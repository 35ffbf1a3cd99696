#pragma once
// The drawn popup menu: each open level of a TXqMenu tree is a draw form (software drawer,
// border style 4, shown without taking the focus). DrawnPopupRun is the interactive part of
// PopupMenu (appframe/XqMenu.h): it opens the top level at the point, runs a modal loop that
// takes every key and every press outside the levels, and gives back the item chosen.
#include <cstdint>
#include <vector>

#include "appframe/DrawForm.h"
#include "appframe/XqMenu.h"
#include "imaging/Colors.h"

class TMenuTheme;

// The colours of a drawn popup, as ARGB values.
struct TPopupColors {
  uint32_t Back = 0;
  uint32_t Text = 0;
  uint32_t SelectedBack = 0;
  uint32_t SelectedText = 0;
  uint32_t DisabledText = 0;
};
// With Theme (may be nil) the theme's colours, else the light menu colours of the system.
TPopupColors PopupColorsOf(const TMenuTheme* Theme);

// Metrics of rows without text services.
constexpr int32_t PopupPlainRowHeight = 20;
constexpr int32_t PopupPlainCharWidth = 7;
constexpr int32_t PopupSeparatorHeight = 9;

// One open level.
class TPopupLevelForm : public TDrawForm {
 public:
  TPopupLevelForm(class TDrawnPopup* Popup, TXqMenu* Menu, int32_t Level);
  void Paint(TDevDrawSurface* Surface) override;
  void MouseEvent(TShiftState Shift, int32_t X, int32_t Y, int32_t Button, uint8_t Action) override;
  // Only the popup closes its levels.
  void CloseQuery(int32_t& Action) override { Action = 0; }

  // The row at client Y, -1 when none.
  int32_t RowAt(int32_t Y) const;
  // Client rectangle of row Index.
  TRect RowRect(int32_t Index) const;
  // Sets the highlighted row (-1: none) and repaints.
  void SetHot(int32_t Index);
  // Lays the rows out; the size the level needs.
  TPoint Measure();

  TXqMenu* Menu;  // not counted (the tree is held by PopupMenu)
  int32_t Level;
  int32_t Hot = -1;
  std::vector<TMenuRowInfo> Rows;
  std::vector<int32_t> RowTops;  // RowTops[i] .. RowTops[i + 1]

 private:
  class TDrawnPopup* FPopup;
  int32_t FTextWidth = 0;
  int32_t FShortCutWidth = 0;
};

// The state of one running popup.
class TDrawnPopup {
 public:
  TDrawnPopup(TXqPopupMenuHelper* Helper, const TMenuTheme* Theme);
  ~TDrawnPopup();
  // Opens the top level at (X, Y) and runs until the popup closes; the item chosen or nil.
  TXqMenuItem* Run(TXqMenu* Menu, int32_t X, int32_t Y);

  // Opens the sub-menu of row Row of level Level (closing deeper levels first).
  void OpenSubMenu(int32_t Level, int32_t Row, bool SelectFirst);
  // Closes the levels from Level on; level 0 closes the popup.
  void CloseFrom(int32_t Level);
  // Chooses row Row of level Level when it is an enabled plain row.
  void Choose(int32_t Level, int32_t Row);
  void KeyDown(uint16_t Key);
  // The level whose window is Window, -1 when none.
  int32_t LevelOfWindow(TWindowHandle Window) const;

  std::vector<TPopupLevelForm*> Levels;
  TPopupColors Colors;
  TFontParams Font;
  bool HasFont = false;
  bool Done = false;
  TXqMenuItem* Chosen = nullptr;

 private:
  TPopupLevelForm* OpenLevel(TXqMenu* Menu, int32_t Level, const TRect& Anchor, bool Beside, bool SelectFirst);
  void MoveHot(int32_t Delta);
  TXqPopupMenuHelper* FHelper;
};

// The theme the next drawn popup uses (nil: the light colours); the menu services set it
// around their popups.
extern const TMenuTheme* DrawnPopupTheme;

// Installs and removes DrawnPopupRun as MenuPopupRunner.
void InitializeDrawnPopupMenu();
void FinalizeDrawnPopupMenu();
