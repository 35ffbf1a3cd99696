// The text producer on a stand-in text whose glyphs are squares with chosen bearings (font
// ascent 8, descent 2), so that layout numbers and pixels are exact: layout and measuring,
// the whole-text render with its background, progress and lines, the glyph split, and the
// sizes no bitmap can have.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "imaging/Bitmap.h"
#include "imaging/Colors.h"
#include "imaging/Imaging.h"
#include "imaging/PixelFormat.h"
#include "text/CachedVectorText.h"
#include "text/GlyphCache.h"
#include "text/LineMetrics.h"
#include "text/RectList.h"
#include "text/Text.h"
#include "text/TextProducer.h"
#include "text/TxtBmpList.h"
#include "support/LinesLog.h"

namespace textproducer_test {

// One glyph: bearings A and C, black width B; its ink is the square from (A, -B) to (A + B, 0)
// unless InkTop says how far up it reaches. B = 0 is a space.
struct TSquare {
  int32_t A = 1;
  int32_t B = 6;
  int32_t C = 1;
  float InkTop = 0;  // 0: -B
};

// Lines of squares placed pen to pen.
class TSquareText : public TVectorText {
 public:
  explicit TSquareText(std::vector<std::vector<TSquare>> Glyphs) : FGlyphs(std::move(Glyphs)) {
    LineCount = static_cast<int32_t>(FGlyphs.size());
    Metrics = {8, 2, -1, 1, 3, 1};
    for (const std::vector<TSquare>& Line : FGlyphs) {
      std::vector<int32_t> Xs;
      int32_t X = 0;
      for (const TSquare& G : Line) {
        Xs.push_back(X);
        X += G.A + G.B + G.C;
      }
      FXs.push_back(Xs);
    }
  }
  // A letter is the default square, a space an advance of 4 without ink.
  static std::vector<std::vector<TSquare>> FromLines(const std::vector<std::string>& Lines) {
    std::vector<std::vector<TSquare>> Glyphs;
    for (const std::string& L : Lines) {
      Glyphs.emplace_back();
      for (char Ch : L) Glyphs.back().push_back(Ch == ' ' ? TSquare{0, 0, 4} : TSquare{});
    }
    return Glyphs;
  }
  // Places the glyph at X instead.
  void MoveGlyph(int32_t Line, int32_t Glyph, int32_t X) { FXs[Line][Glyph] = X; }

  void GetLineMetrics(int32_t Line, TLineMetrics& M) override {
    TLineMetricsBuilder B;
    for (size_t J = 0; J < FGlyphs[Line].size(); ++J) {
      const TSquare& G = FGlyphs[Line][J];
      B.Add(FXs[Line][J], G.A, G.B, G.C, 8, 2);
    }
    B.Finish(M, Metrics.Ascent, Metrics.Descent);
  }
  int32_t GetGlyphCount(int32_t Line) override { return static_cast<int32_t>(FGlyphs[Line].size()); }
  void GetGlyphOutline(TPath& Path, int32_t Line, int32_t Glyph) override {
    Path.Count = 0;
    const TSquare& G = FGlyphs[Line][Glyph];
    if (G.B <= 0) return;
    const float Top = G.InkTop != 0 ? G.InkTop : static_cast<float>(-G.B);
    PathAddRect(Path, static_cast<float>(G.A), Top, static_cast<float>(G.B), -Top);
  }
  void GetGlyphInfo(TVectorGlyphInfo& Info, int32_t Line, int32_t Glyph) override {
    const TSquare& G = FGlyphs[Line][Glyph];
    Info = {G.A, G.B, G.C, G.A + G.B + G.C, 8, 2, 10, FXs[Line][Glyph]};
  }

 private:
  std::vector<std::vector<TSquare>> FGlyphs;
  std::vector<std::vector<int32_t>> FXs;
};

TRef<TSquareText> Squares(const std::vector<std::string>& Lines) {
  return MakeRef<TSquareText>(TSquareText::FromLines(Lines));
}

// A bitmap's pixels, row by row.
struct TPixels {
  int32_t W = 0, H = 0;
  std::vector<TFColorA> P;
  TFColorA At(int32_t X, int32_t Y) const { return P[static_cast<size_t>(Y) * W + X]; }
  TFColorA& At(int32_t X, int32_t Y) { return P[static_cast<size_t>(Y) * W + X]; }
};
TPixels PixelsOf(TBitmap* B) {
  TPixels R;
  R.W = B->Width();
  R.H = B->Height();
  R.P.resize(static_cast<size_t>(R.W) * R.H);
  for (int32_t Y = 0; Y < R.H; ++Y) B->GetPixels32(R.P, Y * R.W, 0, Y, R.W);
  return R;
}
TPixels PixelsOf(TImage* Image) { return PixelsOf(Image->GetBitmap()); }
uint32_t ARGBOf(TFColorA P) { return MakeARGB(P.R, P.G, P.B, P.A); }

constexpr uint32_t Ink = 0xFF336699;
constexpr uint32_t NoBack = 0x00336699;  // the ink at alpha 0: no background

class TextProducer : public testing::Test {
 protected:
  void SetUp() override {
    InitializeImaging();
    InitializeText();
    Producer = MakeRef<TStdTextProducer>();
  }
  void TearDown() override { Producer.Reset(); }
  // The producer's own image of Text.
  TPixels Render(TVectorText* Text, double Scale, uint32_t Back = NoBack, bool Underline = false,
                 bool StrikeOut = false, TFloatPoint Offset = {0, 0}) {
    Producer->SetVectorText(Text, false);
    TRef<TImage> Image = Producer->CreateBitmapEx(Ink, Back, Scale, Underline, StrikeOut, Offset, u"text");
    EXPECT_TRUE(Image);
    return PixelsOf(Image.Get());
  }
  TRef<TStdTextProducer> Producer;
};

TEST_F(TextProducer, LineSpacingIsAPercentOfHalfALine) {
  struct TCase {
    float Spacing;
    double Scale;
    double Apart;
  };
  for (const TCase& C : {TCase{0, 1, 10}, TCase{0, 2, 20}, TCase{100, 2, 30}, TCase{-100, 2, 10}}) {
    TRef<TSquareText> Text = Squares({"ab", "c"});
    std::vector<TRect> Rects(2);
    std::vector<TFlatVector> Origins(2);
    double Top, Bottom, Left, Right, W, H;
    LayoutVectorText(*Text, C.Scale, C.Spacing, Top, Bottom, Left, Right, Rects, Origins, W, H);
    EXPECT_DOUBLE_EQ(Origins[1].Y - Origins[0].Y, C.Apart) << C.Spacing << " at " << C.Scale;
    EXPECT_DOUBLE_EQ(H, C.Apart + 10 * C.Scale);
    EXPECT_EQ(Rects[0].Top, -8 * C.Scale);
    EXPECT_EQ(Rects[0].Right, 16 * C.Scale);
    const TFloatPoint Size = MeasureVectorTextSize(Text.Get(), C.Scale, C.Spacing);
    EXPECT_EQ(Size.Y, std::nearbyint(H) + 2);
  }
  // The arrays must match the lines.
  TRef<TSquareText> Text = Squares({"ab", "c"});
  std::vector<TRect> Rects(1);
  std::vector<TFlatVector> Origins(2);
  double T, B, L, R, W, H;
  EXPECT_THROW(LayoutVectorText(*Text, 1, 0, T, B, L, R, Rects, Origins, W, H), EAssertionFailed);
}

TEST_F(TextProducer, AlignmentMovesLinesAgainstTheWidestOne) {
  // Line widths 24 and 8, moved by an offset of 2: the canvas starts every line at 1 + 2.
  struct TCase {
    uint8_t Alignment;
    int32_t FirstLeft, SecondLeft;
  };
  for (const TCase& C : {TCase{0, 3, 3}, TCase{1, 3, 11}, TCase{2, 3, 19}, TCase{7, 3, 3}}) {
    TRef<TSquareText> Text = Squares({"abc", "a"});
    Producer->Alignment = C.Alignment;
    const TPixels P = Render(Text.Get(), 1, NoBack, false, false, {2, 0});
    ASSERT_EQ(Producer->LineRects.Count, 2);
    const TRect& R0 = Producer->LineRects.Items[0];
    const TRect& R1 = Producer->LineRects.Items[1];
    EXPECT_EQ(R0.Left, C.FirstLeft) << int{C.Alignment};
    EXPECT_EQ(R1.Left, C.SecondLeft) << int{C.Alignment};
    EXPECT_EQ(R1.Right - R1.Left, 8);
    EXPECT_EQ(R1.Top, 11);  // the second line's top: one line down and the margin
    EXPECT_EQ(R1.Bottom, 21);
    if (C.Alignment == 2) {
      EXPECT_EQ(R0.Right, R1.Right);  // W' + 1 + Offset.X + Left
    }
    // The second line's square: from its pen + 1 across 6 pixels, rows 13 to 18.
    const int32_t InkLeft = C.SecondLeft + 1;
    EXPECT_EQ(P.At(InkLeft, 13).A, 255);
    EXPECT_EQ(P.At(InkLeft + 5, 18).A, 255);
    EXPECT_EQ(P.At(InkLeft - 1, 15).A, 0);
    EXPECT_EQ(P.At(InkLeft + 6, 15).A, 0);
    EXPECT_EQ(P.At(InkLeft, 12).A, 0);
    EXPECT_EQ(P.At(InkLeft, 19).A, 0);
  }
}

TEST_F(TextProducer, InkLeftOfThePenWidensTheImageButNotTheLineRectangles) {
  TRef<TSquareText> Plain = MakeRef<TSquareText>(std::vector<std::vector<TSquare>>{{{1, 6, 1}, {}}});
  TRef<TSquareText> Overhang = MakeRef<TSquareText>(std::vector<std::vector<TSquare>>{{{-3, 6, 5}, {}}});
  EXPECT_EQ(MeasureVectorTextSize(Plain.Get(), 1, 0).X, 18);
  EXPECT_EQ(MeasureVectorTextSize(Overhang.Get(), 1, 0).X, 21);
  TFloatRect Bounds;
  VectorTextBounds(*Overhang, Bounds, 1, 0);
  EXPECT_EQ(Bounds.Left, 3);
  EXPECT_EQ(Bounds.Right, 19);

  const TPixels P = Render(Overhang.Get(), 1);
  EXPECT_EQ(P.W, 21);
  // The whole line moved right by 3: the overhanging ink starts at the margin, the second
  // square (pen 8) at 1 + 3 + 8 + 1.
  EXPECT_EQ(P.At(1, 5).A, 255);
  EXPECT_EQ(P.At(0, 5).A, 0);
  EXPECT_EQ(P.At(13, 5).A, 255);
  EXPECT_EQ(P.At(12, 5).A, 0);
  ASSERT_EQ(Producer->LineRects.Count, 1);
  EXPECT_EQ(Producer->LineRects.Items[0].Left, 1);
  EXPECT_EQ(Producer->LineRects.Items[0].Right, 17);
}

TEST_F(TextProducer, EmptyTextsAndEmptyLines) {
  TRef<TSquareText> None = Squares({});
  const TFloatPoint Empty = MeasureVectorTextSize(None.Get(), 1, 0);
  EXPECT_EQ(Empty.X, 2);
  EXPECT_EQ(Empty.Y, 2);
  const TPixels P = Render(None.Get(), 1, 0xFFFFFFFF);
  EXPECT_EQ(P.W, 2);
  EXPECT_EQ(P.H, 2);
  EXPECT_EQ(ARGBOf(P.At(1, 1)), 0xFFFFFFFF);
  // No text at all renders as one without lines.
  Producer->SetVectorText(nullptr, false);
  EXPECT_EQ(PixelsOf(Producer->CreateBitmap(Ink, NoBack, 1).Get()).W, 2);
  // A negative scale folds the canvas: the measure never goes below 1.
  const TFloatPoint Folded = MeasureVectorTextSize(Squares({"a"}).Get(), -5, 0);
  EXPECT_EQ(Folded.X, 2);
  EXPECT_EQ(Folded.Y, 1);

  // A line without glyphs is one font line high and has no rectangle.
  TRef<TSquareText> Text = Squares({"", "a"});
  EXPECT_EQ(MeasureVectorTextSize(Text.Get(), 1, 0).Y, 22);
  Render(Text.Get(), 1);
  ASSERT_EQ(Producer->LineRects.Count, 1);
  EXPECT_EQ(Producer->LineRects.Items[0].Top, 11);
}

TEST_F(TextProducer, TheBackgroundGoesUnderThePixels) {
  TRef<TSquareText> Text = Squares({"ab"});
  const TPixels Bare = Render(Text.Get(), 1.5);
  int32_t Edges = 0;
  for (const TFColorA& Px : Bare.P) {
    if (Px.A != 0 && Px.A != 255) ++Edges;
    if (Px.A == 0) {
      EXPECT_EQ(ARGBOf(Px), NoBack);
    }
  }
  EXPECT_GT(Edges, 0);

  // The ink at alpha 0 is no background: nothing changes.
  TRef<TDirectBitmap> Copy = MakeRef<TDirectBitmap>(Bare.W, Bare.H, PixelFormatA8R8G8B8);
  for (int32_t Y = 0; Y < Bare.H; ++Y)
    std::copy_n(Bare.P.begin() + Y * Bare.W, Bare.W, Copy->Rows32()[Y].begin());
  EXPECT_FALSE(Producer->FillBackground(*Copy, Ink, NoBack));
  EXPECT_EQ(PixelsOf(Copy.Get()).P, Bare.P);
  // Any other colour is composited under every pixel.
  constexpr uint32_t Back = 0xFF102030;
  EXPECT_TRUE(Producer->FillBackground(*Copy, Ink, Back));
  const TPixels Filled = Render(Text.Get(), 1.5, Back);
  EXPECT_EQ(PixelsOf(Copy.Get()).P, Filled.P);
  for (size_t I = 0; I < Bare.P.size(); ++I) {
    TFColorA Expected{0x30, 0x20, 0x10, 0xFF};
    BlendARGBOnto(Expected, ARGBOf(Bare.P[I]));
    ASSERT_EQ(ARGBOf(Filled.P[I]), ARGBOf(Expected)) << I;
    ASSERT_EQ(Filled.P[I].A, 255);
  }
}

TEST_F(TextProducer, AnAbortKeepsWhatWasDrawn) {
  // Aborting at the first call (after the first line): the other lines stay transparent.
  TRef<TSquareText> Text = Squares({"ab", "ab", "ab"});
  int32_t Calls = 0;
  Producer->OnProgress = [&](TTextProducer& Sender, bool& Abort) {
    EXPECT_EQ(&Sender, Producer.Get());
    Abort = ++Calls == 1;
  };
  const TPixels Lines = Render(Text.Get(), 1);
  EXPECT_EQ(Calls, 1);
  EXPECT_EQ(Lines.H, 32);
  EXPECT_EQ(Lines.At(2, 5).A, 255);
  for (int32_t Y = 11; Y < Lines.H; ++Y)
    for (int32_t X = 0; X < Lines.W; ++X) ASSERT_EQ(Lines.At(X, Y).A, 0) << X << "," << Y;

  // Aborting at the fifth row of the background: rows 0 to 4 are filled, the rest not.
  TRef<TSquareText> One = Squares({"ab"});
  Calls = 0;
  Producer->OnProgress = [&](TTextProducer&, bool& Abort) { Abort = ++Calls == 6; };
  const TPixels Rows = Render(One.Get(), 1, 0xFF000000);
  EXPECT_EQ(Calls, 6);
  for (int32_t X = 0; X < Rows.W; ++X) EXPECT_EQ(Rows.At(X, 4).A, 255);
  EXPECT_EQ(Rows.At(0, 5).A, 0);
  EXPECT_EQ(Rows.At(2, 5).A, 255);
}

TEST_F(TextProducer, UnderlineAndStrikeOutLieAtTheMetrics) {
  // Underline 1 below the baseline (row 10), strike-out 3 above it (row 6); both across the
  // line's ink width and right bearing: columns 1 to 16. Columns 8 and 9 lie between the squares.
  struct TCase {
    bool Underline, StrikeOut;
  };
  TRef<TSquareText> Text = Squares({"ab"});
  for (const TCase& C : {TCase{false, false}, TCase{true, false}, TCase{false, true}, TCase{true, true}}) {
    const TPixels P = Render(Text.Get(), 1, NoBack, C.Underline, C.StrikeOut);
    const uint8_t Under = C.Underline ? 255 : 0, Strike = C.StrikeOut ? 255 : 0;
    EXPECT_EQ(P.At(1, 10).A, Under);
    EXPECT_EQ(P.At(16, 10).A, Under);
    EXPECT_EQ(P.At(0, 10).A, 0);
    EXPECT_EQ(P.At(17, 10).A, 0);
    EXPECT_EQ(P.At(8, 6).A, Strike);
    EXPECT_EQ(P.At(8, 5).A, 0);
    EXPECT_EQ(P.At(8, 7).A, 0);
  }
  // A glyph whose ink runs past its advance: the bars end at the advance.
  TRef<TSquareText> Past = MakeRef<TSquareText>(std::vector<std::vector<TSquare>>{{{1, 8, -3}}});
  const TPixels P = Render(Past.Get(), 1, NoBack, true, false);
  EXPECT_EQ(P.At(6, 10).A, 255);
  EXPECT_EQ(P.At(7, 10).A, 0);
}

// The items' bitmaps composited at their positions onto a clear canvas of the whole size.
TPixels Recompose(const TTxtBmpList& List, int32_t W, int32_t H) {
  TPixels R;
  R.W = W;
  R.H = H;
  R.P.assign(static_cast<size_t>(W) * H, TFColorA{0x99, 0x66, 0x33, 0});  // the canvas's clear ink
  for (int32_t I = 0; I < List.Count; ++I) {
    const TTxtBmpItem* Item = List.Items[I].Get();
    const TPixels G = PixelsOf(Item->Bitmap.Get());
    for (int32_t Y = 0; Y < G.H; ++Y)
      for (int32_t X = 0; X < G.W; ++X) BlendARGBOnto(R.At(Item->Pos.X + X, Item->Pos.Y + Y), ARGBOf(G.At(X, Y)));
  }
  return R;
}

TEST_F(TextProducer, TheGlyphSplitNumbersWordsAcrossLines) {
  struct TCase {
    std::vector<std::string> Lines;
    std::vector<int32_t> Words, Lines_, Glyphs;
  };
  const TCase Cases[] = {
      {{"ab cd", "e"}, {0, 0, 1, 1, 2}, {0, 0, 0, 0, 1}, {0, 1, 3, 4, 0}},
      {{"ab ", "e"}, {0, 0, 2}, {0, 0, 1}, {0, 1, 0}},
      {{" a  b"}, {0, 1}, {0, 0}, {1, 4}},
  };
  for (const TCase& C : Cases) {
    TRef<TSquareText> Text = Squares(C.Lines);
    Producer->SetVectorText(Text.Get(), false);
    TTxtBmpList List;
    Producer->CreateGlyphBitmaps(Ink, NoBack, 1, false, false, {0, 0}, List);
    std::vector<int32_t> Words, Lines, Glyphs;
    for (int32_t I = 0; I < List.Count; ++I) {
      Words.push_back(List.Items[I]->Word);
      Lines.push_back(List.Items[I]->Line);
      Glyphs.push_back(List.Items[I]->Glyph);
      EXPECT_TRUE(List.Items[I]->Image);
    }
    EXPECT_EQ(Words, C.Words) << C.Lines[0];
    EXPECT_EQ(Lines, C.Lines_) << C.Lines[0];
    EXPECT_EQ(Glyphs, C.Glyphs) << C.Lines[0];
    EXPECT_EQ(Producer->LineRects.Count, static_cast<int32_t>(C.Lines.size()));
    TxtBmpListClear(List);
  }
}

TEST_F(TextProducer, GlyphCellsAreTransformedAsTheGlyph) {
  // At scale 1.5 the baseline lies 1 + 12 down; "b" has its pen at 8, so at 1 + 12.
  TRef<TSquareText> Text = Squares({"ab"});
  Producer->SetVectorText(Text.Get(), false);
  TTxtBmpList List;
  Producer->CreateGlyphBitmaps(Ink, NoBack, 1.5, true, true, {0, 0}, List);
  ASSERT_EQ(List.Count, 2);
  const TTxtBmpItem& B = *List.Items[1];
  EXPECT_FLOAT_EQ(B.CellTopLeft.X, 13);
  EXPECT_FLOAT_EQ(B.CellTopLeft.Y, 1);  // (0, -Ascent)
  EXPECT_FLOAT_EQ(B.CellBottomRight.X, 25);
  EXPECT_FLOAT_EQ(B.CellBottomRight.Y, 16);  // (Advance, -Ascent + Height)
  // The bitmap covers the ink and the cell.
  EXPECT_EQ(B.Pos.X, 13);
  EXPECT_EQ(B.Pos.Y, 1);
  EXPECT_EQ(B.Bitmap->Width(), 12);
  EXPECT_EQ(B.Bitmap->Height(), 15);
  EXPECT_EQ(B.Image->GetBitmap()->Width(), 12);
  TxtBmpListClear(List);
}

TEST_F(TextProducer, TheItemsRecomposeTheWholeText) {
  // Apart at a fractional scale (edges anti-aliased, no shared pixel) and with the
  // third glyph's ink reaching back over the second's (shared pixels), centred, two lines.
  std::vector<std::vector<TSquare>> Overlapping = TSquareText::FromLines({"abc", "de"});
  Overlapping[0][2] = {-4, 6, 1};
  struct TCase {
    std::vector<std::vector<TSquare>> Glyphs;
    int Tolerance;
  };
  for (const TCase& C : {TCase{TSquareText::FromLines({"ab c", "de"}), 0}, TCase{Overlapping, 2}}) {
    TRef<TSquareText> Text = MakeRef<TSquareText>(C.Glyphs);
    Producer->Alignment = 1;
    Producer->LineSpacing = 30;
    const TPixels Whole = Render(Text.Get(), 1.7, NoBack, false, false, {0.25f, 0.5f});
    TTxtBmpList List;
    Producer->CreateGlyphBitmaps(Ink, NoBack, 1.7, false, false, {0.25f, 0.5f}, List);
    const TPixels Parts = Recompose(List, Whole.W, Whole.H);
    int Worst = 0;
    for (size_t I = 0; I < Whole.P.size(); ++I) {
      const TFColorA A = Whole.P[I], B = Parts.P[I];
      for (int D : {A.A - B.A, A.R - B.R, A.G - B.G, A.B - B.B}) Worst = std::max(Worst, std::abs(D));
    }
    EXPECT_LE(Worst, C.Tolerance);
    TxtBmpListClear(List);
  }
}

TEST_F(TextProducer, AnOutlinePastItsMetricsIsCutToTheCanvas) {
  // A stored outline reaching a million pixels above the line.
  std::vector<std::vector<TSquare>> Glyphs = {{{1, 6, 1, -1e6f}, {1, 6, 1}}};
  TRef<TSquareText> Text = MakeRef<TSquareText>(Glyphs);
  Producer->SetVectorText(Text.Get(), false);
  const TPixels Whole = Render(Text.Get(), 1);
  TTxtBmpList List;
  Producer->CreateGlyphBitmaps(Ink, NoBack, 1, false, false, {0, 0}, List);
  ASSERT_EQ(List.Count, 2);
  for (int32_t I = 0; I < List.Count; ++I) {
    const TTxtBmpItem& Item = *List.Items[I];
    EXPECT_GE(Item.Pos.X, 0);
    EXPECT_GE(Item.Pos.Y, 0);
    EXPECT_LE(Item.Pos.X + Item.Bitmap->Width(), Whole.W);
    EXPECT_LE(Item.Pos.Y + Item.Bitmap->Height(), Whole.H);
  }
  EXPECT_EQ(Recompose(List, Whole.W, Whole.H).P, Whole.P);
  TxtBmpListClear(List);
}

TEST_F(TextProducer, SizesNoBitmapCanHaveAreRefused) {
  TRef<TSquareText> Wide = Squares({"ab"});
  Wide->MoveGlyph(0, 1, 2147483000);
  TRef<TSquareText> Tall = Squares({"a"});
  Tall->Metrics.Ascent = 1 << 30;
  struct TCase {
    TVectorText* Text;
    double Scale;
  };
  const TCase Cases[] = {{Wide.Get(), 1}, {Tall.Get(), 4}};
  TRef<TSquareText> Plain = Squares({"a"});
  TLinesLog* Log = InstallLinesLog();
  for (double Scale : {1e5, 1e12, 1e300}) {
    const int Logged = static_cast<int>(Log->Lines().size());
    EXPECT_THROW(MeasureVectorTextSize(Plain.Get(), Scale, 0), EBitmapAllocError) << Scale;
    Producer->SetVectorText(Plain.Get(), false);
    EXPECT_THROW(Producer->CreateBitmap(Ink, NoBack, Scale), EBitmapAllocError) << Scale;
    TTxtBmpList List;
    EXPECT_THROW(Producer->CreateGlyphBitmaps(Ink, NoBack, Scale, false, false, {0, 0}, List), EBitmapAllocError);
    EXPECT_EQ(List.Count, 0);
    // Every refusal says why in the log (a text object that meets one draws nothing).
    EXPECT_EQ(static_cast<int>(Log->Lines().size()), Logged + 3) << Scale;
  }
  EXPECT_TRUE(Log->Has(u"Text canvas of 800002 x 1000002 pixels cannot be made")) << ToUtf8(Log->Lines().front());
  for (const TCase& C : Cases) {
    EXPECT_THROW(MeasureVectorTextSize(C.Text, C.Scale, 0), EBitmapAllocError);
    Producer->SetVectorText(C.Text, false);
    EXPECT_THROW(Producer->CreateBitmap(Ink, NoBack, C.Scale), EBitmapAllocError);
  }
  // The producer still renders afterwards.
  EXPECT_EQ(Render(Plain.Get(), 1).W, 10);
}

// A damaged show's scale must not make a canvas of gigabytes: above 16,384 pixels a side or
// 64 Mpx the render is refused with a line in the log (measuring still answers).
TEST_F(TextProducer, CanvasesAboveTheTextLimitsAreRefused) {
  TLinesLog* Log = InstallLinesLog();
  TRef<TSquareText> Plain = Squares({"a"});  // 8 x 10 at scale 1, with a pixel of margin each side
  TRef<TSquareText> Widest = Squares({std::string(2047, 'a')});  // 16,378 wide
  TRef<TSquareText> TooWide = Squares({std::string(2048, 'a')});  // 16,386 wide
  struct TCase {
    TVectorText* Text;
    double Scale;
    bool Refused;
  } Cases[] = {
      {Plain.Get(), 2000, true},    // 16,002 x 20,002: too tall
      {Plain.Get(), 1000, true},    // 8,002 x 10,002: 80 Mpx
      {TooWide.Get(), 1, true},
      {Widest.Get(), 1, false},
      {Plain.Get(), 100, false},
  };
  for (const TCase& C : Cases) {
    Producer->SetVectorText(C.Text, false);
    EXPECT_GT(MeasureVectorTextSize(C.Text, C.Scale, 0).X, 0);
    if (C.Refused) {
      EXPECT_THROW(Producer->CreateBitmap(Ink, NoBack, C.Scale), EBitmapAllocError) << C.Scale;
      TTxtBmpList List;
      EXPECT_THROW(Producer->CreateGlyphBitmaps(Ink, NoBack, C.Scale, false, false, {0, 0}, List), EBitmapAllocError);
    } else {
      TRef<TImage> Image = Producer->CreateBitmap(Ink, NoBack, C.Scale);
      ASSERT_TRUE(Image);
      EXPECT_LE(Image->GetBitmap()->Width(), MaxTextCanvasSide);
    }
  }
  EXPECT_EQ(Log->Count(u"pixels refused: more than 16384 a side or 67108864 pixels"), 6);
  EXPECT_TRUE(Log->Has(u"Text canvas of 16002 x 20002 pixels refused"));
}

TEST_F(TextProducer, ACachedGlyphOfSizeZeroDrawsUnscaled) {
  GlyphFontCache->SetOwner(u"");
  GlyphFontCache->Clear();
  TRef<TGlyphCache> Font = MakeRef<TGlyphCache>();
  Font->Key = u"Arial:";
  GlyphFontCache->Add(Font.Get());
  TGlyphInfo Info;
  Info.GlyphID = {u"Arial:", 5, 0};
  Info.LeftBearing = 1;
  Info.BlackWidth = 6;
  Info.RightBearing = 1;
  Info.Advance = 8;
  Info.Ascent = 8;
  Info.Descent = 2;
  Info.Height = 10;
  TPath Path;
  PathAddRect(Path, 1, -6, 6, 6);
  int32_t Pos = -1;
  Font->Find(5, Pos);
  Font->AddGlyph(Info, Path, Pos);

  TRef<TCachedVectorText> Text = MakeRef<TCachedVectorText>(1);
  Text->Metrics = {8, 2, -1, 1, 3, 1};
  Text->Lines[0]->AddGlyph(u"Arial:", 5, 0, 72);
  const TPixels Whole = Render(Text.Get(), 1);
  EXPECT_EQ(Whole.W, 10);
  EXPECT_EQ(Whole.At(2, 3).A, 255);
  EXPECT_EQ(Whole.At(7, 8).A, 255);
  EXPECT_EQ(Whole.At(8, 8).A, 0);
  TTxtBmpList List;
  Producer->CreateGlyphBitmaps(Ink, NoBack, 1, false, false, {0, 0}, List);
  ASSERT_EQ(List.Count, 1);
  EXPECT_EQ(Recompose(List, Whole.W, Whole.H).P, Whole.P);
  TxtBmpListClear(List);
  GlyphFontCache->Clear();
}

TEST_F(TextProducer, TheProducerOwnsTheTextItIsGiven) {
  TRef<TSquareText> Text = Squares({"a"});
  TRef<TTextProducer> P = NewTextProducer();
  P->SetVectorText(ShareRef(Text.Get()).Detach(), true);
  EXPECT_TRUE(P->OwnsVectorText);
  EXPECT_EQ(Text->RefCount(), 2);
  P->SetVectorText(Text.Get(), false);  // the same text, now borrowed: its reference goes
  EXPECT_FALSE(P->OwnsVectorText);
  EXPECT_EQ(Text->RefCount(), 1);
  P->SetVectorText(ShareRef(Text.Get()).Detach(), true);
  P.Reset();
  EXPECT_EQ(Text->RefCount(), 1);
  // The hooks InitializeText installed make and measure through the same code.
  ASSERT_EQ(MeasureVectorText, &MeasureVectorTextSize);
  EXPECT_EQ(MeasureVectorText(Text.Get(), 2, 0).X, 18);
  EXPECT_TRUE(CreateTextProducer);
  EXPECT_TRUE(CreateVectorText);
}

}  // namespace textproducer_test
