#pragma once
// The vector text of a slide's text object: a text key turned into its layout parameters,
// its glyph outlines and its pixel size. The outlines come from the show when it carries them
// (the vector-text stream named by the escaped vector-text key, and one glyph-cache stream
// "VectTextCache: " + font key per font, loaded on first use); otherwise they are built from
// the installed fonts at 72 points.
#include <cstdint>
#include <string>

#include "foundation/FloatTypes.h"
#include "foundation/Rect.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "imaging/VectorText.h"
#include "text/TextParams.h"

class TFileAccessor;
class TMemoryStream;

// The vector text loaded for one text key, with the key's parameters and the text's size.
struct TVectorTextStore {
  std::u16string Text;          // the text key it was loaded from
  TRef<TVectorText> VectorText;  // nil until loaded
  TTextParams Params;
  bool SplitGlyphs = false;  // the key's glyph-split flag: one image per glyph
  TPoint PixelSize{0, 0};    // the measured size at Params.Scale and Params.LineSpacing, rounded up
};

// Loads the glyph-cache streams of a show's fonts into GlyphFontCache while a vector-text
// stream is read.
class TFileAccessorCacheReader : public TRefObject {
 public:
  explicit TFileAccessorCacheReader(TFileAccessor* Accessor) : Accessor(Accessor) {}
  // Unless GlyphFontCache holds Key already, reads the show's "VectTextCache: " + Key stream
  // into it; without that stream the font's glyphs stay missing (they draw nothing).
  void LoadFont(const std::u16string& Key);

  TFileAccessor* Accessor;  // not owned; nil reads nothing
};

// The text key Key (escaped, as text objects build it) parsed into Params and SplitGlyphs,
// its vector text read from the show behind Accessor (or built when the show lacks it) and
// its pixel size answered. Without a stream and without a vectorizer VectorText is nil and the
// size (0, 0). Read errors of the show's streams propagate; a size no bitmap can have raises
// EBitmapAllocError.
TPoint LoadVectorText(const std::u16string& Key, TFileAccessor* Accessor, TRef<TVectorText>& VectorText,
                      TTextParams& Params, bool& SplitGlyphs);
// The vector-text stream of VectorKey (unescaped) built at 72 points from the installed fonts;
// nil without a vectorizer.
TRef<TMemoryStream> BuildVectorTextStream(const std::u16string& VectorKey);
// The stream name of a vector-text key inside a show: its escaped one-line form.
std::u16string VectorTextStreamName(const std::u16string& VectorKey);

// Empties Store, then loads Key into it through LoadVectorText.
void VectorTextStoreLoad(TVectorTextStore& Store, const std::u16string& Key, TFileAccessor* Accessor);
// Releases the vector text.
void VectorTextStoreClear(TVectorTextStore& Store);
// A text is loaded and Key is exactly the key it came from.
bool VectorTextStoreMatches(const TVectorTextStore& Store, const std::u16string& Key);
// The text's size at Params.Scale and Params.LineSpacing. This and the next two answer zeros
// while no text is loaded.
TFloatPoint VectorTextStoreMeasure(const TVectorTextStore& Store);
// The rectangle of the laid-out lines at Scale (exactly 0: Params.Scale).
void VectorTextStoreBounds(const TVectorTextStore& Store, TFloatRect& R, double Scale);
// One line's height at Params.Scale.
double VectorTextStoreLineHeight(const TVectorTextStore& Store);
