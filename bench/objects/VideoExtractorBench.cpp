// Video playing through an extractor wrapper, its worker and video textures (T3DYUV planes) on
// the headless GL harness, with 1920 x 1080 H.264 clips of 10 s at 30 and at 60 frames a second
// (made once with the ffmpeg tool into a temporary folder).
// - BM_VideoPlay: the clip shown on a 60-Hz clock for 10 s; each tick takes the frame of the
//   clock's time, uploads its planes and gives it back. "wrong_frame_share": the share of ticks
//   whose frame was another than the one wanted.
// - BM_VideoDecode_vs_BareSource: every frame in order through a waited seek and the hand-out,
//   against bare SeekFrame and GetFrame into a video texture on a source of the same file
//   ("ratio": per frame, ours / bare).
// - BM_WaitedSeek_vs_BareSource: a waited seek to frames spread over the clip, against one bare
//   SeekFrame and GetFrame to the same frame ("ratio").
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "bench/device3d/BenchScreen.h"
#include "bench/support/RunAgainst.h"
#include "bench/support/TempFolder.h"
#include "foundation/FileStream.h"
#include "foundation/TextConv.h"
#include "media/FFmpegStart.h"
#include "media/FFmpegVideoSource.h"
#include "objects/ExtractorWrapper.h"
#include "objects/VykVideoExtractor.h"
#include "scene/Drawer3D.h"
#include "scene/YUVTexture.h"

namespace {
namespace videoextractorbench_impl {

// The folder with clip30.mp4 and clip60.mp4, made once; empty when the tool failed.
const std::string& ClipFolder() {
  static const std::string Folder = [] {
    std::string F = benchtemp::MakeFolderRemovedAtExit("vyk_extractorbench");
    if (F.empty()) return F;
    for (const char* Rate : {"30", "60"}) {
      const std::string Cmd = std::string("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=") +
                              Rate + " -t 10 -c:v libx264 -preset veryfast -pix_fmt yuv420p " + F + "/clip" + Rate +
                              ".mp4";
      if (std::system(Cmd.c_str()) != 0) return std::string();
    }
    return F;
  }();
  return Folder;
}

// The GL harness with a drawer, and the clips.
struct THarness {
  TRef<TRendererDevice> Device;
  TRef<T3DScreen> Screen;
  TRef<T3DDrawer> Drawer;
};

THarness* Harness(std::string& Error) {
  static std::string Failed;
  static THarness* H = [] {
    std::string E;
    if (!benchscreen::StartHeadlessGL(E)) {
      Failed = E;
      return static_cast<THarness*>(nullptr);
    }
    InitializeFileStreams();
    if (!InitFFmpeg() || ClipFolder().empty()) {
      Failed = "FFmpeg or the ffmpeg tool is not available";
      return static_cast<THarness*>(nullptr);
    }
    auto R = std::make_unique<THarness>();
    if (!benchscreen::OpenOffscreenScreen(64, 64, R->Device, R->Screen, E)) {
      Failed = E;
      return static_cast<THarness*>(nullptr);
    }
    R->Drawer = MakeRef<T3DDrawer>(R->Screen.Get());
    R->Drawer->CreateShaders();
    R->Screen->EndDraw(false);
    return R.release();
  }();
  Error = Failed;
  return H;
}

TRef<TFrameSource> OpenClip(int Rate) {
  const std::u16string Name = FromUtf8(ClipFolder() + "/clip" + std::to_string(Rate) + ".mp4");
  return CreateFFmpegFrameSource(OpenFileRead(Name).Detach(), true, Name, false, true);
}

// A wrapper playing the clip of Rate, its textures made through Drawer.
TRef<TExtractorWrapper> OpenWrapper(int Rate, T3DDrawer* Drawer) {
  auto W = MakeRef<TExtractorWrapper>(nullptr, u"1:bench");
  W->Source = OpenClip(Rate);
  if (!W->Source) return nullptr;
  W->Extractor = TVykVideoExtractor::Create(W->Source.Get(), false);
  W->PrepareBuffers(Drawer, VideoFrameTextures);
  return W;
}

void Upload(const TVideoFrameItem& Item) {
  if (auto* Y = dynamic_cast<T3DYUV*>(Item.Texture.Get())) Y->UploadWaitingPlanes();
}

void BM_VideoPlay(benchmark::State& State) {
  std::string Error;
  THarness* H = Harness(Error);
  if (!H) return State.SkipWithError(Error.c_str());
  const int Rate = static_cast<int>(State.range(0));
  using TClock = std::chrono::steady_clock;
  int64_t Ticks = 0, Wrong = 0;
  for (auto _ : State) {
    TRef<TExtractorWrapper> W = OpenWrapper(Rate, H->Drawer.Get());
    if (!W) return State.SkipWithError("cannot open the clip");
    W->SeekTo(0, true);
    const auto Start = TClock::now();
    for (int K = 0; K < 600; ++K) {
      const double T = K * 1000.0 / 60;
      std::this_thread::sleep_until(Start + std::chrono::microseconds(static_cast<int64_t>(T * 1000)));
      TVideoFrameItem Out;
      const bool Got = W->GetFrame(Out, T, 60);
      if (!Got || Out.DecodedFrame != Out.WantedFrame) ++Wrong;
      if (Got) {
        Upload(Out);
        Out = TVideoFrameItem{};
        W->ReleaseFrame();
      }
      ++Ticks;
    }
    W->DropExtractor();
  }
  State.counters["wrong_frame_share"] = Ticks ? static_cast<double>(Wrong) / static_cast<double>(Ticks) : 0;
}

// Runs F on a thread of its own, as the worker decodes: a texture filled on the GL thread
// would upload its planes at once.
template <class F>
void OffGLThread(F&& Work) {
  std::thread(std::forward<F>(Work)).join();
}

// A video texture of the clip's frame size for the bare source.
TRef<T3DYUV> BareTexture(THarness* H, TFrameSource* S) {
  return H->Drawer->CreateYUVImage(S->Params.Width, S->Params.Height, S->Params.RGBFrames);
}

void BM_VideoDecode_vs_BareSource(benchmark::State& State) {
  std::string Error;
  THarness* H = Harness(Error);
  if (!H) return State.SkipWithError(Error.c_str());
  const int Rate = static_cast<int>(State.range(0));
  const int32_t Frames = Rate * 10;
  TRef<TExtractorWrapper> W;
  TRef<TFrameSource> Bare;
  TRef<T3DYUV> BareImage;
  RunAgainst(
      State,
      [&] {
        if (W) W->DropExtractor();
        W = OpenWrapper(Rate, H->Drawer.Get());
        Bare = OpenClip(Rate);
        if (Bare) BareImage = BareTexture(H, Bare.Get());
      },
      [&] {
        if (!W) return;
        // As a draw in the exact-frame mode: a waited seek, then the hand-out.
        for (int32_t N = 0; N < Frames; ++N) {
          const double T = N * 1000.0 / Rate;
          W->SeekTo(T, true);
          TVideoFrameItem Out;
          if (W->GetFrame(Out, T, 0)) {
            Out = TVideoFrameItem{};
            W->ReleaseFrame();
          }
        }
      },
      [&] {
        if (!Bare || !BareImage) return;
        OffGLThread([&] {
          for (int32_t N = 0; N < Frames; ++N)
            if (Bare->SeekFrame(N)) Bare->GetFrame(BareImage.Get());
        });
      });
  if (W) W->DropExtractor();
  State.counters["frames"] = Frames;
}

void BM_WaitedSeek_vs_BareSource(benchmark::State& State) {
  std::string Error;
  THarness* H = Harness(Error);
  if (!H) return State.SkipWithError(Error.c_str());
  const int Rate = static_cast<int>(State.range(0));
  TRef<TExtractorWrapper> W = OpenWrapper(Rate, H->Drawer.Get());
  TRef<TFrameSource> Bare = OpenClip(Rate);
  if (!W || !Bare) return State.SkipWithError("cannot open the clip");
  TRef<T3DYUV> BareImage = BareTexture(H, Bare.Get());
  // Jumps back and forth over the clip, never to a frame held already.
  const int32_t Targets[] = {7, 211, 53, 290, 140, 11, 260, 95, 170, 33};
  int32_t I = 0;
  int32_t Target = 0;
  RunAgainst(
      State, [&] { Target = Targets[I++ % 10] * Rate / 30; },
      [&] { W->Extractor->Seek(Target * 1000.0 / Rate, true); },
      [&] {
        OffGLThread([&] {
          if (Bare->SeekFrame(Target)) Bare->GetFrame(BareImage.Get());
        });
      });
  W->DropExtractor();
}

}  // namespace videoextractorbench_impl
}  // namespace

BENCHMARK(videoextractorbench_impl::BM_VideoPlay)->Arg(30)->Arg(60)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(videoextractorbench_impl::BM_VideoDecode_vs_BareSource)
    ->Arg(30)
    ->Arg(60)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(videoextractorbench_impl::BM_WaitedSeek_vs_BareSource)
    ->Arg(30)
    ->Arg(60)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
