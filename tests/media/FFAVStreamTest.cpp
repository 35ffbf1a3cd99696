// The demuxer over a program stream: open failures and their texts, the packet feed's end of
// file rules, seeking, the I/O callbacks, container information; the error-text table and
// codec display names.
#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "foundation/TextConv.h"
#include "media/FFAVStream.h"
#include "media/FFErrorText.h"
#include "support/LinesLog.h"
#include "VideoFixtures.h"

namespace {
namespace ffavstream_test {

using namespace videotest;

// A stream that breaks on every read.
class TBrokenStream : public TMemoryStream {
 public:
  using TMemoryStream::TMemoryStream;
  // Throws instead of returning an error, to show that the read callback stops the exception
  // before it reaches FFmpeg's C code.
  int32_t Read(void*, int32_t, int32_t, int32_t) override { throw EStreamReadError(); }
};

// What the replaced avcodec_send_packet saw.
struct TSendLog {
  int Packets = 0;
  // A null packet is FFmpeg's signal to drain the decoder, so it is counted apart from real
  // packets.
  int Drains = 0;
};
// Global because the replacement has FFmpeg's plain function signature and no room for a test
// object. Each test that uses it resets it first.
TSendLog Sent;
int RecordSend(AVCodecContext*, const AVPacket* P) {
  if (P) ++Sent.Packets;
  else ++Sent.Drains;
  return P ? 0 : AVERROR_EOF;
}

// Keeps the flags of each attempt in order, so a test can see both whether a seek was retried and
// how.
std::vector<int> SeekFlags;
int RefuseSeek(AVFormatContext*, int, int64_t, int Flags) {
  SeekFlags.push_back(Flags);
  return AVERROR(EPERM);
}

struct TOpened {
  // Declared before S and so destroyed after it, since Open is handed only a raw pointer to the
  // data.
  TRef<TMemoryStream> Data;
  TRef<TFFAVStream> S = MakeRef<TFFAVStream>();
};
// Returns void and fills O, because ASSERT_TRUE can stand only in a function without a return
// value.
void OpenFixture(TOpened& O, const std::string& Name) {
  O.Data = FixtureStream(Name);
  ASSERT_TRUE(O.S->Open(O.Data.Get(), FromUtf8(Name))) << ToUtf8(O.S->ErrorText);
}

}  // namespace ffavstream_test
}  // namespace

using namespace ffavstream_test;

TEST(FFAVStream, RandomBytesAreInvalidData) {
  RequireFFmpeg();
  auto Data = FixtureStream("x.mp4");
  auto S = MakeRef<TFFAVStream>();
  EXPECT_FALSE(S->Open(Data.Get(), u"x.mp4"));
  // The prefix is the name given to Open, followed by the text for FFmpeg's error code.
  EXPECT_EQ(S->ErrorText, u"x.mp4: Invalid data found when processing input");
  EXPECT_FALSE(S->IsOpen());
}

TEST(FFAVStream, StreamInfoFailureNamesTheFile) {
  RequireFFmpeg();
  // The replacement lasts as long as R does. The unary plus turns the lambda into a plain function
  // pointer.
  TReplaceFn R(ff::avformat_find_stream_info, +[](AVFormatContext*, AVDictionary**) { return AVERROR(ENOMEM); });
  auto Data = FixtureStream("h264.mp4");
  auto S = MakeRef<TFFAVStream>();
  EXPECT_FALSE(S->Open(Data.Get(), u"x.mp4"));
  // This message carries no text for ENOMEM, and its name is the one passed to Open, not that of
  // the fixture.
  EXPECT_EQ(S->ErrorText, u"Could not find codec parameters: x.mp4");
  EXPECT_FALSE(S->IsOpen());
}

TEST(FFAVStream, ThrowingStreamFailsTheOpen) {
  RequireFFmpeg();
  TLinesLog* Log = InstallLinesLog();
  auto Data = MakeRef<TBrokenStream>(std::vector<uint8_t>(1000, 0));
  auto S = MakeRef<TFFAVStream>();
  EXPECT_FALSE(S->Open(Data.Get(), u"broken.mp4"));
  EXPECT_FALSE(S->IsOpen());
  EXPECT_TRUE(Log->Has(u"ffmpeg: the stream failed during a read"));
}

TEST(FFAVStream, SeekCallback) {
  // The callbacks work on the stream alone, so this test does not need the FFmpeg libraries.
  auto Data = MakeRef<TMemoryStream>(std::vector<uint8_t>(100, 0));
  EXPECT_EQ(FFSeekStream(Data.Get(), 10, SEEK_SET), 0);
  EXPECT_EQ(Data->GetPosition(), 10);
  EXPECT_EQ(FFSeekStream(Data.Get(), 5, SEEK_CUR), 0);
  EXPECT_EQ(Data->GetPosition(), 15);
  // Offsets from the end are negative to go back: 100 - 20 = 80.
  EXPECT_EQ(FFSeekStream(Data.Get(), -20, SEEK_END), 0);
  EXPECT_EQ(Data->GetPosition(), 80);
  // AVSEEK_SIZE is a question about the length, so it must leave the position at 80.
  EXPECT_EQ(FFSeekStream(Data.Get(), 0, AVSEEK_SIZE), 100);
  EXPECT_EQ(Data->GetPosition(), 80);
  // An unknown origin gives a negative result.
  EXPECT_LT(FFSeekStream(Data.Get(), 0, 7), 0);
  EXPECT_LT(FFSeekStream(Data.Get(), 0, -1), 0);
  uint8_t Buf[64];
  Data->SetPosition(90);
  // Only 10 of the 64 bytes are left, and a short read is a success. With nothing left the
  // callback has to return AVERROR_EOF, since FFmpeg does not take 0 as the end.
  EXPECT_EQ(FFReadPacket(Data.Get(), Buf, 64), 10);
  EXPECT_EQ(FFReadPacket(Data.Get(), Buf, 64), AVERROR_EOF);
}

TEST(FFAVStream, EndOfFileNeedsTwoReadErrorsAndDrainsOnce) {
  RequireFFmpeg();
  TOpened O;
  OpenFixture(O, "h264.mp4");
  // With the send replaced, SendNextPacket can be driven without opening a decoder.
  TReplaceFn R(ff::avcodec_send_packet, RecordSend);
  Sent = {};
  O.S->Input.StreamIndex = 0;
  int Delivered = 0;
  while (O.S->SendNextPacket(O.S->FormatContext, O.S->Input)) {
    // The bound ends the test if the feed never reports the end of the file.
    ASSERT_LT(++Delivered, 1000);
    // Up to the drain, every packet handed over belongs to the chosen stream and no read has
    // failed yet.
    if (Sent.Drains == 0) {
      EXPECT_EQ(O.S->Input.Packet->stream_index, 0);
      EXPECT_FALSE(O.S->ReadErrorSeen);
    }
    // Each packet that SendNextPacket delivers is released before the next call.
    O.S->ReleasePacket(O.S->Input);
  }
  EXPECT_EQ(Sent.Packets, 25);  // one second at 25 fps; the audio packets were skipped
  EXPECT_EQ(Sent.Drains, 1);
  EXPECT_TRUE(O.S->ReadErrorSeen);
  EXPECT_TRUE(O.S->EndOfFile);
  // Once EndOfFile is set, another call returns false and does not drain a second time.
  EXPECT_FALSE(O.S->SendNextPacket(O.S->FormatContext, O.S->Input));
  EXPECT_EQ(Sent.Drains, 1);
}

TEST(FFAVStream, FirstEndOfFileOnlyMarksTheReadError) {
  RequireFFmpeg();
  TOpened O;
  OpenFixture(O, "h264.mp4");
  // Every read reports the end, so the two steps show without any packets. The first failure sets
  // ReadErrorSeen and sends the drain, which counts as delivered; the second sets EndOfFile and
  // stops the feed.
  TReplaceFn Read(ff::av_read_frame, +[](AVFormatContext*, AVPacket*) { return AVERROR_EOF; });
  TReplaceFn Send(ff::avcodec_send_packet, +[](AVCodecContext*, const AVPacket*) { return 0; });
  EXPECT_TRUE(O.S->SendNextPacket(O.S->FormatContext, O.S->Input));  // the drain
  EXPECT_TRUE(O.S->ReadErrorSeen);
  EXPECT_FALSE(O.S->EndOfFile);
  O.S->ReleasePacket(O.S->Input);
  EXPECT_FALSE(O.S->SendNextPacket(O.S->FormatContext, O.S->Input));
  EXPECT_TRUE(O.S->EndOfFile);
}

TEST(FFAVStream, OtherReadErrorsStopWithoutDraining) {
  RequireFFmpeg();
  TOpened O;
  OpenFixture(O, "h264.mp4");
  // An I/O error is not the end of the file: ReadErrorSeen is set, but no drain follows, and a
  // second failure leaves EndOfFile false.
  TReplaceFn Read(ff::av_read_frame, +[](AVFormatContext*, AVPacket*) { return AVERROR(EIO); });
  TReplaceFn Send(ff::avcodec_send_packet, RecordSend);
  Sent = {};
  EXPECT_FALSE(O.S->SendNextPacket(O.S->FormatContext, O.S->Input));
  EXPECT_TRUE(O.S->ReadErrorSeen);
  EXPECT_FALSE(O.S->SendNextPacket(O.S->FormatContext, O.S->Input));
  EXPECT_FALSE(O.S->EndOfFile);  // EIO at a position that is not the end
  EXPECT_EQ(Sent.Drains + Sent.Packets, 0);
}

TEST(FFAVStream, RefusedAudioSeekIsRetriedAtAnyFrame) {
  RequireFFmpeg();
  TLinesLog* Log = InstallLinesLog();
  TOpened O;
  OpenFixture(O, "h264.mp4");
  {
    TReplaceFn R(ff::av_seek_frame, RefuseSeek);
    SeekFlags.clear();
    // With Kind 2 a refused backward seek is tried once more with AVSEEK_FLAG_ANY, which allows a
    // position that is not a key frame. With Kind 1 there is a single attempt.
    O.S->Kind = 2;
    EXPECT_FALSE(O.S->Seek(nullptr, 1, 500000, 0));
    EXPECT_EQ(SeekFlags, (std::vector<int>{AVSEEK_FLAG_BACKWARD, AVSEEK_FLAG_ANY}));
    SeekFlags.clear();
    O.S->Kind = 1;
    EXPECT_FALSE(O.S->Seek(nullptr, 0, 500000, 0));
    EXPECT_EQ(SeekFlags, (std::vector<int>{AVSEEK_FLAG_BACKWARD}));
    EXPECT_TRUE(Log->Has(u"ffmpeg: Could not seek to position"));
  }
  // The real seek is back once the block ends. A seek that succeeds clears ReadErrorSeen, so that
  // packets can be read again after an earlier end or error.
  O.S->ReadErrorSeen = true;
  EXPECT_TRUE(O.S->Seek(nullptr, 0, 500000, 0));
  EXPECT_FALSE(O.S->ReadErrorSeen);
  EXPECT_FALSE(O.S->Seek(nullptr, 5, 0, 0));  // no such stream
  O.S->Close();
  // After Close a seek gives false, even for a stream index that was valid before.
  EXPECT_FALSE(O.S->Seek(nullptr, 0, 0, 0));
}

TEST(FFAVStream, FileInfoGivesTheTags) {
  RequireFFmpeg();
  TOpened O;
  OpenFixture(O, "tags.mkv");
  TFileStreamInfo I;
  O.S->GetFileInfo(I);
  EXPECT_EQ(I.Title, FromUtf8("Café Noël à l'été"));
  EXPECT_EQ(I.Author, u"Ann Smith");
  EXPECT_EQ(I.Year, 2021);
  EXPECT_EQ(I.Track, 7);
  EXPECT_EQ(I.Album, u"");
  // The duration is in microseconds, so this is one second, give or take a tenth.
  EXPECT_NEAR(static_cast<double>(I.Duration), 1e6, 1e5);
  EXPECT_EQ(I.StartTime, 0);
  // FFmpeg's mark for an unknown duration is reported as -1.
  O.S->FormatContext->duration = AV_NOPTS_VALUE;
  O.S->GetFileInfo(I);
  EXPECT_EQ(I.Duration, -1);
  O.S->Close();
  O.S->GetFileInfo(I);
  EXPECT_EQ(I.StartTime, AV_NOPTS_VALUE);
  EXPECT_EQ(I.Duration, -1);
  EXPECT_EQ(I.Title, u"");

  TOpened Bad;
  OpenFixture(Bad, "badyear.mkv");
  Bad.S->GetFileInfo(I);
  // A year that cannot be read gives 0 and does not stop the other tags, as the track number
  // shows.
  EXPECT_EQ(I.Year, 0);
  EXPECT_EQ(I.Track, 7);
}

TEST(FFAVStream, ReopenAndRepeatedCloseAreSafe) {
  RequireFFmpeg();
  TOpened O;
  OpenFixture(O, "h264.mp4");
  auto Other = FixtureStream("tags.mkv");
  // Open is called on a stream that is still open and has to replace the first file. The second
  // Close finds nothing left to close.
  EXPECT_TRUE(O.S->Open(Other.Get(), u"tags.mkv"));
  O.S->Close();
  O.S->Close();
  EXPECT_FALSE(O.S->IsOpen());
}

TEST(FFErrorText, TableRows) {
  RequireFFmpeg();
  struct TCase {
    std::u16string Name;
    int32_t Code;
    std::u16string Text;
  };
  // An empty name gives the text without a prefix. Codes are looked up with their sign, so 5 is
  // not in the table although errors are negative, and a code outside it is shown as a number.
  // Some listed codes have "Unknown error" as their own text.
  const TCase Cases[] = {
      {u"", -12, u"Not enough space / Out of memory"},
      {u"name", -22, u"name: Invalid argument / Invalid data found when processing input"},
      {u"", AVERROR_EOF, u"End of file"},
      {u"", AVERROR_INVALIDDATA, u"Invalid data found when processing input"},
      {u"", AVERROR_DECODER_NOT_FOUND, u"Decoder not found"},
      {u"", -10004, u"Interrupted function call"},
      {u"", -10061, u"Connection refused"},
      {u"", -10035, u"WSAEWOULDBLOCK"},
      {u"", -11001, u"WSAHOST_NOT_FOUND"},
      {u"", -101, u"Unknown error"},
      {u"", -44, u"Unknown error"},
      {u"", -2, u"No such file or directory"},
      {u"", -11, u"Resource temporarily unavailable / Try again"},
      {u"", -32, u"Broken pipe"},
      {u"", -13, u"Permission denied"},
      {u"", -134, u"Unknown error"},
      {u"name", -77777, u"name: Error number -77777 occurred"},
      {u"", 5, u"Error number 5 occurred"},
  };
  for (const TCase& C : Cases) EXPECT_EQ(FFmpegErrorText(C.Name, C.Code), C.Text) << C.Code;
}

TEST(FFAVStream, CodecDisplayNames) {
  RequireFFmpeg();
  struct TCase {
    AVCodecID Id;
    std::u16string Name;
  };
  const TCase Cases[] = {{AV_CODEC_ID_H264, u"H.264"}, {AV_CODEC_ID_MPEG2VIDEO, u"MPEG2"},
                         {AV_CODEC_ID_HEVC, u"HEVC"},  {AV_CODEC_ID_VP9, u"VP9"},
                         {AV_CODEC_ID_NONE, u""}};
  for (const TCase& C : Cases) {
    // Only codec_id is set and the rest is zero, so the name must come from the id without an
    // opened codec.
    AVCodecContext Ctx{};
    Ctx.codec_id = C.Id;
    EXPECT_EQ(CodecDisplayName(&Ctx), C.Name) << C.Id;
  }
  // A null context gives an empty name, the same as AV_CODEC_ID_NONE.
  EXPECT_EQ(CodecDisplayName(nullptr), u"");
}
