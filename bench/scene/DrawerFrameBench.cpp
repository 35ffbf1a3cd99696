// Two 1920 x 1080 frames of the scene drawer through DrawItem against bare GL on the headless
// context (llvmpipe): a full-screen photo (tiled) under fifty antialiased gradient boxes, and
// one item blurred at radius 20 with the Gaussian over a background. Each frame of ours is the
// drawer's own frame nested in an open one (so no present waits for the display's pacing).
// The bare programs use the GL layer's own shaders and conventions and draw the same layers
// with the same blending: the photo's tile textures with the tiles' texture coordinates and
// the layer's sampling of mip-mapped textures (trilinear, anisotropic where GL has it), each
// box as the same ring of sixteen vertices whose outer ring is transparent, and for the blur
// the item drawn into a framebuffer, blurred with a plain two-pass separable Gaussian and
// composited. glFinish ends each frame. Reports the ratios, the GL objects (device textures
// among them) and tile textures made per warm frame (0), and the share of pixels in which the
// bare frame differs from ours.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "bench/device3d/BareQuads.h"
#include "bench/device3d/BenchScreen.h"
#include "bench/scene/BareGaussian.h"
#include "device3d/Screen3D.h"
#include "device3d/TextureTiles.h"
#include "device3d/gl/GLApi.h"
#include "device3d/gl/GLBuiltinShaders.h"
#include "device3d/gl/GLRenderer.h"
#include "device3d/gl/GLState.h"
#include "device3d/gl/GLTexture.h"
#include "imaging/Image.h"
#include "imaging/SysBitmap.h"
#include "scene/DrawItem.h"
#include "scene/DrawParams.h"
#include "scene/Drawer3D.h"
#include "scene/DrawerViews.h"
#include "scene/Scene.h"
#include "scene/TexStore.h"

namespace {
namespace drawerframe_bench {

constexpr int32_t FrameW = 1920, FrameH = 1080, BoxCount = 50;
// The blurred item's blur: radius = blur / 1000 x the view's scale (1 here).
constexpr float ItemBlur = 20000;
constexpr double BlurRadius = 20;

// A draw item that runs a function, with a blur of its own (the Gaussian, mode 1).
class TBenchItem : public TDrawItem {
 public:
  float GetBlur() override { return Blur; }
  void Draw(T3DDrawer* Drawer) override { Body(Drawer); }
  std::function<void(T3DDrawer*)> Body;
  float Blur = 0;
};

// Box I of the fifty: its place, fill mode and two translucent colours.
struct TBenchBox {
  float X, Y, W, H;
  int32_t Mode;
  uint32_t Color1, Color2;
};
TBenchBox BenchBox(int32_t I) {
  const auto U = static_cast<uint32_t>(I);
  return {static_cast<float>(I * 137 % 1700), static_cast<float>(I * 89 % 900), static_cast<float>(120 + I * 31 % 200),
          static_cast<float>(80 + I * 17 % 150), I % 8, 0xA0000000u | (U * 2654435761u >> 8 & 0xFFFFFFu),
          0xE0000000u | (U * 40503u * 977u & 0xFFFFFFu)};
}

struct TFrameScene {
  TRef<TRendererDevice> Device;
  TRef<T3DScreen> Screen;
  TRef<T3DDrawer> Drawer;
  T3DViewInfo View{};
  TRef<TImage> Photo;
  TRef<TBenchItem> PhotoRoot, BlurRoot, Blurred;
  GLuint White = 0;                 // 1 x 1 opaque white: the bare boxes' texture
  GLuint TileSampler = 0;           // how the layer samples mip-mapped tiles
  GLuint ItemTexture[2] = {0, 0};   // the bare blur's item and its half-blurred copy
  GLuint ItemFramebuffer[2] = {0, 0};
};

TRef<TImage> MakePhoto() {
  TRef<TSysBitmap> B = CreateSysBitmap(FrameW, FrameH, PixelFormatA8R8G8B8);
  for (int32_t Y = 0; Y < FrameH; ++Y) {
    auto* Row = reinterpret_cast<uint32_t*>(B->ScanLine(Y));
    for (int32_t X = 0; X < FrameW; ++X)
      Row[X] = 0xFF000000u | (static_cast<uint32_t>(Y * FrameW + X) * 2654435761u >> 8 & 0xFFFFFFu);
  }
  return ImageFromBitmapHook(B.Detach(), true, u"photo");
}

void DrawBenchBox(T3DDrawer* D, const TBenchBox& B, bool Antialias) {
  TDrawBoxParams P = DefaultBoxParams;
  P.AntialiasLeft = P.AntialiasTop = P.AntialiasRight = P.AntialiasBottom = Antialias;
  P.Mode = B.Mode;
  P.Color1 = B.Color1;
  P.Color2 = B.Color2;
  P.Size = {B.W, B.H};
  D->DrawBox({B.X, B.Y, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}, P);
}

// The background under the blurred item, and the item itself.
const TBenchBox BlurBackground{0, 0, FrameW, FrameH, 5, 0xFF203040u, 0xFF80A0C0u};
const TBenchBox BlurredBox{560, 290, 800, 500, 0, 0xFFFF8000u, 0xC00040FFu};

GLuint NewTexture(int32_t W, int32_t H, const void* Pixels) {
  GLuint T = 0;
  glGenTextures(1, &T);
  glBindTexture(GL_TEXTURE_2D, T);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, W, H, 0, GL_BGRA, GL_UNSIGNED_BYTE, Pixels);
  return T;
}

TFrameScene* MakeFrameScene(std::string& Error) {
  if (!benchscreen::StartHeadlessGL(Error)) return nullptr;
  InitializeScene();
  auto* S = new TFrameScene;
  if (!benchscreen::OpenOffscreenScreen(FrameW, FrameH, S->Device, S->Screen, Error)) return nullptr;
  S->View = View2D({0, 0, FrameW, FrameH}, {0, 0});
  S->Drawer = MakeRef<T3DDrawer>(S->Screen.Get());
  S->Drawer->View = S->View;
  S->Drawer->CreateShaders();
  S->Photo = MakePhoto();

  S->PhotoRoot = MakeRef<TBenchItem>();
  S->PhotoRoot->Body = [S](T3DDrawer* D) {
    D->DrawImage(S->Photo.Get(), {0, 0, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}, DefaultImageParams);
    for (int32_t I = 0; I < BoxCount; ++I) DrawBenchBox(D, BenchBox(I), true);
  };
  S->Blurred = MakeRef<TBenchItem>();
  S->Blurred->Blur = ItemBlur;
  S->Blurred->Body = [](T3DDrawer* D) { DrawBenchBox(D, BlurredBox, false); };
  S->BlurRoot = MakeRef<TBenchItem>();
  S->BlurRoot->Body = [S](T3DDrawer* D) {
    DrawBenchBox(D, BlurBackground, false);
    D->DrawItem(S->Blurred.Get(), D->View);
  };

  // The drawer draws images with mip-mapped tiles: trilinear, anisotropic where GL has it.
  glGenSamplers(1, &S->TileSampler);
  glSamplerParameteri(S->TileSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glSamplerParameteri(S->TileSampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glSamplerParameteri(S->TileSampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(S->TileSampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  if (GLHasAnisotropic()) glSamplerParameterf(S->TileSampler, GL_TEXTURE_MAX_ANISOTROPY, 4.0f);
  const uint32_t WhitePixel = 0xFFFFFFFFu;
  S->White = NewTexture(1, 1, &WhitePixel);
  for (int I = 0; I < 2; ++I) {
    S->ItemTexture[I] = NewTexture(FrameW, FrameH, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glGenFramebuffers(1, &S->ItemFramebuffer[I]);
    glBindFramebuffer(GL_FRAMEBUFFER, S->ItemFramebuffer[I]);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, S->ItemTexture[I], 0);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  S->Screen->EndDraw(false);
  return S;
}

TFrameScene* Scene(std::string& Error) {
  static std::string Failure;
  static TFrameScene* S = MakeFrameScene(Failure);
  Error = Failure;
  return S;
}

// Our frame: the drawer's frame for Root nested in an open one.
void DrawerFrame(TFrameScene& S, TBenchItem* Root) {
  S.Screen->BeginDraw();
  S.Drawer->DrawItem(Root, S.View);
  S.Screen->EndDraw(false);
  glFinish();
}

float ClipX(float X) { return 2 * X / FrameW - 1; }
float ClipY(float Y) { return 1 - 2 * Y / FrameH; }

// Vertices of the bare programs: position, texture coordinates and colour, a vec4 each.
struct TBareMesh {
  std::vector<float> V;
  std::vector<uint16_t> Index;
  void Put(float X, float Y, float U, float Vc, const std::array<float, 4>& C) {
    const float Vertex[12] = {ClipX(X), ClipY(Y), 0, 1, U, Vc, 0, 0, C[0], C[1], C[2], C[3]};
    V.insert(V.end(), Vertex, Vertex + 12);
  }
  uint16_t Count() const { return static_cast<uint16_t>(V.size() / 12); }
};

std::array<float, 4> ColorOf(uint32_t Argb) {
  return {((Argb >> 16) & 255) / 255.0f, ((Argb >> 8) & 255) / 255.0f, (Argb & 255) / 255.0f, (Argb >> 24) / 255.0f};
}

// A box as a 4 x 4 grid: the corners with their fill colours, a ring one pixel outside them
// (transparent where the edge is antialiased, else on the corners), nine quads.
void PutBareBox(TBareMesh& M, const TBenchBox& B, bool Antialias) {
  const std::array<uint32_t, 4> C = BoxCornerColors(B.Mode, B.Color1, B.Color2);
  const float O = Antialias ? 1.0f : 0.0f;
  const float Xs[4] = {B.X - O, B.X, B.X + B.W, B.X + B.W + O}, Ys[4] = {B.Y - O, B.Y, B.Y + B.H, B.Y + B.H + O};
  const uint16_t First = M.Count();
  for (int J = 0; J < 4; ++J)
    for (int I = 0; I < 4; ++I) {
      std::array<float, 4> Col = ColorOf(C[(J >= 2 ? 2 : 0) + (I >= 2 ? 1 : 0)]);
      if (Antialias && (I == 0 || I == 3 || J == 0 || J == 3)) Col[3] = 0;
      M.Put(Xs[I], Ys[J], 0.5f, 0.5f, Col);
    }
  for (int J = 0; J < 3; ++J)
    for (int I = 0; I < 3; ++I) {
      const auto At = [&](int X, int Y) { return static_cast<uint16_t>(First + Y * 4 + X); };
      for (uint16_t K : {At(I, J + 1), At(I, J), At(I + 1, J + 1), At(I + 1, J + 1), At(I, J), At(I + 1, J)})
        M.Index.push_back(K);
    }
}

void IdentityMatrix(GLuint Program) {
  const float Mx[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  glUniformMatrix4fv(glGetUniformLocation(Program, "v0"), 1, GL_FALSE, Mx);
}

GLuint ScreenFramebuffer(TFrameScene& S) {
  auto* R = static_cast<TGLRenderer*>(S.Screen->Renderer.Get());
  return R->FramebufferFor(R->OffscreenTexture->Name, 0);
}

void BindBareTexture(GLuint Texture) {
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, Texture);
  glBindSampler(0, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// The screen's pixels (bottom row first).
std::vector<uint8_t> ReadScreen(TFrameScene& S) {
  std::vector<uint8_t> Px(static_cast<size_t>(FrameW) * FrameH * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, ScreenFramebuffer(S));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, FrameW, FrameH, GL_BGRA, GL_UNSIGNED_BYTE, Px.data());
  return Px;
}

// Shows that the bare frame draws what ours does: the share of pixels (in percent) with a
// channel more than 8 apart, once, before timing. Both frames cover the whole screen.
template <class TOurs, class TBare>
void ReportFrameDifference(benchmark::State& State, TFrameScene& S, TOurs&& Ours, TBare&& Bare) {
  GLForgetState();
  Ours();
  const std::vector<uint8_t> A = ReadScreen(S);
  GLForgetState();
  Bare();
  const std::vector<uint8_t> B = ReadScreen(S);
  GLForgetState();
  size_t Off = 0;
  for (size_t I = 0; I < A.size(); I += 4)
    for (size_t C = 0; C < 4; ++C)
      if (std::abs(static_cast<int>(A[I + C]) - static_cast<int>(B[I + C])) > 8) {
        ++Off;
        break;
      }
  State.counters["pixels_apart_percent"] = 100.0 * static_cast<double>(Off) / (static_cast<double>(FrameW) * FrameH);
}

// ---- The photo under fifty boxes ----

struct TBarePhoto {
  barequads::TBareQuads Quads;
  std::vector<GLuint> Tiles;
  int32_t BoxIndexStart = 0;  // in indices
};

TBarePhoto MakeBarePhoto(TFrameScene& S) {
  TBarePhoto B;
  TMultiTexture6* M = GetTiles(S.Drawer->TextureSource.Get(), S.Photo.Get(), {0, 1, 1, false, false});
  TBareMesh Mesh;
  for (TTextureTile* T : M->Tiles) {
    // The tile's texels 1 .. used - 1 cover the image from SrcX + 1 on.
    const float L = static_cast<float>(std::max(T->SrcX + 1, 0)), Tp = static_cast<float>(std::max(T->SrcY + 1, 0));
    const float R = static_cast<float>(std::min(T->SrcX + T->UsedWidth - 1, FrameW));
    const float Bt = static_cast<float>(std::min(T->SrcY + T->UsedHeight - 1, FrameH));
    auto U = [&](float X) { return (X - static_cast<float>(T->SrcX)) / static_cast<float>(T->TexWidth); };
    auto Vc = [&](float Y) { return (Y - static_cast<float>(T->SrcY)) / static_cast<float>(T->TexHeight); };
    const float Xs[6] = {L, L, R, R, L, R}, Ys[6] = {Bt, Tp, Bt, Bt, Tp, Tp};
    for (int I = 0; I < 6; ++I) {
      Mesh.Index.push_back(Mesh.Count());
      Mesh.Put(Xs[I], Ys[I], U(Xs[I]), Vc(Ys[I]), {1, 1, 1, 1});
    }
    B.Tiles.push_back(static_cast<TGLTexture*>(T->Texture.Get())->Name);
  }
  B.BoxIndexStart = static_cast<int32_t>(Mesh.Index.size());
  for (int32_t I = 0; I < BoxCount; ++I) PutBareBox(Mesh, BenchBox(I), true);
  B.Quads = barequads::MakeBareQuads(ShaderVSMatrix, ShaderPSTextureColor, Mesh.V.data(), Mesh.V.size() * 4,
                                     Mesh.Index, IdentityMatrix);
  return B;
}

void BarePhotoFrame(TFrameScene& S, const TBarePhoto& B) {
  glBindFramebuffer(GL_FRAMEBUFFER, ScreenFramebuffer(S));
  glViewport(0, 0, FrameW, FrameH);
  glUseProgram(B.Quads.Program);
  glBindVertexArray(B.Quads.Array);
  glEnable(GL_BLEND);
  glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  for (size_t I = 0; I < B.Tiles.size(); ++I) {
    BindBareTexture(B.Tiles[I]);
    glBindSampler(0, S.TileSampler);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(static_cast<intptr_t>(I * 12)));
  }
  BindBareTexture(S.White);  // unbinds the tiles' sampler
  for (int32_t I = 0; I < BoxCount; ++I)
    glDrawElements(GL_TRIANGLES, 54, GL_UNSIGNED_SHORT,
                   reinterpret_cast<const void*>(static_cast<intptr_t>((B.BoxIndexStart + I * 54) * 2)));
  glFinish();
}

int64_t TileTexturesMade(const TTextureManager6& Manager) {
  int64_t N = 0;
  for (int32_t I = 0; I < Manager.TileManagerCount; ++I)
    N += static_cast<int64_t>(Manager.TileManagers[I]->AllTiles.size());
  return N;
}

void BM_PhotoUnderFiftyBoxesAgainstBareGL(benchmark::State& State) {
  std::string Error;
  TFrameScene* S = Scene(Error);
  if (!S) {
    State.SkipWithError(Error.c_str());
    return;
  }
  DrawerFrame(*S, S->PhotoRoot.Get());  // the photo's tiles made and uploaded
  const TBarePhoto Bare = MakeBarePhoto(*S);
  const TTextureManager6& Manager = *S->Drawer->TextureSource->Manager;
  ReportFrameDifference(State, *S, [&] { DrawerFrame(*S, S->PhotoRoot.Get()); }, [&] { BarePhotoFrame(*S, Bare); });
  const int64_t TilesBefore = TileTexturesMade(Manager);
  int64_t Frames = 0;
  barequads::RunFrameAgainstBare(
      State,
      [&] {
        ++Frames;
        DrawerFrame(*S, S->PhotoRoot.Get());
      },
      [&] { BarePhotoFrame(*S, Bare); });
  State.counters["tile_textures_per_warm_frame"] =
      Frames ? static_cast<double>(TileTexturesMade(Manager) - TilesBefore) / static_cast<double>(Frames) : 0;
  State.counters["tiles"] = static_cast<double>(Bare.Tiles.size());
}
BENCHMARK(BM_PhotoUnderFiftyBoxesAgainstBareGL)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- One item blurred over a background ----


struct TBareBlur {
  barequads::TBareQuads Shapes;    // the background (indices 0 .. 53), the item (54 .. 107)
  barequads::TBareQuads Gaussian;  // one full-frame quad
};

TBareBlur MakeBareBlur() {
  TBareBlur B;
  TBareMesh Shapes;
  PutBareBox(Shapes, BlurBackground, false);
  PutBareBox(Shapes, BlurredBox, false);
  B.Shapes = barequads::MakeBareQuads(ShaderVSMatrix, ShaderPSColor, Shapes.V.data(), Shapes.V.size() * 4,
                                      Shapes.Index, IdentityMatrix);
  // Clip-space corners of the frame; the framebuffer textures are of its size, so 0 ... 1.
  const float Quad[6][12] = {{-1, -1, 0, 1, 0, 0, 0, 0, 1, 1, 1, 1}, {-1, 1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1},
                             {1, -1, 0, 1, 1, 0, 0, 0, 1, 1, 1, 1},  {1, -1, 0, 1, 1, 0, 0, 0, 1, 1, 1, 1},
                             {-1, 1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1},  {1, 1, 0, 1, 1, 1, 0, 0, 1, 1, 1, 1}};
  B.Gaussian = barequads::MakeBareQuads(ShaderVSMatrix, bare_gaussian::BareGaussianShader, Quad, sizeof Quad, {0, 1, 2, 3, 4, 5},
                                        IdentityMatrix);
  return B;
}

void BareGaussianPass(const TBareBlur& B, GLuint Framebuffer, GLuint Texture, const float (&P0)[4]) {
  glBindFramebuffer(GL_FRAMEBUFFER, Framebuffer);
  glUseProgram(B.Gaussian.Program);
  glUniform4fv(glGetUniformLocation(B.Gaussian.Program, "p0"), 1, P0);
  glBindVertexArray(B.Gaussian.Array);
  BindBareTexture(Texture);
  glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
}

void BareBlurFrame(TFrameScene& S, const TBareBlur& B) {
  const GLuint Screen = ScreenFramebuffer(S);
  glViewport(0, 0, FrameW, FrameH);
  glEnable(GL_BLEND);
  glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
  // The background on the frame, the item into its own cleared framebuffer.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(B.Shapes.Program);
  glBindVertexArray(B.Shapes.Array);
  glBindFramebuffer(GL_FRAMEBUFFER, Screen);
  glDrawElements(GL_TRIANGLES, 54, GL_UNSIGNED_SHORT, nullptr);
  glBindFramebuffer(GL_FRAMEBUFFER, S.ItemFramebuffer[0]);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glDrawElements(GL_TRIANGLES, 54, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(static_cast<intptr_t>(54 * 2)));
  // Across into the second framebuffer (replacing), then down onto the frame (premultiplied over).
  const float N = static_cast<float>(std::ceil(BlurRadius)), Sigma = static_cast<float>(BlurRadius / 3);
  glDisable(GL_BLEND);
  BareGaussianPass(B, S.ItemFramebuffer[1], S.ItemTexture[0], {1.0f / FrameW, 0, N, Sigma});
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  BareGaussianPass(B, Screen, S.ItemTexture[1], {0, 1.0f / FrameH, N, Sigma});
  glFinish();
}

void BM_BlurredItemAgainstBareGL(benchmark::State& State) {
  std::string Error;
  TFrameScene* S = Scene(Error);
  if (!S) {
    State.SkipWithError(Error.c_str());
    return;
  }
  const TBareBlur Bare = MakeBareBlur();
  ReportFrameDifference(State, *S, [&] { DrawerFrame(*S, S->BlurRoot.Get()); }, [&] { BareBlurFrame(*S, Bare); });
  barequads::RunFrameAgainstBare(
      State, [&] { DrawerFrame(*S, S->BlurRoot.Get()); }, [&] { BareBlurFrame(*S, Bare); });
}
BENCHMARK(BM_BlurredItemAgainstBareGL)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace drawerframe_bench
}  // namespace
