#pragma once
// The vector text and its producer, as imaging code uses them to write text into images
// (the audio-file icons). Text rendering implements both and installs the three hooks when
// it initialises; until then they are nil and no text can be made.
#include <cstdint>

#include "foundation/FloatTypes.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "imaging/FontParams.h"

class TImage;
class TStringList;

// Lines of text laid out as glyph outlines in one font.
class TVectorText : public TRefObject {};

// Renders a vector text into an image.
class TTextProducer : public TRefObject {
 public:
  // Sets the text to render; the previous one is released when it was owned.
  virtual void SetVectorText(TVectorText* VectorText, bool Owned) = 0;
  // The text at Scale in TextColor over BackColor (ARGB values), left aligned, without
  // underline or strike-out.
  virtual TRef<TImage> CreateBitmap(uint32_t TextColor, uint32_t BackColor, float Scale) = 0;
};

// The lines laid out as glyph outlines in the font.
using TCreateVectorTextProc = TRef<TVectorText> (*)(const TFontParams& Font, TStringList& Lines);
// Pixel width and height (each at least 1) of the laid-out text at Scale, glyph overhangs and
// a 2-pixel margin included.
using TMeasureVectorTextProc = TFloatPoint (*)(TVectorText* VectorText, float Scale, float LineSpacing);
// A new producer without a text.
using TCreateTextProducerProc = TRef<TTextProducer> (*)();

extern TCreateVectorTextProc CreateVectorText;
extern TMeasureVectorTextProc MeasureVectorText;
extern TCreateTextProducerProc CreateTextProducer;
