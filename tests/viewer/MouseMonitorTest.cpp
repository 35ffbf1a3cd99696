// The mouse monitor on a form of the headless backend: entry and exit with the poll that runs
// only while the pointer is inside, idle timing against a clock the test moves, jitter,
// the OnMouseLeave rule, the form's activation and capture events, ignored moves and the
// monitor's end with its form.
#include "viewer/MouseMonitor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "../appframe/AppFixture.h"
#include "../appframe/FakeClock.h"
#include "appframe/BackendFormController.h"
#include "appframe/FormController.h"
#include "appframe/MultiTimer.h"
#include "appframe/Screen.h"
#include "appframe/XqForm.h"
#include "appframe/wnd/WndMessages.h"
#include "appframe/wnd/headless/HeadlessWndAPI.h"

namespace {
namespace mousemonitortest {

// A timer without a thread: the test fires the global multi-timer by hand.
TRef<TCustomTimer> MonitorHandTimer() { return MakeRef<TCustomTimer>(1000); }

// Records what the monitor reports, in order.
struct TMonitorTrace {
  std::vector<std::string> Calls;
  int32_t Updates = 0;
  void Enter(TMouseMonitor*) { Calls.push_back("enter"); }
  void Leave(TMouseMonitor*) { Calls.push_back("leave"); }
  void Event4(TMouseMonitor*) { Calls.push_back("event4"); }
  void IdleChanged(TMouseMonitor* M) { Calls.push_back(M->Idle() ? "idle" : "awake"); }
  void Updated(TMouseMonitor*) { ++Updates; }
  void Shown(TMouseMonitor*, bool On) { Calls.push_back(On ? "activated" : "deactivated"); }
  // Every callback of M reports here.
  void Watch(TMouseMonitor* M) {
    M->SetOnMouseEnter(MakeMethod<&TMonitorTrace::Enter>(this));
    M->SetOnMouseLeave(MakeMethod<&TMonitorTrace::Leave>(this));
    M->SetOnFormEvent4(MakeMethod<&TMonitorTrace::Event4>(this));
    M->SetOnIdleChanged(MakeMethod<&TMonitorTrace::IdleChanged>(this));
    M->SetOnUpdate(MakeMethod<&TMonitorTrace::Updated>(this));
    M->SetOnShownChanged(MakeMethod<&TMonitorTrace::Shown>(this));
  }
  // The calls since the last Take.
  std::vector<std::string> Take() {
    std::vector<std::string> R;
    R.swap(Calls);
    return R;
  }
};

using TCalls = std::vector<std::string>;

// A callback that lets the monitor go.
struct TMonitorFreer {
  int32_t Calls = 0;
  void Free(TMouseMonitor* M) {
    ++Calls;
    M->Free();
  }
};

// Counts its disposals in a counter the test owns.
class TCountedMonitor : public TMouseMonitor {
 public:
  TCountedMonitor(TXqForm* Form, bool FreeWithForm, int32_t* Disposed)
      : TMouseMonitor(Form, FreeWithForm), FDisposed(Disposed) {}
  void Dispose() override {
    ++*FDisposed;
    TMouseMonitor::Dispose();
  }

 private:
  int32_t* FDisposed;
};

// One shown form of 400 x 300 at (100, 100) with a frame, the pointer away from it, and
// hand-fired timers on a fake clock.
class MouseMonitorTest : public TAppTest {
 protected:
  void SetUp() override {
    TAppTest::SetUp();
    Headless = HeadlessWndAPI();
    Headless->SetDisplays({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}});
    Headless->SetBorders({4, 27, 4, 4});
    GetScreen()->UpdateMonitors();
    ClearFormControllerFactory();
    InitializeForms();
    // A multi-timer an earlier case left would tick on its own timer, not on the hand-fired one.
    FinalizeMultiTimer();
    FSavedTimerHook = CreateTimerHook;
    CreateTimerHook = MonitorHandTimer;
    ShowForm();
    Headless->SetCursorPos({10, 10});
  }
  // The form of 400 x 300 at (100, 100), shown.
  void ShowForm() {
    Form = TXqForm::Create();
    Form->SetBoundsRect({100, 100, 500, 400});
    Form->SetVisible(true);
    Pump();
  }
  void TearDown() override {
    if (Monitor) Monitor->Free();
    while (FirstForm()) FirstForm()->Free();
    // Asserts that no poll was left behind.
    FinalizeMultiTimer();
    CreateTimerHook = FSavedTimerHook;
    FinalizeForms();
    ClearDefaultFormColor();
    Headless->SetDisplays({});
    GetScreen()->UpdateMonitors();
    TAppTest::TearDown();
  }
  void Pump() {
    for (int I = 0; I < 3; ++I) App->ProcessMessages();
  }
  TWindowHandle Window() { return Form->Controller()->ExistingHandle(); }
  // The pointer rests on client point (X, Y) of the form, over its window; no message reaches it.
  void PointAt(int32_t X, int32_t Y) {
    Headless->SetCursorPos(Form->ClientToScreen({X, Y}));
    Headless->SetPointerWindow(Window(), {X, Y});
  }
  // The pointer moves to client point (X, Y), reported to the form as the window system would.
  void MoveTo(int32_t X, int32_t Y) {
    PointAt(X, Y);
    ASSERT_TRUE(Headless->SimulateInput(Window(), wmMouseMove, 0, (static_cast<intptr_t>(Y) << 16) | (X & 0xFFFF)));
    Pump();
  }
  // Lets Ms pass and fires the global multi-timer (the poll), when there is one.
  void Fire(uint32_t Ms) {
    Clock.Advance(Ms);
    if (TMultiTimer* M = GlobalMultiTimer()) M->Timer()->DoTimer();
  }
  int32_t TimerEvents() {
    TMultiTimer* M = GlobalMultiTimer();
    return M ? M->EventCount() : 0;
  }
  // A monitor on the form that reports to Trace; the pointer starts outside.
  TMouseMonitor* Watched() {
    Monitor = TMouseMonitor::Create(Form, false);
    Trace.Watch(Monitor);
    return Monitor;
  }
  // A monitor on the form that counts its disposals in *Disposed and reports to T.
  TMouseMonitor* Counted(bool FreeWithForm, int32_t* Disposed, TMonitorTrace& T) {
    auto* M = new TCountedMonitor(Form, FreeWithForm, Disposed);
    T.Watch(M);
    return M;
  }
  void FreeForm() {
    Form->Free();
    Form = nullptr;
  }

  TFakeClock Clock;
  THeadlessWndAPI* Headless = nullptr;
  TXqForm* Form = nullptr;
  TMouseMonitor* Monitor = nullptr;
  TMonitorTrace Trace;

 private:
  TCreateTimerProc FSavedTimerHook = nullptr;
};

}  // namespace mousemonitortest
}  // namespace

using namespace mousemonitortest;

TEST_F(MouseMonitorTest, InsideIsTheShownClientAreaWithLeftAndTopIncluded) {
  TMouseMonitor* M = Watched();
  const TPoint Size = Form->ClientSize();
  ASSERT_EQ(Size.X, 392);  // 400 minus the frame's sides
  ASSERT_EQ(Size.Y, 269);
  struct TCase {
    int32_t X, Y;
    bool Inside;
  };
  const TCase Cases[] = {
      {0, 0, true},           {Size.X - 1, Size.Y - 1, true}, {-1, 0, false}, {0, -1, false},
      {Size.X, 0, false},     {0, Size.Y, false},             {-4, -20, false},  // on the frame
      {Size.X / 2, Size.Y / 2, true},
  };
  for (const TCase& C : Cases) {
    PointAt(C.X, C.Y);
    EXPECT_EQ(M->IsMouseInside(), C.Inside) << C.X << ", " << C.Y;
  }
  PointAt(0, 0);
  Form->SetVisible(false);
  EXPECT_FALSE(M->IsMouseInside());
  Form->SetVisible(true);
  EXPECT_TRUE(M->IsMouseInside());
  M->Detach();
  EXPECT_FALSE(M->IsMouseInside());
  EXPECT_EQ(M->Form(), nullptr);
}

TEST_F(MouseMonitorTest, ThePollRunsOnlyWhileThePointerIsInside) {
  TMouseMonitor* M = Watched();
  EXPECT_EQ(M->PollTimer(), nullptr);
  // Moves outside the client area (on the frame) neither enter nor start the poll.
  MoveTo(-2, -2);
  EXPECT_EQ(Trace.Take(), TCalls{});
  EXPECT_EQ(TimerEvents(), 0);

  MoveTo(50, 50);
  EXPECT_EQ(Trace.Take(), TCalls{"enter"});
  ASSERT_NE(M->PollTimer(), nullptr);
  EXPECT_EQ(M->PollTimer()->Interval, TMouseMonitor::PollInterval);
  EXPECT_EQ(TimerEvents(), 1);
  // While inside, the poll runs an update and the one poll stays. While the pointer rests,
  // each poll doubles the wait for the next, up to the resting period; every poll is an update.
  const int32_t Before = Trace.Updates;
  std::vector<int32_t> Periods;
  for (int32_t Due = 20, I = 0; I < 6; ++I) {
    Fire(static_cast<uint32_t>(Due));
    ASSERT_NE(M->PollTimer(), nullptr);
    Due = M->PollTimer()->Interval;
    Periods.push_back(Due);
  }
  EXPECT_EQ(Periods, (std::vector<int32_t>{20, 40, 80, 160, TMouseMonitor::RestingPollInterval,
                                           TMouseMonitor::RestingPollInterval}))
      << "the first poll finds no earlier position, so it counts as a move";
  EXPECT_EQ(Trace.Updates, Before + 6);
  EXPECT_EQ(Trace.Take(), TCalls{});
  EXPECT_EQ(TimerEvents(), 1);
  // A move the form reports brings the short period back; so does one the poll finds.
  MoveTo(52, 50);
  EXPECT_EQ(M->PollTimer()->Interval, TMouseMonitor::PollInterval);
  Fire(20);
  Fire(20);
  EXPECT_EQ(M->PollTimer()->Interval, 40);
  PointAt(53, 50);
  Fire(40);
  EXPECT_EQ(M->PollTimer()->Interval, TMouseMonitor::PollInterval);
  Trace.Take();

  // The pointer leaves without a message to the form: the poll finds it and stops.
  Headless->SetCursorPos({1000, 900});
  Fire(20);
  EXPECT_EQ(Trace.Take(), TCalls{"leave"});
  EXPECT_FALSE(M->Inside());
  EXPECT_EQ(M->PollTimer(), nullptr);
  EXPECT_EQ(TimerEvents(), 0);

  // Entering again starts it again; hiding the form (event 6, then the loss of the focus)
  // is leaving, showing it over the pointer entering.
  MoveTo(1, 1);
  EXPECT_EQ(Trace.Take(), TCalls{"enter"});
  EXPECT_EQ(TimerEvents(), 1);
  Form->SetVisible(false);
  Pump();
  EXPECT_EQ(Trace.Take(), (TCalls{"leave", "deactivated"}));
  EXPECT_EQ(TimerEvents(), 0);
  Form->SetVisible(true);
  Pump();
  EXPECT_EQ(Trace.Take(), (TCalls{"enter", "activated"}));
  EXPECT_EQ(TimerEvents(), 1);
}

// A window system that knows no position for a pointer off the program's windows (Wayland, and
// XWayland over a Wayland window) keeps the last one it reported, in the client area: the
// window it has under the pointer decides, and the poll reports the leave.
TEST_F(MouseMonitorTest, APointerOverNoneOfTheFormsWindowsIsOutsideWhereverItsLastPositionLies) {
  TMouseMonitor* M = Watched();
  MoveTo(50, 50);
  EXPECT_EQ(Trace.Take(), TCalls{"enter"});
  Headless->SetPointerWindow(0);
  EXPECT_FALSE(M->IsMouseInside());
  Fire(20);
  EXPECT_EQ(Trace.Take(), TCalls{"leave"});
  EXPECT_EQ(M->PollTimer(), nullptr);
  // Another window of the program under the pointer (a box over the show) is outside too.
  auto* Other = TXqForm::Create();
  Other->SetBoundsRect({120, 120, 300, 300});
  Other->SetVisible(true);
  Pump();
  EXPECT_EQ(Trace.Take(), TCalls{"deactivated"});
  MoveTo(60, 60);
  EXPECT_EQ(Trace.Take(), TCalls{"enter"});
  Headless->SetPointerWindow(Other->Controller()->ExistingHandle(), {10, 10});
  Fire(20);
  EXPECT_EQ(Trace.Take(), TCalls{"leave"});
  Other->Free();
}

TEST_F(MouseMonitorTest, WithoutEntryOrExitCallbacksThereIsNoPoll) {
  Monitor = TMouseMonitor::Create(Form, false);
  Monitor->SetOnUpdate(MakeMethod<&TMonitorTrace::Updated>(&Trace));
  MoveTo(50, 50);
  EXPECT_EQ(Trace.Updates, 1);
  EXPECT_FALSE(Monitor->Inside());
  EXPECT_EQ(TimerEvents(), 0);
  // An entry callback alone is enough to follow the pointer.
  Monitor->SetOnMouseEnter(MakeMethod<&TMonitorTrace::Enter>(&Trace));
  MoveTo(51, 50);
  EXPECT_EQ(Trace.Take(), TCalls{"enter"});
  EXPECT_EQ(TimerEvents(), 1);
}

TEST_F(MouseMonitorTest, SettingTheLeaveCallbackOverTheFormCountsAsInsideWithoutAnEntry) {
  PointAt(30, 40);
  Monitor = TMouseMonitor::Create(Form, false);
  Monitor->SetOnMouseEnter(MakeMethod<&TMonitorTrace::Enter>(&Trace));
  EXPECT_FALSE(Monitor->Inside());
  Monitor->SetOnMouseLeave(MakeMethod<&TMonitorTrace::Leave>(&Trace));
  EXPECT_TRUE(Monitor->Inside());
  EXPECT_EQ(Trace.Take(), TCalls{});
  EXPECT_EQ(TimerEvents(), 1);
  // A later move inside is no entry either; leaving is reported.
  MoveTo(31, 40);
  EXPECT_EQ(Trace.Take(), TCalls{});
  Headless->SetCursorPos({0, 0});
  Fire(20);
  EXPECT_EQ(Trace.Take(), TCalls{"leave"});

  // With the pointer outside, setting it changes nothing.
  TMouseMonitor* Other = TMouseMonitor::Create(Form, false);
  Other->SetOnMouseLeave(MakeMethod<&TMonitorTrace::Leave>(&Trace));
  EXPECT_FALSE(Other->Inside());
  EXPECT_EQ(TimerEvents(), 0);
  Other->Free();
}

TEST_F(MouseMonitorTest, ThePointerAtRestTurnsIdleAfterTheInterval) {
  MoveTo(50, 50);
  TMouseMonitor* M = Watched();
  MoveTo(51, 50);  // inside now, with the poll
  Trace.Take();
  M->SetIdleInterval(100);
  EXPECT_EQ(M->IdleInterval(), 100);
  EXPECT_EQ(M->LastMoveTick(), TickCount64());
  EXPECT_EQ(M->LastPos().X, Form->ClientToScreen({51, 50}).X);
  // The interval counts from the restart; idle once more than 100 ms passed.
  for (int I = 0; I < 5; ++I) Fire(20);
  EXPECT_FALSE(M->Idle());
  Fire(20);
  EXPECT_TRUE(M->Idle());
  EXPECT_EQ(Trace.Take(), TCalls{"idle"});
  // Staying idle reports nothing more.
  for (int I = 0; I < 20; ++I) Fire(20);
  EXPECT_EQ(Trace.Take(), TCalls{});
  // A real move wakes it; jitter before the interval ran out does not restart the timing.
  MoveTo(60, 50);
  EXPECT_EQ(Trace.Take(), TCalls{"awake"});
  Fire(20);
  Fire(20);
  Fire(20);
  MoveTo(63, 53);
  Fire(20);
  Fire(20);
  EXPECT_EQ(Trace.Take(), TCalls{});
  Fire(20);  // 120 ms after the move, the jitter not counted
  EXPECT_EQ(Trace.Take(), TCalls{"idle"});
}

TEST_F(MouseMonitorTest, APointerRestingLongPastTheIntervalWakesOnItsFirstMove) {
  MoveTo(50, 50);
  TMouseMonitor* M = Watched();
  MoveTo(51, 50);
  M->SetIdleInterval(100);
  for (int I = 0; I < 6; ++I) Fire(20);
  ASSERT_TRUE(M->Idle());
  Trace.Take();
  // The pointer rests for many intervals; the poll keeps running.
  for (int I = 0; I < 50; ++I) Fire(20);
  EXPECT_EQ(M->LastPos().X, Form->ClientToScreen({51, 50}).X) << "the resting place is kept";
  // One move, whose event comes more than an interval after the last poll: it is measured
  // from where the pointer rested, not taken for a new resting place.
  Clock.Advance(150);
  MoveTo(70, 50);
  EXPECT_FALSE(M->Idle());
  EXPECT_EQ(Trace.Take(), TCalls{"awake"});
}

TEST_F(MouseMonitorTest, IdleTimingHoldsAcrossTheWrapOfTheTick) {
  TMouseMonitor* M = Watched();
  MoveTo(50, 50);
  // The timing restarts 40 ms before the 32-bit tick wraps.
  Clock.Pass(0xFFFFFFFFu - 40 - TickCount64());
  M->SetIdleInterval(100);
  ASSERT_EQ(M->LastMoveTick(), int64_t{0xFFFFFFFF} - 40);
  Trace.Take();
  Fire(60);
  ASSERT_LT(TimerTick(), 100u);  // wrapped
  EXPECT_FALSE(M->Idle());
  Fire(60);
  EXPECT_TRUE(M->Idle());
  EXPECT_EQ(Trace.Take(), TCalls{"idle"});
}

// With the pointer away from the form no poll runs: the next update, after the pointer rested
// for longer than a 32-bit count of milliseconds (49.7 days), finds it idle all the same.
TEST_F(MouseMonitorTest, APointerRestingLongerThanA32BitCountOfMillisecondsIsIdle) {
  TMouseMonitor* M = Watched();
  M->SetIdleInterval(100);
  Trace.Take();
  Clock.Pass((uint64_t{1} << 32) + 50);
  M->Update();
  EXPECT_FALSE(M->Inside());
  EXPECT_TRUE(M->Idle());
  EXPECT_EQ(Trace.Take(), TCalls{"idle"});
}

TEST_F(MouseMonitorTest, MovesOfFourPixelsOrLessAreJitter) {
  TMouseMonitor* M = Watched();
  M->SetIdleInterval(1000);
  struct TCase {
    int32_t Dx, Dy;
    bool Wakes;
  };
  const TCase Cases[] = {
      {3, 0, false},  {0, -3, false}, {3, 3, false},  {-4, 4, false}, {4, -4, false},
      {5, 0, true},   {0, 5, true},   {-5, 0, true},  {0, -5, true},  {5, 5, true},
      {-40, 12, true},
  };
  for (const TCase& C : Cases) {
    MoveTo(100, 100);
    M->SetIdle(true);
    Trace.Take();
    MoveTo(100 + C.Dx, 100 + C.Dy);
    EXPECT_EQ(M->Idle(), !C.Wakes) << C.Dx << ", " << C.Dy;
    EXPECT_EQ(Trace.Take(), (C.Wakes ? TCalls{"awake"} : TCalls{})) << C.Dx << ", " << C.Dy;
  }
}

TEST_F(MouseMonitorTest, AnIdleIntervalOfZeroNeverTurnsIdleAndIgnoresMoves) {
  TMouseMonitor* M = Watched();
  MoveTo(50, 50);
  Trace.Take();
  for (int I = 0; I < 100; ++I) Fire(20);
  EXPECT_FALSE(M->Idle());
  // A forced idle state stays however the pointer moves.
  M->SetIdle(true);
  EXPECT_EQ(Trace.Take(), TCalls{"idle"});
  MoveTo(200, 150);
  EXPECT_TRUE(M->Idle());
  EXPECT_EQ(Trace.Take(), TCalls{});

  // A negative interval counts as 0; turning detection off restarts the timing, no report.
  M->SetIdleInterval(100);
  EXPECT_EQ(Trace.Take(), TCalls{});
  Fire(20);
  M->SetIdleInterval(-5);
  EXPECT_EQ(M->IdleInterval(), 0);
  EXPECT_EQ(M->LastMoveTick(), TickCount64());
  EXPECT_TRUE(M->Idle());
  MoveTo(10, 10);
  EXPECT_TRUE(M->Idle());
  EXPECT_EQ(Trace.Take(), TCalls{});
  // The same interval again is no change: the timing is not restarted.
  Fire(20);
  M->SetIdleInterval(0);
  EXPECT_NE(M->LastMoveTick(), TickCount64());
}

TEST_F(MouseMonitorTest, IgnoredMovesNeitherUpdateNorWake) {
  for (bool Ignore : {true, false}) {
    SCOPED_TRACE(Ignore);
    Headless->SetCursorPos({10, 10});
    TMouseMonitor* M = TMouseMonitor::Create(Form, false);
    TMonitorTrace T;
    T.Watch(M);
    M->SetIgnoreMoves(Ignore);
    M->SetIdleInterval(500);
    M->SetIdle(true);
    T.Take();
    MoveTo(80, 80);
    EXPECT_EQ(T.Updates, Ignore ? 0 : 1);
    EXPECT_EQ(M->Idle(), Ignore);
    EXPECT_EQ(T.Take(), (Ignore ? TCalls{} : TCalls{"enter", "awake"}));
    EXPECT_EQ(TimerEvents(), Ignore ? 0 : 1);
    M->Free();
    EXPECT_EQ(TimerEvents(), 0);
  }
}

TEST_F(MouseMonitorTest, ActivationAndCaptureEventsReachTheirCallbacks) {
  Watched();
  // Shown at set-up, the form has the focus.
  Headless->SimulateFocus(0);
  Pump();
  Headless->SimulateFocus(Window());
  Pump();
  EXPECT_EQ(Trace.Take(), (TCalls{"deactivated", "activated"}));

  // Event 4 while the form holds no capture, and not while it does.
  ASSERT_TRUE(Headless->SimulateInput(Window(), wmCaptureChanged, 0, 0));
  Pump();
  EXPECT_EQ(Trace.Take(), TCalls{"event4"});
  Headless->SetCaptureWindow(Window());
  ASSERT_TRUE(Form->HasMouseCapture());
  ASSERT_TRUE(Headless->SimulateInput(Window(), wmCaptureChanged, 0, 0));
  Pump();
  EXPECT_EQ(Trace.Take(), TCalls{});
  Headless->SetCaptureWindow(0);
}

TEST_F(MouseMonitorTest, OnlyItsOwnEventCodesAndARealFormAreAccepted) {
  EXPECT_EQ(AssertTextOf([] { TMouseMonitor::Create(nullptr, false); }), u"TMouseMonitor without a form");
  TMouseMonitor* M = Watched();
  for (int32_t Code : {3, 5, 7, 8, 20, 22, 23, -1}) {
    const std::string Number = std::to_string(Code);
    EXPECT_EQ(AssertTextOf([&] { M->HandleEvent(Form, Code, nullptr); }),
              u"TMouseMonitor: unexpected form event " + std::u16string(Number.begin(), Number.end()))
        << Code;
  }
  // The form's other events do not reach it.
  Form->SetCaption(u"moved on");
  Form->SetBoundsRect({120, 100, 520, 400});
  Pump();
  EXPECT_EQ(Trace.Take(), TCalls{});
}

TEST_F(MouseMonitorTest, TheFormsEndDetachesAndFreesAMonitorThatGoesWithIt) {
  for (bool FreeWithForm : {true, false}) {
    SCOPED_TRACE(FreeWithForm);
    if (!Form) ShowForm();
    int32_t Disposed = 0;
    TMonitorTrace T;
    PointAt(20, 20);
    TMouseMonitor* M = Counted(FreeWithForm, &Disposed, T);
    ASSERT_TRUE(M->Inside());
    ASSERT_EQ(TimerEvents(), 1);
    FreeForm();
    EXPECT_EQ(T.Take(), TCalls{"leave"});
    EXPECT_EQ(TimerEvents(), 0);
    EXPECT_EQ(Disposed, FreeWithForm ? 1 : 0);
    if (!FreeWithForm) {
      // Detached, it lives on until its owner frees it, without a second leave.
      EXPECT_EQ(M->Form(), nullptr);
      M->Detach();
      M->Free();
      EXPECT_EQ(Disposed, 1);
      EXPECT_EQ(T.Take(), TCalls{});
    }
  }
}

// A callback that lets the form go.
struct TFormFreer {
  TXqForm** Form;
  TMonitorTrace* Trace;
  void Free(TMouseMonitor*) {
    Trace->Calls.push_back("enter, form freed");
    (*Form)->Free();
    *Form = nullptr;
  }
};

TEST_F(MouseMonitorTest, AnEntryCallbackMayFreeTheForm) {
  for (bool FreeWithForm : {true, false}) {
    SCOPED_TRACE(FreeWithForm);
    if (!Form) ShowForm();
    int32_t Disposed = 0;
    TMonitorTrace T;
    Headless->SetCursorPos({10, 10});
    TMouseMonitor* M = Counted(FreeWithForm, &Disposed, T);
    TFormFreer Freer{&Form, &T};
    M->SetOnMouseEnter(MakeMethod<&TFormFreer::Free>(&Freer));
    PointAt(20, 20);
    M->Update();
    // The form's end inside the entry is its leaving: no poll outlives it.
    EXPECT_EQ(T.Take(), (TCalls{"enter, form freed", "leave"}));
    EXPECT_EQ(TimerEvents(), 0);
    EXPECT_EQ(Disposed, FreeWithForm ? 1 : 0);
    if (!FreeWithForm) {
      EXPECT_EQ(M->Form(), nullptr);
      EXPECT_FALSE(M->Inside());
      Fire(20);
      EXPECT_EQ(T.Take(), TCalls{});
      M->Free();
    }
  }
}

TEST_F(MouseMonitorTest, DisposingTheMonitorLeavesTheFormAlone) {
  for (bool FreeWithForm : {false, true}) {
    SCOPED_TRACE(FreeWithForm);
    if (!Form) ShowForm();
    int32_t Disposed = 0;
    TMonitorTrace T;
    Headless->SetCursorPos({10, 10});
    TMouseMonitor* M = Counted(FreeWithForm, &Disposed, T);
    MoveTo(20, 20);
    T.Take();
    // Its owner lets it go first: it leaves once, and one made to go with the form does not
    // free itself a second time.
    M->Free();
    EXPECT_EQ(Disposed, 1);
    EXPECT_EQ(T.Take(), TCalls{"leave"});
    EXPECT_EQ(TimerEvents(), 0);
    // The form's events and its end go on without it (a handler left behind would be used
    // after its end).
    MoveTo(30, 30);
    Headless->SimulateFocus(0);
    Form->SetVisible(false);
    Pump();
    FreeForm();
    EXPECT_EQ(T.Take(), TCalls{});
    EXPECT_EQ(Disposed, 1);
  }
}

TEST_F(MouseMonitorTest, ACallbackMayFreeTheMonitor) {
  enum TWhich { LeaveOnPoll, AwakeOnMove, EnterOnMove, LeaveOnDetach };
  for (TWhich Which : {LeaveOnPoll, AwakeOnMove, EnterOnMove, LeaveOnDetach}) {
    SCOPED_TRACE(static_cast<int>(Which));
    Headless->SetCursorPos({10, 10});
    TMouseMonitor* M = TMouseMonitor::Create(Form, false);
    TMonitorTrace T;
    T.Watch(M);
    TMonitorFreer Freer;
    const TMouseMonitorMethod FreeIt = MakeMethod<&TMonitorFreer::Free>(&Freer);
    M->SetIdleInterval(100);
    if (Which == EnterOnMove) {
      M->SetOnMouseEnter(FreeIt);
      MoveTo(40, 40);  // the entry frees it; the move check after it must not run on it
    } else {
      MoveTo(40, 40);
      if (Which == LeaveOnPoll) {
        M->SetOnMouseLeave(FreeIt);
        Headless->SetCursorPos({10, 10});
        Fire(20);
      } else if (Which == LeaveOnDetach) {
        M->SetOnMouseLeave(FreeIt);
        M->Detach();  // its owner detaches it; the leave frees it before Detach is done
      } else {
        M->SetIdle(true);
        M->SetOnIdleChanged(FreeIt);
        MoveTo(90, 40);
      }
    }
    EXPECT_EQ(Freer.Calls, 1);
    EXPECT_EQ(TimerEvents(), 0);
    // The form goes on without it.
    MoveTo(50, 50);
    Fire(20);
    EXPECT_EQ(Freer.Calls, 1);
  }
}
