#pragma once
// TVykText: the text object of a slide. It keeps no glyphs of its own: its lines (macros
// expanded), font and on-screen size become a "Text: " key, whose image the show's file
// accessor has the text layer render at once on the thread that lays the object out; the
// image is then drawn like a picture, tinted with the colour of the mouse state, or glyph by
// glyph through a text transformer. A rasterized text shows the finished image the authoring
// program stored instead. The first child of a button is its caption, a text with its own rules.
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "foundation/ByteString.h"
#include "foundation/FloatTypes.h"
#include "foundation/Ref.h"
#include "foundation/StringList.h"
#include "imaging/Colors.h"
#include "imaging/IPTCData.h"
#include "imaging/JpegExif.h"
#include "objects/VykImage.h"
#include "text/MacroParser.h"
#include "text/TextParams.h"
#include "text/TextProducer.h"
#include "text/TextTransformer.h"
#include "text/VectorTextStore.h"

class T3DDrawer;
class TImage;

// A text image is at most as many pixels on a side as the text layer renders
// (MaxTextCanvasSide, text/TextProducer.h) and TextImageMaxArea in area, fewer than the layer
// takes; the render scale is halved until it fits.
inline constexpr double TextImageMaxSide = MaxTextCanvasSide;
inline constexpr double TextImageMaxArea = 10000000.0;
static_assert(TextImageMaxArea <= MaxTextCanvasPixels, "a text image the text layer refuses");
// What a canvas adds to Scale x the measured size: the renderer's margin of a pixel on each side
// and a pixel of rounding on each edge.
inline constexpr double TextCanvasSlack = 6.0;

// The canvas the text layer makes of a text at a render scale, in pixels.
using TTextCanvasMeasure = std::function<TFloatPoint(double Scale)>;

// Scale halved until a text of Size (pixels at scale 1, without the margin) rendered at it fits
// those bounds: Scale x Size + TextCanvasSlack a canvas TextCanvasAccepted takes and Scale^2 x
// its area at most TextImageMaxArea; with Canvas, also until the canvas Canvas measures at the
// scale is accepted. 0 for a scale that is not a finite number above 0, or a Size that is
// not finite.
double FitTextRenderScale(double Scale, TFloatPoint Size, const TTextCanvasMeasure& Canvas = {});

// The text of a slide.
class TVykText : public TVykImage {
 public:
  // ---- Overrides, in slot order
  // Releases the animator, the lists, the macro parser, the metadata readers and the vector
  // text, then the picture's fields.
  void Dispose() override;
  // A rasterized text: the picture's layout. Otherwise (not while the slide estimates
  // on-screen sizes) LoadImage, PrepareShadow and the text layout.
  void UpdateLayout(bool Recursive) override;
  // The object rule; for a rendered text only inside one of its line rectangles.
  bool PointToLocal(TFloatPoint Point, float& LocalX, float& LocalY) override;
  // Glyph by glyph with the animator, else the shadow and the whole image.
  void DrawContent(T3DDrawer* Drawer) override;
  // Nil: a text has no colour-profile lookup of its own.
  TSysBitmap* GetProfileLookup() override;
  // The text keys (colours, font, alignment, spacing, rasterizing, comment), then the picture's.
  void LoadProps(TVykObjectProps* Node) override;
  // The "Text" value split into Lines: unescaped when it is in the escaped one-line form,
  // broken at line breaks and line separators (a caption keeps its first line; no text: one
  // blank), then LoadProps.
  void Reload(TVykObjectProps* Node, bool Flag) override;
  void SetDefaults(bool Flag) override;
  // Stores Time, then the base's.
  void Animate(double Time, bool Recursive) override;
  // Every glyph image with an animator, else the picture's.
  void Preload(T3DDrawer* Drawer) override;
  // GlyphAnimState := the glyph-animation test, then the picture's commit.
  void CommitState(bool Recursive) override;
  // The screen-size estimate changed: the next layout requests an image at the new scale.
  void ScreenSizeChanged() override;
  // The picture's record, tinted with the colour of the current mouse state.
  void GetDrawParams(TDrawImageParams& Params, T3DDrawer* Drawer) override;
  // Requests the text image when something changed; a rasterized text loads its picture once.
  void LoadImage() override;
  // A caption: its own opacity times its button's / 100; otherwise the picture's.
  float GetContentOpacity() override;

  // ---- Setters: a change sets Changed (see each for more)
  void SetFontName(const std::u16string& Value);
  void SetFontStyle(uint8_t Value);
  void SetTextAlign(uint8_t Value);
  // Also drops the image.
  void SetLineSpacing(int32_t Value);
  // Marks the layout instead.
  void SetMouseState(uint8_t Value);
  // Drops the image and sets ParamsChanged.
  void SetRasterize(bool Value);
  // True clears IsComment in every other text of the tree first.
  void SetIsComment(bool Value);
  // A new image only when the three colours stop or start being equal.
  void SetTextColor(TFColor Value);
  void SetTextColorHover(TFColor Value);
  void SetTextColorClick(TFColor Value);

  // The parent is a button and this is its child 0.
  bool IsButtonCaption() const;
  // TextParams from the defaults and the object's values, ExpandedLines from Lines.
  void FillTextParams();
  // The vector text's size at scale 1 minus the renderer's margin.
  TFloatPoint MeasureText();
  // The image of a non-rasterized text at the scale it will have on screen.
  void RequestImage();
  // Takes Image (named Key) as the text's picture: parameters, bounds, line height, animator,
  // size and fit.
  void ApplyImage(TImage* Img, const std::u16string& Key);
  // Expands the macros of one line through MacroParser.
  std::u16string ExpandLine(const std::u16string& Line);
  // The glyph animation's state changed at the slide's current time.
  bool GlyphAnimationChanged();
  // The animation progress at the slide's current time; -1 without a key-frame span.
  double GlyphProgress();
  // The colour of the current mouse state.
  TFColor StateColor() const;
  TFColor StateDisplayColor() const;
  // The three colours as drawn, after the three colours changed.
  void UpdateDisplayColors();
  // The text key last requested (empty before the first request).
  const std::u16string& RequestedKey() const { return FRequestedKey; }
  // The text image's store when the picture is a text image; nil otherwise.
  class TTextBitmapStore* TextStore() const;

  // Fields, in the order of the object record.
  TVectorTextStore VectorStore;
  TTextParams TextParams = DefaultTextParams;
  TRef<TStringList> Lines;
  TRef<TStringList> ExpandedLines;
  TRef<TMTParser> MacroParser;
  TExif Exif;
  TRef<TIPTCData> Iptc;
  bool ParamsChanged = false;
  bool IsComment = false;
  double Time = 0.0;
  TFColor TextColor{255, 255, 255};
  TFColor TextColorHover{255, 255, 255};
  TFColor TextColorClick{255, 255, 255};
  TFColor DisplayColor{255, 255, 255};
  TFColor DisplayColorHover{255, 255, 255};
  TFColor DisplayColorClick{255, 255, 255};
  std::u16string FontName = u"Arial";
  uint8_t FontStyle = 0;
  uint8_t TextAlign = 1;
  int32_t LineSpacing = 0;
  // 0 normal, 1 hover, 2 pressed.
  uint8_t MouseState = 0;
  bool Rasterize = false;
  TFloatPoint MeasuredSize{0, 0};
  TFloatRect TextBounds{0, 0, 0, 0};
  TFloatPoint TextOffset{0, 0};
  float RenderScale = 0.0f;
  float LineHeight = 0.0f;
  bool GlyphAnimState = false;
  std::u16string RasterizedGUID;
  TByteString RawText;
  TRef<TTextTransformer> GlyphAnimator;

 protected:
  // The font's height (a line's) at the mip level / 400 × 1.1.
  float ShadowBlurFactor() override;

 private:
  std::u16string FRequestedKey;
  // Where the text's bounds begin in its image: their top-left corner + (1, 1).
  TFloatPoint FImageOrigin{0, 0};
  // RequestImage lays the object out for its bounds: the layout asks for no second image.
  bool FRequesting = false;
  // The animation progress the glyph test saw last (NaN: none yet).
  float FLastProgress = std::numeric_limits<float>::quiet_NaN();
};
