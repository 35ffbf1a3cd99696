// The FFmpeg search at show opening: the system's libraries once, no second search after a
// success, a new one after a failure, and libraries a packed show carries never written out.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "../show/ShowFixtures.h"
#include "foundation/FileStream.h"
#include "foundation/UTF8.h"
#include "media/FFmpegStart.h"
#include "show/ShowLocator.h"
#include "support/DebugOutputShown.h"
#include "support/LinesLog.h"
#include "support/ScopedEnv.h"
#include "viewer/FFmpegLocation.h"

namespace ffmpeg_location_test {

// Counts the starts; fails them while told to, else starts FFmpeg for real.
int32_t Starts = 0;
bool FailStarts = false;
bool CountingStart() {
  ++Starts;
  return !FailStarts && InitFFmpeg();
}

// The names in Folder (recursively), "." and ".." left out.
void ListTree(const std::string& Folder, std::vector<std::string>& Names) {
  DIR* D = opendir(Folder.c_str());
  if (!D) return;
  while (dirent* E = readdir(D)) {
    const std::string Name = E->d_name;
    if (Name == "." || Name == "..") continue;
    Names.push_back(Folder + "/" + Name);
    ListTree(Folder + "/" + Name, Names);
  }
  closedir(D);
}

class FFmpegSearch : public testing::Test {
 protected:
  void SetUp() override {
    InitializeFileStreams();
    Log = InstallLinesLog();
    ResetFFmpegSearch();
    StartFFmpegHook = &CountingStart;
    Starts = 0;
    FailStarts = false;
  }
  void TearDown() override {
    StartFFmpegHook = &InitFFmpeg;
    ResetFFmpegSearch();
    SetLog(nullptr);
  }
  TLinesLog* Log = nullptr;
};

TEST_F(FFmpegSearch, TheSystemsLibrariesOnceAndAgainAfterAFailure) {
  TDebugOutputShown Shown;  // where "-log" shows the line
  testing::internal::CaptureStderr();
  FindFFmpegLibraries(nullptr);
  const std::string Err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(FFmpegLibrariesFound());
  EXPECT_EQ(FFmpegFoundLabel(), u"System");
  EXPECT_NE(Err.find("FFMpeg Inited from : System"), std::string::npos) << Err;
  EXPECT_EQ(FFmpegFolder(), u"") << "loaded by soname";
  FindFFmpegLibraries(nullptr);
  EXPECT_EQ(Starts, 1) << "a second show does not search again";

  ResetFFmpegSearch();
  FailStarts = true;
  FindFFmpegLibraries(nullptr);
  EXPECT_FALSE(FFmpegLibrariesFound());
  FindFFmpegLibraries(nullptr);
  EXPECT_EQ(Starts, 3) << "each show after a failure searches again";
  FailStarts = false;
  FindFFmpegLibraries(nullptr);
  EXPECT_TRUE(FFmpegLibrariesFound());
  EXPECT_EQ(UnpackLibAVLite(), u"") << "the program carries no libraries";
  EXPECT_FALSE(TryFFmpegFolder(u"/nonexistent-ffmpeg-folder", u"Common"));
}

// A packed show naming libraries under "ffmpegdlls64" opens; nothing is written, no folder is
// made, one line is logged. A folder show's section is not even read.
TEST_F(FFmpegSearch, LibrariesInAShowAreIgnored) {
  TTempDir Dir, Temp, Runtime;
  TScopedEnv TmpEnv("TMPDIR", Temp.Path().c_str());
  TScopedEnv RuntimeEnv("XDG_RUNTIME_DIR", Runtime.Path().c_str());
  const std::string Project = "[Main]\n[ffmpegdlls64]\nlib1=..\\evil.so\nlib2=libavcodec.so.59\n";
  const std::string Path = WriteShow(Dir, "libs.vykav",
                                     {"--entry", "Project.vyk", "0", Project, "--entry", "ffmpegdlls64\\..\\evil.so",
                                      "0", "ELF", "--entry", "ffmpegdlls64\\libavcodec.so.59", "0", "ELF"});
  std::u16string Error;
  TRef<TVykShowLocator> Show = OpenShow(U(Path), Error);
  ASSERT_TRUE(Show) << WideToUTF8(Error);
  ASSERT_TRUE(Show->Packed());
  FailStarts = true;  // the system's libraries missing: the search would go on to the show's
  FindFFmpegLibraries(Show.Get());
  EXPECT_FALSE(FFmpegLibrariesFound());
  EXPECT_EQ(Starts, 1) << "only the system's libraries are tried";
  EXPECT_EQ(FFmpegFolder(), u"") << "no folder of the show's is handed to the loader";
  EXPECT_EQ(Log->Count(u"\"ffmpegdlls64\""), 1);
  std::vector<std::string> Made;
  ListTree(Temp.Path(), Made);
  ListTree(Runtime.Path(), Made);
  EXPECT_TRUE(Made.empty()) << Made.front();
  std::vector<std::string> Beside;
  ListTree(Dir.Path(), Beside);
  EXPECT_EQ(Beside, std::vector<std::string>{Path}) << "nothing written beside the show";

  ASSERT_EQ(mkdir(Dir.File("folder").c_str(), 0700), 0);
  Dir.Write("folder/Project.vyk", Project);
  TRef<TVykShowLocator> Folder = OpenProject(U(Dir.File("folder/Project.vyk")));
  ASSERT_TRUE(Folder);
  FindFFmpegLibraries(Folder.Get());
  EXPECT_EQ(Log->Count(u"\"ffmpegdlls64\""), 1);
}

}  // namespace ffmpeg_location_test
