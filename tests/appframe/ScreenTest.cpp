// The screen on the headless backend's configured displays: monitors, the best monitor for a
// rectangle, the stand-in monitor, display modes, keeping the display on, and the process's
// screen-saver service.
#include "appframe/Screen.h"

#include <gtest/gtest.h>

#include "appframe/ProcessScreenSaverUtils.h"
#include "appframe/wnd/Platform.h"
#include "appframe/wnd/headless/HeadlessWndAPI.h"

namespace {
namespace screen_test {

bool SameRect(const TRect& A, const TRect& B) {
  return A.Left == B.Left && A.Top == B.Top && A.Right == B.Right && A.Bottom == B.Bottom;
}

class Screen : public testing::Test {
 protected:
  void SetUp() override {
    // The platform is shared by the whole process. Only a test that installed it takes it down
    // again, which FInstalled remembers.
    if (CurrentPlatformKind() == TPlatformKind::Auto) {
      InitializePlatform(TPlatformKind::Headless);
      FInstalled = true;
    }
    Api = HeadlessWndAPI();
    if (!Api) GTEST_SKIP() << "another backend is installed";
  }
  void TearDown() override {
    // TearDown also runs after a skipped SetUp, where Api is null.
    if (!Api) return;
    Api->SetDisplays({});
    // Must come before KeepDisplayOn(false): a failing backend would leave the shared screen
    // keeping the display on for the next test.
    Api->SetKeepDisplayOnFails(false);
    KeepDisplayOn(false);
    // Makes the shared screen drop this test's monitors, while the backend is still there to
    // answer.
    GetScreen()->UpdateMonitors();
    if (FInstalled) FinalizePlatform();
  }
  THeadlessWndAPI* Api = nullptr;
  bool FInstalled = false;
};

}  // namespace screen_test
using namespace screen_test;

TEST_F(Screen, MonitorsAndTheBestOneForARectangle) {
  // Each display is given as its bounds, then its work area. The first loses 40 rows at the bottom
  // (1080 - 1040), the second none.
  Api->SetDisplays({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}, {{1920, 0, 3840, 1080}, {1920, 0, 3840, 1080}}});
  TScreen* S = GetScreen();
  S->UpdateMonitors();
  ASSERT_EQ(S->MonitorCount(), 2);
  EXPECT_EQ(S->GetMonitor(1)->Index(), 1);
  EXPECT_FALSE(S->GetMonitor(2));
  EXPECT_FALSE(S->GetMonitor(-1));
  EXPECT_TRUE(display::TMonitor::IsPrimary(S->GetMonitor(0)));
  EXPECT_FALSE(display::TMonitor::IsPrimary(S->GetMonitor(1)));
  EXPECT_FALSE(display::TMonitor::IsPrimary(nullptr));
  EXPECT_TRUE(SameRect(display::TMonitor::GetWorkArea(S->GetMonitor(0)), {0, 0, 1920, 1040}));
  EXPECT_TRUE(SameRect(display::TMonitor::GetBoundsRect(S->GetMonitor(1)), {1920, 0, 3840, 1080}));
  // No monitor at all gives the inverted rectangle, unlike a monitor whose display has gone, which
  // gives the empty one further down.
  EXPECT_TRUE(SameRect(display::TMonitor::GetBoundsRect(nullptr), InvertedRect));
  EXPECT_TRUE(SameRect(display::TMonitor::GetWorkArea(nullptr), InvertedRect));

  struct TCase {
    TRect Rect;
    int32_t Index;
  };
  // The largest overlap wins and a tie goes to the lower index. The first rectangle covers 100
  // columns on each display, so 0; the second covers 20 on the first and 100 on the second, so 1.
  // The last covers both displays whole, again a tie.
  for (const TCase& C : std::vector<TCase>{{{1820, 0, 2020, 100}, 0},  // half on each: the first
                                           {{1900, 0, 2020, 100}, 1},
                                           {{10, 10, 20, 20}, 0},
                                           {{5, 5, 5, 50}, -1},  // empty
                                           {{30, 30, 10, 10}, -1},
                                           {{5000, 0, 5100, 100}, -1},  // outside both
                                           {{-100, -100, 5000, 5000}, 0}}) {
    SCOPED_TRACE(C.Rect.Left);
    EXPECT_EQ(S->MonitorIndexFromRect(C.Rect), C.Index);
    EXPECT_EQ(S->MonitorFromRect(C.Rect), C.Index < 0 ? nullptr : S->GetMonitor(C.Index));
  }
  TRect Desktop{};
  S->DesktopRect(Desktop);
  // The union of both bounds: columns 0 to 1920 and 1920 to 3840.
  EXPECT_TRUE(SameRect(Desktop, {0, 0, 3840, 1080}));
  EXPECT_EQ(S->PrimaryScreenSize().X, 1920);
  TRect Work{};
  EXPECT_TRUE(S->PrimaryWorkArea(Work));
  EXPECT_TRUE(SameRect(Work, {0, 0, 1920, 1040}));

  // A display that went away answers the empty rectangle until the list is updated.
  Api->SetDisplays({{{0, 0, 800, 600}, {0, 0, 800, 600}}});
  EXPECT_TRUE(SameRect(display::TMonitor::GetBoundsRect(S->GetMonitor(1)), EmptyRect));
  S->UpdateMonitors();
  EXPECT_EQ(S->MonitorCount(), 1);
}

TEST_F(Screen, WithoutDisplaysOneStandInMonitorAndStandardAnswers) {
  // The headless backend starts without displays, and TearDown removes those of earlier tests.
  TScreen* S = GetScreen();
  S->UpdateMonitors();
  ASSERT_EQ(S->MonitorCount(), 1);
  EXPECT_EQ(S->GetMonitor(0)->Handle(), FallbackMonitorHandle);
  EXPECT_TRUE(SameRect(display::TMonitor::GetBoundsRect(S->GetMonitor(0)), {0, 0, 1920, 1080}));
  EXPECT_TRUE(display::TMonitor::IsPrimary(S->GetMonitor(0)));
  EXPECT_EQ(S->MonitorIndexFromRect({100, 100, 200, 200}), 0);
  TRect Work{};
  EXPECT_FALSE(S->PrimaryWorkArea(Work));
  EXPECT_EQ(S->CursorPos().X, 0);
  EXPECT_EQ(ScreenRefreshRate(), 0);
  EXPECT_EQ(ScreenColorDepth(), 24);
  EXPECT_EQ(S->ScaleFactor(), 1.0f);

  Api->SetCursorPos({321, 123});
  EXPECT_EQ(S->CursorPos().X, 321);
  Api->SetDisplayMode(0, 30);  // a rate of 0 is passed on as it is
  EXPECT_EQ(ScreenRefreshRate(), 0);
  EXPECT_EQ(ScreenColorDepth(), 30);
  Api->SetDisplayMode(144, 32);
  EXPECT_EQ(ScreenRefreshRate(), 144);

  // Pixels per inch: the backend's, read once.
  Api->SetDisplayDPI(143.6f, 120.2f);
  // A new screen, because the shared one may already have read and kept its pixels per inch. The
  // values are rounded to the nearest whole number: 143.6 gives 144, 120.2 gives 120.
  TRef<TScreen> Fresh = MakeRef<TScreen>();
  EXPECT_EQ(Fresh->PixelsPerInch().X, 144);
  EXPECT_EQ(Fresh->PixelsPerInch().Y, 120);
  Api->SetDisplayDPI(200, 200);
  EXPECT_EQ(Fresh->PixelsPerInch().X, 144);
}

TEST_F(Screen, KeepDisplayOnCallsTheBackendOnlyForAChangeThatIsNotInForce) {
  // The counter is not reset between tests, so the checks compare with its value at the start.
  const int32_t Calls = Api->KeepDisplayOnCalls();
  KeepDisplayOn(true);
  KeepDisplayOn(true);
  // The second call finds the state already in force and does not reach the backend.
  EXPECT_EQ(Api->KeepDisplayOnCalls(), Calls + 1);
  EXPECT_TRUE(Api->DisplayKeptOn());
  EXPECT_TRUE(GetScreen()->DisplayKeptOn());

  Api->SetKeepDisplayOnFails(true);
  KeepDisplayOn(false);
  EXPECT_TRUE(GetScreen()->DisplayKeptOn());  // unchanged
  KeepDisplayOn(false);                        // tried again
  // One call that switched it on and two failed attempts to switch it off. A failure leaves the
  // screen's state as it was, so the next request counts as a change again.
  EXPECT_EQ(Api->KeepDisplayOnCalls(), Calls + 3);
  Api->SetKeepDisplayOnFails(false);
  KeepDisplayOn(false);
  EXPECT_FALSE(GetScreen()->DisplayKeptOn());
  EXPECT_FALSE(Api->DisplayKeptOn());
}

// SDL's offscreen driver: its display is listed, and the display sleeps as usual until a show
// keeps it on (SDL's own screen-saver block is switched off when video starts).
TEST(ScreenOnSdl, TheOffscreenDisplayAndTheScreenSaverSwitch) {
  // Needs a process without a platform, since this test installs the SDL one itself and removes it
  // at the end.
  if (CurrentPlatformKind() != TPlatformKind::Auto) GTEST_SKIP() << "a backend is installed";
  ASSERT_EQ(InitializePlatform(TPlatformKind::Sdl), TPlatformKind::Sdl);
  TWndAPI* Api = WndAPI();
  EXPECT_GE(Api->DisplayCount(), 1);
  TDisplayInfo Info;
  EXPECT_TRUE(Api->GetDisplay(0, Info));
  EXPECT_GT(Info.Bounds.Right, Info.Bounds.Left);
  // Indexes run from 0 to the count less one, so the count itself is refused.
  EXPECT_FALSE(Api->GetDisplay(Api->DisplayCount(), Info));
  TScreen* S = GetScreen();
  S->UpdateMonitors();
  EXPECT_EQ(S->MonitorCount(), Api->DisplayCount());
  EXPECT_GT(ScreenColorDepth(), 0);
  // Asks the backend directly first; the calls after it go through the screen, which keeps its own
  // state.
  EXPECT_TRUE(Api->KeepDisplayOn(true));
  KeepDisplayOn(true);
  EXPECT_TRUE(S->DisplayKeptOn());
  KeepDisplayOn(false);
  EXPECT_FALSE(S->DisplayKeptOn());
  EXPECT_TRUE(Api->KeepDisplayOn(false));
  FinalizePlatform();
  // Read again once the backend is gone, so that the shared screen does not keep monitors of the
  // SDL display.
  S->UpdateMonitors();
}

TEST(ScreenSaverService, RunningLivesInTheProcess) {
  InitializeScreen();
  TScreenSaverUtils* Service = GetScreenSaverUtils();
  ASSERT_TRUE(dynamic_cast<TProcessScreenSaverUtils*>(Service));
  // The running state belongs to the process and may be left over from earlier code, so the test
  // starts from a known one.
  ClearScreenSaverRunning();
  // Ending answers true only if the saver was running, which is why the second of the two calls
  // below fails.
  EXPECT_FALSE(Service->EndSaverMode());
  EXPECT_TRUE(Service->BeginSaverMode());
  EXPECT_TRUE(Service->InSaverMode());
  // Beginning through the service sets the same state that this free function reads.
  EXPECT_TRUE(IsScreenSaverActive());
  EXPECT_TRUE(Service->EndSaverMode());
  EXPECT_FALSE(Service->EndSaverMode());
  SetScreenSaverRunning();
  ClearScreenSaverRunning();
  // The state was cleared just before, so there is nothing left to reset and the answer is false.
  EXPECT_FALSE(ResetScreenSaverRunning());
}

}  // namespace
