// The transition effecter on the headless GL device: its targets and pools, the two render
// passes, the edge extension and the pixel copies through the scratch texture, and the tiles'
// batches.
#include <gtest/gtest.h>

#include <vector>

#include "device3d/VertexBuffer.h"
#include "foundation/Assert.h"
#include "support/scene/SceneGLSupport.h"
#include "imaging/Colors.h"
#include "scene/Effecter3D.h"
#include "scene/RenderTargetPool.h"

namespace effecter3d_test {

using scenegl_support::TImage;

// A region's size and the exact packing PlanCopyRegion must give for it. The order of the flushes,
// and of the pieces within a flush, counts, because the test compares them index by index.
struct TPlanCase {
  int32_t W, H;
  // Per flush, the pieces' scratch rectangles.
  std::vector<std::vector<TRect>> Scratch;
};

bool SameRect(const TRect& A, const TRect& B) {
  return A.Left == B.Left && A.Top == B.Top && A.Right == B.Right && A.Bottom == B.Bottom;
}

// Checks the plan without a device. In the 300 x 300 case the region splits into 256 and 44 both
// ways. The 44 x 256 piece leaves 212 free columns, too few for the next piece of 256, so that one
// opens a third flush, where the 44 x 44 corner still fits below it.
TEST(EffecterCopyPlan, PiecesArePackedIntoTheScratchTextureAndFlushedWhenFullOrAtTwenty) {
  const std::vector<TPlanCase> Cases = {
      // Three wide pieces stack downwards in one flush.
      {600, 10, {{{0, 0, 256, 10}, {0, 10, 256, 20}, {0, 20, 88, 30}}}},
      // A full piece fills the scratch; a tall one then moves the free area right.
      {300, 300, {{{0, 0, 256, 256}}, {{0, 0, 44, 256}}, {{0, 0, 256, 44}, {0, 44, 44, 88}}}},
  };
  for (const TPlanCase& C : Cases) {
    // Source (5, 7) and destination (5, 8) differ by one row only, so each piece's Dst must be its
    // Src moved down by 1 whatever its place in the scratch texture.
    const auto Plan = PlanCopyRegion(5, 7, C.W, C.H, 5, 8);
    ASSERT_EQ(Plan.size(), C.Scratch.size()) << C.W << "x" << C.H;
    for (std::size_t F = 0; F < Plan.size(); ++F) {
      // The sizes are asserted, not just expected, as the loop below indexes both lists with the
      // same P.
      ASSERT_EQ(Plan[F].size(), C.Scratch[F].size()) << C.W << "x" << C.H << " flush " << F;
      for (std::size_t P = 0; P < Plan[F].size(); ++P) {
        const TCopyPiece& Piece = Plan[F][P];
        EXPECT_TRUE(SameRect(Piece.Scratch, C.Scratch[F][P])) << C.W << "x" << C.H << " flush " << F << " piece " << P;
        // Each piece keeps its offset: one row down at the destination, same size everywhere.
        EXPECT_EQ(Piece.Dst.Left, Piece.Src.Left);
        EXPECT_EQ(Piece.Dst.Top, Piece.Src.Top + 1);
        EXPECT_EQ(Piece.Src.Right - Piece.Src.Left, Piece.Scratch.Right - Piece.Scratch.Left);
        EXPECT_EQ(Piece.Src.Bottom - Piece.Src.Top, Piece.Scratch.Bottom - Piece.Scratch.Top);
      }
    }
  }
  // Twenty-one narrow pieces: a flush at twenty, then one.
  const auto Tall = PlanCopyRegion(0, 0, 10, 20 * 256 + 5, 20, 0);
  ASSERT_EQ(Tall.size(), 2u);
  EXPECT_EQ(Tall[0].size(), 20u);
  EXPECT_EQ(Tall[1].size(), 1u);
  // A region without width plans no flush at all, rather than one flush with no pieces.
  EXPECT_TRUE(PlanCopyRegion(0, 0, 0, 10, 0, 0).empty());
}

// Gives each test a 64 x 64 screen and an effecter built on a shared pool of that size. TearDown
// lets go in the reverse order, the effecter before the pool and the screen it was built on.
class EffecterTest : public scenegl_support::TSceneGLFixture {
 protected:
  void SetUp() override {
    Open(64, 64);
    Shared = MakeRef<TRenderTargetManager>(true, false, false);
    Shared->SetSize({64, 64});
    Eff = MakeRef<TCustom3DEffecter>(Screen.Get(), Shared.Get());
  }
  void TearDown() override {
    Eff = nullptr;
    Shared = nullptr;
    TSceneGLFixture::TearDown();
  }
  TRef<TRenderTargetManager> Shared;
  TRef<TCustom3DEffecter> Eff;
};

// AcquireTargets(true) fills both slots from the shared pool, while false fills slot 0 alone from
// the effecter's own pool. Only 0 and 1 are valid slots; an empty slot reads as null, but any
// other index asserts.
TEST_F(EffecterTest, TargetsComeFromTheirPoolsAndGoBackToTheirOwners) {
  EXPECT_THROW(Eff->GetTarget(2), EAssertionFailed);
  EXPECT_THROW(Eff->GetTarget(-1), EAssertionFailed);
  EXPECT_THROW(TCustom3DEffecter(nullptr, Shared.Get()), EAssertionFailed);

  Eff->AcquireTargets(true);
  ASSERT_NE(Eff->GetTarget(0), nullptr);
  ASSERT_NE(Eff->GetTarget(1), nullptr);
  EXPECT_EQ(Eff->GetTarget(0)->Owner.Get(), Shared.Get());
  EXPECT_EQ(Eff->GetTarget(1)->Owner.Get(), Shared.Get());
  Eff->ReleaseTargets();
  EXPECT_EQ(Eff->GetTarget(0), nullptr);
  EXPECT_EQ(Eff->GetTarget(1), nullptr);
  // Releasing empties the slots but the pool goes on listing its two targets, so the count stays
  // at 2.
  EXPECT_EQ(Shared->Targets.size(), 2u);

  Eff->AcquireTargets(false);
  ASSERT_NE(Eff->GetTarget(0), nullptr);
  EXPECT_EQ(Eff->GetTarget(1), nullptr);
  EXPECT_EQ(Eff->GetTarget(0)->Owner.Get(), Eff->OwnPool.Get());
  EXPECT_EQ(Eff->GetTarget(0)->Premultiplied, false);
  Eff->ReleaseTargets();
  EXPECT_EQ(Eff->OwnPool->Targets.size(), 1u);
  // The single target came from the other pool, so the shared one has neither grown nor shrunk.
  EXPECT_EQ(Shared->Targets.size(), 2u);
}

TEST_F(EffecterTest, RenderPassesClipTheAreaClearAndReturnToTheScreen) {
  Eff->SetRect({0, 0, 32, 32});
  EXPECT_EQ(Eff->Controller->Cols, 1);
  EXPECT_EQ(Eff->Controller->Rows, 1);
  Eff->SetClipRect({70, 70, 90, 90});  // beyond the 64 x 64 target at (0, 0)
  Eff->AcquireTargets(true);
  // Taken after the targets are acquired; each pass below has to bring the stack back to this
  // depth, whether or not its callback throws.
  const int32_t Depth = Screen->TargetStack->Count();
  // Starts as zeros so that the inverted rectangle expected below can only have come from the
  // callback, which therefore runs even when nothing is left to draw.
  TRect Got{0, 0, 0, 0};
  Eff->RenderToTarget([&](const TRect& R) { Got = R; });
  // An empty intersection arrives as the largest integer for left and top and the smallest for
  // right and bottom, so a callback must not take its width or height without checking. The
  // smallest is written as a subtraction because 2147483648 does not fit a 32-bit int.
  EXPECT_TRUE(SameRect(Got, {2147483647, 2147483647, -2147483647 - 1, -2147483647 - 1}));
  EXPECT_EQ(Screen->TargetStack->Count(), Depth);
  Eff->ReleaseTargets();

  // RenderItem clears to transparent grey and passes the clipped area; a throwing callback
  // still leaves the target stack as it was.
  Eff->SetClipRect({4, 0, 20, 16});
  Eff->AcquireTargets(false);
  Eff->RenderItem([&](const TRect& R) { Got = R; }, false);
  EXPECT_TRUE(SameRect(Got, {4, 0, 20, 16}));
  const TImage T = ImageOf(*ReadTarget(Eff->GetTarget(0)));
  // Both pixels lie outside the clip of (4, 0) to (20, 16), so the clear is seen to cover more
  // than the clipped area.
  EXPECT_EQ(T.At(0, 0), 0x00808080u);
  EXPECT_EQ(T.At(31, 31), 0x00808080u);
  EXPECT_THROW(Eff->RenderItem([](const TRect&) { throw EAssertionFailed(u"x", __FILE__, __LINE__); }, false),
               EAssertionFailed);
  EXPECT_EQ(Screen->TargetStack->Count(), Depth);
  Eff->ReleaseTargets();
}

// The order shows at the outer corner. With a 40 x 30 area, pixel (40, 29) is copied from (39,
// 29), and then (40, 30) from (40, 29); copying the row first would leave (40, 30) without the
// corner's colour. The 64 wide area already reaches the target's right side, so it has no column
// to copy into and only its row is extended.
TEST_F(EffecterTest, EdgeExtensionCopiesTheLastColumnThenTheLastRow) {
  struct TCase {
    TRect Area;
    bool ColumnCopied;
  };
  const uint32_t Body = 0xFFFF0000u, Column = 0xFF00FF00u, Row = 0xFF0000FFu, Corner = 0xFFFFFF00u;
  for (const TCase& C : {TCase{{0, 0, 40, 30}, true}, TCase{{0, 0, 64, 30}, false}}) {
    Eff->SetRect(C.Area);
    Eff->SetClipRect(C.Area);
    Eff->AcquireTargets(false);
    const int32_t W = C.Area.Right, H = C.Area.Bottom;
    Eff->RenderItem(
        [&](const TRect&) {
          // Each clear paints over part of the one before: the row takes the column's last pixel,
          // and the corner then takes it back. Another order would lose one of the four colours.
          Screen->ClearRect(Body, {0, 0, W, H});
          Screen->ClearRect(Column, {W - 1, 0, W, H});
          Screen->ClearRect(Row, {0, H - 1, W, H});
          Screen->ClearRect(Corner, {W - 1, H - 1, W, H});
        },
        true);
    const TImage T = ImageOf(*ReadTarget(Eff->GetTarget(0)));
    const std::string Name = std::to_string(W) + "x" + std::to_string(H);
    if (C.ColumnCopied) {
      EXPECT_EQ(T.At(W, 0), Column) << Name;
      EXPECT_EQ(T.At(W, H - 2), Column) << Name;
      EXPECT_EQ(T.At(W, H - 1), Corner) << Name;
      EXPECT_EQ(T.At(W, H), Corner) << Name;
      // Still the clear colour, so the extension is exactly one column wide; the check at H + 1
      // does the same for the row.
      EXPECT_EQ(T.At(W + 1, 0), 0x00808080u) << Name;
    }
    EXPECT_EQ(T.At(0, H), Row) << Name;
    EXPECT_EQ(T.At(W - 2, H), Row) << Name;
    EXPECT_EQ(T.At(W - 1, H), Corner) << Name;
    EXPECT_EQ(T.At(0, H + 1), 0x00808080u) << Name;
    EXPECT_EQ(T.At(0, 0), Body) << Name;
    Eff->ReleaseTargets();
  }
}

// Compares CopyRegion with a copy worked out pixel by pixel on the CPU from a picture taken
// beforehand.
TEST_F(EffecterTest, RegionCopiesApartOrOverlappingMoveThePixelsAsTheyWere) {
  struct TCase {
    const char* Name;
    int32_t SrcX, SrcY, W, H, DstX, DstY;
  };
  // Side by side, source columns 10 to 21 meet destination columns 22 to 33 without sharing any.
  // The overlapping cases move both down right and up left, so copying in one fixed direction
  // would read pixels already overwritten in one of them.
  const TCase Cases[] = {
      {"apart", 2, 3, 20, 10, 30, 40},
      {"side by side", 10, 5, 12, 30, 22, 5},
      {"overlapping, down right", 4, 4, 40, 30, 7, 6},
      {"overlapping, up left", 9, 12, 40, 30, 4, 10},
      {"overlapping, reaching past the target", 10, 10, 60, 20, 30, 12},
  };
  Eff->SetRect({0, 0, 64, 64});
  Eff->SetClipRect({0, 0, 64, 64});
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Eff->AcquireTargets(false);
    // Cells of 4 x 4 pixels, each of its own colour.
    Eff->RenderItem(
        [&](const TRect&) {
          // X and Y stop at 60, so the channels reach 240 at most and none spills into its
          // neighbour.
          for (int32_t Y = 0; Y < 64; Y += 4)
            for (int32_t X = 0; X < 64; X += 4)
              Screen->ClearRect(0xFF000000u | static_cast<uint32_t>(X * 4) << 16 | static_cast<uint32_t>(Y * 4) << 8 |
                                    static_cast<uint32_t>((X + Y) * 2),
                                {X, Y, X + 4, Y + 4});
        },
        false);
    TRenderTargetTexture* T = Eff->GetTarget(0);
    const TImage Before = ImageOf(*ReadTarget(T));
    TImage Want = Before;
    for (int32_t Y = 0; Y < C.H; ++Y)
      for (int32_t X = 0; X < C.W; ++X) {
        const int32_t SX = C.SrcX + X, SY = C.SrcY + Y, DX = C.DstX + X, DY = C.DstY + Y;
        // Pixels whose source or destination falls off the target stay as they were. In the last
        // case the destination starts at x = 30, so only 34 of the 60 columns land, taken from
        // source columns 10 to 43.
        if (SX < T->Width && SY < T->Height && DX < T->Width && DY < T->Height)
          Want.Px[static_cast<std::size_t>(DY * Want.W + DX)] = Before.Px[static_cast<std::size_t>(SY * Before.W + SX)];
      }
    Eff->CopyRegion(T, C.SrcX, C.SrcY, C.W, C.H, C.DstX, C.DstY);
    EXPECT_EQ(MaxDifference(ImageOf(*ReadTarget(T)), Want), 0);
    Eff->ReleaseTargets();
  }
}

// Reads the vertices straight from the effecter's buffer, which holds them only between BeginDraw
// and EndDraw; EndDraw without a begin, or a second BeginDraw inside a batch, asserts.
TEST_F(EffecterTest, TilesBatchTrianglesWithTheirEdgeShiftColoursAndShader) {
  Eff->SetRect({0, 0, 64, 64});
  Eff->SetClipRect({0, 0, 64, 64});
  Eff->AcquireTargets(false);
  TEffTile* Tile = Eff->Controller->GetTile(0, 0);
  ASSERT_NE(Tile, nullptr);
  auto* Tri = dynamic_cast<T3DTriTile*>(Tile);
  ASSERT_NE(Tri, nullptr);
  EXPECT_THROW(Tile->EndDraw(), EAssertionFailed);

  // The area's left and top edges move 2 pixels out, in position and texture coordinate.
  Tile->BeginDraw(true, false);
  EXPECT_THROW(Tile->BeginDraw(true, false), EAssertionFailed);
  // The first point is on the left edge only and the second on the top edge only, so each shows
  // the shift in one axis, and the third, on neither, must stay put. The last value is the vertex
  // alpha: 300 - 256 = 44, which is 0x2C.
  const TPointInfo V[3] = {{0, 10, 255}, {20, 0, 128}, {20, 10, 300}};
  Tile->AddTriangle(V);
  TVertexBuffer* B = Eff->TexturedBuffer.Get();
  ASSERT_EQ(B->TriangleCount, 1);
  const float InvW = static_cast<float>(Eff->GetTarget(0)->InvTexWidth);
  const float InvH = static_cast<float>(Eff->GetTarget(0)->InvTexHeight);
  EXPECT_FLOAT_EQ(B->Vertices[0].X, -2);
  EXPECT_FLOAT_EQ(B->Vertices[0].Tex[0].U, -2 * InvW);
  EXPECT_FLOAT_EQ(B->Vertices[1].Y, -2);
  EXPECT_FLOAT_EQ(B->Vertices[1].Tex[0].V, -2 * InvH);
  EXPECT_FLOAT_EQ(B->Vertices[2].X, 20);
  EXPECT_EQ(B->Vertices[0].Color, 0xFFFFFFFFu);
  EXPECT_EQ(B->Vertices[1].Color, 0x80FFFFFFu);
  EXPECT_EQ(B->Vertices[2].Color, 0x2CFFFFFFu);  // 300 taken modulo 256
  // A grey shade just below 0 gives black, above 255 white.
  const TPointInfo Src[3] = {{1, 1, -0.25f}, {2, 1, 100.9f}, {2, 2, 400}};
  // Here the first argument's last value becomes an opaque grey: 100.9 is cut to 100, or 0x64, and
  // 400 is held at 255. Unlike the alpha above, it does not wrap.
  Tile->AddTexturedTriangle(Src, V);
  ASSERT_EQ(B->TriangleCount, 2);
  EXPECT_EQ(B->Vertices[3].Color, 0xFF000000u);
  EXPECT_EQ(B->Vertices[4].Color, 0xFF646464u);
  EXPECT_EQ(B->Vertices[5].Color, 0xFFFFFFFFu);
  Tile->EndDraw();
  // Ending the batch empties the buffer for the next one.
  EXPECT_EQ(B->TriangleCount, 0);
}

// The two ways of dimming must look alike over black: 200 comes to about 100, 100 to 50 and 50 to
// 25, by grey modulation on the left and by blending on the right.
TEST_F(EffecterTest, AltShaderBatchesShadeTheTextureAndPlainOnesUseTheVertexAlpha) {
  Eff->SetRect({0, 0, 64, 64});
  Eff->SetClipRect({0, 0, 64, 64});
  Eff->AcquireTargets(false);
  const uint32_t Source = 0xFFC86432u;  // opaque (200, 100, 50)
  Eff->RenderItem([&](const TRect&) { Screen->ClearRect(Source, {0, 0, 64, 64}); }, false);
  TEffTile* Tile = Eff->Controller->GetTile(0, 0);
  // Two triangles that share the diagonal from top right to bottom left, with one value at all six
  // points, so the quad is evenly shaded.
  auto Quad = [](float L, float T, float R, float Bm, float A) {
    return std::vector<TPointInfo>{{L, T, A}, {R, T, A}, {L, Bm, A}, {R, T, A}, {R, Bm, A}, {L, Bm, A}};
  };
  Screen->Clear(0xFF000000u, true);
  // Left half: the texture times grey 128; right half: the texture at vertex alpha 128 over
  // opaque black.
  const auto Shade = Quad(8, 8, 24, 56, 128);
  Tile->BeginDraw(true, true);
  for (std::size_t I = 0; I < 6; I += 3)
    Tile->AddTexturedTriangle(std::span<const TPointInfo, 3>(&Shade[I], 3), std::span<const TPointInfo, 3>(&Shade[I], 3));
  Tile->EndDraw();
  // The modulation set for a shaded batch must not carry over into the plain batch that follows.
  EXPECT_EQ(Eff->TexturedBuffer->ColorModulate, 0);
  const auto Fade = Quad(40, 8, 56, 56, 128);
  Tile->BeginDraw(true, false);
  for (std::size_t I = 0; I < 6; I += 3) Tile->AddTriangle(std::span<const TPointInfo, 3>(&Fade[I], 3));
  Tile->EndDraw();
  const TImage F = ImageOf(*Frame());
  // The third sample lies in the gap between the quads, x = 24 to 40, and must still be the black
  // background.
  const scenegl_support::TRgba L = F.Rgba(16, 32), R = F.Rgba(48, 32), Out = F.Rgba(32, 32);
  const double Expect[3] = {200 / 255.0, 100 / 255.0, 50 / 255.0};
  for (int C = 0; C < 3; ++C) {
    EXPECT_NEAR(L[C], Expect[C] * 128 / 255, 2.5 / 255) << "shaded channel " << C;
    EXPECT_NEAR(R[C], Expect[C] * 128 / 255, 2.5 / 255) << "faded channel " << C;
    EXPECT_NEAR(Out[C], 0, 1 / 255.0);
  }
}

TEST_F(EffecterTest, AnAreaPastTheScreensCornerIsHeldFromTheTargetsCorner) {
  // The area of a covering show: it starts left of the screen. Its target holds it from the
  // target's corner, and the tiles sample it there.
  const TRect Area{-20, 10, 44, 50};
  Eff->SetRect(Area);
  Eff->SetClipRect(Area);
  EXPECT_TRUE(SameRect(Eff->Controller->GetBounds(), Area));
  Eff->AcquireTargets(false);
  const uint32_t Left = 0xFFC83232u, Right = 0xFF32C832u;
  TRect Got{0, 0, 0, 0};
  Eff->RenderItem(
      [&](const TRect& R) {
        Got = R;
        // The callback is told the area in screen coordinates, but drawing into the target starts
        // from its own corner, hence 0 to 64 and 0 to 40 here and not -20 to 44 and 10 to 50.
        Screen->ClearRect(Left, {0, 0, 32, 40});
        Screen->ClearRect(Right, {32, 0, 64, 40});
      },
      false);
  EXPECT_TRUE(SameRect(Got, Area));
  Screen->Clear(0xFF000000u, true);
  TEffTile* Tile = Eff->Controller->GetTile(0, 0);
  const float L = -20, T = 10, R = 44, B = 50;
  const TPointInfo First[3] = {{L, T, 255}, {R, T, 255}, {L, B, 255}}, Second[3] = {{R, B, 255}, {L, B, 255}, {R, T, 255}};
  for (bool Textured3D : {false, true}) {
    SCOPED_TRACE(Textured3D ? "textured 3D triangles" : "triangles");
    Tile->BeginDraw(true, Textured3D);
    for (const TPointInfo* V : {First, Second}) {
      if (Textured3D) {
        // With 0 and 1 as their last two values the 3D points lie where the flat ones do, so both
        // rounds are held to the same pixels.
        const T3DPointInfo P[3] = {{V[0].X, V[0].Y, 0, 1}, {V[1].X, V[1].Y, 0, 1}, {V[2].X, V[2].Y, 0, 1}};
        Tile->AddTexturedTriangle3D(std::span<const TPointInfo, 3>(V, 3), P);
      } else {
        Tile->AddTriangle(std::span<const TPointInfo, 3>(V, 3));
      }
    }
    Tile->EndDraw();
    // The area's pixel x is the target's x + 20: its left half ends at x = 12 on the screen.
    const TImage F = ImageOf(*Frame());
    EXPECT_EQ(F.At(2, 30), Left);
    EXPECT_EQ(F.At(10, 30), Left);
    EXPECT_EQ(F.At(14, 30), Right);
    EXPECT_EQ(F.At(40, 12), Right);
    // Row 55 is below the area's bottom edge at 50, so the background must show there.
    EXPECT_EQ(F.At(40, 55), 0xFF000000u);
  }
  Eff->ReleaseTargets();
}

}  // namespace effecter3d_test
