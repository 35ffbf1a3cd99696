// Printing the picture on screen: the frame is written as a BMP file named by a GUID into the
// print folder and handed to CUPS's lp, which a stand-in script replaces here.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "appframe/ProgramStart.h"
#include "foundation/FileStream.h"
#include "foundation/TextConv.h"
#include "imaging/DirectBitmap.h"
#include "imaging/Image.h"
#include "imaging/Imaging.h"
#include "imaging/PixelFormat.h"
#include "support/ChildProcess.h"
#include "support/LinesLog.h"
#include "support/Permissions.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "viewer/Launcher.h"
#include "viewer/TempFolders.h"
#include "viewer/VykDialogUtils.h"

namespace {

// The picture printed: 3 × 2 opaque pixels of distinct colours, as 0xAARRGGBB.
const uint32_t PfPixels[2][3] = {{0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu}, {0xFF102030u, 0xFFFFFFFFu, 0xFF000000u}};

TRef<TImage> PfMakeImage() {
  // The image takes over the bitmap's one reference.
  auto* B = new TDirectBitmap(3, 2, PixelFormatA8R8G8B8);
  for (int32_t Y = 0; Y < 2; ++Y)
    for (int32_t X = 0; X < 3; ++X) std::memcpy(B->RowAddress(Y) + 4 * X, &PfPixels[Y][X], 4);
  return ImageFromBitmapHook(B, true, u"print");
}

// Each line of the file Path.
std::vector<std::string> PfLines(const std::string& Path) {
  std::vector<std::string> L;
  const std::string Text = TTempDir::Read(Path);
  size_t Start = 0;
  for (size_t End; (End = Text.find('\n', Start)) != std::string::npos; Start = End + 1)
    L.push_back(Text.substr(Start, End - Start));
  return L;
}

class PrintFrame : public testing::Test {
 protected:
  void SetUp() override {
    Log = InstallLinesLog();
    InitializeImaging();
    InitializeFileStreams();
    ReleaseAllTempFolders();
    ASSERT_EQ(mkdir(Bin.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(CallsDir().c_str(), 0700), 0);
    // The stand-in lp writes each argument on a line of a file of its own (two prints run at
    // once: lines appended to one shared file would interleave). It also notes where its
    // three standard streams lead.
    const std::string Script = "#!/bin/sh\nc='" + CallsDir() +
                               "'\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$c/$$.args\"; done\n"
                               "s=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2)\n"
                               "printf '%s\\n' \"$s\" > \"$c/$$.streams\"\necho 'request id is stub-1'\n";
    chmod(Dir.Write("bin/lp", Script).c_str(), 0755);
  }
  void TearDown() override { ReleaseAllTempFolders(); }

  // lp first on PATH.
  std::unique_ptr<TScopedEnv> StubOnPath() {
    const char* Old = std::getenv("PATH");
    return std::make_unique<TScopedEnv>("PATH", (Bin + ":" + (Old ? Old : "/usr/bin:/bin")).c_str());
  }
  std::string CallsDir() const { return Dir.File("lp-calls"); }
  // The lines of every file of the calls' folder ending in Suffix, one list per file (in
  // the order of their names).
  std::vector<std::vector<std::string>> PfCallFiles(const std::string& Suffix) {
    std::vector<std::string> Names;
    for (const auto& E : std::filesystem::directory_iterator(CallsDir())) {
      const std::string N = E.path().string();
      if (N.size() > Suffix.size() && N.compare(N.size() - Suffix.size(), Suffix.size(), Suffix) == 0)
        Names.push_back(N);
    }
    std::sort(Names.begin(), Names.end());
    std::vector<std::vector<std::string>> Result;
    for (const std::string& N : Names) Result.push_back(PfLines(N));
    return Result;
  }
  // The argument vectors lp was called with (after every started program ended).
  std::vector<std::vector<std::string>> LpCalls() {
    EXPECT_TRUE(WaitForStartedPrograms(10000));
    return PfCallFiles(".args");
  }
  // Where each call's standard streams led, the calls one after the other.
  std::vector<std::string> LpStreams() {
    std::vector<std::string> All;
    for (const auto& Lines : PfCallFiles(".streams")) All.insert(All.end(), Lines.begin(), Lines.end());
    return All;
  }

  TLinesLog* Log = nullptr;
  TTempDir Dir;
  TTempDir Runtime;
  TScopedEnv RuntimeEnv{"XDG_RUNTIME_DIR", Runtime.Path().c_str()};
  std::string Bin = Dir.File("bin");
};

TEST_F(PrintFrame, EachPrintWritesANewBitmapFileAndHandsItToLp) {
  auto Path = StubOnPath();
  TRef<TImage> Image = PfMakeImage();
  PrintFrameImage(nullptr, Image.Get());
  PrintFrameImage(nullptr, Image.Get());
  const auto Calls = LpCalls();
  ASSERT_EQ(Calls.size(), 2u);
  const std::regex Named(R"((.*/)\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\}\.bmp)");
  std::vector<std::string> Folders;
  for (const auto& Argv : Calls) {
    ASSERT_EQ(Argv.size(), 2u);
    EXPECT_EQ(Argv[0], "--");
    std::smatch M;
    ASSERT_TRUE(std::regex_match(Argv[1], M, Named)) << Argv[1];
    Folders.push_back(M[1]);
    EXPECT_EQ(Folders.back().rfind(Runtime.Path() + "/OSTREL_TEMP_ROOT1/", 0), 0u) << Argv[1];
    // The file decodes to the picture's pixels (read from a copy: ImageMagick takes the braces
    // of a file name for a pattern of its own).
    const std::string Copy = Dir.Write("printed.bmp", TTempDir::Read(Argv[1]));
    int Status = -1;
    EXPECT_EQ(RunProgram({"/usr/bin/identify", "-format", "%w %h", Copy}, Status), "3 2");
    const std::string Text = RunProgram({"/usr/bin/convert", Copy, "-alpha", "off", "-depth", "8", "txt:-"}, Status);
    ASSERT_EQ(Status, 0);
    for (int32_t Y = 0; Y < 2; ++Y)
      for (int32_t X = 0; X < 3; ++X) {
        char Want[64];
        std::snprintf(Want, sizeof Want, "%d,%d: (%u,%u,%u)", X, Y, (PfPixels[Y][X] >> 16) & 0xFF,
                      (PfPixels[Y][X] >> 8) & 0xFF, PfPixels[Y][X] & 0xFF);
        EXPECT_NE(Text.find(Want), std::string::npos) << Want << " in\n" << Text;
      }
  }
  EXPECT_EQ(Folders[0], Folders[1]) << "both prints go to one folder";
  const std::vector<std::string> Null(6, "/dev/null");
  EXPECT_EQ(LpStreams(), Null) << "lp's input, output and errors lead nowhere";
  EXPECT_NE(Calls[0][1], Calls[1][1]) << "each print has a file of its own";
}

TEST_F(PrintFrame, NothingIsPrintedWithoutAPictureOrAWritableFolder) {
  auto Path = StubOnPath();
  PrintFrameImage(nullptr, nullptr);
  EXPECT_TRUE(LpCalls().empty());

  // The folder of a first print made read-only: the next picture cannot be written.
  TRef<TImage> Image = PfMakeImage();
  PrintFrameImage(nullptr, Image.Get());
  const auto First = LpCalls();
  ASSERT_EQ(First.size(), 1u);
  const std::string Folder = First[0][1].substr(0, First[0][1].rfind('/'));
  {
    TPermissionsEnforced Enforced;
    ASSERT_EQ(chmod(Folder.c_str(), 0500), 0);
    EXPECT_NO_THROW(PrintFrameImage(nullptr, Image.Get()));
    chmod(Folder.c_str(), 0700);
  }
  EXPECT_EQ(LpCalls().size(), 1u) << "no lp for a picture that was not written";
  EXPECT_TRUE(Log->Has(u"Print: the picture could not be written"));

  // No usable root for the print folder: nothing is written or printed.
  ReleaseAllTempFolders();
  {
    // The root's name taken by a plain file.
    TTempDir Other;
    Other.Write("OSTREL_TEMP_ROOT1", "x");
    TScopedEnv Blocked("XDG_RUNTIME_DIR", Other.Path().c_str());
    EXPECT_NO_THROW(PrintFrameImage(nullptr, Image.Get()));
  }
  EXPECT_EQ(LpCalls().size(), 1u);
  EXPECT_TRUE(Log->Has(u"Print: no folder for the picture"));
}

TEST_F(PrintFrame, WithoutLpOnlyTheReasonIsLogged) {
  TTempDir Empty;
  TScopedEnv Path("PATH", Empty.Path().c_str());
  TRef<TImage> Image = PfMakeImage();
  const size_t Before = Log->Lines().size();
  EXPECT_NO_THROW(PrintFrameImage(nullptr, Image.Get()));
  EXPECT_TRUE(WaitForStartedPrograms(10000));
  const auto Lines = Log->Lines();
  ASSERT_EQ(Lines.size(), Before + 1);
  EXPECT_EQ(Lines.back(), u"Print: lp not found (CUPS is needed to print)");
}

// lp's exit status other than 0 is logged by the thread that waits for it.
TEST_F(PrintFrame, AFailingLpIsLoggedWithItsStatus) {
  chmod(Dir.Write("bin/lp", "#!/bin/sh\nexit 3\n").c_str(), 0755);
  auto Path = StubOnPath();
  PrintFile(FromUtf8(Dir.File("any.bmp")));
  EXPECT_TRUE(WaitForStartedPrograms(10000));
  EXPECT_TRUE(Log->Has(u"Started program lp ended with status 3"));
}

}  // namespace
