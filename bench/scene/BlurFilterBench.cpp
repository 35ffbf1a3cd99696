// The scene's blur filters against bare GL on the headless context (llvmpipe), on a 1920 x 1080
// item drawn into an offscreen screen of that size: the Gaussian blur at radius 2, 20, 56 and
// 200 against a plain two-pass separable Gaussian of the same reach at full resolution, and
// the linear blur (mode 0, working radius 45) against a single-pass 46-tap line mean. The bare
// programs use the program's vertex shader and shader conventions; glFinish ends each frame.
// Reports the ratio and the GL objects (textures among them) made per warm frame (0).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/device3d/BareQuads.h"
#include "bench/device3d/BenchScreen.h"
#include "bench/scene/BareGaussian.h"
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
#include "scene/BlurFilter.h"
#include "scene/DirectionBlurFilter.h"
#include "scene/Scene.h"

namespace {
namespace blurfilter_bench {

constexpr int ItemW = 1920, ItemH = 1080;

class TItemTexture : public TCustomTexture {
 public:
  explicit TItemTexture(T3DScreen* S) : TCustomTexture(S) {}
  void FillLevel(TBitmap& Bitmap) override {
    auto& B = static_cast<TSysBitmap&>(Bitmap);
    for (int32_t Y = 0; Y < B.Height(); ++Y) {
      auto* Row = reinterpret_cast<uint32_t*>(B.ScanLine(Y));
      for (int32_t X = 0; X < B.Width(); ++X) {
        const uint32_t A = 0x80 + (X ^ Y) % 0x80, C = (static_cast<uint32_t>(Y * ItemW + X) * 2654435761u >> 8) & 0x7F7F7F;
        Row[X] = A << 24 | C;  // premultiplied: every channel below alpha
      }
    }
  }
};

// One-sided mean of p0.z taps along the step p0.xy.
const char BareLineMean[] =
    "#version 330 core\n"
    "in vec4 vTexCoord;\n"
    "in vec4 vColor;\n"
    "uniform sampler2D Texture0;\n"
    "uniform vec4 p0;\n"
    "layout(location = 0) out vec4 Target0;\n"
    "void main() {\n"
    "  int n = int(p0.z);\n"
    "  vec4 s = vec4(0.0);\n"
    "  for (int i = 0; i < n; ++i) s += texture(Texture0, vTexCoord.xy + float(i) * p0.xy);\n"
    "  Target0 = s / float(n);\n"
    "}\n";

struct TBlurScene {
  TRef<TRendererDevice> Device;
  TRef<T3DScreen> Screen;
  TRef<TItemTexture> Item;
  TRef<TBlurFilter> Blur;
  TRef<TDirectionBlurFilter> Direction;
  T3DViewInfo View{};
  barequads::TBareQuads Gaussian, LineMean;
  GLuint TempTexture = 0, TempFramebuffer = 0;
};

TBlurScene* MakeBlurScene(std::string& Error) {
  if (!benchscreen::StartHeadlessGL(Error)) return nullptr;
  InitializeScene();
  auto* S = new TBlurScene;
  if (!benchscreen::OpenOffscreenScreen(ItemW, ItemH, S->Device, S->Screen, Error)) return nullptr;
  S->Screen->GetViewInfo(S->View);
  S->Item = TRef<TItemTexture>(new TItemTexture(S->Screen.Get()));
  S->Item->SetSize({ItemW, ItemH});
  S->Item->SetPremultiplied(true);
  S->Item->Prepare();
  S->Blur = TRef<TBlurFilter>(new TBlurFilter(S->Screen.Get()));
  S->Blur->Resize({ItemW, ItemH});
  S->Direction = TRef<TDirectionBlurFilter>(new TDirectionBlurFilter(S->Screen.Get()));
  S->Direction->Resize({ItemW, ItemH});
  // One full-screen quad: clip-space corners, the item's part of its texture.
  const float U = static_cast<float>(ItemW) / S->Item->TexWidth, V = static_cast<float>(ItemH) / S->Item->TexHeight;
  const float Quad[6][12] = {{-1, -1, 0, 1, 0, 0, 0, 0, 1, 1, 1, 1}, {-1, 1, 0, 1, 0, V, 0, 0, 1, 1, 1, 1},
                             {1, -1, 0, 1, U, 0, 0, 0, 1, 1, 1, 1},  {1, -1, 0, 1, U, 0, 0, 0, 1, 1, 1, 1},
                             {-1, 1, 0, 1, 0, V, 0, 0, 1, 1, 1, 1},  {1, 1, 0, 1, U, V, 0, 0, 1, 1, 1, 1}};
  const std::vector<uint16_t> Index{0, 1, 2, 3, 4, 5};
  auto Identity = [](GLuint Program) {
    const float M[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    glUniformMatrix4fv(glGetUniformLocation(Program, "v0"), 1, GL_FALSE, M);
  };
  S->Gaussian = barequads::MakeBareQuads(ShaderVSMatrix, bare_gaussian::BareGaussianShader, Quad, sizeof Quad, Index, Identity);
  S->LineMean = barequads::MakeBareQuads(ShaderVSMatrix, BareLineMean, Quad, sizeof Quad, Index, Identity);
  // The bare Gaussian's intermediate image, of the item's texture size.
  glGenTextures(1, &S->TempTexture);
  glBindTexture(GL_TEXTURE_2D, S->TempTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, S->Item->TexWidth, S->Item->TexHeight, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  glGenFramebuffers(1, &S->TempFramebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, S->TempFramebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, S->TempTexture, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  S->Screen->EndDraw(false);
  return S;
}

TBlurScene* Scene(std::string& Error) {
  static std::string Failure;
  static TBlurScene* S = MakeBlurScene(Failure);
  Error = Failure;
  return S;
}

// One bare pass of Program over Texture into Framebuffer with the parameter P0.
void BarePass(const barequads::TBareQuads& Q, GLuint Framebuffer, GLuint Texture, const float (&P0)[4]) {
  glBindFramebuffer(GL_FRAMEBUFFER, Framebuffer);
  glViewport(0, 0, ItemW, ItemH);
  glUseProgram(Q.Program);
  glUniform4fv(glGetUniformLocation(Q.Program, "p0"), 1, P0);
  glBindVertexArray(Q.Array);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, Texture);
  glBindSampler(0, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
}

GLuint ScreenFramebuffer(TBlurScene& S) {
  auto* R = static_cast<TGLRenderer*>(S.Screen->Renderer.Get());
  return R->FramebufferFor(R->OffscreenTexture->Name, 0);
}

void BM_GaussianBlurAgainstBareGL(benchmark::State& State) {
  std::string Error;
  TBlurScene* S = Scene(Error);
  if (!S) {
    State.SkipWithError(Error.c_str());
    return;
  }
  const double Radius = static_cast<double>(State.range(0));
  const GLuint Item = static_cast<TGLTexture*>(S->Item->Texture.Get())->Name;
  const float TW = 1.0f / S->Item->TexWidth, TH = 1.0f / S->Item->TexHeight;
  const float N = static_cast<float>(std::ceil(Radius)), Sigma = static_cast<float>(std::max(Radius / 3, 0.5));
  barequads::RunFrameAgainstBare(
      State,
      [&] {
        S->Screen->BeginDraw();
        S->Screen->SetViewInfo(S->View);
        S->Blur->SetParams(Radius, {0, 0, ItemW, ItemH}, {0, 0, ItemW, ItemH}, false, false);
        S->Blur->Apply(S->Item.Get(), S->View);
        S->Screen->EndDraw(false);
        glFinish();
      },
      [&] {
        BarePass(S->Gaussian, S->TempFramebuffer, Item, {TW, 0, N, Sigma});
        BarePass(S->Gaussian, ScreenFramebuffer(*S), S->TempTexture, {0, TH, N, Sigma});
        glFinish();
      });
}
BENCHMARK(BM_GaussianBlurAgainstBareGL)->Arg(2)->Arg(20)->Arg(56)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LinearBlurAgainstBareGL(benchmark::State& State) {
  std::string Error;
  TBlurScene* S = Scene(Error);
  if (!S) {
    State.SkipWithError(Error.c_str());
    return;
  }
  const GLuint Item = static_cast<TGLTexture*>(S->Item->Texture.Get())->Name;
  const float TW = 1.0f / S->Item->TexWidth;
  barequads::RunFrameAgainstBare(
      State,
      [&] {
        S->Screen->BeginDraw();
        S->Screen->SetViewInfo(S->View);
        S->Direction->SetParams(90, {0, 0, ItemW, ItemH}, {0, 0, ItemW, ItemH}, 0, 0, 0, false, false);
        S->Direction->Apply(S->Item.Get(), S->View);
        S->Screen->EndDraw(false);
        glFinish();
      },
      [&] {
        BarePass(S->LineMean, ScreenFramebuffer(*S), Item, {TW, 0, 46, 0});
        glFinish();
      });
}
BENCHMARK(BM_LinearBlurAgainstBareGL)->UseManualTime()->Unit(benchmark::kMillisecond);

// A damaged show's blur values on the 1080p item: 3e38 and +inf, in the Gaussian (args 0, 1)
// and in the directional mode 2 (args 2, 3). The working radius stops at the target's
// diagonal (+inf: no blur), so a frame costs what the largest real blur costs, not seconds.
void BM_DamagedBlurFrame(benchmark::State& State) {
  std::string Error;
  TBlurScene* S = Scene(Error);
  if (!S) {
    State.SkipWithError(Error.c_str());
    return;
  }
  const double Radius = State.range(0) % 2 == 0 ? 3e38 : INFINITY;
  const bool Directional = State.range(0) >= 2;
  for (auto _ : State) {
    S->Screen->BeginDraw();
    S->Screen->SetViewInfo(S->View);
    if (Directional) {
      S->Direction->SetParams(Radius, {0, 0, ItemW, ItemH}, {0, 0, ItemW, ItemH}, 2, 0, 0, false, false);
      S->Direction->Apply(S->Item.Get(), S->View);
    } else {
      S->Blur->SetParams(Radius, {0, 0, ItemW, ItemH}, {0, 0, ItemW, ItemH}, false, false);
      S->Blur->Apply(S->Item.Get(), S->View);
    }
    S->Screen->EndDraw(false);
    glFinish();
  }
}
BENCHMARK(BM_DamagedBlurFrame)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace blurfilter_bench
}  // namespace
