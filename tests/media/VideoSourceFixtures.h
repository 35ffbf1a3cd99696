#pragma once
// The fixtures of the video decoder, frame source and still-loader tests: videos and stills made
// by tests/tools/make_video_sources.py, videos of varying rate and long key-frame intervals made
// by tests/tools/make_video_timing.py, colour patches under each colour tag made by
// tests/tools/make_video_colors.py and GIFs made by tests/tools/make_gifs.py.
#include <string>

#include "imaging/Imaging.h"
#include "support/ToolScript.h"
#include "VideoFixtures.h"

namespace videosourcetest {

inline std::string SourceFixture(const std::string& Name) {
  static const std::string Folder = ToolScriptOutput("make_video_sources.py");
  return Folder + "/" + Name;
}
inline std::string TimingFixture(const std::string& Name) {
  static const std::string Folder = ToolScriptOutput("make_video_timing.py");
  return Folder + "/" + Name;
}
inline std::string ColorFixture(const std::string& Name) {
  static const std::string Folder = ToolScriptOutput("make_video_colors.py");
  return Folder + "/" + Name;
}
inline std::string GifFixture(const std::string& Name) {
  static const std::string Folder = ToolScriptOutput("make_gifs.py");
  return Folder + "/" + Name + ".gif";
}

// A fixture file's bytes as a program stream.
inline TRef<TMemoryStream> StreamOf(const std::string& Path) {
  const std::string B = TTempDir::Read(Path);
  EXPECT_FALSE(B.empty()) << Path;
  return MakeRef<TMemoryStream>(std::vector<uint8_t>(B.begin(), B.end()));
}

// FFmpeg loaded and the imaging start-up run (pixel formats, bitmap classes).
inline void RequireVideo() {
  InitializeImaging();
  videotest::RequireFFmpeg();
}

}  // namespace videosourcetest
