// The conversion chain: the linear resampler, the mono-to-stereo duplicator, the converter
// hook and the chain's failures.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/Assert.h"
#include "foundation/StringStream.h"
#include "media/AudioResampler.h"
#include "media/AudioSourceFactory.h"
#include "media/Mono2StereoResampler.h"
#include "tests/media/MediaFixtures.h"

namespace {
namespace conversion_test {

using namespace mediatest;

TAudioFormat Mono16(int32_t Rate) { return TAudioFormat{Rate, 16, afSigned, 1, MonoChannelMask}; }

// Left sample of frame i is 10 i, right is -10 i (mod 16 bits).
std::string Ramp(int32_t Frames) {
  // The modulus keeps the values within 16 bits. The ramp is a straight line only up to frame
  // 2999, which is enough for the tests that look at the first block.
  return Stereo16(Frames, [](int32_t I) { return (10 * I) % 30000; }, [](int32_t I) { return -((10 * I) % 30000); });
}

TRef<TAudioResampler> Resampler(int32_t From, int32_t To, int32_t Frames) {
  return MakeRef<TAudioResampler>(TRef<TAudioSource>(new TMemorySource(StdAudioFormat(From), Ramp(Frames))), To);
}

// These tests show the built-in readers and chain: FFmpeg's hooks, which an earlier test of the
// same process may have installed, stand aside while one runs.
struct TBuiltInChainOnly {
  // Member initialisers run before the constructor's body, so both hooks are saved before they are
  // cleared.
  TCreateAudioSourceFunc SavedCreate = CreateAudioSourceHook;
  TConvertAudioSourceFunc SavedConvert = ConvertAudioSourceHook;
  TBuiltInChainOnly() { CreateAudioSourceHook = nullptr, ConvertAudioSourceHook = nullptr; }
  // Restoring in the destructor also covers a test that an ASSERT ends early.
  ~TBuiltInChainOnly() { CreateAudioSourceHook = SavedCreate, ConvertAudioSourceHook = SavedConvert; }
};

}  // namespace conversion_test
}  // namespace

using namespace conversion_test;

TEST(AudioResampler, BlockSizes) {
  struct TCase {
    int32_t From, To, In, Out;
  };
  // A block is a whole multiple of the reduced ratio of the rates. 48000:44100 is 160:147, and
  // seven times that gives 1120 and 1029; 32000:44100 is 320:441, taken three times. 44100 and
  // 44101 share no factor, so their block is a full second.
  for (const TCase& C : {TCase{48000, 44100, 1120, 1029}, TCase{22050, 44100, 512, 1024}, TCase{44100, 44101, 44100, 44101},
                         TCase{44100, 48000, 1029, 1120}, TCase{32000, 44100, 960, 1323}}) {
    SCOPED_TRACE(std::to_string(C.From) + " -> " + std::to_string(C.To));
    // One frame of data is enough, because the block sizes depend on the two rates alone.
    TRef<TAudioResampler> R = Resampler(C.From, C.To, 1);
    EXPECT_EQ(R->InFrames(), C.In);
    EXPECT_EQ(R->OutFrames(), C.Out);
    EXPECT_EQ(R->Format().SampleRate, C.To);
    EXPECT_EQ(TAudioResampler::BlockInFrames(C.From, C.To), C.In);
  }
}

TEST(AudioResampler, BlockEndsMeetTheInputAndTheMiddleInterpolates) {
  for (const auto& [From, To] : {std::pair{48000, 44100}, std::pair{22050, 44100}}) {
    SCOPED_TRACE(From);
    // 4000 frames are more than one input block at either rate, so the read below gets a full
    // block and no shortened tail.
    TRef<TAudioResampler> R = Resampler(From, To, 4000);
    const int32_t In = R->InFrames(), Out = R->OutFrames();
    std::string Buf(static_cast<size_t>(Out) * 4, '\0');
    // The second argument is the index of the buffer's last byte, not its size. A 16-bit stereo
    // frame takes 4 bytes.
    ASSERT_EQ(R->Read(Buf.data(), static_cast<int32_t>(Buf.size()) - 1, Out * 4), Out * 4);
    const std::vector<int16_t> S = Samples16(Buf);
    EXPECT_EQ(S[0], 0);
    EXPECT_EQ(S[1], 0);
    // The last output frame falls exactly on the last input frame of the block: from 48000 Hz,
    // output frame 1028 is input frame 1119, with the value 11190.
    EXPECT_EQ(S[2 * (Out - 1)], 10 * (In - 1));
    EXPECT_EQ(S[2 * (Out - 1) + 1], -10 * (In - 1));
    // On a ramp the interpolation follows the line within one step of the fraction.
    const double Scale = static_cast<double>(In - 1) / (Out - 1);
    for (int32_t I = 0; I < Out; I += 37) {
      EXPECT_NEAR(S[2 * I], 10 * I * Scale, 1.0) << I;
      EXPECT_NEAR(S[2 * I + 1], -10 * I * Scale, 1.0) << I;
    }
  }
}

TEST(AudioResampler, ShortLastReadGivesAProportionalTailFromZeros) {
  // 100 frames of 1120: R = 400 of Q = 4480 bytes.
  TRef<TAudioResampler> R = Resampler(48000, 44100, 100);
  std::string Buf(1029 * 4, '\x55');
  const int32_t N = R->Read(Buf.data(), static_cast<int32_t>(Buf.size()) - 1, 1029 * 4);
  // The tail is scaled by the share of the block that was filled and rounded up: 4116 * 400 / 4480
  // is 367.5, so 368 bytes or 92 frames.
  EXPECT_EQ(N, (1029 * 4 * 400 + 4480 - 1) / 4480);
  const std::vector<int16_t> S = Samples16(Buf.substr(0, static_cast<size_t>(N)));
  // Frames mapped past input frame 99 come from the zeros behind it.
  for (size_t I = 2 * 92; I < S.size(); ++I) EXPECT_EQ(S[I], 0) << I;
  // Output frame 50 maps to about input frame 54, still inside the 100 real frames.
  EXPECT_NE(S[2 * 50], 0);
  // The short block was the last one, so the next read reports the end with 0.
  EXPECT_EQ(R->Read(Buf.data(), static_cast<int32_t>(Buf.size()) - 1, 1029 * 4), 0);
}

TEST(Mono2Stereo, DuplicatesEverySampleAndReturnsTwiceTheBytes) {
  std::vector<int16_t> Mono;
  // Past 32767 the cast wraps around, so the samples cover both signs and neighbours always
  // differ.
  for (int I = 0; I < 5000; ++I) Mono.push_back(static_cast<int16_t>(I * 13 - 20000));
  auto* Inner = new TMemorySource(Mono16(44100), Pcm16(Mono));
  auto D = MakeRef<TMono2StereoResampler>(TRef<TAudioSource>(Inner));
  EXPECT_EQ(D->Format().Channels, 2);
  EXPECT_EQ(D->Format().ChannelMask, 3);
  std::string Buf(40000, '\0');
  // The first block is 4096 inner frames, doubled.
  EXPECT_EQ(D->ReadData(Buf.data(), 39999, 40000), 20000);
  const std::vector<int16_t> S = Samples16(Buf.substr(0, 20000));
  for (size_t I = 0; I < Mono.size(); ++I) {
    ASSERT_EQ(S[2 * I], Mono[I]) << I;
    ASSERT_EQ(S[2 * I + 1], Mono[I]) << I;
  }
  // The constructors assert their input: the duplicator refuses a stereo source, the resampler a
  // mono one, and both refuse null. A caller has to check the format before it builds either.
  EXPECT_THROW(MakeRef<TMono2StereoResampler>(TRef<TAudioSource>(new TMemorySource(StdAudioFormat(44100), ""))),
               EAssertionFailed);
  EXPECT_THROW(MakeRef<TMono2StereoResampler>(nullptr), EAssertionFailed);
  EXPECT_THROW(MakeRef<TAudioResampler>(nullptr, 44100), EAssertionFailed);
  EXPECT_THROW(MakeRef<TAudioResampler>(TRef<TAudioSource>(new TMemorySource(Mono16(48000), "")), 44100), EAssertionFailed);
}

TEST(ConvertAudioSource, ChainSteps) {
  TBuiltInChainOnly BuiltIn;
  // An equal format gives the source itself.
  TRef<TAudioSource> Same(new TMemorySource(StdAudioFormat(44100), Ramp(10)));
  // The address is taken first, because the move below hands the reference over.
  TAudioSource* Raw = Same.Get();
  EXPECT_EQ(ConvertAudioSource(std::move(Same), StdAudioFormat(44100)).Get(), Raw);
  // Another rate of 16-bit stereo: the built-in resampler.
  TRef<TAudioSource> R = ConvertAudioSource(TRef<TAudioSource>(new TMemorySource(StdAudioFormat(48000), Ramp(10))),
                                            StdAudioFormat(44100));
  ASSERT_TRUE(R);
  EXPECT_NE(dynamic_cast<TAudioResampler*>(R.Get()), nullptr);
  // Mono at the device rate: duplicated only.
  TRef<TAudioSource> M = ConvertAudioSource(TRef<TAudioSource>(new TMemorySource(Mono16(44100), Pcm16({1, 2}))),
                                            StdAudioFormat(44100));
  ASSERT_TRUE(M);
  EXPECT_NE(dynamic_cast<TMono2StereoResampler*>(M.Get()), nullptr);
  // A null source gives null here, although the resamplers themselves would assert on it.
  EXPECT_EQ(ConvertAudioSource(nullptr, StdAudioFormat(44100)), nullptr);
}

TEST(ConvertAudioSource, FailuresFreeTheSource) {
  TBuiltInChainOnly BuiltIn;
  struct TCase {
    const char* Name;
    TAudioFormat From;
  };
  // Without the hook each of these has no way through: the built-in resampler takes no mono, and
  // nothing built in changes the sample size. The last rate is a prime, so it shares no factor
  // with 44100 and its block would need 2147483647 frames.
  for (const TCase& C : {TCase{"mono 22050 Hz", Mono16(22050)}, TCase{"8-bit", TAudioFormat{44100, 8, afSigned, 2, 3}},
                         TCase{"24-bit", TAudioFormat{44100, 24, afSigned, 2, 3}},
                         TCase{"a rate no block can hold", StdAudioFormat(2147483647)}}) {
    SCOPED_TRACE(C.Name);
    // The source reports its destruction through this flag, which therefore has to outlive it.
    bool Freed = false;
    EXPECT_FALSE(ConvertAudioSource(TRef<TAudioSource>(new TMemorySource(C.From, std::string(64, '\0'), &Freed)),
                                    StdAudioFormat(44100)));
    EXPECT_TRUE(Freed);
  }
  // The 8-bit and 24-bit WAVE files give sources that only a converter could change.
  for (const char* Name : {"u8", "s24"}) {
    TRef<TAudioSource> Src = CreateAudioSource(MakeRef<TStringStream>(FileBytes(WavFixture(Name))).Detach(), u"f.wav", true, 0);
    ASSERT_TRUE(Src) << Name;
    EXPECT_NE(Src->Format().BitsPerSample, 16);
    EXPECT_FALSE(ConvertAudioSource(std::move(Src), StdAudioFormat(44100))) << Name;
  }
}

TEST(ConvertAudioSource, MonoIsResampledByTheHookBeforeItIsDuplicated) {
  // The lambda captures nothing, so it passes the requested format out through a static.
  static TAudioFormat Asked;
  const TConvertAudioSourceFunc Saved = ConvertAudioSourceHook;
  ConvertAudioSourceHook = [](TRef<TAudioSource>& Source, const TAudioFormat& Target) -> TRef<TAudioSource> {
    Asked = Target;
    // The hook uses up the source it is given and returns a new one in the target format.
    Source = nullptr;
    return MakeRef<TMemorySource>(Target, Pcm16({7, 8, 9}));
  };
  TRef<TAudioSource> S = ConvertAudioSource(TRef<TAudioSource>(new TMemorySource(Mono16(22050), Pcm16({1}))),
                                            StdAudioFormat(44100));
  // Put back before the first ASSERT, which could leave the test with the hook still installed.
  ConvertAudioSourceHook = Saved;
  ASSERT_TRUE(S);
  EXPECT_EQ(Asked.SampleRate, 44100);
  // The hook is asked for mono at the device rate, not for the final stereo format. Duplication
  // comes afterwards and turns 7, 8, 9 into pairs.
  EXPECT_EQ(Asked.Channels, 1);
  EXPECT_EQ(Asked.ChannelMask, 4);
  EXPECT_EQ(Samples16(ReadAll(*S)), (std::vector<int16_t>{7, 7, 8, 8, 9, 9}));
}
