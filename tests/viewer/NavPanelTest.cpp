/*
 * Checks the navigation panel from the outside: where it places a bar, which command a button
 * index or a click turns into, and what is left when a skin cannot be used. A test loads a skin
 * text through TPanelHost, then compares the rectangles the panel keeps and reports, or sends
 * mouse events in window coordinates and reads the action they fill in. Commands come out as type
 * numbers, with 20 for an event the bar took without a command and 0 for one that missed. The
 * expected rectangles rest on the fixture's sizes, such as a 112 x 36 grid picture with two
 * buttons.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "NavFixture.h"
#include "support/LinesLog.h"
#include "viewer/Anchors.h"
#include "viewer/NavBar.h"
#include "viewer/VideoNavBar.h"

using namespace navfix;

namespace {

// std::lround takes halves away from zero, unlike the half-to-even rounding the Anchors test
// expects of placement. That is no matter here, as a click point only has to land inside a slot.
int32_t PanelTestRound(double V) { return static_cast<int32_t>(std::lround(V)); }

const std::vector<std::u16string> AllActions{u"home", u"backward", u"forward", u"pause", u"print", u"help", u"exit"};

TEST(Anchors, Table) {
  struct TCase {
    int32_t Code;
    float AX, AY, BX, BY;
  };
  // Codes 0 to 7 run clockwise from the top left; 8 and the unknown -1 both give the centre. B
  // sits at 100 or 0 on each axis, and A is drawn in by the offset: 100 - 10 = 90.
  const TCase Cases[] = {{0, -90, -90, -100, -100}, {1, 0, -90, 0, -100},  {2, 90, -90, 100, -100},
                         {3, 90, 0, 100, 0},        {4, 90, 90, 100, 100}, {5, 0, 90, 0, 100},
                         {6, -90, 90, -100, 100},   {7, -90, 0, -100, 0},  {8, 0, 0, 0, 0},
                         {-1, 0, 0, 0, 0}};
  for (const TCase& C : Cases) {
    TFloatPoint A, B;
    AnchorOffsets(C.Code, 10, A, B);
    EXPECT_EQ((std::vector<float>{A.X, A.Y, B.X, B.Y}), (std::vector<float>{C.AX, C.AY, C.BX, C.BY})) << C.Code;
  }
  // A picks a point of the area and B a point of the object, on a scale from -100 to 100: (-90 +
  // 100) / 200 of 1000 is 50, and B's -100 is the object's own left edge.
  TFloatPoint A, B;
  AnchorOffsets(0, 10, A, B);
  // Left-Top with offset 10 moves the object 5 % of the area in from both edges.
  EXPECT_EQ(RectOf(AnchoredRect(A, B, TRect{0, 0, 1000, 600}, 100, 50)), (std::vector<int32_t>{50, 30, 150, 80}));
  // The centre of a 101-pixel area: 50.5 rounds to the even 50.
  AnchorOffsets(8, 10, A, B);
  // The middle is rounded first and half the size taken off after: 100 + 50 - 5 = 145. Rounding
  // the left edge's 45.5 to even would give 146 instead.
  EXPECT_EQ(RectOf(AnchoredRect(A, B, TRect{100, 0, 201, 10}, 10, 4)), (std::vector<int32_t>{145, 3, 155, 7}));
}

TEST(NavPanel, SkinFolder) {
  // The first character picks the separator: a name that starts with a slash is cut after its last
  // slash, the others after their last backslash. A name without its separator gives an empty
  // folder.
  const std::pair<std::u16string, std::u16string> Cases[] = {
      {u"/skins/a/skin.ini", u"/skins/a/"},  {u"skin.ini", u""},
      {u"skins\\a\\skin.ini", u"skins\\a\\"}, {u"skins/a/skin.ini", u""},
      {u"/skins\\a\\skin.ini", u"/"}};
  for (const auto& [Name, Folder] : Cases) EXPECT_EQ(SkinFolder(Name), Folder);
}

TEST(NavPanel, ActionTable) {
  TPanelHost Host;
  TGridSkin Skin;
  // One slot for each entry of AllActions, so that the indices 0 to 6 all name a button.
  Skin.Count = 7;
  Host.Load(Skin.Text(), u"skins\\grid\\skin.ini", AllActions, TRect{0, 0, 1920, 1080});
  ASSERT_NE(Host.Bar(), nullptr);
  const int32_t Types[] = {7, 2, 3, 5, 6, 4, 1};
  for (int32_t I = 0; I < 7; ++I) {
    // Cleared before each call, so a type left by the previous index cannot pass for this one.
    Host.Panel->Action = TVykActionInfo{};
    Host.Panel->BarAction(Host.Bar(), I);
    EXPECT_EQ(Host.Panel->Action.Type, Types[I]) << I;
    EXPECT_EQ(Host.Panel->Action.Index, 0) << I;
  }
  // A grid bar gives negative indices no meaning, and 7 is one past the last button.
  for (int32_t I : {-2, -1, 7}) {
    Host.Panel->Action = TVykActionInfo{};
    Host.Panel->BarAction(Host.Bar(), I);
    EXPECT_EQ(Host.Panel->Action.Type, 0) << I;
  }
  TPanelHost Video;
  Video.Load(TVideoSkin().Text(), u"/skins/video/skin.ini", {u"forward"}, TRect{0, 0, 800, 400}, 5, 0, 10, 60000, true);
  ASSERT_NE(Video.Bar(), nullptr);
  // In a video bar -1 is play or pause and -2 is exit, with the same types 5 and 1 as the named
  // buttons; 0 is the first button asked for, forward.
  const std::pair<int32_t, int32_t> VideoCases[] = {{-1, 5}, {-2, 1}, {0, 3}};
  for (auto [Index, Type] : VideoCases) {
    Video.Panel->Action = TVykActionInfo{};
    Video.Panel->BarAction(Video.Bar(), Index);
    EXPECT_EQ(Video.Panel->Action.Type, Type) << Index;
  }
}

TEST(NavPanel, ButtonsTheSkinLacksAreDropped) {
  TPanelHost Host;
  TGridSkin Skin;
  Skin.Actions = {"exit", "help", "home"};
  Skin.Count = 5;
  Host.Load(Skin.Text(), u"skins\\grid\\skin.ini", {u"home", u"rewind", u"exit", u"Help", u"help"},
            TRect{0, 0, 1920, 1080});
  ASSERT_NE(Host.Bar(), nullptr);
  // Items holds positions in the skin's own order (exit 0, help 1, home 2), listed in the order
  // asked for. rewind gives nothing, and Help and help together give a single 1.
  EXPECT_EQ(Host.Bar()->Items, (std::vector<int32_t>{2, 0, 1}));
}

TEST(NavPanel, PlacementAndMouse) {
  TPanelHost Host;
  Host.Load(TGridSkin().Text(), u"skins\\grid\\skin.ini", {u"home", u"backward"}, TRect{0, 0, 1280, 720}, 5, 2);
  auto* Bar = static_cast<TNavBar*>(Host.Bar());
  ASSERT_NE(Bar, nullptr);
  // The height is a tenth of 720 and the width 72 / 36 * 112 = 224, centred on 640. Offset 2 puts
  // the bottom at 99 % of the height: 712.8, so 713.
  EXPECT_EQ(RectOf(Host.Panel->BarRect), (std::vector<int32_t>{528, 641, 752, 713}));
  EXPECT_EQ(RectOf(Host.LastBarRect), (std::vector<int32_t>{528, 641, 752, 713}));
  TVykActionInfo Action;
  // (640, 677) is the bar's (56, 18): the second slot's left edge.
  Host.Panel->MouseDown(1, 0, 640, 677, Action);
  EXPECT_EQ(Bar->Objects->Get(1)->State, 2);
  // The press only marks the button; the command, here 2 for backward, comes with the release over
  // it.
  EXPECT_EQ(Action.Type, 20);
  Host.Panel->MouseUp(1, 0, 640, 677, Action);
  EXPECT_EQ(Action.Type, 2);
  // Between the buttons: consumed, no command.
  Host.Panel->MouseDown(1, 0, 636, 677, Action);
  // x = 636 is the bar's 54, in the 2-pixel gap between the first slot, 14 to 53, and the second,
  // which starts at 56.
  EXPECT_EQ(Action.Type, 20);
  EXPECT_EQ(Bar->Objects->Get(0)->State, 0);
  EXPECT_EQ(Bar->Objects->Get(1)->State, 0);
  Host.Panel->MouseUp(1, 0, 636, 677, Action);
  EXPECT_EQ(Action.Type, 20);
  // Off the panel: nothing, and the hover ends.
  Host.Panel->MouseMove(0, 100, 100, Action);
  // Action still held 20 from the release before, so the 0 shows that a miss clears it.
  EXPECT_EQ(Action.Type, 0);
  EXPECT_FALSE(Host.Panel->Hovered);
  Host.Panel->MouseDown(1, 0, 100, 100, Action);
  EXPECT_EQ(Action.Type, 0);
  // The right and bottom edges are outside.
  EXPECT_TRUE(Host.Panel->HitTest(528, 641));
  // The rectangle is half open: 752 and 713 are its Right and Bottom, the first pixels past it.
  EXPECT_FALSE(Host.Panel->HitTest(752, 700));
  EXPECT_FALSE(Host.Panel->HitTest(600, 713));
}

TEST(NavPanel, TheBarKeepsInsideItsAreaAtAnyShape) {
  struct TCase {
    const char* Name;
    bool Video;
    TRect Area;
    float ViewScale;
    std::vector<int32_t> Want;  // the bar's rectangle
  };
  // In the portrait area the width decides: 240 * 36 / 112 = 77 high, with the bottom at 99 % of
  // 800, 792, and so the top at 715. The flat area limits the 640 x 40 video bar by height: 640 *
  // 30 / 40 = 480 wide, which leaves 80 on each side.
  const TCase Cases[] = {
      // A tenth of the height, its shape kept: 224 x 72 at the bottom of a landscape area.
      {"landscape", false, {0, 0, 1280, 720}, 10, {528, 641, 752, 713}},
      // A portrait area: a tenth of its height would make the bar 249 wide; it is made smaller
      // to the area's width instead (1 % up from the bottom, as the offset says).
      {"portrait", false, {20, 0, 260, 800}, 10, {20, 715, 260, 792}},
      {"portrait, a large scale", false, {0, 0, 1080, 1920}, 40, {0, 1554, 1080, 1901}},
      // The video bar takes the area's width itself; an area lower than the bar gets it smaller.
      {"video bar, a flat area", true, {0, 0, 640, 30}, 10, {80, 0, 560, 30}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TPanelHost Host;
    if (C.Video) {
      Host.Load(TVideoSkin().Text(), u"/skins/video/skin.ini", {}, C.Area, 5, 0, C.ViewScale);
    } else {
      Host.Load(TGridSkin().Text(), u"skins\\grid\\skin.ini", {u"home", u"backward"}, C.Area, 5, 2, C.ViewScale);
    }
    ASSERT_NE(Host.Bar(), nullptr);
    ASSERT_TRUE(Host.Bar()->Image);
    const TRect R = Host.Panel->BarRect;
    EXPECT_EQ(RectOf(Host.LastBarRect), RectOf(R));
    EXPECT_GE(R.Left, C.Area.Left);
    EXPECT_GE(R.Top, C.Area.Top);
    EXPECT_LE(R.Right, C.Area.Right);
    EXPECT_LE(R.Bottom, C.Area.Bottom);
    EXPECT_EQ(RectOf(R), C.Want);
    // The picture keeps its shape (within a pixel's rounding).
    const double BW = Host.Bar()->Image->Width(), BH = Host.Bar()->Image->Height();
    EXPECT_NEAR(R.Right - R.Left, (R.Bottom - R.Top) * BW / BH, 1.0);
    // The video bar was loaded with an empty button list, so it has no second button to click.
    if (C.Video) continue;
    // A click on the second button, wherever the bar is and however large, goes back a slide.
    const int32_t X = R.Left + PanelTestRound((56 + 12) * (R.Right - R.Left) / BW);
    // The picture's point (68, 18) lies 12 pixels inside the second slot, so rounding after the
    // scaling cannot push it out. In the landscape case it becomes (664, 677).
    const int32_t Y = R.Top + PanelTestRound(18 * (R.Bottom - R.Top) / BH);
    TVykActionInfo Action;
    Host.Panel->MouseDown(1, 0, X, Y, Action);
    Host.Panel->MouseUp(1, 0, X, Y, Action);
    EXPECT_EQ(Action.Type, vatPrevSlide);
  }
}

TEST(NavPanel, VideoPlacementAndExitZone) {
  TPanelHost Host;
  Host.Load(TVideoSkin().Text(), u"/skins/video/skin.ini", {}, TRect{100, 50, 700, 450}, 5, 0, 10, 60000, true,
            true);
  auto* Bar = static_cast<TVideoNavBar*>(Host.Bar());
  ASSERT_NE(Bar, nullptr);
  // The 600 x 40 skin fits the 600-wide area exactly, so nothing is scaled: the bar takes the
  // lowest 40 rows and the exit picture a 40 x 40 square in the top right corner.
  EXPECT_EQ(RectOf(Host.Panel->BarRect), (std::vector<int32_t>{100, 410, 700, 450}));
  EXPECT_EQ(RectOf(Host.Panel->ExitRect), (std::vector<int32_t>{660, 50, 700, 90}));
  EXPECT_EQ(RectOf(Host.LastExitRect), (std::vector<int32_t>{660, 50, 700, 90}));
  ASSERT_TRUE(Bar->ExitImage);
  EXPECT_EQ(Bar->ExitImage->Width(), 40);
  // The exit cell of the normal strip, centred: #(190)(40)(80).
  EXPECT_EQ(PixelAt(*Bar->ExitImage, 20, 20), 0xFFBE2850u);
  EXPECT_EQ(PixelAt(*Bar->ExitImage, 2, 2), 0u);
  TVykActionInfo Action;
  Host.Panel->MouseDown(1, 0, 680, 70, Action);  // upper half: the exit picture
  EXPECT_EQ(Action.Type, 1);
  Host.Panel->MouseUp(1, 0, 680, 70, Action);
  // (110, 430) is the bar's (10, 20), inside the 32-pixel button that starts after "LeftSpace", at
  // x = 4.
  Host.Panel->MouseDown(1, 0, 110, 430, Action);  // lower half: the bar's play button
  EXPECT_EQ(Action.Type, 5);
  Host.Panel->MouseUp(1, 0, 110, 430, Action);
  // Without the exit button a press in the upper half reaches nothing.
  TPanelHost NoExit;
  NoExit.Load(TVideoSkin().Text(), u"/skins/video/skin.ini", {}, TRect{100, 50, 700, 450}, 5, 0, 10, 60000, true,
              false);
  ASSERT_NE(NoExit.Bar(), nullptr);
  EXPECT_FALSE(NoExit.Bar()->ExitImage);
  NoExit.Panel->MouseDown(1, 0, 680, 70, Action);
  EXPECT_EQ(Action.Type, 0);
}

TEST(NavPanel, NoBarWithoutAGoodSkin) {
  TLinesLog* Log = InstallLinesLog();
  struct TCase {
    std::string Text;
    std::u16string Name;
    std::u16string Line;
  };
  std::string Broken = TGridSkin().Text();
  // 8 is the length of "Cell=2,1"; headings such as [Cell(2:1)] do not match it.
  Broken.replace(Broken.find("Cell=2,1"), 8, "Cell=2");
  const TCase Cases[] = {
      {"", u"skins\\grid\\none.ini", u"Navigation bar skin not found: skins\\grid\\none.ini"},
      {Broken, u"skins\\grid\\broken.ini", u"Incorrect number of parameters in field \"Cell\""},
      {TVideoSkin().Text(), u"video.ini", u"Path delimiter nof found!"}};
  for (const TCase& C : Cases) {
    TPanelHost Host;
    // The cases share one log, which may hold older lines, so only its growth counts.
    const int32_t Before = static_cast<int32_t>(Log->Lines().size());
    // An empty Text marks the skin that must not exist. Load would store it in the show, so the
    // area is set by hand, with the values AnchorOffsets gives for code 5 and offset 10.
    if (C.Text.empty()) {
      Host.Panel->SetArea(10, TFloatPoint{0, 90}, TFloatPoint{0, 100}, TRect{0, 0, 1280, 720});
      Host.Panel->LoadBar(C.Name, 0, 1, false, false);
    } else {
      Host.Load(C.Text, C.Name, AllActions, TRect{0, 0, 1280, 720});
    }
    EXPECT_EQ(Host.Bar(), nullptr);
    ASSERT_EQ(static_cast<int32_t>(Log->Lines().size()), Before + 1);
    EXPECT_EQ(Log->Lines().back(), C.Line);
    TVykActionInfo Action;
    Host.Panel->MouseDown(1, 0, 640, 700, Action);
    EXPECT_EQ(Action.Type, 0);
    Host.Panel->MouseMove(0, 640, 700, Action);
    Host.Panel->MouseUp(1, 0, 640, 700, Action);
    Host.Panel->Update(1000);
    EXPECT_EQ(Action.Type, 0);
    EXPECT_FALSE(Host.Panel->Hovered);
    EXPECT_EQ(Host.BarReports, 0);
  }
}

}  // namespace
