// Custom textures, screen objects and vertex batches on the recording engine.
#include <gtest/gtest.h>

#include "Screen3DTestSupport.h"
#include "imaging/SysBilinearUtils.h"

namespace customtexture_test {

using screen3d_support::AssertTextOf;
using screen3d_support::TPatternTexture;
using TCustomTextureRec = screen3d_support::TRecScreenFixture;

TEST_F(TCustomTextureRec, SizesAreRoundedUpToPowersOfTwoOfAtLeast32) {
  struct TCase {
    TPoint Size;
    int32_t W, H;
  };
  // 300 goes up to 512 and 33 to 64, 20 is lifted to the minimum of 32, and 64 is already a power
  // of two. A side of 0 stays 0 instead of becoming 32.
  for (const TCase& C : {TCase{{300, 20}, 512, 32}, TCase{{20, 20}, 32, 32}, TCase{{0, 10}, 0, 32},
                         TCase{{33, 64}, 64, 64}}) {
    TRef<TPatternTexture> T = NewTexture(C.Size.X, C.Size.Y);
    EXPECT_EQ(T->TexWidth, C.W);
    EXPECT_EQ(T->TexHeight, C.H);
    // An empty width gets an inverse of 0, which avoids a division by zero.
    EXPECT_DOUBLE_EQ(T->InvTexWidth, C.W ? 1.0 / C.W : 0.0);
    EXPECT_DOUBLE_EQ(T->InvTexHeight, 1.0 / C.H);
  }
  TRef<TPatternTexture> Empty = NewTexture(0, 10);
  EXPECT_EQ(Empty->GetTexture(), nullptr);
  // The list is still empty after the four sized textures above as well: setting a size creates
  // nothing on the device, only GetTexture does.
  EXPECT_TRUE(Rec()->Textures.empty());
}

TEST_F(TCustomTextureRec, UploadsOnceUntilReleased) {
  TRef<TPatternTexture> T = NewTexture(300, 20);
  T3DTexture* D = T->GetTexture();
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(T->Fills, 1);
  auto* RT = static_cast<recording3d::TRecTexture*>(D);
  ASSERT_EQ(RT->Surfaces[0]->Unlocked.size(), 1u);
  EXPECT_EQ(RT->Surfaces[0]->Unlocked[0]->Width(), 300);
  EXPECT_EQ(RT->Surfaces[0]->Unlocked[0]->Height(), 20);
  // The lock rectangle's rows are mirrored: rows 0 to 20 of 32 become 12 to 32.
  EXPECT_EQ(RT->Surfaces[0]->Locks[0].Top, 12);
  EXPECT_EQ(RT->Surfaces[0]->Locks[0].Bottom, 32);
  // Setting the size it already has must not release the device texture, so the same pointer comes
  // back and nothing is filled again.
  T->SetSize({300, 20});
  EXPECT_EQ(T->GetTexture(), D);
  EXPECT_EQ(T->Fills, 1);
  T->Prepare();
  EXPECT_EQ(RT->Validates, 1);

  // Mip-maps switched on after the upload release once; off and on again later do not.
  T->SetMipMaps(true);
  // The texture made without mip-maps has no room for the further levels, so it is dropped here
  // and made anew by the next GetTexture.
  EXPECT_EQ(T->Texture, nullptr);
  T3DTexture* M = T->GetTexture();
  EXPECT_EQ(T->Fills, 2);
  EXPECT_GT(M->GetLevelCount(), 1);
  // Switching off leaves the multi-level texture in place, which is why switching on again finds
  // its levels ready and Fills stays at 2.
  T->SetMipMaps(false);
  T->SetMipMaps(true);
  EXPECT_EQ(T->GetTexture(), M);
  EXPECT_EQ(T->Fills, 2);
}

TEST_F(TCustomTextureRec, RenderTargetsAreNeverFilledAndPremultipliedGetsPremultipliedRows) {
  for (uint8_t Kind : {tkTarget1, tkTarget2, tkTarget3, tkTarget64}) {
    TRef<TPatternTexture> T = NewTexture(64, 64);
    T->SetFormat(Kind);
    ASSERT_NE(T->GetTexture(), nullptr);
    EXPECT_EQ(T->Fills, 0) << int(Kind);
    // The texture counts as uploaded although FillLevel never ran, so a target is not left waiting
    // for contents.
    EXPECT_TRUE(T->Uploaded);
  }
  TRef<TPatternTexture> P = NewTexture(64, 64);
  P->SetPremultiplied(true);
  ASSERT_NE(P->GetTexture(), nullptr);
  EXPECT_TRUE(P->Texture->Premultiplied);
  // The lower-case colour letters name a different constant from PixelFormatA8R8G8B8, the one for
  // premultiplied rows.
  EXPECT_EQ(P->FilledFormat, PixelFormatA8r8g8b8);

  // Makes the recording engine report 17 levels for the next texture, one more than the limit of
  // 16.
  Rec()->NextLevelCount = 17;
  TRef<TPatternTexture> Deep = NewTexture(64, 64);
  EXPECT_EQ(AssertTextOf([&] { Deep->GetTexture(); }), "TCustomTexture.UpdateTexture: more than 16 levels");
}

TEST_F(TCustomTextureRec, MipLevelsAreDownsampledFromTheLevelAbove) {
  TRef<TDirectBitmap> Src(new TDirectBitmap(5, 5, PixelFormatA8R8G8B8));
  for (int32_t Y = 0; Y < 5; ++Y)
    for (int32_t X = 0; X < 5; ++X) {
      // Red grows by 50 per column and blue by 60 per row, up to 200 and 240, so no channel
      // overflows and every pixel of the source is different.
      auto* Px = reinterpret_cast<uint32_t*>(Src->RowAddress(Y)) + X;
      *Px = 0xFF000000u | static_cast<uint32_t>(X * 50) << 16 | static_cast<uint32_t>(Y * 60);
    }
  TRef<TPatternTexture> T = NewTexture(5, 5);
  T->Source = Src;
  T->SetMipMaps(true);
  auto* D = static_cast<recording3d::TRecTexture*>(T->GetTexture());
  ASSERT_NE(D, nullptr);
  ASSERT_EQ(D->GetLevelCount(), 6);  // 32 x 32 device texture
  // Levels of the logical image: 5, 2, 1, 1, 1, 1.
  const int32_t Sizes[6] = {5, 2, 1, 1, 1, 1};
  // The number of levels follows the 32 x 32 device texture (32, 16, 8, 4, 2, 1), while the image
  // halves with truncation and then stays at 1. Each level must be written exactly once.
  for (int32_t L = 0; L < 6; ++L) {
    ASSERT_EQ(D->Surfaces[L]->Unlocked.size(), 1u);
    EXPECT_EQ(D->Surfaces[L]->Unlocked[0]->Width(), Sizes[L]);
  }
  // Level 1 (2 x 2 from 5 x 5) is the bilinear resize of level 0.
  TBitmap* L0 = D->Surfaces[0]->Unlocked[0].Get();
  TBitmap* L1 = D->Surfaces[1]->Unlocked[0].Get();
  // The expected level is resized from the recorded level 0 rather than from Src, so this checks
  // the step between levels alone. 2 is not exactly half of 5, so the plain 2 x 2 average does not
  // apply.
  TRef<TDirectBitmap> Expected(new TDirectBitmap(2, 2, PixelFormatA8R8G8B8));
  TBitmapParams PD, PS;
  DirectBitmapParams(PD, *Expected);
  InitBitmapParams(PS, static_cast<TSysBitmap&>(*L0));
  BilinearResize32(PD, PS);
  for (int32_t Y = 0; Y < 2; ++Y)
    for (int32_t X = 0; X < 2; ++X)
      EXPECT_EQ(static_cast<TSysBitmap*>(L1)->Line32(Y)[X], reinterpret_cast<TFColorA*>(Expected->RowAddress(Y))[X]);

  // Exactly half: the truncating 2 x 2 average; other formats assert.
  TRef<TDirectBitmap> A(new TDirectBitmap(2, 2, PixelFormatA8R8G8B8)), B(new TDirectBitmap(1, 1, PixelFormatA8R8G8B8));
  // The channel sums are alpha 19, red 15, green 11 and blue 9. Truncated quarters give 4, 3, 2,
  // 2; rounding to nearest would give 5, 4, 3, 2, so the values tell the two apart.
  const uint32_t Quad[4] = {0x04030201u, 0x04030201u, 0x04030202u, 0x07060505u};
  for (int32_t I = 0; I < 4; ++I) reinterpret_cast<uint32_t*>(A->RowAddress(I / 2))[I % 2] = Quad[I];
  DownsampleLevel(A.Get(), B.Get());
  EXPECT_EQ(*reinterpret_cast<uint32_t*>(B->RowAddress(0)), 0x04030202u);  // (9, 11, 15, 19) shr 2
  TRef<TDirectBitmap> C(new TDirectBitmap(1, 1, PixelFormatR8G8B8));
  // Only the destination has another format here, and that is enough to assert.
  EXPECT_NE(AssertTextOf([&] { DownsampleLevel(A.Get(), C.Get()); }), "");
}

// ---- Objects

TEST_F(TCustomTextureRec, ObjectsUnregisterInConstantTimeAndSurviveTheirScreen) {
  // The list is not empty at the start, so every expected index is counted from Base.
  const int32_t Base = Screen->ObjList->Count();  // the screen's two batches
  std::vector<TRef<TPatternTexture>> T;
  for (int I = 0; I < 5; ++I) T.push_back(NewTexture(32, 32));
  EXPECT_EQ(T[2]->Index, Base + 2);
  // A plain pointer that holds no reference; T[4] keeps the object alive.
  T3DObject* Fifth = T[4].Get();
  T[2] = nullptr;
  // Removal moves the last object into the gap and updates its Index, from Base + 4 to Base + 2,
  // instead of shifting all that follow. List order is therefore not kept.
  EXPECT_EQ(Fifth->Index, Base + 2);
  EXPECT_EQ(Screen->ObjList->Get(Base + 2), Fifth);
  EXPECT_EQ(Screen->ObjList->Count(), Base + 4);

  // A wrong index asserts with the class name.
  const int32_t Saved = T[1]->Index;
  // Saved + 1 is Base + 2, a valid slot now held by the fifth object, so a range check alone would
  // not notice the mismatch.
  T[1]->Index = Saved + 1;
  const std::string Text = AssertTextOf([&] { T[1]->Dispose(); });
  EXPECT_NE(Text.find(" Index in T3DScreen.ObjList mismatch"), std::string::npos) << Text;
  EXPECT_NE(Text.find("TPatternTexture"), std::string::npos) << Text;
  // Put right again because the object and its screen are still to be torn down.
  T[1]->Index = Saved;

  // Release drops every device texture; the next GetTexture fills again.
  ASSERT_NE(T[0]->GetTexture(), nullptr);
  Screen->ReleaseAllDeviceResources();
  EXPECT_EQ(T[0]->Texture, nullptr);
  ASSERT_NE(T[0]->GetTexture(), nullptr);
  EXPECT_EQ(T[0]->Fills, 2);

  // The screen disposed first: the objects keep no screen and dispose alone.
  Screen = nullptr;
  EXPECT_EQ(T[0]->Screen, nullptr);
  // Without a screen, GetTexture hands back whatever Texture holds; the test does not settle
  // whether that is null.
  EXPECT_EQ(T[0]->GetTexture(), T[0]->Texture.Get());
  T.clear();
}

// ---- Batches

TEST_F(TCustomTextureRec, AFullSingleTextureBatchIsDrawnAndRestarted) {
  TRef<TPatternTexture> A = NewTexture(32, 32), B = NewTexture(32, 32);
  TRef<TVertexBuffer> V(new TVertexBuffer(Screen.Get()));
  TCustomTexture* One[1] = {A.Get()};
  V->SetTextures(One, 1);
  EXPECT_EQ(V->Capacity, 1024);
  const TFloatPoint UV[1] = {{0, 0}};
  // The capacity counts triangles. The 1025th finds the batch full, so the first 1024 are drawn as
  // 3072 vertices and it becomes the first of a new batch, which waits for Flush. The last
  // argument is the number of coordinate sets per vertex.
  for (int I = 0; I < 1025; ++I) V->AddTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, UV, UV, UV, 0, 0, 0, 1);
  ASSERT_EQ(Rec()->Draws.size(), 1u);
  EXPECT_EQ(Rec()->Draws[0].Vertices.size(), 3u * 1024);
  V->Flush();
  ASSERT_EQ(Rec()->Draws.size(), 2u);
  EXPECT_EQ(Rec()->Draws[1].Vertices.size(), 3u);

  TCustomTexture* Two[2] = {A.Get(), B.Get()};
  V->SetTextures(Two, 2);
  const TFloatPoint UV2[2] = {{0, 0}, {1, 1}};
  for (int I = 0; I < 1024; ++I) V->AddTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, UV2, UV2, UV2, 0, 0, 0, 2);
  // With two textures a full batch is not drawn and restarted by itself: 1024 triangles fit and
  // the next one asserts, so the caller has to flush in time.
  EXPECT_NE(AssertTextOf([&] { V->AddTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, UV2, UV2, UV2, 0, 0, 0, 2); }), "");
  V = nullptr;
}

// A texture whose contents cannot be made: the batch that fails to draw with it forgets it,
// so nothing later draws with a texture that has gone since.
class TFailingTexture : public TPatternTexture {
 public:
  using TPatternTexture::TPatternTexture;
  // The exception surfaces in Flush, not in AddTriangle, because the contents are only asked for
  // when the batch is drawn.
  void FillLevel(TBitmap&) override { throw EAssertionFailed(u"cannot fill", "test", 1); }
};

TEST_F(TCustomTextureRec, ABatchThatFailsToDrawIsEmptiedWithItsTextures) {
  TRef<TFailingTexture> Bad(new TFailingTexture(Screen.Get()));
  Bad->SetSize({32, 32});
  TRef<TPatternTexture> Good = NewTexture(32, 32);
  TRef<TVertexBuffer> V(new TVertexBuffer(Screen.Get()));
  const TFloatPoint UV[1] = {{0, 0}};
  TCustomTexture* One[1] = {Bad.Get()};
  V->SetTextures(One, 1);
  V->AddTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, UV, UV, UV, 0, 0, 0, 1);
  EXPECT_NE(AssertTextOf([&] { V->Flush(); }), "");
  // Both the triangles and the texture list must be cleared although Flush left by an exception.
  // The list does not keep its textures alive, so a leftover entry would dangle once Bad is
  // released.
  EXPECT_EQ(V->TriangleCount, 0);
  EXPECT_TRUE(V->Textures.empty());
  Bad = nullptr;
  // The next batch draws with its own texture only (under AddressSanitizer a batch that kept
  // the failed one would read it here).
  Rec()->Draws.clear();
  TCustomTexture* Other[1] = {Good.Get()};
  V->SetTextures(Other, 1);
  V->AddTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, UV, UV, UV, 0, 0, 0, 1);
  V->Flush();
  ASSERT_EQ(Rec()->Draws.size(), 1u);
  EXPECT_EQ(Rec()->Draws[0].Vertices.size(), 3u);
  V = nullptr;
}

TEST_F(TCustomTextureRec, BatchKindsShadersAndCoordinateSets) {
  TRef<TPatternTexture> A = NewTexture(300, 20), B = NewTexture(64, 64), P = NewTexture(32, 32);
  P->SetPremultiplied(true);
  TRef<TVertexBuffer> V(new TVertexBuffer(Screen.Get()));
  // Coordinates are given in pixels of the image, one pair per texture, and the batch divides them
  // by the device texture's size.
  const TFloatPoint UV[2] = {{150, 10}, {32, 32}};
  struct TCase {
    std::vector<TCustomTexture*> Textures;
    uint8_t Modulate;
    const char* Shader;
    uint8_t Blend;
  };
  // The choice depends on the number of textures first: none gives the colour shader, two give
  // TextureColor even without modulation. A single texture gets TextureAlpha, or TextureColor when
  // modulated. A premultiplied one has a shader of its own and is the only case here with blend
  // kind 1.
  const TCase Cases[] = {
      {{}, 0, "ShaderPSColor", 0},
      {{A.Get()}, 0, "ShaderPSTextureAlpha", 0},
      {{A.Get()}, 1, "ShaderPSTextureColor", 0},
      {{P.Get()}, 0, "ShaderPSPremulColor", 1},
      {{A.Get(), B.Get()}, 0, "ShaderPSTextureColor", 0},
  };
  for (const TCase& C : Cases) {
    Rec()->Draws.clear();
    const int32_t N = static_cast<int32_t>(C.Textures.size());
    V->SetTextures(C.Textures, N);
    V->ColorModulate = C.Modulate;
    V->AddTriangle({1, 2, 0}, {3, 4, 0}, {5, 6, 0}, UV, UV, UV, 0xFF102030u, 0, 0, N);
    V->Flush();
    ASSERT_EQ(Rec()->Draws.size(), 1u);
    const recording3d::TRecDraw& D = Rec()->Draws[0];
    ASSERT_NE(D.Op, nullptr);
    EXPECT_EQ(D.Op->Code.View(), C.Shader);
    EXPECT_EQ(D.Op->BlendKind, C.Blend);
    EXPECT_EQ(D.Count, N);
    EXPECT_EQ(D.Vertices[0].Color, 0xFF102030u);
    if (N == 0) {
      // Without a texture the first coordinate set carries the vertex position, here (5, 6) of the
      // third vertex.
      EXPECT_EQ(D.Vertices[2].Tex[0].U, 5);
      EXPECT_EQ(D.Vertices[2].Tex[0].V, 6);
    } else {
      // The divisor is the rounded-up width: 150 / 512 = 0.293 for A, not 150 / 300. For P it is
      // 150 / 32 = 4.69, so values above 1 are passed on and left to the clamping sampler.
      EXPECT_FLOAT_EQ(D.Vertices[0].Tex[0].U, 150.0f / C.Textures[0]->TexWidth);
      auto* RT = static_cast<recording3d::TRecTexture*>(C.Textures[0]->Texture.Get());
      EXPECT_EQ(RT->AddressU, amClamp);
      EXPECT_EQ(RT->Filter, tfLinear);
    }
    if (N == 2) {
      // Each set is scaled by its own texture: 32 / 64 = 0.5 for B, whatever the size of A.
      EXPECT_FLOAT_EQ(D.Vertices[1].Tex[1].V, 32.0f / 64);
    }
  }
  V->ColorModulate = 0;

  // Eight sets, or more sets than textures, assert.
  const TFloatPoint UV8[8] = {};
  // The same texture is listed eight times so that there are as many textures as sets, and only
  // the limit on sets can cause the assertion.
  TCustomTexture* Eight[8] = {A.Get(), A.Get(), A.Get(), A.Get(), A.Get(), A.Get(), A.Get(), A.Get()};
  V->SetTextures(Eight, 8);
  EXPECT_NE(AssertTextOf([&] { V->AddTriangle({}, {}, {}, UV8, UV8, UV8, 0, 0, 0, 8); }), "");
  TCustomTexture* OneA[1] = {A.Get()};
  V->SetTextures(OneA, 1);
  EXPECT_NE(AssertTextOf([&] { V->AddTriangle({}, {}, {}, UV, UV, UV, 0, 0, 0, 2); }), "");
  V->Flush();

  // Point filtering and the texture's settings reach the sampler.
  A->PointFiltering = true;
  A->LODBias = -0.5;
  V->SetTextures(OneA, 1);
  V->AddTriangle({}, {}, {}, UV, UV, UV, 0, 0, 0, 1);
  V->Flush();
  // A has had its device texture since the cases above, so the changed settings are seen to arrive
  // with a later draw, not only at creation.
  auto* RA = static_cast<recording3d::TRecTexture*>(A->Texture.Get());
  EXPECT_EQ(RA->Filter, tfPoint);
  EXPECT_FLOAT_EQ(RA->LODBias, -0.5f);

  // Nothing is added while the screen is not ready.
  Rec()->RendererState = 1;
  Rec()->Draws.clear();
  V->SetTextures({}, 0);
  // The triangle is dropped silently, without an assertion. With zero coordinate sets the empty
  // arrays are acceptable.
  V->AddTriangle({}, {}, {}, {}, {}, {}, 0, 0, 0, 0);
  EXPECT_EQ(V->TriangleCount, 0);
  Rec()->RendererState = 0;
  V = nullptr;
}

}  // namespace customtexture_test
