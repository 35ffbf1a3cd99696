// Colour management of the current show: the output profile chosen from the show and the
// command line, the stored lookup tables of packed shows, the show stack, profile files that
// are refused, and the system's profile folder and display profile.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ShowFixtures.h"
#include "appframe/wnd/WndAPI.h"
#include "appframe/wnd/headless/HeadlessWndAPI.h"
#include "foundation/TextConv.h"
#include "imaging/ColorProfile.h"
#include "imaging/ICCColorTransform.h"
#include "imaging/PixelFormat.h"
#include "imaging/SysBitmap.h"
#include "show/ShowColorManagement.h"
#include "show/ShowLocator.h"
#include "show/SystemColorProfile.h"
#include "support/DeflateData.h"

namespace showcolor_test {

// The low byte goes first and anything above 16 bits is dropped: 1024 (0x0400) becomes the bytes
// 00 04. The braces build the string from single characters, so a zero byte is kept and does not
// end it.
std::string Le16(uint32_t V) { return std::string{char(V & 255), char((V >> 8) & 255)}; }
// The low half goes first: the table's 98304 pixel bytes (0x18000) are written as 00 80 01 00.
std::string Le32(uint32_t V) { return Le16(V & 0xFFFF) + Le16(V >> 16); }

// A 24-bit 32 x 1024 BMP (rows bottom-up) whose bytes are all 0 but the first byte of the
// first pixel of row 31 * 32 (first component index 31), which is 250.
std::string StoredTableBmp() {
  // A row takes 32 * 3 = 96 bytes. BMP rows are padded to a multiple of four, which 96 already is,
  // so no padding is written; another width could need it.
  const int W = 32, H = 1024, RowSize = W * 3;
  std::string Rows(static_cast<size_t>(RowSize * H), '\0');
  // This is row 992 counted from the top. Since the file stores the bottom row first, it is stored
  // row 1023 - 992 = 31, and the byte set below lies at 31 * 96 = 2976.
  const int TopRow = 31 * 32;
  Rows[static_cast<size_t>((H - 1 - TopRow) * RowSize)] = static_cast<char>(250);
  // The pieces add up to the 40 bytes that the first field announces. The positive height is what
  // tells a BMP reader that the rows run bottom-up.
  const std::string Info = Le32(40) + Le32(W) + Le32(H) + Le16(1) + Le16(24) + Le32(0) +
                           Le32(static_cast<uint32_t>(Rows.size())) + Le32(2835) + Le32(2835) + Le32(0) + Le32(0);
  // The pixels start after the 14-byte file header and the 40-byte info header, so at 54, and the
  // file size written below is 54 + 98304 = 98358.
  const uint32_t Offset = 14 + 40;
  return "BM" + Le32(Offset + static_cast<uint32_t>(Rows.size())) + Le32(0) + Le32(Offset) + Info + Rows;
}

// The ".xqgfx" container of that table.
std::string StoredTableGfx() {
  // Width and Height repeat the bitmap's own size as decimal text, so a change of W or H in
  // StoredTableBmp has to be made here too.
  const std::vector<std::pair<std::string, std::string>> Fields = {
      {"File", "table.bmp"}, {"Width", "32"}, {"Height", "1024"}, {"OriginalSize", "1"}};
  std::string S = "XQGF" + Le16(static_cast<uint32_t>(Fields.size()));
  // Each name and value is preceded by its length in 16 bits, with no terminator: "File" is
  // written as 04 00 and its four letters.
  for (const auto& [Name, Value] : Fields)
    S += Le16(static_cast<uint32_t>(Name.size())) + Name + Le16(static_cast<uint32_t>(Value.size())) + Value;
  // In zlib's window-bits convention, -15 asks for raw deflate, with no zlib header or checksum
  // around the data.
  return S + DeflateData(StoredTableBmp(), -15);
}

// Colour management is process-wide state, and opening a show or making it current changes it. The
// fixture therefore puts every setting it touches back after each test, so that one test's show
// cannot decide the next test's result.
class ShowColor : public testing::Test {
 protected:
  void TearDown() override {
    // The shows are popped before the settings are reset, because a pop brings back the management
    // of the show beneath and would undo a reset made earlier.
    while (PopCurrentShow()) {
    }
    SetCommandLineProfile(nullptr);
    SetCommandLineColorOff(false);
    SetDefaultOutputProfileName(u"sRGB");
    SetOutputColorProfile(nullptr, false);
    SetColorManagementOff(false);
  }

  // A packed show whose "Main" holds Main, with the stored table for "sRGB" when asked.
  TRef<TVykShowLocator> Packed(const std::string& Main, bool WithTable = false) {
    std::vector<std::string> Args = {"--entry", "Project.vyk", "0", "[Main]\n" + Main};
    if (WithTable) {
      // The table goes to the writer through a file named with "@", because its zero bytes could
      // not pass through a command-line argument.
      const std::string Gfx = Dir.Write("table.xqgfx", StoredTableGfx());
      Args.insert(Args.end(), {"--entry", "ColorSpaceExe_sRGB].XQGFX", "1", "@" + Gfx});
    }
    // The counter gives each show its own file, s1.vyk, s2.vyk and so on, so a second call in one
    // test does not overwrite a show that is still open.
    const std::string Path = WriteShow(Dir, "s" + std::to_string(++Shows) + ".vyk", Args);
    std::u16string Error;
    TRef<TVykShowLocator> L = OpenShow(U(Path), Error);
    // An ASSERT would not compile in a function that returns a value. A failed open is recorded
    // here and the caller gets an empty reference.
    EXPECT_TRUE(L) << ToUtf8(Error);
    return L;
  }

  TTempDir Dir;
  int Shows = 0;
};

// Each row opens one show under its own command line and default. No setting means off, "*" gives
// FunkyRGB unless the command line forces a profile, "?" takes the default name, known names match
// in any case, and other text is a file path. A path that yields no usable profile falls back to
// sRGB with management still on.
TEST_F(ShowColor, TheOutputProfileFromTheShowAndTheCommandLine) {
  const std::string Icc = Dir.Write("adobe.icc", std::string(ColorProfileAdobeRGB->Data().begin(),
                                                             ColorProfileAdobeRGB->Data().end()));
  Dir.Write("big.icc", std::string(20 << 20, 'x'));
  // A plain open of a FIFO for reading blocks until a writer comes, and none does here. A loader
  // that opened it like a file would hang the test rather than fail it.
  ASSERT_EQ(mkfifo(Dir.File("fifo.icc").c_str(), 0600), 0);
  // It has the same data as AdobeRGB under another name, so the name check can tell that the
  // forced profile itself was chosen.
  TRef<TColorProfile> Forced = CreateProfileFromData(ColorProfileAdobeRGB->Data(), u"forced");
  const struct {
    std::string Setting;
    bool CommandLineOff;
    bool WithForced;
    const char16_t* Default;
    bool Off;
    // It is left empty where management is off, and then the name is not compared.
    std::u16string Output;  // the output profile's name
    // This is not the opposite of Off: with sRGB as the output, management stays on and yet no
    // output profile is active.
    bool Active;
  } Cases[] = {
      {"", false, false, u"sRGB", true, u"", false},
      {"ColorManagement=sRGB\n", true, false, u"sRGB", true, u"", false},
      {"ColorManagement=*\n", false, false, u"sRGB", false, u"FunkyRGB", false},
      {"ColorManagement=*\n", false, true, u"sRGB", false, u"forced", true},
      {"ColorManagement=sRGB\n", false, true, u"sRGB", false, u"forced", true},
      {"ColorManagement=?\n", false, false, u"AdobeRGB", false, u"AdobeRGB", true},
      {"ColorManagement=adobergb\n", false, false, u"sRGB", false, u"AdobeRGB", true},
      {"ColorManagement=sRGB\n", false, false, u"sRGB", false, u"sRGB", false},
      {"ColorManagement=" + Icc + "\n", false, false, u"sRGB", false, U(Icc), true},
      {"ColorManagement=" + Dir.File("missing.icc") + "\n", false, false, u"sRGB", false, u"sRGB", false},
      {"ColorManagement=" + Dir.File("fifo.icc") + "\n", false, false, u"sRGB", false, u"sRGB", false},
      {"ColorManagement=" + Dir.File("big.icc") + "\n", false, false, u"sRGB", false, u"sRGB", false},
      {"ColorManagement=" + Dir.Path() + "\n", false, false, u"sRGB", false, u"sRGB", false},
  };
  std::vector<std::pair<std::string, std::vector<std::string>>> Batch;
  // The name is built before the push, so the first show is c0.vyk. The paths come back in the
  // same order, which is why Paths[I] belongs to Cases[I] below.
  for (const auto& C : Cases)
    Batch.push_back({"c" + std::to_string(Batch.size()) + ".vyk", {"--entry", "Project.vyk", "0", "[Main]\n" + C.Setting}});
  const std::vector<std::string> Paths = WriteShows(Dir, Batch);
  for (size_t I = 0; I < std::size(Cases); ++I) {
    const auto& C = Cases[I];
    SCOPED_TRACE(C.Setting + (C.CommandLineOff ? " off" : "") + (C.WithForced ? " forced" : ""));
    // The previous row's result is cleared first. The command line and the default must be set
    // before OpenShow, since opening the show is what evaluates them.
    SetOutputColorProfile(nullptr, false);
    SetColorManagementOff(false);
    SetCommandLineColorOff(C.CommandLineOff);
    SetCommandLineProfile(C.WithForced ? Forced.Get() : nullptr);
    SetDefaultOutputProfileName(C.Default);
    std::u16string Error;
    TRef<TVykShowLocator> L = OpenShow(U(Paths[I]), Error);
    ASSERT_TRUE(L);
    EXPECT_EQ(ColorManagementOff(), C.Off);
    EXPECT_EQ(OutputProfileActive(), C.Active);
    if (!C.Output.empty()) {
      EXPECT_EQ(GetOutputColorProfile()->Name(), C.Output);
    }
  }
}

TEST_F(ShowColor, StoredLookupTablesOfTheCurrentPackedShow) {
  TRef<TVykShowLocator> Show = Packed("ColorManagement=sRGB\n", true);
  ASSERT_TRUE(Show);
  // The factory takes stored tables from the current show, so opening the show alone is not
  // enough.
  SetCurrentShow(Show.Get());
  ASSERT_FALSE(OutputProfileActive());
  // The profile has a name and no data, so its name is the only thing by which the table can be
  // found.
  TRef<TColorProfile> Named = CreateProfileFromData({}, u"sRGB");
  TRef<TColorTransform> T = CreateShowColorTransform(Named.Get(), ColorProfileAdobeRGB);
  // The cast pointer holds no reference of its own, so T has to stay alive while Embedded is used.
  auto* Embedded = dynamic_cast<TEmbededColorTransform*>(T.Get());
  ASSERT_TRUE(Embedded);
  TRef<TSysBitmap> Lookup = CreateSysBitmap(ColorLookupWidth, ColorLookupHeight, PixelFormatR8G8B8);
  Embedded->Transform(*Lookup);
  TRef<TSysBitmap> Identity = CreateSysBitmap(ColorLookupWidth, ColorLookupHeight, PixelFormatR8G8B8);
  FillIdentityColorLookup(*Identity);
  for (int32_t Y = 0; Y < ColorLookupHeight; ++Y) {
    const TFColor* Got = Lookup->Line24(Y);
    const TFColor* Want = Identity->Line24(Y);
    for (int32_t X = 0; X < ColorLookupWidth; ++X) {
      // The stored bytes act as differences from the identity, not as colours: the zeros leave it
      // unchanged. The single 250 gives 249, which is what 255 + 250 leaves in one byte (505 -
      // 256).
      if (Y == 31 * 32 && X == 0) {
        EXPECT_EQ(Got[X], (TFColor{249, 0, 0}));
      } else if (!(Got[X] == Want[X])) {
        // The test ends at the first difference, as a wrong table would otherwise report a failure
        // for each of its entries.
        ADD_FAILURE() << "lookup differs from the identity at " << X << ", " << Y;
        return;
      }
    }
  }
  // A profile the show has no table for stays unconverted.
  EXPECT_EQ(CreateShowColorTransform(ColorProfileAdobeRGB, ColorProfileSRGB).Get(), GetIdentityColorTransform().Get());
}

TEST_F(ShowColor, TheFactoryHandsOnWhenTheShowHasNoTablesToGive) {
  TRef<TColorProfile> Named = CreateProfileFromData({}, u"sRGB");
  // An active output profile, a folder show, and no current show all go to the previous factory.
  TRef<TVykShowLocator> Active = Packed("ColorManagement=AdobeRGB\n", true);
  SetCurrentShow(Active.Get());
  // The test above gets the identity transform for this same pair of profiles. Here the show's
  // AdobeRGB output is active, so a computed transform is expected although the show carries a
  // table.
  TRef<TColorTransform> T = CreateShowColorTransform(ColorProfileAdobeRGB, ColorProfileSRGB);
  EXPECT_TRUE(dynamic_cast<TICCColorTransform*>(T.Get()));

  const std::string Folder =
      WriteShow(Dir, "folder", {"--folder", "--entry", "Project.vyk", "0", "[Main]\nColorManagement=sRGB\n"});
  TRef<TVykShowLocator> FolderShow = OpenProject(U(Folder + "/Project.vyk"));
  ASSERT_TRUE(FolderShow);
  SetCurrentShow(FolderShow.Get());
  // The returned reference lives until the end of the full expression, so the cast pointer is
  // still valid when it is tested.
  EXPECT_TRUE(dynamic_cast<TICCColorTransform*>(CreateShowColorTransform(Named.Get(), ColorProfileAdobeRGB).Get()));
  SetCurrentShow(nullptr);
  EXPECT_TRUE(dynamic_cast<TICCColorTransform*>(CreateShowColorTransform(Named.Get(), ColorProfileAdobeRGB).Get()));
  // The factory is the one the imaging layer asks.
  EXPECT_EQ(CreateColorTransformHook, &CreateShowColorTransform);
}

TEST_F(ShowColor, PoppingRestoresTheStackedShowAndItsManagement) {
  TRef<TVykShowLocator> First = Packed("ColorManagement=AdobeRGB\n");
  // Opening the second show turns management off for the process, so the state expected after the
  // pop has to come from the stack and not from the last show opened.
  TRef<TVykShowLocator> Second = Packed("");
  PushCurrentShow(First.Get());
  PushCurrentShow(Second.Get());
  // The count covers the shows beneath the current one: two pushes give 1, and it is 0 when only
  // the current show is left.
  EXPECT_EQ(ShowStackCount(), 1);
  EXPECT_EQ(CurrentShow().Get(), Second.Get());
  EXPECT_TRUE(ColorManagementOff());
  EXPECT_TRUE(PopCurrentShow());
  EXPECT_EQ(CurrentShow().Get(), First.Get());
  EXPECT_EQ(ShowStackCount(), 0);
  EXPECT_FALSE(ColorManagementOff());
  EXPECT_TRUE(OutputProfileActive());
  EXPECT_EQ(GetOutputColorProfile(), ColorProfileAdobeRGB);
  // The last pop reports false because nothing lies beneath, yet it still clears the current show.
  // The loop in TearDown relies on both.
  EXPECT_FALSE(PopCurrentShow());
  EXPECT_FALSE(CurrentShow());
  // Only the test's own references are left.
  EXPECT_EQ(First->RefCount(), 1);
  EXPECT_EQ(Second->RefCount(), 1);
}

TEST_F(ShowColor, TheColourFolderAndTheDisplayProfile) {
  // The value is copied at once because setenv may invalidate the pointer from getenv. An unset
  // and an empty variable both read as "" and are both unset at the end.
  const std::string Saved = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
  std::filesystem::create_directories(Dir.File("color/icc"));
  Dir.Write("color/icc/display.icc", "ICC");
  setenv("XDG_DATA_HOME", Dir.Path().c_str(), 1);
  EXPECT_EQ(FindColorDirectory(), U(Dir.File("color/icc/")));
  // With no colour folder under the data home, the search goes on to the colon-separated
  // XDG_DATA_DIRS and passes over the entry that does not exist.
  setenv("XDG_DATA_HOME", Dir.File("nothing").c_str(), 1);
  setenv("XDG_DATA_DIRS", ("/nowhere:" + Dir.Path()).c_str(), 1);
  EXPECT_EQ(FindColorDirectory(), U(Dir.File("color/icc/")));
  unsetenv("XDG_DATA_DIRS");
  if (Saved.empty())
    unsetenv("XDG_DATA_HOME");
  else
    setenv("XDG_DATA_HOME", Saved.c_str(), 1);
  std::u16string Path = U(Dir.File("color/icc/display.icc"));
  EXPECT_TRUE(ResolveProfilePath(Path));
  Path = U(Dir.File("color/icc/none.icc"));
  EXPECT_FALSE(ResolveProfilePath(Path));

  // The display's profile: written once to a private file, whose path is the answer.
  TRef<THeadlessWndAPI> Backend = MakeRef<THeadlessWndAPI>();
  Backend->SetDisplayICCProfile({'I', 'C', 'C', 0, 1, 2});
  SetWndAPI(Backend.Detach());
  const std::u16string Display = GetSystemColorProfilePath(0);
  ASSERT_FALSE(Display.empty());
  // The length of 6 is needed because the content holds a zero byte, at which a plain literal
  // would end after "ICC".
  EXPECT_EQ(TTempDir::Read(ToUtf8(Display)), std::string("ICC\0\1\2", 6));
  struct stat St {};
  ASSERT_EQ(stat(ToUtf8(Display).c_str(), &St), 0);
  // The mask drops the file type bits and leaves the permissions, which must be read and write for
  // the owner alone.
  EXPECT_EQ(St.st_mode & 0777, 0600u);
  EXPECT_EQ(GetSystemColorProfilePath(0), Display);
  EXPECT_EQ(GetSystemColorProfilePathHook(0), Display);
  EXPECT_EQ(GetSystemColorProfilePath(1), u"");
  // Removed at shutdown; asked again, the profile is written afresh.
  RemoveDisplayColorProfile();
  EXPECT_NE(stat(ToUtf8(Display).c_str(), &St), 0);
  const std::u16string Again = GetSystemColorProfilePath(0);
  ASSERT_FALSE(Again.empty());
  EXPECT_EQ(stat(ToUtf8(Again).c_str(), &St), 0);
  // The second file has to be removed as well, or it would stay behind after the test.
  RemoveDisplayColorProfile();
  EXPECT_NE(stat(ToUtf8(Again).c_str(), &St), 0);
  SetWndAPI(nullptr);
}

}  // namespace showcolor_test
