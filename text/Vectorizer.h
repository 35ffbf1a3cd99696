#pragma once
// The vectorizer: the service that lays a line of text out for vector text, gives the outline
// of one glyph as a path, the vertical metrics of a font and whether a font has outlines. The
// font layer installs the hook that makes one; until then there is none and callers draw no
// vector text.
#include <cstdint>
#include <string_view>

#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "imaging/FontParams.h"
#include "imaging/Path.h"
#include "imaging/VectorText.h"
#include "text/TextElement.h"

class TVectorizer : public TRefObject {
 public:
  // The laid-out line (Start 1-based, Count code units); the caller owns it.
  virtual TRef<TTextElementEx> CreateTextElement(const TFontParams& Font, std::u16string_view Text, int32_t Start,
                                                 int32_t Count) = 0;
  // The glyph's outline in pixels relative to its pen position on the baseline, y down.
  virtual bool GetGlyphOutline(const TGlyphID& Glyph, TPath& Path) = 0;
  virtual void GetFontMetrics(TVectorFontMetrics& Metrics, const TFontParams& Font) = 0;
  virtual bool IsOutlineFont(const TFontParams& Font) = 0;
};

// Makes a new vectorizer (nil: none). The default answers nil.
using TGetVectorizerFunc = TRef<TVectorizer> (*)();
extern TGetVectorizerFunc GetVectorizer;
TRef<TVectorizer> NoVectorizer();
