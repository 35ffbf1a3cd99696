/*
 * Turns lines of text into glyph elements once, in the constructor, and answers later queries for
 * metrics, glyph data and outlines from them. The queries reach an element through LineElement,
 * whose null for an index out of range becomes an empty answer. Outlines come from the vectorizer
 * at each call, which is why the object keeps a reference to it until Dispose.
 */
#include "text/SimpleVectorText.h"

#include "text/LineMetrics.h"

TSimpleVectorText::TSimpleVectorText(TVectorizer* Vectorizer, const TFontParams& Font, TStringList& Lines)
    : FVectorizer(ShareRef(Vectorizer)) {
  const int32_t Count = Lines.GetCount();
  LineCount = Count > 0 ? Count : 0;
  FVectorizer->GetFontMetrics(Metrics, Font);
  FLines.reserve(static_cast<size_t>(LineCount));
  for (int32_t I = 0; I < LineCount; ++I) {
    const std::u16string Line = Lines.Get(I);
    FLines.push_back(FVectorizer->CreateTextElement(Font, Line, 1, static_cast<int32_t>(Line.size())));
  }
}

void TSimpleVectorText::Dispose() {
  // With the elements gone, LineElement finds no line, so a later glyph query returns before it
  // reaches the released vectorizer.
  FLines.clear();
  FVectorizer.Reset();
  TVectorText::Dispose();
}

TTextElementEx* TSimpleVectorText::LineElement(int32_t Line) const {
  return Line >= 0 && static_cast<size_t>(Line) < FLines.size() ? FLines[static_cast<size_t>(Line)].Get() : nullptr;
}

void TSimpleVectorText::GetLineMetrics(int32_t Line, TLineMetrics& M) {
  TLineMetricsBuilder Builder;
  if (TTextElementEx* E = LineElement(Line)) {
    TGlyphInfo Info;
    const int32_t Count = E->GetGlyphCount();
    for (int32_t I = 0; I < Count; ++I) {
      E->GetGlyphInfo(I, Info);
      Builder.Add(Info.X, Info.LeftBearing, Info.BlackWidth, Info.RightBearing, Info.Ascent, Info.Descent);
    }
  }
  // Also runs when no glyph was added, so an empty or absent line still gets its metrics from
  // Finish and the font's ascent and descent.
  Builder.Finish(M, Metrics.Ascent, Metrics.Descent);
}

int32_t TSimpleVectorText::GetGlyphCount(int32_t Line) {
  TTextElementEx* E = LineElement(Line);
  return E ? E->GetGlyphCount() : 0;
}

void TSimpleVectorText::GetGlyphOutline(TPath& Path, int32_t Line, int32_t Glyph) {
  Path.Count = 0;
  TTextElementEx* E = LineElement(Line);
  if (!E || Glyph < 0 || Glyph >= E->GetGlyphCount()) return;
  TGlyphInfo Info;
  E->GetGlyphInfo(Glyph, Info);
  // A failed call may have left points behind, so the count is set back to zero.
  if (!FVectorizer->GetGlyphOutline(Info.GlyphID, Path)) Path.Count = 0;
}

void TSimpleVectorText::GetGlyphInfo(TVectorGlyphInfo& Info, int32_t Line, int32_t Glyph) {
  Info = {};
  TTextElementEx* E = LineElement(Line);
  if (!E || Glyph < 0 || Glyph >= E->GetGlyphCount()) return;
  TGlyphInfo G;
  E->GetGlyphInfo(Glyph, G);
  Info.LeftBearing = G.LeftBearing;
  Info.BlackWidth = G.BlackWidth;
  Info.RightBearing = G.RightBearing;
  Info.Advance = G.Advance;
  Info.Ascent = G.Ascent;
  Info.Descent = G.Descent;
  Info.Height = G.Height;
  Info.X = G.X;
}

TRef<TVectorText> CreateSimpleVectorText(const TFontParams& Font, TStringList& Lines) {
  TRef<TVectorizer> Vectorizer = GetVectorizer ? GetVectorizer() : nullptr;
  if (!Vectorizer) return nullptr;
  return MakeRef<TSimpleVectorText>(Vectorizer.Get(), Font, Lines);
}
