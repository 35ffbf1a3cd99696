#pragma once
// The video fixtures made by tests/tools/make_videos.py, and FFmpeg helpers of the video tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/MemoryStream.h"
#include "foundation/Monitor.h"
#include "foundation/Ref.h"
#include "media/FFmpegStart.h"
#include "support/TempDir.h"
#include "support/ToolScript.h"

namespace videotest {

inline std::string VideoFixture(const std::string& Name) { return ToolScriptOutput("make_videos.py") + "/" + Name; }

inline std::string FixtureBytes(const std::string& Name) {
  std::string B = TTempDir::Read(VideoFixture(Name));
  EXPECT_FALSE(B.empty()) << Name;
  return B;
}

// A fixture's bytes as a program stream.
inline TRef<TMemoryStream> FixtureStream(const std::string& Name) {
  const std::string B = FixtureBytes(Name);
  return MakeRef<TMemoryStream>(std::vector<uint8_t>(B.begin(), B.end()));
}

// Puts a replacement into one of the FFmpeg pointers for the scope. The workers an earlier test
// left to end on their own (sound channels fading out) may still call through the pointers:
// they are waited for first.
template <class T>
class TReplaceFn {
 public:
  TReplaceFn(T& Slot, T Value) : FSlot(Slot), FOld((WaitForWorkers(), Slot)) { Slot = Value; }
  ~TReplaceFn() { FSlot = FOld; }
  TReplaceFn(const TReplaceFn&) = delete;
  TReplaceFn& operator=(const TReplaceFn&) = delete;

 private:
  static void WaitForWorkers() { EXPECT_EQ(WaitActiveThreads(60000), 0) << "a worker still runs"; }

  T& FSlot;
  T FOld;
};

// FFmpeg loaded from the system, or the test fails.
inline void RequireFFmpeg() { ASSERT_TRUE(InitFFmpeg()); }

}  // namespace videotest
