#include "controls/ListTheme.h"

TListThemeFactory ListThemeFactory = nullptr;

TListTheme::TListTheme(TControlStyles* AStyles) : Styles(AStyles) {
  if (AStyles) FrameColor = AStyles->TextFrame;
}

bool TListTheme::ItemColors(bool Focused, bool Enabled, int32_t State, TFontParams& Font, TFColor& Frame) {
  (void)Focused, (void)Enabled, (void)State, (void)Font, (void)Frame;
  return false;
}

void TListTheme::GetItemFont(bool Focused, bool Enabled, int32_t State, TFontParams& Font) {
  TFColor Frame{};
  ItemColors(Focused, Enabled, State, Font, Frame);
}

void TListTheme::PaintItem(bool Focused, bool Enabled, int32_t State, int32_t PrevState, int32_t NextState,
                           TDrawSurface* Canvas, const TRect& Rect) {
  (void)Focused, (void)Enabled, (void)State, (void)PrevState, (void)NextState, (void)Canvas, (void)Rect;
}

TListMargins TListTheme::ScaledMargins(double ScaleX, double ScaleY) const {
  (void)ScaleX, (void)ScaleY;
  return Margins;
}

int32_t TListTheme::ItemHeight(TFrameDevice* Device) {
  (void)Device;
  return Margins.Top + Margins.Bottom;
}

TListTheme* CreateListTheme(TControlStyles* Styles) { return new TListTheme(Styles); }

TListTheme* GetListTheme(TControlStyles* Styles) {
  (void)Styles;
  return nullptr;
}
