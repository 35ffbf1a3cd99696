/*
 * Gives list items their colours, frame and height from a set of control styles. ItemColors makes
 * the decisions, and both GetItemFont and PaintItem go through it, so text and background agree.
 * GetListTheme finds the theme kept with the "list" style item or creates and registers one on
 * first use.
 */
#include "controls/ListTheme.h"

#include "controls/DrawFrames.h"
#include "controls/StylesStore.h"
#include "controls/CustomStyles.h"
#include "foundation/FloatTypes.h"

TListThemeFactory ListThemeFactory = nullptr;

namespace {

// A style colour (0xAARRGGBB) as a colour record.
TFColor ListThemeFColor(uint32_t C) {
  return TFColor{static_cast<uint8_t>(C), static_cast<uint8_t>(C >> 8), static_cast<uint8_t>(C >> 16)};
}

}  // namespace

TListTheme::TListTheme(TControlStyles* AStyles) : Styles(ShareRef(AStyles)) {
  if (AStyles) FrameColor = AStyles->TextFrame;
}

// The result says whether the item needs a background of its own. An enabled item that is neither
// active nor selected gets false but still a valid Font; without styles the result is false and
// Font is left as it was.
bool TListTheme::ItemColors(bool Focused, bool Enabled, int32_t State, TFontParams& Font, TFColor& Frame) {
  TControlStyles* S = Styles.Get();
  if (!S) return false;
  if (!Enabled) {
    Font = S->TextFont;
    Font.Color = ListThemeFColor(S->Light3D);
    // A frame equal to the background makes PaintItem stop after the fill, so disabled items have
    // no outline.
    Frame = Font.BkColor;
    return true;
  }
  if ((State & (lisActive | lisSelected)) == 0) {
    Font = S->TextFont;
    return false;
  }
  if (Focused) {
    Font = S->SelFont;
  } else {
    Font = S->TextFont;
    // Without the focus, the highlight is a blend of the normal background and the shadow colour
    // instead of the selection font.
    Font.BkColor = FColorAverage(Font.BkColor, ListThemeFColor(S->Shadow3D));
  }
  // A selected item that is not the active one is lighter (darker) than the active item.
  if ((State & lisActive) == 0) Font.BkColor = FColorAverage(Font.BkColor, ListThemeFColor(S->TextBack));
  Frame = FColorLerp(Font.BkColor, Font.Color, 64);
  return true;
}

void TListTheme::GetItemFont(bool Focused, bool Enabled, int32_t State, TFontParams& Font) {
  TFColor Frame{};
  ItemColors(Focused, Enabled, State, Font, Frame);
}

void TListTheme::PaintItem(bool Focused, bool Enabled, int32_t State, int32_t PrevState, int32_t NextState,
                           TDrawSurface* Canvas, const TRect& Rect) {
  (void)NextState;
  TFontParams Font;
  TFColor Frame{};
  if (!Canvas || !ItemColors(Focused, Enabled, State, Font, Frame)) return;
  Canvas->FillRect(Rect, FColorToARGB(Font.BkColor, 255));
  if (Frame == Font.BkColor) return;
  const uint32_t Line = FColorToARGB(Frame, 255);
  int32_t Top = Rect.Top;
  // Under a highlighted item the line between them is that item's bottom edge.
  if ((PrevState & (lisActive | lisSelected)) == 0) {
    Canvas->FillRect(TRect{Rect.Left, Rect.Top, Rect.Right, Rect.Top + 1}, Line);
    ++Top;
  }
  // For a Rect from 10 to 30 the top line takes row 10, the sides rows 11 to 28 and the bottom
  // line row 29. Under a highlighted item there is no top line and the sides start at row 10.
  Canvas->FillRect(TRect{Rect.Left, Top, Rect.Left + 1, Rect.Bottom - 1}, Line);
  Canvas->FillRect(TRect{Rect.Right - 1, Top, Rect.Right, Rect.Bottom - 1}, Line);
  Canvas->FillRect(TRect{Rect.Left, Rect.Bottom - 1, Rect.Right, Rect.Bottom}, Line);
}

TListMargins TListTheme::ScaledMargins(double ScaleX, double ScaleY) const {
  return TListMargins{RoundToInt32(Margins.Left * ScaleX), RoundToInt32(Margins.Top * ScaleY),
                      RoundToInt32(Margins.Right * ScaleX), RoundToInt32(Margins.Bottom * ScaleY)};
}

// Measures a fixed sample with a tall letter and a descender, so the height does not depend on an
// item's text. Top and bottom margins of 2 at a scale of 1.5 become 3 each; with a text height of
// 16 that makes 22. Without a device, styles or a text element, the margins alone count.
int32_t TListTheme::ItemHeight(TFrameDevice* Device) {
  TControlStyles* S = Styles.Get();
  const TListMargins M = S ? ScaledMargins(S->ScaleX, S->ScaleY) : Margins;
  int32_t Text = 0;
  if (Device && S) {
    TTextElementParams P;
    P.Text = u"Wg";
    P.Font = S->TextFont;
    GetItemFont(true, true, 0, P.Font);
    if (TRef<TImageTextElement> E = Device->CreateTextElement(P)) {
      TRect R{0, 0, 0, 0};
      E->GetAdvanceRect(R, TPoint{0, 0});
      Text = R.Bottom - R.Top;
    }
  }
  return M.Top + M.Bottom + Text;
}

TListTheme* CreateListTheme(TControlStyles* Styles) { return new TListTheme(Styles); }

TListTheme* GetListTheme(TControlStyles* Styles) {
  if (!Styles) return nullptr;
  TStyleItem* Item = Styles->GetStyleItem(TByteString::FromString("list"));
  if (!Item) return nullptr;
  if (TList* L = Item->CustomStyles.Get())
    for (int32_t I = 0; I < L->Count(); ++I)
      if (auto* T = dynamic_cast<TListTheme*>(L->Get(I))) return T;
  // The factory is asked only when the item holds no list theme yet, so setting ListThemeFactory
  // later does not replace an existing one.
  TListTheme* T = (ListThemeFactory ? ListThemeFactory : CreateListTheme)(Styles);
  if (!T) return nullptr;
  AddCustomStyle(Item, T);
  return T;
}
