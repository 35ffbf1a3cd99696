// Per-frame cost of taking a 1920 x 1080 decoded frame into a YUV image's planes: the 4:2:0
// and NV12 plane copies against FFmpeg's av_image_copy of the same frame, the 10-bit path
// (swscale to 4:2:0, then the copy) and the RGBA swizzle against a plain sws_scale of the same
// frame ("ratio": ours / the reference's).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bench/support/RunAgainst.h"
#include "imaging/Imaging.h"
#include "media/FFLoader.h"
#include "media/FFmpegStart.h"
#include "media/MemoryYUVImage.h"
#include "media/VideoFrameConvert.h"

namespace {
namespace videocopybench_impl {

// Each benchmark fills one source frame with pseudo-random bytes, then runs the project's
// conversion into a memory image and an FFmpeg reference into a plain buffer through RunAgainst.
// Buffers, image and scaler context are made before the measured run. Both sides read the same
// frame at the same size, so no picture is resized.
constexpr int32_t W = 1920, H = 1080;

// A frame of Format with busy bytes, owning its memory.
struct TBenchFrame {
  std::vector<uint8_t> Bytes;
  AVFrame Frame{};
  // Alignment 1 packs the rows without padding: a YUV420P frame takes 1920 x 1080 x 1.5 = 3110400
  // bytes.
  explicit TBenchFrame(AVPixelFormat Format) {
    Bytes.resize(static_cast<size_t>(ff::av_image_get_buffer_size(Format, W, H, 1)));
    uint32_t X = 12345;
    for (uint8_t& B : Bytes) {
      X = X * 1664525u + 1013904223u;
      B = static_cast<uint8_t>(X >> 24);
    }
    // Samples are 16-bit little-endian, so the odd bytes are the high halves. Keeping two bits of
    // each caps a sample at 0x3FF, or 1023.
    if (Format == AV_PIX_FMT_YUV420P10LE)  // keep the samples within 10 bits
      for (size_t I = 1; I < Bytes.size(); I += 2) Bytes[I] &= 3;
    // The plane pointers lead into Bytes, so that vector must not be resized afterwards, and a
    // copied struct would still point at the first one's memory.
    ff::av_image_fill_arrays(Frame.data, Frame.linesize, Bytes.data(), Format, W, H, 1);
    Frame.width = W;
    Frame.height = H;
    Frame.format = Format;
  }
};

// The output of the references.
struct TBenchPicture {
  std::vector<uint8_t> Bytes;
  uint8_t* Data[4] = {};
  int Linesize[4] = {};
  explicit TBenchPicture(AVPixelFormat Format) {
    Bytes.resize(static_cast<size_t>(ff::av_image_get_buffer_size(Format, W, H, 1)));
    ff::av_image_fill_arrays(Data, Linesize, Bytes.data(), Format, W, H, 1);
  }
};

bool Ready() {
  // Runs once per process; a failed start is remembered, and every benchmark is then skipped.
  static const bool R = [] {
    InitializeImaging();
    return InitFFmpeg();
  }();
  return R;
}

using TImageCopy = decltype(&::av_image_copy);
// The function is looked up by name in the loaded avUtil module, so call this only after Ready has
// returned true. The type comes from FFmpeg's own declaration, which keeps the cast in step with
// the header.
TImageCopy ImageCopy() {
  return reinterpret_cast<TImageCopy>(
      FFLoader().Libraries[static_cast<size_t>(TLibrary::avUtil)].Module->GetProc("av_image_copy"));
}

void PlaneCopyBench(benchmark::State& State, AVPixelFormat Format) {
  if (!Ready()) return State.SkipWithError("FFmpeg is not available");
  TBenchFrame F(Format);
  TBenchPicture Out(Format);
  auto Img = MakeRef<TMemoryYUVImage>(W, H);
  // Declared outside the measured lambda, so a convertor stored here by one call is still there
  // for the next.
  TRef<TFFVideoFormatConvertor> Conv;
  const TImageCopy Copy = ImageCopy();
  RunAgainst(
      State, [&] { Img->Calls.clear(); },
      [&] { benchmark::DoNotOptimize(FrameToYUVPlanes(Img.Get(), &F.Frame, Format, Conv)); },
      [&] { Copy(Out.Data, Out.Linesize, const_cast<const uint8_t**>(F.Frame.data), F.Frame.linesize, Format, W, H); });
}

// Rgba picks both the image's mode and the conversion called, so the two must agree. RefTarget is
// the format the reference writes, and it also sizes the reference's buffer.
void ScaledBench(benchmark::State& State, AVPixelFormat Format, AVPixelFormat RefTarget, bool Rgba) {
  if (!Ready()) return State.SkipWithError("FFmpeg is not available");
  TBenchFrame F(Format);
  TBenchPicture Out(RefTarget);
  auto Img = MakeRef<TMemoryYUVImage>(W, H);
  Img->RGBAMode = Rgba;
  TRef<TFFVideoFormatConvertor> Conv;
  // With no context passed in, this allocates a new one. It is made before the run, so the
  // reference is timed for conversion alone, and it is freed by hand below.
  SwsContext* Ref =
      ff::sws_getCachedContext(nullptr, W, H, Format, W, H, RefTarget, SWS_BICUBIC, nullptr, nullptr, nullptr);
  RunAgainst(
      State, [&] { Img->Calls.clear(); },
      [&] {
        benchmark::DoNotOptimize(Rgba ? FrameToRGBPlane(Img.Get(), &F.Frame, Format, Conv)
                                      : FrameToYUVPlanes(Img.Get(), &F.Frame, Format, Conv));
      },
      [&] { ff::sws_scale(Ref, F.Frame.data, F.Frame.linesize, 0, H, Out.Data, Out.Linesize); });
  ff::sws_freeContext(Ref);
}

void CopyYUV420Bench(benchmark::State& S) { PlaneCopyBench(S, AV_PIX_FMT_YUV420P); }
void CopyNV12Bench(benchmark::State& S) { PlaneCopyBench(S, AV_PIX_FMT_NV12); }
// The reference goes from 10 bits straight to 8-bit 4:2:0 in one sws_scale call.
void TenBitBench(benchmark::State& S) { ScaledBench(S, AV_PIX_FMT_YUV420P10LE, AV_PIX_FMT_YUV420P, false); }
// The reference only reorders channels, RGBA to BGRA, at four bytes a pixel on both sides.
void RgbaSwizzleBench(benchmark::State& S) { ScaledBench(S, AV_PIX_FMT_RGBA, AV_PIX_FMT_BGRA, true); }

}  // namespace videocopybench_impl
}  // namespace

BENCHMARK(videocopybench_impl::CopyYUV420Bench)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(videocopybench_impl::CopyNV12Bench)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(videocopybench_impl::TenBitBench)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(videocopybench_impl::RgbaSwizzleBench)->UseManualTime()->Unit(benchmark::kMillisecond);
