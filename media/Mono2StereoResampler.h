#pragma once
// TMono2StereoResampler: a mono source played as stereo, each sample given to both channels.
#include <vector>

#include "foundation/Ref.h"
#include "media/AudioSource.h"

// Doubles every frame of a mono source (which it owns) into a left and a right channel.
class TMono2StereoResampler : public TBlockAudioSource {
 public:
  // Source must be mono (an assertion); the result starts where Source stands.
  explicit TMono2StereoResampler(TRef<TAudioSource> Source);
  void Dispose() override;

 protected:
  int32_t GetBlock(const uint8_t*& Data) override;

 private:
  static constexpr int32_t BlockFrames = 4096;
  TRef<TAudioSource> FSource;
  int32_t FInFrameBytes = 0;
  std::vector<uint8_t> FIn;
  std::vector<uint8_t> FOut;
};
