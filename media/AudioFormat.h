#pragma once
// TAudioFormat: the PCM format of an audio source or of the output device, with the helpers
// that describe and compare formats. TFraction: a rate ratio in lowest terms.
#include <cstdint>
#include <utility>

// Sample flags of a format.
enum : uint8_t {
  afSigned = 1,  // signed integer samples
  afFloat = 2,   // floating-point samples
  afPlanar = 4,  // one plane per channel
};

// Speaker masks: front centre (mono), front left and right (stereo).
constexpr int32_t MonoChannelMask = 4;
constexpr int32_t StereoChannelMask = 3;
// The sample rates a file may declare and be played: beyond them a header is damaged (and would
// cost the resampler minutes and gigabytes, or give nothing whole).
constexpr int32_t MinAudioSampleRate = 1000;
constexpr int32_t MaxAudioSampleRate = 768000;

// A PCM format, copied by value.
struct TAudioFormat {
  int32_t SampleRate = 0;
  int32_t BitsPerSample = 0;
  uint8_t Flags = 0;
  int32_t Channels = 0;
  int32_t ChannelMask = 0;
};

// A ratio of two integers.
struct TFraction {
  int32_t Num = 0;
  int32_t Den = 0;
};

// Bytes of one frame: (Channels x BitsPerSample + 7) div 8.
int32_t BlockAlignOf(const TAudioFormat& F);
// Rate, width, flags and mask equal (the channel count is not compared: the mask stands for it).
bool SameAudioFormat(const TAudioFormat& A, const TAudioFormat& B);
// {Rate, 16 bits, signed, 2 channels, mask 3}: the output device's format.
TAudioFormat StdAudioFormat(int32_t Rate);
// Milliseconds of whole frames in Bytes of format F.
double BytesToMs(const TAudioFormat& F, int64_t Bytes);

// Greatest common divisor (Euclid), never negative; 0 when both are 0.
int32_t Gcd(int32_t A, int32_t B);
// Num/Den with a positive denominator, reduced unless Den is 1.
TFraction MakeFraction(int32_t Num, int32_t Den);
// The pair (BitsPerSample, Flags).
std::pair<int32_t, uint8_t> SampleKindOf(int32_t Bits, uint8_t Flags);
// The pair (Channels, ChannelMask): Channels counts the bits set among Mask's low 24.
std::pair<int32_t, int32_t> ChannelsOfMask(int32_t Mask);
