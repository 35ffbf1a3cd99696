#include "controls/CheckBoxStyle.h"

#include <algorithm>

#include "controls/StyleSizeKeys.h"

void TCheckBoxStyle::Load() {
  const int32_t Side = RoundStyleSize(13.0 * double(Scale));
  BoxRect = {0, 0, Side, Side};
  Gap = RoundStyleSize(6.0 * double(Scale));
}

void TCheckBoxStyle::Dispose() {
  for (auto& Row : Glyphs)
    for (TRef<TImage>& G : Row) G = nullptr;
  TCustomStyle::Dispose();
}

std::u16string_view TCheckBoxStyle::GetIconName(int32_t State) {
  switch (State) {
    case 1: return u"CheckNet";
    case 2: return u"Check";
    default: return u"CheckBox";
  }
}

TImage* TCheckBoxStyle::GetGlyph(int32_t State, bool Enabled) {
  if (State < 0 || State > 2) return nullptr;
  const int32_t Row = Enabled ? 1 : 0;
  if (!GlyphsMade[Row][State]) {
    GlyphsMade[Row][State] = 1;
    const int32_t W = BoxRect.Right - BoxRect.Left;
    const int32_t H = BoxRect.Bottom - BoxRect.Top;
    if (W > 0 && H > 0)
      Glyphs[Row][State] = Store->RenderIcon(GetIconName(State), W, H, Store->PaletteColor(Enabled ? 1.0f : 0.5f), 0);
  }
  return Glyphs[Row][State].Get();
}

TRect TCheckBoxStyle::GetBoxRect(int32_t Width, bool RightToLeft) {
  if (!RightToLeft) return BoxRect;
  return {Width - BoxRect.Right, BoxRect.Top, Width - BoxRect.Left, BoxRect.Bottom};
}

TRect TCheckBoxStyle::GetCaptionRect(int32_t Width, bool RightToLeft, int32_t CaptionWidth) {
  const TRect B = GetBoxRect(Width, RightToLeft);
  if (!RightToLeft) {
    const int32_t L = B.Right + Gap;
    return {L, B.Top, std::min(Width, L + CaptionWidth), B.Bottom};
  }
  const int32_t R = B.Left - Gap;
  return {std::max(0, R - CaptionWidth), B.Top, R, B.Bottom};
}

TPoint TCheckBoxStyle::GetSize(int32_t CaptionWidth) {
  return {CaptionWidth + Gap + (BoxRect.Right - BoxRect.Left), BoxRect.Bottom - BoxRect.Top};
}

std::u16string_view TRadioButtonStyle::GetIconName(int32_t State) {
  (void)State;
  return u"CheckOpt";
}
