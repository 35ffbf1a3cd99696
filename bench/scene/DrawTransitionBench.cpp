// Transition frames of 1920 x 1080 drawn by the scene drawer between two full-screen photo
// slides, on the headless context (llvmpipe), against bare GL drawing the same layers: the
// cross-fade at half time against two textured full-screen quads, the straight page roll at
// half time against the outgoing quad and the roll's own triangles, and the card turning over
// (its first half, which shows the outgoing slide) against the card's own triangles, computed
// beforehand. The bare program uses the program's vertex shader and shader conventions;
// glFinish ends each frame. Reports the ratio, the GL objects made per warm frame (0) and the
// GL calls of one frame of each side.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/device3d/BareQuads.h"
#include "bench/device3d/BenchScreen.h"
#include "bench/support/GLCallCount.h"
#include "device3d/CustomTexture.h"
#include "device3d/Screen3D.h"
#include "device3d/gl/GLApi.h"
#include "device3d/gl/GLBuiltinShaders.h"
#include "device3d/gl/GLRenderer.h"
#include "device3d/gl/GLTexture.h"
#include "imaging/SysBitmap.h"
#include "scene/DrawItem.h"
#include "scene/Drawer3D.h"
#include "scene/DrawerViews.h"
#include "scene/Scene.h"
#include "scene/transitions/TransitionFactory.h"
#include "scene/transitions/TriController.h"
#include "show/VykFilter.h"

namespace {
namespace drawtransition_bench {

constexpr int SlideW = 1920, SlideH = 1080;

// A photograph-like image: smooth colour fields with fine grain, opaque.
class TPhotoTexture : public TCustomTexture {
 public:
  TPhotoTexture(T3DScreen* S, uint32_t Seed) : TCustomTexture(S), FSeed(Seed) {}
  void FillLevel(TBitmap& Bitmap) override {
    auto& B = static_cast<TSysBitmap&>(Bitmap);
    for (int32_t Y = 0; Y < B.Height(); ++Y) {
      auto* Row = reinterpret_cast<uint32_t*>(B.ScanLine(Y));
      for (int32_t X = 0; X < B.Width(); ++X) {
        const uint32_t Grain = (static_cast<uint32_t>(Y * SlideW + X) * 2654435761u + FSeed) >> 27;
        const uint32_t R = (X * 255 / SlideW + Grain) & 255, G = (Y * 255 / SlideH + Grain) & 255,
                       Bl = ((X + Y + FSeed) / 12 + Grain) & 255;
        Row[X] = 0xFF000000u | R << 16 | G << 8 | Bl;
      }
    }
  }

 private:
  uint32_t FSeed;
};

// A full-screen slide showing its photograph.
class TPhotoSlide : public TDrawItem {
 public:
  explicit TPhotoSlide(TPhotoTexture* T) : Photo(T) {}
  void Draw(T3DDrawer* Drawer) override {
    Drawer->Screen->DrawTexture(Photo, {0, 0, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, SlideW, SlideH});
  }
  TPhotoTexture* Photo;
};

// The viewer's root item during a transition.
class TTransitionRoot : public TDrawItem {
 public:
  void Draw(T3DDrawer* Drawer) override {
    Drawer->DrawTransition(Out, In, Holder, Drawer->View, {SlideW, SlideH});
  }
  TDrawItem* Out = nullptr;
  TDrawItem* In = nullptr;
  TVykFilter* Holder = nullptr;
};

// A texel times the vertex colour.
const char BareTextured[] =
    "#version 330 core\n"
    "in vec4 vTexCoord;\n"
    "in vec4 vColor;\n"
    "uniform sampler2D Texture0;\n"
    "layout(location = 0) out vec4 Target0;\n"
    "void main() { Target0 = texture(Texture0, vTexCoord.xy) * vColor; }\n";

// One bare vertex: position, texture coordinates, colour (a vec4 each).
struct TBareVertex {
  float P[4], T[4], C[4];
};

// Records the triangles a filter draws, as bare vertices in clip space sampling a texture of
// TexW x TexH.
class TBareTile : public TEffTile {
 public:
  TBareTile(TEffController* C, const TRect& R, TPoint I, std::vector<TBareVertex>* Out, float TexW, float TexH)
      : TEffTile(C, R, I), FOut(Out), FTexW(TexW), FTexH(TexH) {}
  void BeginDraw(bool, bool AltShader) override { FAlt = AltShader; }
  void AddTriangle(TTriangle V) override {
    for (const TPointInfo& P : V) Add(P.X, P.Y, P.X, P.Y, 1, P.Alpha / 255);
  }
  void AddColoredTriangle(TTriangle V, TTriangleColors C) override {
    for (int I = 0; I < 3; ++I) Add(V[I].X, V[I].Y, 0, 0, C[I].R / 255.0f, C[I].A / 255.0f);
  }
  void AddTexturedTriangle(TTriangle Src, TTriangle Dst) override {
    for (int I = 0; I < 3; ++I) Add(Dst[I].X, Dst[I].Y, Src[I].X, Src[I].Y, FAlt ? Src[I].Alpha / 255 : 1, 1);
  }
  void AddColoredTriangle3D(T3DTriangle P, TTriangleColors C) override {
    for (int I = 0; I < 3; ++I) Add(P[I].X, P[I].Y, 0, 0, C[I].R / 255.0f, C[I].A / 255.0f);
  }
  void AddTexturedTriangle3D(TTriangle Src, T3DTriangle Dst) override {
    for (int I = 0; I < 3; ++I) Add(Dst[I].X, Dst[I].Y, Src[I].X, Src[I].Y, FAlt ? Src[I].Alpha / 255 : 1, 1);
  }
  void EndDraw() override {}

 private:
  void Add(float X, float Y, float U, float V, float Grey, float A) {
    FOut->push_back({{2 * X / SlideW - 1, 2 * Y / SlideH - 1, 0, 1}, {U / FTexW, V / FTexH, 0, 0}, {Grey * A, Grey * A, Grey * A, A}});
  }
  std::vector<TBareVertex>* FOut;
  float FTexW, FTexH;
  bool FAlt = false;
};

class TBareController : public TEffController {
 public:
  TBareController(std::vector<TBareVertex>* Out, float TexW, float TexH) : FOut(Out), FTexW(TexW), FTexH(TexH) {}
  TRef<TEffTile> CreateTile(const TRect& R, TPoint I) override {
    return TRef<TEffTile>(new TBareTile(this, R, I, FOut, FTexW, FTexH));
  }
  void GetClipRect(TRect& R) override { R = {0, 0, SlideW, SlideH}; }

 private:
  std::vector<TBareVertex>* FOut;
  float FTexW, FTexH;
};

// Two full-screen quads' vertices: the outgoing one opaque, the incoming one at Alpha.
std::vector<TBareVertex> FullQuad(float TexW, float TexH, float Alpha) {
  const float U = SlideW / TexW, V = SlideH / TexH, A = Alpha;
  return {{{-1, -1, 0, 1}, {0, 0, 0, 0}, {A, A, A, A}}, {{-1, 1, 0, 1}, {0, V, 0, 0}, {A, A, A, A}},
          {{1, -1, 0, 1}, {U, 0, 0, 0}, {A, A, A, A}},  {{1, -1, 0, 1}, {U, 0, 0, 0}, {A, A, A, A}},
          {{-1, 1, 0, 1}, {0, V, 0, 0}, {A, A, A, A}},  {{1, 1, 0, 1}, {U, V, 0, 0}, {A, A, A, A}}};
}

struct TTransitionScene {
  TRef<TRendererDevice> Device;
  TRef<T3DScreen> Screen;
  TRef<T3DDrawer> Drawer;
  TRef<TPhotoTexture> OutPhoto, InPhoto;
  TRef<TPhotoSlide> Out, In;
  T3DViewInfo View{};
};

TTransitionScene* MakeTransitionScene(std::string& Error) {
  if (!benchscreen::StartHeadlessGL(Error)) return nullptr;
  InitializeScene();
  auto* S = new TTransitionScene;
  if (!benchscreen::OpenOffscreenScreen(SlideW, SlideH, S->Device, S->Screen, Error)) return nullptr;
  S->View = View2D({0, 0, SlideW, SlideH}, {0, 0});
  S->Drawer = TRef<T3DDrawer>(new T3DDrawer(S->Screen.Get()));
  S->Drawer->View = S->View;
  S->Drawer->CaptureMode = true;  // frames end without presenting
  S->Drawer->CreateShaders();
  for (auto* P : {&S->OutPhoto, &S->InPhoto}) {
    *P = TRef<TPhotoTexture>(new TPhotoTexture(S->Screen.Get(), P == &S->OutPhoto ? 1 : 2));
    (*P)->SetSize({SlideW, SlideH});
    (*P)->SetPremultiplied(true);
    (*P)->Prepare();
  }
  S->Out = TRef<TPhotoSlide>(new TPhotoSlide(S->OutPhoto.Get()));
  S->In = TRef<TPhotoSlide>(new TPhotoSlide(S->InPhoto.Get()));
  S->Screen->EndDraw(false);
  return S;
}

TTransitionScene* Scene(std::string& Error) {
  static std::string Failure;
  static TTransitionScene* S = MakeTransitionScene(Failure);
  Error = Failure;
  return S;
}

GLuint TextureName(TCustomTexture* T) { return static_cast<TGLTexture*>(T->Texture.Get())->Name; }

GLuint ScreenFramebuffer(TTransitionScene& S) {
  auto* R = static_cast<TGLRenderer*>(S.Screen->Renderer.Get());
  return R->FramebufferFor(R->OffscreenTexture->Name, 0);
}

// The bare layers: Count vertices of Q from First, sampling Texture, into the screen.
void BareLayer(const barequads::TBareQuads& Q, GLuint Framebuffer, GLuint Texture, int First, int Count) {
  barequads::BindBareQuads(Q, Framebuffer, Texture);
  glViewport(0, 0, SlideW, SlideH);
  glDrawArrays(GL_TRIANGLES, First, Count);
}

// The transition of Effect at Time (of 2 s), ours against the bare layers: the outgoing quad
// (unless the filter shows one slide alone), then the slide the filter shows through its
// triangles (recorded from a filter of its own).
void RunTransition(benchmark::State& State, TRef<TVykEffect> Effect, double Time, bool OneSlide) {
  std::string Error;
  TTransitionScene* S = Scene(Error);
  if (!S) {
    State.SkipWithError(Error.c_str());
    return;
  }
  TRef<TVykFilter> Holder(new TVykFilter);
  Holder->Effect = Effect;
  Holder->Duration = 2;
  Holder->Time = Time;
  Holder->Smoothness = 0.05f;
  TRef<TTransitionRoot> Root(new TTransitionRoot);
  Root->Out = S->Out.Get();
  Root->In = S->In.Get();
  Root->Holder = Holder.Get();

  const float TexW = static_cast<float>(S->InPhoto->TexWidth), TexH = static_cast<float>(S->InPhoto->TexHeight);
  std::vector<TBareVertex> Vertices = OneSlide ? std::vector<TBareVertex>{} : FullQuad(TexW, TexH, 1);
  const int Layer = static_cast<int>(Vertices.size());
  TRef<TDrawFilter> F = CreateTransitionFilter({0, 0, SlideW, SlideH}, Effect.Get(), 2, 0.05, S->In.Get());
  F->OutRect = {0, 0, SlideW, SlideH};
  F->SetTime(static_cast<float>(Time));
  TRef<TBareController> Controller(new TBareController(&Vertices, TexW, TexH));
  const std::vector<float> XB{0, SlideW}, YB{0, SlideH};
  Controller->SetGrid(XB, YB);
  F->Draw(Controller.Get());
  const int Triangles = static_cast<int>(Vertices.size()) - Layer;
  std::vector<uint16_t> NoIndex{0};
  auto Identity = [](GLuint Program) {
    const float M[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    glUniformMatrix4fv(glGetUniformLocation(Program, "v0"), 1, GL_FALSE, M);
  };
  const barequads::TBareQuads Bare = barequads::MakeBareQuads(
      ShaderVSMatrix, BareTextured, Vertices.data(), Vertices.size() * sizeof(TBareVertex), NoIndex, Identity);
  const GLuint Framebuffer = ScreenFramebuffer(*S), OutName = TextureName(S->OutPhoto.Get()),
               InName = TextureName(S->InPhoto.Get());
  // The card shows the outgoing slide in its first half, the incoming one in its second.
  const GLuint Shown = OneSlide && Time < 1 ? OutName : InName;
  int64_t OursCalls = 0, BareCalls = 0, Frames = 0;
  // With VYK_GL_CALLS set, the calls of one warm frame of ours by entry point go to stderr.
  if (getenv("VYK_GL_CALLS")) {
    S->Drawer->DrawItem(Root.Get(), S->View);
    const auto Before = GLCallCountsByName();
    S->Drawer->DrawItem(Root.Get(), S->View);
    const auto After = GLCallCountsByName();
    for (std::size_t I = 0; I < After.size(); ++I)
      if (After[I].second != Before[I].second)
        std::fprintf(stderr, "%s %lld\n", After[I].first.c_str(),
                     static_cast<long long>(After[I].second - Before[I].second));
  }
  barequads::RunFrameAgainstBare(
      State,
      [&] {
        const int64_t Before = GLCallCount();
        S->Drawer->DrawItem(Root.Get(), S->View);
        glFinish();
        OursCalls += GLCallCount() - Before;
        ++Frames;
      },
      [&] {
        const int64_t Before = GLCallCount();
        if (Layer > 0) BareLayer(Bare, Framebuffer, OutName, 0, Layer);
        BareLayer(Bare, Framebuffer, Shown, Layer, Triangles);
        glFinish();
        BareCalls += GLCallCount() - Before;
      });
  State.counters["filter_vertices"] = Triangles;
  // The first frame of ours is the warm-up frame, which the bare side has none of.
  if (GLCallCount() >= 0 && Frames > 1) {
    State.counters["gl_calls_per_frame"] = static_cast<double>(OursCalls) / static_cast<double>(Frames);
    State.counters["bare_gl_calls_per_frame"] = static_cast<double>(BareCalls) / static_cast<double>(Frames - 1);
  }
}

void BM_CrossFadeFrameAgainstBareGL(benchmark::State& State) {
  RunTransition(State, TVykEffect::Create(vtkDissolve), 1, false);
}
BENCHMARK(BM_CrossFadeFrameAgainstBareGL)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PageRollFrameAgainstBareGL(benchmark::State& State) {
  TRef<TVykEffect> E = TVykEffect::Create(vtkCurling);
  E->Options.assign(12, 0);
  E->IntParams = {0, 0};
  E->FloatParams = {0.1f, 0};
  RunTransition(State, E, 1, false);
}
BENCHMARK(BM_PageRollFrameAgainstBareGL)->UseManualTime()->Unit(benchmark::kMillisecond);

// The card turning about its vertical middle line, a third of the way through its first half.
void BM_CardFrameAgainstBareGL(benchmark::State& State) {
  TRef<TVykEffect> E = TVykEffect::Create(vtkFlip);
  E->Options.assign(12, 0);
  E->Options[0] = 1;  // about the vertical middle line
  E->FloatParams = {0.5f};
  RunTransition(State, E, 0.6, true);
}
BENCHMARK(BM_CardFrameAgainstBareGL)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace drawtransition_bench
}  // namespace
