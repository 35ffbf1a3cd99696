// The WAVE reader and the source factory, over files written byte by byte by make_wavs.py.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/FileStream.h"
#include "foundation/StringStream.h"
#include "foundation/TextConv.h"
#include "media/AudioSourceFactory.h"
#include "media/WavAudioSource.h"
#include "support/LinesLog.h"
#include "tests/media/MediaFixtures.h"

namespace {
namespace wavreader_test {

using namespace mediatest;

// One fixture and what ReadWavInfo must make of it. Tag is the expected return value; when it is 0
// the numeric fields after it are not compared. A null Logged means that no log line is checked.
struct TWavCase {
  const char* Name;
  int32_t Tag;  // 0: refused
  int32_t Rate, Bits, Channels, Mask;
  // DataStart counts from the fixture's own first byte, so the test adds the stream offset to it.
  // The usual 44 is 12 bytes of RIFF header, 24 of "fmt " chunk and 8 of "data" header; fmt18 has
  // a format body two bytes longer and gives 46.
  int64_t DataStart, DataSize;
  const char* Logged;  // part of the logged reason for a refusal of a RIFF file
};

const TWavCase WavCases[] = {
    {"s16_stereo", 1, 44100, 16, 2, 3, 44, 4000, nullptr},
    {"mono", 1, 22050, 16, 1, 4, 44, 1000, nullptr},
    {"u8", 1, 8000, 8, 1, 4, 44, 800, nullptr},
    {"s24", 1, 48000, 24, 2, 3, 44, 600, nullptr},
    {"list_even", 1, 44100, 16, 2, 3, 62, 400, nullptr},
    {"list_odd", 1, 44100, 16, 2, 3, 64, 400, nullptr},
    {"fmt18", 1, 32000, 16, 2, 3, 46, 400, nullptr},
    {"float", 3, 44100, 32, 2, 3, 44, 800, nullptr},
    {"three_channels", 0, 0, 0, 0, 0, 0, 0, "3 channels"},
    {"no_data", 0, 0, 0, 0, 0, 0, 0, "no \"data\" chunk"},
    {"data_past_end", 0, 0, 0, 0, 0, 0, 0, "runs past the end"},
    {"huge_chunk", 0, 0, 0, 0, 0, 0, 0, "no \"data\" chunk"},
    {"short36", 0, 0, 0, 0, 0, 0, 0, nullptr},
    {"not_riff", 0, 0, 0, 0, 0, 0, 0, nullptr},
};

TRef<TStream> StreamOf(const std::string& Bytes, int64_t Position = 0) {
  TRef<TStream> S = MakeRef<TStringStream>(Bytes);
  S->SetPosition(Position);
  return S;
}

// Takes the place of ReadFileHook to make opening fail with an exception instead of a missing
// file.
TRef<TStream> OpenFailing(const std::u16string&) { throw EStreamError(u"refused by the test"); }

// The built-in WAV reader alone for the test's length: the source hooks that other tests of the
// process installed (FFmpeg's, mpg123's) would otherwise answer first.
class TWavReaderAlone {
 public:
  TWavReaderAlone() : Saved(CreateAudioSourceHook) { CreateAudioSourceHook = nullptr; }
  // Restoring in the destructor also covers a failed ASSERT, which returns from the test body
  // early.
  ~TWavReaderAlone() { CreateAudioSourceHook = Saved; }

 private:
  TCreateAudioSourceFunc Saved;
};

}  // namespace wavreader_test
}  // namespace

using namespace wavreader_test;

TEST(WavReader, HeaderTable) {
  TLinesLog* Log = InstallLinesLog();
  for (const TWavCase& C : WavCases) {
    SCOPED_TRACE(C.Name);
    const std::string Bytes = FileBytes(WavFixture(C.Name));
    ASSERT_FALSE(Bytes.empty());
    // At the start of the stream and behind other bytes.
    for (const int64_t P0 : {int64_t{0}, int64_t{7}}) {
      // With P0 at 7 the data of s16_stereo is expected at 7 + 44 = 51. Because 7 is odd, the
      // padding after a chunk has to follow from the chunk's size and not from whether the stream
      // position is even.
      TRef<TStream> S = StreamOf(std::string(static_cast<size_t>(P0), 'x') + Bytes, P0);
      TWavInfo Info;
      EXPECT_EQ(ReadWavInfo(S.Get(), Info), C.Tag);
      if (C.Tag == 0) {
        // A refusal leaves the stream where it was found, so another reader can try it from the
        // same place.
        EXPECT_EQ(S->GetPosition(), P0);
        continue;
      }
      EXPECT_EQ(Info.Format.SampleRate, C.Rate);
      EXPECT_EQ(Info.Format.BitsPerSample, C.Bits);
      // The same flag is expected for each accepted row, the 8-bit and float ones included.
      EXPECT_EQ(Info.Format.Flags, afSigned);
      EXPECT_EQ(Info.Format.Channels, C.Channels);
      EXPECT_EQ(Info.Format.ChannelMask, C.Mask);
      EXPECT_EQ(Info.DataStart, P0 + C.DataStart);
      EXPECT_EQ(Info.DataSize, C.DataSize);
    }
    if (C.Logged) {
      EXPECT_TRUE(Log->Has(FromUtf8(C.Logged)));
    }
  }
}

// Unlike the refusals in the table, which return 0, a read that ends inside a chunk header raises.
// The cut at 42 is 12 + 24 bytes, the four of "data" and two of its size.
TEST(WavReader, HeaderCutShortRaisesAndRestoresThePosition) {
  // "data" and then only two bytes of its size.
  std::string Bytes = FileBytes(WavFixture("s16_stereo")).substr(0, 42);
  TRef<TStream> S = StreamOf("ab" + Bytes, 2);
  TWavInfo Info;
  EXPECT_THROW(ReadWavInfo(S.Get(), Info), EStreamReadError);
  EXPECT_EQ(S->GetPosition(), 2);
}

TEST(WavReader, SourcePlaysTheDataChunkFromItsStartToItsEnd) {
  TWavReaderAlone Alone;
  // The data chunk at 64 after a "LIST" chunk, or at 44 with a "LIST" chunk after it: no byte of
  // that chunk is played.
  for (const auto& [Name, At] : {std::pair<const char*, size_t>{"list_odd", 64}, {"list_after", 44}}) {
    for (const double StartMs : {0.0, 1.0}) {
      SCOPED_TRACE(Name);
      SCOPED_TRACE(StartMs);
      const std::string Bytes = FileBytes(WavFixture(Name));
      const std::string Data = Bytes.substr(At, 400);
      TRef<TAudioSource> Src = CreateAudioSource(StreamOf("zz" + Bytes, 2).Detach(), u"x.wav", true, StartMs);
      ASSERT_TRUE(Src);
      EXPECT_TRUE(SameAudioFormat(Src->Format(), StdAudioFormat(44100)));
      // 400 bytes are 100 stereo 16-bit frames, about 2.27 ms, so a start at 1 ms still falls
      // inside the data. Duration and size stay those of the whole chunk wherever playing starts.
      EXPECT_DOUBLE_EQ(Src->Duration(), 100 * 1000.0 / 44100);
      EXPECT_EQ(Src->Size(), 400);
      const int64_t Start = Src->BytesOf(StartMs);
      EXPECT_EQ(Src->Position(), Start);
      EXPECT_EQ(ReadAll(*Src, 7 * 4), Data.substr(static_cast<size_t>(Start)));
      // The position counts from the start of the data and not from StartMs, so both starts end at
      // 400.
      EXPECT_EQ(Src->Position(), 400);
    }
  }
}

TEST(WavReader, FactoryOwnershipAndRefusals) {
  TWavReaderAlone Alone;
  const std::string Wav = FileBytes(WavFixture("s16_stereo"));
  struct TCase {
    const char* Name;
    bool Owns;
    bool Made;
  };
  // The float file is refused here although ReadWavInfo accepts its header with tag 3: reading a
  // header does not yet mean that a source is made.
  for (const TCase& C : {TCase{"s16_stereo", true, true}, TCase{"s16_stereo", false, true}, TCase{"not_riff", true, false},
                         TCase{"not_riff", false, false}, TCase{"float", true, false}, TCase{"short36", true, false}}) {
    SCOPED_TRACE(std::string(C.Name) + (C.Owns ? " owned" : " kept"));
    TRef<TStream> Mine = StreamOf(FileBytes(WavFixture(C.Name)));
    // An owning call takes over one reference, so an extra one is detached for it and Mine stays
    // valid for the checks below. A call that does not own gets the bare pointer.
    TStream* Given = C.Owns ? ShareRef(Mine.Get()).Detach() : Mine.Get();
    TRef<TAudioSource> Src = CreateAudioSource(Given, u"f.wav", C.Owns, 0);
    // A made source holds one reference in both modes, which gives 2 with Mine. After a refusal
    // the count is back to 1, so the factory must have released the reference it was given.
    EXPECT_EQ(static_cast<bool>(Src), C.Made);
    // Only the source, when made, holds the stream besides the test.
    EXPECT_EQ(Mine->RefCount(), C.Made ? 2 : 1);
    if (!C.Made) {
      EXPECT_EQ(Mine->GetPosition(), 0);
    }
  }
  EXPECT_FALSE(CreateAudioSource(nullptr, u"none", true, 0));
}

TEST(WavReader, FromFileGivesNoSourceForNamesThatCannotBeOpened) {
  InitializeFileStreams();
  TRef<TAudioSource> Src = CreateAudioSourceFromFile(FromUtf8(WavFixture("tone440")), 0);
  ASSERT_TRUE(Src);
  EXPECT_DOUBLE_EQ(Src->Duration(), 1500);
  // A missing file and an opener that throws end alike: the caller gets a null source and no
  // exception.
  EXPECT_FALSE(CreateAudioSourceFromFile(FromUtf8(WavFixture("no_such_file")), 0));
  const TReadFileFunc Saved = ReadFileHook;
  ReadFileHook = &OpenFailing;
  EXPECT_FALSE(CreateAudioSourceFromFile(u"anything.wav", 0));
  ReadFileHook = Saved;
}

TEST(WavReader, HookChainComesFirstAndPassesTheRest) {
  // Static because the hook is assigned from a lambda without captures, which can still reach a
  // static local.
  static int Calls = 0;
  const TCreateAudioSourceFunc Saved = CreateAudioSourceHook;
  CreateAudioSourceHook = [](TStream*, const std::u16string& Name, bool, double) -> TRef<TAudioSource> {
    ++Calls;
    // Null passes the stream on, which is how the WAV file below reaches the built-in reader.
    if (Name != u"x.fake") return nullptr;
    return MakeRef<TMemorySource>(StdAudioFormat(8000), std::string(16, '\1'));
  };
  TRef<TAudioSource> Fake = CreateAudioSource(StreamOf("not audio").Detach(), u"x.fake", true, 0);
  ASSERT_TRUE(Fake);
  EXPECT_EQ(Fake->Format().SampleRate, 8000);
  TRef<TAudioSource> Wav = CreateAudioSource(StreamOf(FileBytes(WavFixture("mono"))).Detach(), u"m.wav", true, 0);
  ASSERT_TRUE(Wav);
  EXPECT_EQ(Wav->Format().ChannelMask, 4);
  // One call for each CreateAudioSource: the hook is asked first for the WAV file too.
  EXPECT_EQ(Calls, 2);
  CreateAudioSourceHook = Saved;
}
