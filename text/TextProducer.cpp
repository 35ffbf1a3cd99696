/*
 * Turns a vector text into pixels: it measures the lines, places them on a canvas and paints their
 * outlines, either all into one image or glyph by glyph into separate ones. Measuring and
 * rendering share one layout step, so the measured size is that of the rendered canvas. While a
 * path is drawn, a callback transforms its points with the scale and origin stored in the
 * producer, so both must be set before DrawPath. Rendering also rebuilds LineRects.
 */
#include "text/TextProducer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/Assert.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "imaging/Bitmap.h"
#include "imaging/Colors.h"
#include "imaging/PixelFormat.h"
#include "imaging/SysImage.h"
#include "text/RectList.h"

namespace {

// The layout of a text and the canvas it is rendered on.
struct TTextProducerLayout {
  // The font's ascent and descent stay in unscaled outline units; the other sizes here are canvas
  // pixels.
  double Asc = 0, Desc = 0;
  double Top = 0, Bottom = 0, Left = 0, Right = 0;
  double SizeX = 0, SizeY = 0;
  std::vector<TRect> Rects;
  std::vector<TFlatVector> Origins;
  int32_t W = 0, H = 0;  // the canvas, before raising to 1
};

[[noreturn]] void TextProducerRefuse(const std::u16string& Why) {
  GetLog()->Log(Why);
  throw EBitmapAllocError(Why);
}

[[noreturn]] void TextProducerRefuseSize(double W, double H) {
  TextProducerRefuse(u"Text canvas of " + FloatToStrTrim(W, 0) + u" x " + FloatToStrTrim(H, 0) +
                     u" pixels cannot be made");
}

// A line's extent as whole pixels; beyond the range of a bitmap it is refused.
int32_t TextProducerPixels(double V) {
  constexpr double Limit = 1 << 30;
  // The limit of 2^30 keeps the cast to int32_t defined, and the negated test also refuses NaN.
  if (!(V >= -Limit && V <= Limit))
    TextProducerRefuse(u"Text line of " + FloatToStrTrim(V, 0) + u" pixels cannot be made");
  return static_cast<int32_t>(V);
}

// Round half to even, saturated to +-2^30 (far outside any canvas).
int32_t TextProducerRound(double V) {
  constexpr double Limit = 1 << 30;
  if (std::isnan(V)) return 0;
  // With the default rounding mode 2.5 gives 2 and 3.5 gives 4.
  return static_cast<int32_t>(std::clamp(std::nearbyint(V), -Limit, Limit));
}

// Lays Text out (nil: a text without lines) and sizes the canvas: every size is checked
// while still in double.
void TextProducerLayoutOf(TVectorText* Text, double Scale, float LineSpacing, TTextProducerLayout& L) {
  const int32_t Count = Text ? Text->LineCount : 0;
  L.Rects.assign(static_cast<size_t>(std::max(Count, 0)), TRect{});
  L.Origins.assign(L.Rects.size(), TFlatVector{0, 0});
  if (Text) {
    L.Asc = Text->Metrics.Ascent;
    L.Desc = Text->Metrics.Descent;
    LayoutVectorText(*Text, Scale, LineSpacing, L.Top, L.Bottom, L.Left, L.Right, L.Rects, L.Origins, L.SizeX,
                     L.SizeY);
  }
  // The 2 is a margin of one pixel on either side, matching the + 1 in TextProducerPlaceLine. A
  // widest line of 100 pixels with a left overhang of 1.5 and none on the right gives 100 + 2 + 0
  // + 2 = 104.
  const double W = std::nearbyint(L.SizeX) + std::ceil(L.Left) + std::ceil(L.Right) + 2;
  // SizeY already counts the font's own ascent and descent for the lines, so only what a line
  // reaches beyond them, as a fallback face may, adds to the height.
  const double H =
      std::nearbyint(L.SizeY) + std::ceil(L.Top - L.Asc * Scale) + std::ceil(L.Bottom - L.Desc * Scale) + 2;
  // The negated comparison catches NaN too, and it must come before the casts, which are undefined
  // outside the range of int32_t.
  if (!(W <= INT32_MAX && H <= INT32_MAX && W >= INT32_MIN && H >= INT32_MIN)) TextProducerRefuseSize(W, H);
  L.W = static_cast<int32_t>(W);
  L.H = static_cast<int32_t>(H);
  try {
    CheckBitmapSize(std::max(L.W, 1), std::max(L.H, 1), *PixelFormatA8R8G8B8);
  } catch (const EBitmapAllocError&) {
    // Refused like every other size of the layer: logged, as a text that meets it draws nothing.
    TextProducerRefuseSize(W, H);
  }
}

// Refuses (logged) a canvas larger than a text image may be: a damaged show's scale must not
// make the renderer spend gigabytes and minutes on one text.
void TextProducerCheckCanvas(const TTextProducerLayout& L) {
  const int64_t W = std::max(L.W, 1), H = std::max(L.H, 1);
  if (!TextCanvasAccepted(static_cast<double>(W), static_cast<double>(H)))
    TextProducerRefuse(u"Text canvas of " + IntToStr(W) + u" x " + IntToStr(H) + u" pixels refused: more than " +
                       IntToStr(MaxTextCanvasSide) + u" a side or " + IntToStr(MaxTextCanvasPixels) + u" pixels");
}

TRef<TImage> TextProducerImage(TRef<TDirectBitmap> Bitmap, const std::u16string& Name) {
  TDirectBitmap* B = Bitmap.Detach();
  return ImageFromBitmapHook ? ImageFromBitmapHook(B, true, Name) : SysImageFromBitmap(B, true, Name);
}

// P x Scale + GlyphOrigin.
TFloatPoint TextProducerTransform(void* Data, TRasterHelper&, const TPathItem& Item) {
  const auto* P = static_cast<const TTextProducer*>(Data);
  return {Item.X * P->Scale + P->GlyphOrigin.X, Item.Y * P->Scale + P->GlyphOrigin.Y};
}

// The same, widening GlyphBounds by the pixels the point touches.
TFloatPoint TextProducerTrackingTransform(void* Data, TRasterHelper& Helper, const TPathItem& Item) {
  auto* P = static_cast<TTextProducer*>(Data);
  const TFloatPoint Q = TextProducerTransform(Data, Helper, Item);
  if (std::isfinite(Q.X) && std::isfinite(Q.Y)) {
    TGlyphBounds& B = P->GlyphBounds;
    // Rounding outwards covers partly touched pixels: points from 10.2 to 13.7 give the bounds 10
    // to 14.
    B.Left = std::min(B.Left, std::floor(double{Q.X}));
    B.Top = std::min(B.Top, std::floor(double{Q.Y}));
    B.Right = std::max(B.Right, std::ceil(double{Q.X}));
    B.Bottom = std::max(B.Bottom, std::ceil(double{Q.Y}));
  }
  return Q;
}

// Where line I of a render starts (its top-left before the overhang, in canvas pixels):
// the layout's origin moved by Offset and the one-pixel margin, then aligned against the
// widest line. Its rectangle joins LineRects.
void TextProducerPlaceLine(const TTextProducerLayout& L, size_t I, uint8_t Alignment, double Scale,
                                  const TFloatPoint& Offset, TRectList& LineRects, double& OX, double& OY) {
  const double WidestLine = std::nearbyint(L.SizeX);
  OX = static_cast<double>(L.Origins[I].X) + Offset.X + 1;
  OY = static_cast<double>(L.Origins[I].Y) + Offset.Y + 1;
  // With a widest line of 100 and a line of 60, centring moves the line right by 50 - 30 = 20
  // pixels and right alignment by 100 - 60 = 40; any other value leaves it at the left.
  if (Alignment == 1) OX += WidestLine * 0.5 - (static_cast<double>(L.Rects[I].Left) + L.Rects[I].Right) * 0.5;
  else if (Alignment == 2) OX = WidestLine + OX - L.Rects[I].Right;
  TRect R = L.Rects[I];
  RectOffset(R, TextProducerRound(OX), TextProducerRound(L.Asc * Scale + OY));
  RectListAdd(LineRects, R);
}

// Ends painting when a render leaves while the helper still paints (an exception), so that
// the helper can paint again.
class TTextProducerPaintGuard {
 public:
  explicit TTextProducerPaintGuard(TRasterHelper& Raster) : FRaster(Raster) {}
  ~TTextProducerPaintGuard() {
    if (FRaster.Bitmap()) FRaster.EndPaint();
  }
  TTextProducerPaintGuard(const TTextProducerPaintGuard&) = delete;
  TTextProducerPaintGuard& operator=(const TTextProducerPaintGuard&) = delete;

 private:
  TRasterHelper& FRaster;
};

}  // namespace

// Both limits must hold: 16384 x 4096 is exactly 64 << 20 pixels and passes, 16384 x 4097 does
// not. NaN fails, since std::max keeps it as its first argument and the comparisons are then
// false.
bool TextCanvasAccepted(double W, double H) {
  W = std::max(W, 1.0);
  H = std::max(H, 1.0);
  return W <= MaxTextCanvasSide && H <= MaxTextCanvasSide && W * H <= static_cast<double>(MaxTextCanvasPixels);
}

// Walks the lines once, stacking them downwards in SizeY and keeping the largest extents. With
// ascent 80, descent 20, scale 0.5 and LineSpacing 100 a line is 50 pixels high, the gap is 100 x
// 50 / 200 = 25, and the second line starts at 75.
void LayoutVectorText(TVectorText& Text, double Scale, float LineSpacing, double& Top, double& Bottom, double& Left,
                      double& Right, std::vector<TRect>& Rects, std::vector<TFlatVector>& Origins, double& SizeX,
                      double& SizeY) {
  const size_t Count = static_cast<size_t>(std::max(Text.LineCount, 0));
  VYK_ASSERT(Rects.size() == Count, "The line rectangles do not match the lines of the text");
  VYK_ASSERT(Origins.size() == Count, "The line origins do not match the lines of the text");
  const double S = Scale;
  const double Asc = Text.Metrics.Ascent, Desc = Text.Metrics.Descent;
  const double LineHeight = (Asc + Desc) * S;
  SizeX = 0;
  SizeY = 0;
  Left = 0;
  Right = 0;
  Top = Asc * S;
  Bottom = Desc * S;
  for (size_t I = 0; I < Count; ++I) {
    TLineMetrics M;
    Text.GetLineMetrics(static_cast<int32_t>(I), M);
    TRect& R = Rects[I];
    R = {0, TextProducerPixels(std::floor(-Asc * S)), TextProducerPixels(std::ceil(M.Width * S)),
         TextProducerPixels(std::ceil(Desc * S))};
    SizeX = std::max(SizeX, static_cast<double>(R.Right) - R.Left);
    if (I > 0) SizeY += LineSpacing * LineHeight / 200;
    Origins[I] = {0, static_cast<float>(SizeY)};
    SizeY += LineHeight;
    // A negative bearing means ink outside the line's box and is turned into a positive overhang;
    // a positive bearing leaves the zero in place.
    Left = std::max(Left, -static_cast<double>(M.LeftBearing) * S);
    Right = std::max(Right, -static_cast<double>(M.RightBearing) * S);
    Top = std::max(Top, M.Ascent * S);
    Bottom = std::max(Bottom, M.Descent * S);
  }
}

TFloatPoint MeasureVectorTextSize(TVectorText* Text, double Scale, float LineSpacing) {
  TTextProducerLayout L;
  TextProducerLayoutOf(Text, Scale, LineSpacing, L);
  return {static_cast<float>(std::max(L.W, 1)), static_cast<float>(std::max(L.H, 1))};
}

void VectorTextBounds(TVectorText& Text, TFloatRect& R, double Scale, float LineSpacing) {
  TTextProducerLayout L;
  TextProducerLayoutOf(&Text, Scale, LineSpacing, L);
  const double SizeX = std::max(L.SizeX, 1.0), SizeY = std::max(L.SizeY, 1.0);
  // The top of the first line's box: the font's ascent above the first baseline (which lies
  // Top below the canvas's origin), unrounded like the left edge, so that the glyphs of a line
  // whose runs reach higher (a fallback face) stand in the box where a plain line's do.
  const double T = L.Top - L.Asc * Scale;
  R = {static_cast<float>(L.Left), static_cast<float>(T), static_cast<float>(L.Left + SizeX),
       static_cast<float>(T + SizeY)};
}

double VectorTextLineHeight(TVectorText& Text, double Scale) {
  return (static_cast<double>(Text.Metrics.Ascent) + Text.Metrics.Descent) * Scale;
}

bool TStdTextProducer::FillBackground(TDirectBitmap& Bitmap, uint32_t Color, uint32_t BackColor) {
  // A background equal to the text colour with zero alpha asks for none, so the pixels are left as
  // they are.
  if (ARGBEqual(BackColor, ARGBClearAlpha(Color), false)) return false;
  const TFColorA Back{static_cast<uint8_t>(BackColor), static_cast<uint8_t>(BackColor >> 8),
                      static_cast<uint8_t>(BackColor >> 16), static_cast<uint8_t>(BackColor >> 24)};
  std::vector<TFColorALine>& Rows = Bitmap.Rows32();
  for (TFColorALine& Row : Rows) {
    for (TFColorA& P : Row) {
      if (P.A == 255) continue;
      if (P.A == 0) {
        P = Back;
        continue;
      }
      TFColorA Under = Back;
      BlendARGBOnto(Under, MakeARGB(P.R, P.G, P.B, P.A));
      P = Under;
    }
    bool Abort = false;
    if (OnProgress) OnProgress(*this, Abort);
    // An abort leaves the remaining rows without background; the result is true all the same.
    if (Abort) break;
  }
  return true;
}

TRef<TImage> TStdTextProducer::CreateBitmapEx(uint32_t Color, uint32_t BackColor, double Scale, bool Underline,
                                              bool StrikeOut, const TFloatPoint& Offset, const std::u16string& Name) {
  TTextProducerLayout L;
  // The layout and its checks run before the helper is touched, so a refused text throws with
  // LineRects and the helper unchanged.
  TextProducerLayoutOf(VectorText, Scale, LineSpacing, L);
  TextProducerCheckCanvas(L);
  if (!Raster) Raster = MakeRef<TRasterHelper>();
  RectListClear(LineRects);
  Raster->Color = Color;
  Raster->Gradient = nullptr;
  Raster->OnTransformPoint = TextProducerTransform;
  Raster->TransformData = this;
  Raster->BeginPaint(std::max(L.W, 1), std::max(L.H, 1));
  TRef<TDirectBitmap> Bitmap;
  {
    TTextProducerPaintGuard Guard(*Raster);
    TPath Path;
    for (size_t I = 0; I < L.Rects.size(); ++I) {
      const auto Line = static_cast<int32_t>(I);
      double OX = 0, OY = 0;
      TextProducerPlaceLine(L, I, Alignment, Scale, Offset, LineRects, OX, OY);
      // The parameter hides the member of the same name; the transform callback reads the member.
      this->Scale = static_cast<float>(Scale);
      const int32_t Glyphs = VectorText->GetGlyphCount(Line);
      for (int32_t J = 0; J < Glyphs; ++J) {
        TVectorGlyphInfo Info;
        VectorText->GetGlyphInfo(Info, Line, J);
        VectorText->GetGlyphOutline(Path, Line, J);
        // Info.X is in outline units and is scaled here, while OX, OY and the overhangs are pixels
        // already; L.Top brings the origin down to the baseline.
        GlyphOrigin = {static_cast<float>(OX + L.Left + Info.X * Scale), static_cast<float>(OY + L.Top)};
        Raster->DrawPath(Path, false);
      }
      if (Underline || StrikeOut) {
        TLineMetrics M;
        VectorText->GetLineMetrics(Line, M);
        GlyphOrigin = {static_cast<float>(OX + L.Left), static_cast<float>(OY + L.Top)};
        // The sum is formed in 64 bits so it cannot overflow, and a negative length becomes an
        // empty bar.
        const auto Length = static_cast<int32_t>(
            std::clamp<int64_t>(int64_t{M.InkWidth} + M.RightBearing, 0, std::numeric_limits<int32_t>::max()));
        auto DrawBar = [&](float Pos, float Size) {
          // Outline y grows downwards from the baseline: a Pos of -10 with Size 5 gives a bar from
          // 10 to 15 below it, which the transform then scales.
          PathFromRect(Path, TRect{0, TextProducerRound(-Pos), Length, TextProducerRound(double{-Pos} + Size)});
          Raster->DrawPath(Path, false);
        };
        if (Underline) DrawBar(VectorText->Metrics.UnderlinePos, VectorText->Metrics.UnderlineSize);
        if (StrikeOut) DrawBar(VectorText->Metrics.StrikeOutPos, VectorText->Metrics.StrikeOutSize);
      }
      bool Abort = false;
      if (OnProgress) OnProgress(*this, Abort);
      if (Abort) break;
    }
    Bitmap = Raster->EndPaint();
  }
  // The background goes in after the glyphs and is blended beneath them, so the helper paints only
  // text colour.
  FillBackground(*Bitmap, Color, BackColor);
  return TextProducerImage(std::move(Bitmap), Name);
}

// Paints one glyph at a time on a shared canvas, notes the pixels it touches, copies that box into
// its own bitmap and clears the box again, so overlapping neighbours do not leak into each other.
// The two unnamed flags are ignored: no bars are drawn.
void TStdTextProducer::CreateGlyphBitmaps(uint32_t Color, uint32_t BackColor, double Scale, bool, bool,
                                          const TFloatPoint& Offset, TTxtBmpList& List) {
  TTextProducerLayout L;
  TextProducerLayoutOf(VectorText, Scale, LineSpacing, L);
  TextProducerCheckCanvas(L);
  if (!Raster) Raster = MakeRef<TRasterHelper>();
  RectListClear(LineRects);
  Raster->Color = Color;
  Raster->Gradient = nullptr;
  Raster->OnTransformPoint = TextProducerTrackingTransform;
  Raster->TransformData = this;
  const int32_t W = std::max(L.W, 1), H = std::max(L.H, 1);
  Raster->BeginPaint(W, H);
  // Held here because the canvas is used between EndPaint and BeginPaintOn, when the helper may no
  // longer hold it.
  TRef<TDirectBitmap> Canvas = ShareRef(Raster->Bitmap());
  TTextProducerPaintGuard Guard(*Raster);
  const double Infinity = std::numeric_limits<double>::infinity();
  int32_t Word = 0;
  bool HasLast = false;
  TPath Path;
  for (size_t I = 0; I < L.Rects.size(); ++I) {
    const auto Line = static_cast<int32_t>(I);
    double OX = 0, OY = 0;
    TextProducerPlaceLine(L, I, Alignment, Scale, Offset, LineRects, OX, OY);
    this->Scale = static_cast<float>(Scale);
    const int32_t Glyphs = VectorText->GetGlyphCount(Line);
    for (int32_t J = 0; J < Glyphs; ++J) {
      TVectorGlyphInfo Info;
      VectorText->GetGlyphInfo(Info, Line, J);
      VectorText->GetGlyphOutline(Path, Line, J);
      GlyphBounds = {Infinity, Infinity, -Infinity, -Infinity};
      GlyphOrigin = {static_cast<float>(OX + L.Left + Info.X * Scale), static_cast<float>(OY + L.Top)};
      Raster->DrawPath(Path, false);
      if (GlyphBounds.Right <= GlyphBounds.Left || GlyphBounds.Bottom <= GlyphBounds.Top) {
        // A glyph without pixels (a space) ends the word.
        if (HasLast) ++Word;
        HasLast = false;
        continue;
      }
      const double CellTop = -static_cast<double>(Info.Ascent);
      const TPathItem CellCorners[2] = {
          {0, static_cast<float>(CellTop), PathKindMove},
          {static_cast<float>(Info.Advance), static_cast<float>(CellTop + Info.Height), PathKindLine}};
      // The cell corners widen the same bounds, so the bitmap covers the whole cell as well as the
      // ink. This must follow the test above, or a space would get bounds from its cell and no
      // longer end the word.
      const TFloatPoint CellTopLeft = TextProducerTrackingTransform(this, *Raster, CellCorners[0]);
      const TFloatPoint CellBottomRight = TextProducerTrackingTransform(this, *Raster, CellCorners[1]);
      // The canvas holds every pixel painted: what lies outside it is empty.
      const double CL = std::max(GlyphBounds.Left, 0.0), CT = std::max(GlyphBounds.Top, 0.0);
      const double CR = std::min(GlyphBounds.Right, static_cast<double>(W));
      const double CB = std::min(GlyphBounds.Bottom, static_cast<double>(H));
      if (CR <= CL || CB <= CT) continue;
      const TRect Box{static_cast<int32_t>(CL), static_cast<int32_t>(CT), static_cast<int32_t>(CR),
                      static_cast<int32_t>(CB)};
      auto Glyph = MakeRef<TTxtBmpItem>();
      Glyph->Bitmap = MakeRef<TDirectBitmap>(Box.Right - Box.Left, Box.Bottom - Box.Top, PixelFormatA8R8G8B8);
      Raster->EndPaint();
      Glyph->Bitmap->CopyFrom({0, 0, Box.Right - Box.Left, Box.Bottom - Box.Top}, *Canvas, {Box.Left, Box.Top});
      FillBackground(*Glyph->Bitmap, Color, BackColor);
      // Clears to the text colour with zero alpha, so the next glyph finds no trace of this one.
      Canvas->FillRect(Box, ARGBClearAlpha(Color));
      Raster->BeginPaintOn(Canvas.Get());
      Glyph->Image = TextProducerImage(Glyph->Bitmap, u"");
      Glyph->Pos = {Box.Left, Box.Top};
      Glyph->CellTopLeft = CellTopLeft;
      Glyph->CellBottomRight = CellBottomRight;
      Glyph->Line = Line;
      Glyph->Word = Word;
      Glyph->Glyph = J;
      TxtBmpListAdd(List, Glyph.Get());
      HasLast = true;
    }
    // Each line ends its word whether or not it has glyphs; after a trailing space the number
    // rises twice, so word numbers grow but need not be consecutive.
    ++Word;
    HasLast = false;
    bool Abort = false;
    if (OnProgress) OnProgress(*this, Abort);
    if (Abort) break;
  }
}

TRef<TTextProducer> NewTextProducer() { return MakeRef<TStdTextProducer>(); }
