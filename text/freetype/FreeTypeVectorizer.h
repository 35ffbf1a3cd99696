#pragma once
// TFreeTypeVectorizer: the vectorizer over the font layer. Lines are laid out by
// TFreeTypeTextElement keeping only runs in faces with outlines; outlines come from the
// unhinted glyphs, fitted into the glyph's black box.
#include "text/Vectorizer.h"

class TFreeTypeVectorizer : public TVectorizer {
 public:
  // Takes the whole text (callers pass 1 and its length).
  TRef<TTextElementEx> CreateTextElement(const TFontParams& Font, std::u16string_view Text, int32_t Start,
                                         int32_t Count) override;
  // The face and style from the key ("Face:Bold,Italic"), the size from the identity; true
  // also for a glyph without an outline (an empty path).
  bool GetGlyphOutline(const TGlyphID& Glyph, TPath& Path) override;
  // From the face's tables; a face without post or OS/2 tables takes formulas of its ascent
  // and descent.
  void GetFontMetrics(TVectorFontMetrics& Metrics, const TFontParams& Font) override;
  bool IsOutlineFont(const TFontParams& Font) override;
};

// The font a glyph identity's key names: face before the first ":", style words after it.
TFontParams FontOfGlyphKey(const std::u16string& Key, float Size);
// Shifts and squeezes the x of Path's points so that they lie within A .. A + B (nothing when
// the path is empty or has no width).
void FitIntoBlackBox(TPath& Path, int32_t A, int32_t B);
// Installs and removes GetVectorizer's maker.
void InstallFreeTypeVectorizer();
void RemoveFreeTypeVectorizer();
