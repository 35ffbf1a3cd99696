// Draw surfaces over a drawer: the coverage-weighted float fill, tiling, clipping to the
// paint pass, Render's order, transforms left as they were, and text elements (a stand-in
// image text element, as the real ones come from the text services).
#include "appframe/DevDrawSurface.h"

#include <gtest/gtest.h>

#include "DrawFixtures.h"
#include "foundation/Assert.h"
#include "support/AssertText.h"

namespace drawsurfacetest {

using drawfix::Bytes3At;
using drawfix::MakeDrawImage;
using drawfix::SameDrawRect;
using drawfix::TMemDevDrawer;
using drawfix::TRecordingDrawer;

// A text element made of given runs (images with offsets).
class TStandInTextElement : public TImageTextElement {
 public:
  struct TRun {
    TRef<TImage> Image;
    TPoint Offset;
  };
  std::vector<TRun> Runs;
  int32_t GetRunCount() override { return static_cast<int32_t>(Runs.size()); }
  TImage* GetGlyphBitmap(int32_t Index, TPoint& Offset) override {
    Offset = Runs[Index].Offset;
    return Runs[Index].Image.Get();
  }
};
class TOtherTextElement : public TTextElement {};

// A surface whose paint callback runs a function.
struct TPainter {
  std::function<void(TDevDrawSurface*)> Body;
  int32_t Calls = 0;
  void Paint(TDevDrawSurface* S) {
    ++Calls;
    if (Body) Body(S);
  }
};

class DrawSurface : public testing::Test {
 protected:
  void SetUp() override { InitializeImaging(); }
  // A surface on a drawer of Width x Height, its buffer white (software drawers only).
  template <class D>
  TRef<TDevDrawSurface> MakeSurface(D* Drawer, int32_t Width, int32_t Height) {
    auto S = MakeRef<TDevDrawSurface>(Drawer);
    S->SetTarget(0, {0, 0, Width, Height});
    S->PaintCallback = MakeMethod<&TPainter::Paint>(&Painter);
    return S;
  }
  TPainter Painter;
};

TEST_F(DrawSurface, FillRectFWeighsTheEdgePixelsByTheirCoverage) {
  auto* D = new TMemDevDrawer;
  auto S = MakeSurface(D, 6, 3);
  D->BackBuffer()->FillRect({0, 0, 6, 3}, 0xFFFFFFFF);
  Painter.Body = [](TDevDrawSurface* Surf) { Surf->FillRectF({0.5f, 0.5f, 2.5f, 1.5f}, 0xFF000000); };
  S->Render({0, 0, 6, 3});
  // Corners: alpha 255 * 128 / 256 = 127, then 127 * 128 / 256 = 63; middle column 127.
  for (auto [X, Y, Want] : std::vector<std::tuple<int, int, int>>{
           {0, 0, 193}, {2, 0, 193}, {0, 1, 193}, {2, 1, 193}, {1, 0, 129}, {1, 1, 129}, {3, 0, 255}, {0, 2, 255}}) {
    const auto P = Bytes3At(*D->BackBuffer(), X, Y);
    EXPECT_EQ(P.B0, Want) << X << "," << Y;
    EXPECT_EQ(P.B2, Want) << X << "," << Y;
  }
}

TEST_F(DrawSurface, FillRectFSplitsIntoBandsAndColumnGroups) {
  struct TCase {
    TFloatRect R;
    std::vector<std::pair<TRect, uint32_t>> Want;
  } Cases[] = {
      // Whole pixels: one fill.
      {{1, 1, 4, 3}, {{{1, 1, 4, 3}, 0xFF102030}}},
      // One column with both edges inside it: weight 64 + 192 - 256 = 0, nothing.
      {{1.25f, 0, 1.25f, 2}, {}},
      // One column 1.25 .. 1.75: weight 128; rows whole.
      {{1.25f, 0, 1.75f, 2}, {{{1, 0, 2, 2}, 0x7F102030}}},
      // Columns 0.5 .. 3: left half, middle whole; the right edge is whole and joins it.
      {{0.5f, 0, 3, 1}, {{{0, 0, 1, 1}, 0x7F102030}, {{1, 0, 3, 1}, 0xFF102030}}},
      // Rows 0.75 .. 3.25: top band 64, middle rows 1 .. 3, bottom band 64.
      {{0, 0.75f, 1, 3.25f},
       {{{0, 0, 1, 1}, 0x3F102030}, {{0, 1, 1, 3}, 0xFF102030}, {{0, 3, 1, 4}, 0x3F102030}}},
      // Empty and reversed intervals draw nothing.
      {{2, 0, 2, 1}, {}},
      {{3, 0, 1, 1}, {}},
  };
  for (const TCase& C : Cases) {
    auto* D = new TRecordingDrawer;
    auto S = MakeSurface(D, 10, 10);
    Painter.Body = [&](TDevDrawSurface* Surf) { Surf->FillRectF(C.R, 0xFF102030); };
    S->Render({0, 0, 10, 10});
    ASSERT_EQ(D->Fills.size(), C.Want.size()) << C.R.Left << "," << C.R.Top << "," << C.R.Right << "," << C.R.Bottom;
    for (size_t I = 0; I < C.Want.size(); ++I) {
      EXPECT_TRUE(SameDrawRect(D->Fills[I].Rect, C.Want[I].first)) << I;
      EXPECT_EQ(D->Fills[I].Color, C.Want[I].second) << I;
    }
  }
}

TEST_F(DrawSurface, TileImageStartsOnTheGridOfItsOrigin) {
  auto* D = new TRecordingDrawer;
  auto S = MakeSurface(D, 40, 40);
  auto Image = MakeDrawImage(8, 8, PixelFormatR8G8B8, [](int32_t, int32_t) { return 0xFF000000u; });
  Painter.Body = [&](TDevDrawSurface* Surf) { Surf->TileImage({0, 0, 20, 9}, Image.Get(), {10, 10}); };
  S->Render({0, 0, 40, 40});
  // Columns 2, 10, 18; rows 2 (and 10 is not above 9).
  std::vector<std::pair<float, float>> Got;
  for (const auto& C : D->Draws) Got.emplace_back(C.X, C.Y);
  const std::vector<std::pair<float, float>> Want{{2, 2}, {10, 2}, {18, 2}};
  EXPECT_EQ(Got, Want);
  D->Draws.clear();
  Painter.Body = [&](TDevDrawSurface* Surf) { Surf->TileImage({0, 0, 20, 9}, nullptr, {10, 10}); };
  S->Render({0, 0, 40, 40});
  EXPECT_TRUE(D->Draws.empty());
}

TEST_F(DrawSurface, DrawingOutsideRenderDrawsNothing) {
  auto* D = new TMemDevDrawer;
  auto S = MakeSurface(D, 4, 4);
  D->BackBuffer()->FillRect({0, 0, 4, 4}, 0xFFFFFFFF);
  auto Image = MakeDrawImage(2, 2, PixelFormatR8G8B8, [](int32_t, int32_t) { return 0xFF000000u; });
  S->FillRect({0, 0, 4, 4}, 0xFF000000);
  S->DrawImage(Image.Get(), {0, 0, 4, 4}, 0, 0);
  EXPECT_FALSE(S->IsRectVisible({0, 0, 4, 4}));
  TRect R;
  EXPECT_FALSE(S->GetClipBounds(R));
  EXPECT_TRUE(SameDrawRect(R, DrawEmptySentinel));
  EXPECT_EQ(Bytes3At(*D->BackBuffer(), 1, 1).B0, 255);
}

TEST_F(DrawSurface, RenderPaintsOnlyTheInvalidatedAreaAndCallsThePainterEvenWhenEmpty) {
  auto* D = new TMemDevDrawer;
  auto S = MakeSurface(D, 8, 4);
  D->BackBuffer()->FillRect({0, 0, 8, 4}, 0xFFFFFFFF);
  bool Visible = false;
  Painter.Body = [&](TDevDrawSurface* Surf) {
    Visible = Surf->IsRectVisible({0, 0, 8, 4});
    Surf->FillRect({0, 0, 8, 4}, 0xFF000000);
  };
  S->Render({});
  EXPECT_EQ(Painter.Calls, 1);
  EXPECT_FALSE(Visible);
  EXPECT_EQ(Bytes3At(*D->BackBuffer(), 0, 0).B0, 255);
  // A part beyond the drawer is cut off; the fill lands in the rest only.
  S->Render({6, 2, 100, 100});
  EXPECT_TRUE(Visible);
  EXPECT_EQ(Bytes3At(*D->BackBuffer(), 5, 3).B0, 255);
  EXPECT_EQ(Bytes3At(*D->BackBuffer(), 6, 2).B0, 0);
  EXPECT_EQ(Bytes3At(*D->BackBuffer(), 7, 3).B0, 0);
  EXPECT_TRUE(DrawRectEmpty(D->DirtyRect()));
  EXPECT_TRUE(DrawSameRect(S->Clip, {0, 0, 0, 0}));
}

TEST_F(DrawSurface, RenderEndsThePaintPassAfterAnException) {
  auto* D = new TRecordingDrawer;
  auto S = MakeSurface(D, 8, 4);
  Painter.Body = [](TDevDrawSurface*) { VYK_FAIL("painter failed"); };
  EXPECT_EQ(AssertTextOf([&] { S->Render({0, 0, 8, 4}); }), u"painter failed");
  EXPECT_TRUE(DrawRectEmpty(D->DirtyRect()));
  EXPECT_TRUE(DrawSameRect(S->Clip, {0, 0, 0, 0}));
}

TEST_F(DrawSurface, DrawImageRectMovesByTheOffsetAndLeavesTheTransform) {
  auto* D = new TRecordingDrawer;
  auto S = MakeSurface(D, 50, 50);
  auto Image = MakeDrawImage(10, 10, PixelFormatR8G8B8, [](int32_t, int32_t) { return 0xFF000000u; });
  TDrawTransform T;
  DrawTransformInit(T);
  DrawTransformOffset(T, 3.5f, 4);
  Painter.Body = [&](TDevDrawSurface* Surf) {
    Surf->Offset = {5, 6};
    Surf->DrawImageRect(Image.Get(), {0, 0, 50, 50}, T);  // inside the clip: the visible area
    Surf->DrawImageRect(Image.Get(), {0, 0, 8, 8}, T);    // sticks out: the drawing area of the clip
    Surf->DrawImageRect(Image.Get(), {40, 40, 44, 44}, T);  // misses the image: nothing
  };
  S->Render({0, 0, 50, 50});
  ASSERT_EQ(D->Draws.size(), 2u);
  EXPECT_EQ(D->Draws[0].X, 8.5f);
  EXPECT_EQ(D->Draws[0].Y, 10.0f);
  EXPECT_TRUE(SameDrawRect(D->Draws[0].Clip, {0, 0, 50, 50}));
  EXPECT_TRUE(SameDrawRect(D->Draws[1].Clip, {5, 6, 13, 14}));
  EXPECT_EQ(T.OffsetX, 3.5f);
  EXPECT_EQ(T.OffsetY, 4.0f);
  DrawTransformDone(T);
}

TEST_F(DrawSurface, TextElementsOfAnotherClassFail) {
  auto* D = new TRecordingDrawer;
  auto S = MakeSurface(D, 10, 10);
  auto Other = MakeRef<TOtherTextElement>();
  Painter.Body = [&](TDevDrawSurface* Surf) { Surf->DrawTextElement(Other.Get(), {0, 0}, {0, 0, 10, 10}); };
  EXPECT_EQ(AssertTextOf([&] { S->Render({0, 0, 10, 10}); }), u"Wrong TextElement type: TOtherTextElement");
}

TEST_F(DrawSurface, GlyphRunsLandAtPositionPlusRunOffsetClipped) {
  auto* D = new TRecordingDrawer;
  auto S = MakeSurface(D, 100, 100);
  auto Text = MakeRef<TStandInTextElement>();
  auto Glyph = MakeDrawImage(4, 6, PixelFormatA8R8G8B8, [](int32_t, int32_t) { return 0xFF000000u; });
  Text->Runs = {{Glyph, {0, 0}}, {Glyph, {5, 1}}, {Glyph, {40, 0}}};
  Painter.Body = [&](TDevDrawSurface* Surf) {
    Surf->Offset = {2, 3};
    // The third run leaves the clip: the area narrows to the clip (moved by the offset).
    Surf->DrawTextElement(Text.Get(), {10, 20}, {0, 0, 30, 40});
  };
  S->Render({0, 0, 100, 100});
  ASSERT_EQ(D->Draws.size(), 2u);  // the third run lies outside the narrowed area
  EXPECT_EQ(D->Draws[0].X, 12.0f);
  EXPECT_EQ(D->Draws[0].Y, 23.0f);
  EXPECT_EQ(D->Draws[1].X, 17.0f);
  EXPECT_EQ(D->Draws[1].Y, 24.0f);
  EXPECT_TRUE(SameDrawRect(D->Draws[0].Clip, {0, 0, 100, 100}));
  EXPECT_EQ(D->Draws[0].Image, Glyph.Get());
}

TEST_F(DrawSurface, GlyphRunsAreClippedToTheNarrowedArea) {
  auto* D = new TMemDevDrawer;
  auto S = MakeSurface(D, 20, 10);
  D->BackBuffer()->FillRect({0, 0, 20, 10}, 0xFFFFFFFF);
  auto Text = MakeRef<TStandInTextElement>();
  Text->Runs = {{MakeDrawImage(6, 2, PixelFormatA8R8G8B8, [](int32_t, int32_t) { return 0xFF000000u; }), {1, 0}}};
  Painter.Body = [&](TDevDrawSurface* Surf) { Surf->DrawTextElement(Text.Get(), {2, 3}, {0, 0, 6, 10}); };
  S->Render({0, 0, 20, 10});
  // Run at x 3 .. 9, y 3 .. 5; the clip ends at x 6.
  // Alpha 255 at full opacity moves 255 / 256 of the way: 255 + 255 * (0 - 255) / 256 = 1.
  EXPECT_EQ(Bytes3At(*D->BackBuffer(), 3, 3).B0, 1);
  EXPECT_EQ(Bytes3At(*D->BackBuffer(), 5, 4).B0, 1);
  EXPECT_EQ(Bytes3At(*D->BackBuffer(), 6, 3).B0, 255);
  EXPECT_EQ(Bytes3At(*D->BackBuffer(), 2, 3).B0, 255);
}

TEST_F(DrawSurface, WithoutTextServicesThereAreNoElementsAndEmptyMetrics) {
  auto S = MakeSurface(new TRecordingDrawer, 10, 10);
  EXPECT_EQ(S->CreateTextElement({u"abc", {}, 0, 0}).Get(), nullptr);
  TSurfaceFontMetrics M{1, 2, 3, 4};
  S->GetFontMetrics({}, M);
  EXPECT_EQ(M.Ascent + M.Descent + M.LineHeight + M.AverageWidth, 0);
  EXPECT_TRUE(S->DefaultFont().Name.empty());
}

}  // namespace drawsurfacetest
