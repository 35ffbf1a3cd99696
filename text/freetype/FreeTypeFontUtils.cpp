/*
 * Measures and paints single lines of text. LineElement lays a range of a string out as one
 * TFreeTypeTextElement, ElementLineMetrics turns that layout into widths and heights, and
 * BoundsOfLine turns those into the rectangle to paint. RenderText takes its bounds and its
 * outlines from the same layout, so the two fit each other. InitializeFreeTypeText has to succeed
 * before the service is used, and FinalizeFreeTypeText undoes its steps in reverse.
 */
#include "text/freetype/FreeTypeFontUtils.h"

#include <algorithm>
#include <cmath>

#include "imaging/DirectBitmap.h"
#include "imaging/PixelFormat.h"
#include "imaging/RasterHelper.h"
#include "text/freetype/FontReplacer.h"
#include "text/freetype/FreeTypeFont.h"
#include "text/freetype/FreeTypeTextElement.h"
#include "text/freetype/FreeTypeVectorizer.h"

namespace {
namespace freetypeutils_impl {

// Appends a closed figure: the four corners, the first one again, then a break item. Each slot is
// found by the index PathNewItem returns, as P.Items may grow between items.
void AddRectFigure(TPath& P, float L, float T, float R, float B) {
  const TPathItem Items[] = {{L, T, PathKindMove}, {R, T, PathKindLine}, {R, B, PathKindLine},
                             {L, B, PathKindLine}, {L, T, PathKindLine}, {0, 0, PathKindBreak}};
  for (const TPathItem& I : Items) P.Items[static_cast<size_t>(PathNewItem(P))] = I;
}

// The rectangle of TextBoundsRect from the line's metrics.
void BoundsOfLine(TTextFontUtils* Service, TRect& R, const TFontParams& Font, const TTextLineMetrics& M);

// The line S[Start .. Start+Count-1] laid out (substitution, visual order, shaping); nil for
// an empty range.
TRef<TFreeTypeTextElement> LineElement(const TFontParams& Font, std::u16string_view S, int32_t Start, int32_t Count) {
  // A Start below 1 is refused here, while RenderText moves it to 1 first. Count is cut to what is
  // left: with 5 units, Start 4 and Count 10 give 2.
  const int64_t Len = static_cast<int64_t>(S.size());
  if (Start < 1 || Start > Len) return nullptr;
  Count = static_cast<int32_t>(std::min<int64_t>(Count, Len - Start + 1));
  if (Count <= 0) return nullptr;
  auto E = MakeRef<TFreeTypeTextElement>(Font, 0);
  E->InsertText(1, S, Start, Count);
  return E;
}

// The line's metrics: its advance widened by the negative A of its first character and C of
// its last, each from its glyph in its run's font.
void ElementLineMetrics(TFreeTypeTextElement* E, TTextLineMetrics& M) {
  M = {};
  // Without an element M stays zero, which is how an empty range measures as 0.
  if (!E) return;
  TTextExtent X;
  E->GetExtent(X);
  // Overhangs are 0 or negative, so subtracting them widens the line: an advance of 50 with A = -2
  // and C = -1 gives InnerWidth 50 and Width 53.
  M.LeftOverhang = std::min(E->CharABC(0).A, 0);
  M.RightOverhang = std::min(E->CharABC(E->CharCount() - 1).C, 0);
  M.InnerWidth = X.Width;
  M.Width = X.Width - M.LeftOverhang - M.RightOverhang;
  TFontMetrics FM;
  E->GetMetrics(FM);
  M.Height = FM.Height;
  M.Ascent = FM.Ascent;
  M.Descent = FM.Descent;
}

}  // namespace freetypeutils_impl
}  // namespace

using namespace freetypeutils_impl;

void TFreeTypeFontUtils::GetDefaultFont(TFontParams& Font) {
  GetSystemFontParams(Font);
  Font.Transparent = true;
}

void TFreeTypeFontUtils::GetFontMetrics(TFontMetrics& Metrics, const TFontParams& Font) {
  GetFontMetricsOf(Metrics, Font);
}

void TFreeTypeFontUtils::GetUnderlineMetrics(const TFontParams& Font, int32_t& Position, int32_t& Size) {
  // Set before the font is opened, so a font that cannot be opened also gives 0 and 0.
  Position = Size = 0;
  TRef<TFreeTypeFont> F = CreateFontFromParams(Font);
  if (F && F->HasPost) {
    Position = F->UnderlinePosition;
    Size = F->UnderlineSize;
  }
}

int32_t TFreeTypeFontUtils::MeasureText(const TFontParams& Font, std::u16string_view S, int32_t Start, int32_t Count,
                                        int32_t& LeftOverhang, int32_t& RightOverhang) {
  TTextLineMetrics M;
  ElementLineMetrics(LineElement(Font, S, Start, Count).Get(), M);
  LeftOverhang = M.LeftOverhang;
  RightOverhang = M.RightOverhang;
  return M.Width;
}

void TextBoundsRect(TTextFontUtils* Service, TRect& R, const TFontParams& Font, std::u16string_view S, int32_t Start,
                    int32_t Count) {
  TTextLineMetrics M;
  ElementLineMetrics(LineElement(Font, S, Start, Count).Get(), M);
  BoundsOfLine(Service, R, Font, M);
}

namespace {
namespace freetypeutils_impl {

void BoundsOfLine(TTextFontUtils* Service, TRect& R, const TFontParams& Font, const TTextLineMetrics& M) {
  R.Top = 0;
  R.Bottom = M.Height;
  if (Font.Transparent && !(Font.Style & (TFontParams::Underline | TFontParams::StrikeOut))) {
    R.Left = M.LeftOverhang;
    R.Right = M.InnerWidth;
  } else {
    R.Left = std::min(M.LeftOverhang, 0);
    R.Right = std::max(M.LeftOverhang + M.InnerWidth + M.RightOverhang, M.LeftOverhang + M.InnerWidth);
  }
  R.Right += 1;
  if (Font.Style & TFontParams::Underline) {
    int32_t P = 0, Z = 0;
    Service->GetUnderlineMetrics(Font, P, Z);
    // The underline can reach below the line's height: Ascent 12, P = -2 and Z = 1 end at 12 + 2 +
    // 1 = 15, so a Bottom of 14 becomes 15. RenderText draws it at the same place and would
    // otherwise cut it off.
    R.Bottom = std::max(R.Bottom, R.Top + M.Ascent - P + Z);
  }
}

}  // namespace freetypeutils_impl
}  // namespace

TRef<TImage> TFreeTypeFontUtils::RenderText(const TFontParams& Font, std::u16string_view S, int32_t Start,
                                            int32_t Count, TPoint& Origin) {
  Origin = {0, 0};
  // Count is not shortened when Start is moved: Start -1 with Count 3 paints units 1 to 3.
  Start = std::max(Start, 1);
  Count = static_cast<int32_t>(std::min<int64_t>(Count, static_cast<int64_t>(S.size()) - Start + 1));
  if (Count <= 0) return nullptr;
  TRef<TFreeTypeFont> F = CreateFontFromParams(Font);
  if (!F) return nullptr;
  // The range is laid out once, for its bounds and for its outlines.
  TRef<TFreeTypeTextElement> Line = LineElement(Font, S, Start, Count);
  if (!Line) return nullptr;
  TTextLineMetrics M;
  ElementLineMetrics(Line.Get(), M);
  TRect R;
  BoundsOfLine(this, R, Font, M);
  const int32_t W = std::max(R.Right - R.Left, 1), H = std::max(R.Bottom - R.Top, 1);
  // The glyph outlines at their pen positions, the baseline at Ascent below the top line.
  TPath Glyphs;
  const float Baseline = static_cast<float>(F->Ascent - R.Top);
  TTextExtent Extent;
  Line->GetExtent(Extent);
  const int32_t Pen = Extent.Width;
  std::vector<TPathItem> Items;
  // The image's left edge lies at R.Left from the pen, so a Left of -2 puts the pen at x = 2. X0
  // below has to use the same shift.
  Line->AppendOutlines(static_cast<float>(-R.Left), Baseline, Items);
  Glyphs.Items = std::move(Items);
  // Items has been moved from, so the count is read from the path's own vector.
  Glyphs.Count = static_cast<int32_t>(Glyphs.Items.size());
  // Underline and strike-out: rectangles from the pen to the run's advance.
  TPath Lines;
  const float X0 = static_cast<float>(-R.Left), X1 = static_cast<float>(Pen - R.Left);
  if (Font.Style & TFontParams::Underline) {
    const float Top = Baseline - static_cast<float>(F->UnderlinePosition);
    AddRectFigure(Lines, X0, Top, X1, Top + static_cast<float>(F->UnderlineSize));
  }
  if (Font.Style & TFontParams::StrikeOut) {
    const float Top = Baseline - static_cast<float>(F->StrikeOutPosition);
    AddRectFigure(Lines, X0, Top, X1, Top + static_cast<float>(F->StrikeOutSize));
  }
  auto Helper = MakeRef<TRasterHelper>();
  // Transparent: the text colour with coverage as alpha over the background's bytes at alpha 0.
  Helper->BeginPaintColor(W, H, FColorToARGB(Font.BkColor, Font.Transparent ? 0 : 255));
  Helper->Color = FColorToARGB(Font.Color, 255);
  if (Glyphs.Count > 0) Helper->DrawPath(Glyphs, false);
  if (Lines.Count > 0) Helper->DrawPath(Lines, false);
  TRef<TDirectBitmap> Painted = Helper->EndPaint();
  TRef<TBitmap> Result;
  if (Font.Transparent) {
    Result = Painted;
  } else {
    auto Opaque = MakeRef<TDirectBitmap>(W, H, PixelFormatR8G8B8);
    for (int32_t Y = 0; Y < H; ++Y) {
      const TFColorALine& From = Painted->Rows32()[static_cast<size_t>(Y)];
      TFColorLine& To = Opaque->Rows24()[static_cast<size_t>(Y)];
      // The background was painted at alpha 255, so the colours are already blended and the alpha
      // byte can be dropped.
      for (int32_t X = 0; X < W; ++X) To[static_cast<size_t>(X)] = {From[X].B, From[X].G, From[X].R};
    }
    Result = Opaque;
  }
  // The image's top left corner relative to the pen on the top line.
  Origin = {R.Left, R.Top};
  if (!ImageFromBitmapHook) return nullptr;
  return ImageFromBitmapHook(Result.Detach(), true, u"");
}

bool InitializeFreeTypeText() {
  if (!StartFreeTypeLibrary()) return false;
  MakeFontReplacer();
  InstallFreeTypeVectorizer();
  // The service goes in last, so it cannot be reached before the library, the replacer and the
  // vectorizer are in place.
  SetFontUtils(new TFreeTypeFontUtils);
  return true;
}

void FinalizeFreeTypeText() {
  // A service of another class installed in the meantime is left alone.
  if (dynamic_cast<TFreeTypeFontUtils*>(TextFontUtils())) SetFontUtils(nullptr);
  RemoveFreeTypeVectorizer();
  ReleaseFontReplacer();
  StopFreeTypeLibrary();
}
