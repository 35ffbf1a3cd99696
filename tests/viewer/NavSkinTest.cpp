/*
 * Checks how skin texts are parsed, how faulty or oversized ones are refused, and which pixels end
 * up in a bar's picture. Tests of the keys alone feed a text straight to a bar whose image handler
 * is a stub, and a helper turns the raised skin error into its message. Tests that need the
 * fixture's pictures or the log go through TPanelHost, where a refused skin shows as a missing
 * bar. Faulty texts are made by editing the fixture's text with exact search strings; one that is
 * no longer found makes std::string::replace throw, so changes to the fixture's wording must be
 * followed here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NavFixture.h"
#include "foundation/Exceptions.h"
#include "foundation/IniFile.h"
#include "foundation/MemoryStream.h"
#include "imaging/PixelFormat.h"
#include "support/LinesLog.h"
#include "viewer/NavBar.h"
#include "viewer/NavSkin.h"
#include "viewer/VideoNavBar.h"

using namespace navfix;

namespace {

TRef<TIniFile> SkinOf(const std::string& Text) {
  TRef<TIniFile> Ini(new TIniFile);
  TRef<TStream> S(new TMemoryStream(std::vector<uint8_t>(Text.begin(), Text.end())));
  Ini->LoadFromStream(S.Get());
  return Ini;
}

// A grid bar that loads no pictures.
TRef<TNavBar> BareGridBar() {
  // The handler answers each request with a null bitmap, so the keys can be tested without picture
  // files. The second argument is the handler's data pointer, null as this one needs none.
  TRef<TNavBar> Bar(new TNavBar);
  Bar->OnLoadImage = TNavBarLoadImageEvent(
      [](void*, TCustomNavBar*, const std::u16string&, TRef<TSysBitmap>& B) { B = nullptr; }, nullptr);
  return Bar;
}

// The message of the skin error F raises, or "none".
template <class F>
std::u16string SkinErrorOf(F&& Run) {
  // Only ENavSkinError becomes a message; another exception leaves the helper and fails the test.
  try {
    Run();
  } catch (const ENavSkinError& E) {
    return E.Message();
  }
  return u"none";
}

TEST(NavSkin, ListValues) {
  using TItems = std::vector<std::u16string>;
  // Quotes shield a comma and stay in the item, and spaces round an item go. An empty text gives
  // no items at all, while nothing between two commas is an item of its own.
  EXPECT_EQ(SplitSkinList(u"\"a,b\",c"), (TItems{u"\"a,b\"", u"c"}));
  EXPECT_EQ(SplitSkinList(u" 1 , 2,3 ,4"), (TItems{u"1", u"2", u"3", u"4"}));
  EXPECT_EQ(SplitSkinList(u""), TItems{});
  EXPECT_EQ(SplitSkinList(u"a,,b"), (TItems{u"a", u"", u"b"}));
  // The items are left, top, width and height: x is no number and counts as 0, then 3 + 10 = 13
  // and 0 + 20 = 20.
  const TRect R = SkinItemsRect({u"3", u"x", u"10", u"20"});
  EXPECT_EQ((std::vector<int32_t>{R.Left, R.Top, R.Right, R.Bottom}), (std::vector<int32_t>{3, 0, 13, 20}));
  EXPECT_EQ(SkinFilePath(u"skins\\a\\", u"b.png"), u"skins\\a\\b.png");
}

TEST(NavSkin, FatalErrorTexts) {
  TGridSkin Grid;
  struct TCase {
    std::string From, To;
    std::u16string Message;
  };
  // The last message quotes the normal key as its example although the hover key is the short one.
  const TCase Cases[] = {
      {"Cell=2,1\n", "Cell=2\n", u"Incorrect number of parameters in field \"Cell\""},
      {"Cell=2,1\n", "Cell=2,1,1\n", u"Incorrect number of parameters in field \"Cell\""},
      {"[Cell(2:1)]\nBounds=0,0,20,36\n", "[Cell(2:1)]\nBounds=0,0,20\n",
       u"Incorrect number of parameters in field \"Bounds\" in [Cell(2:1)]"},
      {"BtnTextureHoverBounds=24,0,24,20\n", "BtnTextureHoverBounds=24,0\n",
       u"Bounds should contains 4 values. For example: BtnTextureNormalBounds=0,0,20,20. But VYK found only 2 values."},
  };
  for (const TCase& C : Cases) {
    std::string Text = Grid.Text();
    // Only the first match changes, so the hover bounds are short just in the first action
    // section, home. That is action 0, which Items below asks for.
    Text.replace(Text.find(C.From), C.From.size(), C.To);
    TRef<TNavBar> Bar = BareGridBar();
    TRef<TIniFile> Ini = SkinOf(Text);
    const int32_t Items[] = {0, 1};
    // LoadSkin and SetItems run in one call, so the test does not depend on which of them raises
    // the error.
    EXPECT_EQ(SkinErrorOf([&] {
                Bar->LoadSkin(Ini.Get(), u"");
                Bar->SetItems(Items, 2);
              }),
              C.Message);
  }
  TRef<TVideoNavBar> Video(new TVideoNavBar);
  // The temporary bar is gone after this line. The handler holds a plain function and a null data
  // pointer, so nothing in it refers to that bar.
  Video->OnLoadImage = BareGridBar()->OnLoadImage;
  TRef<TIniFile> Ini = SkinOf(TVideoSkin().Text());
  // A video skin needs a folder with a separator. The slash in skins/v does not count, as the path
  // does not start with one; this agrees with the SkinFolder cases of the panel test.
  EXPECT_EQ(SkinErrorOf([&] { Video->LoadSkin(Ini.Get(), u""); }), u"Path delimiter nof found!");
  EXPECT_EQ(SkinErrorOf([&] { Video->LoadSkin(Ini.Get(), u"skins/v"); }), u"Path delimiter nof found!");
  EXPECT_EQ(SkinErrorOf([&] { Video->LoadSkin(Ini.Get(), u"skins\\v\\"); }), u"none");
}

TEST(NavSkin, ActionSections) {
  TRef<TNavBar> Bar = BareGridBar();
  TGridSkin Grid;
  Grid.Actions.clear();
  // Names are trimmed and lower-cased, so the second pause is a repeat and the spaced, upper-case
  // home counts. rewind and [Actionexit] add no entry, and the rest keep the order of their first
  // appearance.
  Grid.Extra = "[action-pause]\n[Action-Pause]\n[ ACTION-home ]\n[Action-rewind]\n[Action-exit]\n[Actionexit]\n";
  TRef<TIniFile> Ini = SkinOf(Grid.Text());
  Bar->LoadSkin(Ini.Get(), u"");
  ASSERT_EQ(Bar->Actions->GetCount(), 3);
  EXPECT_EQ(Bar->Actions->Get(0), u"pause");
  EXPECT_EQ(Bar->Actions->Get(1), u"home");
  EXPECT_EQ(Bar->Actions->Get(2), u"exit");
}

TEST(NavSkin, StatesReuseTheNormalKeys) {
  TPanelHost Host;
  TGridSkin Grid;
  Grid.Actions = {"home"};
  Grid.Count = 1;
  std::string Text = Grid.Text();
  // Only the normal bounds and file: every state shows the normal part of the picture.
  const std::string Hover = "BtnTextureHoverBounds=24,0,24,20\nBtnTexturePressedBounds=48,0,24,20\n";
  Text.erase(Text.find(Hover), Hover.size());
  Host.Load(Text, u"skins\\grid\\skin.ini", {u"home"}, TRect{0, 0, 1280, 720});
  auto* Bar = static_cast<TNavBar*>(Host.Bar());
  ASSERT_NE(Bar, nullptr);
  TNavObject* O = Bar->Objects->Get(0);
  // States 0 to 2 are normal, hover and pressed; equal Bitmap values show that they share one
  // picture. The backgrounds have only a normal key in the fixture's text to begin with.
  for (int32_t S = 0; S < 3; ++S) {
    EXPECT_EQ(O->Button[S].Bitmap, O->Button[0].Bitmap) << S;
    EXPECT_EQ(O->Button[S].Bounds.Left, 0) << S;
    EXPECT_EQ(O->Background[S].Bitmap, O->Background[0].Bitmap) << S;
  }
  // The disabled state's own bounds were left in the text, so it does not fall back to the normal
  // ones.
  EXPECT_EQ(O->Button[3].Bounds.Left, 72);
  Bar->MouseEvent(1, 0, 30, 10, 0);  // hover: the normal picture, red
  EXPECT_EQ(PixelAt(*Bar->Image, 30, 10), 0xFFFF0000u);
}

TEST(NavSkin, OversizedSkinsAreRefused) {
  TLinesLog* Log = InstallLinesLog();
  struct TCase {
    std::string From, To, From2 = {}, To2 = {};
  };
  // The fourth case puts 9000 columns into one cell; the fifth spreads a smaller width over the
  // row, 4100 + 20 + 4100 = 8220, and is refused too.
  const TCase Cases[] = {{"ColsCount=3\n", "ColsCount=65\n"},
                         {"RowsCount=1\n", "RowsCount=100000\n"},
                         {"[Objects]\nCount=2\n", "[Objects]\nCount=65\n"},
                         {"[Cell(1:1)]\nBounds=0,0,10,36\n", "[Cell(1:1)]\nBounds=0,0,9000,36\n"},
                         {"[Cell(1:1)]\nBounds=0,0,10,36\n", "[Cell(1:1)]\nBounds=0,0,4100,36\n",
                          "[Cell(3:1)]\nBounds=0,0,10,36\n", "[Cell(3:1)]\nBounds=0,0,4100,36\n"},
                         {"BgTextureNormalBounds=0,0,40,30\n", "BgTextureNormalBounds=0,0,40,9000\n"}};
  for (const TCase& C : Cases) {
    TPanelHost Host;
    std::string Text = TGridSkin().Text();
    // The heading is part of the search text because the same Bounds line stands in Cell(1:1) and
    // Cell(3:1).
    Text.replace(Text.find(C.From), C.From.size(), C.To);
    if (!C.From2.empty()) Text.replace(Text.find(C.From2), C.From2.size(), C.To2);
    // The cases share one skin name, so later ones find this line already logged; the count must
    // grow by exactly one.
    const int32_t Before = Log->Count(u"Navigation bar skin too large: skins\\grid\\big.ini");
    Host.Load(Text, u"skins\\grid\\big.ini", {u"home", u"exit"}, TRect{0, 0, 1280, 720});
    EXPECT_EQ(Host.Bar(), nullptr) << C.To;
    EXPECT_EQ(Log->Count(u"Navigation bar skin too large: skins\\grid\\big.ini"), Before + 1) << C.To;
    EXPECT_EQ(Host.BarReports, 0) << C.To;
  }
  TPanelHost Host;
  TVideoSkin Video;
  Video.BarHeight = 9000;
  Host.Load(Video.Text(), u"/skins/video/big.ini", {}, TRect{0, 0, 1280, 720});
  EXPECT_EQ(Host.Bar(), nullptr);
}

TEST(NavSkin, PicturePixelsAreBounded) {
  // Every cell names a 1024 x 1024 picture: sixteen distinct names fit the 4096 x 4096 pixels
  // a skin may load, a seventeenth is refused; one name shared by every cell loads once.
  struct TCase {
    int32_t Cells;
    bool Distinct;
    std::u16string Error;
  };
  // 16 * 1024 * 1024 is exactly 4096 * 4096, so a skin right at the limit is still accepted.
  const TCase Cases[] = {{16, true, u"none"}, {17, true, u"Navigation bar skin too large: "}, {17, false, u"none"}};
  StartViewerTests();
  for (const TCase& C : Cases) {
    TRef<TNavBar> Bar(new TNavBar);
    int32_t Loads = 0;
    // A plain function pointer cannot capture, so the counter travels as the data pointer, and
    // Loads has to outlive the LoadSkin call.
    Bar->OnLoadImage = TNavBarLoadImageEvent(
        [](void* Count, TCustomNavBar*, const std::u16string&, TRef<TSysBitmap>& B) {
          ++*static_cast<int32_t*>(Count);
          B = CreateDirectSysBitmap(1024, 1024, PixelFormatA8R8G8B8);
        },
        &Loads);
    std::string Text = "[Common]\nColsCount=" + std::to_string(C.Cells) + "\nRowsCount=1\n[CellWithObjects]\nCell=1,1\n";
    for (int32_t I = 1; I <= C.Cells; ++I)
      Text += "[Cell(" + std::to_string(I) + ":1)]\nBounds=0,0,10,10\nflnm_Texture=p" +
              (C.Distinct ? std::to_string(I) : std::string()) + ".png\n";
    TRef<TIniFile> Ini = SkinOf(Text);
    EXPECT_EQ(SkinErrorOf([&] { Bar->LoadSkin(Ini.Get(), u""); }), C.Error) << C.Cells << " " << C.Distinct;
    // In the refused case the count is 17: the picture that goes over the limit is loaded before
    // the skin is refused.
    EXPECT_EQ(Loads, C.Distinct ? C.Cells : 1);
  }
}

TEST(NavSkin, PartsOutsideTheirPictures) {
  // Bounds reaching past the picture, negative bounds and an empty part read nothing outside
  // the picture and paint only what lies inside it.
  TPanelHost Host;
  TGridSkin Grid;
  Grid.ButtonFile = "btn.png";
  std::string Text = Grid.Text();
  const std::string Normal = "BtnTextureNormalBounds=0,0,24,20\n";
  // The first match is in home's section, so backward keeps its ordinary part. From x = 90 only
  // columns 90 to 95 of the 96-pixel strip are left, and of rows -5 to 14 the first five are lost.
  Text.replace(Text.find(Normal), Normal.size(), "BtnTextureNormalBounds=90,-5,24,20\n");
  const std::string Cell = "[Cell(2:1)]\nBounds=0,0,20,36\n";
  Text.replace(Text.find(Cell), Cell.size(), "[Cell(2:1)]\nBounds=500,500,20,36\n");
  // Has to be set before Load, which already paints the picture the test reads.
  Host.Panel->ShowBackground = true;
  Host.Load(Text, u"skins\\grid\\skin.ini", {u"home", u"backward"}, TRect{0, 0, 1280, 720});
  auto* Bar = static_cast<TNavBar*>(Host.Bar());
  ASSERT_NE(Bar, nullptr);
  // Side cells, offsets and two slots with their "Space": 10 + 4 + 2 * (40 + 2) + 4 + 10 = 112.
  // The middle cell's missing picture part does not change the width.
  ASSERT_EQ(Bar->Width, 112);
  // The first button shows the 6 columns and 15 rows of yellow inside the picture.
  EXPECT_EQ(PixelAt(*Bar->Image, 22, 13), 0xFFFFFF00u);
  // The button is centred in its slot: x = 10 + 4 + (40 - 24) / 2 = 22 and y = 3 + (30 - 20) / 2 =
  // 8. The five rows above the picture paint nothing, so the yellow runs from (22, 13) to (27,
  // 27).
  EXPECT_EQ(PixelAt(*Bar->Image, 27, 27), 0xFFFFFF00u);
  // These two points lie one column right of the yellow and one row above it.
  EXPECT_NE(PixelAt(*Bar->Image, 28, 20), 0xFFFFFF00u);
  EXPECT_NE(PixelAt(*Bar->Image, 22, 12), 0xFFFFFF00u);
  // The buttons' cell has no part to tile: only the slots have alpha there.
  EXPECT_EQ(PixelAt(*Bar->Image, 12, 1) >> 24, 0u);
}

}  // namespace
