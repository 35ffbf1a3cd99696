// The main form's key, mouse and wheel handlers on a recording engine: "-startup" and Enter,
// an open dialog taking Esc and letting only F1 through, Alt+Enter, the pause-point keys of a
// show that binds no navigation keys, "-nomouse"'s first second, clicks while the cursor is
// hidden, the double click's full-screen switch, and the wheel with and without Ctrl.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MainFormFixture.h"
#include "appframe/MouseCursor.h"
#include "controls/DrawFrameUtils.h"
#include "foundation/Ref.h"
#include "foundation/Tick.h"

namespace mainforminput_test {

using viewerfix::TMainFormTest;
using viewerfix::TRecordingShowEngine;

// The three-slide show of the fixture (ends 4000, 8000, 12000; slide 2 entered by a 1000 ms
// transition; stop at the end) with further "Main" keys, e.g. R"("opt_fcp": 1)".
std::string InputShow(const std::string& MainKeys = "") {
  return R"({"main": {"minorversion": 34, "opt_scr_full": 0, "opt_scr_width": 320, "opt_scr_height": 180,)"
         R"( "opt_repeat": "stop", "opt_pausewheninactive": 0)" +
         (MainKeys.empty() ? std::string() : ", " + MainKeys) +
         R"(}, "effect_time": 0, "slides": [{"duration": 4000}, {"duration": 4000, "effect": "dissolve", "transition": 1000},)"
         R"( {"duration": 4000}]})";
}

class MainFormInput : public TMainFormTest {
 public:
  void TearDown() override {
    Engine = nullptr;
    TMainFormTest::TearDown();
  }
  // A form (command line Args) with the show of MainKeys open, its engine kept past the form.
  void Open(const std::string& MainKeys = "", const std::vector<std::string>& Args = {}) {
    SetCommandLine(Args);
    MakeForm();
    ASSERT_TRUE(Form->OpenShowFile(PackedShow(InputShow(MainKeys)), true, 0, false, true));
    Engine = ShareRef(Rec());
    Engine->Positions.clear();
    Engine->Pauses.clear();
    Engine->Requests.clear();
  }
  // A key event through the viewer's key callback; whether it was marked handled.
  bool Key(uint16_t Code, uint8_t Shift = 0, uint8_t Kind = 1) {
    TRef<TKeyboardData> K = MakeRef<TKeyboardData>();
    K->Key = Code;
    K->Shift = Shift;
    K->Action = Kind;
    Form->ViewerKey(K.Get());
    return K->Handled != 0;
  }
  void Click(uint8_t Action = mkDown, int32_t Button = 1) { Form->ViewerMouse(0, 10, 10, Button, Action); }
  void Wheel(int32_t Steps, uint8_t Shift = 0) {
    TWheelRecord W = MakeWheelRecord(Steps, 0, nullptr);
    Form->ViewerWheel(10, 10, W, Shift);
  }
  // Milliseconds since the form was made, on the fixture's clock.
  int64_t SinceCreated() { return TickCount64() - Form->CreatedTick; }

  TRef<TRecordingShowEngine> Engine;
};

TEST_F(MainFormInput, StartupModeEnterExits) {
  Open("", {"-startup"});
  ASSERT_TRUE(Form->ChooseShowPath(PackedShow(InputShow())));
  ASSERT_TRUE(Form->StartupMode);
  EXPECT_FALSE(Key(13, 0, 0)) << "key up does nothing";
  EXPECT_FALSE(App->Terminating());
  EXPECT_TRUE(Key(13));
  EXPECT_TRUE(ExitRequested());
  EXPECT_TRUE(App->Terminating());
}

TEST_F(MainFormInput, EnterWithoutStartupModeDoesNothing) {
  Open();
  EXPECT_FALSE(Key(13));
  EXPECT_FALSE(App->Terminating());
}

TEST_F(MainFormInput, AnOpenDialogTakesEscAndLetsOnlyF1Through) {
  Open();
  Engine->Dialog = true;
  EXPECT_FALSE(Key(32)) << "Space would pause";
  EXPECT_FALSE(Key(39)) << "Right would seek";
  EXPECT_TRUE(Engine->Pauses.empty());
  EXPECT_TRUE(Engine->Positions.empty());
  EXPECT_TRUE(Key(27));
  EXPECT_FALSE(App->Terminating()) << "Esc closes the dialog, not the player";
  EXPECT_TRUE(Key(112));
  EXPECT_EQ(Engine->Requests, (std::vector<int32_t>{vmCloseDialog, vmShowHelp}));

  // Without the dialog Esc exits.
  Engine->Dialog = false;
  EXPECT_TRUE(Key(27));
  EXPECT_TRUE(App->Terminating());
}

TEST_F(MainFormInput, AltEnterSwitchesFullScreen) {
  Open();
  ASSERT_FALSE(Services->GetFullScreen());
  EXPECT_TRUE(Key(13, ssAlt));
  EXPECT_TRUE(Services->GetFullScreen());
  EXPECT_FALSE(Key(13, ssAlt, 0)) << "key up";
  EXPECT_TRUE(Services->GetFullScreen());
  EXPECT_FALSE(Key(13, ssAlt | ssCtrl)) << "only Alt";
  EXPECT_TRUE(Services->GetFullScreen());
  EXPECT_TRUE(Key(13, ssAlt));
  EXPECT_FALSE(Services->GetFullScreen());
}

TEST_F(MainFormInput, WithoutNavigationKeysThePausePointKeysContinue) {
  Open(R"("opt_synchpermitcontrol": 0)");
  const struct {
    uint16_t Code;
    bool Continues;
  } Cases[] = {{32, true}, {39, true}, {34, true}, {19, true}, {179, true}, {37, false}, {13, false}};
  for (const auto& C : Cases) {
    Engine->PausePoint = true;
    Engine->PausePointClears = 0;
    EXPECT_EQ(Key(C.Code), C.Continues) << C.Code;
    EXPECT_EQ(Engine->PausePointClears, C.Continues ? 1 : 0) << C.Code;
  }
  // Away from a pause point they do nothing.
  Engine->PausePoint = false;
  Engine->PausePointClears = 0;
  EXPECT_FALSE(Key(32));
  EXPECT_EQ(Engine->PausePointClears, 0);
  EXPECT_TRUE(Engine->Pauses.empty());
  EXPECT_TRUE(Engine->Positions.empty());
}

TEST_F(MainFormInput, NoMouseIgnoresClicksDuringTheFirstSecondOnly) {
  for (bool NoMouse : {true, false}) {
    SCOPED_TRACE(NoMouse ? "-nomouse" : "without -nomouse");
    TearDown();
    SetUp();
    Open("", NoMouse ? std::vector<std::string>{"-nomouse"} : std::vector<std::string>{});
    ASSERT_LE(SinceCreated(), 500);
    Clock.Advance(static_cast<uint32_t>(500 - SinceCreated()));
    Engine->Mice.clear();
    Click();
    EXPECT_EQ(Engine->Mice.size(), NoMouse ? 0u : 1u) << "at 500 ms";
    Clock.Advance(static_cast<uint32_t>(1000 - SinceCreated()));
    Click();
    EXPECT_EQ(Engine->Mice.size(), NoMouse ? 1u : 2u) << "at 1000 ms";
    // Never again: not when a 32-bit count of the milliseconds would be back at 500.
    Clock.Pass(static_cast<uint64_t>((int64_t{1} << 32) + 500 - SinceCreated()));
    Click();
    EXPECT_EQ(Engine->Mice.size(), NoMouse ? 2u : 3u) << "2^32 + 500 ms after";
  }
}

TEST_F(MainFormInput, WhileTheCursorIsHiddenAMappedClickActsWithoutHitTesting) {
  Open(R"("opt_leftmouse": "Next slide", "opt_rightmouse": "Help", "opt_hidecursor": 1)");
  Form->Viewer->Position = 2000;
  Form->Viewer->Paused = false;
  Form->MouseMonitor->SetIdle(true);
  ASSERT_TRUE(Form->MouseMonitor->Idle());
  Engine->Mice.clear();
  Click(mkUp);
  EXPECT_TRUE(Engine->Mice.empty());
  EXPECT_EQ(Engine->Positions, std::vector<int64_t>{4000});
  // Help is the engine's: it still gets the click.
  Click(mkUp, 4);
  ASSERT_EQ(Engine->Mice.size(), 1u);
  EXPECT_EQ(Engine->Defaults[0].Type, vatHelp);
  Engine->Mice.clear();
  Engine->Defaults.clear();

  // With the cursor shown the engine hit-tests, the mapped action as its default.
  Form->MouseMonitor->SetIdle(false);
  Engine->Positions.clear();
  Click(mkUp);
  ASSERT_EQ(Engine->Mice.size(), 1u);
  EXPECT_EQ(Engine->Defaults[0].Type, vatNextSlide);
  EXPECT_TRUE(Engine->Positions.empty());
}

// The pointer of a show that hides it after a second ("opt_hidecursor" 2) rests until it
// hides; then it moves, through the form's window as the window system reports it: the move
// wakes it before the viewer looks at the idle state, so the engine sees the move (the
// navigation bar's cue to show) and the next click is hit-tested instead of acting blind.
TEST_F(MainFormInput, AMoveWakesTheHiddenPointerAndTheNextClickIsHitTested) {
  Open(R"("opt_hidecursor": 2, "opt_hc2_hideinterval": 1, "opt_leftmouse": "Next slide")");
  TXqForm* Window = Services->Form;
  MoveTo(Window, 40, 40);
  Form->MouseMonitor->SetIdle(false);
  // Resting: the poll turns it idle after the second, and it stays so for many more.
  for (int I = 0; I < 60 && !Form->MouseMonitor->Idle(); ++I) FireMultiTimer(20);
  ASSERT_TRUE(Form->MouseMonitor->Idle());
  EXPECT_EQ(Form->Viewer->Cursor, crNone);
  for (int I = 0; I < 200; ++I) FireMultiTimer(20);
  ASSERT_TRUE(Form->MouseMonitor->Idle());
  Clock.Advance(1500);

  Engine->Mice.clear();
  Engine->Positions.clear();
  MoveTo(Window, 140, 90);
  EXPECT_FALSE(Form->MouseMonitor->Idle());
  EXPECT_NE(Form->Viewer->Cursor, crNone);
  ASSERT_EQ(Engine->Mice.size(), 1u) << "the move reached the engine";
  EXPECT_EQ(Engine->Mice[0].X, 140);
  Form->ViewerMouse(0, 140, 90, mbLeft, mkUp);
  EXPECT_EQ(Engine->Mice.size(), 2u) << "the click was hit-tested by the engine";
  EXPECT_TRUE(Engine->Positions.empty()) << "not carried out blind";

  // Jitter of the resting pointer does not wake it.
  for (int I = 0; I < 60 && !Form->MouseMonitor->Idle(); ++I) FireMultiTimer(20);
  ASSERT_TRUE(Form->MouseMonitor->Idle());
  Clock.Advance(1500);
  Engine->Mice.clear();
  MoveTo(Window, 143, 87);
  EXPECT_TRUE(Form->MouseMonitor->Idle());
  EXPECT_TRUE(Engine->Mice.empty());
}

TEST_F(MainFormInput, DoubleClickSwitchesFullScreen) {
  const struct {
    const char* Keys;
    bool Hot;
    bool Switches;
  } Cases[] = {
      {R"("opt_fcp": 1)", false, true},
      {R"("opt_fcp": 1, "opt_hidecursor": 2, "opt_hc2_hideinterval": 3)", false, true},
      {R"("opt_fcp": 1, "opt_hidecursor": 1)", false, false},
      {R"("opt_fcp": 0)", false, false},
      {R"("opt_fcp": 1, "opt_dblclick": "Pause")", false, false},
      {R"("opt_fcp": 1)", true, false},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string(C.Keys) + (C.Hot ? " over a hot object" : ""));
    TearDown();
    SetUp();
    Open(C.Keys);
    // The cursor shown: a double click comes after the pointer moved.
    Form->MouseMonitor->SetIdle(false);
    Engine->Hot = C.Hot;
    Click(mkDouble);
    EXPECT_EQ(Services->GetFullScreen(), C.Switches);
  }
}

TEST_F(MainFormInput, Wheel) {
  Open();
  Form->Viewer->Position = 10000;
  Form->Viewer->Paused = true;
  Wheel(-2);
  EXPECT_EQ(Engine->Positions, std::vector<int64_t>{11400}) << "towards the user: forward";
  Form->Viewer->Position = 10000;
  Wheel(1);
  EXPECT_EQ(Engine->Positions.back(), 9300);

  // Ctrl: a slide at a time, the pause state kept.
  Form->Viewer->Position = 2000;
  Wheel(-1, ssCtrl);
  EXPECT_EQ(Engine->Positions.back(), 5000);
  Form->Viewer->Position = 9000;
  Wheel(1, ssCtrl);
  EXPECT_EQ(Engine->Positions.back(), 5000);
  Form->Viewer->Position = 2000;
  Wheel(-1, ssCtrl | ssShift);
  EXPECT_EQ(Engine->Positions.back(), 2700) << "a slide at a time only with Ctrl alone";
  EXPECT_TRUE(Engine->Pauses.empty());
}

TEST_F(MainFormInput, LockedWheelDoesNothing) {
  Open(R"("opt_lockwheel": 1)");
  Form->Viewer->Position = 10000;
  Wheel(-2);
  Wheel(-1, ssCtrl);
  EXPECT_TRUE(Engine->Positions.empty());
}

}  // namespace mainforminput_test
