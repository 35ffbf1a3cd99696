// The 3D screen drawing through the GL engine on the headless context: texture placement and
// mip levels, the view's pixel coverage, corner-colour interpolation, tinted textures and
// antialiased edges, read back from the offscreen device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "device3d/CustomTexture.h"
#include "device3d/Screen3D.h"
#include "device3d/Shader3D.h"
#include "device3d/gl/GLApi.h"
#include "device3d/gl/GLEngine.h"
#include "device3d/gl/GLTexture.h"
#include "imaging/Imaging.h"
#include "imaging/SysBitmap.h"
#include "support/gl/GLTestHarness.h"

namespace glscreen3d_test {

// Copies its source into level 0.
class TBitmapTexture : public TCustomTexture {
 public:
  explicit TBitmapTexture(T3DScreen* S) : TCustomTexture(S) {}
  // The cast is unchecked, so the bitmap handed in must really be a TSysBitmap. Source is
  // dereferenced without a test and must be set before a level is filled.
  void FillLevel(TBitmap& Bitmap) override { static_cast<TSysBitmap&>(Bitmap).AssignFrom(*Source); }
  TRef<TBitmap> Source;
};

// Each test calls Open itself because the sizes differ. Open leaves a frame begun, so the test
// body draws straight away, and TearDown closes whatever frame is still open.
class GLScreen3D : public testing::Test {
 protected:
  void Open(int32_t W, int32_t H) {
    ASSERT_TRUE(GLTestContext());
    InitializeImaging();
    InitializeDevice3D();
    InitializeGLEngine();
    // Drops whatever engine was current before Get3DEngine is asked for the one this test uses.
    Release3DEngine();
    ASSERT_NE(Get3DEngine(), nullptr);
    Device = Get3DEngine()->CreateOffscreenDevice(W, H);
    Screen = TRef<T3DScreen>(new T3DScreen);
    Screen->SetDrawDevice(Device.Get());
    Screen->BeginDraw();
    ASSERT_TRUE(Screen->IsReady());
    // Opaque black is the background that the expected images assume wherever nothing is drawn.
    Screen->Clear(0xFF000000u, true);
  }
  // Screen may be null here when an assertion stopped Open early. The screen goes before the
  // device because it was handed only the device's raw pointer, and both go before the engine is
  // released.
  void TearDown() override {
    if (Screen && Screen->DrawLevel > 0) Screen->EndDraw(false);
    Screen = nullptr;
    Device = nullptr;
    Release3DEngine();
    FinalizeGLEngine();
    InitializeDevice3D();
    ResetBuiltin3DPixelShaders();
  }
  // Reads the back buffer while the frame is still open, so a test can read, draw more and read
  // again. The bitmap takes its size from the screen's Rect, and the pixels reach it through the
  // wrapper.
  TRef<TDirectBitmap> Frame() {
    T3DSurface* S = nullptr;
    EXPECT_TRUE(Screen->Renderer->GetBackBuffer(S));
    TRef<TDirectBitmap> B = NewArgbBitmap(Screen->Rect.Right, Screen->Rect.Bottom);
    TRef<TSysDirectWrapper> Wrap(new TSysDirectWrapper(B.Get(), false));
    EXPECT_TRUE(S->ReadPixels(Wrap.Get()));
    return B;
  }
  // The source is set before the size, so it is already in place for any FillLevel. The size given
  // is the image's own; the texture behind it may be larger.
  TRef<TBitmapTexture> Texture(TRef<TDirectBitmap> Source) {
    TRef<TBitmapTexture> T(new TBitmapTexture(Screen.Get()));
    T->Source = Source;
    T->SetSize({Source->Width(), Source->Height()});
    return T;
  }

  TRef<TRendererDevice> Device;
  TRef<T3DScreen> Screen;
};

// On ARGB values shift 16 gives red, 8 green and 0 blue: Channel(0xFF00FF00, 8) is 255.
uint32_t Channel(uint32_t C, int Shift) { return (C >> Shift) & 0xFF; }

TEST_F(GLScreen3D, AFilledQuadCoversExactlyItsPixels) {
  Open(64, 64);
  const uint32_t White = 0xFFFFFFFFu;
  // Corners go top left, top right, bottom left, bottom right. Pixel centres lie at half units, so
  // column 10 (centre 10.5) is inside and column 30 (centre 30.5) is outside, which makes 20 by 20
  // pixels.
  Screen->FillColoredQuad({10, 20, 0}, {30, 20, 0}, {10, 40, 0}, {30, 40, 0}, White, White, White, White);
  TRef<TDirectBitmap> F = Frame();
  TRef<TDirectBitmap> E = NewArgbBitmap(64, 64);
  for (int32_t Y = 0; Y < 64; ++Y)
    for (int32_t X = 0; X < 64; ++X)
      SetArgbPixel(*E, X, Y, X >= 10 && X < 30 && Y >= 20 && Y < 40 ? White : 0xFF000000u);
  ExpectImageNear(*F, *E, 0);
}

// The renderer goes between frames (a lost device): the next frame makes a new one, and the
// screen's vertex buffers draw through it, not through the lists of the renderer that went.
TEST_F(GLScreen3D, AFrameAfterTheRendererWentDrawsThroughTheNewOne) {
  Open(64, 64);
  const uint32_t White = 0xFFFFFFFFu, Red = 0xFFFF0000u;
  // Uses the vertex buffers with the first renderer before it goes. Colour and place differ from
  // the red quad below, so old contents drawn again would not match.
  Screen->FillColoredQuad({0, 0, 0}, {8, 0, 0}, {0, 8, 0}, {8, 8, 0}, White, White, White, White);
  // The second round releases a renderer that was itself a replacement.
  for (int Round = 0; Round < 2; ++Round) {
    Screen->ReleaseRenderer();
    Screen->EndDraw(false);
    Screen->BeginDraw();
    ASSERT_TRUE(Screen->IsReady());
    EXPECT_NE(Screen->Renderer.Get(), nullptr);
    Screen->Clear(0xFF000000u, true);
    Screen->FillColoredQuad({10, 20, 0}, {30, 20, 0}, {10, 40, 0}, {30, 40, 0}, Red, Red, Red, Red);
    TRef<TDirectBitmap> E = NewArgbBitmap(64, 64);
    for (int32_t Y = 0; Y < 64; ++Y)
      for (int32_t X = 0; X < 64; ++X)
        SetArgbPixel(*E, X, Y, X >= 10 && X < 30 && Y >= 20 && Y < 40 ? Red : 0xFF000000u);
    ExpectImageNear(*Frame(), *E, 0);
  }
}

// The offscreen device takes new sizes between frames (once, or away and back before the next
// frame): a target pushed and popped in the next frame leaves the screen drawing into the
// device's back buffer as it is now, at its size.
TEST_F(GLScreen3D, APopAfterTheDeviceResizedReturnsToTheBackBufferOfTheNewSize) {
  struct TCase {
    const char* Name;
    std::vector<TPoint> Sizes;  // given to the device in turn between two frames
  };
  // The cases share one device, so each starts from the size the last one left: 64x64, 96x80,
  // 40x24. The third therefore goes from 40x24 to 64x64 and back, and its next frame has the same
  // size as the one before although the device was resized twice.
  const TCase Cases[] = {{"grows", {{96, 80}}}, {"shrinks", {{40, 24}}}, {"away and back", {{64, 64}, {40, 24}}}};
  Open(64, 64);
  const uint32_t Green = 0xFF00FF00u;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Screen->EndDraw(false);
    for (const TPoint& S : C.Sizes) Device->SetSize(S.X, S.Y);
    const TPoint S = C.Sizes.back();
    Screen->BeginDraw();
    ASSERT_TRUE(Screen->IsReady());
    TRef<T3DTexture> T = Screen->Renderer->CreateTexture(tkTarget1, {16, 16}, {16, 16}, false);
    Screen->SetRenderTarget(T.Get(), 0, 0, true);
    Screen->Clear(0xFFFF0000u, false);
    // The null target goes back to the back buffer. The viewport must then be the device's new
    // size, neither the target's 16x16 nor the size of the frame before.
    Screen->SetRenderTarget(nullptr, 0, 0, true);
    T3DViewInfo V;
    Screen->GetViewInfo(V);
    EXPECT_EQ(V.Viewport.Right, S.X);
    EXPECT_EQ(V.Viewport.Bottom, S.Y);
    const float FX = static_cast<float>(S.X), FY = static_cast<float>(S.Y);
    Screen->SetViewInfo({{0, 0, S.X, S.Y}, {0, 0, FX, FY}, {FX, FY}, {0, 0}, 0, 0});
    Screen->Clear(0xFF000000u, true);
    Screen->FillColoredQuad({0, 0, 0}, {FX, 0, 0}, {0, FY, 0}, {FX, FY, 0}, Green, Green, Green, Green);
    // The quad spans the whole new size, so a black pixel left at any edge shows drawing that
    // stopped short.
    TRef<TDirectBitmap> E = NewArgbBitmap(S.X, S.Y);
    for (int32_t Y = 0; Y < S.Y; ++Y)
      for (int32_t X = 0; X < S.X; ++X) SetArgbPixel(*E, X, Y, Green);
    ExpectImageNear(*Frame(), *E, 0);
  }
}

TEST_F(GLScreen3D, CornerColoursInterpolateOverTheTwoTriangles) {
  Open(64, 64);
  const uint32_t C[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};  // P1 TL, P2 TR, P3 BL, P4 BR
  Screen->FillColoredQuad({0, 0, 0}, {64, 0, 0}, {0, 64, 0}, {64, 64, 0}, C[0], C[1], C[2], C[3]);
  TRef<TDirectBitmap> E = NewArgbBitmap(64, 64);
  for (int32_t Y = 0; Y < 64; ++Y)
    for (int32_t X = 0; X < 64; ++X) {
      // Samples at the pixel centre. For pixel (0,0) both U and V are 0.0078, so red is 255 - 255
      // * 0.0156 = 251 and green is 2.
      const double U = (X + 0.5) / 64, V = (Y + 0.5) / 64;
      uint32_t Px = 0xFF000000u;
      for (int S : {0, 8, 16}) {
        double Value;
        // The quad is split along the P2 to P3 diagonal, and each half is a plane through its own
        // three corners, not a bilinear blend of four. On the diagonal itself, where U + V is 1,
        // both formulas give the same value.
        if (U + V < 1)  // triangle (P1, P2, P3)
          Value = Channel(C[0], S) + (double(Channel(C[1], S)) - Channel(C[0], S)) * U +
                  (double(Channel(C[2], S)) - Channel(C[0], S)) * V;
        else  // triangle (P2, P4, P3)
          Value = Channel(C[3], S) + (double(Channel(C[2], S)) - Channel(C[3], S)) * (1 - U) +
                  (double(Channel(C[1], S)) - Channel(C[3], S)) * (1 - V);
        Px |= static_cast<uint32_t>(std::lround(Value)) << S;
      }
      SetArgbPixel(*E, X, Y, Px);
    }
  ExpectImageNear(*Frame(), *E, 1);
}

TEST_F(GLScreen3D, ATextureDrawnOneToOneWithPointFilteringIsItsImage) {
  Open(320, 32);
  TRef<TDirectBitmap> P = NewArgbBitmap(300, 20);
  // A step of one column changes red by 7 and a step of one row changes green by 13, modulo 256,
  // so an image shifted by a single pixel fails.
  for (int32_t Y = 0; Y < 20; ++Y)
    for (int32_t X = 0; X < 300; ++X)
      SetArgbPixel(*P, X, Y, 0xFF000000u | (X * 7 % 256) << 16 | (Y * 13 % 256) << 8 | ((X + Y) * 5 % 256));
  TRef<TBitmapTexture> T = Texture(P);
  T->PointFiltering = true;
  // The texture is wider than the 300 pixel image, so the draw must map only the image's part of
  // it.
  EXPECT_EQ(T->TexWidth, 512);
  Screen->DrawTexture(T.Get(), {0, 0, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 300, 20});
  TRef<TDirectBitmap> F = Frame();
  TRef<TDirectBitmap> Part = NewArgbBitmap(300, 20);
  for (int32_t Y = 0; Y < 20; ++Y)
    for (int32_t X = 0; X < 300; ++X) SetArgbPixel(*Part, X, Y, GetArgbPixel(*F, X, Y));
  ExpectImageNear(*Part, *P, 0);
  // Just outside the image the background must survive, although the texture reaches further.
  EXPECT_EQ(GetArgbPixel(*F, 305, 25), 0xFF000000u);

  // One texture tinted by the corner colours: the top-left pixel takes C2, the bottom-right C3.
  Screen->Clear(0xFF000000u, false);
  // White texels leave the tint as the only source of colour.
  TRef<TDirectBitmap> WhiteImg = NewArgbBitmap(32, 32);
  for (int32_t Y = 0; Y < 32; ++Y)
    for (int32_t X = 0; X < 32; ++X) SetArgbPixel(*WhiteImg, X, Y, 0xFFFFFFFFu);
  TRef<TBitmapTexture> W = Texture(WhiteImg);
  TCustomTexture* One[1] = {W.Get()};
  const TFloatRect Src{0, 0, 32, 32};
  Screen->DrawColoredQuad(One, 1, {0, 0, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}, {&Src, 1}, 0xFF0000FFu, 0xFFFF0000u,
                          0xFF00FF00u, 0xFFFFFFFFu);
  TRef<TDirectBitmap> G = Frame();
  const uint32_t TL = GetArgbPixel(*G, 0, 0), BR = GetArgbPixel(*G, 31, 31);
  // The pixel centre is 1/64 of the way in along each axis, so the other corners mix in at most
  // about 2/64 of 255, or 8. The limits of 240 and 16 leave room for that.
  EXPECT_GE(Channel(TL, 16), 240u);
  EXPECT_LE(Channel(TL, 8), 16u);
  EXPECT_GE(Channel(BR, 8), 240u);
  EXPECT_LE(Channel(BR, 16), 16u);
}

TEST_F(GLScreen3D, MipLevelsAreTruncatingAveragesOfTheLevelAbove) {
  Open(64, 64);
  TRef<TDirectBitmap> P = NewArgbBitmap(64, 64);
  // Alpha varies as well, so averaging that weighted colour by alpha would show up.
  for (int32_t Y = 0; Y < 64; ++Y)
    for (int32_t X = 0; X < 64; ++X)
      SetArgbPixel(*P, X, Y, static_cast<uint32_t>((X * 37 + Y * 11) % 256) << 24 | (X * 5 % 256) << 16 |
                                 (Y * 3 % 256) << 8 | ((X ^ Y) % 256));
  TRef<TBitmapTexture> T = Texture(P);
  T->SetMipMaps(true);
  T->Prepare();
  ASSERT_NE(T->Texture, nullptr);
  // Sides 64, 32, 16, 8, 4, 2 and 1 make seven levels.
  ASSERT_EQ(T->Texture->GetLevelCount(), 7);
  auto* G = static_cast<TGLTexture*>(T->Texture.Get());
  ASSERT_NE(G->Name, 0u);
  glBindTexture(GL_TEXTURE_2D, G->Name);
  std::vector<uint8_t> Above(P->Width() * P->Height() * 4);
  // Copying row by row packs the rows tightly, whatever the bitmap's stride.
  for (int32_t Y = 0; Y < 64; ++Y) std::memcpy(&Above[Y * 64 * 4], P->RowAddress(Y), 64 * 4);
  for (int32_t L = 1, S = 32; L < 7; ++L, S /= 2) {
    std::vector<uint8_t> Level(static_cast<std::size_t>(S) * S * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, L, GL_BGRA, GL_UNSIGNED_BYTE, Level.data());
    int Worst = 0;
    for (int32_t Y = 0; Y < S; ++Y)
      for (int32_t X = 0; X < S; ++X)
        for (int32_t C = 0; C < 4; ++C) {
          auto At = [&](int32_t XX, int32_t YY) { return Above[(YY * 2 * S + XX) * 4 + C]; };
          // The shift drops the remainder: 1 + 2 + 2 + 2 is 7, which gives 1 where rounding would
          // give 2. The bytes are promoted to int, so the sum of up to 1020 does not overflow.
          const int Expected = (At(2 * X, 2 * Y) + At(2 * X + 1, 2 * Y) + At(2 * X, 2 * Y + 1) + At(2 * X + 1, 2 * Y + 1)) >> 2;
          Worst = std::max(Worst, std::abs(Expected - Level[(Y * S + X) * 4 + C]));
        }
    EXPECT_EQ(Worst, 0) << "level " << L;
    // The next level is checked against the level read back from GL, not against the expected one,
    // so a mistake in one level is not reported again below it.
    Above = Level;
  }
  glBindTexture(GL_TEXTURE_2D, 0);
}

TEST_F(GLScreen3D, AntialiasedEdgesFadeOverOnePixel) {
  Open(64, 64);
  T3DBasis Plane;
  // With the origin at (20, 20) and unit axes, the rectangle 0 to 10 covers pixels 20 to 29 both
  // ways.
  ASSERT_TRUE(Basis3DInit(Plane, {20, 20, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}));
  TAntialiasQuad Q;
  Screen->PrepareAntialiasedQuad(Q, Plane, {0, 0}, {32, 32, -600}, {0, 0, 10, 10}, 15);
  const uint32_t W = 0xFFFFFFFFu;
  Screen->DrawAntialiasedQuad({}, 0, Q, W, W, W, W, 15);
  TRef<TDirectBitmap> F = Frame();
  // Takes in the quad, the one pixel ring around it and two more pixels on each side that must
  // stay black.
  for (int32_t Y = 17; Y < 33; ++Y)
    for (int32_t X = 17; X < 33; ++X) {
      const int32_t G = static_cast<int32_t>(Channel(GetArgbPixel(*F, X, Y), 8));
      const bool InX = X >= 20 && X < 30, InY = Y >= 20 && Y < 30;
      const bool RingX = X == 19 || X == 30, RingY = Y == 19 || Y == 30;
      if (InX && InY) {
        EXPECT_EQ(G, 255) << X << "," << Y;
      } else if ((RingX && InY) || (RingY && InX)) {
        // The fade lies wholly outside the quad. The centre of column 19 is 19.5, halfway between
        // full at 20 and nothing at 19, so it gets about half of 255.
        EXPECT_NEAR(G, 128, 3) << X << "," << Y;
      } else if (!(RingX && RingY)) {
        // The four pixels where two ring sides meet, such as (19, 19), are left unchecked.
        EXPECT_EQ(G, 0) << X << "," << Y;
      }
    }
}

}  // namespace glscreen3d_test
