#pragma once
// The RIFF WAVE reader: ReadWavInfo finds the format and the "data" chunk of a stream, and
// TWavAudioSource plays the PCM bytes of that chunk.
#include <cstdint>
#include <vector>

#include "foundation/Ref.h"
#include "foundation/Stream.h"
#include "media/AudioSource.h"

// What the header of a WAVE file says.
struct TWavInfo {
  TAudioFormat Format;
  int64_t DataStart = 0;  // stream position of the first data byte
  int64_t DataSize = 0;   // bytes of the "data" chunk
};

// Reads the header at the stream's position: the format tag (1 for PCM), 0 when the stream is
// not a WAVE file it can use (the reason is logged, the position restored). A header cut short
// raises the stream's read error (the position is restored too).
int32_t ReadWavInfo(TStream* Stream, TWavInfo& Info);

// The PCM data of a WAVE file, read from its stream (which it holds a reference to).
class TWavAudioSource : public TBlockAudioSource {
 public:
  TWavAudioSource(TStream* Stream, const TWavInfo& Info, double StartMs);
  void Dispose() override;

 protected:
  // The next part of the stream, up to one second; it reads to the stream's end (consumers
  // stop at Size).
  int32_t GetBlock(const uint8_t*& Data) override;

 private:
  TRef<TStream> FStream;
  std::vector<uint8_t> FBuffer;
  int64_t FDataEnd = 0;  // stream position after the data chunk
};
