#pragma once
// The image of a slide's text object: a bitmap store that renders its vector text when level 0
// is first asked for, either as one image of the whole text or, for text animated glyph by
// glyph, as one image per glyph (the level bitmap is then a small empty placeholder).
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Ref.h"
#include "imaging/Image.h"
#include "imaging/SysBitmapStore.h"
#include "text/TxtBmpList.h"
#include "text/VectorTextStore.h"

// Renders a text object's vector text at its parameters' scale, alignment and offset, in
// opaque white on a transparent background.
class TTextBitmapStore : public TSysBitmapStore {
 public:
  // The store of Size in PixelFormat over VectorText (the store holds a reference to it);
  // Store becomes (Name, VectorText, Params, SplitGlyphs, Size).
  TTextBitmapStore(const std::u16string& Name, TPoint Size, TPixelFormat* PixelFormat, TProgressEvent OnProgress,
                   TRef<TVectorText> VectorText, const TTextParams& Params, bool SplitGlyphs);
  // Releases the glyph items and images and the vector text.
  void Dispose() override;

  // Level 0 rendered anew (Result owns the bitmap); every render attaches one more tag of the
  // line rectangles. Without a vector text level 0 is a transparent image of the store's size.
  // A canvas the text layer refuses (EBitmapAllocError, logged once by the layer) gives a
  // transparent 1 x 1 image and no line rectangles, so the text draws nothing and is not hit;
  // the level is then kept like any other, so the refusal is not met again.
  // Other levels leave Result.Bitmap nil.
  void LoadLevel(TMipLevel& Result, int32_t Level);
  void GetSourceLevel(TMipLevel& Result, int32_t Level) override { LoadLevel(Result, Level); }

  TVectorTextStore Store;
  std::vector<TRef<TImage>> GlyphImages;  // one per item of Glyphs after a split render
  TTxtBmpList Glyphs;                     // the items of the last split render
};
