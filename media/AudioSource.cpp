/*
 * Keeps a PCM source's position and size in bytes, and serves reads of any count from a source
 * that produces blocks. Read calls ReadData and then advances the position by what it got. The
 * rest of a block is kept between calls, so a block may span several reads and a read several
 * blocks.
 */
#include "media/AudioSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/Assert.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"

TAudioSource::TAudioSource(const TAudioFormat& Format, double Duration, double StartMs)
    : FFormat(Format), FBlockAlign(BlockAlignOf(Format)) {
  FPosition = BytesOf(StartMs);
  SetDuration(Duration);
}

// At 44100 Hz with 4-byte frames, 10 ms is 441 frames or 1764 bytes. Negative, non-finite and
// oversized times give 0.
int64_t TAudioSource::BytesOf(double Ms) const {
  // nearbyint rounds halves to even in the default rounding mode.
  const double Frames = std::nearbyint(static_cast<double>(FFormat.SampleRate) * Ms / 1000.0);
  if (!std::isfinite(Frames) || Frames <= 0) return 0;
  // Keeps the byte count below 2^53, well inside 64 bits, so the cast below cannot overflow.
  if (Frames > 9.0e15 / std::max(FBlockAlign, 1)) return 0;
  return static_cast<int64_t>(Frames) * FBlockAlign;
}

double TAudioSource::MsOf(int64_t Bytes) const { return BytesToMs(FFormat, Bytes); }

void TAudioSource::SetDuration(double Ms) {
  FDuration = Ms;
  FSize = BytesOf(Ms);
}

int32_t TAudioSource::Read(void* Buffer, int32_t High, int32_t Count) {
  const int32_t N = ReadData(Buffer, High, Count);
  if (N > 0) {
    FPosition += N;
  } else if (Count > 0 && !Name.empty() && !FEarlyEndLogged && MsOf(FSize - FPosition) > EarlyEndMs) {
    // A damaged or cut file: the rest of its length is silence.
    FEarlyEndLogged = true;
    LogEarlyEnd(Name, GetPositionMs(), FDuration);
  }
  return N;
}

void LogEarlyEnd(const std::u16string& Name, double EndMs, double LengthMs) {
  GetLog()->Log(u"Sound file ends before its length: " + Name + u" (" + FloatToStrTrim(EndMs, 0) + u" of " +
                FloatToStrTrim(LengthMs, 0) + u" ms)");
}

int32_t TBlockAudioSource::ReadData(void* Buffer, int32_t High, int32_t Count) {
  VYK_ASSERT(Count <= High + 1, "TBlockAudioSource.ReadData: Count exceeds the buffer");
  auto* Out = static_cast<uint8_t*>(Buffer);
  const int64_t P = FPosition;
  int32_t Copied = 0, Left = Count;
  while (Left > 0) {
    if (FBlockLeft > 0) {
      const int32_t N = std::min(FBlockLeft, Left);
      std::memcpy(Out + Copied, FBlockPtr, static_cast<size_t>(N));
      FBlockPtr += N;
      FBlockLeft -= N;
      Copied += N;
      Left -= N;
    } else {
      // GetBlock sees the position of the bytes it is about to produce.
      FPosition = P + Copied;
      const uint8_t* Data = nullptr;
      int32_t Got = 0;
      try {
        Got = GetBlock(Data);
      } catch (...) {
        FPosition = P;
        throw;
      }
      if (Got <= 0 || !Data) {
        FBlockLeft = 0;
        break;
      }
      FBlockPtr = Data;
      FBlockLeft = Got;
    }
  }
  // Read adds the returned count itself; leaving the moved position here would count these bytes
  // twice.
  FPosition = P;
  return Count - Left;
}
