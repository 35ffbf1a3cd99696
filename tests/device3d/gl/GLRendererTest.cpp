// The GL renderer on an offscreen device of the headless context: empty devices, full and
// partial clears, targets and their framebuffers, transforms, textures and surfaces,
// read-back, operators and their parameters, vertex lists and CopyRects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "device3d/DrawDevice.h"
#include "device3d/Engine3D.h"
#include "device3d/gl/GLApi.h"
#include "device3d/gl/GLBuiltinShaders.h"
#include "device3d/gl/GLEngine.h"
#include "device3d/gl/GLRenderer.h"
#include "device3d/gl/GLTexture.h"
#include "device3d/gl/GLThread.h"
#include "foundation/Log.h"
#include "imaging/SysBitmap.h"
#include "support/AssertText.h"
#include "support/LinesLog.h"
#include "support/gl/GLTestHarness.h"

namespace {
namespace glrenderer_test {

constexpr int32_t W = 64, H = 48;

TRef<TDirectBitmap> Flat(int32_t Width, int32_t Height, uint32_t Argb) {
  TRef<TDirectBitmap> B = NewArgbBitmap(Width, Height);
  for (int32_t Y = 0; Y < Height; ++Y)
    for (int32_t X = 0; X < Width; ++X) SetArgbPixel(*B, X, Y, Argb);
  return B;
}

// Reads a surface into a new Width x Height bitmap filled with Fill first; nil when the
// read-back answered false.
TRef<TDirectBitmap> Read(T3DSurface* S, int32_t Width, int32_t Height, uint32_t Fill = 0) {
  TRef<TDirectBitmap> B = Flat(Width, Height, Fill);
  TRef<TSysDirectWrapper> Wrap(new TSysDirectWrapper(B.Get(), false));
  if (!S->ReadPixels(Wrap.Get())) return nullptr;
  return B;
}

// Two triangles covering (L, T, R, B) in pixels of a Width x Height target, in clip space
// with y up (row 0 at the top).
std::vector<TVertexParams> Quad(float L, float T, float R, float B, uint32_t Color, int32_t Width = W,
                                int32_t Height = H, float U0 = 0, float V0 = 0, float U1 = 1, float V1 = 1) {
  auto V = [&](float X, float Y, float U, float Vv) {
    TVertexParams P{};
    P.X = 2 * X / static_cast<float>(Width) - 1;
    P.Y = 1 - 2 * Y / static_cast<float>(Height);
    P.Tex[0] = {U, Vv};
    P.Color = Color;
    return P;
  };
  return {V(L, T, U0, V0), V(L, B, U0, V1), V(R, B, U1, V1), V(L, T, U0, V0), V(R, B, U1, V1), V(R, T, U1, V0)};
}

const char ConstantShaderHead[] =
    "#version 330 core\n"
    "in vec4 vTexCoord;\nin vec4 vColor;\nuniform vec4 p0;\nuniform vec4 p1;\n"
    "layout(location = 0) out vec4 Target0;\n";

TByteString Code(const std::string& S) { return TByteString::FromString(S); }

class GLRenderer : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(GLTestContext());
    InitializeDevice3D();
    InitializeGLEngine();
    Engine = Create3DEngine();
    Device = Engine->CreateOffscreenDevice(W, H);
    Renderer = Engine->CreateRenderer(Device.Get(), {});
    R = static_cast<TGLRenderer*>(Renderer.Get());
    ASSERT_TRUE(R->Initialized);
    List = R->CreateVertexList(0, 0, 0);
  }
  void TearDown() override {
    List = nullptr;
    Renderer = nullptr;
    Device = nullptr;
    Engine = nullptr;
    FinalizeGLEngine();
  }
  // The back buffer as a bitmap.
  TRef<TDirectBitmap> Frame() {
    T3DSurface* S = nullptr;
    EXPECT_TRUE(R->GetBackBuffer(S));
    return Read(S, W, H);
  }
  void ClearAll(uint32_t Argb) {
    const TRect Full{0, 0, W, H};
    ASSERT_TRUE(R->Clear({&Full, 1}, 1, Argb, 0, cfColor));
  }
  bool Draw(const std::vector<TVertexParams>& V, TDrawOperator* Op, std::vector<T3DTexture*> Textures = {}) {
    EXPECT_TRUE(List->SetVertices(0, V, 0, static_cast<int32_t>(V.size())));
    EXPECT_TRUE(List->SetPrimitives(0, static_cast<int32_t>(V.size() / 3), pkTriangleList));
    return R->DrawPrimitives(Textures, static_cast<int32_t>(Textures.size()), List.Get(), Op);
  }
  TRef<TDrawOperator> ColorOp(uint8_t Blend = bkReplace) { return R->CreateDrawOperator(Code(ShaderPSColor), Blend, 0); }
  // A Size x Size texture of Argb(X, Y) marked wholly opaque, as its filler marks one; nil
  // when it could not be written.
  TRef<T3DTexture> OpaqueTexture(int32_t Size, uint32_t (*Argb)(int32_t, int32_t)) {
    TRef<T3DTexture> T = R->CreateTexture(tkColor, {Size, Size}, {Size, Size}, false);
    T3DSurface* S = T->GetSurface(0);
    TRef<TBitmap> B = S->LockRect({0, 0, Size, Size}, 0);
    if (!B) return nullptr;
    for (int32_t Y = 0; Y < Size; ++Y)
      for (int32_t X = 0; X < Size; ++X) static_cast<TSysBitmap*>(B.Get())->FillRect({X, Y, X + 1, Y + 1}, Argb(X, Y));
    if (!S->UnlockRect(B)) return nullptr;
    T->OpaqueWidth = Size;
    T->OpaqueHeight = Size;
    return T;
  }

  TRef<T3DEngine> Engine;
  TRef<TRendererDevice> Device;
  TRef<T3DRenderer> Renderer;
  TGLRenderer* R = nullptr;
  TRef<T3DVertexList> List;
};

}  // namespace glrenderer_test
}  // namespace

using namespace glrenderer_test;

TEST(GLRendererEmpty, AnEmptyDeviceGivesAnUninitializedRenderer) {
  ASSERT_TRUE(GLTestContext());
  InitializeGLEngine();
  TRef<T3DEngine> E = Create3DEngine();
  TRef<TRendererDevice> D = E->CreateOffscreenDevice(0, 0);
  EXPECT_EQ(D->Handle(), 0u);
  EXPECT_GE(D->Bounds().Left, D->Bounds().Right);
  TRef<T3DRenderer> Rn = E->CreateRenderer(D.Get(), {});
  auto* G = static_cast<TGLRenderer*>(Rn.Get());
  EXPECT_FALSE(G->Initialized);
  EXPECT_FALSE(Rn->BeginScene());
  EXPECT_TRUE(Rn->EndScene());
  EXPECT_FALSE(Rn->Present({}, {}, 0));
  EXPECT_FALSE(Rn->CreateTexture(tkColor, {4, 4}, {4, 4}, false));
  EXPECT_EQ(Rn->GetRenderTarget(), nullptr);
  EXPECT_TRUE(Rn->CreateVertexList(0, 0, 0));
  Rn = nullptr;
  D = nullptr;
  FinalizeGLEngine();
}

TEST_F(GLRenderer, FullAndPartialClears) {
  ASSERT_TRUE(R->BeginScene());
  ClearAll(0x80FF0000);
  ExpectImageNear(*Frame(), *Flat(W, H, 0x80FF0000), 0);
  // Inset by one pixel over opaque blue: blended inside, the frame stays blue.
  ClearAll(0xFF0000FF);
  const TRect Inset{1, 1, W - 1, H - 1};
  ASSERT_TRUE(R->Clear({&Inset, 1}, 1, 0x80FF0000, 0, cfColor));
  TRef<TDirectBitmap> Expected = Flat(W, H, 0xFF0000FF);
  for (int32_t Y = 1; Y < H - 1; ++Y)
    for (int32_t X = 1; X < W - 1; ++X) SetArgbPixel(*Expected, X, Y, 0xFF80007F);
  ExpectImageNear(*Frame(), *Expected, 1);
  // Larger than the bounds counts as full.
  const TRect Over{-1, -1, W + 1, H + 1};
  ASSERT_TRUE(R->Clear({&Over, 1}, 1, 0x40102030, 0, cfColor));
  ExpectImageNear(*Frame(), *Flat(W, H, 0x40102030), 0);
  EXPECT_TRUE(R->Clear({}, 0, 0xFFFFFFFF, 0, cfColor));
  ExpectImageNear(*Frame(), *Flat(W, H, 0x40102030), 0);
  EXPECT_EQ(AssertTextOf([&] { R->Clear({&Over, 1}, 2, 0, 0, cfColor); }), u"TGLRenderer.Clear: Count above the rectangles");
}

TEST_F(GLRenderer, TwoTargetsClearTogetherUntilOneIsSet) {
  TRef<T3DTexture> A = R->CreateTexture(tkTarget1, {W, H}, {W, H}, false);
  TRef<T3DTexture> B = R->CreateTexture(tkTarget2, {W, H}, {W, H}, false);
  T3DSurface* Both[] = {A->GetSurface(0), B->GetSurface(0)};
  ASSERT_TRUE(R->SetRenderTargets(Both, 2));
  ClearAll(0xFF112233);
  ExpectImageNear(*Read(Both[0], W, H), *Flat(W, H, 0xFF112233), 0);
  ExpectImageNear(*Read(Both[1], W, H), *Flat(W, H, 0xFF112233), 0);
  ASSERT_TRUE(R->SetRenderTarget(Both[1], false));
  ClearAll(0xFF445566);
  ExpectImageNear(*Read(Both[0], W, H), *Flat(W, H, 0xFF112233), 0);
  ExpectImageNear(*Read(Both[1], W, H), *Flat(W, H, 0xFF445566), 0);
}

TEST_F(GLRenderer, TargetsAndTheirFramebuffers) {
  ASSERT_TRUE(R->SetRenderTarget(nullptr, false));
  EXPECT_EQ(R->GetRenderTarget(), R->OffscreenTexture->GetSurface(0));
  TRef<T3DTexture> T = R->CreateTexture(tkTarget1, {W, H}, {W, H}, false);
  TRef<T3DTexture> U = R->CreateTexture(tkTarget3, {W, H}, {W, H}, false);
  ClearAll(0xFF000000);
  ASSERT_TRUE(R->SetRenderTarget(T->GetSurface(0), false));
  ClearAll(0xFF000000);
  TRef<TDrawOperator> Op = ColorOp();
  ASSERT_TRUE(Draw(Quad(0, 0, W, H, 0xFF00FF00), Op.Get()));
  ExpectImageNear(*Read(T->GetSurface(0), W, H), *Flat(W, H, 0xFF00FF00), 0);
  ExpectImageNear(*Frame(), *Flat(W, H, 0xFF000000), 0);
  // A foreign object or the back buffer is refused.
  TRef<T3DTexture> Kind0 = R->CreateTexture(tkColor, {4, 4}, {4, 4}, false);
  T3DSurface* Foreign[] = {Kind0->GetSurface(0)};
  EXPECT_EQ(AssertTextOf([&] { R->SetRenderTargets(Foreign, 1); }),
            u"TGLRenderer.SetRenderTargets: not a render-target texture surface");
  T3DSurface* Back[] = {R->BackBufferSurface};
  EXPECT_EQ(AssertTextOf([&] { R->SetRenderTargets(Back, 1); }),
            u"TGLRenderer.SetRenderTargets: not a render-target texture surface");
  // Switching between two targets makes no framebuffer after the first frame.
  int64_t AfterFirst = 0;
  for (int Frame = 0; Frame < 100; ++Frame) {
    ASSERT_TRUE(R->BeginScene());
    R->SetRenderTarget(T->GetSurface(0), false);
    ASSERT_TRUE(Draw(Quad(0, 0, 8, 8, 0xFFFF0000), Op.Get()));
    R->SetRenderTarget(U->GetSurface(0), false);
    ASSERT_TRUE(Draw(Quad(0, 0, 8, 8, 0xFF0000FF), Op.Get()));
    ASSERT_TRUE(R->EndScene());
    if (Frame == 0) AfterFirst = GLObjectsMade();
  }
  EXPECT_EQ(GLObjectsMade(), AfterFirst);
}

TEST_F(GLRenderer, TransformsResizeAndPresent) {
  T3DMatrix I{};
  for (int K = 0; K < 4; ++K) I.M[K][K] = 1;
  for (uint8_t Kind : {trWorld, trView, trProjection}) ASSERT_TRUE(R->SetTransform(Kind, I));
  EXPECT_EQ(std::memcmp(R->MatrixConstants->Bytes().data(), &I, sizeof I), 0);
  EXPECT_EQ(AssertTextOf([&] { R->SetTransform(3, I); }), u"TGLRenderer.SetTransform: unknown transform kind");
  // World scales by a half, view moves right by a half, projection doubles y: the full quad
  // lands on the right half of the target, all rows.
  T3DMatrix World = I, View = I, Proj = I;
  World.M[0][0] = World.M[1][1] = 0.5f;
  View.M[3][0] = 0.5f;
  Proj.M[1][1] = 2;
  R->SetTransform(trWorld, World);
  R->SetTransform(trView, View);
  R->SetTransform(trProjection, Proj);
  ClearAll(0xFF000000);
  TRef<TDrawOperator> Op = ColorOp();
  ASSERT_TRUE(Draw(Quad(0, 0, W, H, 0xFFFF0000), Op.Get()));
  TRef<TDirectBitmap> Expected = Flat(W, H, 0xFF000000);
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = W / 2; X < W; ++X) SetArgbPixel(*Expected, X, Y, 0xFFFF0000);
  ExpectImageNear(*Frame(), *Expected, 0);

  TLinesLog* Log = InstallLinesLog();
  R->SetCullNone(false);
  // Held, so that a texture made again cannot take the old one's place in memory.
  TRef<TGLTexture> Before = ShareRef(R->OffscreenTexture);
  R->Resize();
  EXPECT_TRUE(Log->Has(u"Reinit with Size= 64, 48"));
  EXPECT_NE(R->OffscreenTexture, Before.Get());
  EXPECT_EQ(Before->RefCount(), 1) << "the renderer released its old target";
  Before = nullptr;
  EXPECT_TRUE(R->CullNone);
  EXPECT_TRUE(R->Present({}, {}, 0));
  EXPECT_EQ(R->GetPixelOffset().X, 0);
  EXPECT_FALSE(R->ReservedQuery());
}

TEST_F(GLRenderer, OffscreenDeviceResizesOnlyForANewSize) {
  TLinesLog* Log = InstallLinesLog();
  Device->SetSize(W, H);
  EXPECT_EQ(Log->Count(u"Reinit with Size="), 0);
  Device->SetSize(32, 16);
  EXPECT_EQ(Log->Count(u"Reinit with Size= 32, 16"), 1);
  EXPECT_EQ(R->OffscreenTexture->Width, 32);
  ClearAll(0xFF00FF00);
  T3DSurface* S = nullptr;
  R->GetBackBuffer(S);
  ExpectImageNear(*Read(S, 32, 16), *Flat(32, 16, 0xFF00FF00), 0);
}

TEST_F(GLRenderer, TexturesSurfacesAndLocks) {
  TRef<T3DTexture> T = R->CreateTexture(tkColor, {256, 64}, {256, 64}, true);
  EXPECT_EQ(T->GetLevelCount(), 9);
  EXPECT_EQ(R->CreateTexture(tkColor, {256, 64}, {256, 64}, false)->GetLevelCount(), 1);
  EXPECT_EQ(T->GetSurface(0), T->GetSurface(0));
  TRef<T3DTexture> E = R->CreateTexture(tkColor, {4, 4}, {4, 4}, false);
  EXPECT_NE(E->GetSurface(2), E->GetSurface(2));

  // A locked rectangle lands at the top left of the level, with the rectangle's size.
  TRef<T3DTexture> Tex = R->CreateTexture(tkColor, {W, H}, {W, H}, false);
  T3DSurface* S = Tex->GetSurface(0);
  TRef<TBitmap> B = S->LockRect({10, 10, 20, 30}, 0);
  ASSERT_TRUE(B);
  EXPECT_EQ(B->Width(), 10);
  EXPECT_EQ(B->Height(), 20);
  static_cast<TSysBitmap*>(B.Get())->FillRect({0, 0, 10, 20}, 0xFFFF00FF);
  ASSERT_TRUE(S->UnlockRect(B));
  EXPECT_FALSE(B);
  EXPECT_FALSE(S->LockRect({0, 0, W + 1, 1}, 0));
  EXPECT_FALSE(S->LockRect({5, 5, 5, 9}, 0));
  ClearAll(0xFF000000);
  TRef<TDrawOperator> Op = R->CreateDrawOperator(Code(ShaderPSTexture), bkReplace, 0);
  ASSERT_TRUE(Draw(Quad(0, 0, 10, 20, 0, W, H, 0, 0, 10.0f / W, 20.0f / H), Op.Get(), {Tex.Get()}));
  TRef<TDirectBitmap> Expected = Flat(W, H, 0xFF000000);
  for (int32_t Y = 0; Y < 20; ++Y)
    for (int32_t X = 0; X < 10; ++X) SetArgbPixel(*Expected, X, Y, 0xFFFF00FF);
  ExpectImageNear(*Frame(), *Expected, 0);

  // A bitmap that did not come from LockRect is refused and left alone.
  TRef<TBitmap> Foreign(new TSysDirectWrapper(NewArgbBitmap(2, 2).Detach(), true));
  EXPECT_FALSE(S->UnlockRect(Foreign));
  EXPECT_TRUE(Foreign);
}

TEST_F(GLRenderer, SmallKindsLockTheirPixelSizesAndSampleAsTheirFormats) {
  struct TCase {
    uint8_t Kind;
    int32_t Bytes;
    uint32_t Fill;      // in the kind's own format, FillRect's ARGB
    uint32_t Sampled;   // ARGB
  };
  const TCase Cases[] = {
      {tkAlpha8, 1, 0xC8000000, 0xC8000000},
      {tkB5G6R5, 2, 0xFFFF00FF, 0xFFFF00FF},
      {tkTarget64, 8, 0xFF00FF00, 0xFF00FF00},
  };
  TRef<TDrawOperator> Op = R->CreateDrawOperator(Code(ShaderPSTexture), bkReplace, 0);
  for (const TCase& C : Cases) {
    SCOPED_TRACE(static_cast<int>(C.Kind));
    TRef<T3DTexture> T = R->CreateTexture(C.Kind, {4, 4}, {4, 4}, false);
    T3DSurface* S = T->GetSurface(0);
    TRef<TBitmap> B = S->LockRect({0, 0, 4, 4}, 0);
    ASSERT_TRUE(B);
    EXPECT_EQ(B->PixelFormat()->BytesPerPixel, C.Bytes);
    static_cast<TSysBitmap*>(B.Get())->FillRect({0, 0, 4, 4}, C.Fill);
    ASSERT_TRUE(S->UnlockRect(B));
    ClearAll(0xFF123456);
    ASSERT_TRUE(Draw(Quad(0, 0, W, H, 0), Op.Get(), {T.Get()}));
    ExpectImageNear(*Frame(), *Flat(W, H, C.Sampled), 1);
  }
}

TEST_F(GLRenderer, ReleaseDeviceDropsNamesAndKeepsSettings) {
  TRef<T3DTexture> T = R->CreateTexture(tkTarget1, {8, 8}, {8, 8}, false);
  T->SetAddressMode(amClamp, amMirror);
  T->SetFiltering(tfLinear);
  T->SetLODBias(1.5f);
  T->Validate();
  auto* G = static_cast<TGLTexture*>(T.Get());
  EXPECT_NE(G->Name, 0u);
  ASSERT_TRUE(R->ReleaseDevice());
  EXPECT_EQ(G->Name, 0u);
  uint8_t U = 0, V = 0, F = 0;
  T->GetAddressMode(U, V);
  T->GetFiltering(F);
  EXPECT_EQ(U, amClamp);
  EXPECT_EQ(V, amMirror);
  EXPECT_EQ(F, tfLinear);
  EXPECT_EQ(G->LODBias, 1.5f);
  EXPECT_EQ(T->GetLevelCount(), 0);
  EXPECT_FALSE(R->ReleaseDevice());
}

TEST_F(GLRenderer, WorkerThreadUploadsReachTheNextDraw) {
  TRef<T3DTexture> T = R->CreateTexture(tkColor, {4, 4}, {4, 4}, false);
  TRef<T3DTexture> Gone = R->CreateTexture(tkColor, {4, 4}, {4, 4}, false);
  std::thread Worker([&] {
    T3DSurface* S = T->GetSurface(0);
    TRef<TBitmap> B = S->LockRect({0, 0, 4, 4}, 0);
    static_cast<TSysBitmap*>(B.Get())->FillRect({0, 0, 4, 4}, 0xFF00FFFF);
    EXPECT_TRUE(S->UnlockRect(B));
    // Unlocked, then released before the GL thread drains: nothing is uploaded or leaked.
    T3DSurface* G = Gone->GetSurface(0);
    TRef<TBitmap> C = G->LockRect({0, 0, 4, 4}, 0);
    EXPECT_TRUE(G->UnlockRect(C));
    Gone = nullptr;
  });
  Worker.join();
  EXPECT_EQ(GLPendingUploads(), 1);
  TRef<TDrawOperator> Op = R->CreateDrawOperator(Code(ShaderPSTexture), bkReplace, 0);
  ClearAll(0xFF000000);
  ASSERT_TRUE(Draw(Quad(0, 0, W, H, 0), Op.Get(), {T.Get()}));
  EXPECT_EQ(GLPendingUploads(), 0);
  ExpectImageNear(*Frame(), *Flat(W, H, 0xFF00FFFF), 0);
}

TEST_F(GLRenderer, ReadBackSizesAndSources) {
  TRef<T3DTexture> T = R->CreateTexture(tkTarget1, {300, 200}, {300, 200}, false);
  T3DSurface* S = T->GetSurface(0);
  R->SetRenderTarget(S, false);
  R->SetViewport({0, 0, 300, 200}, 0, 1);
  const TRect Full{0, 0, W, H};  // covers the device bounds: a full clear of the target
  ASSERT_TRUE(R->Clear({&Full, 1}, 1, 0xFF0000FF, 0, cfColor));
  TRef<TDrawOperator> Op = ColorOp();
  ASSERT_TRUE(Draw(Quad(0, 0, 150, 100, 0xFFFF0000, 300, 200), Op.Get()));
  EXPECT_FALSE(Read(S, 299, 200));
  TRef<TDirectBitmap> Big = Read(S, 400, 300, 0xFF00FF00);
  ASSERT_TRUE(Big);
  TRef<TDirectBitmap> Expected = Flat(400, 300, 0xFF00FF00);
  for (int32_t Y = 0; Y < 200; ++Y)
    for (int32_t X = 0; X < 300; ++X) SetArgbPixel(*Expected, X, Y, X < 150 && Y < 100 ? 0xFFFF0000 : 0xFF0000FF);
  ExpectImageNear(*Big, *Expected, 0);

  // A 64-bit target reads as 8 bits per channel.
  TRef<T3DTexture> Wide = R->CreateTexture(tkTarget64, {W, H}, {W, H}, false);
  R->SetRenderTarget(Wide->GetSurface(0), false);
  ClearAll(0x80808080);
  ExpectImageNear(*Read(Wide->GetSurface(0), W, H), *Flat(W, H, 0x80808080), 0);

  // A kind-0 texture cannot be read; a volume surface neither.
  TRef<T3DTexture> Plain = R->CreateTexture(tkColor, {4, 4}, {4, 4}, false);
  EXPECT_FALSE(Read(Plain->GetSurface(0), 4, 4));
}

TEST_F(GLRenderer, ReadBackIntoEveryRowLayoutGivesTheSamePixels) {
  // Rows of their own, evenly spaced with and without padding, running backwards, inside a
  // larger bitmap, and a destination that reports progress: the same pixels as through the
  // staging copy.
  constexpr int32_t TW = 37, TH = 29;
  TRef<T3DTexture> T = R->CreateTexture(tkTarget1, {TW, TH}, {TW, TH}, false);
  T3DSurface* S = T->GetSurface(0);
  R->SetRenderTarget(S, false);
  R->SetViewport({0, 0, TW, TH}, 0, 1);
  const TRect Full{0, 0, TW, TH};
  ASSERT_TRUE(R->Clear({&Full, 1}, 1, 0xFF0000FF, 0, cfColor));
  TRef<TDrawOperator> Op = ColorOp();
  ASSERT_TRUE(Draw(Quad(3, 5, 20, 17, 0x80FF8000, TW, TH), Op.Get()));
  ASSERT_TRUE(Draw(Quad(11, 0, 37, 9, 0xFF10E020, TW, TH), Op.Get()));
  // Through the staging copy: the destination reports progress.
  TRef<TDirectBitmap> Expected = Flat(TW, TH, 0);
  TRef<TSysDirectWrapper> Progressing(new TSysDirectWrapper(Expected.Get(), false));
  int Reports = 0;
  Progressing->SetOnProgress([&](float) { return ++Reports > 0; });
  ASSERT_TRUE(S->ReadPixels(Progressing.Get()));
  EXPECT_GT(Reports, 0);
  auto RowsOf = [&](TSysBitmap& B) {
    std::vector<uint8_t> V;
    for (int32_t Y = 0; Y < TH; ++Y) V.insert(V.end(), B.ScanLine(Y), B.ScanLine(Y) + TW * 4);
    return V;
  };
  const std::vector<uint8_t> Want = RowsOf(*Progressing);
  EXPECT_NE(Want, std::vector<uint8_t>(Want.size(), 0));
  struct {
    const char* Name;
    int32_t Pitch;  // 0: rows of their own
    bool Backwards;
  } const Layouts[] = {{"own rows", 0, false}, {"packed", TW * 4, false}, {"padded", TW * 4 + 12, false},
                       {"backwards", TW * 4, true}, {"padded backwards", TW * 4 + 8, true}};
  for (const auto& L : Layouts) {
    std::vector<std::vector<uint8_t>> Own;
    std::vector<uint8_t> Block(static_cast<size_t>(std::max(L.Pitch, 1)) * TH + 64, 0xEE);
    TScanLines Rows(TH);
    for (int32_t Y = 0; Y < TH; ++Y) {
      if (L.Pitch == 0) {
        Own.emplace_back(static_cast<size_t>(TW) * 4, 0xEE);
        Rows[static_cast<size_t>(Y)] = Own.back().data();
      } else {
        Rows[static_cast<size_t>(Y)] = Block.data() + static_cast<size_t>(L.Backwards ? TH - 1 - Y : Y) * L.Pitch;
      }
    }
    TRef<TSysBitmap> B(new TSysBitmap({TW, TH}, PixelFormatA8R8G8B8, Rows, L.Backwards ? -L.Pitch : L.Pitch));
    ASSERT_TRUE(S->ReadPixels(B.Get())) << L.Name;
    EXPECT_EQ(RowsOf(*B), Want) << L.Name;
    if (L.Pitch > TW * 4) {
      for (int32_t Y = 0; Y < TH; ++Y)  // the padding is left alone
        EXPECT_EQ(B->ScanLine(Y)[TW * 4], 0xEE) << L.Name << " row " << Y;
    }
  }
  // Inside a larger bitmap: the rectangle at the top left, the rest untouched.
  TRef<TDirectBitmap> Larger = Flat(TW + 5, TH + 3, 0xFF123456);
  TRef<TSysDirectWrapper> Wrap(new TSysDirectWrapper(Larger.Get(), false));
  ASSERT_TRUE(S->ReadPixels(Wrap.Get()));
  for (int32_t Y = 0; Y < TH + 3; ++Y)
    for (int32_t X = 0; X < TW + 5; ++X) {
      const uint8_t* P = Wrap->ScanLine(Y) + X * 4;
      if (X < TW && Y < TH)
        ASSERT_EQ(std::memcmp(P, &Want[static_cast<size_t>(Y * TW + X) * 4], 4), 0) << X << "," << Y;
      else
        ASSERT_EQ(GetArgbPixel(*Larger, X, Y), 0xFF123456u) << X << "," << Y;
    }
}

TEST_F(GLRenderer, VolumeSlicesStackTopToBottom) {
  TRef<T3DTexture> V = R->CreateVolumeTexture(16, 16, 16);
  auto* S = static_cast<TVolumeSurface*>(V->GetSurface(0));
  TRef<TBitmap> B = S->LockSlice(0, 0, 0, 0, 16, 16, 16);
  ASSERT_TRUE(B);
  EXPECT_EQ(B->Width(), 16);
  EXPECT_EQ(B->Height(), 256);
  auto* Sys = static_cast<TSysBitmap*>(B.Get());
  Sys->FillRect({0, 0, 16, 256}, 0xFF000000);
  Sys->FillRect({0, 16, 16, 32}, 0xFF30C060);
  ASSERT_TRUE(S->UnlockSlice(0, B));
  // Depth slice 1 sampled at its centre (r = 1.5 / 16) through unit 0, point filtering.
  const std::string Shader = std::string(ConstantShaderHead) +
                             "uniform sampler3D Texture0;\nvoid main() { Target0 = texture(Texture0, vec3(vTexCoord.xy, 1.5 / 16.0)); }\n";
  TRef<TDrawOperator> Op = R->CreateDrawOperator(Code(Shader), bkReplace, 0);
  ClearAll(0);
  ASSERT_TRUE(Draw(Quad(0, 0, W, H, 0), Op.Get(), {V.Get()}));
  ExpectImageNear(*Frame(), *Flat(W, H, 0xFF30C060), 0);
}

TEST_F(GLRenderer, OperatorsCodeParametersAndChoice) {
  TLinesLog* Log = InstallLinesLog();
  TRef<TDrawOperator> NoShader = R->CreateDrawOperator(Code("color_grade_prem"), bkReplace, 0);
  ASSERT_TRUE(NoShader);
  EXPECT_TRUE(NoShader->Prepared);
  EXPECT_TRUE(Log->Has(u"color_grade_prem"));
  EXPECT_FALSE(Draw(Quad(0, 0, W, H, 0xFFFFFFFF), NoShader.Get()));

  const std::string Reads = std::string(ConstantShaderHead) + "void main() { Target0 = vec4(p0.x, p0.y, p1.z, p1.w); }\n";
  TRef<TDrawOperator> Op = R->CreateDrawOperator(Code(Reads), bkReplace, 2);
  R->SetDrawOperator(Op.Get());
  const float One[] = {0.5f};
  const float Four[] = {0.1f, 0.2f, 0.3f, 0.4f};
  EXPECT_TRUE(R->SetOperatorParam(0, One));
  EXPECT_TRUE(R->SetOperatorParam(1, Four));
  EXPECT_TRUE(R->SetOperatorParam(2, Four));
  auto* S = static_cast<TGLShader*>(Op.Get());
  ASSERT_TRUE(S->ParamBuffer);
  EXPECT_EQ(S->ParamBuffer->Params().Offsets, (std::vector<int32_t>{0, 4, 20}));
  EXPECT_EQ(S->ParamBuffer->Bytes().size(), 64u);
  float Packed[5];
  std::memcpy(Packed, S->ParamBuffer->Bytes().data(), sizeof Packed);
  EXPECT_EQ(Packed[0], 0.5f);
  EXPECT_EQ(Packed[4], 0.4f);
  ClearAll(0);
  ASSERT_TRUE(Draw(Quad(0, 0, W, H, 0), nullptr));
  ExpectImageNear(*Frame(), *Flat(W, H, 0x6680004D), 1);
  EXPECT_EQ(AssertTextOf([&] { R->SetOperatorParam(0, {}); }), u"SetOperatorParam: a parameter has one to four values");

  // Parameters completed after the first draw are used from the next draw on.
  TRef<TDrawOperator> Late = R->CreateDrawOperator(Code(std::string(ConstantShaderHead) + "void main() { Target0 = p0; }\n"),
                                                   bkReplace, 1);
  R->SetDrawOperator(Late.Get());
  ASSERT_TRUE(Draw(Quad(0, 0, W, H, 0), nullptr));
  ExpectImageNear(*Frame(), *Flat(W, H, 0), 0);
  const float Red[] = {1, 0, 0, 1};
  R->SetOperatorParam(0, Red);
  ASSERT_TRUE(Draw(Quad(0, 0, W, H, 0), nullptr));
  ExpectImageNear(*Frame(), *Flat(W, H, 0xFFFF0000), 0);

  // The current operator wins over the draw's; without one the draw's is used.
  TRef<TDrawOperator> Green = ColorOp();
  ASSERT_TRUE(Draw(Quad(0, 0, W, H, 0xFF00FF00), Green.Get()));
  ExpectImageNear(*Frame(), *Flat(W, H, 0xFFFF0000), 0);
  R->SetDrawOperator(nullptr);
  ASSERT_TRUE(Draw(Quad(0, 0, W, H, 0xFF00FF00), Green.Get()));
  ExpectImageNear(*Frame(), *Flat(W, H, 0xFF00FF00), 0);
  // Count 0 draws with the operator's blend kind (replace: the alpha stays 128).
  ClearAll(0xFF0000FF);
  ASSERT_TRUE(Draw(Quad(0, 0, W, H, 0x80FF0000), Green.Get()));
  ExpectImageNear(*Frame(), *Flat(W, H, 0x80FF0000), 0);
}

TEST_F(GLRenderer, VertexListsIndicesColoursAndRange) {
  TRef<TDrawOperator> Op = ColorOp();
  auto* L = static_cast<TGLVertexList*>(List.Get());
  ClearAll(0xFF000000);
  const auto V = Quad(0, 0, W, H, 0x800000FF);
  ASSERT_TRUE(L->SetVertices(0, V, 0, 6));
  ASSERT_TRUE(L->SetPrimitives(0, 2, pkTriangleList));
  TGLIndexBuffer* Six = L->Indices;
  ASSERT_TRUE(L->SetPrimitives(0, 1, pkTriangleList));
  EXPECT_EQ(L->Indices, Six);
  EXPECT_EQ(L->Indices->Count(), 6);
  ASSERT_TRUE(R->DrawPrimitives({}, 0, L, Op.Get()));
  TRef<TDirectBitmap> F = Frame();
  // The first triangle (top left, bottom left, bottom right) is drawn, the second is not.
  EXPECT_EQ(GetArgbPixel(*F, 2, H - 3), 0x800000FFu);
  EXPECT_EQ(GetArgbPixel(*F, W - 3, 2), 0xFF000000u);
  EXPECT_EQ(AssertTextOf([&] { L->SetVertices(0, V, 4, 3); }), u"TGLVertexList.SetVertices: vertex range outside the array");
  // Indices past the vertices or past the index buffer draw nothing.
  TRef<T3DVertexList> Short = R->CreateVertexList(0, 0, 0);
  ASSERT_TRUE(Short->SetVertices(0, V, 0, 3));
  ASSERT_TRUE(Short->SetPrimitives(0, 2, pkTriangleList));
  EXPECT_FALSE(R->DrawPrimitives({}, 0, Short.Get(), Op.Get()));
  ASSERT_TRUE(L->SetPrimitives(3, 2, pkTriangleList));
  EXPECT_FALSE(R->DrawPrimitives({}, 0, L, Op.Get()));
}

TEST_F(GLRenderer, AViewportChangedOutsideTheLayerIsSetAgainInTheNextFrame) {
  TRef<TDrawOperator> Op = ColorOp();
  ASSERT_TRUE(R->BeginScene());
  ASSERT_TRUE(R->SetViewport({0, 0, W, H}, 0, 1));
  ClearAll(0xFF000000);
  ASSERT_TRUE(Draw(Quad(0, 0, W, H, 0xFFFF0000), Op.Get()));
  ASSERT_TRUE(R->EndScene());
  glViewport(0, 0, 1, 1);
  ASSERT_TRUE(R->BeginScene());
  ASSERT_TRUE(R->SetViewport({0, 0, W, H}, 0, 1));
  ASSERT_TRUE(Draw(Quad(0, 0, W, H, 0xFF00FF00), Op.Get()));
  ASSERT_TRUE(R->EndScene());
  TRef<TDirectBitmap> F = Frame();
  for (const TPoint P : {TPoint{0, 0}, TPoint{W - 1, H - 1}, TPoint{W / 2, H / 3}})
    EXPECT_EQ(GetArgbPixel(*F, P.X, P.Y), 0xFF00FF00u) << P.X << "," << P.Y;
}

// A quad of one opaque colour over a rectangle of whole pixels is made as a clear of that
// rectangle, under every blend kind, also off centre, across the target's edges and inside a
// viewport of part of the target: each frame is the one the colour shader draws. Translucent
// colours, corners of two colours and half pixels are drawn by the shader.
TEST_F(GLRenderer, OpaqueColourRectanglesAreClearedAsTheShaderDrawsThem) {
  struct TCase {
    const char* Name;
    TRect Viewport;
    float L, T, R, B;
    uint32_t Color;
    bool Cleared;
    bool TwoColours = false;
  };
  const TRect Full{0, 0, W, H}, Part{8, 4, 56, 40};
  const TCase Cases[] = {
      {"off centre", Full, 5, 7, 40, 20, 0xFF336699, true},
      {"across the edges", Full, -10, 30, 30, 60, 0xFF00C040, true},
      {"inside a viewport, across its edges", Part, -4, 6, 30, 50, 0xFFE08010, true},
      {"translucent", Full, 5, 7, 40, 20, 0x80336699, false},
      {"half pixels", Full, 5.5f, 7, 40, 20, 0xFF336699, false},
      {"corners of two colours", Full, 5, 7, 40, 20, 0xFF336699, false, true},
  };
  for (uint8_t Blend : {bkReplace, bkAlpha, bkPremultiplied})
    for (const TCase& C : Cases) {
      SCOPED_TRACE(std::string(C.Name) + ", blend " + std::to_string(Blend));
      TRef<TDrawOperator> Op = ColorOp(Blend);
      const TRect& V = C.Viewport;
      std::vector<TVertexParams> Q = Quad(C.L, C.T, C.R, C.B, C.Color, V.Right - V.Left, V.Bottom - V.Top);
      // Depth 0 lies on the near plane, which the rasteriser may clip: a fill takes none.
      for (TVertexParams& P : Q) P.Z = 0.5f;
      if (C.TwoColours) Q[1].Color = Q[2].Color = Q[4].Color = 0xFF000000;
      TRef<TDirectBitmap> Frames[2];
      for (bool Fills : {false, true}) {
        R->BlitCopies = Fills;
        ASSERT_TRUE(R->SetViewport(Full, 0, 1));
        ClearAll(0x80204060);
        ASSERT_TRUE(R->SetViewport(V, 0, 1));
        const int32_t Before = R->FillsCleared;
        ASSERT_TRUE(Draw(Q, Op.Get()));
        EXPECT_EQ(R->FillsCleared - Before, Fills && C.Cleared ? 1 : 0);
        Frames[Fills] = Frame();
      }
      ASSERT_TRUE(Frames[0] && Frames[1]);
      ExpectImageNear(*Frames[1], *Frames[0], 0);
    }
  R->BlitCopies = true;
  ASSERT_TRUE(R->SetViewport(Full, 0, 1));
}

// A quad of an opaque texture whose corners land on whole pixels and texels one to one is a
// blit only when its corners share one depth: with depths apart the texels are spread as the
// perspective divides them, which a copy cannot do.
TEST_F(GLRenderer, OneToOneQuadsAreCopiedOnlyAtOneDepth) {
  constexpr int32_t S = 16;
  TRef<T3DTexture> Tex = OpaqueTexture(S, [](int32_t X, int32_t Y) { return 0xFF000000u | (X * 16u) << 16 | (Y * 16u) << 8; });
  ASSERT_TRUE(Tex);
  TRef<TDrawOperator> Op = R->CreateDrawOperator(Code(ShaderPSTexture), bkReplace, 0);
  // w = z: a vertex at depth D is placed at D times its clip position.
  T3DMatrix Perspective{};
  Perspective.M[0][0] = Perspective.M[1][1] = 1;
  Perspective.M[2][2] = 0.5f;
  Perspective.M[2][3] = 1;
  struct TCase {
    const char* Name;
    float LeftDepth, RightDepth;
    bool Copied;
  };
  const TCase Cases[] = {{"one depth", 2, 2, true}, {"the right side deeper", 1, 3, false}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::vector<TVertexParams> V = Quad(8, 8, 8 + S, 8 + S, 0xFFFFFFFFu);
    for (TVertexParams& P : V) {
      const float D = P.Tex[0].U == 0 ? C.LeftDepth : C.RightDepth;
      P.X *= D, P.Y *= D, P.Z = D;
    }
    ASSERT_TRUE(R->SetTransform(trProjection, Perspective));
    TRef<TDirectBitmap> Frames[2];
    for (bool Copies : {false, true}) {
      R->BlitCopies = Copies;
      const int32_t Before = R->CopiesBlitted;
      ClearAll(0xFF000000);
      ASSERT_TRUE(Draw(V, Op.Get(), {Tex.Get()}));
      EXPECT_EQ(R->CopiesBlitted - Before, Copies && C.Copied ? 1 : 0);
      Frames[Copies] = Frame();
    }
    ExpectImageNear(*Frames[1], *Frames[0], 1);
  }
  R->BlitCopies = true;
}

// A texture known opaque loses its texels with the device: drawn again after the device is
// made anew, it is drawn (blended as the empty texture it now is), not copied.
TEST_F(GLRenderer, ATextureEmptiedWithTheDeviceIsNoLongerCopied) {
  constexpr int32_t S = 16;
  TRef<T3DTexture> Tex = OpaqueTexture(S, [](int32_t, int32_t) { return 0xFFFF0000u; });
  ASSERT_TRUE(Tex);
  // At depth 0.5: the plain transform puts depth 0 on the near plane, which no copy takes.
  std::vector<TVertexParams> V = Quad(8, 8, 8 + S, 8 + S, 0xFFFFFFFFu);
  for (TVertexParams& P : V) P.Z = 0.5f;
  {
    TRef<TDrawOperator> Op = R->CreateDrawOperator(Code(ShaderPSTexture), bkPremultiplied, 0);
    const int32_t Before = R->CopiesBlitted;
    ASSERT_TRUE(Draw(V, Op.Get(), {Tex.Get()}));
    EXPECT_EQ(R->CopiesBlitted, Before + 1);
  }
  List = nullptr;
  ASSERT_TRUE(R->ReleaseDevice());
  ASSERT_TRUE(R->CreateDevice(Device->Handle(), W, H));
  ASSERT_TRUE(R->SetViewport({0, 0, W, H}, 0, 1));
  List = R->CreateVertexList(0, 0, 0);
  TRef<TDrawOperator> Op = R->CreateDrawOperator(Code(ShaderPSTexture), bkPremultiplied, 0);
  ClearAll(0xFF0000FFu);
  const int32_t Before = R->CopiesBlitted;
  ASSERT_TRUE(Draw(V, Op.Get(), {Tex.Get()}));
  EXPECT_EQ(R->CopiesBlitted, Before);
  // The empty texels leave the background as it was.
  EXPECT_EQ(GetArgbPixel(*Frame(), 12, 12), 0xFF0000FFu);
}

TEST_F(GLRenderer, CopyRectsBetweenTargets) {
  TRef<T3DTexture> A = R->CreateTexture(tkTarget1, {16, 16}, {16, 16}, false);
  TRef<T3DTexture> B = R->CreateTexture(tkTarget1, {16, 16}, {16, 16}, false);
  TRef<TDrawOperator> Op = ColorOp();
  R->SetRenderTarget(A->GetSurface(0), false);
  R->SetViewport({0, 0, 16, 16}, 0, 1);
  ASSERT_TRUE(Draw(Quad(0, 0, 8, 16, 0xFFFF0000, 16, 16), Op.Get()));
  ASSERT_TRUE(Draw(Quad(8, 0, 16, 16, 0xFF00FF00, 16, 16), Op.Get()));
  R->SetRenderTarget(B->GetSurface(0), false);
  ClearAll(0xFF000000);
  const TRect Src[] = {{0, 0, 8, 8}, {8, 8, 16, 16}};
  const TRect Dst[] = {{8, 8, 16, 16}, {0, 0, 8, 8}};
  ASSERT_TRUE(R->CopyRects(A->GetSurface(0), B->GetSurface(0), Src, Dst, 2));
  TRef<TDirectBitmap> Expected = Flat(16, 16, 0xFF000000);
  for (int32_t Y = 0; Y < 8; ++Y)
    for (int32_t X = 0; X < 8; ++X) {
      SetArgbPixel(*Expected, X + 8, Y + 8, 0xFFFF0000);
      SetArgbPixel(*Expected, X, Y, 0xFF00FF00);
    }
  ExpectImageNear(*Read(B->GetSurface(0), 16, 16), *Expected, 0);
  TRef<T3DTexture> Plain = R->CreateTexture(tkColor, {16, 16}, {16, 16}, false);
  EXPECT_FALSE(R->CopyRects(R->BackBufferSurface, B->GetSurface(0), Src, Dst, 2));
  EXPECT_FALSE(R->CopyRects(Plain->GetSurface(0), B->GetSurface(0), Src, Dst, 2));
}

TEST_F(GLRenderer, SetTextureUnitsSampleLinearClampedBesideTheDrawsOwn) {
  // Red rises with x, green with z (8 per texel); a 2 x 1 red | blue texture on unit 0.
  TRef<T3DTexture> Lut = R->CreateVolumeTexture(32, 32, 32);
  auto* VS = static_cast<TVolumeSurface*>(Lut->GetSurface(0));
  TRef<TBitmap> B = VS->LockSlice(0, 0, 0, 0, 32, 32, 32);
  ASSERT_TRUE(B);
  auto* Sys = static_cast<TSysBitmap*>(B.Get());
  for (int32_t Z = 0; Z < 32; ++Z)
    for (int32_t X = 0; X < 32; ++X)
      Sys->FillRect({X, Z * 32, X + 1, Z * 32 + 32}, 0xFF000000u | static_cast<uint32_t>(X * 8) << 16 | static_cast<uint32_t>(Z * 8) << 8);
  ASSERT_TRUE(VS->UnlockSlice(0, B));
  TRef<T3DTexture> Own = R->CreateTexture(tkColor, {2, 1}, {2, 1}, false);
  TRef<TBitmap> O = Own->GetSurface(0)->LockRect({0, 0, 2, 1}, 0);
  static_cast<TSysBitmap*>(O.Get())->FillRect({0, 0, 1, 1}, 0xFFFF0000);
  static_cast<TSysBitmap*>(O.Get())->FillRect({1, 0, 2, 1}, 0xFF0000FF);
  ASSERT_TRUE(Own->GetSurface(0)->UnlockRect(O));
  ASSERT_TRUE(R->SetTexture(3, Lut.Get()));

  const std::string Shader = std::string(ConstantShaderHead) +
                             "uniform sampler2D Texture0;\nuniform sampler3D Texture3;\n"
                             "void main() {\n"
                             "  vec2 l = texture(Texture3, vec3(p0.x, 0.5, p0.y)).rg;\n"
                             "  Target0 = vec4(l, texture(Texture0, vec2(0.6, 0.5)).b, 1.0);\n"
                             "}\n";
  TRef<TDrawOperator> Op = R->CreateDrawOperator(Code(Shader), bkReplace, 1);
  R->SetDrawOperator(Op.Get());
  struct TCase {
    float U, W;
    uint32_t Expected;
  };
  // Texel space is coordinate x 32 - 0.5: 5.25 gives 0.75 x 40 + 0.25 x 48, 2.5 gives 20;
  // beyond the edges the coordinates clamp.
  const TCase Cases[] = {
      {5.75f / 32, 3.0f / 32, 0xFF2A14FF},
      {1.2f, -0.5f, 0xFFF800FF},
      {0.5f / 32, 31.5f / 32, 0xFF00F8FF},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.U);
    const float P[] = {C.U, C.W};
    R->SetOperatorParam(0, P);
    ClearAll(0);
    ASSERT_TRUE(Draw(Quad(0, 0, W, H, 0), nullptr, {Own.Get()}));
    ExpectImageNear(*Frame(), *Flat(W, H, C.Expected), 1);
  }
}

TEST(GLSurfMemoryPool, ReusesTheLastFreeItemWithItsContents) {
  TRef<TSurfMemoryPool> Pool(new TSurfMemoryPool);
  TPoolItem* A = Pool->Acquire(8);
  TPoolItem* B = Pool->Acquire(8);
  A->Bytes[0] = 11;
  B->Bytes[0] = 22;
  Pool->Release(A);
  Pool->Release(B);
  EXPECT_EQ(Pool->FreeCount(), 2);
  TPoolItem* C = Pool->Acquire(16);
  EXPECT_EQ(C, B);
  EXPECT_EQ(C->Bytes.size(), 16u);
  EXPECT_EQ(C->Bytes[0], 22);
  EXPECT_EQ(Pool->Acquire(4), A);
  EXPECT_EQ(Pool->FreeCount(), 0);
  Pool->Release(A);
  Pool->Release(C);
}

// A burst of large buffers (a slide's tiles queued at once) is not kept after its uploads: the
// pool keeps a few MiB of free buffers and frees those released beyond, while small buffers
// are all kept.
TEST(GLSurfMemoryPool, KeepsOnlyAFewMiBOfFreeBuffers) {
  TRef<TSurfMemoryPool> Pool(new TSurfMemoryPool);
  std::vector<TPoolItem*> Large;
  for (int I = 0; I < 8; ++I) Large.push_back(Pool->Acquire(std::size_t{1} << 20));
  for (TPoolItem* Item : Large) Pool->Release(Item);
  EXPECT_GE(Pool->FreeCount(), 1);
  EXPECT_LE(Pool->FreeCount(), 4);
  const int32_t Kept = Pool->FreeCount();
  // The kept buffers are reused as before, and a single buffer above the limit still stays.
  std::vector<TPoolItem*> Again;
  for (int32_t I = 0; I < Kept; ++I) Again.push_back(Pool->Acquire(std::size_t{1} << 20));
  EXPECT_EQ(Pool->FreeCount(), 0);
  TPoolItem* Huge = Pool->Acquire(std::size_t{16} << 20);
  Pool->Release(Huge);
  EXPECT_EQ(Pool->FreeCount(), 1);
  for (TPoolItem* Item : Again) Pool->Release(Item);
  TRef<TSurfMemoryPool> Small(new TSurfMemoryPool);
  std::vector<TPoolItem*> Items;
  for (int I = 0; I < 100; ++I) Items.push_back(Small->Acquire(1024));
  for (TPoolItem* Item : Items) Small->Release(Item);
  EXPECT_EQ(Small->FreeCount(), 100);
}
