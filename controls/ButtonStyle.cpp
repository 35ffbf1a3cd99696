#include "controls/ButtonStyle.h"

#include <cmath>

#include "controls/CustomStyles.h"

namespace {
namespace button_style_impl {

// A rounding of V to the nearest, halves to even.
int32_t RoundHalfEven(double V) { return static_cast<int32_t>(std::nearbyint(V)); }

double ScaleXOf(TFrameControl* C) {
  TControlStyles* S = C ? C->GetControlStyles() : nullptr;
  return S ? S->ScaleX : 1.0;
}

double ScaleYOf(TFrameControl* C) {
  TControlStyles* S = C ? C->GetControlStyles() : nullptr;
  return S ? S->ScaleY : 1.0;
}

}  // namespace button_style_impl
}  // namespace

using namespace button_style_impl;

TButtonStyle::TButtonStyle(TStyleItem* AItem) : Item(AItem) {
  DefWidth = ReadStyleSize(AItem->Section, u"def_w", 85);
  ContentMargins = ReadStyleMargins(AItem->Section, 5);
}

TButtonStyle* TButtonStyle::Get(TFrameControl* Control) {
  TControlStyles* Styles = Control ? Control->GetControlStyles() : nullptr;
  if (!Styles) return nullptr;
  TStyleItem* Item = Styles->GetStyleItem(TByteString::FromString("btn"));
  if (Item->CustomStyles) {
    int32_t I = 0;
    if (Item->CustomStyles->FindByClass<TButtonStyle>(I)) return static_cast<TButtonStyle*>(Item->CustomStyles->Get(I));
  }
  auto* S = new TButtonStyle(Item);
  AddCustomStyle(Item, S);
  return S;
}

double TButtonStyle::MeasureLineRatio(TFrameControl* Control) {
  TFrameDevice* Device = Control && Control->Frame ? Control->Frame->Device : nullptr;
  if (!Device) return 0;
  const double ScaleY = ScaleYOf(Control);
  TSurfaceFontMetrics M;
  Device->GetFontMetrics(Item->GetState(u"def", static_cast<float>(ScaleY))->Font, M);
  return ScaleY > 0 ? M.LineHeight / ScaleY : 0;
}

TPoint TButtonStyle::GetDefaultSize(TFrameControl* Control) {
  if (LineRatio == 0) LineRatio = MeasureLineRatio(Control);
  const int32_t W = RoundStyleSize(DefWidth * ScaleXOf(Control));
  const int32_t H = RoundStyleSize(HeightFor(Control, RoundStyleSize(LineRatio * ScaleYOf(Control))));
  return {W, H};
}

TRect TButtonStyle::GetContentRect(TFrameControl* Control, int32_t W, int32_t H) {
  const double Sx = ScaleXOf(Control), Sy = ScaleYOf(Control);
  const TStyleMargins& M = ContentMargins;
  TRect R;
  R.Left = RoundHalfEven(M.Left * Sx);
  R.Right = W - RoundHalfEven((M.Left + M.Right) * Sx) + R.Left;
  R.Top = RoundHalfEven(M.Top * Sy);
  R.Bottom = H - RoundHalfEven((M.Top + M.Bottom) * Sy) + R.Top;
  return R;
}

int32_t TButtonStyle::WidthFor(TFrameControl* Control, int32_t ContentWidth) {
  return ContentWidth + RoundHalfEven((ContentMargins.Left + ContentMargins.Right) * ScaleXOf(Control));
}

int32_t TButtonStyle::HeightFor(TFrameControl* Control, int32_t ContentHeight) {
  return ContentHeight + RoundHalfEven((ContentMargins.Top + ContentMargins.Bottom) * ScaleYOf(Control));
}
