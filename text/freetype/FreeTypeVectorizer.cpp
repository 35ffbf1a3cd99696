/*
 * Builds text lines and glyph outlines for vector drawing on top of the font layer.
 * CreateTextElement lays out a line with a temporary run filter; GetGlyphOutline turns a glyph's
 * key back into font parameters through FontOfGlyphKey, collects the outline at the origin and has
 * FitIntoBlackBox correct its width. Each method that needs a font makes it anew from the
 * parameters, so no state is kept between calls. The install functions switch the shared
 * GetVectorizer pointer.
 */
#include "text/freetype/FreeTypeVectorizer.h"

#include <algorithm>

#include "text/freetype/FreeTypeFont.h"
#include "text/freetype/FreeTypeTextElement.h"

namespace {
namespace ftvectorizer_impl {

TRef<TVectorizer> MakeFreeTypeVectorizer() { return MakeRef<TFreeTypeVectorizer>(); }

}  // namespace ftvectorizer_impl
}  // namespace

TFontParams FontOfGlyphKey(const std::u16string& Key, float Size) {
  TFontParams F;
  // Without a colon, Colon is npos, so substr takes the whole key as the face and the style stays
  // at its default.
  const size_t Colon = Key.find(u':');
  F.Name = Key.substr(0, Colon);
  F.Size = Size;
  if (Colon == std::u16string::npos) return F;
  static constexpr struct {
    std::u16string_view Word;
    uint8_t Bit;
  } Words[] = {{u"Bold", TFontParams::Bold},
               {u"Italic", TFontParams::Italic},
               {u"Underline", TFontParams::Underline},
               {u"StrikeOut", TFontParams::StrikeOut}};
  std::u16string_view Rest = std::u16string_view(Key).substr(Colon + 1);
  while (true) {
    const size_t Comma = Rest.find(u',');
    // For "Face:Bold, Italic" the items are "Bold" and " Italic"; the blank in front is stripped
    // before the comparison. Words match exactly, case included, and an unknown word adds no
    // style.
    std::u16string_view Item = Rest.substr(0, Comma);
    while (!Item.empty() && (Item.front() == u' ' || Item.front() == u'\t')) Item.remove_prefix(1);
    for (const auto& W : Words)
      if (Item == W.Word) F.Style |= W.Bit;
    if (Comma == std::u16string_view::npos) break;
    Rest.remove_prefix(Comma + 1);
  }
  return F;
}

void FitIntoBlackBox(TPath& Path, int32_t A, int32_t B) {
  if (Path.Count <= 0) return;
  float MinX = Path.Items[0].X, MaxX = MinX;
  for (int32_t I = 1; I < Path.Count; ++I) {
    MinX = std::min(MinX, Path.Items[static_cast<size_t>(I)].X);
    MaxX = std::max(MaxX, Path.Items[static_cast<size_t>(I)].X);
  }
  const float Left = static_cast<float>(A), Right = static_cast<float>(A + B);
  // Shifts to the right only. With A = 2, B = 10 and points from 0 to 20, the shift of 2 gives 2
  // to 22; the scale is then (12 - 2) / (22 - 2) = 0.5, which ends at 2 to 12.
  if (Left - MinX > 0 && MinX < MaxX) {
    const float Shift = Left - MinX;
    for (int32_t I = 0; I < Path.Count; ++I) Path.Items[static_cast<size_t>(I)].X += Shift;
    MinX += Shift;
    MaxX += Shift;
  }
  // MaxX > MinX also keeps the division below from a zero width.
  if (MaxX - Right > 0 && MaxX > MinX) {
    const float Scale = (Right - MinX) / (MaxX - MinX);
    for (int32_t I = 0; I < Path.Count; ++I) {
      float& X = Path.Items[static_cast<size_t>(I)].X;
      X = MinX + (X - MinX) * Scale;
    }
  }
}

TRef<TTextElementEx> TFreeTypeVectorizer::CreateTextElement(const TFontParams& Font, std::u16string_view Text, int32_t,
                                                            int32_t) {
  auto E = MakeRef<TFreeTypeTextElement>(Font, 0);
  TTextRunEvent Previous = E->OnRun;
  // Only runs in faces with outlines are laid out.
  E->OnRun = [this](std::u16string_view, int32_t, int32_t, const TFontParams& RunFont, bool Found, bool& Accept) {
    Accept = !Found || IsOutlineFont(RunFont);
  };
  E->InsertText(1, Text, 1, static_cast<int32_t>(Text.size()));
  E->OnRun = std::move(Previous);
  return E;
}

bool TFreeTypeVectorizer::GetGlyphOutline(const TGlyphID& Glyph, TPath& Path) {
  // Emptied first, so a false return leaves no points of an earlier glyph.
  Path.Count = 0;
  TRef<TFreeTypeFont> F = CreateFontFromParams(FontOfGlyphKey(Glyph.Key, Glyph.Size));
  if (!F) return false;
  std::vector<TPathItem> Items;
  if (!F->AppendOutline(Glyph.Index, 0, 0, Items)) return false;
  for (const TPathItem& I : Items) PathAddPoint(Path, I.X, I.Y, I.Kind);
  if (Path.Count > 0) {
    std::vector<TABC> ABC;
    // If the widths can't be had, the outline stays unfitted and still counts as a success.
    if (GetGlyphABCWidths(F.Get(), {Glyph.Index}, 0, 1, ABC)) FitIntoBlackBox(Path, ABC[0].A, ABC[0].B);
  }
  return true;
}

void TFreeTypeVectorizer::GetFontMetrics(TVectorFontMetrics& Metrics, const TFontParams& Font) {
  Metrics = {};
  TRef<TFreeTypeFont> F = CreateFontFromParams(Font);
  if (!F) return;
  Metrics.Ascent = F->Ascent;
  Metrics.Descent = F->Descent;
  // A face that isn't scalable takes the formulas even with both tables. Ascent 16 and descent 4
  // give underline position -2 and size 1, strikeout position 6 and size 1.
  if (F->HasPost && F->HasOS2 && F->Scalable) {
    Metrics.UnderlinePos = static_cast<float>(F->UnderlinePosition);
    Metrics.UnderlineSize = static_cast<float>(F->UnderlineSize);
    Metrics.StrikeOutPos = static_cast<float>(F->StrikeOutPosition);
    Metrics.StrikeOutSize = static_cast<float>(F->StrikeOutSize);
  } else {
    Metrics.UnderlinePos = -static_cast<float>(F->Descent) * 0.5f;
    Metrics.UnderlineSize = static_cast<float>(F->Descent) * 0.25f;
    Metrics.StrikeOutPos = static_cast<float>(F->Ascent - F->Descent) * 0.5f;
    Metrics.StrikeOutSize = Metrics.UnderlineSize;
  }
}

bool TFreeTypeVectorizer::IsOutlineFont(const TFontParams& Font) {
  TRef<TFreeTypeFont> F = CreateFontFromParams(Font);
  return F && F->Scalable;
}

void InstallFreeTypeVectorizer() { GetVectorizer = ftvectorizer_impl::MakeFreeTypeVectorizer; }
void RemoveFreeTypeVectorizer() {
  // Resets the pointer only while it still names this maker, so a vectorizer installed later
  // stays.
  if (GetVectorizer == ftvectorizer_impl::MakeFreeTypeVectorizer) GetVectorizer = NoVectorizer;
}
