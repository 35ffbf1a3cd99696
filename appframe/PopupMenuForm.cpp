/*
 * Shows a TXqMenu as a stack of drawn windows and runs its own message loop until an item is
 * chosen or the popup closes. Run opens level 0, then hands key presses to KeyDown and dispatches
 * the other messages, whose mouse events come back through the level forms. Both paths meet in
 * OpenSubMenu, CloseFrom and Choose, which change the shared Levels, Chosen and Done; the loop
 * ends on Done. Levels grows and shrinks only at its end, so its last entry is the deepest open
 * level. A level must be measured before it is shown, because painting and hit tests read the row
 * positions Measure stores.
 */
#include "appframe/PopupMenuForm.h"

#include <algorithm>

#include "appframe/BackendMenuServices.h"
#include "appframe/FormController.h"
#include "appframe/PlatformApplication.h"
#include "appframe/Screen.h"
#include "appframe/TextServices.h"
#include "appframe/wnd/SystemColors.h"
#include "appframe/wnd/VirtualKeys.h"
#include "appframe/wnd/WndAPI.h"

// Read when DrawnPopupRun builds its TDrawnPopup, whose constructor copies the colours and the
// font. A change made while a popup is open therefore reaches only later popups.
const TMenuTheme* DrawnPopupTheme = nullptr;

namespace {
// Layout of a level, in pixels.
constexpr int32_t PopupBorder = 1;
// Measure adds these columns up and Paint places its output by the same values, so a change to one
// method's use of them needs the same change in the other.
constexpr int32_t PopupCheckColumn = 24;
constexpr int32_t PopupTextGap = 4;
constexpr int32_t PopupShortCutGap = 24;
constexpr int32_t PopupArrowColumn = 20;
constexpr int32_t PopupMinWidth = 80;
constexpr uint32_t PopupFrameColor = 0xFF999999;

TMenuPopupRunner PopupSavedRunner = nullptr;
bool PopupRunnerInstalled = false;

// Swaps the outer bytes and makes the colour opaque: 0x00112233 has red 0x33 in its low byte and
// becomes 0xFF332211.
uint32_t PopupArgbOfBGR(uint32_t BGR) {
  return 0xFF000000u | ((BGR & 0xFF) << 16) | (BGR & 0xFF00) | ((BGR >> 16) & 0xFF);
}
uint32_t PopupArgbOf(TFColor C) { return 0xFF000000u | (uint32_t(C.R) << 16) | (uint32_t(C.G) << 8) | C.B; }

// The caption and the shortcut text of a row (split at the TAB).
void PopupSplitText(const std::u16string& Text, std::u16string& Caption, std::u16string& ShortCut) {
  // Only the first TAB splits; a later one stays in the shortcut text. Without a TAB the shortcut
  // is empty, which Measure turns into a missing shortcut column.
  const size_t Tab = Text.find(u'\t');
  Caption = Tab == std::u16string::npos ? Text : Text.substr(0, Tab);
  ShortCut = Tab == std::u16string::npos ? std::u16string() : Text.substr(Tab + 1);
}

// The width of Text in Font: from the text services' element, else 7 pixels a character.
int32_t PopupTextWidth(const std::u16string& Text, const TFontParams& Font) {
  if (Text.empty()) return 0;
  TFontUtils* Utils = FontUtils();
  if (!Utils) return static_cast<int32_t>(Text.size()) * PopupPlainCharWidth;
  TTextElementParams P;
  P.Text = Text;
  P.Font = Font;
  TRef<TImageTextElement> E = Utils->CreateImageTextElement(P);
  if (!E) return static_cast<int32_t>(Text.size()) * PopupPlainCharWidth;
  // The width is the right edge of the run that reaches furthest, offset included, not the sum of
  // the run widths. Runs without a bitmap add nothing.
  int32_t W = 0;
  for (int32_t I = 0; I < E->GetRunCount(); ++I) {
    TPoint Offset{0, 0};
    TImage* Img = E->GetGlyphBitmap(I, Offset);
    if (Img && Img->GetBitmap()) W = std::max(W, Offset.X + Img->GetBitmap()->Width());
  }
  return W;
}

// The work area of the monitor under (X, Y).
TRect PopupWorkAreaAt(int32_t X, int32_t Y) {
  TScreen* S = GetScreen();
  // The rectangle is one pixel wide and high, since an empty one would cover no part of a monitor.
  display::TMonitor* M = S->MonitorFromRect({X, Y, X + 1, Y + 1});
  if (M) return display::TMonitor::GetWorkArea(M);
  TRect R{};
  S->PrimaryWorkArea(R);
  return R;
}

// Moves R (keeping its size) to lie inside Area as far as it fits.
TRect PopupKeepInside(TRect R, const TRect& Area) {
  // The left and top edges are checked last, so a popup larger than the area starts at its top
  // left corner and runs over on the right or bottom. With an area of 0..1920, a popup at
  // 1900..2000 moves to 1820..1920.
  const int32_t W = R.Right - R.Left, H = R.Bottom - R.Top;
  if (R.Right > Area.Right) R.Left = Area.Right - W;
  if (R.Bottom > Area.Bottom) R.Top = Area.Bottom - H;
  if (R.Left < Area.Left) R.Left = Area.Left;
  if (R.Top < Area.Top) R.Top = Area.Top;
  return {R.Left, R.Top, R.Left + W, R.Top + H};
}

// The popup state lives on the stack for one run, so its destructor closes the levels that are
// still open when Run leaves by an exception.
TXqMenuItem* DrawnPopupRun(TXqMenu* Menu, TXqPopupMenuHelper* Helper, int32_t X, int32_t Y) {
  TDrawnPopup Popup(Helper, DrawnPopupTheme);
  return Popup.Run(Menu, X, Y);
}
}  // namespace

TPopupColors PopupColorsOf(const TMenuTheme* Theme) {
  TPopupColors C;
  if (Theme) {
    C.Back = PopupArgbOf(Theme->BarColor);
    C.Text = PopupArgbOf(Theme->Font.Color);
    C.SelectedBack = PopupArgbOf(Theme->SelectedBackColor);
    C.SelectedText = PopupArgbOf(Theme->SelectedTextColor);
    C.DisabledText = PopupArgbOf(Theme->DisabledTextColor);
  } else {
    C.Back = PopupArgbOfBGR(SystemColor(TSystemColor::Menu));
    C.Text = PopupArgbOfBGR(SystemColor(TSystemColor::MenuText));
    C.SelectedBack = PopupArgbOfBGR(SystemColor(TSystemColor::MenuHighlight));
    C.SelectedText = PopupArgbOfBGR(SystemColor(TSystemColor::HighlightText));
    C.DisabledText = PopupArgbOfBGR(SystemColor(TSystemColor::GrayText));
  }
  return C;
}

// ---------------------------------------------------------------------------------------------
// TPopupLevelForm

TPopupLevelForm::TPopupLevelForm(TDrawnPopup* Popup, TXqMenu* Menu, int32_t Level)
    : TDrawForm(0), Menu(Menu), Level(Level), FPopup(Popup) {}

// Fills RowTops and the two text widths from Rows, so Rows must be set first. Default rows are
// measured in bold because Paint draws their captions that way.
TPoint TPopupLevelForm::Measure() {
  int32_t RowHeight = PopupPlainRowHeight;
  if (FontUtils() && FPopup->HasFont) {
    TSurfaceFontMetrics M;
    FontUtils()->SurfaceFontMetrics(FPopup->Font, M);
    RowHeight = std::max(PopupPlainRowHeight, M.LineHeight + 6);
  }
  FTextWidth = 0;
  FShortCutWidth = 0;
  // RowTops gets one entry more than there are rows. A plain row, a separator and a plain row at
  // the plain height give 1, 21, 30, 50, and the level is 51 high with the bottom border.
  RowTops.assign(1, PopupBorder);
  for (const TMenuRowInfo& R : Rows) {
    int32_t H = RowHeight;
    if (R.Separator) {
      H = PopupSeparatorHeight;
    } else {
      std::u16string Caption, ShortCut;
      PopupSplitText(R.Text, Caption, ShortCut);
      TFontParams F = FPopup->Font;
      if (R.Default) F.Style |= TFontParams::Bold;
      FTextWidth = std::max(FTextWidth, PopupTextWidth(Caption, F));
      FShortCutWidth = std::max(FShortCutWidth, PopupTextWidth(ShortCut, FPopup->Font));
      if (R.Image && R.Image->Height() + 4 > H) H = R.Image->Height() + 4;
    }
    RowTops.push_back(RowTops.back() + H);
  }
  // Without text services a caption of 10 characters takes 70 pixels, so W is 1 + 24 + 4 + 70 + 20
  // + 1 = 120. A shortcut of 5 characters adds 24 + 35, which makes 179.
  const int32_t W = PopupBorder + PopupCheckColumn + PopupTextGap + FTextWidth +
                    (FShortCutWidth ? PopupShortCutGap + FShortCutWidth : 0) + PopupArrowColumn + PopupBorder;
  return {std::max(W, PopupMinWidth), RowTops.back() + PopupBorder};
}

// Each row owns its top edge but not its bottom one, so with tops 1, 21, 30 a Y of 21 is row 1.
// Separators are found too, and callers must sort them out; the borders give -1.
int32_t TPopupLevelForm::RowAt(int32_t Y) const {
  for (size_t I = 0; I + 1 < RowTops.size(); ++I)
    if (Y >= RowTops[I] && Y < RowTops[I + 1]) return static_cast<int32_t>(I);
  return -1;
}

TRect TPopupLevelForm::RowRect(int32_t Index) const {
  return {PopupBorder, RowTops[static_cast<size_t>(Index)], Width() - PopupBorder,
          RowTops[static_cast<size_t>(Index) + 1]};
}

// Does nothing when the row is unchanged, so pointer moves within one row cause no repaint.
void TPopupLevelForm::SetHot(int32_t Index) {
  if (Index == Hot) return;
  Hot = Index;
  if (Visible()) Invalidate({0, 0, Width(), Height()});
}

void TPopupLevelForm::Paint(TDevDrawSurface* S) {
  const TPopupColors& C = FPopup->Colors;
  const int32_t W = Width(), H = Height();
  // The whole client area gets the frame colour first; the back colour then leaves one pixel of it
  // showing as the border.
  S->FillRect({0, 0, W, H}, PopupFrameColor);
  S->FillRect({PopupBorder, PopupBorder, W - PopupBorder, H - PopupBorder}, C.Back);
  for (int32_t I = 0; I < static_cast<int32_t>(Rows.size()); ++I) {
    const TMenuRowInfo& Row = Rows[static_cast<size_t>(I)];
    const TRect R = RowRect(I);
    const int32_t Mid = (R.Top + R.Bottom) / 2;
    if (Row.Separator) {
      S->FillRect({R.Left + PopupTextGap, Mid, R.Right - PopupTextGap, Mid + 1}, C.DisabledText);
      continue;
    }
    uint32_t Fore = C.Text;
    // Tested before the hot row, so a disabled row under the pointer gets no selection band
    // although Hot may point at it.
    if (Row.Disabled) {
      Fore = C.DisabledText;
    } else if (I == Hot) {
      S->FillRect(R, C.SelectedBack);
      Fore = C.SelectedText;
    }
    // The check column: the image, a dot for checked radio items, a check mark for checked ones.
    const int32_t CheckX = R.Left + PopupCheckColumn / 2;
    // An image takes the place of the check mark or dot, so a checked row with an image shows only
    // the image.
    if (Row.Item && Row.Item->Image() && Row.Image) {
      S->DrawImage(Row.Item->Image(), R, R.Left + (PopupCheckColumn - Row.Image->Width()) / 2,
                   Mid - Row.Image->Height() / 2);
    } else if (Row.Checked && Row.Radio) {
      // Two crossed rectangles, 4 by 6 and 6 by 4 pixels, make a dot with its corners cut.
      S->FillRect({CheckX - 2, Mid - 3, CheckX + 2, Mid + 3}, Fore);
      S->FillRect({CheckX - 3, Mid - 2, CheckX + 3, Mid + 2}, Fore);
    } else if (Row.Checked) {
      // Columns one pixel wide and two high draw the mark: three step down to the right, then six
      // step up.
      for (int32_t K = 0; K < 3; ++K) S->FillRect({CheckX - 4 + K, Mid + K - 1, CheckX - 3 + K, Mid + K + 1}, Fore);
      for (int32_t K = 0; K < 6; ++K) S->FillRect({CheckX - 1 + K, Mid + 1 - K, CheckX + K, Mid + 3 - K}, Fore);
    }
    // The sub-menu arrow.
    if (Row.SubMenu) {
      const int32_t AX = R.Right - PopupArrowColumn / 2 - 2;
      // Four columns of 7, 5, 3 and 1 pixels form a triangle pointing right.
      for (int32_t K = 0; K < 4; ++K) S->FillRect({AX + K, Mid - 3 + K, AX + K + 1, Mid + 4 - K}, Fore);
    }
    // Captions need the text services; without them the row is drawn without text.
    if (!FontUtils() || !FPopup->HasFont) continue;
    std::u16string Caption, ShortCut;
    PopupSplitText(Row.Text, Caption, ShortCut);
    TFontParams F = FPopup->Font;
    F.Color = TFColor{static_cast<uint8_t>(Fore), static_cast<uint8_t>(Fore >> 8), static_cast<uint8_t>(Fore >> 16)};
    F.Transparent = true;
    TSurfaceFontMetrics M;
    FontUtils()->SurfaceFontMetrics(F, M);
    const int32_t TextY = Mid - M.LineHeight / 2;
    // Bold goes on a copy, so the shortcut keeps the plain font in which Measure took its width.
    TFontParams CaptionFont = F;
    if (Row.Default) CaptionFont.Style |= TFontParams::Bold;
    TTextElementParams P;
    P.Text = Caption;
    P.Font = CaptionFont;
    if (TRef<TImageTextElement> E = S->CreateTextElement(P))
      S->DrawTextElement(E.Get(), {R.Left + PopupCheckColumn + PopupTextGap, TextY}, R);
    if (!ShortCut.empty()) {
      P.Text = ShortCut;
      P.Font = F;
      // The shortcut ends where the arrow column begins, so shortcuts of different lengths line up
      // on the right.
      const int32_t SW = PopupTextWidth(ShortCut, F);
      if (TRef<TImageTextElement> E = S->CreateTextElement(P))
        S->DrawTextElement(E.Get(), {R.Right - PopupArrowColumn - SW, TextY}, R);
    }
  }
}

void TPopupLevelForm::MouseEvent(TShiftState, int32_t, int32_t Y, int32_t Button, uint8_t Action) {
  const int32_t Row = RowAt(Y);
  const bool Selectable = Row >= 0 && !Rows[static_cast<size_t>(Row)].Separator;
  // Action 0 follows the pointer: an enabled sub-menu row opens its level, and anything else
  // closes the levels deeper than this one. Only deeper levels are closed here, so the form never
  // frees itself inside its own handler.
  if (Action == 0) {
    SetHot(Selectable ? Row : -1);
    if (Selectable && !Rows[static_cast<size_t>(Row)].Disabled && Rows[static_cast<size_t>(Row)].SubMenu) {
      FPopup->OpenSubMenu(Level, Row, false);
    } else if (static_cast<int32_t>(FPopup->Levels.size()) > Level + 1) {
      FPopup->CloseFrom(Level + 1);
    }
    return;
  }
  // Choose only records the result and sets Done. This form stays alive until Run closes the
  // levels after the dispatch has returned.
  if ((Action == 1 || Action == 3) && (Button == 1 || Button == 4) && Selectable) {
    const TMenuRowInfo& R = Rows[static_cast<size_t>(Row)];
    if (R.Disabled) return;
    SetHot(Row);
    if (R.SubMenu)
      FPopup->OpenSubMenu(Level, Row, false);
    else
      FPopup->Choose(Level, Row);
  }
}

// ---------------------------------------------------------------------------------------------
// TDrawnPopup

TDrawnPopup::TDrawnPopup(TXqPopupMenuHelper* Helper, const TMenuTheme* Theme)
    : Colors(PopupColorsOf(Theme)), FHelper(Helper) {
  // With neither a theme nor text services HasFont stays false, and rows get the plain height and
  // no text.
  if (Theme) {
    Font = Theme->Font;
    HasFont = true;
  } else if (TFontUtils* U = FontUtils()) {
    U->GetDefaultFont(Font);
    HasFont = true;
  }
}

// Levels are left here only when Run did not finish normally. A failure while closing is swallowed
// because an exception must not leave a destructor.
TDrawnPopup::~TDrawnPopup() {
  try {
    CloseFrom(0);
  } catch (...) {
  }
}

TPopupLevelForm* TDrawnPopup::OpenLevel(TXqMenu* Menu, int32_t Level, const TRect& Anchor, bool Beside,
                                        bool SelectFirst) {
  // The level's rows are made now, as it opens.
  Menu->DoPopup();
  // Must come before Rows() is copied: the level keeps that copy, so later changes to the menu do
  // not show in it.
  FHelper->UpdateMenu(Menu);
  auto* F = CreateForm<TPopupLevelForm>(this, Menu, Level);
  F->Rows = Menu->Rows();
  const TPoint Size = F->Measure();
  const TRect Area = PopupWorkAreaAt(Anchor.Left, Anchor.Top);
  TRect R{Anchor.Left, Anchor.Top, Anchor.Left + Size.X, Anchor.Top + Size.Y};
  if (Beside) {
    // Beside the item: on the right of the parent level, on its left when the right has no room.
    R = {Anchor.Right, Anchor.Top - PopupBorder, Anchor.Right + Size.X, Anchor.Top - PopupBorder + Size.Y};
    // With an area ending at 1920, a parent at 1700..1900 and a sub-menu 150 wide, the right side
    // would end at 2050, so the level goes to 1550..1700.
    if (R.Right > Area.Right) R = {Anchor.Left - Size.X, R.Top, Anchor.Left, R.Bottom};
  }
  R = PopupKeepInside(R, Area);
  // MoveHot works on the last level, so the form has to be in Levels before a first row is
  // selected.
  Levels.push_back(F);
  F->SetBorderStyle(4);
  F->SetBoundsRect(R);
  F->Show(nullptr);
  if (SelectFirst) {
    F->Hot = -1;
    MoveHot(1);
  }
  F->Invalidate({0, 0, F->Width(), F->Height()});
  return F;
}

// Without a window backend the loop is skipped, the level is closed again and the result is nil.
TXqMenuItem* TDrawnPopup::Run(TXqMenu* Menu, int32_t X, int32_t Y) {
  OpenLevel(Menu, 0, {X, Y, X, Y}, false, FHelper->SelectFirst);
  TWndAPI* Api = WndAPI();
  auto* App = dynamic_cast<TPlatformApplication*>(Application());
  // The modal loop: one message at a time, waiting for the next.
  while (!Done && Api && !(App && App->Terminated())) {
    TWndMsg M;
    if (!Api->GetMessage(M)) {
      // The quit message ends the popup; the application's own loop still has to see it.
      Api->PostQuitMessage(static_cast<int32_t>(M.WParam));
      break;
    }
    // Keys go to the popup, whichever window has the focus; no form sees them.
    if (M.Msg >= wmKeyDown && M.Msg <= wmSysChar) {
      // Only the two key-down messages act; the rest of the range, such as key releases and
      // characters, is dropped.
      if (M.Msg == wmKeyDown || M.Msg == wmSysKeyDown) KeyDown(static_cast<uint16_t>(M.WParam));
      continue;
    }
    // A press anywhere but on a level closes the popup and is used up.
    const bool Press = M.Msg == wmLButtonDown || M.Msg == wmRButtonDown || M.Msg == wmMButtonDown ||
                       M.Msg == wmLButtonDblClk || M.Msg == wmRButtonDblClk || M.Msg == wmMButtonDblClk;
    if (Press && LevelOfWindow(M.Window) < 0) {
      CloseFrom(0);
      break;
    }
    try {
      Api->DispatchMessage(M);
    } catch (...) {
      // With no application object to show the error, it goes to the caller. Otherwise it is shown
      // and the popup keeps running.
      if (!App) throw;
      App->ShowCurrentException();
    }
  }
  TXqMenuItem* Result = Chosen;
  CloseFrom(0);
  return Result;
}

// Called on each pointer move over a sub-menu row as well as by keys, so it must be harmless when
// repeated. Indexes out of range and rows without a sub-menu are ignored.
void TDrawnPopup::OpenSubMenu(int32_t Level, int32_t Row, bool SelectFirst) {
  if (Level < 0 || Level >= static_cast<int32_t>(Levels.size())) return;
  TPopupLevelForm* Parent = Levels[static_cast<size_t>(Level)];
  if (Row < 0 || Row >= static_cast<int32_t>(Parent->Rows.size())) return;
  TXqMenu* Sub = Parent->Rows[static_cast<size_t>(Row)].SubMenu;
  if (!Sub) return;
  if (static_cast<int32_t>(Levels.size()) > Level + 1) {
    // The wanted sub-menu is already open and is kept rather than rebuilt. A call from the
    // keyboard still selects a row in the deepest level if none is selected there.
    if (Levels[static_cast<size_t>(Level) + 1]->Menu == Sub) {
      if (SelectFirst && Levels.back()->Hot < 0) MoveHot(1);
      return;
    }
    CloseFrom(Level + 1);
  }
  Parent->SetHot(Row);
  const TRect RowR = Parent->RowRect(Row);
  const TPoint TL = Parent->ClientToScreen({RowR.Left, RowR.Top});
  const TRect PB = Parent->BoundsRect();
  // The anchor spans the parent window from left to right but only the row from top to bottom, so
  // the new level touches the parent's edge and starts level with the row.
  OpenLevel(Sub, Level + 1, {PB.Left, TL.Y, PB.Right, TL.Y + (RowR.Bottom - RowR.Top)}, true, SelectFirst);
}

// Closes the deepest level first. A negative Level counts as 0, and only those values set Done;
// closing a sub-menu lets the loop go on.
void TDrawnPopup::CloseFrom(int32_t Level) {
  while (static_cast<int32_t>(Levels.size()) > std::max(Level, 0)) {
    TPopupLevelForm* F = Levels.back();
    // The level leaves the list before it is hidden and freed, so code that runs during those
    // calls no longer finds it in Levels.
    Levels.pop_back();
    F->SetVisible(false);
    F->Free();
  }
  if (Level <= 0) Done = true;
}

// Filters again although callers have checked some cases, so a separator, a disabled row or a
// sub-menu row can never become the result.
void TDrawnPopup::Choose(int32_t Level, int32_t Row) {
  if (Level < 0 || Level >= static_cast<int32_t>(Levels.size())) return;
  const auto& Rows = Levels[static_cast<size_t>(Level)]->Rows;
  if (Row < 0 || Row >= static_cast<int32_t>(Rows.size())) return;
  const TMenuRowInfo& R = Rows[static_cast<size_t>(Row)];
  if (R.Separator || R.Disabled || R.SubMenu) return;
  Chosen = R.Item;
  Done = true;
}

// Moves the highlight in the deepest level and wraps at both ends. At most N steps are tried, so a
// level with no enabled row keeps its highlight and the loop ends.
void TDrawnPopup::MoveHot(int32_t Delta) {
  if (Levels.empty()) return;
  TPopupLevelForm* F = Levels.back();
  const int32_t N = static_cast<int32_t>(F->Rows.size());
  int32_t I = F->Hot;
  // Starts just outside the list, so the first step lands on row 0 going down or on row N - 1
  // going up.
  if (I < 0) I = Delta > 0 ? -1 : N;
  for (int32_t Step = 0; Step < N; ++Step) {
    // Adding N keeps the remainder from being negative: from row 0 of 5, a step of -1 gives (-1 +
    // 5) % 5 = 4.
    I = ((I + Delta) % N + N) % N;
    const TMenuRowInfo& R = F->Rows[static_cast<size_t>(I)];
    if (!R.Separator && !R.Disabled) {
      F->SetHot(I);
      return;
    }
  }
}

void TDrawnPopup::KeyDown(uint16_t Key) {
  if (Levels.empty()) return;
  TPopupLevelForm* F = Levels.back();
  const int32_t L = static_cast<int32_t>(Levels.size()) - 1;
  const TMenuRowInfo* Hot = F->Hot >= 0 && F->Hot < static_cast<int32_t>(F->Rows.size())
                                ? &F->Rows[static_cast<size_t>(F->Hot)]
                                : nullptr;
  switch (Key) {
    case vkDown: MoveHot(1); break;
    case vkUp: MoveHot(-1); break;
    case vkRight:
      if (Hot && Hot->SubMenu && !Hot->Disabled) OpenSubMenu(L, F->Hot, true);
      break;
    case vkLeft:
      // Left never closes the top level, whereas Escape on level 0 closes the whole popup.
      if (L > 0) CloseFrom(L);
      break;
    case vkEscape: CloseFrom(L); break;
    case vkMenu: CloseFrom(0); break;
    case vkReturn:
    case vkSpace:
      if (!Hot || Hot->Disabled) break;
      if (Hot->SubMenu) {
        // Return opens a sub-menu; Space on such a row does nothing.
        if (Key == vkReturn) OpenSubMenu(L, F->Hot, true);
      } else {
        Choose(L, F->Hot);
      }
      break;
    default: break;
  }
}

// A null Window never matches, even when a level has no window handle yet.
int32_t TDrawnPopup::LevelOfWindow(TWindowHandle Window) const {
  for (size_t I = 0; I < Levels.size(); ++I)
    if (Levels[I]->Controller() && Levels[I]->Controller()->ExistingHandle() == Window && Window)
      return static_cast<int32_t>(I);
  return -1;
}

void InitializeDrawnPopupMenu() {
  // A second call would otherwise save DrawnPopupRun as the previous runner and lose the real one.
  if (PopupRunnerInstalled) return;
  PopupSavedRunner = MenuPopupRunner;
  MenuPopupRunner = DrawnPopupRun;
  PopupRunnerInstalled = true;
}

void FinalizeDrawnPopupMenu() {
  if (!PopupRunnerInstalled) return;
  MenuPopupRunner = PopupSavedRunner;
  PopupSavedRunner = nullptr;
  PopupRunnerInstalled = false;
}
