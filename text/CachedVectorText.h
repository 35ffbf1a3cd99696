#pragma once
// The vector text whose glyphs are references (font key, index, pen x, size) into the glyph
// cache, and its stream form as a show stores it. The text outlives the cache's contents: a
// glyph whose font or index is not cached draws nothing and measures as zero.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/Ref.h"
#include "imaging/VectorText.h"
#include "text/GlyphCache.h"

class TStream;
class TStringList;
struct TFontParams;

// Lines of glyph pointers into GlyphFontCache.
class TCachedVectorText : public TVectorText {
 public:
  // LineCount empty lines.
  explicit TCachedVectorText(int32_t LineCount);
  void Dispose() override;

  void GetLineMetrics(int32_t Line, TLineMetrics& M) override;
  int32_t GetGlyphCount(int32_t Line) override;
  // Outline of the cached glyph scaled by pointer size / cached size (1 unless both are above
  // 0); no points when the glyph is not cached.
  void GetGlyphOutline(TPath& Path, int32_t Line, int32_t Glyph) override;
  // X is the pointer's (0 without one); the other fields are the cached glyph's, unscaled, and
  // stay as given when it is not cached.
  void GetGlyphInfo(TVectorGlyphInfo& Info, int32_t Line, int32_t Glyph) override;

  // Nil outside 0..LineCount-1.
  TGlyphLine* GetLine(int32_t Line) const;

  std::vector<TRef<TGlyphLine>> Lines;
};

// The lines vectorised with the installed fonts, their outlines added to GlyphFontCache (a
// glyph already cached under its key and index is reused whatever its size). A font without
// outlines is replaced by "Arial" in Font itself. Nil without a vectorizer.
TRef<TCachedVectorText> CreateCachedVectorText(TFontParams& Font, TStringList& Lines);

// Called with every glyph's font key as it is read.
using TCachedFontProc = std::function<void(const std::u16string& Key)>;

// Writes Text, which must be a TCachedVectorText, as a vector-text stream.
void WriteCachedVectorText(TVectorText* Text, TStream* Stream);
// Reads a vector-text stream from the start of Stream into a new text. A count the rest of the
// stream cannot hold, or a size or metric that is not a finite number, raises EStreamReadError
// (as a short stream does) and leaves Text untouched.
void ReadCachedVectorText(TRef<TCachedVectorText>& Text, TStream* Stream, const TCachedFontProc& OnFont = {});
