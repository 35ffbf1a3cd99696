// Image objects drawn through the scene drawer on the headless GL device and read back, with
// solid-colour pictures so that order and opacity show in the pixels: the shadow under the
// picture, the border around it, the opacity group, the cell of a sheet, the accessor's card
// for a missing file, and preloading at a mip level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "objects/DrawingPng.h"
#include "objects/ImageFixtures.h"
#include "device3d/TextureTiles.h"
#include "imaging/FastDIB.h"
#include "objects/VykImage.h"
#include "scene/TexStore.h"
#include "scene/Drawer3D.h"
#include "support/scene/DrawerGLFixture.h"

namespace imagedraw_test {

using namespace image_fixtures;

class TImageDraw : public TImageTest<scenegl_support::TDrawerGLFixture> {
 protected:
  void SetUp() override {
    TImageTest<scenegl_support::TDrawerGLFixture>::SetUp();
    OpenDrawer(96, 96);
  }
  // Builds Body on a 96 x 96 slide and draws it at Time.
  void DrawSlide(const std::string& Body, double Time = 100) {
    Tree.Slide = nullptr;
    Tree.Build(Body, {6000, 0, 0}, 96, 96);
    Redraw(Time);
  }
  void Redraw(double Time) {
    Screen->Clear(0, true);
    Tree.Slide->SetTime(Time, true);
    ASSERT_TRUE(Drawer->DrawItem(Tree.Slide.Get(), Full));
    Pixels = ImageOf(*Frame());
  }
  // Red, green, blue of a pixel.
  struct TRgb {
    int R, G, B;
  };
  TRgb At(int32_t X, int32_t Y) const {
    const uint32_t P = Pixels.At(X, Y);
    return {static_cast<int>((P >> 16) & 255), static_cast<int>((P >> 8) & 255), static_cast<int>(P & 255)};
  }
  void ExpectRgb(int32_t X, int32_t Y, TRgb Want, int Tolerance = 6) {
    const TRgb Got = At(X, Y);
    EXPECT_NEAR(Got.R, Want.R, Tolerance) << "red at " << X << "," << Y;
    EXPECT_NEAR(Got.G, Want.G, Tolerance) << "green at " << X << "," << Y;
    EXPECT_NEAR(Got.B, Want.B, Tolerance) << "blue at " << X << "," << Y;
  }
  scenegl_support::TImage Pixels;
};

TEST_F(TImageDraw, ShadowUnderThePictureAndOpacityOnce) {
  const std::string Red = Solid("red.png", 32, 32, "red");
  // A 32 x 32 picture at 32..64; its blue shadow, little blurred, moved by the picture's size
  // along 45 degrees (about 23 pixels on each axis), at half strength.
  const std::string Lines = "ImageName=" + Red +
                            "\nFitMode=None\nShadowEnable=1\nShadowColor=0,0,255\nShadowOpacity=50\n"
                            "ShadowDistance=100\nShadowAngle=45\nShadowSize=4\n";
  const struct {
    const char* Extra;
    int Picture;     // red of the picture
    double Shadow;   // strength of the shadow alone against the first case
    bool ShowsUnder; // the shadow shows through the picture
  } Cases[] = {
      {"", 255, 1, false},
      // Opacity 50: the shadow fades with the picture (50 % of 50 %) and shows through it.
      {"object K:KeyPoint\nTime=0\nOpacity=50\nend\n", 128, 0.5, true},
      // In an opacity group the group fades once: the content is drawn at 100, so the
      // picture covers the shadow before the group is faded.
      {"NestedOpacity=1\nobject K:KeyPoint\nTime=0\nOpacity=50\nend\n", 128, 0.5, false},
  };
  int Full = 0;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Extra);
    DrawSlide(Pic("P", Lines + C.Extra));
    TVykImage* P = Image();
    ASSERT_NE(P->Shadow, nullptr);
    EXPECT_EQ(P->GetContentOpacity(), P->NeedsOpacityGroup() ? 100 : P->GetOpacity());
    ExpectRgb(36, 36, {C.Picture, 0, 0});
    ExpectRgb(20, 20, {0, 0, 0});
    // The shadow alone, at ShadowOpacity of the object's opacity.
    const TRgb Alone = At(76, 76);
    if (!Full) {
      Full = Alone.B;
      EXPECT_NEAR(Full, 128, 8);
    }
    ExpectRgb(76, 76, {0, 0, static_cast<int>(Full * C.Shadow)}, 4);
    // Where both lie the picture is on top: the shadow was drawn first.
    const TRgb Under = At(62, 62);
    EXPECT_NEAR(Under.R, C.Picture, 6);
    if (C.ShowsUnder) EXPECT_GT(Under.B, 10);
    else EXPECT_LE(Under.B, 3);
  }
  EXPECT_TRUE(Image()->NeedsOpacityGroup());
}

TEST_F(TImageDraw, BorderAroundThePicture) {
  const std::string Red = Solid("red.png", 32, 32, "red");
  DrawSlide(Pic("P", "ImageName=" + Red + "\nFitMode=None\nEnableBorder=1\nBorderWidth=25\nBorderColor=0,255,0\n"));
  TVykImage* P = Image();
  const float B = P->BorderOffset.X;
  ASSERT_GT(B, 2);
  EXPECT_EQ(P->Size.X, 32 + 2 * B);
  // The border fills the outer ring of the object, the picture the inside.
  const int32_t Left = static_cast<int32_t>(48 - P->Size.X / 2);
  ExpectRgb(Left + 1, 48, {0, 255, 0});
  ExpectRgb(47, Left + 1, {0, 255, 0});
  ExpectRgb(48, 48, {255, 0, 0});
  ExpectRgb(static_cast<int32_t>(Left + B + 1), 48, {255, 0, 0});
  ExpectRgb(Left - 2, 48, {0, 0, 0});
}

TEST_F(TImageDraw, SheetShowsTheCellOfItsFrame) {
  const std::string Sheet = Dir.File("sheet.png");
  Convert({"-size", "16x16", "(", "xc:red", "xc:lime", "xc:blue", "xc:yellow", "+append", ")", "(", "xc:cyan",
           "xc:magenta", "xc:white", "xc:gray50", "+append", ")", "-append", "png32:" + Sheet});
  DrawSlide(Pic("S", "ImageName=" + Sheet +
                         "\nFitMode=None\nAnimEnable=1\nAnimColumns=4\nAnimRows=2\nAnimCount=8\nAnimInterval=100\n"),
            50);
  const struct {
    double Time;
    TRgb Colour;
  } Cases[] = {{50, {255, 0, 0}},   {150, {0, 255, 0}},   {350, {255, 255, 0}},
               {450, {0, 255, 255}}, {650, {255, 255, 255}}, {750, {128, 128, 128}}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Time);
    Redraw(C.Time);
    // The 16 x 16 cell at 40..56, and nothing of its neighbours at its edges.
    ExpectRgb(48, 48, C.Colour, 3);
    ExpectRgb(41, 41, C.Colour, 3);
    ExpectRgb(54, 54, C.Colour, 3);
    ExpectRgb(38, 48, {0, 0, 0});
  }
}

// A missing picture shows the accessor's card whole; so does an animated one, whose missing
// frame atlas is no sheet to cut into cells (it was drawn as one cell blown up).
TEST_F(TImageDraw, MissingFileShowsTheAccessorsCard) {
  const struct {
    const char* What;
    std::string Lines;
  } Cases[] = {
      {"a picture", "ImageName=" + Dir.File("nowhere.png") + "\n"},
      {"an animated GIF", "ImageName=" + Dir.File("nowhere.gif") +
                              "\nAnimEnable=1\nAnimColumns=4\nAnimRows=2\nAnimCount=8\nAnimInterval=100\n"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    DrawSlide(Pic("P", C.Lines), 150);
    objects_fixtures::WritePngIfAsked(Pixels, std::string("card ") + C.What);
    TVykImage* P = Image();
    ASSERT_NE(P->Image, nullptr);
    const TPoint Card = P->Image->Params().Size;
    ASSERT_GT(Card.X, 0);
    EXPECT_FALSE(P->IsSheet());
    EXPECT_EQ(P->Size.X, Card.X);
    EXPECT_EQ(P->Size.Y, Card.Y);
    // The card's grey (100, 100, 100) spans the slide it is fitted into, in the card's
    // proportions.
    int32_t Left = 96, Right = -1, Top = 96, Bottom = -1;
    for (int32_t Y = 0; Y < 96; ++Y)
      for (int32_t X = 0; X < 96; ++X) {
        const TRgb Px = At(X, Y);
        if (std::abs(Px.R - 100) > 3 || std::abs(Px.G - 100) > 3 || std::abs(Px.B - 100) > 3) continue;
        Left = std::min(Left, X), Right = std::max(Right, X), Top = std::min(Top, Y), Bottom = std::max(Bottom, Y);
      }
    EXPECT_GE(Right - Left + 1, 94);
    EXPECT_NEAR(static_cast<double>(Right - Left + 1) / (Bottom - Top + 1), static_cast<double>(Card.X) / Card.Y,
                0.15);
  }
}

TEST_F(TImageDraw, PreloadedLevelIsNeverRefined) {
  const std::string Red = Solid("big.png", 256, 256, "red");
  Tree.Build(Pic("P", "ImageName=" + Red + "\nFitMode=None\n"), {6000, 0, 0}, 96, 96);
  TVykImage* P = Image();
  Tree.Slide->SetTime(100, true);
  // Shown 60 pixels wide (80 with the host's size factor), the picture needs level 1.
  P->ScreenSize = {60, 60};
  P->UpdateLayout(false);
  ASSERT_EQ(P->MipLevel, 1);
  P->MipLevel = 2;
  P->Preload(Drawer.Get());
  EXPECT_EQ(P->MinMipLevel, 2);
  TDrawImageParams Params = DefaultImageParams;
  P->GetDrawParams(Params, Drawer.Get());
  EXPECT_EQ(Params.Level, 2);
  // Larger on screen the layout would want level 1 or 0; it keeps the preloaded level 2, and
  // a coarser one is still taken.
  const struct {
    float Screen;
    int32_t Level;
  } Cases[] = {{1000, 2}, {60, 2}, {3, 5}};
  for (const auto& C : Cases) {
    P->ScreenSize = {C.Screen, C.Screen};
    P->UpdateLayout(false);
    EXPECT_EQ(P->MipLevel, C.Level) << C.Screen;
  }
  // Drawn at the preloaded level: 256 pixels shown 256 wide, red.
  P->ScreenSize = {1000, 1000};
  P->UpdateLayout(false);
  Redraw(100);
  ExpectRgb(48, 48, {255, 0, 0});
}

// A photograph far larger than the screen is decoded at the level the screen needs, straight
// from the JPEG data at that scale (no full-size decode to halve), and its tiles are made from
// that level: 6000 x 4000 fitted to 1920 x 1080 (1620 x 1080, 2160 x 1440 with the host's size
// factor) needs level 1, 3000 x 2000; smaller on screen, the coarser scaled decodes.
TEST_F(TImageDraw, ALargePhotoIsDecodedAtTheScaleTheScreenNeeds) {
  const std::string Photo = Dir.File("photo.jpg");
  Convert({"-size", "6000x4000", "xc:red", "-quality", "90", "jpg:" + Photo});
  const struct {
    float Width, Height;
    int32_t Level;
    TPoint Size;
  } Cases[] = {{1620, 1080, 1, {3000, 2000}}, {810, 540, 2, {1500, 1000}}, {400, 270, 3, {750, 500}}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Level);
    Tree.Slide = nullptr;
    Tree.Build(Pic("P", "ImageName=" + Photo + "\nFitMode=None\n"), {6000, 0, 0}, 96, 96);
    TVykImage* P = Image();
    Tree.Slide->SetTime(100, true);
    P->ScreenSize = {C.Width, C.Height};
    P->UpdateLayout(false);
    ASSERT_NE(P->Image, nullptr);
    ASSERT_EQ(P->MipLevel, C.Level);
    P->Preload(Drawer.Get());
    TDrawImageParams Params = DefaultImageParams;
    P->GetDrawParams(Params, Drawer.Get());
    EXPECT_EQ(Params.Level, C.Level);
    TMultiTexture6* Tiles = GetTiles(Drawer->TextureSource.Get(), P->Image.Get(), {C.Level, 1, 1, false, false});
    ASSERT_NE(Tiles, nullptr);
    EXPECT_EQ(Tiles->Source->Width(), C.Size.X);
    EXPECT_EQ(Tiles->Source->Height(), C.Size.Y);
    // The level the tiles show is libjpeg's own decode at that scale.
    TBitmap* Level = P->Image->Store()->GetLevelBitmap(C.Level, nullptr, nullptr);
    EXPECT_NE(dynamic_cast<TDibBitmap*>(Level), nullptr);
    Redraw(100);
    ExpectRgb(48, 48, {255, 0, 0});
  }
}

}  // namespace imagedraw_test
