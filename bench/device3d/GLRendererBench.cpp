// The renderer's way of drawing against bare GL on the headless context (llvmpipe):
//  - a frame of 200 textured 256 x 256 quads on a 1280 x 720 offscreen renderer, each drawn
//    as the 3D screen draws (SetVertices, SetPrimitives, DrawPrimitives with one texture,
//    ShaderPSTextureColor, blend kind 1), against one bare program making the same 200 draws
//    with the same texture, blending and sizes from a static buffer; glFinish ends each
//    frame. Reports the ratio and the GL objects made per warm frame (0).
//  - ReadPixels of a 1920 x 1080 back buffer against a bare glReadPixels of the same
//    framebuffer into a buffer of the same size.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../support/RunAgainst.h"
#include "BareQuads.h"
#include "BenchScreen.h"
#include "device3d/DrawDevice.h"
#include "device3d/DrawOperator.h"
#include "device3d/Engine3D.h"
#include "device3d/VertexList3D.h"
#include "device3d/gl/GLApi.h"
#include "device3d/gl/GLBuiltinShaders.h"
#include "device3d/gl/GLContext.h"
#include "device3d/gl/GLEngine.h"
#include "device3d/gl/GLRenderer.h"
#include "device3d/gl/GLState.h"
#include "device3d/gl/GLTexture.h"
#include "device3d/gl/GLThread.h"
#include "imaging/Imaging.h"
#include "imaging/SysBitmap.h"

namespace {
namespace glrenderer_bench {

// Builds one scene that holds the renderer's objects and a bare program fed with the same corners,
// then times the two sides against each other. MakeRendererScene works out the quads once and
// stores them twice, as vertex structures for the renderer and as packed floats in a GL buffer.
// RendererFrame sends the former through one small vertex list, while BareFrame draws the latter
// into the same renderer's framebuffer. The renderer has to draw first, because the bare frame
// sets no viewport of its own.
constexpr int Quads = 200, TexSide = 256;

bool StartGL(std::string& Error) { return benchscreen::StartHeadlessGL(Error); }

struct TRendererScene {
  TRef<T3DEngine> Engine;
  TRef<TRendererDevice> Device;
  TRef<T3DRenderer> Renderer;
  TRef<T3DTexture> Texture;
  TRef<TDrawOperator> Op;
  TRef<T3DVertexList> List;
  // Positions are already in clip space. Quad Q owns elements Q * 6 to Q * 6 + 5, and its two
  // triangles repeat their shared corners.
  std::vector<TVertexParams> Vertices;  // six per quad
  barequads::TBareQuads Bare;
};

// Returns null with Error set when GL cannot start or the texture cannot be made. Width and Height
// must be greater than TexSide, since quad positions are taken modulo the difference.
TRendererScene* MakeRendererScene(int32_t Width, int32_t Height, std::string& Error) {
  if (!StartGL(Error)) return nullptr;
  auto* S = new TRendererScene;
  S->Engine = Create3DEngine();
  S->Device = S->Engine->CreateOffscreenDevice(static_cast<uint32_t>(Width), static_cast<uint32_t>(Height));
  S->Renderer = S->Engine->CreateRenderer(S->Device.Get(), {});
  S->Texture = S->Renderer->CreateTexture(tkColor, {TexSide, TexSide}, {TexSide, TexSide}, false);
  if (!S->Texture) {
    Error = "the renderer has no device objects";
    return nullptr;
  }
  S->Texture->SetFiltering(tfLinear);
  S->Texture->SetAddressMode(amClamp, amClamp);
  TRef<TBitmap> B = S->Texture->GetSurface(0)->LockRect({0, 0, TexSide, TexSide}, 0);
  auto* Rows = static_cast<TSysBitmap*>(B.Get());
  // Rows are reached through ScanLine, so nothing here relies on the bitmap's stride or row order.
  // The product wraps at 32 bits and the shift leaves 24, so alpha stays 0x80: pixel 1 becomes
  // 0x809E3779.
  for (int32_t Y = 0; Y < TexSide; ++Y) {
    auto* Row = reinterpret_cast<uint32_t*>(Rows->ScanLine(Y));
    for (int32_t X = 0; X < TexSide; ++X)
      Row[X] = 0x80000000u | (static_cast<uint32_t>(Y * TexSide + X) * 2654435761u >> 8);
  }
  S->Texture->GetSurface(0)->UnlockRect(B);
  S->Op = S->Renderer->CreateDrawOperator(TByteString::FromString(ShaderPSTextureColor), bkPremultiplied, 0);
  S->List = S->Renderer->CreateVertexList(6, 0, 0);
  std::vector<float> Interleaved;
  std::vector<uint16_t> Index;
  for (int Q = 0; Q < Quads; ++Q) {
    // The modulo keeps the quad wholly inside the target. At 1280 x 720, quad 30 gets L = 1110 %
    // 1024 = 86 and T = 1590 % 464 = 198.
    const float L = static_cast<float>((Q * 37) % (Width - TexSide)), T = static_cast<float>((Q * 53) % (Height - TexSide));
    const float Xs[6] = {L, L, L + TexSide, L, L + TexSide, L + TexSide};
    const float Ys[6] = {T, T + TexSide, T + TexSide, T, T + TexSide, T};
    const float Us[6] = {0, 0, 1, 0, 1, 1}, Vs[6] = {0, 1, 1, 0, 1, 0};
    for (int I = 0; I < 6; ++I) {
      TVertexParams P{};
      // Pixels become clip coordinates, with Y turned over because it grows downwards here and
      // upwards in GL. At 1280 x 720, pixel (37, 53) becomes about (-0.942, 0.853).
      P.X = 2 * Xs[I] / static_cast<float>(Width) - 1;
      P.Y = 1 - 2 * Ys[I] / static_cast<float>(Height);
      P.Tex[0] = {Us[I], Vs[I]};
      P.Color = 0xBFFFFFFF;
      S->Vertices.push_back(P);
      // Twelve floats fill the 48-byte stride that MakeBareQuads sets up. Alpha repeats the 0xBF
      // of the packed colour, 191 / 255 or about 0.749, so both sides start from the same value.
      const float Vertex[12] = {P.X, P.Y, 0, 1, Us[I], Vs[I], 0, 0, 1, 1, 1, 0xBF / 255.0f};
      Interleaved.insert(Interleaved.end(), Vertex, Vertex + 12);
      // The highest index is 200 * 6 - 1 = 1199. More than 10922 quads would overflow 16 bits and
      // wrap.
      Index.push_back(static_cast<uint16_t>(Q * 6 + I));
    }
  }
  // The bare program: the same sources with the identity transform, bound once per frame.
  S->Bare = barequads::MakeBareQuads(ShaderVSMatrix, ShaderPSTextureColor, Interleaved.data(), Interleaved.size() * 4,
                                     Index, [](GLuint Program) {
                                       // The positions need no further transform. An identity
                                       // matrix also reads the same by rows or by columns, so the
                                       // transpose argument has no effect.
                                       const float Identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
                                       glUniformMatrix4fv(glGetUniformLocation(Program, "v0"), 1, GL_FALSE, Identity);
                                     });
  return S;
}

void RendererFrame(TRendererScene& S) {
  T3DTexture* Tex[] = {S.Texture.Get()};
  S.Renderer->BeginScene();
  for (int Q = 0; Q < Quads; ++Q) {
    // The one list is refilled for each quad: six vertices are taken from Q * 6 onwards and placed
    // at its start, then drawn as two triangles.
    S.List->SetVertices(0, S.Vertices, Q * 6, 6);
    S.List->SetPrimitives(0, 2, pkTriangleList);
    S.Renderer->DrawPrimitives(Tex, 1, S.List.Get(), S.Op.Get());
  }
  glFinish();
}

void BareFrame(TRendererScene& S) {
  auto* R = static_cast<TGLRenderer*>(S.Renderer.Get());
  // Asking the renderer for the framebuffer of its own offscreen texture makes both sides fill the
  // same pixels.
  barequads::DrawBareQuads(S.Bare, R->FramebufferFor(R->OffscreenTexture->Name, 0),
                           static_cast<TGLTexture*>(S.Texture.Get())->Name, Quads);
}

void BM_RendererFrameAgainstBareGL(benchmark::State& State) {
  static std::string Error;
  // Built on the first call and kept, as the library may call this function several times. After a
  // failure the null pointer and the message stay, so later calls skip too.
  static TRendererScene* Scene = MakeRendererScene(1280, 720, Error);
  if (!Scene) {
    State.SkipWithError(Error.c_str());
    return;
  }
  barequads::RunFrameAgainstBare(State, [&] { RendererFrame(*Scene); }, [&] { BareFrame(*Scene); });
}
BENCHMARK(BM_RendererFrameAgainstBareGL)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ReadPixelsAgainstBareGL(benchmark::State& State) {
  static std::string Error;
  static TRendererScene* Scene = MakeRendererScene(1920, 1080, Error);
  if (!Scene) {
    State.SkipWithError(Error.c_str());
    return;
  }
  auto* R = static_cast<TGLRenderer*>(Scene->Renderer.Get());
  // One frame drawn ahead of the timing gives the back buffer real content; the timed part only
  // reads.
  RendererFrame(*Scene);
  T3DSurface* Back = nullptr;
  R->GetBackBuffer(Back);
  // Into is declared before Wrap and so is destroyed after it, which matters because Wrap is built
  // over a raw pointer to it.
  TRef<TDirectBitmap> Into = TRef<TDirectBitmap>(new TDirectBitmap(1920, 1080, PixelFormatA8R8G8B8));
  TRef<TSysDirectWrapper> Wrap(new TSysDirectWrapper(Into.Get(), false));
  // A row takes 1920 * 4 = 7680 bytes, a multiple of 8, so no pack alignment adds padding and the
  // buffer fits the image exactly.
  std::vector<uint8_t> Bare(1920u * 1080u * 4u);
  const GLuint Fbo = R->FramebufferFor(R->OffscreenTexture->Name, 0);
  RunAgainst(
      State, [] {}, [&] { benchmark::DoNotOptimize(Back->ReadPixels(Wrap.Get())); },
      [&] {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, Fbo);
        glReadPixels(0, 0, 1920, 1080, GL_BGRA, GL_UNSIGNED_BYTE, Bare.data());
        benchmark::DoNotOptimize(Bare.data());
      });
}
BENCHMARK(BM_ReadPixelsAgainstBareGL)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace glrenderer_bench
}  // namespace
