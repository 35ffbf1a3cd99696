// 1080p video frames against bare GL on the headless context (llvmpipe): a writer thread fills
// the three planes of a video image (lock, copy, unlock, PlanesFilled), then DrawVideo uploads
// and draws the frame full-screen through the video shader and two lookup volumes. The
// reference uploads the same planes with glTexSubImage2D and draws one quad with the same
// conversion in a program of the layer's conventions; glFinish ends each frame. Reports the
// ratio and the GL objects made per warm frame (0).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/device3d/BareQuads.h"
#include "bench/device3d/BenchScreen.h"
#include "bench/support/VideoPlanes.h"
#include "device3d/CustomTexture.h"
#include "device3d/Screen3D.h"
#include "device3d/gl/GLApi.h"
#include "device3d/gl/GLBuiltinShaders.h"
#include "device3d/gl/GLRenderer.h"
#include "device3d/gl/GLTexture.h"
#include "imaging/SysBitmap.h"
#include "scene/DrawVideoParams.h"
#include "scene/Drawer3D.h"
#include "scene/DrawerViews.h"
#include "scene/Scene.h"
#include "scene/YUVTexture.h"

namespace {
namespace video_bench {

// Compares showing one video frame through the scene's drawer with an upload and draw in plain GL
// calls. Both sides start from the same source planes and look colours up in identity volumes of
// equal content. The scene is built once, on first use, with the GL context started before
// anything that creates textures or shaders. After that, each drawer frame fills the image, opens
// the screen, draws and closes it, while the bare side issues its own state calls in the same
// context.
constexpr int FrameW = 1920, FrameH = 1080;

// A 32 x 32 x 32 identity lookup volume on the renderer.
class TBenchVolume : public TCustomColoringTexture {
 public:
  explicit TBenchVolume(T3DScreen* S) : TCustomColoringTexture(S) {}
  // Builds the volume on the first call and hands out the same texture afterwards. A failed
  // creation returns null and is tried again on the next call; if the surface or its lock can't be
  // had, the texture is kept and returned unfilled.
  T3DTexture* GetTexture() override {
    if (Texture) return Texture.Get();
    Texture = Screen->Renderer->CreateVolumeTexture(32, 32, 32);
    auto* Surface = Texture ? dynamic_cast<TVolumeSurface*>(Texture->GetSurface(0)) : nullptr;
    if (!Surface) return Texture.Get();
    TRef<TBitmap> B = Surface->LockSlice(0, 0, 0, 0, 32, 32, 32);
    if (!B) return Texture.Get();
    auto& Sys = static_cast<TSysBitmap&>(*B);
    for (int32_t Z = 0; Z < 32; ++Z)
      for (int32_t Y = 0; Y < 32; ++Y) {
        auto* Row = reinterpret_cast<uint32_t*>(Sys.ScanLine(Z * 32 + Y));
        // Spreads 0 to 31 over 0 to 255: 16 gives 4080 / 31 = 131. X goes to red, Y to green and Z
        // to blue.
        for (int32_t X = 0; X < 32; ++X) Row[X] = 0xFF000000u | (X * 255 / 31) << 16 | (Y * 255 / 31) << 8 | (Z * 255 / 31);
      }
    Surface->UnlockSlice(0, B);
    return Texture.Get();
  }
};

// The video conversion of the scene's video shader, reading the planes' red channel.
const char BareVideo[] =
    "#version 330 core\n"
    "in vec4 vTexCoord;\n"
    "in vec4 vColor;\n"
    "uniform sampler2D Texture0;\n"
    "uniform sampler2D Texture1;\n"
    "uniform sampler2D Texture2;\n"
    "uniform sampler3D Texture3;\n"
    "uniform sampler3D Texture4;\n"
    "uniform vec4 p0;\n"
    "layout(location = 0) out vec4 Target0;\n"
    "void main() {\n"
    "  float y = texture(Texture0, vTexCoord.xy).r;\n"
    "  float u = texture(Texture1, vTexCoord.zw).r;\n"
    "  float v = texture(Texture2, vTexCoord.zw).r;\n"
    "  vec3 p = vec3(v, u, y) * 0.96875 + 0.015625;\n"
    "  Target0 = vec4(mix(texture(Texture3, p).rgb, texture(Texture4, p).rgb, p0.x), vColor.a);\n"
    "}\n";

struct TVideoScene {
  TRef<TRendererDevice> Device;
  TRef<T3DScreen> Screen;
  TRef<T3DDrawer> Drawer;
  TRef<T3DYUV> Image;
  TRef<TBenchVolume> Lut;
  TBenchPlanes Planes{FrameW, FrameH};  // the source frame
  barequads::TBareQuads Bare;
  GLuint BarePlanes[3] = {0, 0, 0};
  GLuint BareVolume = 0;
};

TVideoScene* MakeVideoScene(std::string& Error) {
  if (!benchscreen::StartHeadlessGL(Error)) return nullptr;
  InitializeScene();
  auto* S = new TVideoScene;
  if (!benchscreen::OpenOffscreenScreen(FrameW, FrameH, S->Device, S->Screen, Error)) return nullptr;
  S->Drawer = TRef<T3DDrawer>(new T3DDrawer(S->Screen.Get()));
  S->Drawer->View = View2D({0, 0, FrameW, FrameH}, {0, 0});
  S->Drawer->CreateShaders();
  S->Image = S->Drawer->CreateYUVImage(FrameW, FrameH, false);
  S->Lut = TRef<TBenchVolume>(new TBenchVolume(S->Screen.Get()));
  // Makes and fills the volume now, so that no timed frame pays for it.
  S->Lut->GetTexture();
  // The bare side: three R8 planes, one identity volume, one full-screen quad.
  for (int P = 0; P < 3; ++P) {
    glGenTextures(1, &S->BarePlanes[P]);
    glBindTexture(GL_TEXTURE_2D, S->BarePlanes[P]);
    // Plane 0 is 1920 x 1080 and the other two are 960 x 540. This allocates storage only;
    // BareFrame fills it each frame.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, P == 0 ? FrameW : FrameW / 2, P == 0 ? FrameH : FrameH / 2, 0, GL_RED,
                 GL_UNSIGNED_BYTE, nullptr);
    // GL's default minifying filter expects mipmaps; with level 0 alone the texture would be
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  std::vector<uint32_t> Volume(32 * 32 * 32);
  for (int Z = 0; Z < 32; ++Z)
    for (int Y = 0; Y < 32; ++Y)
      for (int X = 0; X < 32; ++X)
        Volume[static_cast<std::size_t>((Z * 32 + Y) * 32 + X)] =
            0xFF000000u | (X * 255 / 31) << 16 | (Y * 255 / 31) << 8 | (Z * 255 / 31);
  glGenTextures(1, &S->BareVolume);
  glBindTexture(GL_TEXTURE_3D, S->BareVolume);
  glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA8, 32, 32, 32, 0, GL_BGRA, GL_UNSIGNED_BYTE, Volume.data());
  // BareVideo scales each coordinate by 31/32 and adds 1/64, so 0 falls on the centre of the first
  // texel and 1 on that of the last, 31.5/32.
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
  // Each vertex holds a position, the plane 0 and then the plane 1 and 2 texture coordinates, and
  // a white colour. The vertical coordinate is 0 where y is 1, so the first uploaded row lands at
  // that edge.
  const float Quad[6][12] = {{-1, -1, 0, 1, 0, 1, 0, 1, 1, 1, 1, 1}, {-1, 1, 0, 1, 0, 0, 0, 0, 1, 1, 1, 1},
                             {1, -1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1},  {1, -1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1},
                             {-1, 1, 0, 1, 0, 0, 0, 0, 1, 1, 1, 1},  {1, 1, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1}};
  const std::vector<uint16_t> Index{0, 1, 2, 3, 4, 5};
  S->Bare = barequads::MakeBareQuads(ShaderVSMatrix, BareVideo, Quad, sizeof Quad, Index, [](GLuint Program) {
    // Identity, since the quad is already in clip space. Texture0 needs no call below, as a
    // sampler uniform starts at unit 0.
    const float M[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    glUniformMatrix4fv(glGetUniformLocation(Program, "v0"), 1, GL_FALSE, M);
    for (int I = 1; I <= 4; ++I)
      glUniform1i(glGetUniformLocation(Program, ("Texture" + std::to_string(I)).c_str()), I);
  });
  S->Screen->EndDraw(false);
  return S;
}

TVideoScene* Scene(std::string& Error) {
  static std::string Failure;
  static TVideoScene* S = MakeVideoScene(Failure);
  // A failed build isn't repeated; the kept message is copied out on each call instead.
  Error = Failure;
  return S;
}

void BareFrame(TVideoScene& S) {
  auto* R = static_cast<TGLRenderer*>(S.Screen->Renderer.Get());
  glBindFramebuffer(GL_FRAMEBUFFER, R->FramebufferFor(R->OffscreenTexture->Name, 0));
  glViewport(0, 0, FrameW, FrameH);
  // The plane rows are read without padding. The value goes back to GL's default of 4 below
  // because it is context state that other uploads share.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (int P = 0; P < 3; ++P) {
    glActiveTexture(GL_TEXTURE0 + P);
    glBindTexture(GL_TEXTURE_2D, S.BarePlanes[P]);
    // Unbinds any sampler object, which would override the filter and wrap modes set on the
    // texture.
    glBindSampler(P, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, P == 0 ? FrameW : FrameW / 2, P == 0 ? FrameH : FrameH / 2, GL_RED,
                    GL_UNSIGNED_BYTE, S.Planes.Plane[P].data());
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  for (int Unit = 3; Unit <= 4; ++Unit) {
    glActiveTexture(GL_TEXTURE0 + Unit);
    glBindTexture(GL_TEXTURE_3D, S.BareVolume);
    glBindSampler(Unit, 0);
  }
  glUseProgram(S.Bare.Program);
  const float P0[4] = {0, 0, 0, 0};
  glUniform4fv(glGetUniformLocation(S.Bare.Program, "p0"), 1, P0);
  glBindVertexArray(S.Bare.Array);
  glEnable(GL_BLEND);
  // The quad's alpha is 1, so its colour replaces the target completely even with blending on.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
  glFinish();
}

void BM_VideoFrameAgainstBareGL(benchmark::State& State) {
  std::string Error;
  TVideoScene* S = Scene(Error);
  if (!S) {
    State.SkipWithError(Error.c_str());
    return;
  }
  TDrawVideoParams P;
  P.Src = {0, 0, FrameW, FrameH};
  // One volume fills both lookup slots, as units 3 and 4 share BareVolume on the other side.
  P.Grade.Lut1 = P.Grade.Lut2 = S->Lut.Get();
  barequads::RunFrameAgainstBare(
      State,
      [&] {
        // Inside the timed part, so copying into the image counts here, whereas BareFrame uploads
        // straight from Planes.
        S->Planes.WriteInto(*S->Image);
        S->Screen->BeginDraw();
        S->Drawer->SetView2D({0, 0});
        S->Drawer->DrawVideo(S->Image.Get(), {0, 0, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}, P);
        S->Screen->EndDraw(false);
        glFinish();
      },
      [&] { BareFrame(*S); });
}
BENCHMARK(BM_VideoFrameAgainstBareGL)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace video_bench
}  // namespace
