// The start-up services on the headless backend: the colour-depth gate and the error caption,
// the logs the command line chooses, the output profile of "-noicc" / "-icc", the error box
// where nobody can answer, and the version text.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "../appframe/AppFixture.h"
#include "ProcessArgs.h"
#include "appframe/wnd/headless/HeadlessWndAPI.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/Permissions.h"
#include "appframe/Screen.h"
#include "appframe/XqForm.h"
#include "controls/AskUser.h"
#include "controls/FormServices.h"
#include "foundation/FileStream.h"
#include "foundation/FileUtils.h"
#include "foundation/NumberText.h"
#include "foundation/PathText.h"
#include "foundation/UTF8.h"
#include "imaging/ColorProfile.h"
#include "imaging/Imaging.h"
#include "show/ShowColorManagement.h"
#include "show/SystemColorProfile.h"
#include "viewer/CommandLine.h"
#include "viewer/Launcher.h"
#include "viewer/ErrorBox.h"
#include "viewer/StartupServices.h"
#include "viewer/WebAddresses.h"

namespace startup_test {

std::u16string U(const std::string& S) { return UTF8ToWide(S); }

class Startup : public TAppTest {
 protected:
  void SetUp() override {
    TAppTest::SetUp();
    Headless = static_cast<THeadlessWndAPI*>(WndAPI());
    // The program sets up imaging before any box: the error box's icon is looked up once per
    // process, and a lookup before the built-in icons are registered would stay empty for
    // every later box.
    InitializeImaging();
    InitializeFileStreams();
    InitializeColorProfiles();
    FSavedPalette = CurrentPalette;
  }
  void TearDown() override {
    CurrentPalette = FSavedPalette;  // the error box sets the light palette
    SetCommandLineColorOff(false);
    SetCommandLineProfile(nullptr);
    SetDefaultOutputProfileName(u"sRGB");
    TAppTest::TearDown();
  }
  THeadlessWndAPI* Headless = nullptr;
  uint8_t FSavedPalette = 0;
};

TEST_F(Startup, TheColourDepthGateWarnsBelowSixteenBits) {
  Headless->SetDisplayMode(60, 16);
  EXPECT_TRUE(CheckColorDepth());
  EXPECT_FALSE(Log->Has(u"Message box"));
  Headless->SetDisplayMode(60, 15);
  EXPECT_FALSE(CheckColorDepth());
  ASSERT_EQ(Log->Count(u"Message box"), 1);
  EXPECT_TRUE(Log->Has(u"Message box \"" + ErrorCaption() +
                       u"\": Currently you have 256 or 16 colors display mode.\rSet True color or High color display "
                       u"mode."));
}

TEST_F(Startup, CaptionAndVersionText) {
  EXPECT_EQ(ErrorCaptionFor(u"/opt/player/Show"), u"Show Error");
  EXPECT_EQ(ErrorCaptionFor(u"/usr/bin/vykviewer"), u"vykviewer Error");
  EXPECT_EQ(ErrorCaptionFor(u"C:\\Shows\\Show.exe"), u"Show Error");
  EXPECT_EQ(ErrorCaption(), ErrorCaptionFor(ExeName()));
  EXPECT_EQ(GetPlayerVersionText(), u"Quorvane Player 11.0");
}

// "-filelog" starts "<executable without extension>.log" afresh each run with the banner;
// "-log" writes to standard error, where the debugger output shows then too, and only then.
TEST_F(Startup, TheCommandLineChoosesTheLog) {
  const std::u16string LogFile = ChangeExt(ExeName(), u"log");
  const std::string LogPath = WideToUTF8(LogFile);
  for (int Run = 0; Run < 2; ++Run) {
    SCOPED_TRACE(Run);
    {
      TProcessArgs Args({"-filelog"});
      testing::internal::CaptureStderr();
      SetupLogging();
      GetLog()->Log(u"run " + std::u16string(1, char16_t(u'0' + Run)));
      DebugOut(u"debugger line");
      EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
    SetLog(new TLinesLog);  // closes the file
    std::ifstream In(LogPath, std::ios::binary);
    const std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    const std::string Bom = "\xEF\xBB\xBF";
    ASSERT_EQ(Text.substr(0, 3), Bom);
    EXPECT_EQ(Text.substr(3, 2 + 64 + 2), "\r\n" + std::string(64, '=') + "\r\n");
    EXPECT_NE(Text.find("Program : " + WideToUTF8(ExeName()) + "\r\nstarted : "), std::string::npos);
    EXPECT_NE(Text.find("run " + std::to_string(Run)), std::string::npos);
    EXPECT_EQ(Text.find("run " + std::to_string(1 - Run)), std::string::npos) << "a new file each run";
  }
  std::remove(LogPath.c_str());
  {
    TProcessArgs Args({"-log"});
    testing::internal::CaptureStderr();
    SetupLogging();
    GetLog()->Log(u"to standard error");
    DebugOut(u"debugger line");
    const std::string Err = testing::internal::GetCapturedStderr();
    EXPECT_NE(Err.find(std::string(64, '=')), std::string::npos);
    EXPECT_NE(Err.find("to standard error"), std::string::npos);
    EXPECT_NE(Err.find("debugger line"), std::string::npos);
  }
  ShowDebugOutput(false);
  Log = InstallLinesLog();
}

// One row: the arguments, then what the loader's colour management gets.
struct TProfileCase {
  const char* Name;
  std::vector<std::string> Args;
  bool Off;
  const char* Profile;  // the forced profile's name; nullptr: none; "@file" the fixture file
};

TEST_F(Startup, TheIccOptionsSetTheOutputProfile) {
  TTempDir Dir;
  const std::vector<uint8_t>& Adobe = ColorProfileAdobeRGB->Data();
  ASSERT_FALSE(Adobe.empty());
  const std::string Icc = Dir.Write("screen.icc", std::string(Adobe.begin(), Adobe.end()));
  const std::string Locked = Dir.Write("locked.icc", std::string(Adobe.begin(), Adobe.end()));
  const std::string Fifo = Dir.File("pipe.icc");
  ASSERT_EQ(mkfifo(Fifo.c_str(), 0600), 0);
  const std::string Missing = Dir.File("missing.icc");
  // A real profile padded (sparsely) to one byte over the largest size read.
  const std::string Large = Dir.Write("large.icc", std::string(Adobe.begin(), Adobe.end()));
  ASSERT_EQ(truncate(Large.c_str(), MaxColorProfileFileSize + 1), 0);
  const std::string Folder = Dir.File("folder.icc");
  ASSERT_EQ(mkdir(Folder.c_str(), 0700), 0);
  TPermissionsEnforced Enforced;
  ASSERT_EQ(chmod(Locked.c_str(), 0), 0);
  const TProfileCase Cases[] = {
      {"noicc wins", {"-noicc", "-icc", "srgb"}, true, nullptr},
      {"upper case", {"-icc", "SRGB"}, false, "sRGB"},
      {"lower case", {"-icc", "srgb"}, false, "sRGB"},
      {"adobe", {"-icc", "adobergb"}, false, "AdobeRGB"},
      {"funky", {"-icc", "FUNKYRGB"}, false, "FunkyRGB"},
      {"no value", {"-icc"}, false, nullptr},
      {"auto", {"-icc", "AUTO"}, false, nullptr},
      {"file", {"-icc", Icc}, false, "@file"},
      {"unreadable", {"-icc", Locked}, false, "sRGB"},
      {"fifo", {"-icc", Fifo}, false, "sRGB"},
      {"too large", {"-icc", Large}, false, "sRGB"},
      {"folder", {"-icc", Folder}, false, "sRGB"},
      {"missing", {"-icc", Missing}, false, nullptr},
      {"none", {}, false, nullptr},
  };
  for (const TProfileCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    SetCommandLineColorOff(false);
    SetCommandLineProfile(nullptr);
    TProcessArgs Args(C.Args);
    SetupOutputColorProfile();
    EXPECT_EQ(CommandLineColorOff(), C.Off);
    TColorProfile* P = CommandLineProfile();
    if (!C.Profile) {
      EXPECT_EQ(P, nullptr);
    } else if (std::string(C.Profile) == "@file") {
      ASSERT_NE(P, nullptr);
      EXPECT_EQ(P->Name(), U(Icc));
      EXPECT_EQ(P->Data(), Adobe);
    } else {
      ASSERT_NE(P, nullptr);
      EXPECT_EQ(P->Name(), U(C.Profile));
    }
  }
  // The large file is refused by its size before anything of it is read.
  EXPECT_TRUE(Log->Has(u"refused: " + IntToStr(MaxColorProfileFileSize + 1) + u" bytes"));
}

// The display's profile becomes the default output name, and "-icc auto" takes it.
TEST_F(Startup, TheDisplaysProfileIsTheDefaultAndAutosChoice) {
  const std::vector<uint8_t>& Adobe = ColorProfileAdobeRGB->Data();
  RemoveDisplayColorProfile();
  Headless->SetDisplayICCProfile(Adobe);
  TProcessArgs Args({"-icc", "auto"});
  SetupOutputColorProfile();
  const std::u16string Name = DefaultOutputProfileName();
  EXPECT_FALSE(Name.empty());
  ASSERT_NE(CommandLineProfile(), nullptr);
  EXPECT_EQ(CommandLineProfile()->Name(), Name);
  EXPECT_EQ(CommandLineProfile()->Data(), Adobe);
  Headless->SetDisplayICCProfile({});
  RemoveDisplayColorProfile();
}

// Nobody can answer on the headless backend: the error box goes to standard error, each CR
// as a line feed, and to the log, and returns at once.
TEST_F(Startup, TheErrorBoxWithoutAUserWritesToStandardErrorAndTheLog) {
  ASSERT_FALSE(CanAskUser());
  testing::internal::CaptureStderr();
  ShowErrorBox(nullptr, u"Can`t Load Show\r/shows/x.vykav");
  const std::string Err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Err, WideToUTF8(ErrorCaption()) + ": Can`t Load Show\n/shows/x.vykav\n");
  testing::internal::CaptureStderr();
  ShowErrorBox(nullptr, u"First\r\nSecond\rThird");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), WideToUTF8(ErrorCaption()) + ": First\nSecond\nThird\n");
  EXPECT_TRUE(Log->Has(u"Message box \"" + ErrorCaption() + u"\": Can`t Load Show\r/shows/x.vykav"));
  EXPECT_EQ(FormCount(), 0);
}

// What the web-address button starts, recorded instead of run.
std::vector<std::vector<std::string>> StartedArgv;
int RecordStartedArgv(const std::vector<std::string>& Argv, const std::string&) {
  StartedArgv.push_back(Argv);
  return 0;
}

// An empty address (this build's) only logs; a set one goes to the system's opener unchanged.
TEST_F(Startup, AWebAddressOpensThroughTheLauncherAndAnEmptyOneOnlyLogs) {
  EXPECT_TRUE(MakerWebSite.empty());
  EXPECT_TRUE(MakerDownloadPage.empty());
  StartedArgv.clear();
  SetProcessStarter(&RecordStartedArgv);
  OpenWebAddress(MakerWebSite);
  EXPECT_TRUE(Log->Has(u"No web address configured"));
  EXPECT_TRUE(StartedArgv.empty());
  OpenWebAddress(u"https://x.org/a?b=1;c");
  SetProcessStarter(nullptr);
  ASSERT_EQ(StartedArgv.size(), 1u);
  EXPECT_EQ(StartedArgv[0], (std::vector<std::string>{"xdg-open", "https://x.org/a?b=1;c"}));
}

}  // namespace startup_test
