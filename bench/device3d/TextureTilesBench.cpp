// Images on the GPU as tiles, on the headless context (llvmpipe). The first draw of a
// 6000 x 4000 image (covering it with about a hundred tiles, filling and uploading them)
// against a bare upload of the same pixels into 512 x 512 textures with glTexSubImage2D; and
// a steady frame of that image drawn at 1280 x 720 through TMultiTexture6.Draw against a bare
// program drawing the same tile textures with the same texture coordinates, glFinish ending
// each frame. Reports the ratios, and the GL objects and tile textures made per warm frame (0).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "BareQuads.h"
#include "BenchScreen.h"
#include "device3d/Screen3D.h"
#include "device3d/TextureTiles.h"
#include "device3d/gl/GLApi.h"
#include "device3d/gl/GLBuiltinShaders.h"
#include "device3d/gl/GLContext.h"
#include "device3d/gl/GLEngine.h"
#include "device3d/gl/GLRenderer.h"
#include "device3d/gl/GLTexture.h"
#include "device3d/gl/GLThread.h"
#include "imaging/DirectBitmap.h"
#include "imaging/Imaging.h"
#include "imaging/SysBitmap.h"

namespace {
namespace texturetiles_bench {

constexpr int32_t ImageW = 6000, ImageH = 4000, ScreenW = 1280, ScreenH = 720, Side = 512;
constexpr float Scale = static_cast<float>(ScreenW) / ImageW;

struct TTileScene {
  TRef<TRendererDevice> Device;
  TRef<T3DScreen> Screen;
  TRef<TSysBitmap> Image;
  std::vector<uint32_t> Pixels;  // the same image, rows packed, for the bare upload
  std::vector<GLuint> BareTextures;
};

TTileScene* MakeTileScene(std::string& Error) {
  if (!benchscreen::StartHeadlessGL(Error)) return nullptr;
  auto* S = new TTileScene;
  if (!benchscreen::OpenOffscreenScreen(ScreenW, ScreenH, S->Device, S->Screen, Error)) return nullptr;
  S->Screen->EndDraw(false);
  S->Pixels.resize(static_cast<size_t>(ImageW) * ImageH);
  auto* D = new TDirectBitmap(ImageW, ImageH, PixelFormatA8R8G8B8);
  S->Image = TRef<TSysBitmap>(new TSysDirectWrapper(D, true));
  for (int32_t Y = 0; Y < ImageH; ++Y) {
    auto* Row = reinterpret_cast<uint32_t*>(S->Image->ScanLine(Y));
    for (int32_t X = 0; X < ImageW; ++X) {
      const uint32_t P = 0xFF000000u | (static_cast<uint32_t>(Y * ImageW + X) * 2654435761u >> 8);
      Row[X] = P;
      S->Pixels[static_cast<size_t>(Y) * ImageW + X] = P;
    }
  }
  const int32_t Count = ((ImageW + Side - 1) / Side) * ((ImageH + Side - 1) / Side);
  S->BareTextures.resize(static_cast<size_t>(Count));
  glGenTextures(Count, S->BareTextures.data());
  for (GLuint T : S->BareTextures) {
    glBindTexture(GL_TEXTURE_2D, T);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, Side, Side, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  }
  glFinish();
  return S;
}

TRef<TMultiTexture6> NewImage(TTileScene& S, TTextureManager6* Manager) {
  TRef<TMultiTexture6> M(new TMultiTexture6(Manager));
  M->SetBitmap(S.Image.Get(), false, {0, 0, ImageW, ImageH}, 1, 1, false, false);
  return M;
}

void DrawImage(TTileScene& S, TMultiTexture6& M) {
  S.Screen->BeginDraw();
  M.Draw2D({0, 0}, {0, 0}, {ScreenW / 2.0f, ScreenH / 2.0f, -ScreenH}, {Scale, 0}, {0, Scale});
  S.Screen->EndDraw(false);
  glFinish();
}

void BareUpload(TTileScene& S) {
  glPixelStorei(GL_UNPACK_ROW_LENGTH, ImageW);
  size_t I = 0;
  for (int32_t Y = 0; Y < ImageH; Y += Side)
    for (int32_t X = 0; X < ImageW; X += Side) {
      glBindTexture(GL_TEXTURE_2D, S.BareTextures[I++]);
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, std::min(Side, ImageW - X), std::min(Side, ImageH - Y), GL_BGRA,
                      GL_UNSIGNED_BYTE, &S.Pixels[static_cast<size_t>(Y) * ImageW + X]);
    }
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glFinish();
}

int64_t TilesMade(const TTextureManager6& Manager) {
  int64_t N = 0;
  for (int32_t I = 0; I < Manager.TileManagerCount; ++I) N += static_cast<int64_t>(Manager.TileManagers[I]->AllTiles.size());
  return N;
}

void BM_TilesFirstDrawAgainstBareUpload(benchmark::State& State) {
  static std::string Error;
  static TTileScene* Scene = MakeTileScene(Error);
  if (!Scene) {
    State.SkipWithError(Error.c_str());
    return;
  }
  TRef<TTextureManager6> Manager;
  TRef<TMultiTexture6> Image;
  int64_t Tiles = 0;
  RunAgainst(
      State,
      [&] {
        // A new pool each time, so every tile is made, filled and uploaded.
        Image = nullptr;
        Manager = nullptr;
        Manager = TRef<TTextureManager6>(new TTextureManager6(Scene->Screen.Get()));
        Image = NewImage(*Scene, Manager.Get());
      },
      [&] {
        DrawImage(*Scene, *Image);
        Tiles = static_cast<int64_t>(Image->Tiles.size());
      },
      [&] { BareUpload(*Scene); });
  State.counters["tiles"] = static_cast<double>(Tiles);
  Image = nullptr;
  Manager = nullptr;
}
BENCHMARK(BM_TilesFirstDrawAgainstBareUpload)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The same first draw against a bare side that makes its 512 x 512 textures too (glTexImage2D
// without pixels, then glTexSubImage2D), as ours does: a new texture's storage costs the driver
// a clearing of its pages (llvmpipe zero-fills it), which the upload into textures made
// beforehand does not pay.
void BM_TilesFirstDrawAgainstBareMakeAndUpload(benchmark::State& State) {
  static std::string Error;
  static TTileScene* Scene = MakeTileScene(Error);
  if (!Scene) {
    State.SkipWithError(Error.c_str());
    return;
  }
  TRef<TTextureManager6> Manager;
  TRef<TMultiTexture6> Image;
  std::vector<GLuint> Made(Scene->BareTextures.size());
  RunAgainst(
      State,
      [&] {
        Image = nullptr;
        Manager = nullptr;
        glDeleteTextures(static_cast<GLsizei>(Made.size()), Made.data());
        glFinish();
        Manager = TRef<TTextureManager6>(new TTextureManager6(Scene->Screen.Get()));
        Image = NewImage(*Scene, Manager.Get());
      },
      [&] { DrawImage(*Scene, *Image); },
      [&] {
        glGenTextures(static_cast<GLsizei>(Made.size()), Made.data());
        for (GLuint T : Made) {
          glBindTexture(GL_TEXTURE_2D, T);
          glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
          glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, Side, Side, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        }
        std::swap(Scene->BareTextures, Made);
        BareUpload(*Scene);
        std::swap(Scene->BareTextures, Made);
      });
  glDeleteTextures(static_cast<GLsizei>(Made.size()), Made.data());
  Image = nullptr;
  Manager = nullptr;
}
BENCHMARK(BM_TilesFirstDrawAgainstBareMakeAndUpload)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The bare frame: one quad per tile with the texture coordinates the tile draws with.
struct TBareTiles {
  barequads::TBareQuads Quads;
  std::vector<GLuint> Textures;
};

float ClipX(float X) { return 2 * X / ScreenW - 1; }
float ClipY(float Y) { return 1 - 2 * Y / ScreenH; }

TBareTiles MakeBareTiles(TMultiTexture6& M) {
  TBareTiles B;
  std::vector<float> V;
  std::vector<uint16_t> Index;
  auto Put = [&](float X, float Y, float U, float Vv) {
    const float Vertex[12] = {ClipX(X * Scale), ClipY(Y * Scale), 0, 1, U, Vv, 0, 0, 1, 1, 1, 1};
    V.insert(V.end(), Vertex, Vertex + 12);
    Index.push_back(static_cast<uint16_t>(Index.size()));
  };
  for (TTextureTile* T : M.Tiles) {
    // The tile's texels 1 .. used - 1 cover the image from SrcX + 1 on.
    const float L = static_cast<float>(std::max(T->SrcX + 1, 0)), Tp = static_cast<float>(std::max(T->SrcY + 1, 0));
    const float R = static_cast<float>(std::min(T->SrcX + T->UsedWidth - 1, ImageW));
    const float Bt = static_cast<float>(std::min(T->SrcY + T->UsedHeight - 1, ImageH));
    auto U = [&](float X) { return (X - static_cast<float>(T->SrcX)) / static_cast<float>(T->TexWidth); };
    auto Vc = [&](float Y) { return (Y - static_cast<float>(T->SrcY)) / static_cast<float>(T->TexHeight); };
    const float Xs[6] = {L, L, R, R, L, R}, Ys[6] = {Bt, Tp, Bt, Bt, Tp, Tp};
    for (int I = 0; I < 6; ++I) Put(Xs[I], Ys[I], U(Xs[I]), Vc(Ys[I]));
    B.Textures.push_back(static_cast<TGLTexture*>(T->Texture.Get())->Name);
  }
  auto Identity = [](GLuint Program) {
    const float Mx[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    glUniformMatrix4fv(glGetUniformLocation(Program, "v0"), 1, GL_FALSE, Mx);
  };
  B.Quads = barequads::MakeBareQuads(ShaderVSMatrix, ShaderPSTextureColor, V.data(), V.size() * 4, Index, Identity);
  return B;
}

void BareTilesFrame(TTileScene& S, const TBareTiles& B) {
  auto* R = static_cast<TGLRenderer*>(S.Screen->Renderer.Get());
  glBindFramebuffer(GL_FRAMEBUFFER, R->FramebufferFor(R->OffscreenTexture->Name, 0));
  glViewport(0, 0, ScreenW, ScreenH);
  glUseProgram(B.Quads.Program);
  glBindVertexArray(B.Quads.Array);
  glActiveTexture(GL_TEXTURE0);
  glBindSampler(0, 0);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  for (size_t I = 0; I < B.Textures.size(); ++I) {
    glBindTexture(GL_TEXTURE_2D, B.Textures[I]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(static_cast<intptr_t>(I * 12)));
  }
  glFinish();
}

void BM_TilesSteadyFrameAgainstBareGL(benchmark::State& State) {
  static std::string Error;
  static TTileScene* Scene = MakeTileScene(Error);
  if (!Scene) {
    State.SkipWithError(Error.c_str());
    return;
  }
  TRef<TTextureManager6> Manager(new TTextureManager6(Scene->Screen.Get()));
  TRef<TMultiTexture6> Image = NewImage(*Scene, Manager.Get());
  DrawImage(*Scene, *Image);  // covered, filled and uploaded
  const TBareTiles Bare = MakeBareTiles(*Image);
  const int64_t TilesBefore = TilesMade(*Manager);
  int64_t Frames = 0;
  barequads::RunFrameAgainstBare(
      State,
      [&] {
        ++Frames;
        DrawImage(*Scene, *Image);
      },
      [&] { BareTilesFrame(*Scene, Bare); });
  State.counters["tile_textures_per_warm_frame"] =
      Frames ? static_cast<double>(TilesMade(*Manager) - TilesBefore) / static_cast<double>(Frames) : 0;
  State.counters["tiles"] = static_cast<double>(Image->Tiles.size());
  Image = nullptr;
  Manager = nullptr;
}
BENCHMARK(BM_TilesSteadyFrameAgainstBareGL)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace texturetiles_bench
}  // namespace
