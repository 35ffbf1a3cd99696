// Texture tiles on the recording engine: picking a tile size, covering images with tiles, the
// pool's reuse, edge extension, which tiles antialias their edges, the load throttle, and a
// texture manager disposed while another thread covers an image.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "Screen3DTestSupport.h"
#include "appframe/LoadThrottle.h"
#include "device3d/TextureTiles.h"
#include "imaging/DirectBitmap.h"
#include "support/DebugOutputShown.h"

namespace texturetiles_test {

// A W x H bitmap of the given format whose pixel (X, Y) is Y * 4096 + X + 1 with full alpha.
TRef<TSysBitmap> TilesTestPattern(int32_t W, int32_t H, TPixelFormat* Format = PixelFormatA8R8G8B8) {
  // X + 1 keeps pixel (0, 0) distinct from an untouched zero. Values are unique while X + 1 stays
  // below 4096, and the tallest image here ends at 699 * 4096 + 1000, which stays clear of the
  // alpha byte.
  TRef<TSysBitmap> B(new TSysDirectWrapper(new TDirectBitmap(W, H, Format), true));
  // Other formats keep whatever the new bitmap holds, which is enough for the test that only needs
  // a three-byte bitmap to be refused.
  if (Format->BytesPerPixel == 4)
    for (int32_t Y = 0; Y < H; ++Y)
      for (int32_t X = 0; X < W; ++X)
        reinterpret_cast<uint32_t*>(B->ScanLine(Y))[X] = 0xFF000000u | static_cast<uint32_t>(Y * 4096 + X + 1);
  return B;
}

// Reads a whole 32-bit word, so the bitmap must have four bytes per pixel and (X, Y) must lie
// inside it; neither is checked.
uint32_t TilesTestPixel(TBitmap& B, int32_t X, int32_t Y) {
  return reinterpret_cast<uint32_t*>(static_cast<TSysBitmap&>(B).ScanLine(Y))[X];
}

// Adds a texture manager to the recorded screen. The manager is built on the screen, so it is made
// after the base SetUp and let go before the base TearDown drops the screen.
class TextureTilesTest : public screen3d_support::TRecScreenFixture {
 protected:
  void SetUp() override {
    TRecScreenFixture::SetUp();
    Manager = TRef<TTextureManager6>(new TTextureManager6(Screen.Get()));
  }
  void TearDown() override {
    // A failed ASSERT leaves a test early, so the throttle mode is put back here, or it would
    // carry over into the next test.
    SetLoadThrottleMode(0);
    Manager = nullptr;
    TRecScreenFixture::TearDown();
  }
  // Only hands the pattern over: no tiles exist until AllocTiles, PrepareTiles or a draw. Detach
  // gives up the local reference, so the image is the one left holding the bitmap.
  TRef<TMultiTexture6> Image(int32_t W, int32_t H) {
    TRef<TMultiTexture6> M(new TMultiTexture6(Manager.Get()));
    TRef<TSysBitmap> B = TilesTestPattern(W, H);
    M->SetBitmap(B.Detach(), true, {0, 0, W, H}, 1, 1, false, false);
    return M;
  }
  // The last level 0 that the tile's texture was filled with.
  TBitmap* Filled(TTextureTile* T) {
    // The cast holds because the fixture installs the recording engine. Null means either no
    // texture yet or a level 0 that was never unlocked, so tests can tell "made" from "filled".
    auto* Tex = static_cast<recording3d::TRecTexture*>(T->Texture.Get());
    return Tex && !Tex->Surfaces[0]->Unlocked.empty() ? Tex->Surfaces[0]->Unlocked.back().Get() : nullptr;
  }

  TRef<TTextureManager6> Manager;
};

TEST_F(TextureTilesTest, PickTileManagerTakesTheLargestCoverThenTheLeastWaste) {
  struct Case {
    int32_t W, H, TileW, TileH;
  };
  // 1002 x 702 exceeds every pool, so the tile covering the most wins. 300 x 200 fits both 512 x
  // 512 and 512 x 256, and the smaller one leaves less unused.
  const Case Cases[] = {{3, 3, 64, 64}, {1002, 702, 512, 512}, {600, 600, 512, 512}, {300, 200, 512, 256},
                        {70, 200, 128, 256}};
  for (const Case& C : Cases) {
    TTileManager* M = Manager->PickTileManager(C.W, C.H);
    ASSERT_NE(M, nullptr) << C.W << " x " << C.H;
    EXPECT_EQ(M->TileWidth, C.TileW) << C.W << " x " << C.H;
    EXPECT_EQ(M->TileHeight, C.TileH) << C.W << " x " << C.H;
  }
  EXPECT_EQ(Manager->PickTileManager(0, 5), nullptr);
  EXPECT_EQ(Manager->TileManagerCount, 9);
  // Seven more pools bring the count from 9 to the limit of 16, and the next one asserts.
  // Repeating a size is accepted.
  for (int32_t I = 9; I < 16; ++I) Manager->AddTileManager(32, 32);
  EXPECT_THROW(Manager->AddTileManager(32, 32), EAssertionFailed);
}

// A tile spends one pixel on each side on its border, so a 1 x 1 image uses 3 x 3 texels, and all
// nine repeat the single source pixel.
TEST_F(TextureTilesTest, CoversImagesInBandsWithABorderOfRepeatedEdgePixels) {
  TRef<TMultiTexture6> One = Image(1, 1);
  One->PrepareTiles();
  ASSERT_EQ(One->Tiles.size(), 1u);
  TTextureTile* T = One->Tiles[0];
  EXPECT_EQ(T->TexWidth, 64);
  EXPECT_EQ(T->UsedWidth, 3);
  EXPECT_EQ(T->UsedHeight, 3);
  EXPECT_FALSE(T->NeedsFill);
  TBitmap* L = Filled(T);
  ASSERT_NE(L, nullptr);
  for (int32_t Y = 0; Y < 3; ++Y)
    for (int32_t X = 0; X < 3; ++X) EXPECT_EQ(TilesTestPixel(*L, X, Y), 0xFF000001u) << X << "," << Y;

  TRef<TMultiTexture6> Big = Image(1000, 700);
  // AllocTiles only assigns tiles and textures. Filling waits for PrepareTiles, which is why the
  // loop below finds no recorded level.
  Big->AllocTiles();
  struct Expect {
    int32_t TileW, TileH, UsedW, UsedH, SrcX, SrcY;
  };
  // The area to cover runs from -1 to 1000 across. The first tile takes -1 to 510, and the next
  // starts two pixels back at 509 so that both borders overlap real neighbours. That leaves 1001 -
  // 509 = 492 columns, and by the same steps 701 - 509 = 192 rows, for which a 256 high tile is
  // enough.
  const Expect Want[] = {{512, 512, 512, 512, -1, -1},
                         {512, 512, 492, 512, 509, -1},
                         {512, 256, 512, 192, -1, 509},
                         {512, 256, 492, 192, 509, 509}};
  ASSERT_EQ(Big->Tiles.size(), 4u);
  for (size_t I = 0; I < 4; ++I) {
    TTextureTile* B = Big->Tiles[I];
    EXPECT_EQ(B->Manager->TileWidth, Want[I].TileW) << I;
    EXPECT_EQ(B->Manager->TileHeight, Want[I].TileH) << I;
    EXPECT_EQ(B->UsedWidth, Want[I].UsedW) << I;
    EXPECT_EQ(B->UsedHeight, Want[I].UsedH) << I;
    EXPECT_EQ(B->SrcX, Want[I].SrcX) << I;
    EXPECT_EQ(B->SrcY, Want[I].SrcY) << I;
    EXPECT_NE(B->Texture, nullptr) << I;  // made at covering, filled at first use
    EXPECT_EQ(Filled(B), nullptr) << I;
  }
  // The second tile's border holds the first tile's last column and the repeated top row.
  Big->PrepareTiles();
  TBitmap* Second = Filled(Big->Tiles[1]);
  ASSERT_NE(Second, nullptr);
  // Texel (0, 1) is source (509, 0), hence 510. Texel (1, 0) is source (510, -1), clamped to row
  // 0, hence 511. Texel (491, 511) is source (1000, 510), clamped to column 999, hence 510 * 4096
  // + 1000.
  EXPECT_EQ(TilesTestPixel(*Second, 0, 1), 0xFF000000u | 510u);
  EXPECT_EQ(TilesTestPixel(*Second, 1, 0), 0xFF000000u | 511u);
  EXPECT_EQ(TilesTestPixel(*Second, 491, 511), 0xFF000000u | (510u * 4096 + 1000));

  // Released tiles serve the next image of that size, the last released first, with no new texture.
  std::vector<TTextureTile*> Old = Big->Tiles;
  const size_t Made = Rec()->Textures.size();
  Big->ReleaseTiles();
  TRef<TMultiTexture6> Next = Image(1000, 700);
  Next->AllocTiles();
  ASSERT_EQ(Next->Tiles.size(), 4u);
  // Each tile size has its own pool, so the order is reversed within the two 512 x 512 tiles and
  // within the two 512 x 256 tiles, not across all four.
  EXPECT_EQ(Next->Tiles[0], Old[1]);
  EXPECT_EQ(Next->Tiles[1], Old[0]);
  EXPECT_EQ(Next->Tiles[2], Old[3]);
  EXPECT_EQ(Next->Tiles[3], Old[2]);
  // A reused tile still has the texture filled for the earlier image, so it must be marked for
  // filling again.
  EXPECT_TRUE(Next->Tiles[0]->NeedsFill);
  EXPECT_EQ(Rec()->Textures.size(), Made);
}

TEST(ExtendBitmapEdges, RepeatsTheNearestEdgePixelsAndStopsWhenTheProgressSaysNo) {
  InitializeImaging();
  // The first four rectangles leave a margin on one side each: left, right, top, bottom. The last
  // leaves one on all four, which also exercises the corners.
  const TRect Cases[] = {{1, 0, 6, 5}, {0, 0, 4, 5}, {0, 2, 6, 5}, {0, 0, 6, 3}, {2, 1, 4, 3}};
  for (const TRect& R : Cases) {
    TRef<TSysBitmap> B = TilesTestPattern(6, 5);
    ExtendBitmapEdges(*B, R);
    for (int32_t Y = 0; Y < 5; ++Y)
      for (int32_t X = 0; X < 6; ++X) {
        // Clamping into the rectangle gives the nearest kept pixel: for {2, 1, 4, 3}, pixel (5, 4)
        // takes (3, 2), whose value is 2 * 4096 + 4.
        const int32_t SX = std::clamp(X, R.Left, R.Right - 1), SY = std::clamp(Y, R.Top, R.Bottom - 1);
        EXPECT_EQ(TilesTestPixel(*B, X, Y), 0xFF000000u | static_cast<uint32_t>(SY * 4096 + SX + 1))
            << R.Left << "," << R.Top << "," << R.Right << "," << R.Bottom << " at " << X << "," << Y;
      }
  }
  // The report is asked before each row: no at the second call leaves only the first row done.
  for (int32_t StopAt : {1, 2}) {
    TRef<TSysBitmap> B = TilesTestPattern(6, 5);
    TRef<TSysBitmap> Before = TilesTestPattern(6, 5);
    int32_t Calls = 0;
    // With StopAt 1 the first answer is already no and nothing may change; with 2 the first row
    // goes ahead. The call count also shows that nobody asks again after a no.
    B->SetOnProgress([&](float) { return ++Calls < StopAt; });
    ExtendBitmapEdges(*B, {2, 1, 4, 3});
    EXPECT_EQ(Calls, StopAt);
    for (int32_t Y = 0; Y < 5; ++Y)
      for (int32_t X = 0; X < 6; ++X) {
        // The work starts with the margin left of the rectangle, on its top row. So after one row
        // only pixels (0, 1) and (1, 1) have changed, both to the value of (2, 1).
        const bool Done = StopAt == 2 && Y == 1 && X < 2;
        EXPECT_EQ(TilesTestPixel(*B, X, Y), Done ? TilesTestPixel(*Before, 2, 1) : TilesTestPixel(*Before, X, Y))
            << StopAt << " at " << X << "," << Y;
      }
  }
  TRef<TSysBitmap> Rgb = TilesTestPattern(6, 5, PixelFormatR8G8B8);
  EXPECT_THROW(ExtendBitmapEdges(*Rgb, {1, 1, 5, 4}), EAssertionFailed);
}

TEST_F(TextureTilesTest, OnlyTilesUnderAnInnerEdgeOfTheDrawnRectangleAntialiasIt) {
  TRef<TMultiTexture6> Big = Image(1000, 700);
  // A fully transparent image returns before covering, so it takes no tiles from the pools and
  // draws nothing.
  Big->Opacity = 0;
  Big->Draw2D({0, 0}, {0, 0}, {400, 300, -600}, {1, 0}, {0, 1});
  EXPECT_TRUE(Big->Tiles.empty());
  EXPECT_TRUE(Rec()->Draws.empty());

  Big->Opacity = 255;
  Big->EdgeAntialias = true;
  T3DBasis B{};
  B.AxisX = {1, 0, 0};
  B.AxisY = {0, 1, 0};
  B.AxisZ = {0, 0, 1};
  // Left edge at 600, inside the second column of tiles (source columns 509 to 999).
  Big->Draw(B, {0, 0}, {400, 300, -600}, {600, 0, 1000, 700});
  ASSERT_EQ(Big->Tiles.size(), 4u);
  // Bit 1 stands for the left edge. Tiles 1 and 3 form the right column, where the edge at 600
  // falls; tiles 0 and 2 end before it.
  for (size_t I = 0; I < 4; ++I) EXPECT_EQ((Big->Tiles[I]->EdgeFlags & 1) != 0, I % 2 == 1) << I;
  // Point sampling overrides EdgeAntialias, which is still on. The flags must be worked out anew
  // at each draw, or those of the last one would remain.
  Big->PointSampling = true;
  Big->Draw(B, {0, 0}, {400, 300, -600}, {600, 0, 1000, 700});
  for (size_t I = 0; I < 4; ++I) EXPECT_EQ(Big->Tiles[I]->EdgeFlags, 0) << I;

  // The vertex colour carries the tint and the opacity.
  Big->PointSampling = false;
  Big->EdgeAntialias = false;
  Big->UseColor = true;
  Big->Color = {0x30, 0x20, 0x10};
  Big->Opacity = 128;
  // Drops the draws recorded above, so that the count of four means one draw per tile for this
  // call alone.
  Rec()->Draws.clear();
  Big->Draw(B, {0, 0}, {400, 300, -600}, {0, 0, 1000, 700});
  ASSERT_EQ(Rec()->Draws.size(), 4u);
  // Opacity 128 becomes the top byte 0x80. The colour's components go in reversed, the first one,
  // 0x30, ending in the lowest byte.
  for (const auto& D : Rec()->Draws) EXPECT_EQ(D.Vertices[0].Color, 0x80102030u);
}

TEST_F(TextureTilesTest, AThrottledFillCopiesNothingAndTheNextDrawFillsTheTile) {
  TRef<TMultiTexture6> M = Image(100, 80);
  SetLoadThrottleMode(3);
  M->PrepareTiles();
  ASSERT_EQ(M->Tiles.size(), 1u);
  // The flag has to survive the throttled fill, since it is what makes the later draw try again.
  EXPECT_TRUE(M->Tiles[0]->NeedsFill);
  TBitmap* L = Filled(M->Tiles[0]);
  ASSERT_NE(L, nullptr);
  // The level was locked and unlocked but holds no image data. Texel (1, 1) is source pixel (0, 0)
  // behind the border, which the pattern would have made non-zero.
  EXPECT_EQ(TilesTestPixel(*L, 1, 1), 0u);
  SetLoadThrottleMode(0);
  T3DBasis B{};
  B.AxisX = {1, 0, 0};
  B.AxisY = {0, 1, 0};
  M->Draw(B, {0, 0}, {0, 0, -600}, {0, 0, 100, 80});
  EXPECT_FALSE(M->Tiles[0]->NeedsFill);
  EXPECT_EQ(TilesTestPixel(*Filled(M->Tiles[0]), 1, 1), 0xFF000001u);
}

// Handshake between the test and the worker thread: the worker sets Picked, the test sets Resume,
// and M guards both.
struct TTilesPause {
  std::mutex M;
  std::condition_variable CV;
  bool Picked = false, Resume = false;
};
// The hook receives only the image, so it finds the handshake through this pointer. Set it before
// installing the hook and clear it only after the worker has been joined.
TTilesPause* TilesPause = nullptr;

// Runs on the worker inside AllocTiles, once a pool is picked, and holds it there. The predicate
// covers a Resume set before the wait begins.
void TilesPauseAfterPick(TMultiTexture6*) {
  std::unique_lock<std::mutex> G(TilesPause->M);
  TilesPause->Picked = true;
  TilesPause->CV.notify_all();
  TilesPause->CV.wait(G, [] { return TilesPause->Resume; });
}

TEST_F(TextureTilesTest, DisposingTheManagerDuringACoveringLeavesTheImageWithoutTiles) {
  TRef<TMultiTexture6> Covered = Image(100, 80);
  // Covered before the hook is installed, so this call does not pause and the image owns a tile
  // when the manager goes.
  Covered->AllocTiles();
  ASSERT_EQ(Covered->Tiles.size(), 1u);
  TRef<TMultiTexture6> M = Image(300, 200);
  TTilesPause Pause;
  TilesPause = &Pause;
  AllocTilePickedHook = &TilesPauseAfterPick;
  TDebugOutputShown Shown;
  testing::internal::CaptureStderr();
  std::thread Worker([&] { M->AllocTiles(); });
  {
    std::unique_lock<std::mutex> G(Pause.M);
    // Waiting for Picked ensures that the manager is dropped in the middle of the covering, not
    // before it started.
    Pause.CV.wait(G, [&] { return Pause.Picked; });
  }
  Manager = nullptr;  // the worker holds the picked pool
  {
    std::lock_guard<std::mutex> G(Pause.M);
    Pause.Resume = true;
  }
  Pause.CV.notify_all();
  Worker.join();
  // The hook and the pointer are globals, while Pause is local, so both are cleared before it goes
  // out of scope.
  AllocTilePickedHook = nullptr;
  TilesPause = nullptr;
  const std::string Err = testing::internal::GetCapturedStderr();
  EXPECT_NE(Err.find("!!!!!!!!!! TTextureManager6 Dispose due AllocTiles"), std::string::npos) << Err;
  EXPECT_NE(Err.find("!!!!!!!!!! fTexMan removed due AllocTiles"), std::string::npos) << Err;
  EXPECT_TRUE(M->Tiles.empty());
  EXPECT_EQ(M->fTexMan.load(), nullptr);

  // The covered image keeps its tile until it lets go of it; the tile then frees itself.
  const int32_t Live = LiveObjectCount();
  Covered->ReleaseTiles();
  EXPECT_LT(LiveObjectCount(), Live);
  // Neither image has a list to leave any more.
  M = nullptr;
  Covered = nullptr;
}

}  // namespace texturetiles_test
