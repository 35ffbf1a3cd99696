// Where a show's window goes: the screen mode a project asks for at engine creation, the
// monitor chosen by "display" and "desktopalign", the fit of the window with its frame, and
// the form's bounds, border and full screen for a window-size event, on the headless backend.
#include "viewer/WindowPlacement.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "../controls/FrameFormFixtures.h"
#include "ProcessArgs.h"
#include "appframe/Screen.h"
#include "appframe/XqForm.h"
#include "appframe/wnd/headless/HeadlessWndAPI.h"
#include "controls/FormServices.h"
#include "foundation/IniFile.h"
#include "foundation/Ref.h"
#include "show/ShowTreeText.h"
#include "viewer/CommandLine.h"

namespace window_placement_test {

std::string PlaceText(const TRect& R) {
  return "(" + std::to_string(R.Left) + ", " + std::to_string(R.Top) + ", " + std::to_string(R.Right) + ", " +
         std::to_string(R.Bottom) + ")";
}

const std::vector<TDisplayInfo> OneMonitor{{{0, 0, 1280, 1024}, {0, 0, 1280, 984}}};
const std::vector<TDisplayInfo> TwoMonitors{{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}},
                                            {{1920, 0, 3200, 1024}, {1920, 0, 3200, 1024}}};
// Mixed heights and a portrait monitor: their bounding box, 4280 x 1920, is partly on none.
const std::vector<TDisplayInfo> ThreeMonitors{{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}},
                                              {{1920, 0, 3200, 1024}, {1920, 0, 3200, 1024}},
                                              {{3200, 0, 4280, 1920}, {3200, 0, 4280, 1920}}};

// The toolkit's forms on the headless backend, one 1280 x 1024 monitor to start with.
class WindowPlacement : public framefix::TFrameFormTest {
 protected:
  void SetUp() override {
    TFrameFormTest::SetUp();
    Api = HeadlessWndAPI();
    UseDisplays(OneMonitor);
    Form = TXqForm::Create();
    Form->SetBoundsRect(Start);
  }
  void TearDown() override {
    UseDisplays({});
    TFrameFormTest::TearDown();
  }
  void UseDisplays(std::vector<TDisplayInfo> Displays) {
    Api->SetDisplays(std::move(Displays));
    GetScreen()->UpdateMonitors();
  }
  THeadlessWndAPI* Api = nullptr;
  TXqForm* Form = nullptr;
  const TRect Start{100, 100, 740, 580};
};

// The arithmetic alone: the size (the area's in full screen), the fit with the frame (which
// only a bordered window has) and the centring, with sizes that would overflow or divide by 0.
TEST(WindowPlacementRect, FitAndCentreTable) {
  struct TCase {
    const char* Name;
    TRect Area;
    TWindowSizeRequest Request;
    TPoint Frame;
    TRect Expected;
  };
  const TRect Small{0, 0, 1280, 1024};
  const TCase Cases[] = {
      {"borderless too large", Small, {1920, 1080, swBorderless}, {10, 30}, {0, 152, 1280, 872}},
      {"bordered too large", Small, {1920, 1080, swBordered}, {10, 30}, {0, 140, 1280, 884}},
      {"bordered fits", Small, {800, 600, swBordered}, {10, 30}, {235, 197, 1045, 827}},
      {"borderless fits, odd rest", Small, {801, 601, swBorderless}, {0, 0}, {239, 211, 1040, 812}},
      {"full screen takes the area", {1920, 0, 3200, 1024}, {640, 480, swFullScreen}, {10, 30}, {1920, 0, 3200, 1024}},
      {"full screen, empty area", {0, 0, 0, 0}, {0, 0, swFullScreen}, {0, 0}, {0, 0, 0, 0}},
      {"centring left of the origin", {-1280, 0, 0, 1024}, {641, 480, swBorderless}, {0, 0}, {-960, 272, -319, 752}},
      {"height 0 takes 480", Small, {5000, 0, swBorderless}, {0, 0}, {0, 450, 1280, 573}},
      {"height -5 takes 480", Small, {5000, -5, swBorderless}, {0, 0}, {0, 450, 1280, 573}},
      {"width 0 takes 640", Small, {0, 4000, swBorderless}, {0, 0}, {558, 0, 722, 1024}},
      {"both below 1", Small, {INT_MIN, -1, swBorderless}, {0, 0}, {320, 272, 960, 752}},
      {"largest sizes", Small, {INT_MAX, INT_MAX, swBorderless}, {0, 0}, {128, 0, 1152, 1024}},
      {"frame wider than the area", Small, {640, 480, swBordered}, {2000, 30}, {-360, 497, 1640, 527}},
      {"negative frame counts as none", Small, {1920, 1080, swBordered}, {-50, -50}, {0, 152, 1280, 872}},
      {"widest area", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {INT_MAX, INT_MAX, swFullScreen}, {0, 0},
       {INT_MIN, INT_MIN, INT_MAX, INT_MAX}},
  };
  for (const TCase& C : Cases) {
    EXPECT_EQ(PlaceText(PlacementRect(C.Area, C.Request, C.Frame)), PlaceText(C.Expected)) << C.Name;
  }
}

TEST_F(WindowPlacement, SizesBelowOneTakeTheDefaultWithOneLogLine) {
  const TWindowSizeRequest Kept = SaneWindowSize({1, 1, swBordered});
  EXPECT_EQ(Kept.Width, 1);
  EXPECT_EQ(Kept.Height, 1);
  EXPECT_FALSE(Log->Has(u"out of range"));
  const TWindowSizeRequest Made = SaneWindowSize({5000, 0, swBordered});
  EXPECT_EQ(Made.Width, 5000);
  EXPECT_EQ(Made.Height, DefaultShowHeight);
  EXPECT_EQ(Made.Mode, swBordered);
  EXPECT_EQ(Log->Count(u"Window size 5000 x 0 out of range"), 1);
  // Through the form: the mended size is placed and logged once.
  PlaceFormForShow(Form, {5000, -5, swBorderless});
  EXPECT_EQ(PlaceText(Form->BoundsRect()), PlaceText({0, 450, 1280, 573}));
  EXPECT_EQ(Log->Count(u"Window size 5000 x -5 out of range"), 1);
}

// Windowed modes on the 1280 x 1024 monitor: a show larger than the monitor keeps its aspect
// and fits with the frame the window system adds.
TEST_F(WindowPlacement, WindowedModesFitTheMonitorWithTheirFrame) {
  Form->SetFullScreen(true);
  PlaceFormForShow(Form, {1920, 1080, swBorderless});
  EXPECT_FALSE(Form->IsFullScreen());
  EXPECT_EQ(Form->BorderStyle(), 0);
  EXPECT_EQ(PlaceText(Form->BoundsRect()), PlaceText({0, 152, 1280, 872}));

  Api->SetBorders({5, 25, 5, 5});  // a frame of 10 x 30
  PlaceFormForShow(Form, {1920, 1080, swBordered});
  EXPECT_EQ(Form->BorderStyle(), 1);
  EXPECT_EQ(PlaceText(Form->BoundsRect()), PlaceText({0, 140, 1280, 884}));
  const TPoint Client = Form->ClientSize();
  EXPECT_EQ(Client.X, 1270);
  EXPECT_EQ(Client.Y, 714);

  // Back to borderless: no frame is counted.
  PlaceFormForShow(Form, {1920, 1080, swBorderless});
  EXPECT_EQ(Form->BorderStyle(), 0);
  EXPECT_EQ(PlaceText(Form->BoundsRect()), PlaceText({0, 152, 1280, 872}));
  EXPECT_EQ(Form->ClientSize().X, 1280);
}

// A bordered show's window gets the show's size as its client area, however stale the form's
// stored bounds are when the size is asked for: an X11 window manager frames the window only
// once it maps it and says so without a window event, and a size the user gave the window a
// moment ago may not have reached the form yet. The frame the window has now is fitted and
// centred with it.
TEST_F(WindowPlacement, TheShowsSizeIsTheClientAreasWhateverTheStoredBoundsSay) {
  UseDisplays(TwoMonitors);  // monitor 0: 1920 x 1080
  struct TCase {
    const char* Name;
    TRect Frame;     // the window manager's frame, come without an event
    TRect UserSize;  // the user's size of a moment ago, not taken in yet (empty: none)
    TRect Client;    // where the client area goes
  };
  const TCase Cases[] = {
      {"mapped, not framed yet", {0, 0, 0, 0}, {}, {320, 180, 1600, 900}},
      {"framed after the form read its bounds", {1, 22, 1, 5}, {}, {320, 188, 1600, 908}},
      {"a frame with borders all round", {5, 24, 5, 5}, {}, {320, 189, 1600, 909}},
      {"resized by the user a moment before", {4, 27, 4, 4}, {160, 80, 1440, 920}, {320, 191, 1600, 911}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Form->SetBoundsRect(Start);
    Form->SetVisible(true);
    Pump();
    const TWindowHandle W = Form->Controller()->Handle();
    Api->SimulateFrameChange(W, C.Frame);
    if (C.UserSize.Right > C.UserSize.Left) Api->SimulateUserBounds(W, C.UserSize);
    PlaceFormForShow(Form, {1280, 720, swBordered});
    EXPECT_EQ(PlaceText(Api->GetClientBounds(W)), PlaceText(C.Client));
    Pump();
    EXPECT_EQ(Form->ClientSize().X, 1280);
    EXPECT_EQ(Form->ClientSize().Y, 720);
  }
}

// Full screen on the chosen monitor: a form whose bounds do not meet it moves there first
// (leaving full screen shows where it was put), then goes full screen on it.
TEST_F(WindowPlacement, FullScreenGoesToTheChosenMonitor) {
  UseDisplays(TwoMonitors);
  {
    TProcessArgs Args({"-display", "2"});
    EXPECT_EQ(ChooseDisplay(), 1);
    PlaceFormForShow(Form, {1920, 1080, swFullScreen});
    EXPECT_TRUE(Form->IsFullScreen());
    EXPECT_EQ(PlaceText(Form->BoundsRect()), PlaceText({1920, 0, 3200, 1024}));
    const TWindowHandle W = Form->Controller()->Handle();
    EXPECT_TRUE(Api->IsFullScreenWindow(W));
    EXPECT_EQ(PlaceText(Api->GetWindowBounds(W)), PlaceText({1920, 0, 3200, 1024}));
    Form->SetFullScreen(false);
    EXPECT_EQ(PlaceText(Form->BoundsRect()), PlaceText({2240, 272, 2880, 752}));
  }
  // Mostly on the first monitor though it reaches into the second: moved too, since full
  // screen covers the monitor under most of the form.
  {
    TProcessArgs Args({"-display", "2"});
    Form->SetBoundsRect({1500, 100, 2140, 580});
    PlaceFormForShow(Form, {1920, 1080, swFullScreen});
    const TWindowHandle W = Form->Controller()->Handle();
    EXPECT_EQ(PlaceText(Form->BoundsRect()), PlaceText({1920, 0, 3200, 1024}));
    EXPECT_EQ(PlaceText(Api->GetWindowBounds(W)), PlaceText({1920, 0, 3200, 1024}));
    Form->SetFullScreen(false);
    EXPECT_EQ(PlaceText(Form->BoundsRect()), PlaceText({2240, 272, 2880, 752}));
  }
  // Already on screen on the chosen monitor: full screen there without a move.
  Form->SetBoundsRect(Start);
  Form->SetVisible(true);
  Pump();
  PlaceFormForShow(Form, {640, 480, swFullScreen});
  EXPECT_EQ(PlaceText(Form->BoundsRect()), PlaceText({0, 0, 1920, 1080}));
  Form->SetFullScreen(false);
  EXPECT_EQ(PlaceText(Form->BoundsRect()), PlaceText(Start));
}

// "display" is 1-based; a value that names no monitor falls back to the primary one,
// monitor 0; "desktopalign" places in the union of the monitors.
TEST_F(WindowPlacement, DisplayAndDesktopAlignChooseTheArea) {
  UseDisplays(TwoMonitors);
  struct TCase {
    std::vector<std::string> Args;
    int32_t Display;
    TRect Area;
    TRect Borderless;  // a 1280 x 720 show
    bool Logged;       // the refused value is logged
  };
  const TCase Cases[] = {
      {{}, 0, {0, 0, 1920, 1080}, {320, 180, 1600, 900}, false},
      {{"-display", "1"}, 0, {0, 0, 1920, 1080}, {320, 180, 1600, 900}, false},
      {{"-display", "2"}, 1, {1920, 0, 3200, 1024}, {1920, 152, 3200, 872}, false},
      {{"-display", "0"}, 0, {0, 0, 1920, 1080}, {320, 180, 1600, 900}, true},
      {{"-display", "3"}, 0, {0, 0, 1920, 1080}, {320, 180, 1600, 900}, true},
      // "-1" is an option of its own, so "display" has no value.
      {{"-display", "-1"}, 0, {0, 0, 1920, 1080}, {320, 180, 1600, 900}, false},
      {{"-display", "two"}, 0, {0, 0, 1920, 1080}, {320, 180, 1600, 900}, true},
      {{"-display", "99999999999"}, 0, {0, 0, 1920, 1080}, {320, 180, 1600, 900}, true},
      {{"-display", "2", "3"}, 1, {1920, 0, 3200, 1024}, {1920, 152, 3200, 872}, false},
      {{"-desktopalign"}, 0, {0, 0, 3200, 1080}, {960, 180, 2240, 900}, false},
      {{"-desktopalign", "-display", "2"}, 1, {0, 0, 3200, 1080}, {960, 180, 2240, 900}, false},
  };
  for (const TCase& C : Cases) {
    std::string Name;
    for (const std::string& A : C.Args) Name += A + " ";
    SCOPED_TRACE(Name);
    TProcessArgs Args(C.Args);
    const int Before = Log->Count(u"not found among 2 monitors");
    EXPECT_EQ(ChooseDisplay(), C.Display);
    EXPECT_EQ(Log->Count(u"not found among 2 monitors") - Before, C.Logged ? 1 : 0);
    EXPECT_EQ(PlaceText(PlacementArea()), PlaceText(C.Area));
    PlaceFormForShow(Form, {1280, 720, swBorderless});
    EXPECT_EQ(PlaceText(Form->BoundsRect()), PlaceText(C.Borderless));
  }
  // Full screen over the union of the monitors.
  TProcessArgs Args({"-desktopalign"});
  PlaceFormForShow(Form, {640, 480, swFullScreen});
  EXPECT_TRUE(Form->IsFullScreen());
  EXPECT_EQ(PlaceText(Form->BoundsRect()), PlaceText({0, 0, 3200, 1080}));
}

// Three monitors of mixed sizes, as a form meets them: placed with "desktopalign" in a window
// (on the monitors, never in the parts of their bounding box that none shows) or in full
// screen (over all of them), and a full-screen start left with Alt+Enter on each monitor (a
// window of the show's size on that monitor). A bordered window gets a frame of 8 x 31.
TEST_F(WindowPlacement, PlacesOnMixedMonitorsAndLeavesFullScreenOnTheSameMonitor) {
  UseDisplays(ThreeMonitors);
  Api->SetBorders({4, 27, 4, 4});
  const TRect None{0, 0, 0, 0};
  struct TCase {
    const char* Name;
    std::vector<std::string> Args;
    TWindowSizeRequest Request;
    bool Shown;   // the form is on screen (at Start, on monitor 1) before
    TRect Bounds;  // the form's bounds, and the window's
    TRect Left;    // after leaving full screen (full-screen requests)
  };
  const TWindowSizeRequest Start720{1920, 1080, swFullScreen, 1280, 720};
  const TCase Cases[] = {
      {"spread window, centred, moved up onto monitors 1 and 2", {"-desktopalign"}, {1280, 720, swBorderless}, false,
       {1500, 304, 2780, 1024}, None},
      {"spread bordered window", {"-desktopalign"}, {1280, 720, swBordered}, false, {1496, 273, 2784, 1024}, None},
      {"spread window on one monitor already", {"-desktopalign"}, {200, 100, swBorderless}, false,
       {2040, 910, 2240, 1010}, None},
      {"spread window that fits on no stretch: fitted into monitor 2", {"-desktopalign"}, {1920, 1080, swBorderless},
       false, {1920, 152, 3200, 872}, None},
      {"spread full screen", {"-desktopalign"}, Start720, false, {0, 0, 4280, 1920}, {1496, 273, 2784, 1024}},
      {"full-screen start on monitor 1", {"-display", "1"}, Start720, false, {0, 0, 1920, 1080},
       {316, 144, 1604, 895}},
      {"full-screen start on monitor 2", {"-display", "2"}, Start720, false, {1920, 0, 3200, 1024},
       {1920, 138, 3200, 885}},
      {"full-screen start on the portrait monitor", {"-display", "3"}, Start720, false, {3200, 0, 4280, 1920},
       {3200, 643, 4280, 1277}},
      {"a window on monitor 1, full screen on 3", {"-display", "3"}, Start720, true, {3200, 0, 4280, 1920},
       {3200, 643, 4280, 1277}},
      {"a window on the chosen monitor stays", {"-display", "1"}, Start720, true, {0, 0, 1920, 1080}, Start},
      {"display 0: the primary", {"-display", "0"}, Start720, false, {0, 0, 1920, 1080}, {316, 144, 1604, 895}},
      {"display 9: the primary", {"-display", "9"}, Start720, false, {0, 0, 1920, 1080}, {316, 144, 1604, 895}},
      {"display x: the primary", {"-display", "x"}, Start720, false, {0, 0, 1920, 1080}, {316, 144, 1604, 895}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TProcessArgs Args(C.Args);
    TXqForm* F = TXqForm::Create();
    F->SetBoundsRect(Start);
    if (C.Shown) {
      F->SetVisible(true);
      Pump();
    }
    PlaceFormForShow(F, C.Request);
    Pump();
    const TWindowHandle W = F->Controller()->Handle();
    EXPECT_EQ(PlaceText(F->BoundsRect()), PlaceText(C.Bounds));
    EXPECT_EQ(PlaceText(Api->GetWindowBounds(W)), PlaceText(C.Bounds));
    if (C.Request.Mode == swFullScreen) {
      EXPECT_TRUE(Api->IsFullScreenWindow(W));
      F->SetFullScreen(false);
      Pump();
      EXPECT_EQ(PlaceText(F->BoundsRect()), PlaceText(C.Left));
      EXPECT_EQ(PlaceText(Api->GetWindowBounds(W)), PlaceText(C.Left));
    }
    F->Free();
  }
}

// Where the boxes open before the show's window exists, and what a "display" that names no
// monitor says on standard error (the show plays on the primary all the same).
TEST_F(WindowPlacement, TheHomeMonitorAndABadDisplayNumber) {
  UseDisplays(ThreeMonitors);
  struct TCase {
    std::vector<std::string> Args;
    int32_t Home;
    const char* Said;  // on standard error ("" for nothing)
  };
  const TCase Cases[] = {
      {{}, 0, ""},
      {{"-display", "2"}, 1, ""},
      {{"-display", "3", "-desktopalign"}, 0, ""},
      {{"-display", "9"}, 0, "-display 9: no such monitor (3 monitors, numbered from 1): the show plays on monitor 1, "
                             "the primary\n"},
      {{"-display", "0"}, 0, "-display 0: no such monitor (3 monitors, numbered from 1): the show plays on monitor 1, "
                             "the primary\n"},
      {{"-display", "x"}, 0, "-display x: no such monitor (3 monitors, numbered from 1): the show plays on monitor 1, "
                             "the primary\n"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Args.empty() ? "none" : C.Args[1]);
    TProcessArgs Args(C.Args);
    testing::internal::CaptureStderr();
    SettleHomeMonitor();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), C.Said);
    EXPECT_EQ(GetScreen()->HomeMonitor(), C.Home);
  }
  GetScreen()->SetHomeMonitor(0);
}

// The least move onto the monitors, as a pure function: a window over the gap beside a lower
// monitor goes up, one beside the portrait monitor's foot goes onto it, a clone monitor (the
// same rectangle twice) changes nothing, and one that fits no stretch of monitors around the
// monitor under most of it is fitted into that one.
TEST(WindowPlacementOnMonitors, KeepOnMonitorsTable) {
  const std::vector<TRect> Three{{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}, {3200, 0, 4280, 1920}};
  const std::vector<TRect> Clones{{0, 0, 1920, 1080}, {0, 0, 1920, 1080}};
  struct TCase {
    const char* Name;
    std::vector<TRect> Monitors;
    TRect Rect;
    TWindowSizeRequest Request;
    TRect Expected;
  };
  const TCase Cases[] = {
      {"on monitors: kept", Three, {100, 100, 900, 700}, {800, 600, swBorderless}, {100, 100, 900, 700}},
      {"across two monitors of one height: kept", Three, {1500, 100, 2500, 900}, {1000, 800, swBorderless},
       {1500, 100, 2500, 900}},
      {"below monitor 2: up", Three, {2000, 900, 2800, 1500}, {800, 600, swBorderless}, {2000, 424, 2800, 1024}},
      {"below monitor 1, beside the portrait one: up", Three, {200, 1000, 1000, 1600}, {800, 600, swBorderless},
       {200, 480, 1000, 1080}},
      {"mostly on the portrait monitor's foot: right", Three, {3000, 1200, 3800, 1800}, {800, 600, swBorderless},
       {3200, 1200, 4000, 1800}},
      {"clones: kept", Clones, {100, 100, 900, 700}, {800, 600, swBorderless}, {100, 100, 900, 700}},
      {"left of every monitor: onto monitor 1", Clones, {-500, 100, 300, 700}, {800, 600, swBorderless},
       {0, 100, 800, 700}},
      {"taller than monitor 2 and mostly on it: fitted there", Three, {1950, 100, 3150, 1200},
       {1200, 1100, swBorderless}, {2001, 0, 3118, 1024}},
  };
  for (const TCase& C : Cases) {
    EXPECT_EQ(PlaceText(KeepOnMonitors(C.Rect, C.Monitors, C.Request, {0, 0})), PlaceText(C.Expected)) << C.Name;
  }
}

// A monitor unplugged after the screen listed its monitors: the placement reads them again, so
// "display" 2 falls back to the one left instead of giving the window an empty rectangle.
TEST_F(WindowPlacement, AMonitorGoneSinceTheListWasReadIsNotChosen) {
  UseDisplays(TwoMonitors);
  Api->SetDisplays(OneMonitor);  // the screen's list still holds two
  TProcessArgs Args({"-display", "2"});
  EXPECT_EQ(PlaceText(PlacementArea()), PlaceText({0, 0, 1280, 1024}));
  EXPECT_EQ(GetScreen()->MonitorCount(), 1);
  PlaceFormForShow(Form, {1280, 720, swBorderless});
  EXPECT_EQ(PlaceText(Form->BoundsRect()), PlaceText({0, 152, 1280, 872}));
  Api->SetDisplays(TwoMonitors);
  PlaceFormForShow(Form, {640, 480, swFullScreen});
  EXPECT_EQ(PlaceText(Form->BoundsRect()), PlaceText({1920, 0, 3200, 1024}));
}

// The monitors change while a show plays (the backend reports it: wmDisplayChange), then
// Alt+Enter twice. A full screen covers its monitor as it is now, the primary where its own went
// (or the one a window manager moved it to), the whole desktop with "desktopalign"; a window
// left off the monitors is moved the least onto them, or fitted into one; leaving full screen
// gives the window it was where that still lies on the full screen's monitor, else a window of
// its size fitted into that monitor's work area (a frame of 8 x 31): the show's size, or as
// fitted for the portrait monitor it started on. The log says each change once.
TEST_F(WindowPlacement, FollowsAChangeOfTheMonitorsThenAltEnterBothWays) {
  Api->SetBorders({4, 27, 4, 4});
  const TDisplayInfo Panel{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}};
  const TDisplayInfo Projector{{1920, 0, 3840, 1080}, {1920, 0, 3840, 1080}};
  const TDisplayInfo Small{{0, 0, 1024, 768}, {0, 0, 1024, 728}};
  const TDisplayInfo Side{{1920, 0, 3200, 1024}, {1920, 0, 3200, 1024}};
  const TDisplayInfo Portrait{{3200, 0, 4280, 1920}, {3200, 0, 4280, 1920}};
  const TWindowSizeRequest FullStart{1920, 1080, swFullScreen, 1280, 720};
  const TWindowSizeRequest Window{1280, 720, swBordered};
  const TRect NoMove{0, 0, 0, 0};
  struct TCase {
    const char* Name;
    std::vector<std::string> Args;
    TWindowSizeRequest Request;
    std::vector<TDisplayInfo> Before, After;
    TRect WmMove;   // where a window manager moved the full screen before the report (NoMove: none)
    TRect Placed;   // the form's bounds and the window's after the change
    TRect Toggled;  // after Alt+Enter
    TRect Back;     // after Alt+Enter again
  };
  const TCase Cases[] = {
      {"full screen on a monitor that shrinks", {}, FullStart, {Panel}, {Small}, NoMove, {0, 0, 1024, 768},
       {0, 62, 1024, 665}, {0, 0, 1024, 768}},
      {"full screen on a projector switched off", {"-display", "2"}, FullStart, {Panel, Projector}, {Panel}, NoMove,
       {0, 0, 1920, 1080}, {316, 144, 1604, 895}, {0, 0, 1920, 1080}},
      {"full screen on a monitor gone: the primary", {"-display", "3"}, FullStart, {Panel, Side, Portrait},
       {Panel, Side}, NoMove, {0, 0, 1920, 1080}, {420, 203, 1500, 837}, {0, 0, 1920, 1080}},
      {"full screen on a monitor gone, moved by a window manager", {"-display", "3"}, FullStart,
       {Panel, Side, Portrait}, {Panel, Side}, Side.Bounds, Side.Bounds, {2020, 195, 3100, 829}, Side.Bounds},
      {"a window on a projector switched off", {"-display", "2"}, Window, {Panel, Projector}, {Panel}, NoMove,
       {632, 164, 1920, 915}, {0, 0, 1920, 1080}, {632, 164, 1920, 915}},
      {"a window the shrunken monitor cannot hold", {}, Window, {Panel}, {Small}, NoMove, {0, 82, 1024, 685},
       {0, 0, 1024, 768}, {0, 82, 1024, 685}},
      {"a window the change leaves on the monitors", {}, Window, {Panel}, {Panel, Projector}, NoMove,
       {316, 164, 1604, 915}, {0, 0, 1920, 1080}, {316, 164, 1604, 915}},
      {"desktopalign full screen, a monitor added", {"-desktopalign"}, FullStart, {Panel}, {Panel, Projector},
       NoMove, {0, 0, 3840, 1080}, {316, 164, 1604, 915}, {0, 0, 1920, 1080}},
      {"desktopalign full screen, a monitor removed", {"-desktopalign"}, FullStart, {Panel, Projector}, {Panel},
       NoMove, {0, 0, 1920, 1080}, {632, 164, 1920, 915}, {0, 0, 1920, 1080}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TProcessArgs Args(C.Args);
    TXqForm* F = TXqForm::Create();
    F->SetBoundsRect(Start);
    const TWindowHandle W = F->Controller()->Handle();
    UseDisplays(C.Before);
    Api->SimulateDisplayChange();
    Pump();
    PlaceFormForShow(F, C.Request);
    F->SetVisible(true);
    Pump();
    if (C.WmMove.Right > C.WmMove.Left) {
      Api->SimulateUserBounds(W, C.WmMove);
      Pump();
    }
    const int32_t Said = Log->Count(u"The display changed: ");
    Api->SetDisplays(C.After);
    Api->SimulateDisplayChange();
    Pump();
    EXPECT_EQ(Log->Count(u"The display changed: ") - Said, 1);
    const bool Full = C.Request.Mode == swFullScreen;
    EXPECT_EQ(F->IsFullScreen(), Full);
    EXPECT_EQ(Api->IsFullScreenWindow(W), Full);
    EXPECT_EQ(PlaceText(F->BoundsRect()), PlaceText(C.Placed));
    EXPECT_EQ(PlaceText(Api->GetWindowBounds(W)), PlaceText(C.Placed));
    // Alt+Enter, then again.
    for (const TRect& Expected : {C.Toggled, C.Back}) {
      F->SetFullScreen(!F->IsFullScreen());
      Pump();
      EXPECT_EQ(PlaceText(F->BoundsRect()), PlaceText(Expected));
      EXPECT_EQ(PlaceText(Api->GetWindowBounds(W)), PlaceText(Expected));
    }
    EXPECT_EQ(F->IsFullScreen(), Full);
    F->Free();
  }
  EXPECT_TRUE(Log->Has(u"The display changed: 1 monitor, 1: 1024 x 768 at 0, 0 (primary); the desktop 1024 x 768"));
  EXPECT_TRUE(Log->Has(u"The display changed: 2 monitors, 1: 1920 x 1080 at 0, 0 (primary); 2: 1280 x 1024 at "
                       u"1920, 0; the desktop 3200 x 1080"));
}

TEST_F(WindowPlacement, UnknownModesLeaveTheFormAlone) {
  for (int32_t Mode : {-1, 3, INT_MAX}) {
    PlaceFormForShow(Form, {800, 600, Mode});
    EXPECT_EQ(PlaceText(Form->BoundsRect()), PlaceText(Start)) << Mode;
  }
  EXPECT_EQ(Log->Count(u"Window size event of unknown mode"), 3);
  PlaceFormForShow(nullptr, {800, 600, swBorderless});  // no form: nothing
}

// The screen mode a project asks for when the engine is made.
TEST_F(WindowPlacement, ScreenModeAtEngineCreation) {
  struct TCase {
    const char* Project;
    TWindowSizeRequest Expected;
  };
  const TCase Cases[] = {
      {"", {1280, 1024, swFullScreen}},
      {"[Main]\nopt_scr_width=800\nopt_scr_height=600\n", {1280, 1024, swFullScreen}},
      {"[Main]\nopt_scr_full=1\nopt_scr_width=800\n", {1280, 1024, swFullScreen}},
      {"[Main]\nopt_scr_full=0\n", {640, 480, swBorderless}},
      {"[Main]\nopt_scr_full=0\nopt_withoutborder=0\n", {640, 480, swBordered}},
      {"[main]\nopt_scr_full=0\nopt_scr_width=1920\nopt_scr_height=1080\nopt_withoutborder=1\n",
       {1920, 1080, swBorderless}},
      {"[Main]\nopt_scr_full=2\nopt_scr_width=800\nopt_scr_height=600\nopt_withoutborder=0\n",
       {800, 600, swBordered}},
      {"[Main]\nopt_scr_full=0\nopt_scr_width=-5\nopt_scr_height=0\n", {-5, 0, swBorderless}},
  };
  for (const TCase& C : Cases) {
    TRef<TIniFile> P = ShowTreeOf(C.Project);
    const TWindowSizeRequest R = ScreenModeOfProject(P.Get());
    EXPECT_EQ(R.Width, C.Expected.Width) << C.Project;
    EXPECT_EQ(R.Height, C.Expected.Height) << C.Project;
    EXPECT_EQ(R.Mode, C.Expected.Mode) << C.Project;
  }
  const TWindowSizeRequest None = ScreenModeOfProject(nullptr);
  EXPECT_EQ(None.Width, 1280);
  EXPECT_EQ(None.Mode, swFullScreen);
  // The requests of a project placed on the form.
  PlaceFormForShow(Form, ScreenModeOfProject(ShowTreeOf("[Main]\nopt_scr_full=0\n").Get()));
  EXPECT_EQ(PlaceText(Form->BoundsRect()), PlaceText({320, 272, 960, 752}));
}

// The viewer reaches its form through the services of its window.
TEST_F(WindowPlacement, TheFormOfAToolkitWindowsServicesIsPlaced) {
  EXPECT_EQ(FormOfServices(nullptr), nullptr);
  TRef<TFormServices> S(AllocFormServices(1, false));
  TXqForm* F = FormOfServices(S.Get());
  ASSERT_NE(F, nullptr);
  PlaceFormForShow(F, {1920, 1080, swBorderless});
  TRect R;
  S->GetBounds(R);
  EXPECT_EQ(PlaceText(R), PlaceText({0, 152, 1280, 872}));
  PlaceFormForShow(F, {800, 600, swFullScreen});
  EXPECT_TRUE(S->GetOption(foFullScreen));
  S->GetBounds(R);
  EXPECT_EQ(PlaceText(R), PlaceText({0, 0, 1280, 1024}));
}

}  // namespace window_placement_test
