// The 3D screen's quad drawing against bare GL on the headless context (llvmpipe): a frame of
// 200 DrawTexture quads (a 256 x 256 texture, blended) and 50 antialiased boxes (all four
// edges, 18 triangles each) on a 1280 x 720 screen bound to an offscreen device, against one
// bare program per kind making one draw per quad or box with the same triangle counts, the same
// texture and blending; glFinish ends each frame. Reports the ratio and the GL objects made
// per warm frame (0).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "BareQuads.h"
#include "BenchScreen.h"
#include "device3d/CustomTexture.h"
#include "device3d/Screen3D.h"
#include "device3d/gl/GLApi.h"
#include "device3d/gl/GLBuiltinShaders.h"
#include "device3d/gl/GLContext.h"
#include "device3d/gl/GLEngine.h"
#include "device3d/gl/GLRenderer.h"
#include "device3d/gl/GLTexture.h"
#include "device3d/gl/GLThread.h"
#include "imaging/Imaging.h"
#include "imaging/SysBitmap.h"

namespace {
namespace screenquads_bench {

// Draws the same layout of textured quads and soft-edged boxes through the 3D screen and through
// two bare programs. MakeScreenScene prepares the boxes once and keeps them for ScreenFrame, and
// also turns their grid points into the bare vertices, so both sides share one geometry.
// ScreenFrame works out the textured quads again from the same formula, which must therefore match
// in both places. BareFrame borrows the screen's framebuffer and texture, so a screen frame has to
// come before it.
constexpr int Quads = 200, Boxes = 50, TexSide = 256, ScreenW = 1280, ScreenH = 720, BoxSide = 60;

class TNoiseTexture : public TCustomTexture {
 public:
  explicit TNoiseTexture(T3DScreen* S) : TCustomTexture(S) {}
  // The cast requires a TSysBitmap. Pixels are numbered with TexSide rather than the bitmap's
  // width, so the numbers run without gaps or repeats at a width of 256.
  void FillLevel(TBitmap& Bitmap) override {
    auto& B = static_cast<TSysBitmap&>(Bitmap);
    for (int32_t Y = 0; Y < B.Height(); ++Y) {
      auto* Row = reinterpret_cast<uint32_t*>(B.ScanLine(Y));
      for (int32_t X = 0; X < B.Width(); ++X)
        Row[X] = 0x80000000u | (static_cast<uint32_t>(Y * TexSide + X) * 2654435761u >> 8);
    }
  }
};

struct TScreenScene {
  TRef<TRendererDevice> Device;
  TRef<T3DScreen> Screen;
  TRef<TNoiseTexture> Texture;
  std::vector<TAntialiasQuad> BoxQuads;
  barequads::TBareQuads BareTextured, BareBoxes;
};

// Screen pixels to clip space: X 0, 640 and 1280 give -1, 0 and 1, while Y 0 and 720 give 1 and -1
// because GL's Y points up.
float ClipX(float X) { return 2 * X / ScreenW - 1; }
float ClipY(float Y) { return 1 - 2 * Y / ScreenH; }

// Returns null with Error set when GL or the screen cannot start. OpenOffscreenScreen leaves a
// frame begun, and the boxes are prepared inside it.
TScreenScene* MakeScreenScene(std::string& Error) {
  if (!benchscreen::StartHeadlessGL(Error)) return nullptr;
  auto* S = new TScreenScene;
  if (!benchscreen::OpenOffscreenScreen(ScreenW, ScreenH, S->Device, S->Screen, Error)) return nullptr;
  S->Texture = TRef<TNoiseTexture>(new TNoiseTexture(S->Screen.Get()));
  S->Texture->SetSize({TexSide, TexSide});
  std::vector<float> Tex, Box;
  std::vector<uint16_t> TexIndex, BoxIndex;
  // Appends one 48-byte vertex: position, texture coordinates, then white with alpha A. The colour
  // is not multiplied by A, which decides the blending the boxes need.
  auto Put = [](std::vector<float>& Out, float X, float Y, float U, float V, float A) {
    const float Vertex[12] = {ClipX(X), ClipY(Y), 0, 1, U, V, 0, 0, 1, 1, 1, A};
    Out.insert(Out.end(), Vertex, Vertex + 12);
  };
  for (int Q = 0; Q < Quads; ++Q) {
    const float L = static_cast<float>((Q * 37) % (ScreenW - TexSide)), T = static_cast<float>((Q * 53) % (ScreenH - TexSide));
    const float Xs[6] = {L, L, L + TexSide, L + TexSide, L, L + TexSide};
    const float Ys[6] = {T + TexSide, T, T + TexSide, T + TexSide, T, T};
    for (int I = 0; I < 6; ++I) {
      Put(Tex, Xs[I], Ys[I], (Xs[I] - L) / TexSide, (Ys[I] - T) / TexSide, 1);
      // The size is read before the push, so indices simply count up from 0. The boxes do the same
      // and end at 50 * 54 - 1 = 2699, within 16 bits.
      TexIndex.push_back(static_cast<uint16_t>(TexIndex.size()));
    }
  }
  T3DBasis Plane;
  for (int B = 0; B < Boxes; ++B) {
    // Box positions start at 1 and leave at least two pixels on the far sides: L is at most 1218,
    // so the right edge is at most 1278. Box 13 gets L = 1261 % 1218 + 1 = 44.
    const float L = static_cast<float>((B * 97) % (ScreenW - BoxSide - 2) + 1), T = static_cast<float>((B * 71) % (ScreenH - BoxSide - 2) + 1);
    Basis3DInit(Plane, {L, T, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    TAntialiasQuad AQ;
    S->Screen->PrepareAntialiasedQuad(AQ, Plane, {0, 0}, {ScreenW / 2.0f, ScreenH / 2.0f, -1000}, {0, 0, BoxSide, BoxSide}, 15);
    S->BoxQuads.push_back(AQ);
    // The bare box: the same 3 x 3 cells of the 4 x 4 grid, 18 triangles.
    for (int Cy = 0; Cy < 3; ++Cy)
      for (int Cx = 0; Cx < 3; ++Cx) {
        // Each pair is a column and row step from the cell's first grid point; the six make two
        // triangles sharing a diagonal.
        const int Corner[6][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 1}, {0, 0}, {1, 0}};
        for (const auto& C : Corner) {
          const T3DPoint& P = AQ.Points[(Cy + C[1]) * 4 + Cx + C[0]];
          // Only the four inner grid points (5, 6, 9 and 10) are opaque, so alpha fades to 0
          // across the border cells. For Cx = 2, Cy = 0, the step {0, 1} reaches point 6 with
          // alpha 1 and {1, 1} reaches point 7 with alpha 0.
          Put(Box, P.X, P.Y, 0, 0, (Cy + C[1] == 1 || Cy + C[1] == 2) && (Cx + C[0] == 1 || Cx + C[0] == 2) ? 1 : 0);
          BoxIndex.push_back(static_cast<uint16_t>(BoxIndex.size()));
        }
      }
  }
  auto Identity = [](GLuint Program) {
    const float M[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    glUniformMatrix4fv(glGetUniformLocation(Program, "v0"), 1, GL_FALSE, M);
  };
  S->BareTextured =
      barequads::MakeBareQuads(ShaderVSMatrix, ShaderPSTextureColor, Tex.data(), Tex.size() * 4, TexIndex, Identity);
  S->BareBoxes = barequads::MakeBareQuads(ShaderVSMatrix, ShaderPSColor, Box.data(), Box.size() * 4, BoxIndex, Identity);
  // Closes the frame begun by OpenOffscreenScreen, since ScreenFrame begins its own.
  S->Screen->EndDraw(false);
  return S;
}

void ScreenFrame(TScreenScene& S) {
  T3DScreen& Scr = *S.Screen;
  Scr.BeginDraw();
  for (int Q = 0; Q < Quads; ++Q) {
    // Must stay equal to the formula in MakeScreenScene, or the two sides would cover different
    // pixels.
    const float L = static_cast<float>((Q * 37) % (ScreenW - TexSide)), T = static_cast<float>((Q * 53) % (ScreenH - TexSide));
    Scr.DrawTexture(S.Texture.Get(), {L, T, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, TexSide, TexSide});
  }
  // The boxes were prepared with the scene, so the timed frame includes drawing them but not
  // PrepareAntialiasedQuad.
  for (const TAntialiasQuad& Q : S.BoxQuads)
    Scr.DrawAntialiasedQuad({}, 0, Q, 0xFFFFFFFFu, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 15);
  Scr.EndDraw(false);
  glFinish();
}

void BareFrame(TScreenScene& S) {
  auto* R = static_cast<TGLRenderer*>(S.Screen->Renderer.Get());
  const GLuint Fbo = R->FramebufferFor(R->OffscreenTexture->Name, 0);
  const GLuint Name = static_cast<TGLTexture*>(S.Texture->Texture.Get())->Name;
  barequads::DrawBareQuads(S.BareTextured, Fbo, Name, Quads);
  // Framebuffer, enabled blending and the other bindings carry over from DrawBareQuads; only the
  // program, vertex array and blend factors change.
  glUseProgram(S.BareBoxes.Program);
  glBindVertexArray(S.BareBoxes.Array);
  // Box vertices stay white even at alpha 0, so the source has to be weighted by its alpha. With
  // GL_ONE the transparent rim would add full white.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // A box is 9 cells of 2 triangles, or 54 indices, and at two bytes each the next box starts 108
  // bytes on.
  for (int B = 0; B < Boxes; ++B)
    glDrawElements(GL_TRIANGLES, 54, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(static_cast<intptr_t>(B * 108)));
  glFinish();
}

void BM_ScreenQuadsAgainstBareGL(benchmark::State& State) {
  static std::string Error;
  static TScreenScene* Scene = MakeScreenScene(Error);
  if (!Scene) {
    State.SkipWithError(Error.c_str());
    return;
  }
  barequads::RunFrameAgainstBare(State, [&] { ScreenFrame(*Scene); }, [&] { BareFrame(*Scene); });
}
BENCHMARK(BM_ScreenQuadsAgainstBareGL)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace screenquads_bench
}  // namespace
