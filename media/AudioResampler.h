#pragma once
// TAudioResampler: the built-in linear resampler for interleaved 16-bit stereo sources, in
// fixed point with an 8-bit fraction.
#include <vector>

#include "foundation/Ref.h"
#include "media/AudioSource.h"

// Plays a 16-bit stereo source (which it owns) at another sample rate. Blocks of InFrames
// (k x N) input frames become OutFrames (k x D) output frames, N/D being the rate ratio in
// lowest terms and k making OutFrames the smallest multiple of D of at least 1024.
class TAudioResampler : public TBlockAudioSource {
 public:
  TAudioResampler(TRef<TAudioSource> Source, int32_t Rate);
  void Dispose() override;

  // Input frames of one block for converting FromRate to ToRate (0 when either is below 1).
  static int64_t BlockInFrames(int32_t FromRate, int32_t ToRate);
  // Blocks larger than this many input frames are refused (the rates come from files).
  static constexpr int64_t MaxInFrames = 1 << 20;

  int32_t InFrames() const { return FInFrames; }
  int32_t OutFrames() const { return FOutFrames; }

 protected:
  int32_t GetBlock(const uint8_t*& Data) override;

 private:
  TRef<TAudioSource> FSource;
  int32_t FInFrames = 0;
  int32_t FOutFrames = 0;
  std::vector<uint8_t> FIn;
  std::vector<uint8_t> FOut;
};
