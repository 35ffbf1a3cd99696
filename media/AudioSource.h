#pragma once
// TAudioSource: a pull source of raw PCM bytes in a known format, with its duration and a byte
// position counted from the start of the media. TBlockAudioSource: a source that produces its
// bytes block by block and hands them out in whatever counts are asked for.
#include <cstdint>
#include <string>

#include "foundation/RefObject.h"
#include "media/AudioFormat.h"

// A source of PCM bytes, read forward by one thread at a time.
class TAudioSource : public TRefObject {
 public:
  // Positioned at StartMs (Position = BytesOf(StartMs)), lasting Duration ms.
  TAudioSource(const TAudioFormat& Format, double Duration, double StartMs);

  const TAudioFormat& Format() const { return FFormat; }
  double Duration() const { return FDuration; }
  int32_t BlockAlign() const { return FBlockAlign; }
  // Bytes delivered so far, counted from the start of the media.
  int64_t Position() const { return FPosition; }
  // BytesOf(Duration).
  int64_t Size() const { return FSize; }

  // Bytes of the nearest whole frame count to Ms (ties to even).
  int64_t BytesOf(double Ms) const;
  // Milliseconds of the whole frames in Bytes.
  double MsOf(int64_t Bytes) const;
  double GetPositionMs() const { return MsOf(FPosition); }
  void SetDuration(double Ms);

  // Copies up to Count bytes into Buffer (High: its last index) and advances Position by the
  // count copied; 0 or less at the end. Consumers read through Read. A named source that
  // ends more than EarlyEndMs before its duration logs that once, with its name.
  int32_t Read(void* Buffer, int32_t High, int32_t Count);
  // The same without moving Position: converters read their inner source through it.
  virtual int32_t ReadData(void* Buffer, int32_t High, int32_t Count) = 0;

  // The file the sound comes from, for messages; empty for sounds of no one file.
  std::u16string Name;
  // An end this much before the duration counts as early (decoders may give a little less).
  static constexpr double EarlyEndMs = 250;

 protected:
  TAudioFormat FFormat;
  double FDuration = 0;
  int32_t FBlockAlign = 0;
  int64_t FPosition = 0;
  int64_t FSize = 0;

 private:
  bool FEarlyEndLogged = false;
};

// Logs that the sound file Name ends at EndMs, before its length LengthMs (its sound is cut off
// there: silence follows).
void LogEarlyEnd(const std::u16string& Name, double EndMs, double LengthMs);

// A source whose bytes come in blocks from GetBlock.
class TBlockAudioSource : public TAudioSource {
 public:
  using TAudioSource::TAudioSource;
  int32_t ReadData(void* Buffer, int32_t High, int32_t Count) override;

 protected:
  // The next block: its length in bytes, Data pointing to memory the source keeps valid until
  // the next call; 0 or less at the end. Position is that of the block's first byte.
  virtual int32_t GetBlock(const uint8_t*& Data) = 0;

 private:
  const uint8_t* FBlockPtr = nullptr;
  int32_t FBlockLeft = 0;
};
