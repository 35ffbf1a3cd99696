/*
 * Converts 16-bit stereo from one sample rate to another by linear interpolation, one block at a
 * time. The constructor fixes both block sizes so that a whole number of input frames yields a
 * whole number of output frames. GetBlock fills the input buffer from the source, interpolates
 * into the output buffer and lends that buffer to the base class, which cuts it into the counts
 * asked for.
 */
#include "media/AudioResampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/Assert.h"

namespace {
namespace audioresampler_impl {

// The source, which must be given (each constructor argument checks it: their order is not
// fixed).
const TAudioSource& Given(const TAudioSource* Source) {
  VYK_ASSERT(Source != nullptr, "TAudioResampler: no source");
  return *Source;
}

TAudioFormat AtRate(const TAudioSource* Source, int32_t Rate) {
  TAudioFormat F = Given(Source).Format();
  F.SampleRate = Rate;
  return F;
}

inline int16_t SampleAt(const uint8_t* P) {
  int16_t S;
  std::memcpy(&S, P, 2);
  return S;
}

inline void PutSample(uint8_t* P, int32_t V) {
  const auto S = static_cast<int16_t>(V);
  std::memcpy(P, &S, 2);
}

}  // namespace audioresampler_impl
}  // namespace

int64_t TAudioResampler::BlockInFrames(int32_t FromRate, int32_t ToRate) {
  const TFraction R = MakeFraction(FromRate, ToRate);
  if (R.Num < 1 || R.Den < 1) return 0;
  // 44100 to 48000 Hz reduces to 147/160: K = 1023 / 160 + 1 = 7, so 7 x 147 = 1029 frames in give
  // 7 x 160 = 1120 out.
  const int64_t K = 1023 / R.Den + 1;
  return K * R.Num;
}

TAudioResampler::TAudioResampler(TRef<TAudioSource> Source, int32_t Rate)
    : TBlockAudioSource(audioresampler_impl::AtRate(Source.Get(), Rate), audioresampler_impl::Given(Source.Get()).Duration(),
                        audioresampler_impl::Given(Source.Get()).GetPositionMs()),
      FSource(std::move(Source)) {
  const TFraction R = MakeFraction(FSource->Format().SampleRate, Rate);
  VYK_ASSERT(R.Num >= 1 && R.Den >= 1, "TAudioResampler: invalid rates");
  VYK_ASSERT(FSource->Format().Channels == 2 && FSource->Format().BitsPerSample == 16,
             "TAudioResampler: the source is not 16-bit stereo");
  const int64_t K = 1023 / R.Den + 1;
  // Must come before the casts below: K * R.Num is 64-bit and fits the 32-bit frame counts only
  // within this limit.
  VYK_ASSERT(K * R.Num <= MaxInFrames, "TAudioResampler: block too large");
  FInFrames = static_cast<int32_t>(K * R.Num);
  FOutFrames = static_cast<int32_t>(K * R.Den);
  FIn.resize(static_cast<size_t>(FInFrames) * FBlockAlign);
  FOut.resize(static_cast<size_t>(FOutFrames) * FBlockAlign);
}

void TAudioResampler::Dispose() {
  FSource = nullptr;
  TBlockAudioSource::Dispose();
}

int32_t TAudioResampler::GetBlock(const uint8_t*& Data) {
  using namespace audioresampler_impl;
  const int32_t Q = static_cast<int32_t>(FIn.size());
  const int32_t R = FSource->ReadData(FIn.data(), Q - 1, Q);
  if (R <= 0) return 0;
  // Without zeros here, samples left from the previous block would be interpolated into the end of
  // the sound.
  if (R < Q) std::memset(FIn.data() + R, 0, static_cast<size_t>(Q - R));
  // The first and last output frames fall on the first and last input frames.
  const float Step = FOutFrames < 2 ? 0.0f
                                    : static_cast<float>(static_cast<double>(FInFrames - 1) * 256.0 /
                                                         static_cast<double>(FOutFrames - 1));
  const int32_t BA = FBlockAlign;
  const int32_t LastIn = FInFrames - 1;
  for (int32_t I = 0; I < FOutFrames; ++I) {
    // X is the input position in 1/256 frames. With 1029 frames in and 1120 out, Step is about
    // 235.18, so output frame 1 reads at 235/256 between input frames 0 and 1.
    const auto X = static_cast<int64_t>(std::nearbyint(static_cast<double>(I) * static_cast<double>(Step)));
    const int32_t F = static_cast<int32_t>(X & 255);
    const int32_t Base = static_cast<int32_t>(std::min<int64_t>(X >> 8, LastIn));
    const uint8_t* A = FIn.data() + static_cast<size_t>(Base) * BA;
    uint8_t* Out = FOut.data() + static_cast<size_t>(I) * BA;
    if (F == 0) {
      std::memcpy(Out, A, 4);
    } else {
      const uint8_t* B = FIn.data() + static_cast<size_t>(std::min(Base + 1, LastIn)) * BA;
      for (int C = 0; C < 2; ++C) {
        const int32_t Sa = SampleAt(A + 2 * C), Sb = SampleAt(B + 2 * C);
        // The result lies between Sa and Sb, so it fits 16 bits without clipping: 100 and 200 with
        // F = 128 give 150.
        PutSample(Out + 2 * C, Sa + (F * (Sb - Sa)) / 256);
      }
    }
  }
  Data = FOut.data();
  const int64_t OutBytes = static_cast<int64_t>(FOutFrames) * BA;
  // A short last block yields output in proportion to the input read, rounded up: half of Q gives
  // half of OutBytes.
  if (R < Q) return static_cast<int32_t>((OutBytes * R + Q - 1) / Q);
  return static_cast<int32_t>(OutBytes);
}
