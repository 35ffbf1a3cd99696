// FFmpeg's own messages in the program's log: levels, one line each, the allowance per source,
// and a damaged file's message arriving there instead of on the terminal.
#include <gtest/gtest.h>

#include <string>

#include "foundation/TextConv.h"
#include "media/FFAVStream.h"
#include "media/FFLogRoute.h"
#include "support/LinesLog.h"
#include "VideoFixtures.h"

namespace fflogroute_test {

TEST(FFLogRoute, LevelsLinesAndTheAllowancePerSource) {
  int A = 0, B = 0;
  EXPECT_EQ(FFLogLineFor(&A, AV_LOG_ERROR, "Packet corrupt\n"), u"ffmpeg error: Packet corrupt");
  EXPECT_EQ(FFLogLineFor(&A, AV_LOG_FATAL, "x"), u"ffmpeg error: x");
  EXPECT_EQ(FFLogLineFor(&A, AV_LOG_WARNING, "moov atom not found\r\n"), u"ffmpeg warning: moov atom not found");
  EXPECT_EQ(FFLogLineFor(&A, AV_LOG_INFO, "Stream #0"), u"");
  EXPECT_EQ(FFLogLineFor(&A, AV_LOG_ERROR, "\n"), u"");
  for (int32_t I = 3; I < FFLogLinesPerSource; ++I) EXPECT_NE(FFLogLineFor(&A, AV_LOG_ERROR, "again"), u"");
  EXPECT_EQ(FFLogLineFor(&A, AV_LOG_ERROR, "again"), u"ffmpeg error: further messages of this file are left out");
  EXPECT_EQ(FFLogLineFor(&A, AV_LOG_ERROR, "again"), u"");
  // Another source has its own allowance.
  EXPECT_EQ(FFLogLineFor(&B, AV_LOG_WARNING, "b"), u"ffmpeg warning: b");
}

TEST(FFLogRoute, ADamagedFilesMessagesReachTheLog) {
  videotest::RequireFFmpeg();
  TLinesLog* Log = InstallLinesLog();
  // An MP4 cut before its index: the demuxer's complaint goes to the log.
  std::string Bytes = videotest::FixtureBytes("h264.mp4");
  Bytes.resize(Bytes.size() / 3);
  auto S = MakeRef<TMemoryStream>(std::vector<uint8_t>(Bytes.begin(), Bytes.end()));
  auto F = MakeRef<TFFAVStream>();
  F->Open(S.Get(), u"cut.mp4");
  EXPECT_TRUE(Log->Has(u"ffmpeg error: ") || Log->Has(u"ffmpeg warning: "));
  F->Close();
  SetLog(nullptr);
}

}  // namespace fflogroute_test
