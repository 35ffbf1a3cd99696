// Decoding through the frame sources. FFmpeg: every frame of a 10 s, 1920 x 1080, 25 fps H.264
// clip (made with the ffmpeg tool at set-up) through SeekFrame and GetFrame into a memory YUV
// image, against "ffmpeg -threads T -i clip.mp4 -f null -" on the same file, for T = 1 and for
// the source's own thread count ("ratio": ours / the tool's). GIF: a 500-frame 1000 x 1000
// animation (made with the ffmpeg tool): the first access to frame 499, the time per sequential
// frame, and the bytes of the key-frame canvases kept ("key_frame_bytes").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

#include "bench/support/RunAgainst.h"
#include "bench/support/TempFolder.h"
#include "foundation/FileStream.h"
#include "foundation/TextConv.h"
#include "imaging/Imaging.h"
#include "media/FFmpegStart.h"
#include "media/FFmpegVideoSource.h"
#include "media/GifVideoSource.h"
#include "media/MemoryYUVImage.h"

namespace {
namespace videodecodebench_impl {

// A folder of its own with the two clips, made once.
const std::string& ClipFolder() {
  static const std::string Folder = [] {
    std::string F = benchtemp::MakeFolderRemovedAtExit("vyk_videobench");
    if (F.empty()) return F;
    const std::string Q = "ffmpeg -nostdin -v error -y ";
    if (std::system((Q + "-f lavfi -i testsrc2=size=1920x1080:rate=25 -t 10 -c:v libx264 -pix_fmt yuv420p " + F +
                     "/clip.mp4")
                        .c_str()) != 0 ||
        std::system((Q + "-f lavfi -i testsrc2=size=1000x1000:rate=25 -frames:v 500 -gifflags +transdiff " + F +
                     "/anim.gif")
                        .c_str()) != 0)
      F.clear();
    return F;
  }();
  return Folder;
}

bool Ready() {
  static const bool R = [] {
    InitializeFileStreams();
    InitializeImaging();
    return InitFFmpeg() && !ClipFolder().empty();
  }();
  return R;
}

int ForcedProcessors = 0;

// Every frame of the clip through a source asking for Threads decoder threads.
void DecodeAll(int32_t Threads) {
  ForcedProcessors = Threads;
  auto Saved = VideoProcessorCount;
  VideoProcessorCount = [] { return ForcedProcessors; };
  const std::u16string Name = FromUtf8(ClipFolder() + "/clip.mp4");
  TRef<TFrameSource> S = CreateFFmpegFrameSource(OpenFileRead(Name).Detach(), true, Name, false, Threads > 1);
  VideoProcessorCount = Saved;
  if (!S) return;
  auto Image = MakeRef<TMemoryYUVImage>(S->Params.Width, S->Params.Height);
  for (int32_t N = 0; N < S->Params.FrameCount; ++N)
    if (S->SeekFrame(N)) S->GetFrame(Image.Get());
}

void FFmpegDecodeBench(benchmark::State& State, bool OwnThreads) {
  if (!Ready()) return State.SkipWithError("FFmpeg or the ffmpeg tool is not available");
  const int32_t Threads = OwnThreads ? VideoThreadCount(true, true) : 1;
  // The tool with the thread count the source's decoder uses (it clamps to 1..8).
  const std::string Tool = "ffmpeg -nostdin -v error -threads " + std::to_string(std::clamp(Threads, 1, 8)) +
                           " -i " + ClipFolder() + "/clip.mp4 -f null -";
  RunAgainst(
      State, [] {}, [&] { DecodeAll(Threads); }, [&] { benchmark::DoNotOptimize(std::system(Tool.c_str())); });
  State.counters["threads"] = Threads;
}

TRef<TGifVideoSource> OpenAnimation() {
  const std::u16string Name = FromUtf8(ClipFolder() + "/anim.gif");
  TRef<TFrameSource> S = CreateGifFrameSource(OpenFileRead(Name).Detach(), true, Name, false, false);
  return TRef<TGifVideoSource>(ShareRef(dynamic_cast<TGifVideoSource*>(S.Get())));
}

void GifFirstAccessBench(benchmark::State& State) {
  if (!Ready()) return State.SkipWithError("the ffmpeg tool is not available");
  int64_t KeyBytes = 0;
  for (auto _ : State) {
    State.PauseTiming();
    auto S = OpenAnimation();
    auto Image = MakeRef<TMemoryYUVImage>(1000, 1000);
    Image->RGBAMode = true;
    State.ResumeTiming();
    S->SeekFrame(499);  // GIF frame 499: its delays of 40 ms make the rate 25 frames a second
    S->GetFrame(Image.Get());
    KeyBytes = S->KeyFrameBytes;
  }
  State.counters["key_frame_bytes"] = static_cast<double>(KeyBytes);
}

void GifSequentialBench(benchmark::State& State) {
  if (!Ready()) return State.SkipWithError("the ffmpeg tool is not available");
  auto S = OpenAnimation();
  auto Image = MakeRef<TMemoryYUVImage>(1000, 1000);
  Image->RGBAMode = true;
  int32_t N = 0;
  for (auto _ : State) {
    S->SeekFrame(N++);
    S->GetFrame(Image.Get());
  }
  State.counters["key_frame_bytes"] = static_cast<double>(S->KeyFrameBytes);
}

void VideoDecodeOneThreadBench(benchmark::State& S) { FFmpegDecodeBench(S, false); }
void VideoDecodeOwnThreadsBench(benchmark::State& S) { FFmpegDecodeBench(S, true); }

}  // namespace videodecodebench_impl
}  // namespace

BENCHMARK(videodecodebench_impl::VideoDecodeOneThreadBench)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(videodecodebench_impl::VideoDecodeOwnThreadsBench)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(videodecodebench_impl::GifFirstAccessBench)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(videodecodebench_impl::GifSequentialBench)->Unit(benchmark::kMicrosecond);
