// Draw frame forms on the headless backend: the repaint cadence, update brackets and paint
// passes, the mouse timer (leaving, losing the capture), modifier keys under a still mouse,
// modal forms over a frame form, and the restoring of a maximized window's bounds.
#include "controls/DrawFrameForm.h"

#include <gtest/gtest.h>

#include "FrameFormFixtures.h"
#include "appframe/FormController.h"
#include "appframe/wnd/VirtualKeys.h"
#include "controls/FormPosHelper.h"
#include "support/AssertText.h"

namespace draw_frame_form_test {

using framefix::TCountingFrameForm;
using framefix::TRecHandler;

class DrawFrameForm : public framefix::TFrameFormTest {
 protected:
  // The pointer goes elsewhere with nothing reported: A hears the leave only once the mouse
  // timer's next tick, Ms from now, found it gone, and the timer stops.
  void ExpectLeaveAfter(TCountingFrameForm* F, TRecHandler* A, uint32_t Ms) {
    // The point lies outside the forms of the tests that call this, which end at 300, 200 on the
    // screen.
    Headless->SetCursorPos({600, 600});
    Headless->SetPointerWindow(0);
    // The wait is split to pin the tick down: for an Ms of 50, nothing may come in the first 49 ms
    // and the leave must come with the 50th. Ms therefore has to be the full interval, counted
    // from a tick or from the move that set it.
    FireMultiTimer(Ms - 1);
    EXPECT_EQ(A->Leaves, 0);
    FireMultiTimer(1);
    EXPECT_EQ(A->Leaves, 1);
    EXPECT_FALSE(TimerLinkActive(F->MouseTimer));
  }
};

TEST_F(DrawFrameForm, RepaintIntervalFollowsTheRefreshRateClampedTo60And1000Hz) {
  struct TCase {
    int32_t Rate, Ms;
  };
  // The division drops the fraction: 1000 / 144 is 6.94 and gives 6. Rates of 30 and 0 count as
  // 60, so 1000 / 60 gives 16 and a rate of 0 never becomes a divisor; 1500 counts as 1000 and
  // gives 1, which keeps the interval from reaching 0.
  const TCase Cases[] = {{144, 6}, {120, 8}, {60, 16}, {30, 16}, {0, 16}, {1000, 1}, {1500, 1}};
  for (const TCase& C : Cases) {
    // The rate is set before the form is created, because the interval is read from the new form's
    // timer. ScreenRefreshRate hands back the raw rate, even 0 or 1500, so the clamping belongs to
    // RepaintInterval.
    Headless->SetDisplayMode(C.Rate, 32);
    ASSERT_EQ(ScreenRefreshRate(), C.Rate);
    auto* F = CreateForm<TCountingFrameForm>(dkSoftware);
    EXPECT_EQ(F->RepaintTimer->Interval(), C.Ms) << C.Rate << " Hz";
    EXPECT_FALSE(F->RepaintTimer->Enabled());
    EXPECT_EQ(TDrawFrameForm::RepaintInterval(C.Rate), C.Ms);
    F->Free();
  }
}

TEST_F(DrawFrameForm, PaintsTheFormColourAndTheTreeOnlyInsideTheInvalidatedArea) {
  auto* F = ShownForm();
  // A covers 10 to 29 both ways and B covers 100 to 129 by 50 to 79, so the probes at 15, 15 and
  // 110, 60 fall inside them and 5, 5 falls on bare form.
  TRecHandler* A = Attach(F->RootFrame, 10, 10, {0, 0, 20, 20}, 0xFFFF0000);
  TRecHandler* B = Attach(F->RootFrame, 100, 50, {0, 0, 30, 30}, 0xFF0000FF);
  F->BeginUpdate();
  F->EndUpdate();
  // Presented gives colours without the alpha byte, so the form's colour is cut to its lower 24
  // bits before the two are compared.
  const uint32_t Back = F->Color() & 0xFFFFFF;
  EXPECT_EQ(Presented(F, 15, 15), 0xFF0000);
  EXPECT_EQ(Presented(F, 110, 60), 0x0000FF);
  EXPECT_EQ(Presented(F, 5, 5), Back);
  EXPECT_EQ(Presented(F, 199, 99), Back);

  // B changes colour but only A is invalidated: B keeps its old pixels.
  const int32_t APaints = A->Paints, BPaints = B->Paints;
  // The new colour is set without an Invalidate, so a pass that painted more than A's area would
  // give itself away by showing green here.
  B->Colour = 0xFF00FF00;
  A->Colour = 0xFFFFFF00;
  F->BeginUpdate();
  A->Invalidate();
  F->EndUpdate();
  EXPECT_EQ(A->Paints, APaints + 1);
  EXPECT_EQ(B->Paints, BPaints);
  EXPECT_EQ(Presented(F, 15, 15), 0xFFFF00);
  EXPECT_EQ(Presented(F, 110, 60), 0x0000FF);
}

TEST_F(DrawFrameForm, OneBracketMakesOneUpdateAndOnePaintPassAndInnerBracketsNone) {
  auto* F = ShownForm();
  TRecHandler* A = Attach(F->RootFrame, 10, 10, {0, 0, 20, 20});
  TRecHandler* B = Attach(F->RootFrame, 50, 10, {0, 0, 20, 20});
  F->BeginUpdate();
  F->EndUpdate();
  const int32_t Paints = F->Paints;
  // The extent queries serve as the count of update passes: a pass asks each of the two handlers
  // once, which is why the total may grow by exactly 2 below.
  const int32_t Queries = A->ExtentQueries + B->ExtentQueries;
  F->BeginUpdate();
  // Each round dirties the form in three ways, by handler, by moving a frame and by the device
  // directly. All of it has to pile up until the outer EndUpdate takes the lock back to 0.
  for (int I = 0; I < 10; ++I) {
    F->BeginUpdate();
    A->Invalidate();
    B->Invalidate();
    A->Frame->SetPosition(10 + I, 10);
    F->Device->InvalidateRect({I, I, I + 5, I + 5});
    F->EndUpdate();
    EXPECT_EQ(F->Paints, Paints) << "an inner bracket paints nothing";
  }
  F->EndUpdate();
  EXPECT_EQ(F->Paints, Paints + 1);
  EXPECT_EQ(A->ExtentQueries + B->ExtentQueries, Queries + 2) << "one update pass";
  EXPECT_EQ(F->UpdateLock, 0);
  EXPECT_EQ(FrameLockCount(), 0);
  EXPECT_EQ(F->Device->PaintNeeded + F->Device->UpdateNeeded, 0);
  // Nothing pending: a bracket paints nothing.
  F->BeginUpdate();
  F->EndUpdate();
  EXPECT_EQ(F->Paints, Paints + 1);
}

// Asks for repaints from inside its own Paint.
class TSelfInvalidating : public TRecHandler {
 public:
  using TRecHandler::TRecHandler;
  // Asks both through the handler and straight through the device, since either request, if kept,
  // would leave work pending and make the next bracket paint again without end.
  void Paint(TDrawSurface* S) override {
    TRecHandler::Paint(S);
    Invalidate();
    Frame->Device->InvalidateRect({0, 0, 50, 50});
  }
};

TEST_F(DrawFrameForm, InvalidationsFromInsidePaintAreIgnored) {
  auto* F = ShownForm();
  TDrawFrame* Frame = TDrawFrame::InsertChild(F->RootFrame, 0);
  auto H = MakeRef<TSelfInvalidating>(TRect{0, 0, 20, 20});
  H->SetFrame(Frame);
  F->BeginUpdate();
  H->Invalidate();
  F->EndUpdate();
  ASSERT_GE(H->Paints, 1);
  // The counts are taken after the first pass, however many paints that took; the three empty
  // brackets that follow must not add to them.
  const int32_t Paints = F->Paints, HPaints = H->Paints;
  EXPECT_EQ(F->Device->PaintNeeded + F->Device->UpdateNeeded, 0);
  for (int I = 0; I < 3; ++I) {
    F->BeginUpdate();
    F->EndUpdate();
  }
  EXPECT_EQ(F->Paints, Paints);
  EXPECT_EQ(H->Paints, HPaints);
  H = nullptr;
}

// However long the form rested before the request: also for longer than a signed 32-bit count
// of milliseconds holds (24.8 days), and one that wrapped (49.7 days).
TEST_F(DrawFrameForm, DeferredUpdatesWaitForTheRepaintTimerAtMostTwicePerInterval) {
  Headless->SetDisplayMode(60, 32);
  auto* F = ShownForm();
  TRecHandler* A = Attach(F->RootFrame, 0, 0, {0, 0, 10, 10});
  // Cut to 32 bits, the second rest would read as -2147483548 if signed, and the third as just
  // 100. The elapsed time must be worked out in 64 bits for both to come out right.
  for (const uint64_t Rest : {uint64_t{0}, (uint64_t{1} << 31) + 100, (uint64_t{1} << 32) + 100}) {
    SCOPED_TRACE(Rest);
    A->Updates = 0;
    F->BeginUpdate();
    F->EndUpdate();
    const int64_t Start = F->LastProcessed;
    Clock.Pass(Rest);
    ASSERT_TRUE(A->RequestUpdate());
    EXPECT_TRUE(F->RepaintTimer->Enabled());
    F->BeginUpdate();
    F->EndUpdate();
    EXPECT_EQ(A->Updates, 0) << "a bracket alone does not run deferred updates";
    // Only with no rest is the last run recent enough to hold the update back; after the long
    // rests the first tick may run it at once.
    if (Rest == 0) {
      Clock.Advance(8);  // 2 x 8 = 16: not more than the 16 ms interval
      // The tick is called by hand, so the outcome depends on the test clock alone and not on when
      // the timer would have fired.
      F->RepaintTimer->DoTimer();
      EXPECT_EQ(A->Updates, 0);
      // Now 9 ms have gone by, and 2 x 9 = 18 is more than 16, so the next tick runs the update.
      Clock.Advance(1);
    }
    F->RepaintTimer->DoTimer();
    EXPECT_EQ(A->Updates, 1);
    // LastProcessed takes the clock's time at the run: Start + 9 in the first round, and the whole
    // rest, uncut, in the others.
    EXPECT_EQ(F->LastProcessed, Start + static_cast<int64_t>(Rest) + (Rest == 0 ? 9 : 0));
    EXPECT_FALSE(F->RepaintTimer->Enabled()) << "nothing waits any more";
  }
}

TEST_F(DrawFrameForm, TheCursorLeavingWithoutAButtonGivesMouseLeaveWithin50Ms) {
  auto* F = ShownForm({100, 100, 300, 200});
  TRecHandler* A = Attach(F->RootFrame, 10, 10, {0, 0, 20, 20});
  MoveTo(F, 15, 15);
  ASSERT_EQ(A->Events.size(), 1u);
  EXPECT_EQ(A->Events[0].Kind, mkMove);
  EXPECT_TRUE(TimerLinkActive(F->MouseTimer));

  // The window reports nothing more: the cursor is elsewhere now.
  ExpectLeaveAfter(F, A, 50);
}

// While the pointer rests inside, the mouse timer waits longer at each tick (a resting pointer
// leaves only by moving, and its moves are reported), up to the resting interval; a reported
// move brings the short interval back, and a pointer gone is still found at the next tick.
TEST_F(DrawFrameForm, TheMouseTimerSlowsDownWhileThePointerRestsInside) {
  auto* F = ShownForm({100, 100, 300, 200});
  TRecHandler* A = Attach(F->RootFrame, 10, 10, {0, 0, 20, 20});
  MoveTo(F, 15, 15);
  ASSERT_TRUE(TimerLinkActive(F->MouseTimer));
  std::vector<int32_t> Intervals;
  for (int I = 0; I < 6; ++I) {
    // Waiting exactly the current interval gives one tick in each round, and the value noted
    // afterwards is the wait that this tick chose for the next one.
    FireMultiTimer(static_cast<uint32_t>(F->MouseTimer.Interval));
    Intervals.push_back(F->MouseTimer.Interval);
  }
  const int32_t Rest = TDrawFrameForm::RestingMouseInterval;
  // The first tick only notes the position and keeps 50; each later one that finds the pointer
  // unmoved doubles the wait, until it stops at the resting interval.
  EXPECT_EQ(Intervals, (std::vector<int32_t>{50, 100, 200, Rest, Rest, Rest}))
      << "the first tick has no earlier position to compare";
  MoveTo(F, 16, 15);
  EXPECT_EQ(F->MouseTimer.Interval, TDrawFrameForm::MouseInterval);
  EXPECT_EQ(A->Leaves, 0);
  // After the move there is again no position to compare, so the first tick keeps 50 and the
  // second raises the wait to 100. The leave is then due after 100 ms, not 50.
  FireMultiTimer(50);
  FireMultiTimer(50);
  ASSERT_EQ(F->MouseTimer.Interval, 100);
  ExpectLeaveAfter(F, A, 100);
  // Entering again starts at the short interval.
  MoveTo(F, 15, 15);
  EXPECT_EQ(F->MouseTimer.Interval, TDrawFrameForm::MouseInterval);
}

TEST_F(DrawFrameForm, LosingThePlatformCaptureDuringADragDeliversOneRelease) {
  auto* F = ShownForm({100, 100, 300, 200});
  TRecHandler* A = Attach(F->RootFrame, 10, 10, {0, 0, 20, 20});
  const TWindowHandle W = F->Controller()->ExistingHandle();
  PointAt(F, 15, 15);
  ASSERT_TRUE(Headless->SimulateClick(W, wmLButtonDown, mkLButton, MousePos(15, 15)));
  // The simulated click waits in the queue until the pump delivers it.
  Pump();
  ASSERT_EQ(A->Events.size(), 1u);
  EXPECT_EQ(A->Events[0].Kind, mkDown);
  EXPECT_EQ(F->MouseCaptured, 1);
  ASSERT_TRUE(F->HasMouseCapture());

  Headless->SetCaptureWindow(0);  // another window took the capture mid-drag
  // No button-up message ever arrives, so the release has to come from the mouse timer; without it
  // A would stay in its drag.
  FireMultiTimer(50);
  ASSERT_EQ(A->Events.size(), 2u);
  EXPECT_EQ(A->Events[1].Kind, mkUp);
  EXPECT_EQ(A->Events[1].Button, mbLeft);
  EXPECT_EQ(F->MouseCaptured, 0);
  // Further ticks and a pump give a second release the chance to appear, which it must not once
  // MouseCaptured is back at 0.
  FireMultiTimer(50);
  FireMultiTimer(50);
  Pump();
  size_t Releases = 0;
  for (const auto& E : A->Events) Releases += E.Kind == mkUp;
  EXPECT_EQ(Releases, 1u);
}

TEST_F(DrawFrameForm, AModifierKeyUnderAStillMouseReroutesIt) {
  auto* F = ShownForm({100, 100, 300, 200});
  TRecHandler* A = Attach(F->RootFrame, 10, 10, {0, 0, 20, 20});
  std::vector<uint8_t> Shifts;
  A->OnMouse = [&](TMouseData* M) { Shifts.push_back(M->Shift); };
  int32_t Keys = 0;
  struct TKeySink {
    int32_t* Count;
    void Key(TKeyboardData*) { ++*Count; }
  } Sink{&Keys};
  F->OnKey = MakeMethod<&TKeySink::Key>(&Sink);
  const TWindowHandle W = F->Controller()->ExistingHandle();
  MoveTo(F, 15, 15);
  ASSERT_EQ(Shifts.size(), 1u);

  // Only a key message is sent and the pointer is left alone, so a second entry in Shifts can come
  // from nothing but the re-routing.
  ASSERT_TRUE(Headless->SimulateInput(W, wmKeyDown, vkShift, 1));
  Pump();
  EXPECT_GE(Keys, 1);
  ASSERT_EQ(Shifts.size(), 2u) << "the mouse was routed again without moving";
  // Just this one bit is tested, so other bits in Shift do not matter.
  EXPECT_EQ(Shifts[1] & 2, 2);
  EXPECT_EQ(A->Events[1].Kind, mkMove);
  // Handlers get positions relative to their frame: 15 on the form less the frame's left edge of
  // 10 is 5.
  EXPECT_EQ(A->Events[1].Pos.X, 5);

  // A key that is no modifier re-routes nothing.
  ASSERT_TRUE(Headless->SimulateInput(W, wmKeyDown, 'A', 1));
  Pump();
  EXPECT_EQ(Shifts.size(), 2u);
}

TEST_F(DrawFrameForm, AHandledKeyIsConsumedAndNoHandlerOrABusyMouseDropsKeys) {
  auto* F = ShownForm();
  struct TKeySink {
    std::vector<uint16_t> Keys;
    void Key(TKeyboardData* K) {
      Keys.push_back(K->Key);
      // Only H is marked as handled. KeyEvent then returns 0 for it, while G, which the handler
      // saw but left alone, comes back unchanged.
      K->Handled = K->Key == 'H';
    }
  } Sink;
  uint16_t Key = 'A';
  EXPECT_EQ(F->KeyEvent(1, Key, 0), 'A') << "no handler: nothing happens";
  F->OnKey = MakeMethod<&TKeySink::Key>(&Sink);
  Key = 'H';
  EXPECT_EQ(F->KeyEvent(1, Key, 0), 0);
  Key = 'G';
  EXPECT_EQ(F->KeyEvent(2, Key, 8), 'G');
  EXPECT_EQ(F->Keyboard->Action, 2);
  EXPECT_EQ(F->Keyboard->Shift, 8);
  // While MouseBusy is set a key is dropped before it reaches the handler, so X must be missing
  // from the list at the end.
  F->MouseBusy = 1;
  Key = 'X';
  F->KeyEvent(1, Key, 0);
  F->MouseBusy = 0;
  EXPECT_EQ(Sink.Keys, (std::vector<uint16_t>{'H', 'G'}));
}

// ... until the modal form is hidden: a key the owner gets from then on, while the modal loop
// still runs, is its own.
TEST_F(DrawFrameForm, AModalFormOverAFrameFormReleasesTheOwnersLockAndHoldsItsMouse) {
  auto* Owner = ShownForm();
  // Two brackets are left open so that the check can tell a restored count of 2 from a lock merely
  // taken again once.
  Owner->BeginUpdate();
  Owner->BeginUpdate();
  auto* Modal = CreateForm<TCountingFrameForm>(dkSoftware);
  Modal->SetBoundsRect({20, 20, 120, 80});
  struct TProbe {
    TCountingFrameForm* Owner;
    TCountingFrameForm* Modal;
    // The -1 means that Run has not been reached, as the real values are 0 or more.
    int32_t Lock = -1, Busy = -1, LockHidden = -1, BusyHidden = -1;
    std::vector<uint16_t> Keys;
    void Key(TKeyboardData* K) { Keys.push_back(K->Key); }
    void Run(TRefObject*, int32_t, TRefObject*) {
      Lock = Owner->UpdateLock;
      Busy = Owner->MouseBusy;
      uint16_t Held = 'A';
      Owner->KeyEvent(1, Held, 0);
      // Hiding the modal form gives the owner its lock and its mouse back within this very call,
      // so both are read again before Run returns to the modal loop.
      Modal->SetVisible(false);
      LockHidden = Owner->UpdateLock;
      BusyHidden = Owner->MouseBusy;
      uint16_t Typed = 'B';
      Owner->KeyEvent(1, Typed, 0);
    }
  } Probe{Owner, Modal, -1, -1, -1, -1, {}};
  Owner->OnKey = MakeMethod<&TProbe::Key>(&Probe);
  // The call has to be posted before ShowModal, which does not return until the modal form is
  // done; the modal loop is what runs it.
  App->PostCall(MakeMethod<&TProbe::Run>(&Probe), nullptr, 0, nullptr);
  Modal->ShowModal(Owner);
  EXPECT_EQ(Probe.Lock, 0);
  EXPECT_EQ(Probe.Busy, 1);
  EXPECT_EQ(Probe.LockHidden, 2);
  EXPECT_EQ(Probe.BusyHidden, 0);
  EXPECT_EQ(Probe.Keys, std::vector<uint16_t>{'B'}) << "held off while the modal form shows, not after";
  EXPECT_EQ(Owner->UpdateLock, 2);
  EXPECT_EQ(Owner->MouseBusy, 0);
  Owner->EndUpdate();
  Owner->EndUpdate();
  EXPECT_EQ(FrameLockCount(), 0);
}

TEST_F(DrawFrameForm, PostmanDeliveriesRunInsideAnUpdateBracket) {
  auto* F = ShownForm();
  struct TReceiver {
    TCountingFrameForm* Form;
    int32_t LockSeen = -1;
    void Receive(int32_t, TRefObject*&) { LockSeen = Form->UpdateLock; }
  } R{F};
  TRef<TAppPostBox> Box = AppPostman()->CreateBox(MakeMethod<&TReceiver::Receive>(&R));
  ASSERT_TRUE(Box->Post(1, nullptr));
  // Post only queues the delivery, so messages are processed until the receiver has replaced its
  // -1.
  ASSERT_TRUE(WaitUntil([&] {
    App->ProcessMessages();
    return R.LockSeen >= 0;
  }));
  EXPECT_EQ(R.LockSeen, 1);
  EXPECT_EQ(F->UpdateLock, 0);
  Box->Close();
}

TEST_F(DrawFrameForm, MisuseIsAnAssertion) {
  auto* F = ShownForm();
  EXPECT_EQ(AssertTextOf([&] { F->EndUpdate(); }), u"TDrawFrameForm.EndUpdate without BeginUpdate");
  EXPECT_EQ(AssertTextOf([&] { F->NotifierEvent(2, 0, nullptr); }), u"Unknown Notifier event");
  EXPECT_EQ(AssertTextOf([] { MakeRef<TFormPosHelper>(nullptr); }), u"TFormPosHelper without a form");
  // The refused EndUpdate must leave the count at 0; at -1 the next BeginUpdate would not open a
  // bracket.
  EXPECT_EQ(F->UpdateLock, 0);
}

TEST_F(DrawFrameForm, AMaximizedWindowRestoredGetsItsEarlierBoundsBack) {
  // The work area is 40 pixels shorter than the display, which gives the maximized bounds of 1920
  // by 1040 used below.
  Headless->SetDisplays({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}});
  GetScreen()->UpdateMonitors();
  auto* F = ShownForm({100, 120, 500, 420});
  auto Helper = MakeRef<TFormPosHelper>(F);
  const TWindowHandle W = F->Controller()->ExistingHandle();
  // The window manager maximizes the window to the work area, later restores its state and
  // leaves the maximized size in place.
  Headless->SimulateUserState(W, TWindowState::Maximized);
  Headless->SimulateUserBounds(W, {0, 0, 1920, 1040});
  Pump();
  ASSERT_TRUE(F->WindowState() & wsbMaximized);
  ASSERT_EQ(F->Width(), 1920);
  // The helper still holds the bounds from before the maximizing, although the form itself has
  // already taken the new size.
  EXPECT_EQ(Helper->SavedBounds.Left, 100);
  // Only the state changes here and no bounds are sent, so the return to 400 by 300 (500 - 100 and
  // 420 - 120) has to come from the helper.
  Headless->SimulateUserState(W, TWindowState::Normal);
  Pump();
  EXPECT_EQ(F->BoundsRect().Left, 100);
  EXPECT_EQ(F->BoundsRect().Top, 120);
  EXPECT_EQ(F->Width(), 400);
  EXPECT_EQ(F->Height(), 300);
  EXPECT_EQ(Helper->LastState, 0);
  // The helper outlives the form through the test's own reference, so it has to clear its pointer
  // rather than keep one to a freed form.
  F->Free();
  EXPECT_EQ(Helper->Form, nullptr) << "the form's end is followed";
}

}  // namespace draw_frame_form_test

namespace draw_frame_form_test {

// A pre-paint hook that records its turn and may widen the clip.
struct THookProbe {
  std::vector<int>* Order;
  int Id;
  bool Widen;
  // A hook is a plain function with a data pointer, so the probe is passed through Data. True
  // tells the form that Clip was changed; on false it is left as it came.
  static bool Call(void* Data, TRect& Clip) {
    auto* P = static_cast<THookProbe*>(Data);
    P->Order->push_back(P->Id);
    if (!P->Widen) return false;
    Clip = {0, 0, 200, 100};
    return true;
  }
};

TEST_F(DrawFrameForm, PrePaintHooksRunFromTheOldestAndAWidenedClipIsRepainted) {
  auto* F = ShownForm();
  TRecHandler* A = Attach(F->RootFrame, 10, 10, {0, 0, 20, 20});
  TRecHandler* B = Attach(F->RootFrame, 150, 50, {0, 0, 20, 20});
  F->BeginUpdate();
  F->EndUpdate();
  std::vector<int> Order;
  THookProbe P1{&Order, 1, false}, P2{&Order, 2, true};
  // The form links these records by address and they live on the stack, so both must be unlinked
  // before the test ends.
  TPaintHook H1{nullptr, &THookProbe::Call, &P1}, H2{nullptr, &THookProbe::Call, &P2};
  F->LinkPaintHook(&H1);
  F->LinkPaintHook(&H2);
  const int32_t BPaints = B->Paints;
  F->BeginUpdate();
  // A alone is invalidated, and B, at 150, 50, is far from it. B can be painted again only because
  // the second hook widens the clip to 200 by 100.
  A->Invalidate();
  F->EndUpdate();
  EXPECT_EQ(Order, (std::vector<int>{1, 2})) << "the hook linked first runs first";
  EXPECT_EQ(B->Paints, BPaints + 1) << "the widened clip takes in B";
  F->UnlinkPaintHook(&H2);
  F->UnlinkPaintHook(&H1);
  EXPECT_EQ(F->PaintHooks, nullptr);
}

TEST_F(DrawFrameForm, TheWheelGoesToTheFrameUnderTheMouseUnlessInputIsBlocked) {
  auto* F = ShownForm({100, 100, 300, 200});
  TRecHandler* A = Attach(F->RootFrame, 10, 10, {0, 0, 20, 20});
  MoveTo(F, 15, 15);
  TWheelRecord Wheel = MakeWheelRecord(1, 0, nullptr);
  F->MouseWheelEvent(0, 15, 15, Wheel);
  // One event is from the move and the other from the wheel.
  ASSERT_EQ(A->Events.size(), 2u);
  EXPECT_EQ(A->Events[1].Kind, mkWheel);
  F->InputBlocked = 1;
  F->MouseWheelEvent(0, 15, 15, Wheel);
  // A wheel turn and a move are both tried while input is blocked, and A's count has to stay at 2.
  F->MouseInput(0, 16, 15, 0, mkMove);
  EXPECT_EQ(A->Events.size(), 2u) << "a disabled window takes no mouse";
  F->InputBlocked = 0;
  EXPECT_EQ(F->UpdateLock, 0);
}

TEST_F(DrawFrameForm, ResizesAndMovesReachTheHandlersInsideABracket) {
  auto* F = ShownForm({100, 100, 300, 200});
  struct TSizes {
    TCountingFrameForm* Form;
    std::vector<TPoint> Sizes;
    int32_t Moves = 0, LockAtMove = -1;
    void Resized(int32_t W, int32_t H) { Sizes.push_back({W, H}); }
    void Moved() {
      ++Moves;
      LockAtMove = Form->UpdateLock;
    }
  } Rec{F, {}};
  F->OnResized = MakeMethod<&TSizes::Resized>(&Rec);
  F->OnMoved = MakeMethod<&TSizes::Moved>(&Rec);
  const int32_t Paints = F->Paints;
  // The left edge goes from 100 to 120 and the size from 200 by 100 to 300 by 150, so one call
  // brings both a move and a resize.
  F->SetBoundsRect({120, 100, 420, 250});
  Pump();
  ASSERT_FALSE(Rec.Sizes.empty());
  // Only the last size reported is checked, as the number of resize reports is left open.
  EXPECT_EQ(Rec.Sizes.back().X, 300);
  EXPECT_EQ(Rec.Sizes.back().Y, 150);
  EXPECT_EQ(Rec.Moves, 1);
  EXPECT_EQ(Rec.LockAtMove, 1);
  EXPECT_GT(F->Paints, Paints) << "the new client area was painted";
  // This is the last pixel of the new area and lay outside the old one, so it shows the form's
  // colour only if the added part was painted too.
  EXPECT_EQ(Presented(F, 299, 149), F->Color() & 0xFFFFFF);
}

}  // namespace draw_frame_form_test
