/*
 * Plain arithmetic on PCM formats and rate ratios, with no shared state; BytesToMs builds on
 * BlockAlignOf, and MakeFraction on Gcd.
 */
#include "media/AudioFormat.h"

#include <bit>

int32_t BlockAlignOf(const TAudioFormat& F) {
  return static_cast<int32_t>((static_cast<int64_t>(F.Channels) * F.BitsPerSample + 7) / 8);
}

bool SameAudioFormat(const TAudioFormat& A, const TAudioFormat& B) {
  return A.SampleRate == B.SampleRate && A.BitsPerSample == B.BitsPerSample && A.Flags == B.Flags &&
         A.ChannelMask == B.ChannelMask;
}

TAudioFormat StdAudioFormat(int32_t Rate) {
  return TAudioFormat{Rate, 16, afSigned, 2, StereoChannelMask};
}

double BytesToMs(const TAudioFormat& F, int64_t Bytes) {
  const int32_t Align = BlockAlignOf(F);
  if (Align <= 0 || F.SampleRate <= 0) return 0;
  // The integer division comes first and drops an unfinished frame: with 4-byte frames, 11 bytes
  // count as 2.
  return static_cast<double>(Bytes / Align) * 1000.0 / F.SampleRate;
}

int32_t Gcd(int32_t A, int32_t B) {
  // 64-bit values keep INT32_MIN % -1 from overflowing.
  int64_t X = A, Y = B;
  while (Y != 0) {
    const int64_t R = X % Y;
    X = Y;
    Y = R;
  }
  return static_cast<int32_t>(X < 0 ? -X : X);
}

TFraction MakeFraction(int32_t Num, int32_t Den) {
  if (Den < 0) {
    Num = -Num;
    Den = -Den;
  }
  if (Den != 1) {
    // 48000/44100 has divisor 300 and becomes 160/147; a zero Num gives 0/1, since Gcd(0, Den) is
    // Den.
    const int32_t G = Gcd(Num, Den);
    if (G > 1) {
      Num /= G;
      Den /= G;
    }
  }
  return TFraction{Num, Den};
}

std::pair<int32_t, uint8_t> SampleKindOf(int32_t Bits, uint8_t Flags) { return {Bits, Flags}; }

std::pair<int32_t, int32_t> ChannelsOfMask(int32_t Mask) {
  return {std::popcount(static_cast<uint32_t>(Mask) & 0xFFFFFFu), Mask};
}
