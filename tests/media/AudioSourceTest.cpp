// Audio formats and the source base classes: byte and millisecond arithmetic, the block
// reading rule, the position rules of Read and ReadData, and the line a source that ends
// before its duration logs.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/TextConv.h"
#include "media/AudioFormat.h"
#include "media/AudioSourceFactory.h"
#include "media/Mono2StereoResampler.h"
#include "support/LinesLog.h"
#include "tests/media/MediaFixtures.h"

namespace {
namespace audiosource_test {

using namespace mediatest;

// Blocks of Len bytes (byte k of a block is k), recording the position each call sees.
class TCountingBlocks : public TBlockAudioSource {
 public:
  TCountingBlocks(const TAudioFormat& F, double StartMs, int32_t Len, int32_t Blocks)
      : TBlockAudioSource(F, 1000, StartMs), FBlock(static_cast<size_t>(Len)), FBlocks(Blocks) {
    for (size_t I = 0; I < FBlock.size(); ++I) FBlock[I] = static_cast<uint8_t>(I);
  }
  std::vector<int64_t> Seen;

 protected:
  int32_t GetBlock(const uint8_t*& Data) override {
    Seen.push_back(Position());
    if (FBlocks-- <= 0) return 0;
    Data = FBlock.data();
    return static_cast<int32_t>(FBlock.size());
  }

 private:
  std::vector<uint8_t> FBlock;
  int32_t FBlocks;
};

TAudioFormat Mono8(int32_t Rate) { return TAudioFormat{Rate, 8, afSigned, 1, MonoChannelMask}; }

}  // namespace audiosource_test
}  // namespace

using namespace audiosource_test;

TEST(AudioFormat, BlockAlignSameFormatAndStd) {
  EXPECT_EQ(BlockAlignOf(StdAudioFormat(44100)), 4);
  EXPECT_EQ(BlockAlignOf(TAudioFormat{48000, 24, afSigned, 2, 3}), 6);
  EXPECT_EQ(BlockAlignOf(TAudioFormat{8000, 12, afSigned, 1, 4}), 2);
  const TAudioFormat Std = StdAudioFormat(44100);
  EXPECT_EQ(Std.SampleRate, 44100);
  EXPECT_EQ(Std.BitsPerSample, 16);
  EXPECT_EQ(Std.Flags, afSigned);
  EXPECT_EQ(Std.Channels, 2);
  EXPECT_EQ(Std.ChannelMask, 3);
  // The mask stands for the channels: the count alone is not compared.
  TAudioFormat OtherCount = Std;
  OtherCount.Channels = 6;
  EXPECT_TRUE(SameAudioFormat(Std, OtherCount));
  for (auto Change : {+[](TAudioFormat& F) { F.SampleRate = 48000; }, +[](TAudioFormat& F) { F.BitsPerSample = 24; },
                      +[](TAudioFormat& F) { F.Flags = afFloat; }, +[](TAudioFormat& F) { F.ChannelMask = 4; }}) {
    TAudioFormat F = Std;
    Change(F);
    EXPECT_FALSE(SameAudioFormat(Std, F));
  }
}

TEST(AudioFormat, GcdFractionsAndMasks) {
  EXPECT_EQ(Gcd(-12, 18), 6);
  EXPECT_EQ(Gcd(0, 0), 0);
  EXPECT_EQ(Gcd(0, -5), 5);
  struct TCase {
    int32_t Num, Den, WantNum, WantDen;
  };
  for (const TCase& C : {TCase{48000, 44100, 160, 147}, TCase{22050, 44100, 1, 2}, TCase{44100, 44101, 44100, 44101},
                         TCase{5, -10, -1, 2}, TCase{8, 1, 8, 1}, TCase{0, 7, 0, 1}}) {
    const TFraction F = MakeFraction(C.Num, C.Den);
    EXPECT_EQ(F.Num, C.WantNum) << C.Num << "/" << C.Den;
    EXPECT_EQ(F.Den, C.WantDen) << C.Num << "/" << C.Den;
  }
  EXPECT_EQ(ChannelsOfMask(3), (std::pair<int32_t, int32_t>{2, 3}));
  EXPECT_EQ(ChannelsOfMask(4), (std::pair<int32_t, int32_t>{1, 4}));
  EXPECT_EQ(ChannelsOfMask(0x3F), (std::pair<int32_t, int32_t>{6, 0x3F}));
  // Only the low 24 bits name speakers.
  EXPECT_EQ(ChannelsOfMask(static_cast<int32_t>(0xFF000003u)).first, 2);
  EXPECT_EQ(SampleKindOf(32, afFloat), (std::pair<int32_t, uint8_t>{32, afFloat}));
}

TEST(AudioSource, BytesOfRoundsToTheNearestFrameAndMsOfCountsWholeFrames) {
  auto SRef = MakeRef<TMemorySource>(StdAudioFormat(22050), std::string());
  TMemorySource& S = *SRef;
  EXPECT_EQ(S.BytesOf(1), 22 * 4);  // 22.05 frames
  EXPECT_EQ(S.BytesOf(2), 44 * 4);  // 44.1 frames
  EXPECT_EQ(S.BytesOf(0), 0);
  EXPECT_EQ(S.BytesOf(1000), 22050 * 4);
  auto KRef = MakeRef<TMemorySource>(Mono8(1000), std::string());
  TMemorySource& K = *KRef;
  // Halves go to the even frame count.
  EXPECT_EQ(K.BytesOf(0.5), 0);
  EXPECT_EQ(K.BytesOf(1.5), 2);
  EXPECT_EQ(K.BytesOf(2.5), 2);
  EXPECT_DOUBLE_EQ(S.MsOf(22050 * 4 + 3), 1000.0);  // the partial frame does not count
  EXPECT_DOUBLE_EQ(S.MsOf(22 * 4), 22 * 1000.0 / 22050);
  EXPECT_DOUBLE_EQ(BytesToMs(StdAudioFormat(44100), 44100 * 4 * 3), 3000.0);
}

TEST(AudioSource, CreateSetsPositionSizeAndDuration) {
  auto SRef = MakeRef<TCountingBlocks>(StdAudioFormat(22050), 2, 8, 0);
  TCountingBlocks& S = *SRef;
  EXPECT_EQ(S.Position(), 44 * 4);
  EXPECT_DOUBLE_EQ(S.GetPositionMs(), 44 * 1000.0 / 22050);
  EXPECT_DOUBLE_EQ(S.Duration(), 1000);
  EXPECT_EQ(S.Size(), 22050 * 4);
  S.SetDuration(1);
  EXPECT_EQ(S.Size(), 22 * 4);
}

TEST(AudioSource, GetBlockSeesThePositionOfTheBytesItProduces) {
  auto SRef = MakeRef<TCountingBlocks>(Mono8(1000), 1000, 10, 4);
  TCountingBlocks& S = *SRef;  // starts at byte 1000
  std::vector<uint8_t> Buf(64);
  EXPECT_EQ(S.Read(Buf.data(), 63, 25), 25);
  EXPECT_EQ(S.Position(), 1025);
  EXPECT_EQ(Buf[9], 9);
  EXPECT_EQ(Buf[10], 0);
  EXPECT_EQ(Buf[24], 4);
  EXPECT_EQ(S.Read(Buf.data(), 63, 10), 10);
  EXPECT_EQ(S.Position(), 1035);
  EXPECT_EQ(S.Seen, (std::vector<int64_t>{1000, 1010, 1020, 1030}));
  // The last block runs out part-way: the read gives what there was, and then the end.
  EXPECT_EQ(S.Read(Buf.data(), 63, 10), 5);
  EXPECT_EQ(S.Position(), 1040);
  EXPECT_EQ(S.Read(Buf.data(), 63, 10), 0);
  EXPECT_EQ(S.Position(), 1040);
}

TEST(AudioSource, ReadDataLeavesThePositionAndConvertersLeaveTheInnerOne) {
  auto SRef = MakeRef<TCountingBlocks>(Mono8(1000), 0, 10, 3);
  TCountingBlocks& S = *SRef;
  std::vector<uint8_t> Buf(64);
  EXPECT_EQ(S.ReadData(Buf.data(), 63, 15), 15);
  EXPECT_EQ(S.Position(), 0);

  auto* Inner = new TMemorySource(TAudioFormat{44100, 16, afSigned, 1, MonoChannelMask}, Pcm16({1, 2, 3, 4, 5, 6}));
  TRef<TAudioSource> InnerRef = ShareRef<TAudioSource>(Inner);
  auto Outer = MakeRef<TMono2StereoResampler>(TRef<TAudioSource>(Inner));
  EXPECT_EQ(Outer->Read(Buf.data(), 63, 8), 8);
  EXPECT_EQ(Outer->Position(), 8);
  EXPECT_EQ(Inner->Position(), 0);
  EXPECT_GT(Inner->Offset(), 0u);
}

TEST(AudioSource, ANamedSourceThatEndsBeforeItsDurationLogsItOnce) {
  TLinesLog* Log = InstallLinesLog();
  struct TCase {
    const char16_t* Name;
    int32_t Blocks;  // of 4410 bytes (100 ms of 8-bit mono at 44100 Hz), for a duration of 1 s
    int Lines;
  } Cases[] = {
      {u"cut.wav", 5, 1},   // half of it
      {u"", 5, 0},          // no name: a sound of no one file
      {u"whole.wav", 10, 0},
      {u"near.wav", 8, 0},  // 200 ms short: within what decoders may leave out
  };
  for (const TCase& C : Cases) {
    const std::u16string Name = C.Name[0] ? C.Name : u"(unnamed)";
    TCountingBlocks S(Mono8(44100), 0, 4410, C.Blocks);
    S.Name = C.Name;
    std::vector<uint8_t> Buf(10000);
    for (int I = 0; I < 20; ++I) S.Read(Buf.data(), 9999, 10000);
    EXPECT_EQ(Log->Count(u"Sound file ends before its length: " + Name), C.Lines) << ToUtf8(Name);
  }
  EXPECT_TRUE(Log->Has(u"Sound file ends before its length: cut.wav (500 of 1000 ms)"));
  // Converted, the outer source tells it (once): the inner one is read through ReadData or
  // has given its name up.
  TRef<TAudioSource> Mono = MakeRef<TCountingBlocks>(TAudioFormat{44100, 16, afSigned, 1, MonoChannelMask}, 0, 8820, 5);
  Mono->Name = u"mono.wav";
  TRef<TAudioSource> Stereo = ConvertAudioSource(Mono, StdAudioFormat(44100));
  ASSERT_TRUE(Stereo);
  EXPECT_EQ(Stereo->Name, u"mono.wav");
  EXPECT_EQ(Mono->Name, u"");
  std::vector<uint8_t> Buf(40000);
  for (int I = 0; I < 20; ++I) Stereo->Read(Buf.data(), 39999, 40000);
  EXPECT_EQ(Log->Count(u"Sound file ends before its length: mono.wav"), 1);
  SetLog(nullptr);
}
