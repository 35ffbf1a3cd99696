// The main form: its creation (minimum size by DPI, the menu actions), the show options it
// applies when a show opens (caption, cursor hiding, wheel lock) and its callbacks (pause while
// inactive, the cursor over buttons and the navigation panel, the pointer leaving, printing),
// on a recording engine.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "../controls/DialogFixtures.h"
#include "MainFormFixture.h"
#include "appframe/MouseCursor.h"
#include "appframe/PlatformMouseCursor.h"
#include "appframe/wnd/VirtualKeys.h"
#include "controls/AskUser.h"
#include "controls/FrameMessageBox.h"
#include "foundation/Tick.h"
#include "imaging/FrameworkServices.h"
#include "viewer/VykEngine.h"
#include "text/freetype/FontFixture.h"
#include "viewer/StartupServices.h"

namespace mainform_test {

using viewerfix::MainFormThreeSlides;
using viewerfix::TMainFormTest;

class MainForm : public TMainFormTest {
 public:
  // The three-slide show with Main keys added (JSON members, "key": value, ...).
  static std::u16string ShowWith(const std::string& MainKeys) {
    std::string Json = MainFormThreeSlides;
    // After the fixture's own keys: a key given twice takes its last value.
    const std::string Anchor = R"("opt_pausewheninactive": 0)";
    Json.insert(Json.find(Anchor) + Anchor.size(), ", " + MainKeys);
    return PackedShow(Json);
  }
  // The form with the show of MainKeys open (paused, as the open leaves it).
  void OpenWith(const std::string& MainKeys) {
    if (!Form) MakeForm();
    ASSERT_TRUE(Form->OpenShowFile(ShowWith(MainKeys), true, 0, false, true));
  }
  TCursorHandle Shown() { return Headless->GetCursor(); }
  // The form's window gains or loses the focus, as the window system reports it.
  void Focus(bool On) {
    Headless->SimulateFocus(On ? Services->Form->Controller()->ExistingHandle() : 0);
    Pump();
  }
};

TPoint MainFormDpi144() { return {144, 144}; }

TEST_F(MainForm, MinimumSizeFollowsTheScreensDpi) {
  const TScreenPixelsPerInchFunc Saved = ScreenPixelsPerInchHook;
  ScreenPixelsPerInchHook = &MainFormDpi144;
  MakeForm();
  ScreenPixelsPerInchHook = Saved;
  EXPECT_EQ(Services->MinWidth, 480);
  EXPECT_EQ(Services->MinHeight, 270);
  EXPECT_EQ(::MainForm(), Form);
  ASSERT_NE(Form->Viewer, nullptr);
  EXPECT_TRUE(Form->Viewer->PlayerMode);
  // The form keeps to its minimum.
}

// Keys go down the chain of active children from the form's root: the main form and its
// viewer are on it, so a key reaches the viewer's key callback.
struct TMainFormKeys {
  std::vector<uint16_t> Keys;
  void Key(TKeyboardData* K) { Keys.push_back(K->Key); }
};

TEST_F(MainForm, KeysSentToTheWindowReachTheViewer) {
  MakeForm();
  TMainFormKeys Seen;
  Form->Viewer->OnKey = MakeMethod<&TMainFormKeys::Key>(&Seen);
  for (uint16_t Code : {32, 39, 112}) {
    TRef<TKeyboardData> K = MakeRef<TKeyboardData>();
    K->Key = Code;
    K->Action = 1;
    TFrameControl::DispatchKey(Services->RootControl, K.Get());
  }
  EXPECT_EQ(Seen.Keys, (std::vector<uint16_t>{32, 39, 112}));
  EXPECT_GE(CreatedTickAtMake, 0);
  EXPECT_EQ(Form->CreatedTick, CreatedTickAtMake) << "the creation tick is the replaceable clock's";
}

TEST_F(MainForm, MenuActionsShowTheAboutBoxAndClose) {
  MakeForm();
  ASSERT_TRUE(Form->Actions);
  EXPECT_TRUE(Form->Actions->Execute(Form->Actions->ActionByIndex(actMainMenuApp)));
  EXPECT_TRUE(Services->GetVisible()) << "other indexes do nothing";
  EXPECT_TRUE(Form->Actions->Execute(Form->Actions->ActionByIndex(actMainMenuAbout)));
  EXPECT_NE(AboutBox(), nullptr);
  EXPECT_TRUE(Log->Has(u"Message box \"" + GetPlayerVersionText() + u"\""));
  ReleaseAboutBox();
  EXPECT_TRUE(Form->Actions->Execute(Form->Actions->ActionByIndex(actMainMenuQuit)));
  Pump();
  EXPECT_EQ(::MainForm(), nullptr) << "the form closed and went";
  Form = nullptr;
}

TEST_F(MainForm, CaptionAndWheelLockComeFromTheShow) {
  struct TCase {
    std::string Keys;
    std::u16string Caption;
    bool Wheel;
  } const Cases[] = {
      {R"("opt_scr_caption": "Holiday")", u"Holiday", true},
      {R"("opt_lockwheel": 1)", u"Quorvane Player", false},
      {R"("opt_lockwheel": 0)", u"Quorvane Player", true},
  };
  for (const TCase& C : Cases) {
    Services ? Services->SetCaption(u"before") : void();
    OpenWith(C.Keys);
    std::u16string Caption;
    Services->GetCaption(Caption);
    EXPECT_EQ(Caption, C.Caption) << C.Keys;
    EXPECT_EQ(Form->WheelEnabled, C.Wheel) << C.Keys;
  }
}

// "opt_hidecursor" 1 hides the pointer for good, 2 after the show's interval (seconds, in 64
// bits and capped at the largest 32-bit millisecond count), anything else never.
TEST_F(MainForm, CursorHidingFollowsTheShow) {
  struct TCase {
    std::string Keys;
    int32_t Interval;
    bool Idle;
  } const Cases[] = {
      {R"("opt_hidecursor": 1, "opt_hc2_hideinterval": 5)", 0, true},
      {R"("opt_hidecursor": 2, "opt_hc2_hideinterval": 5)", 5000, true},
      {R"("opt_hidecursor": 2, "opt_hc2_hideinterval": 3000000)", 2147483647, true},
      {R"("opt_hidecursor": 2, "opt_hc2_hideinterval": 4294968)", 2147483647, true},  // wraps in 32 bits
      {R"("opt_hidecursor": 2, "opt_hc2_hideinterval": -3)", 0, true},
      {R"("opt_hidecursor": 3, "opt_hc2_hideinterval": 5)", 0, false},
      {R"("opt_hidecursor": 0)", 0, false},
  };
  for (const TCase& C : Cases) {
    OpenWith(C.Keys);
    EXPECT_EQ(Form->MouseMonitor->IdleInterval(), C.Interval) << C.Keys;
    EXPECT_EQ(Form->MouseMonitor->Idle(), C.Idle) << C.Keys;
    EXPECT_EQ(Form->Viewer->Cursor, C.Idle ? crNone : crArrow) << C.Keys;
  }
}

// With "opt_pausewheninactive" losing the focus pauses and getting it back restores the state
// saved: a show the user paused stays paused. Without it the focus changes nothing.
TEST_F(MainForm, DeactivationPausesAndActivationRestores) {
  OpenWith(R"("opt_pausewheninactive": 1)");
  Form->Viewer->SetPaused(false);
  Focus(false);
  EXPECT_TRUE(Form->Viewer->Paused);
  Focus(false);  // a second report keeps the state first saved
  Focus(true);
  EXPECT_FALSE(Form->Viewer->Paused);

  Form->Viewer->SetPaused(true);
  Focus(false);
  Focus(true);
  EXPECT_TRUE(Form->Viewer->Paused) << "paused by the user, it stays paused";
  Focus(true);
  EXPECT_TRUE(Form->Viewer->Paused) << "an activation without a deactivation restores nothing";

  ASSERT_TRUE(Form->OpenShowFile(ShowWith(R"("opt_repeat": "close")"), true, 0, false, true));
  Form->Viewer->SetPaused(false);
  Focus(false);
  EXPECT_FALSE(Form->Viewer->Paused) << "the fixture's show turns the option off";
}

// With "opt_pausewheninactive" a box of the player's own pauses the show while it has the focus
// (the main window is inactive then), and the show plays again once Esc closed it: the main
// window's activation, which comes while the box's loop still runs, is its own again, and so is
// a key typed at once after Esc.
TEST_F(MainForm, AShowThatPausesWhenInactivePlaysAgainOnceItsBoxCloses) {
  fontfix::StartFonts();
  ForceModalDialogs = true;
  OpenWith(R"("opt_pausewheninactive": 1)");
  Focus(true);
  Form->Viewer->SetPaused(false);
  struct TSteps {
    THeadlessWndAPI* Api;
    TMainForm* Form;
    TWindowHandle Main;
    TWindowHandle Box = 0;
    bool PausedInBox = false;
    std::vector<uint16_t> Keys;  // what the viewer got
    void Key(TKeyboardData* K) {
      if (K->Action == 1) Keys.push_back(K->Key);
    }
    // Once the box has the focus: what the show does, then Esc and End at once after it.
    void Check(TRefObject*, int32_t, TRefObject*) {
      PausedInBox = Form->Viewer->Paused;
      Api->SimulateInput(Box, wmKeyDown, vkEscape, 1);
      Api->SimulateInput(Box, wmKeyUp, vkEscape, 1);
      Api->SimulateInput(Main, wmKeyDown, vkEnd, 1);
      Api->SimulateInput(Main, wmKeyUp, vkEnd, 1);
    }
  } Steps{Headless, Form, Services->Form->Controller()->ExistingHandle(), 0, false, {}};
  Form->Viewer->OnKey = MakeMethod<&TSteps::Key>(&Steps);
  framefix::TInDialog<TFrameMessageBox> InBox;
  InBox.RootName = u"MessageBox";
  InBox.Act = [&](TFrameMessageBox*, TWindowHandle W) {
    Steps.Box = W;
    App->PostCall(MakeMethod<&TSteps::Check>(&Steps), nullptr, 0, nullptr);
  };
  InBox.Post(App);
  TIconImageRec Icon;
  EXPECT_EQ(ShowFrameMessageBox(Services, u"Go on?", u"Question", {u"Yes", u"No"}, Icon, -1, 1), 1);
  InBox.Watch.Disarm();
  Pump();
  ForceModalDialogs = false;
  EXPECT_TRUE(Steps.PausedInBox) << "the box had the focus: the show paused";
  EXPECT_FALSE(Form->Viewer->Paused) << "the main window is active again: the show plays";
  EXPECT_TRUE(Services->Form->Active());
  EXPECT_EQ(Steps.Keys, std::vector<uint16_t>{vkEnd}) << "the key typed at once after Esc is the show's";
}

// The pointer is the hand over a button and the arrow elsewhere; idle it hides, except over the
// navigation panel, where the idle state ends again.
TEST_F(MainForm, CursorOverButtonsAndThePanel) {
  OpenWith(R"("opt_hidecursor": 2, "opt_hc2_hideinterval": 1)");
  TMouseMonitor* M = Form->MouseMonitor;
  M->SetIdle(false);
  ASSERT_NE(Rec(), nullptr);
  EXPECT_EQ(Shown(), CursorHandle(crArrow));
  Rec()->HotClass = u"TVykButton";
  M->Update();
  EXPECT_EQ(Shown(), CursorHandle(crHand));
  EXPECT_EQ(Form->Viewer->Cursor, crHand) << "later mouse events keep it";
  Rec()->HotClass = u"TVykText";
  M->Update();
  EXPECT_EQ(Shown(), CursorHandle(crArrow));

  M->SetIdle(true);
  EXPECT_EQ(Shown(), CursorHandle(crNone));
  Rec()->HotClass = u"TVykButton";
  M->Update();
  EXPECT_EQ(Shown(), CursorHandle(crNone)) << "a hidden pointer stays hidden over a button";
  M->SetIdle(false);
  EXPECT_EQ(Shown(), CursorHandle(crHand));

  Rec()->HotClass = u"NavPanel";
  M->SetIdle(true);
  EXPECT_FALSE(M->Idle()) << "over the navigation panel the pointer never hides";
  EXPECT_EQ(Shown(), CursorHandle(crArrow));
}

// Leaving the form sends the engine one mouse event at a point no view has, so its hover
// state goes; entering sends nothing.
TEST_F(MainForm, LeavingTheWindowDropsTheHoverOnce) {
  OpenWith(R"("opt_hidecursor": 0)");
  Headless->SetCursorPos({5000, 5000});
  Headless->SetPointerWindow(0);
  Form->MouseMonitor->Update();
  ASSERT_FALSE(Form->MouseMonitor->Inside());
  const size_t Before = Rec()->Mice.size();
  PointAt(Services->Form, 10, 10);
  Form->MouseMonitor->Update();
  ASSERT_TRUE(Form->MouseMonitor->Inside());
  EXPECT_EQ(Rec()->Mice.size(), Before) << "entering sends nothing";
  Headless->SetCursorPos({5000, 5000});
  Headless->SetPointerWindow(0);
  Form->MouseMonitor->Update();
  Form->MouseMonitor->Update();
  ASSERT_EQ(Rec()->Mice.size(), Before + 1);
  const TVykEngine::TMouseRecord& Far = Rec()->Mice.back();
  EXPECT_EQ(Far.X, 2147483647);
  EXPECT_EQ(Far.Y, 2147483647);
  EXPECT_EQ(Far.Button, 0);
  EXPECT_EQ(Far.Action, 0);
}

TEST_F(MainForm, PrintingPausesAndRestores) {
  OpenWith(R"("opt_hidecursor": 0)");
  for (bool Paused : {false, true}) {
    Form->Viewer->SetPaused(Paused);
    Rec()->Pauses.clear();
    Form->Viewer->OnImage(nullptr);
    EXPECT_EQ(Form->Viewer->Paused, Paused);
    EXPECT_EQ(Rec()->Pauses, Paused ? std::vector<bool>{} : std::vector<bool>({true, false}));
  }
}

// With the real engine: a paused show takes a request (help here) at once, as the engine
// handles its requests only in a step and a paused engine steps only when asked to redraw.
TEST_F(MainForm, APausedShowAnswersHelpAtOnce) {
  SetShowEngineFactory({});
  MakeForm();
  const std::string Json =
      R"({"main": {"minorversion": 34, "opt_scr_full": 0, "opt_scr_width": 320, "opt_scr_height": 180,)"
      R"( "opt_repeat": "stop", "opt_pausewheninactive": 0}, "slides": [{"duration": 4000}],)"
      R"( "sections": {"dialog_1_": {"keys": {"help": 1}, "objects": [{"type": "Box", "keys": {"Size": "100,100",)"
      R"( "Color1": "#FF0000"}}]}}})";
  ASSERT_TRUE(Form->OpenShowFile(PackedShow(Json), true, 0, false, true));
  ASSERT_TRUE(Form->Viewer->Paused);
  TVykEngine* E = Form->Viewer->Engine ? Form->Viewer->Engine->Real() : nullptr;
  ASSERT_NE(E, nullptr);
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!(E->AreSlidesReady() && E->HasSlidesForTime()) && std::chrono::steady_clock::now() < Deadline) {
    Settle();
    SleepMs(2);
  }
  ASSERT_TRUE(E->AreSlidesReady() && E->HasSlidesForTime()) << "the slides never came";
  Settle();
  ASSERT_FALSE(Form->Viewer->HasDialog());
  Form->Viewer->ShowHelp();
  EXPECT_TRUE(Form->Viewer->HasDialog());
}

}  // namespace mainform_test
