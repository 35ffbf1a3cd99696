// Images through the drawer on the headless GL device: point sampling at 1:1, crops, mip
// levels covering the area of level 0, an attached texture at the content scale, tiles
// preloaded on a thread without GL, images without tiles, and steady frames through the
// effect chain making no device object.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "device3d/CustomTexture.h"
#include "device3d/ImageStoreFixture.h"
#include "device3d/TextureTiles.h"
#include "device3d/gl/GLClasses.h"
#include "device3d/gl/GLThread.h"
#include "scene/DrawParams.h"
#include "scene/Drawer3D.h"
#include "scene/DrawerViews.h"
#include "scene/TexStore.h"
#include "support/scene/DrawerGLFixture.h"
#include "support/scene/SceneGLSupport.h"
#include "support/LinesLog.h"
#include "support/scene/DrawItemDoubles.h"

namespace drawerimages_test {

using TPicture = scenegl_support::TImage;

// A gentle ramp: neighbours differ by 2 at most, so a halved level stays close to level 0.
uint32_t SmoothPixel(int32_t X, int32_t Y) {
  return 0xFF000000u | static_cast<uint32_t>(X * 2 % 256) << 16 | static_cast<uint32_t>(Y * 2 % 256) << 8 |
         static_cast<uint32_t>((X + Y) % 256);
}

class DrawerImagesTest : public scenegl_support::TDrawerGLFixture {
 protected:
  void SetUp() override {
    OpenDrawer(128, 96);
    Drawer->SetView2D({0, 0});
    Screen->Clear(0, true);
  }
  // The image flat on the image plane, one plane unit per screen pixel.
  void Draw(::TImage* Image, const T3DPoint& Origin, const TFloatPoint& Anchor, const TDrawImageParams& P) {
    Drawer->DrawImage(Image, Origin, Anchor, {1, 0, 0}, {0, 1, 0}, P);
  }
  static int Worst(uint32_t A, uint32_t B) {
    int D = 0;
    for (int S = 0; S < 32; S += 8)
      D = std::max(D, std::abs(static_cast<int>((A >> S) & 255) - static_cast<int>((B >> S) & 255)));
    return D;
  }
  // Every pixel of the frame against Want(X, Y), which answers false where the frame must be
  // untouched (0) and sets W to the colour wanted (SkipPixel: either may be right); the
  // largest channel difference inside.
  template <class TWant>
  int CompareFrame(TWant&& Want) {
    const TPicture F = ImageOf(*Frame());
    int Diff = 0, Outside = 0;
    for (int32_t Y = 0; Y < F.H; ++Y)
      for (int32_t X = 0; X < F.W; ++X) {
        uint32_t W = 0;
        if (!Want(X, Y, W)) {
          if (F.At(X, Y) != 0) ++Outside;
        } else if (W != SkipPixel) {
          Diff = std::max(Diff, Worst(F.At(X, Y), W));
        }
      }
    EXPECT_EQ(Outside, 0) << "pixels drawn outside the image's area";
    return Diff;
  }
  static constexpr uint32_t SkipPixel = 0x00FFFFFFu;
};

TEST_F(DrawerImagesTest, PointSamplingIsTheSourceAndCropsAndLevelsKeepTheAreaOfLevelZero) {
  TRef<::TImage> Image = imagestore_fixture::PatternImage(100, 80, true);
  TDrawImageParams P = DefaultImageParams;
  P.Filtering = fm_Nearest;
  // 1:1 at (10, 8): exactly the source.
  Draw(Image.Get(), {10, 8, 0}, {0, 0}, P);
  EXPECT_EQ(CompareFrame([](int32_t X, int32_t Y, uint32_t& W) {
              if (X < 10 || X >= 110 || Y < 8 || Y >= 88) return false;
              W = imagestore_fixture::PatternPixel(X - 10, Y - 8);
              return true;
            }),
            0);
  // A crop draws that part only, where it lies in the whole image.
  Screen->Clear(0, true);
  P.Crop = {30, 20, 70, 50};
  Draw(Image.Get(), {10, 8, 0}, {0, 0}, P);
  EXPECT_EQ(CompareFrame([](int32_t X, int32_t Y, uint32_t& W) {
              if (X < 40 || X >= 80 || Y < 28 || Y >= 58) return false;
              W = imagestore_fixture::PatternPixel(X - 10, Y - 8);
              return true;
            }),
            0);

  // Level 1 (its axes doubled) covers the area of level 0, whole or cropped, anchored alike.
  TRef<::TImage> Smooth = imagestore_fixture::PatternImage(100, 80, true, false, u"ramp.png", &SmoothPixel);
  for (const TFloatRect Crop : {TFloatRect{0, 0, 0, 0}, TFloatRect{30, 20, 70, 50}}) {
    for (int32_t Level : {0, 1, 2}) {
      SCOPED_TRACE(testing::Message() << "level " << Level << " crop " << Crop.Right);
      Screen->Clear(0, true);
      P.Crop = Crop;
      P.Level = Level;
      Draw(Smooth.Get(), {20, 18, 0}, {10, 10}, P);
      const bool Whole = Crop.Right == 0;
      const int32_t L = Whole ? 10 : 40, T = Whole ? 8 : 28, R = Whole ? 110 : 80, B = Whole ? 88 : 58;
      EXPECT_LE(CompareFrame([&](int32_t X, int32_t Y, uint32_t& W) {
                  if (X < L || X >= R || Y < T || Y >= B) return false;
                  W = SmoothPixel(X - 10, Y - 8);
                  return true;
                }),
                2 << Level);
    }
  }
}

TEST_F(DrawerImagesTest, AnAttachedTextureIsDrawnAtTheContentScale) {
  // The image's own texture, 40 x 30 texels of random opaque colours.
  TRef<::TImage> Image = imagestore_fixture::PatternImage(40, 30, true);
  const TPicture Texels = scenegl_support::RandomImage(40, 30, 11, 255);
  TRef<scenegl_support::TArrayTexture> Texture = this->Texture(Texels, false);
  Image->GetAttachedList()->Add(ShareRef(Texture.Get()).Detach());
  Drawer->ContentScaleX = 2.0;
  Drawer->ContentScaleY = 1.5;

  TDrawImageParams P = DefaultImageParams;
  P.Filtering = fm_Nearest;
  const T3DPoint Origin{30, 20, 0};
  const TFloatPoint Anchor{10, 6};
  for (const TFloatRect Crop : {TFloatRect{20, 15, 60, 45}, TFloatRect{0, 0, 0, 0}}) {
    SCOPED_TRACE(Crop.Right);
    Screen->Clear(0, true);
    P.Crop = Crop;
    Draw(Image.Get(), Origin, Anchor, P);
    // The texel a pixel centre shows: the plane's X = Origin.X + 2 u - Anchor.X, and alike in Y.
    const TFloatRect Src = Crop.Right == 0 ? TFloatRect{0, 0, 40, 30} : TFloatRect{10, 10, 30, 30};
    int Checked = 0;
    EXPECT_EQ(CompareFrame([&](int32_t X, int32_t Y, uint32_t& W) {
                const double U = (X + 0.5 - Origin.X + Anchor.X) / 2.0, V = (Y + 0.5 - Origin.Y + Anchor.Y) / 1.5;
                if (U < Src.Left || U >= Src.Right || V < Src.Top || V >= Src.Bottom) return false;
                // Texel borders that fall on a pixel centre may go either way: not checked.
                const double FU = U - std::floor(U), FV = V - std::floor(V);
                if (FU < 0.01 || FU > 0.99 || FV < 0.01 || FV > 0.99) {
                  W = SkipPixel;
                } else {
                  W = Texels.At(static_cast<int32_t>(U), static_cast<int32_t>(V));
                  ++Checked;
                }
                return true;
              }),
              0);
    EXPECT_GT(Checked, 500);
  }
}

// A lookup volume handed to the drawer as a grading table.
class TVolumeTable : public TCustomColoringTexture {
 public:
  TVolumeTable(T3DScreen* S, TRef<T3DTexture> T) : TCustomColoringTexture(S) { Texture = std::move(T); }
  T3DTexture* GetTexture() override { return Texture.Get(); }
};

TEST_F(DrawerImagesTest, AGradedImageGoesThroughItsTablesAndTheNextImageDrawsPlain) {
  TRef<::TImage> Image = imagestore_fixture::PatternImage(60, 40, true);
  const scenegl_support::TVolume V1 = scenegl_support::RandomVolume(21), V2 = scenegl_support::RandomVolume(22);
  auto T1 = MakeRef<TVolumeTable>(Screen.Get(), Volume(V1));
  auto T2 = MakeRef<TVolumeTable>(Screen.Get(), Volume(V2));
  TDrawImageParams P = DefaultImageParams;
  P.Filtering = fm_Nearest;
  P.Grade = {0.25f, T1.Get(), T2.Get(), 1};
  P.Color = {0xFF, 0x99, 0xCC};  // blue, green, red: the tint
  Draw(Image.Get(), {4, 4, 0}, {0, 0}, P);
  EXPECT_LE(CompareFrame([&](int32_t X, int32_t Y, uint32_t& W) {
              if (X < 4 || X >= 64 || Y < 4 || Y >= 44) return false;
              const scenegl_support::TRgba C = scenegl_support::RgbaOf(imagestore_fixture::PatternPixel(X - 4, Y - 4));
              const double R = C[0] * 0xCC / 255.0, G = C[1] * 0x99 / 255.0, B = C[2];
              const scenegl_support::TRgba A = V1.Lookup(R, G, B), Q = V2.Lookup(R, G, B);
              W = scenegl_support::ArgbOf({A[0] + (Q[0] - A[0]) * 0.25, A[1] + (Q[1] - A[1]) * 0.25,
                                           A[2] + (Q[2] - A[2]) * 0.25, 1});
              return true;
            }),
            3);
  EXPECT_EQ(Drawer->ShaderStack->Count(), 0);
  // The shader and the tables went with the image.
  Screen->Clear(0, true);
  Draw(Image.Get(), {4, 4, 0}, {0, 0}, DefaultImageParams);
  P = DefaultImageParams;
  P.Filtering = fm_Nearest;
  Draw(Image.Get(), {4, 4, 0}, {0, 0}, P);
  EXPECT_EQ(CompareFrame([](int32_t X, int32_t Y, uint32_t& W) {
              if (X < 4 || X >= 64 || Y < 4 || Y >= 44) return false;
              W = imagestore_fixture::PatternPixel(X - 4, Y - 4);
              return true;
            }),
            0);
}

TEST_F(DrawerImagesTest, TilesPreloadedOnAThreadWithoutGLShowAtTheFirstDraw) {
  TRef<::TImage> Image = imagestore_fixture::PatternImage(300, 200, true);
  TDrawImageParams P = DefaultImageParams;
  P.Filtering = fm_Nearest;
  // A GL call off the GL thread would fail its thread assertion.
  std::thread([&] { Drawer->PreloadImage(Image.Get(), P); }).join();
  TMultiTexture6* Tiles = GetTiles(Drawer->TextureSource.Get(), Image.Get(), {0, 1, 1, false, false});
  ASSERT_NE(Tiles, nullptr);
  ASSERT_FALSE(Tiles->Tiles.empty());
  for (TTextureTile* T : Tiles->Tiles) EXPECT_FALSE(T->NeedsFill);
  EXPECT_TRUE(Tiles->MipMaps);
  EXPECT_GT(GLPendingUploads(), 0) << "the pixels wait for the GUI thread";

  Draw(Image.Get(), {0, 0, 0}, {50, 40}, P);
  EXPECT_EQ(CompareFrame([](int32_t X, int32_t Y, uint32_t& W) {
              W = imagestore_fixture::PatternPixel(X + 50, Y + 40);
              return true;
            }),
            0);
}

TEST_F(DrawerImagesTest, AnImageWithoutTilesDrawsNothingAndTheFrameGoesOn) {
  TLinesLog* Log = InstallLinesLog();
  TRef<::TImage> Damaged = imagestore_fixture::DamagedImage(u"torn-scan.jpg");
  TDrawImageParams P = DefaultImageParams;
  std::thread([&] { Drawer->PreloadImage(Damaged.Get(), P); }).join();
  Draw(Damaged.Get(), {10, 10, 0}, {0, 0}, P);
  EXPECT_EQ(Log->Count(u"torn-scan.jpg"), 2);
  EXPECT_EQ(CompareFrame([](int32_t, int32_t, uint32_t&) { return false; }), 0);
  // The next image of the frame draws.
  TRef<::TImage> Image = imagestore_fixture::PatternImage(20, 20, true);
  P.Filtering = fm_Nearest;
  Draw(Image.Get(), {10, 10, 0}, {0, 0}, P);
  EXPECT_EQ(CompareFrame([](int32_t X, int32_t Y, uint32_t& W) {
              if (X < 10 || X >= 30 || Y < 10 || Y >= 30) return false;
              W = imagestore_fixture::PatternPixel(X - 10, Y - 10);
              return true;
            }),
            0);
}

TEST_F(DrawerImagesTest, SteadyFramesMakeNoDeviceObject) {
  TRef<::TImage> Photo = imagestore_fixture::PatternImage(300, 200, true);
  TRef<::TImage> Overlay = imagestore_fixture::PatternImage(40, 30, true, false, u"overlay.png");
  TRef<scenegl_support::TArrayTexture> Own = Texture(scenegl_support::RandomImage(40, 30, 5, 255), false);
  Overlay->GetAttachedList()->Add(ShareRef(Own.Get()).Detach());
  // A photo under a blurred box and a faded group holding an image and a box: every kind of
  // texture and pooled target a frame uses.
  auto Blurred = MakeRef<drawitem_doubles::TGradientItem>(TFloatRect{10, 10, 60, 40}, 0xFFFF0000u, 0x800000FFu, 0);
  Blurred->Blur = 400;
  auto Faded = MakeRef<drawitem_doubles::TTestDrawItem>();
  Faded->OpacityGroup = true;
  Faded->Opacity = 40;
  Faded->OnDraw = [&](T3DDrawer* D) {
    TDrawImageParams P = DefaultImageParams;
    P.Antialias = true;
    D->DrawImage(Overlay.Get(), {90, 60, 0}, {0, 0}, {0.8f, 0.2f, 0}, {0, 1, 0}, P);
    TDrawBoxParams B = DefaultBoxParams;
    B.AntialiasLeft = B.AntialiasRight = true;
    B.Size = {30, 20};
    B.Color1 = 0x80FF8000u;
    D->DrawBox({5, 60, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}, B);
  };
  auto Root = MakeRef<drawitem_doubles::TTestDrawItem>();
  Root->OnDraw = [&](T3DDrawer* D) {
    TDrawImageParams P = DefaultImageParams;
    P.Antialias = true;
    P.Opacity = 60;
    D->DrawImage(Photo.Get(), {64, 48, 0}, {150, 100}, {0.5f, 0.1f, 0}, {-0.1f, 0.5f, 0}, P);
    P.Level = 1;
    D->DrawImage(Photo.Get(), {20, 20, 0}, {0, 0}, {0.2f, 0, 0}, {0, 0.2f, 0}, P);
    D->DrawItem(Blurred.Get(), D->View);
    D->DrawItem(Faded.Get(), D->View);
  };
  const T3DViewInfo Full = View2D({0, 0, 128, 96}, {0, 0});
  ASSERT_TRUE(Drawer->DrawItem(Root.Get(), Full));
  const int64_t AfterFirst = GLObjectsMade();
  for (int Frame = 0; Frame < 3; ++Frame) ASSERT_TRUE(Drawer->DrawItem(Root.Get(), Full));
  EXPECT_EQ(GLObjectsMade(), AfterFirst);
  EXPECT_EQ(Root->DrawCount, 4);
  EXPECT_EQ(Blurred->DrawCount, 4);
  EXPECT_EQ(Faded->DrawCount, 4);
}

}  // namespace drawerimages_test
