#pragma once
// The vector text laid out at run time: one line of glyphs per line of text, from the
// installed vectorizer.
#include <cstdint>
#include <vector>

#include "foundation/Ref.h"
#include "foundation/StringList.h"
#include "imaging/FontParams.h"
#include "imaging/VectorText.h"
#include "text/TextElement.h"
#include "text/Vectorizer.h"

// Lines vectorised once from a font; immutable afterwards.
class TSimpleVectorText : public TVectorText {
 public:
  // Vectorizer must not be nil; one text element per line of Lines, the metrics the
  // vectorizer's for Font.
  TSimpleVectorText(TVectorizer* Vectorizer, const TFontParams& Font, TStringList& Lines);
  void Dispose() override;

  void GetLineMetrics(int32_t Line, TLineMetrics& M) override;
  int32_t GetGlyphCount(int32_t Line) override;
  void GetGlyphOutline(TPath& Path, int32_t Line, int32_t Glyph) override;
  void GetGlyphInfo(TVectorGlyphInfo& Info, int32_t Line, int32_t Glyph) override;

 private:
  TTextElementEx* LineElement(int32_t Line) const;

  TRef<TVectorizer> FVectorizer;
  std::vector<TRef<TTextElementEx>> FLines;
};

// A new TSimpleVectorText from the vectorizer GetVectorizer makes; nil when there is none.
// Installed as the CreateVectorText hook.
TRef<TVectorText> CreateSimpleVectorText(const TFontParams& Font, TStringList& Lines);
