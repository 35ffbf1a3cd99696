// The composite audio source on generated WAVE items, sample by sample: summing and clipping,
// silence, the fades of entering and cutting an item, envelopes, items that fail and items
// that are themselves descriptions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/FileStream.h"
#include "foundation/TextConv.h"
#include "media/AudioPlayer.h"
#include "media/CompositeAudioSource.h"
#include "media/CompositeParams.h"
#include "media/Media.h"
#include "support/LinesLog.h"
#include "support/TempDir.h"
#include "tests/media/AudioFixtures.h"
#include "tests/media/MediaFixtures.h"

namespace {
namespace compositesource_test {

using namespace mediatest;

// A 44100 Hz 16-bit stereo WAVE file of the given interleaved samples.
std::string CompositeWavBytes(const std::string& Pcm) {
  auto U32 = [](uint32_t V) { return std::string(reinterpret_cast<const char*>(&V), 4); };
  auto U16 = [](uint16_t V) { return std::string(reinterpret_cast<const char*>(&V), 2); };
  const std::string Fmt = U16(1) + U16(2) + U32(44100) + U32(44100 * 4) + U16(4) + U16(16);
  const std::string Body = "WAVEfmt " + U32(16) + Fmt + "data" + U32(static_cast<uint32_t>(Pcm.size())) + Pcm;
  return "RIFF" + U32(static_cast<uint32_t>(Body.size())) + Body;
}

struct TFiles {
  TTempDir Dir;
  TFiles() { InitializeFileStreams(); }
  // Ms of one constant value on both channels.
  std::u16string Constant(const std::string& Name, int32_t Ms, int16_t Value) {
    return FromUtf8(Dir.Write(Name, CompositeWavBytes(Constant16(Ms * 441 / 10, Value))));
  }
  // Ms of a signal whose left sample of frame i is L(i) and right sample -L(i).
  std::u16string Signal(const std::string& Name, int32_t Ms, const std::function<int32_t(int32_t)>& L) {
    return FromUtf8(Dir.Write(Name, CompositeWavBytes(Stereo16(Ms * 441 / 10, L, [&](int32_t I) { return -L(I); }))));
  }
};

// The composite's output from its position to its Size.
std::vector<int16_t> Mix(TAudioSource& C) {
  std::string Out;
  std::string Buf(40000, '\0');
  while (C.Position() < C.Size()) {
    const int32_t Want = static_cast<int32_t>(std::min<int64_t>(C.Size() - C.Position(), 40000));
    const int32_t N = C.Read(Buf.data(), 39999, Want);
    if (N <= 0) break;
    Out.append(Buf, 0, static_cast<size_t>(N));
  }
  return Samples16(Out);
}

int16_t Scaled(int32_t S, double Volume) {
  const int64_t F = std::llrint(Volume * 65536.0);
  return static_cast<int16_t>(S * F / 65536);
}

}  // namespace compositesource_test
}  // namespace

using namespace compositesource_test;

TEST(CompositeAudioSource, OverlappingItemsSumAndClip) {
  TFiles F;
  const auto Ramp = [](int32_t I) { return (I * 7) % 20000 - 10000; };
  const std::u16string A = F.Signal("a.wav", 2000, Ramp);
  const std::u16string B = F.Constant("b.wav", 2000, 10000);
  const std::u16string C = F.Constant("c.wav", 1000, 30000);
  TCompositeAudioSource Comp(4000, 0, 44100);
  Comp.AddSource(B, 1000, 0, 2000);
  Comp.AddSource(A, 0, 0, 2000);
  Comp.AddSource(C, 3000, 0, 1000);
  const std::vector<int16_t> S = Mix(Comp);
  ASSERT_EQ(S.size(), size_t{176400} * 2);
  for (int32_t I = 0; I < 176400; ++I) {
    int32_t L = 0, R = 0;
    if (I < 88200) L += Ramp(I), R -= Ramp(I);
    if (I >= 44100 && I < 132300) L += 10000, R += 10000;
    if (I >= 132300) L += 30000, R += 30000;
    ASSERT_EQ(S[I * 2], L) << I;
    ASSERT_EQ(S[I * 2 + 1], R) << I;
  }
  // 30000 + 10000 clips at 32767.
  TCompositeAudioSource Clip(1000, 0, 44100);
  Clip.AddSource(C, 0, 0, 1000);
  Clip.AddSource(F.Constant("b1.wav", 1000, 10000), 0, 0, 1000);
  for (int16_t V : Mix(Clip)) ASSERT_EQ(V, 32767);
}

TEST(CompositeAudioSource, BlockWithoutASoundingItemIsSilent) {
  TFiles F;
  const std::u16string A = F.Constant("a.wav", 100, 1234);
  TCompositeAudioSource Comp(2000, 0, 44100);
  Comp.AddSource(A, 1000, 0, 100);
  const std::vector<int16_t> S = Mix(Comp);
  for (int32_t I = 0; I < 88200; ++I) ASSERT_EQ(S[I * 2], (I >= 44100 && I < 48510) ? 1234 : 0) << I;
}

// Entering a file in the middle (by seeking or by its offset) fades in over 441 frames; cutting
// it short fades out over its last 441 frames; a file that ends by itself has no fade-out.
TEST(CompositeAudioSource, EnteredItemsFadeInAndCutItemsFadeOut) {
  TFiles F;
  const auto Ramp = [](int32_t I) { return 5000 + (I % 20000); };
  const std::u16string Long = F.Signal("long.wav", 5000, Ramp);
  const std::u16string Short = F.Constant("short.wav", 1000, 20000);
  struct TCase {
    const char* Name;
    double StartMs, BeginTime, Offset, Duration;
    bool Constant;
    int32_t FadeInFrames, FadeOutFrames, FirstFrame;  // FirstFrame: file frame of output frame 0
  };
  const TCase Cases[] = {
      {"seek 3 s into the item", 3000, 0, 0, 5000, false, 441, 0, 132300},
      {"offset 500, on time", 0, 0, 500, 1000, false, 441, 441, 22050},
      {"file shorter than Duration", 0, 0, 0, 2000, true, 0, 0, 0},
      {"file longer than Duration", 0, 0, 0, 1000, false, 0, 441, 0},
  };
  for (const TCase& C : Cases) {
    TCompositeAudioSource Comp(C.BeginTime + C.Duration, C.StartMs, 44100);
    Comp.AddSource(C.Constant ? Short : Long, C.BeginTime, C.Offset, C.Duration);
    const std::vector<int16_t> S = Mix(Comp);
    const int32_t Frames = static_cast<int32_t>(S.size() / 2);
    const int32_t Sounding = C.Constant ? 44100 : Frames;
    for (int32_t K = 0; K < Frames; ++K) {
      const int32_t Value = K >= Sounding ? 0 : C.Constant ? 20000 : Ramp(C.FirstFrame + K);
      double V = 1;
      if (K < C.FadeInFrames) V = K / 441.0;
      if (K >= Sounding - C.FadeOutFrames) V = (Sounding - K) / 441.0;
      const int16_t Want = Scaled(Value, V);
      ASSERT_NEAR(S[K * 2], Want, Value / 8000 + 1) << C.Name << " frame " << K;
      ASSERT_EQ(S[K * 2 + 1], C.Constant ? S[K * 2] : -S[K * 2]) << C.Name << " frame " << K;
    }
    if (C.FadeInFrames) {
      EXPECT_EQ(S[0], 0) << C.Name;
    }
    if (C.FadeOutFrames == 0) {
      EXPECT_EQ(S[(Sounding - 1) * 2], C.Constant ? 20000 : Ramp(C.FirstFrame + Sounding - 1)) << C.Name;
    }
  }
}

TEST(CompositeAudioSource, ShortItemSplitsItsFadesInHalves) {
  TFiles F;
  const std::u16string A = F.Constant("a.wav", 1000, 20000);
  TCompositeAudioSource Comp(100, 0, 44100);
  TSourceItem* Item = Comp.AddSource(A, 0, 100, 15);
  ASSERT_NE(Item, nullptr);
  Mix(Comp);
  ASSERT_EQ(Item->VolumeListCount(), 1);
  const TVolumeList* L = Item->GetVolumeList(0);
  ASSERT_EQ(L->Count(), 4);
  const int64_t Expected[4] = {0, Comp.BytesOf(7.5), Comp.BytesOf(7.5), Comp.BytesOf(15)};
  for (int32_t I = 0; I < 4; ++I) EXPECT_EQ(L->Point(I).Pos, Expected[I]) << I;
  EXPECT_EQ(L->Point(0).Volume, 0.f);
  EXPECT_EQ(L->Point(1).Volume, 1.f);
  EXPECT_EQ(L->Point(3).Volume, 0.f);
}

TEST(CompositeAudioSource, ItemsAlreadyOverAreNotAdded) {
  TCompositeAudioSource Comp(5000, 2000, 44100);
  EXPECT_EQ(Comp.AddSource(u"a.wav", 0, 0, 1000), nullptr);
  EXPECT_EQ(Comp.AddSource(u"a.wav", 1000, 0, 1000), nullptr);
  EXPECT_NE(Comp.AddSource(u"a.wav", 1000, 0, 1001), nullptr);
  EXPECT_EQ(Comp.Count(), 1);
}

TEST(CompositeAudioSource, EnvelopesScaleByConstantFactorsAndBySlopesPerFrame) {
  TFiles F;
  const std::u16string A = F.Signal("a.wav", 1000, [](int32_t I) { return I % 2 ? 20001 : -30000; });
  // One point of 0.5: every sample halved, truncated toward zero.
  {
    TCompositeAudioSource Comp(1000, 0, 44100);
    const std::pair<float, float> Half[] = {{300.f, 0.5f}};
    Comp.AddSource(A, 0, 0, 1000)->AddVolumeList(Half, 0, 1);
    const std::vector<int16_t> S = Mix(Comp);
    for (int32_t I = 0; I < 44100; ++I) {
      ASSERT_EQ(S[I * 2], I % 2 ? 10000 : -15000) << I;
      ASSERT_EQ(S[I * 2 + 1], I % 2 ? -10000 : 15000) << I;
    }
  }
  // A ramp from 0 to 1 over the second: one factor per frame, rising frame by frame.
  {
    const std::u16string B = F.Constant("b.wav", 1000, 30000);
    TCompositeAudioSource Comp(1000, 0, 44100);
    const std::pair<float, float> Ramp[] = {{0.f, 0.f}, {1000.f, 1.f}, {5000.f, 1.f}};
    Comp.AddSource(B, 0, 0, 1000)->AddVolumeList(Ramp, 2, 3);
    const std::vector<int16_t> S = Mix(Comp);
    int32_t Rises = 0;
    for (int32_t I = 0; I < 44100; ++I) {
      ASSERT_EQ(S[I * 2], S[I * 2 + 1]) << I;
      ASSERT_NEAR(S[I * 2], Scaled(30000, I / 44100.0), 1) << I;
      if (I > 0) {
        ASSERT_GE(S[I * 2], S[I * 2 - 2]) << I;
        Rises += S[I * 2] > S[I * 2 - 2];
      }
    }
    EXPECT_GT(Rises, 20000);
  }
}

TEST(CompositeAudioSource, ItemThatCannotBeOpenedIsSilentAndTheOthersPlayOn) {
  TFiles F;
  const std::u16string A = F.Constant("a.wav", 1000, 777);
  const std::u16string Junk = FromUtf8(F.Dir.Write("junk.wav", std::string(5000, 'x')));
  TCompositeAudioSource Comp(1000, 0, 44100);
  TSourceItem* Missing = Comp.AddSource(FromUtf8(F.Dir.File("missing.wav")), 0, 0, 1000);
  TSourceItem* Bad = Comp.AddSource(Junk, 0, 0, 1000);
  Comp.AddSource(A, 0, 0, 1000);
  for (int16_t V : Mix(Comp)) ASSERT_EQ(V, 777);
  EXPECT_TRUE(Missing->Done());
  EXPECT_TRUE(Bad->Done());
}

TEST(CompositeAudioSource, AFileShorterThanItsPlaceIsLoggedOnceAndSilenceFollows) {
  TFiles F;
  InitializeMedia();
  TLinesLog* Log = InstallLinesLog();
  // Files cut to half a second and to 40 % of a 2-second MP3 (whose length libmpg123 reads
  // from the frames there are) where the track gives each two seconds.
  const std::u16string Cut = F.Constant("cut.wav", 500, 900);
  const std::u16string Whole = F.Constant("whole.wav", 2000, 100);
  const std::string Mp3 = audiotest::AudioFixtureBytes("stereo.mp3");
  const std::u16string CutMp3 = FromUtf8(F.Dir.Write("cut.mp3", Mp3.substr(0, Mp3.size() * 2 / 5)));
  TCompositeAudioSource Comp(2000, 0, 44100);
  Comp.AddSource(Cut, 0, 0, 2000);
  Comp.AddSource(Whole, 0, 0, 2000);
  Comp.AddSource(CutMp3, 0, 0, 2000);
  const std::vector<int16_t> S = Mix(Comp);
  ASSERT_EQ(S.size(), 88200u * 2);
  // Past the end of the MP3 (under a second) the whole file sounds alone.
  EXPECT_EQ(S[2 * 88000], 100);
  EXPECT_EQ(Log->Count(u"Sound file ends before its length: "), 2);
  EXPECT_TRUE(Log->Has(u"Sound file ends before its length: " + Cut + u" (500 of 2000 ms)"));
  EXPECT_EQ(Log->Count(u"Sound file ends before its length: " + CutMp3 + u" ("), 1);
  SetLog(nullptr);
}

TEST(CompositeAudioSource, ItemThatIsItselfADescriptionPlays) {
  TFiles F;
  InitializeMedia();
  const std::u16string A = F.Constant("a.wav", 1000, 1000);
  const std::u16string B = F.Constant("b.wav", 1000, 2000);
  auto Inner = MakeRef<TCompositeParams>();
  Inner->Duration = 1000;
  Inner->AddItem(A, 0)->Duration = 500;
  Inner->AddItem(B, 500)->Duration = 500;
  std::u16string InnerText;
  Inner->SaveToText(InnerText);
  auto Outer = MakeRef<TCompositeParams>();
  Outer->Duration = 2000;
  Outer->AddItem(InnerText, 1000)->Duration = 1000;
  std::u16string Text;
  Outer->SaveToText(Text);

  auto Player = MakeRef<TAudioPlayer>(44100);
  TRef<TAudioSource> Source = Player->OpenSource(Text, 0);
  ASSERT_NE(Source, nullptr);
  ASSERT_EQ(Source->Size(), 88200 * 4);
  const std::vector<int16_t> S = Mix(*Source);
  ASSERT_GE(S.size(), size_t{88200} * 2);
  for (int32_t I = 0; I < 88200; ++I) {
    // The inner items are cut short and fade out over their last 441 frames.
    const int32_t K = I - 44100;
    int32_t Want = 0;
    if (K >= 0 && K < 22050)
      Want = Scaled(1000, std::min(1.0, (22050 - K) / 441.0));
    else if (K >= 22050)
      Want = Scaled(2000, std::min(1.0, (44100 - K) / 441.0));
    ASSERT_NEAR(S[I * 2], Want, 1) << I;
  }
  // Opened from the middle, through CreateCompositeSource with the player's opener.
  TRef<TAudioSource> Late = CreateCompositeSource(
      Text, 1750, 44100, [&](const std::u16string& N, double Ms) { return Player->OpenSource(N, Ms); });
  ASSERT_NE(Late, nullptr);
  const std::vector<int16_t> L = Mix(*Late);
  EXPECT_EQ(L[0], 0);                  // entered with a fade-in
  EXPECT_NEAR(L[441 * 2 + 2], 2000, 1);
  EXPECT_EQ(CreateCompositeSource(Text, 2000, 44100, nullptr), nullptr);
  EXPECT_EQ(CreateCompositeSource(u"a.wav", 0, 44100, nullptr), nullptr);
}
