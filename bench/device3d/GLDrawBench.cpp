// A frame of 200 textured quads on a 1280 x 720 target, drawn the GL layer's way (Apply of
// a drawing state with one 256 x 256 texture, ShaderPSTextureColor, blend kind 1, then six
// indices per quad) against a bare GL program making the same 200 draws with one program,
// one vertex array and the same state bound once. glFinish ends each frame; both run on
// llvmpipe in one process, so with the same LP_NUM_THREADS. Reports the ratio and the GL
// objects the layer made per warm frame (0).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "BareQuads.h"
#include "device3d/gl/GLApi.h"
#include "device3d/gl/GLBuffers.h"
#include "device3d/gl/GLBuiltinShaders.h"
#include "device3d/gl/GLContext.h"
#include "device3d/gl/GLShader.h"
#include "device3d/gl/GLState.h"
#include "device3d/gl/GLThread.h"

namespace {
namespace gldraw_bench {

constexpr int Quads = 200;
constexpr int Width = 1280, Height = 720, TexSide = 256;

const std::u16string Names[] = {u"POSITION", u"TEXCOORD", u"COLOR"};

struct TScene {
  bool Ready = false;
  GLuint Target = 0, Framebuffer = 0, Texture = 0;
  TGLDevice* Device = nullptr;
  TGLParamsList Layout;
  TGLVertexBuffer* Vertices = nullptr;
  TGLIndexBuffer* Indices = nullptr;
  TGLDrawingState* State = nullptr;
  TGLPixelShaderParams* Params = nullptr;
  // The bare program's own objects.
  barequads::TBareQuads Bare;
};

TScene* MakeScene(std::string& Error) {
  // llvmpipe for both sides; the thread count only when the caller gave none.
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  setenv("LP_NUM_THREADS", "4", 0);
  InitializeGL();
  TGLContext* Context = HeadlessGLContext();
  if (!Context || !Context->MakeCurrent()) {
    Error = "no GL context: " + HeadlessGLError();
    return nullptr;
  }
  auto* S = new TScene;
  glGenTextures(1, &S->Target);
  glBindTexture(GL_TEXTURE_2D, S->Target);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, Width, Height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  glGenFramebuffers(1, &S->Framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, S->Framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, S->Target, 0);
  glViewport(0, 0, Width, Height);
  std::vector<uint32_t> Pixels(TexSide * TexSide);
  for (int I = 0; I < TexSide * TexSide; ++I) Pixels[I] = 0x80000000u | static_cast<uint32_t>(I * 2654435761u >> 8);
  glGenTextures(1, &S->Texture);
  glBindTexture(GL_TEXTURE_2D, S->Texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, TexSide, TexSide, 0, GL_BGRA, GL_UNSIGNED_BYTE, Pixels.data());

  // The layer's objects: quads of 256 x 256 pixels spread over the target.
  S->Device = new TGLDevice(Context, Context->Version());
  const TGLParamType Types[] = {glpt_Vector4, glpt_Vector4, glpt_Vector4};
  InitParamsList(S->Layout, Types, Names);
  S->Vertices = new TGLVertexBuffer(S->Device, S->Layout, Quads * 6);
  S->Indices = new TGLIndexBuffer(S->Device, Quads * 6);
  std::vector<TGLVector4> Pos, Tex, Col;
  std::vector<uint16_t> Index;
  for (int Q = 0; Q < Quads; ++Q) {
    const float L = -Width / 2.0f + (Q * 37) % (Width - TexSide), T = Height / 2.0f - (Q * 53) % (Height - TexSide);
    const float Xs[6] = {L, L, L + TexSide, L, L + TexSide, L + TexSide};
    const float Ys[6] = {T, T - TexSide, T - TexSide, T, T - TexSide, T};
    const float Us[6] = {0, 0, 1, 0, 1, 1}, Vs[6] = {0, 1, 1, 0, 1, 0};
    for (int I = 0; I < 6; ++I) {
      Pos.push_back({Xs[I], Ys[I], 0, 1});
      Tex.push_back({Us[I], Vs[I], 0, 0});
      Col.push_back({1, 1, 1, 0.75f});
      Index.push_back(static_cast<uint16_t>(Q * 6 + I));
    }
  }
  S->Vertices->Map();
  S->Vertices->SetVectors(0, 0, Pos, INT32_MAX);
  S->Vertices->SetVectors(0, 1, Tex, INT32_MAX);
  S->Vertices->SetVectors(0, 2, Col, INT32_MAX);
  S->Vertices->Unmap();
  S->Indices->Map();
  S->Indices->SetIndices(0, Index, INT32_MAX);
  S->Indices->Unmap();
  TGLParamsList VL;
  const TGLParamType VT[] = {glpt_Vector4};
  InitParamsList(VL, VT);
  auto* Viewport = new TGLConstantBuffer(S->Device, VL);
  Viewport->Map();
  Viewport->SetVector4(0, GLVector4(Width, Height, 1, 0));
  Viewport->Unmap();
  TShadersCode Code;
  ShadersCodeFromBytes(Code, ShaderPSTextureColor, ShaderVSViewport);
  TGLConstantBuffer* VS[] = {Viewport};
  S->State = CreateDrawingState(S->Device, Code, S->Layout, VS, {}).Detach();
  TShaderTextureParam P;
  P.Texture = S->Texture;
  P.Target = GL_TEXTURE_2D;
  P.Filtering = true;
  P.AddressU = P.AddressV = 1;
  S->Params = new TGLPixelShaderParams(S->Device, 1, {&P, 1});
  if (!S->State || !S->State->Valid()) {
    Error = "the layer's drawing state could not be made";
    return nullptr;
  }

  // The bare program: the same sources, attributes and uniforms, bound once per frame.
  std::vector<TGLVector4> Interleaved;
  for (std::size_t I = 0; I < Pos.size(); ++I) {
    Interleaved.push_back(Pos[I]);
    Interleaved.push_back(Tex[I]);
    Interleaved.push_back(Col[I]);
  }
  S->Bare = barequads::MakeBareQuads(ShaderVSViewport, ShaderPSTextureColor, Interleaved.data(),
                                     Interleaved.size() * sizeof(TGLVector4), Index, [](GLuint Program) {
                                       glUniform4f(glGetUniformLocation(Program, "v0"), Width, Height, 1, 0);
                                     });
  S->Ready = true;
  return S;
}

void LayerFrame(TScene& S) {
  glBindFramebuffer(GL_FRAMEBUFFER, S.Framebuffer);
  for (int Q = 0; Q < Quads; ++Q) {
    S.State->Apply(S.Params);
    S.Vertices->Bind();
    S.Indices->Bind();
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(static_cast<intptr_t>(Q * 12)));
  }
  glFinish();
}

void BareFrame(TScene& S) { barequads::DrawBareQuads(S.Bare, S.Framebuffer, S.Texture, Quads); }

void BM_LayerFrameAgainstBareGL(benchmark::State& State) {
  static std::string Error;
  static TScene* Scene = MakeScene(Error);
  if (!Scene) {
    State.SkipWithError(Error.c_str());
    return;
  }
  // The warm-up frame makes what the layer makes once (vertex array, sampler).
  barequads::RunFrameAgainstBare(State, [&] { LayerFrame(*Scene); }, [&] { BareFrame(*Scene); });
}
BENCHMARK(BM_LayerFrameAgainstBareGL)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace gldraw_bench
}  // namespace
