// The icon services: the global object, the built-in one with its stock icons and its icons
// container, icon images at a size, and icon locations.
#include "imaging/IconUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IconFixtures.h"
#include "ImageFixtures.h"
#include "foundation/FileStream.h"
#include "foundation/FileUtils.h"
#include "foundation/PathMacros.h"
#include "foundation/TextConv.h"
#include "imaging/FrameworkServices.h"
#include "support/AssertText.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace {

// Puts the default service back (made anew on the next use) and the icon settings.
class IconUtils : public testing::Test {
 protected:
  void SetUp() override { InitializeFileStreams(); }
  // Dropping the service also drops the icon container it has found, so the next test looks for
  // its own through the restored IconsFileName.
  void TearDown() override {
    SetIconUtils(nullptr);
    IconsFileName = FSavedName;
    ScreenPixelsPerInchHook = FSavedPpi;
  }

 private:
  // Both are read when the fixture object is built, before the test body runs, so they hold the
  // settings as they were before the test changed them.
  std::u16string FSavedName = IconsFileName;
  TScreenPixelsPerInchFunc FSavedPpi = ScreenPixelsPerInchHook;
};

// A service that records the sizes asked for and answers an image of its own size.
class TRecordingIconUtils : public TIconUtils {
 public:
  // Width and Height are only recorded and never shape the answer, so a test can tell the size
  // asked for from the size received.
  TRef<TImage> LoadIcon(const std::u16string& Location, int32_t Width, int32_t Height) override {
    Asked.push_back({Location, Width, Height});
    return ImageFromBitmapHook(CreateSysBitmap(Side, Side, PixelFormatA8R8G8B8).Detach(), true, u"");
  }
  struct TCall {
    std::u16string Location;
    int32_t Width, Height;
    friend bool operator==(const TCall&, const TCall&) = default;
  };
  std::vector<TCall> Asked;
  // Differs from every size MakeIconImage is expected to ask for below, so a 40 in a record can
  // only have come from the image itself.
  int32_t Side = 40;
};

TEST_F(IconUtils, StockKindsNameTheIconsOfTheContainer) {
  TIconUtils* Utils = GetIconUtils();
  ASSERT_TRUE(dynamic_cast<TDefIconUtils*>(Utils));
  EXPECT_EQ(GetIconUtils(), Utils);
  const std::u16string Names[] = {u"", u"dlg_error", u"dlg_warning", u"dlg_question", u"dlg_information", u"file", u"folder"};
  // Names is indexed by the kind's number, so its order must follow the kinds from ditNone (0) to
  // ditFolder (6).
  for (uint8_t Kind = ditNone; Kind <= ditFolder; ++Kind) EXPECT_EQ(Utils->StockIconLocation(Kind), Names[Kind]);
  // 7 is the first value past ditFolder and 255 the largest a byte holds; both must assert.
  EXPECT_EQ(AssertTextOf([&] { Utils->StockIconLocation(7); }), u"Unknown TDlgIconType");
  EXPECT_EQ(AssertTextOf([&] { Utils->StockIconLocation(255); }), u"Unknown TDlgIconType");

  // The base service knows nothing.
  TRef<TIconUtils> Base = MakeRef<TIconUtils>();
  // Filled beforehand, so the joined string checked below is empty only if the failing calls
  // cleared both outputs.
  std::u16string Location = u"x", Info = u"y";
  EXPECT_EQ(Base->StockIconLocation(ditError), u"");
  EXPECT_FALSE(Base->FolderIconLocation(u"/", Location));
  EXPECT_FALSE(Base->FolderIconInfo(u"/", Location, Info));
  EXPECT_EQ(Location + Info, u"");
  EXPECT_EQ(Base->PathIconLocation(u"/"), u"");
  EXPECT_FALSE(Base->LoadIcon(u"dlg_error", 32, 32));
}

TEST_F(IconUtils, PathsAndFoldersGetTheFileOrFolderIcon) {
  TTempDir Dir;
  const std::u16string Folder = FromUtf8(Dir.Path());
  const std::u16string File = FromUtf8(Dir.Write("a.txt", "x"));
  const std::u16string Missing = FromUtf8(Dir.File("missing"));
  TIconUtils* Utils = GetIconUtils();
  // Only the empty path gets different answers: the file icon from PathIconLocation, but the
  // folder icon from the two folder calls. A path that does not exist counts as a file in all
  // three.
  struct {
    std::u16string Path;
    const char16_t* PathIcon;
    const char16_t* FolderIcon;
  } Cases[] = {{Folder, u"folder", u"folder"}, {File, u"file", u"file"}, {Missing, u"file", u"file"}, {u"", u"file", u"folder"}};
  for (const auto& C : Cases) {
    EXPECT_EQ(Utils->PathIconLocation(C.Path), C.PathIcon) << ToUtf8(C.Path);
    std::u16string Location, Info = u"stale";
    EXPECT_TRUE(Utils->FolderIconInfo(C.Path, Location, Info));
    EXPECT_EQ(Location, C.FolderIcon);
    EXPECT_EQ(Info, u"");
    EXPECT_TRUE(Utils->FolderIconLocation(C.Path, Location));
    EXPECT_EQ(Location, C.FolderIcon);
    // Takes no notice of what is on disk: even the existing folder gets the file icon here.
    EXPECT_EQ(Utils->FileTypeIconLocation(C.Path), u"file");
  }
}

TEST_F(IconUtils, BuiltInStockIconsLoadAtTheirSizes) {
  // With no container at this name and XQROOT unset, only the built-in icons are left to answer.
  IconsFileName = u"no such folder/icons.xqres";
  TScopedEnv NoTree("XQROOT", nullptr);
  TIconUtils* Utils = GetIconUtils();
  for (uint8_t Kind = ditError; Kind <= ditFolder; ++Kind) {
    const std::u16string Name = Utils->StockIconLocation(Kind);
    for (int32_t Side : {16, 24, 32, 48, 64, 128, 256}) {
      TRef<TImage> Image = Utils->LoadIcon(Name, Side, Side);
      ASSERT_TRUE(Image) << ToUtf8(Name) << " " << Side;
      EXPECT_EQ(Dims(Image->Params().Size), Dims(Side, Side)) << ToUtf8(Name);
      // Drawn icons: the centre is opaque, a corner clear.
      const std::vector<TFColorA> P = PixelsARGB(*Image->GetBitmap());
      // Rows lie one after another, so the index is row * Side + column: for Side 16 it is 8 * 16
      // + 8 = 136, the pixel at column 8 of row 8.
      EXPECT_EQ(P[static_cast<size_t>(Side / 2 * Side + Side / 2)].A, 255) << ToUtf8(Name) << " " << Side;
      EXPECT_EQ(P[0].A, 0) << ToUtf8(Name) << " " << Side;
    }
    // Between sizes, the next larger one.
    EXPECT_EQ(Dims(Utils->LoadIcon(Name, 40, 40)->Params().Size), Dims(48, 48));
    // Nothing larger than 256 exists, so a request for 300 falls back to the largest icon.
    EXPECT_EQ(Dims(Utils->LoadIcon(Name, 300, 300)->Params().Size), Dims(256, 256));
  }
  EXPECT_FALSE(Utils->LoadIcon(u"", 32, 32));
  EXPECT_FALSE(Utils->LoadIcon(u"no_such_icon", 32, 32));
}

// Each source holds dlg_error at its own size, so the width of the loaded image tells which one
// answered: 20 for the file named by the setting, 22 for the tree under XQROOT, 32 for the
// built-in icons.
TEST_F(IconUtils, TheContainerBesideTheProgramComesFirstThenTheDeveloperTree) {
  TTempDir Dir;
  Dir.Write("near.xqres", IconGroupContainer("dlg_error", {20}));
  ForceDirs(FromUtf8(Dir.File("tree/VykX/Common/Resources")));
  Dir.Write("tree/VykX/Common/Resources/icons.xqres", IconGroupContainer("dlg_error", {22}));
  Dir.Write("damaged.xqres", "XQRES0 but nothing more");
  TScopedEnv Tree("XQROOT", Dir.File("tree").c_str());
  struct {
    const char* Name;
    std::u16string IconsFile;
    int32_t Side;
  } Cases[] = {
      {"beside the program", FromUtf8(Dir.File("near.xqres")), 20},
      {"in the developer tree", u"..\\Common\\Resources\\icons.xqres", 22},
      {"damaged, then built in", FromUtf8(Dir.File("damaged.xqres")), 32},
  };
  for (const auto& C : Cases) {
    IconsFileName = C.IconsFile;
    // Makes the next GetIconUtils build a new service that searches again. Without it the second
    // case would still get the 20 pixel icon of the first.
    SetIconUtils(nullptr);
    TRef<TImage> Image = GetIconUtils()->LoadIcon(u"dlg_error", 32, 32);
    ASSERT_TRUE(Image) << C.Name;
    EXPECT_EQ(Image->Params().Size.X, C.Side) << C.Name;
    // The container found first stays, whatever the setting says later.
    IconsFileName = u"elsewhere.xqres";
    EXPECT_EQ(GetIconUtils()->LoadIcon(u"dlg_error", 32, 32)->Params().Size.X, C.Side) << C.Name;
  }
}

TEST_F(IconUtils, DamagedIconDataGivesNoImage) {
  TTempDir Dir;
  // The group names an icon whose DIB promises a palette the record does not hold.
  std::string Dib = IconDib(16, 16);
  // Offset 14 of the info header is the bit count, after the size, width and height (4 bytes each)
  // and the planes (2 bytes).
  Dib.replace(14, 2, LE16(8));  // 8 bits: a palette of 256 colours follows the header
  // A 40 byte header leaves room for one 4 byte palette entry out of the 256 promised.
  Dib.resize(44);
  Dir.Write("cut.xqres", XqResContainer({{"icogrp", "dlg_error", IconGroupPayload({{16, 16, 8, 44, 1}})},
                                         {"icon", "_1", Dib}}));
  IconsFileName = FromUtf8(Dir.File("cut.xqres"));
  EXPECT_FALSE(GetIconUtils()->LoadIcon(u"dlg_error", 16, 16));
}

TEST_F(IconUtils, MakeIconImageScalesTheDefaultSizeToTheScreen) {
  TRef<TRecordingIconUtils> Recorder = MakeRef<TRecordingIconUtils>();
  SetIconUtils(Recorder);
  // X and Y differ to show which one scales the default: 48 is 32 * 144 / 96, while 120 would have
  // given 40.
  ScreenPixelsPerInchHook = [] { return TPoint{144, 120}; };
  // A width of zero or less asks for the scaled default, and a height of zero or less asks for the
  // same as the width. The record keeps each positive size given and takes the others from the
  // image: {-5, 20} asks for 48 x 20 and records 40 x 20.
  struct {
    int32_t Width, Height;
    TRecordingIconUtils::TCall Asked;
    int32_t RecWidth, RecHeight;
  } Cases[] = {
      {0, 0, {u"loc", 48, 48}, 40, 40},     // the default size at 144 pixels per inch; the image's own size
      {-5, 20, {u"loc", 48, 20}, 40, 20},
      {24, 0, {u"loc", 24, 24}, 24, 40},
      {16, 18, {u"loc", 16, 18}, 16, 18},
  };
  for (const auto& C : Cases) {
    Recorder->Asked.clear();
    TIconImageRec Rec;
    MakeIconImage(Rec, u"loc", C.Width, C.Height);
    ASSERT_TRUE(Rec.Image);
    // Comparing the whole list also proves that one MakeIconImage makes exactly one LoadIcon call.
    EXPECT_EQ(Recorder->Asked, std::vector<TRecordingIconUtils::TCall>{C.Asked});
    EXPECT_EQ(Dims(Rec.Width, Rec.Height), Dims(C.RecWidth, C.RecHeight));
  }
  Recorder->Asked.clear();
  // The record starts with an image and 7 x 7, so the checks below show that an empty location
  // clears old contents and loads nothing.
  TIconImageRec Rec{Recorder->LoadIcon(u"old", 1, 1), 7, 7};
  // Building the record called LoadIcon itself; that call must not count.
  Recorder->Asked.clear();
  MakeIconImage(Rec, u"", 32, 32);
  EXPECT_TRUE(Recorder->Asked.empty());
  EXPECT_FALSE(Rec.Image);
  EXPECT_EQ(Dims(Rec.Width, Rec.Height), Dims(0, 0));

  // Replacing the service releases the one installed before.
  EXPECT_EQ(Recorder->RefCount(), 2);
  SetIconUtils(nullptr);
  EXPECT_EQ(Recorder->RefCount(), 1);
}

TEST_F(IconUtils, SplitIconLocationSplitsAtTheLastComma) {
  const std::u16string Exe = NormalizePathTo(u"x");
  // The text after the last comma is the index, and anything that is not a number, or nothing at
  // all, gives 0. Earlier commas stay in the path, as in "C:\a,b\shell.dll,-3", and backslashes
  // become slashes.
  struct {
    const char16_t* Location;
    std::u16string Path;
    int32_t Index;
  } Cases[] = {
      {u"C:\\a,b\\shell.dll,-3", u"C:/a,b/shell.dll", -3},
      {u"C:\\x.ico", u"C:/x.ico", 0},
      {u"C:\\x.dll,abc", u"C:/x.dll", 0},
      {u"C:\\x.dll,12", u"C:/x.dll", 12},
      {u"C:\\x.dll,", u"C:/x.dll", 0},
      {u"/icons/a.ico,+4", u"/icons/a.ico", 4},
      {u",5", u"", 5},
      {u"", u"", 0},
      {u"x,1", Exe, 1},  // relative paths are taken from the program's folder
  };
  for (const auto& C : Cases) {
    // Neither starting value is an expected result, so both outputs must be written in every case,
    // even for an empty location.
    std::u16string Path = u"stale";
    int32_t Index = -99;
    SplitIconLocation(C.Location, Path, Index);
    EXPECT_EQ(Path, C.Path) << ToUtf8(C.Location);
    EXPECT_EQ(Index, C.Index) << ToUtf8(C.Location);
  }
  // No shell icons on this system.
  EXPECT_FALSE(LoadIconFromLocation(u"C:\\Windows\\system32\\shell32.dll,4", 32, 32));
  EXPECT_FALSE(LoadShellIcon(u"/bin/sh", 0, 16, 16));
}

}  // namespace
