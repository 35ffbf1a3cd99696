// The colour conversion of video frames for each matrix and range a video may carry (BT.601,
// BT.709, BT.2020, limited and full), against BT.601 in the limited range (the table every
// video had before), on the headless GL harness (llvmpipe):
// - BM_VideoFrameByMatrix: a 1920 x 1080 frame's three planes filled by a writer thread, then
//   uploaded and drawn full-screen through the lookup volume of the kind (DrawVideo), glFinish
//   ending the frame. "ratio": the kind's frame over the BT.601 frame.
// - BM_YUVTableByMatrix: making the kind's 32 x 32 x 32 table ("ratio" as above).
#include <benchmark/benchmark.h>

#include <iterator>
#include <string>

#include "bench/device3d/BenchScreen.h"
#include "bench/support/RunAgainst.h"
#include "bench/support/VideoPlanes.h"
#include "device3d/gl/GLApi.h"
#include "imaging/PixelFormat.h"
#include "objects/ColorGradeTables.h"
#include "objects/ColorGradeTexture.h"
#include "scene/DrawVideoParams.h"
#include "scene/Drawer3D.h"
#include "scene/DrawerViews.h"
#include "scene/Scene.h"
#include "scene/YUVTexture.h"

namespace {
namespace videocolorbench_impl {

constexpr int FrameW = 1920, FrameH = 1080;

// The kinds by benchmark argument: matrix and range.
struct TKind {
  TYUVMatrix Matrix;
  bool Full;
};
constexpr TKind Kinds[] = {{TYUVMatrix::BT601, false}, {TYUVMatrix::BT709, false}, {TYUVMatrix::BT2020, false},
                           {TYUVMatrix::BT601, true},  {TYUVMatrix::BT709, true},  {TYUVMatrix::BT2020, true}};
constexpr int KindCount = static_cast<int>(std::size(Kinds));

TRef<TSysBitmap> TableOf(const TKind& K) {
  TRef<TSysBitmap> T = CreateSysBitmap(32, 1024, PixelFormatA8R8G8B8);
  FillYUVTable(*T, K.Matrix, K.Full);
  return T;
}

struct TColorScene {
  TRef<TRendererDevice> Device;
  TRef<T3DScreen> Screen;
  TRef<T3DDrawer> Drawer;
  TRef<T3DYUV> Image;
  TRef<TCustomColorGradeTexture> Volumes[KindCount];
  TBenchPlanes Planes{FrameW, FrameH};  // the source frame
};

TColorScene* MakeColorScene(std::string& Error) {
  if (!benchscreen::StartHeadlessGL(Error)) return nullptr;
  InitializeScene();
  auto* S = new TColorScene;
  if (!benchscreen::OpenOffscreenScreen(FrameW, FrameH, S->Device, S->Screen, Error)) return nullptr;
  S->Drawer = MakeRef<T3DDrawer>(S->Screen.Get());
  S->Drawer->View = View2D({0, 0, FrameW, FrameH}, {0, 0});
  S->Drawer->CreateShaders();
  S->Image = S->Drawer->CreateYUVImage(FrameW, FrameH, false);
  for (int K = 0; K < KindCount; ++K) {
    S->Volumes[K] = MakeRef<TCustomColorGradeTexture>(S->Screen.Get(), 1);
    S->Volumes[K]->SetSource(TableOf(Kinds[K]));
    S->Volumes[K]->GetTexture();
  }
  S->Screen->EndDraw(false);
  return S;
}

TColorScene* Scene(std::string& Error) {
  static std::string Failure;
  static TColorScene* S = MakeColorScene(Failure);
  Error = Failure;
  return S;
}

void DrawFrame(TColorScene& S, int Kind) {
  TDrawVideoParams P;
  P.Src = {0, 0, FrameW, FrameH};
  P.Grade = {0.0f, S.Volumes[Kind].Get(), S.Volumes[Kind].Get(), 1};
  S.Planes.WriteInto(*S.Image);
  S.Screen->BeginDraw();
  S.Drawer->SetView2D({0, 0});
  S.Drawer->DrawVideo(S.Image.Get(), {0, 0, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}, P);
  S.Screen->EndDraw(false);
  glFinish();
}

void BM_VideoFrameByMatrix(benchmark::State& State) {
  std::string Error;
  TColorScene* S = Scene(Error);
  if (!S) return State.SkipWithError(Error.c_str());
  const int Kind = static_cast<int>(State.range(0));
  RunAgainst(
      State, [] {}, [&] { DrawFrame(*S, Kind); }, [&] { DrawFrame(*S, 0); });
}

void BM_YUVTableByMatrix(benchmark::State& State) {
  std::string Error;
  if (!Scene(Error)) return State.SkipWithError(Error.c_str());
  const TKind& Kind = Kinds[State.range(0)];
  TRef<TSysBitmap> T = CreateSysBitmap(32, 1024, PixelFormatA8R8G8B8);
  RunAgainst(
      State, [] {}, [&] { FillYUVTable(*T, Kind.Matrix, Kind.Full); },
      [&] { FillYUVTable(*T, TYUVMatrix::BT601, false); });
}

}  // namespace videocolorbench_impl
}  // namespace

BENCHMARK(videocolorbench_impl::BM_VideoFrameByMatrix)
    ->DenseRange(0, videocolorbench_impl::KindCount - 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(videocolorbench_impl::BM_YUVTableByMatrix)
    ->DenseRange(0, videocolorbench_impl::KindCount - 1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
