// Panels (colour, tiled image, clipping, mouse modes, the font they hand down) and image
// controls (size modes, transforms, the dimmed look while disabled, the alpha hit test), on
// kind-3 forms of the headless backend drawn by the software drawer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "ServiceFormFixtures.h"
#include "controls/FrameImage.h"
#include "controls/FramePanel.h"
#include "foundation/TextConv.h"
#include "imaging/DirectBitmap.h"
#include "imaging/PixelFormat.h"

namespace {

using framefix::TFillControl;

// Hands its children a font of the test's choosing.
class TFontSource : public TFrameControl {
 public:
  using TFrameControl::TFrameControl;
  void GetFont(TFontParams& F) override { F = Font; }
  TFontParams Font;
};

class TClickCounter : public TEventHandler {
 public:
  void HandleEvent(TRefObject*, int32_t, void*) override { ++Count; }
  int32_t Count = 0;
};

// An image of Width x Height pixels in Format whose pixel (X, Y) is Colour(X, Y) (ARGB).
template <class F>
TRef<TImage> PanelTestImage(int32_t Width, int32_t Height, TPixelFormat* Format, F Colour) {
  auto B = MakeRef<TDirectBitmap>(Width, Height, Format);
  for (int32_t Y = 0; Y < Height; ++Y)
    for (int32_t X = 0; X < Width; ++X) B->FillRect({X, Y, X + 1, Y + 1}, Colour(X, Y));
  return ImageFromBitmapHook(B.Detach(), true, u"Test");
}

class FramePanelImage : public framefix::TServicesTest {
 protected:
  void SetUp() override {
    TServicesTest::SetUp();
    S = Shown(3, {0, 0, 200, 120});
    Root = S->RootControl;
    Back = static_cast<uint32_t>(Presented(S->Form, 199, 119));
  }
  void TearDown() override {
    Clicks.clear();
    TServicesTest::TearDown();
  }
  TClickCounter* CountClicks(TFrameControl* C) {
    auto H = MakeRef<TClickCounter>();
    C->GetEvents()->AddHandler(fcnClick, H.Get());
    Clicks.push_back(H);
    return H.Get();
  }
  uint32_t At(int32_t X, int32_t Y) {
    S->Refresh();
    return static_cast<uint32_t>(Presented(S->Form, X, Y));
  }
  // Colour (0xRRGGBB) of Colour (ARGB) blended over the background with its alpha.
  uint32_t Over(uint32_t Colour) const {
    const uint32_t A = Colour >> 24;
    uint32_t R = 0;
    for (int Shift : {0, 8, 16}) {
      const uint32_t C = (Colour >> Shift) & 255, B = (Back >> Shift) & 255;
      R |= ((C * A + B * (255 - A) + 127) / 255) << Shift;
    }
    return R;
  }
  static bool Near(uint32_t A, uint32_t B, int Tolerance = 2) {
    for (int Shift : {0, 8, 16})
      if (std::abs(static_cast<int>((A >> Shift) & 255) - static_cast<int>((B >> Shift) & 255)) > Tolerance)
        return false;
    return true;
  }

  TDrawFormServices* S = nullptr;
  TFrameControl* Root = nullptr;
  uint32_t Back = 0;
  std::vector<TRef<TClickCounter>> Clicks;
};

TEST_F(FramePanelImage, APanelTilesItsImageFromItsCornerAndThenIgnoresColours) {
  TFramePanel* P = CreateFramePanel(Root->CreateChildFrame(), u"Panel");
  P->SetBounds({10, 10, 17, 15});
  EXPECT_EQ(P->GetName(), u"Panel");
  EXPECT_EQ(At(12, 12), Back);  // transparent after creation
  P->SetColor({0x30, 0x20, 0x10, 255});
  EXPECT_EQ(At(12, 12), 0x102030u);
  P->SetColor({0x30, 0x20, 0x10, 0});  // alpha 0: transparent again
  EXPECT_EQ(At(12, 12), Back);

  const uint32_t Tiles[2][3] = {{0xFFFF0000, 0xFF00FF00, 0xFF0000FF}, {0xFF808080, 0xFFFFFF00, 0xFF00FFFF}};
  TRef<TImage> Image = PanelTestImage(3, 2, PixelFormatA8R8G8B8, [&](int32_t X, int32_t Y) { return Tiles[Y][X]; });
  const int32_t Before = Image->RefCount();
  P->SetImage(Image.Get(), false);
  EXPECT_EQ(Image->RefCount(), Before + 1);  // a reference of its own
  for (int32_t Y = 0; Y < 5; ++Y)
    for (int32_t X = 0; X < 7; ++X) EXPECT_TRUE(Near(At(10 + X, 10 + Y), Tiles[Y % 2][X % 3])) << X << "," << Y;
  EXPECT_EQ(At(17, 12), Back);

  P->SetColor({0x30, 0x20, 0x10, 255});
  EXPECT_EQ(P->Color, (TFColorA{0x30, 0x20, 0x10, 0}));
  EXPECT_TRUE(Near(At(10, 10), 0xFF0000u));
  TRect Extent = DrawEmptySentinel;
  P->GetPaintExtent(Extent);
  EXPECT_TRUE(DrawSameRect(Extent, {0, 0, 7, 5}));

  // Adopted: the caller's reference is the panel's now; the old image is let go.
  TRef<TImage> Other = PanelTestImage(1, 1, PixelFormatA8R8G8B8, [](int32_t, int32_t) { return 0xFF000080u; });
  RefAddRef(Other.Get());  // the reference handed over
  P->SetImage(Other.Get(), true);
  EXPECT_EQ(Image->RefCount(), Before);
  EXPECT_TRUE(Near(At(16, 14), 0x000080u));
  // Again with the image only the panel holds: it stays alive through the exchange.
  TImage* Own = Other.Get();
  Other = nullptr;
  P->SetImage(Own, false);
  EXPECT_EQ(P->Image.Get(), Own);
  EXPECT_EQ(Own->RefCount(), 1);
  EXPECT_TRUE(Near(At(16, 14), 0x000080u));
  P->SetImage(nullptr, false);
  EXPECT_EQ(At(16, 14), Back);  // the colour stays the transparent one stored before the image
}

TEST_F(FramePanelImage, APanelClipsItsChildrenAndAnswersTheMouseByItsMode) {
  TFramePanel* P = CreateFramePanel(Root->CreateChildFrame(), u"Panel");
  P->SetBounds({20, 20, 60, 50});
  auto* Wide = new TFillControl(P->CreateChildFrame(), 0xFF00C000);
  Wide->SetBounds({30, 10, 70, 20});  // reaches 30 pixels past the panel's right edge
  EXPECT_EQ(At(80, 35), 0x00C000u);
  P->SetClipChildren(true);
  EXPECT_EQ(At(59, 35), 0x00C000u);
  EXPECT_EQ(At(60, 35), Back);
  P->SetSize(50, 30);  // the clip follows the size
  EXPECT_EQ(At(69, 35), 0x00C000u);
  EXPECT_EQ(At(70, 35), Back);
  P->SetClipChildren(false);
  EXPECT_EQ(At(80, 35), 0x00C000u);

  TClickCounter* Clicked = CountClicks(P);
  TMouseData Press;
  Press.Kind = mkDown;
  Press.Button = mbLeft;
  struct TCase {
    uint8_t Mode;
    bool Hit;
    int32_t Clicks;
  };
  for (const TCase& T : {TCase{pmmTransparent, false, 0}, TCase{pmmHit, true, 0}, TCase{pmmClick, true, 1}}) {
    P->MouseMode = T.Mode;
    Clicked->Count = 0;
    EXPECT_EQ(P->ContainsPoint(5, 5), T.Hit) << int(T.Mode);
    EXPECT_FALSE(P->ContainsPoint(50, 5));
    P->MouseInput(&Press);
    Press.Captured = 1;  // a press while the mouse is held elsewhere does not click
    P->MouseInput(&Press);
    Press.Captured = 0;
    EXPECT_EQ(Clicked->Count, T.Clicks) << int(T.Mode);
  }
}

TEST_F(FramePanelImage, APanelHandsDownItsColourAndItsDimmedLook) {
  auto* Source = new TFontSource(Root->CreateChildFrame());
  Source->SetBounds({0, 0, 200, 120});
  TFramePanel* P = CreateFramePanel(Source->CreateChildFrame(), u"Panel");
  P->SetBounds({0, 0, 100, 100});
  auto* Child = new TFillControl(P->CreateChildFrame(), 0);
  Source->Font.Color = MakeFColor(10, 20, 30);
  Source->Font.BkColor = MakeFColor(1, 1, 1);
  struct TCase {
    bool Transparent;
    uint8_t Alpha;
    TFColor Background;
  };
  const TCase Cases[] = {
      {true, 255, MakeFColor(0x50, 0x60, 0x70)},  // opaque panel, transparent text: the panel's colour
      {false, 255, MakeFColor(1, 1, 1)},          // the text paints its own background
      {true, 0, MakeFColor(1, 1, 1)},             // a transparent panel changes nothing
  };
  for (const TCase& T : Cases) {
    Source->Font.Transparent = T.Transparent;
    P->SetColor({0x70, 0x60, 0x50, T.Alpha});
    TFontParams F;
    Child->GetFont(F);
    EXPECT_EQ(F.BkColor, T.Background) << T.Transparent << int(T.Alpha);
    EXPECT_EQ(F.Color, MakeFColor(10, 20, 30));
  }
  // Disabled: the text in the styles' "3DShadow" colour.
  P->SetEnabled(false);
  TFontParams Dim;
  Child->GetFont(Dim);
  const uint32_t Shadow = Root->GetControlStyles()->Shadow3D;
  EXPECT_EQ(Dim.Color, MakeFColor(static_cast<uint8_t>(Shadow >> 16), static_cast<uint8_t>(Shadow >> 8),
                                  static_cast<uint8_t>(Shadow)));
  P->SetEnabled(true);
  Child->GetFont(Dim);
  EXPECT_EQ(Dim.Color, MakeFColor(10, 20, 30));
}

TEST_F(FramePanelImage, SizeModesAndOwnershipOfTheBitmap) {
  TFrameImage* I = CreateFrameImage(Root->CreateChildFrame());
  EXPECT_TRUE(I->GetName().empty());
  TRef<TImage> A = PanelTestImage(6, 4, PixelFormatA8R8G8B8, [](int32_t, int32_t) { return 0xFF112233u; });
  TRef<TImage> B = PanelTestImage(3, 5, PixelFormatA8R8G8B8, [](int32_t, int32_t) { return 0xFF445566u; });
  const int32_t Count = A->RefCount();
  I->SetBitmap(A.Get(), false, ismFitControl);
  EXPECT_EQ(I->Width, 6);
  EXPECT_EQ(I->Height, 4);
  EXPECT_EQ(A->RefCount(), Count + 1);
  EXPECT_EQ(I->OwnsBitmap, 0);
  I->SetBitmap(A.Get(), false, ismFitControl);  // the same: no second reference
  EXPECT_EQ(A->RefCount(), Count + 1);

  I->SetTransform({5, 5}, {0, 0}, {1, 0}, {0, 1});
  EXPECT_EQ(I->Shifted, 1);
  I->SetBitmap(B.Get(), false, ismKeep);  // neither size nor transform
  EXPECT_EQ(A->RefCount(), Count);
  EXPECT_EQ(I->Width, 6);
  EXPECT_EQ(I->Shifted, 1);
  I->SetBitmap(A.Get(), false, ismResetTransform);  // the transform only
  EXPECT_EQ(I->Width, 6);
  EXPECT_EQ(I->Height, 4);
  EXPECT_EQ(I->Shifted, 0);
  EXPECT_EQ(I->Transform.OffsetX, 0);

  // Owned: the caller's reference is handed over, also when the bitmap is already shown.
  RefAddRef(B.Get());
  I->SetBitmap(B.Get(), true, ismFitControl);
  EXPECT_EQ(I->OwnsBitmap, 1);
  EXPECT_EQ(I->Width, 3);
  EXPECT_EQ(I->Height, 5);
  const int32_t Held = B->RefCount();
  RefAddRef(B.Get());
  I->SetBitmap(B.Get(), true, ismKeep);
  EXPECT_EQ(B->RefCount(), Held);
  I->SetBitmap(nullptr, true, ismFitControl);
  EXPECT_EQ(I->OwnsBitmap, 0);
  EXPECT_EQ(I->Width, 0);
  EXPECT_EQ(I->Height, 0);
  EXPECT_EQ(B->RefCount(), Held - 1);
}

TEST_F(FramePanelImage, ADisabledImageDrawsWithHalfItsAlpha) {
  const uint32_t Colour = 0xC8D02010;  // alpha 200
  TRef<TImage> A = PanelTestImage(8, 8, PixelFormatA8R8G8B8, [&](int32_t, int32_t) { return Colour; });
  TFrameImage* I = CreateFrameImage(Root->CreateChildFrame());
  I->SetPosition(30, 30);
  I->SetBitmap(A.Get(), false, ismFitControl);
  EXPECT_TRUE(Near(At(33, 33), Over(Colour)));
  EXPECT_EQ(I->DimmedBitmap, nullptr);  // made only while disabled

  I->SetEnabled(false);
  EXPECT_TRUE(Near(At(33, 33), Over(0x64D02010))) << std::hex << At(33, 33);
  ASSERT_NE(I->DimmedBitmap, nullptr);
  TBitmap* D = I->DimmedBitmap->GetBitmap();
  EXPECT_EQ(D->PixelFormat(), PixelFormatA8R8G8B8);
  TFColorA Pixel{0, 0, 0, 0};
  D->GetPixels32(std::span<TFColorA>(&Pixel, 1), 0, 3, 3, 1);
  EXPECT_EQ(Pixel, (TFColorA{0x10, 0x20, 0xD0, 100}));

  I->DisabledMode = 1;
  I->Invalidate();
  EXPECT_TRUE(Near(At(33, 33), Over(Colour)));
  I->DisabledMode = 0;
  I->Invalidate();
  EXPECT_TRUE(Near(At(33, 33), Over(0x64D02010)));
  I->SetEnabled(true);
  EXPECT_TRUE(Near(At(33, 33), Over(Colour)));

  // A new bitmap while disabled gets its dimmed copy at once; the old copy is gone.
  I->SetEnabled(false);
  TRef<TImage> B = PanelTestImage(8, 8, PixelFormatR8G8B8, [](int32_t, int32_t) { return 0xFF2040F0u; });
  I->SetBitmap(B.Get(), false, ismKeep);
  ASSERT_NE(I->DimmedBitmap, nullptr);
  I->DimmedBitmap->GetBitmap()->GetPixels32(std::span<TFColorA>(&Pixel, 1), 0, 0, 0, 1);
  EXPECT_EQ(Pixel, (TFColorA{0xF0, 0x40, 0x20, 127}));
  EXPECT_TRUE(Near(At(33, 33), Over(0x7F2040F0)));

  // A background colour fills the control behind the bitmap.
  I->SetBackgroundColor({0, 0, 255, 255});
  I->SetSize(12, 8);
  EXPECT_EQ(At(40, 33), 0xFF0000u);
}

TEST_F(FramePanelImage, TransformsPlaceTheBitmapAndDegenerateAxesDrawNothing) {
  TRef<TImage> A = PanelTestImage(4, 4, PixelFormatA8R8G8B8,
                                  [](int32_t X, int32_t) { return X < 2 ? 0xFFFF0000u : 0xFF0000FFu; });
  TFrameImage* I = CreateFrameImage(Root->CreateChildFrame());
  I->SetBounds({20, 20, 60, 60});
  I->SetBitmap(A.Get(), false, ismResetTransform);
  EXPECT_TRUE(Near(At(20, 20), 0xFF0000u));
  EXPECT_TRUE(Near(At(22, 20), 0x0000FFu));
  EXPECT_EQ(At(24, 24), Back);

  // A translation: source (1, 1) at (11, 6).
  I->SetTransform({11, 6}, {1, 1}, {1, 0}, {0, 1});
  EXPECT_EQ(I->Transform.Kind, dtkTranslate);
  EXPECT_EQ(I->Shifted, 1);
  EXPECT_EQ(I->Invertible, 0);
  EXPECT_TRUE(Near(At(30, 25), 0xFF0000u));
  EXPECT_EQ(At(20, 20), Back);

  // Scaled by two: source (0, 0) at (4, 4), so the red columns cover 4..7, the blue 8..11.
  I->SetTransform({4, 4}, {0, 0}, {2, 0}, {0, 2});
  EXPECT_EQ(I->Invertible, 1);
  EXPECT_EQ(I->Transform.Kind, dtkScale);
  EXPECT_TRUE(Near(At(24, 24), 0xFF0000u));
  EXPECT_TRUE(Near(At(25, 25), 0xFF0000u));
  EXPECT_TRUE(Near(At(30, 30), 0x0000FFu));
  EXPECT_TRUE(Near(At(31, 31), 0x0000FFu));
  EXPECT_EQ(At(32, 32), Back);

  // Axes (1, 1) and (2, 2) span no area: not invertible, nothing drawn, nothing hit.
  I->SetTransform({4, 4}, {0, 0}, {1, 1}, {2, 2});
  EXPECT_EQ(I->Invertible, 0);
  EXPECT_EQ(I->Shifted, 0);
  I->HitAlphaThreshold = 1;
  for (int32_t Y = 0; Y < 40; Y += 3)
    for (int32_t X = 0; X < 40; X += 3) {
      EXPECT_EQ(At(20 + X, 20 + Y), Back) << X << "," << Y;
      EXPECT_FALSE(I->ContainsPoint(X, Y));
    }
  I->ResetTransform();
  EXPECT_TRUE(Near(At(20, 20), 0xFF0000u));

  // A place beyond any pixel, or not a number, is not drawn (and does not upset the bounds).
  const float Inf = std::numeric_limits<float>::infinity(), NaN = std::numeric_limits<float>::quiet_NaN();
  const TFloatPoint Far[][3] = {{{3e9f, 0}, {1, 0}, {0, 1}}, {{0, 0}, {1e9f, 0}, {0, 1}},
                                {{NaN, 0}, {1, 0}, {0, 1}},  {{0, 0}, {2, 1}, {Inf, 2}}};
  for (const auto& F : Far) {
    I->SetTransform(F[0], {0, 0}, F[1], F[2]);
    EXPECT_EQ(At(20, 20), Back);
  }
}

TEST_F(FramePanelImage, TheHitTestFollowsTheAlphaUnderThePoint) {
  // Columns of alpha 0, 127, 128 and 255.
  const uint8_t Alphas[] = {0, 127, 128, 255};
  TRef<TImage> A = PanelTestImage(4, 2, PixelFormatA8R8G8B8,
                                  [&](int32_t X, int32_t) { return static_cast<uint32_t>(Alphas[X]) << 24 | 0x808080u; });
  TFrameImage* I = CreateFrameImage(Root->CreateChildFrame());
  I->SetBitmap(A.Get(), false, ismFitControl);
  I->SetSize(6, 2);  // two columns beyond the bitmap
  struct TCase {
    int32_t Threshold;
    float Opacity;
    bool Hits[6];
  };
  const TCase Cases[] = {
      {256, 1, {false, false, false, false, false, false}},  // after creation: never
      {128, 1, {false, false, true, true, false, false}},
      {127, 1, {false, true, true, true, false, false}},
      {0, 1, {true, true, true, true, true, true}},  // everywhere in the rectangle
      {-5, 1, {true, true, true, true, true, true}},
      {64, 0.5f, {false, true, true, true, false, false}},  // 127 x 0.5 rounds to 64
      {65, 0.5f, {false, false, false, true, false, false}},
  };
  for (const TCase& T : Cases) {
    I->HitAlphaThreshold = T.Threshold;
    I->Transform.Opacity = T.Opacity;
    for (int32_t X = 0; X < 6; ++X)
      EXPECT_EQ(I->ContainsPoint(X, 1), T.Hits[X]) << T.Threshold << " x " << T.Opacity << " at " << X;
  }
  I->Transform.Opacity = 1;
  EXPECT_FALSE(I->ContainsPoint(-1, 0));
  I->HitAlphaThreshold = 0;
  EXPECT_FALSE(I->ContainsPoint(6, 0));

  // An opaque enough background hits the whole rectangle.
  I->HitAlphaThreshold = 200;
  I->SetBackgroundColor({0, 0, 0, 200});
  EXPECT_TRUE(I->ContainsPoint(5, 1));
  I->SetBackgroundColor({0, 0, 0, 199});
  EXPECT_FALSE(I->ContainsPoint(5, 1));
  EXPECT_TRUE(I->ContainsPoint(3, 1));

  // Shifted and scaled, the point is taken back into the bitmap.
  I->SetTransform({10, 0}, {0, 0}, {1, 0}, {0, 1});
  EXPECT_FALSE(I->ContainsPoint(3, 1));
  EXPECT_TRUE(I->ContainsPoint(13, 1));
  I->SetTransform({0, 0}, {0, 0}, {2, 0}, {0, 2});
  EXPECT_TRUE(I->ContainsPoint(6, 2));   // bitmap (3, 1)
  EXPECT_FALSE(I->ContainsPoint(4, 2));  // bitmap (2, 1): alpha 128

  // A format without alpha answers 255 inside the bitmap.
  TRef<TImage> Opaque = PanelTestImage(2, 2, PixelFormatR8G8B8, [](int32_t, int32_t) { return 0xFF000000u; });
  I->SetBitmap(Opaque.Get(), false, ismResetTransform);
  I->HitAlphaThreshold = 255;
  EXPECT_TRUE(I->ContainsPoint(1, 1));
  EXPECT_FALSE(I->ContainsPoint(2, 1));
  // A premultiplied one and one whose alpha is not in the top byte answer their alpha.
  for (TPixelFormat* Format : {PixelFormatA8r8g8b8, PixelFormatA8B8G8R8}) {
    TRef<TImage> Half = PanelTestImage(1, 1, Format, [](int32_t, int32_t) { return 0x80FFFFFFu; });
    I->SetBitmap(Half.Get(), false, ismResetTransform);
    EXPECT_EQ(I->AlphaAt(0, 0), 0x80) << ToUtf8(Format->Name.ToUnicode());
  }
}

}  // namespace
