// Multi-textures drawn through the GL engine on the headless context: tiles drawn 1:1 are the
// image, a scaled draw has no seams (it matches one big texture), the tint, and covering and
// preloading on another thread.
#include <gtest/gtest.h>

#include <thread>

#include "device3d/CustomTexture.h"
#include "device3d/Screen3D.h"
#include "device3d/Shader3D.h"
#include "device3d/TextureTiles.h"
#include "device3d/gl/GLEngine.h"
#include "imaging/Imaging.h"
#include "imaging/SysBitmap.h"
#include "support/gl/GLTestHarness.h"

namespace gltiles_test {

// One texture of the whole image, the seamless reference.
class TWholeTexture : public TCustomTexture {
 public:
  explicit TWholeTexture(T3DScreen* S) : TCustomTexture(S) {}
  // Source has to be set before the texture is first filled, because it is dereferenced here
  // without a check. The cast relies on the level's bitmap being a TSysBitmap.
  void FillLevel(TBitmap& Bitmap) override { static_cast<TSysBitmap&>(Bitmap).AssignFrom(*Source); }
  TRef<TBitmap> Source;
};

// Each test calls Open first, which leaves the screen inside BeginDraw, so draws, clears and Frame
// all happen within that one open frame until TearDown ends it.
class GLTextureTiles : public testing::Test {
 protected:
  void Open(int32_t W, int32_t H) {
    ASSERT_TRUE(GLTestContext());
    InitializeImaging();
    InitializeDevice3D();
    InitializeGLEngine();
    Release3DEngine();
    ASSERT_NE(Get3DEngine(), nullptr);
    Device = Get3DEngine()->CreateOffscreenDevice(W, H);
    Screen = TRef<T3DScreen>(new T3DScreen);
    Screen->SetDrawDevice(Device.Get());
    Screen->BeginDraw();
    ASSERT_TRUE(Screen->IsReady());
    Screen->Clear(0xFF000000u, true);
    Manager = TRef<TTextureManager6>(new TTextureManager6(Screen.Get()));
  }
  // Releases in the reverse order of Open: the manager was built on the screen, and the screen
  // draws to the device. Screen is still null when Open stopped at an early assertion, hence the
  // test before DrawLevel.
  void TearDown() override {
    Manager = nullptr;
    if (Screen && Screen->DrawLevel > 0) Screen->EndDraw(false);
    Screen = nullptr;
    Device = nullptr;
    Release3DEngine();
    FinalizeGLEngine();
    InitializeDevice3D();
    ResetBuiltin3DPixelShaders();
  }
  // Reads the whole back buffer into a bitmap of the screen's size, then copies out the top left W
  // x H pixels. W and H must therefore not exceed the screen's.
  TRef<TDirectBitmap> Frame(int32_t W, int32_t H) {
    T3DSurface* S = nullptr;
    EXPECT_TRUE(Screen->Renderer->GetBackBuffer(S));
    TRef<TDirectBitmap> B = NewArgbBitmap(Screen->Rect.Right, Screen->Rect.Bottom);
    TRef<TSysDirectWrapper> Wrap(new TSysDirectWrapper(B.Get(), false));
    EXPECT_TRUE(S->ReadPixels(Wrap.Get()));
    TRef<TDirectBitmap> Part = NewArgbBitmap(W, H);
    for (int32_t Y = 0; Y < H; ++Y)
      for (int32_t X = 0; X < W; ++X) SetArgbPixel(*Part, X, Y, GetArgbPixel(*B, X, Y));
    return Part;
  }
  // A 1000 x 700 pattern whose neighbouring pixels differ everywhere.
  static TRef<TDirectBitmap> Pattern() {
    TRef<TDirectBitmap> P = NewArgbBitmap(1000, 700);
    // Red steps by 7 per column and green by 13 per row, both modulo 256, so a shift by one pixel
    // shows. Pixel (100, 50) gets red 700 % 256 = 188, green 650 % 256 = 138 and blue 1250 % 256 =
    // 226.
    for (int32_t Y = 0; Y < 700; ++Y)
      for (int32_t X = 0; X < 1000; ++X)
        SetArgbPixel(*P, X, Y, 0xFF000000u | (X * 7 % 256) << 16 | (Y * 13 % 256) << 8 | ((X + 3 * Y) * 5 % 256));
    return P;
  }
  // Needs Manager, so Open must have run. The callers keep their own reference to the bitmap while
  // they draw.
  TRef<TMultiTexture6> Image(TRef<TDirectBitmap> P) {
    TRef<TMultiTexture6> M(new TMultiTexture6(Manager.Get()));
    M->SetBitmap(new TSysDirectWrapper(P.Get(), false), true, {0, 0, P->Width(), P->Height()}, 1, 1, false, false);
    return M;
  }

  TRef<TRendererDevice> Device;
  TRef<T3DScreen> Screen;
  TRef<TTextureManager6> Manager;
};

TEST_F(GLTextureTiles, TilesDrawnOneToOneArePreciselyTheImageAndScaledHaveNoSeams) {
  Open(1024, 768);
  TRef<TDirectBitmap> P = Pattern();
  TRef<TMultiTexture6> M = Image(P);
  M->PointSampling = true;
  M->Draw2D({0, 0}, {0, 0}, {512, 384, -768}, {1, 0}, {0, 1});
  ASSERT_EQ(M->Tiles.size(), 4u);
  ExpectImageNear(*Frame(1000, 700), *P, 0);

  // Linear sampling at 0.73 against one texture of the whole image drawn alike.
  M->PointSampling = false;
  Screen->Clear(0xFF000000u, false);
  M->Draw2D({0, 0}, {0, 0}, {512, 384, -768}, {0.73f, 0}, {0, 0.73f});
  // 1000 x 700 scaled by 0.73 covers 730 x 511 pixels. The result is copied out now because the
  // next clear wipes it for the reference draw.
  TRef<TDirectBitmap> Tiled = Frame(730, 511);
  TRef<TWholeTexture> Whole(new TWholeTexture(Screen.Get()));
  Whole->Source = P;
  Whole->SetSize({1000, 700});
  Screen->Clear(0xFF000000u, false);
  Screen->DrawTexture(Whole.Get(), {0, 0, 0}, {0, 0}, {0.73f, 0, 0}, {0, 0.73f, 0}, {0, 0, 1000, 700});
  ExpectImageNear(*Tiled, *Frame(730, 511), 1);

  // A tint multiplies the texels.
  Screen->Clear(0xFF000000u, false);
  TRef<TDirectBitmap> White = NewArgbBitmap(40, 30);
  for (int32_t Y = 0; Y < 30; ++Y)
    for (int32_t X = 0; X < 40; ++X) SetArgbPixel(*White, X, Y, 0xFFFFFFFFu);
  TRef<TMultiTexture6> Tinted = Image(White);
  Tinted->UseColor = true;
  Tinted->Color = {0x00, 0x80, 0xFF};  // blue, green, red
  Tinted->PointSampling = true;
  Tinted->Draw2D({0, 0}, {0, 0}, {512, 384, -768}, {1, 0}, {0, 1});
  // The middle of the 40 x 30 image: white times the tint leaves the tint itself, about 255, 128
  // and 0 for red, green and blue.
  const uint32_t C = GetArgbPixel(*Frame(40, 30), 20, 15);
  EXPECT_NEAR(static_cast<int>((C >> 16) & 0xFF), 255, 1);
  EXPECT_NEAR(static_cast<int>((C >> 8) & 0xFF), 128, 1);
  EXPECT_NEAR(static_cast<int>(C & 0xFF), 0, 1);
}

TEST_F(GLTextureTiles, CoveredAndPreloadedOnAnotherThreadDrawsTheImage) {
  Open(1024, 768);
  TRef<TDirectBitmap> P = Pattern();
  TRef<TMultiTexture6> M = Image(P);
  M->PointSampling = true;
  // Joined before the checks, so the tiles found below, already filled, come from the other thread
  // and not from a draw.
  std::thread([&] { M->UpdateTiles(); }).join();
  ASSERT_EQ(M->Tiles.size(), 4u);
  for (TTextureTile* T : M->Tiles) EXPECT_FALSE(T->NeedsFill);
  M->Draw2D({0, 0}, {0, 0}, {512, 384, -768}, {1, 0}, {0, 1});
  ExpectImageNear(*Frame(1000, 700), *P, 0);
}

}  // namespace gltiles_test
