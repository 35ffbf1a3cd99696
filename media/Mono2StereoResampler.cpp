/*
 * Turns a mono source into a stereo one by writing each input frame twice into an output buffer of
 * double size. The constructor takes the format, duration and starting position from the source,
 * and each GetBlock call then reads one block from it and widens that block.
 */
#include "media/Mono2StereoResampler.h"

#include <algorithm>
#include <cstring>

#include "foundation/Assert.h"

namespace {
namespace mono2stereo_impl {

// The source, which must be given and mono (each constructor argument checks it: their order
// is not fixed).
const TAudioSource& MonoSource(const TAudioSource* Source) {
  VYK_ASSERT(Source != nullptr, "TMono2StereoResampler: no source");
  VYK_ASSERT(Source->Format().Channels == 1, "TMono2StereoResampler: the source is not mono");
  return *Source;
}

TAudioFormat StereoOf(const TAudioSource* Source) {
  TAudioFormat F = MonoSource(Source).Format();
  F.Channels = 2;
  F.ChannelMask = StereoChannelMask;
  return F;
}

}  // namespace mono2stereo_impl
}  // namespace

TMono2StereoResampler::TMono2StereoResampler(TRef<TAudioSource> Source)
    : TBlockAudioSource(mono2stereo_impl::StereoOf(Source.Get()), mono2stereo_impl::MonoSource(Source.Get()).Duration(),
                        mono2stereo_impl::MonoSource(Source.Get()).GetPositionMs()),
      FSource(std::move(Source)) {
  // Sizes are in bytes: with 2-byte frames FIn holds 4096 * 2 = 8192 and FOut 16384.
  FInFrameBytes = FSource->BlockAlign();
  FIn.resize(static_cast<size_t>(BlockFrames) * FInFrameBytes);
  FOut.resize(FIn.size() * 2);
}

void TMono2StereoResampler::Dispose() {
  FSource = nullptr;
  TBlockAudioSource::Dispose();
}

int32_t TMono2StereoResampler::GetBlock(const uint8_t*& Data) {
  // An empty buffer means a frame size of 0, which would be the divisor below.
  if (FIn.empty()) return 0;
  const int32_t N = FSource->ReadData(FIn.data(), static_cast<int32_t>(FIn.size()) - 1, static_cast<int32_t>(FIn.size()));
  if (N <= 0) return 0;
  const int32_t W = FInFrameBytes;
  // Rounds up to include a cut-off last frame: N = 5 and W = 2 give 3 passes, the last copying 1
  // byte.
  const int32_t Frames = (N + W - 1) / W;
  for (int32_t I = 0; I < Frames; ++I) {
    const int32_t Bytes = std::min(W, N - I * W);
    const uint8_t* In = FIn.data() + static_cast<size_t>(I) * W;
    uint8_t* Out = FOut.data() + static_cast<size_t>(I) * 2 * W;
    std::memcpy(Out, In, static_cast<size_t>(Bytes));
    std::memcpy(Out + W, In, static_cast<size_t>(Bytes));
  }
  // The caller gets a pointer into FOut, whose contents the next call overwrites.
  Data = FOut.data();
  return 2 * N;
}
