/*
 * Tests the control tree built over draw frames: inherited enabled state, notifications, creation
 * and teardown, focus, key dispatch, keyboard navigation, hit testing, scaling, styles and tags.
 * The fixture makes a root control on a recording device, and the tests hang probe controls under
 * it through child frames, so the tree holds the probes while the tests keep plain pointers. Two
 * kinds of record are compared: the strings a probe writes when one of its overrides runs, and the
 * (sender, code) pairs that a shared log collects from the event lists it was added to. Both
 * records grow until cleared, so a test clears them before the step it wants to count. Tests that
 * read a control after freeing it hold the frame lock around the release and the reads.
 */
#include "controls/FrameControls.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "FrameFixtures.h"
#include "foundation/Swallowed.h"
#include "support/AssertText.h"

namespace frame_controls_test {

using framefix::TRecDevice;

// Records the notifications it is subscribed to: (sender, code).
class TNoteLog : public TEventHandler {
 public:
  // The sender is compared by address and is not dereferenced, so a note can still be matched
  // after its control was freed.
  struct TNote {
    TRefObject* Sender;
    int32_t Code;
  };
  void HandleEvent(TRefObject* Sender, int32_t Code, void* Data) override {
    (void)Data;
    Notes.push_back({Sender, Code});
  }
  // Each comparison adds 0 or 1, so two equal notes count 2, and the same code from another sender
  // adds nothing.
  int32_t CountOf(TRefObject* Sender, int32_t Code) const {
    int32_t N = 0;
    for (const TNote& X : Notes) N += X.Sender == Sender && X.Code == Code;
    return N;
  }
  std::vector<TNote> Notes;
};

// A control that records what its parent-side operations see.
class TProbeControl : public TFrameControl {
 public:
  using TFrameControl::TFrameControl;
  // The entry is written before the base class runs and shows the state at the moment of the call:
  // "changed:none:2" means the active child is already cleared while two children are still
  // counted.
  void ActiveChildChanged() override {
    Seen.push_back("changed:" + std::string(ActiveChild ? "active" : "none") + ":" + std::to_string(ChildCount));
    TFrameControl::ActiveChildChanged();
  }
  // The child must still be readable here, since its Index is looked at; -1 shows that it has
  // already been taken out of the parent's list.
  void ChildRemoved(TFrameControl* Child) override {
    Seen.push_back("removed:" + std::string(ActiveChild ? "active" : "none") + ":" + std::to_string(ChildCount) +
                   (Child->Index == -1 ? ":unlisted" : ":listed"));
    TFrameControl::ChildRemoved(Child);
  }
  // Throws only on activation and before the base class runs; deactivation passes through, so a
  // probe set to throw can still be torn down.
  void ActiveChanged(bool Active) override {
    if (ThrowOnActivate && Active) throw std::runtime_error("activation refused");
    TFrameControl::ActiveChanged(Active);
  }
  uint8_t NavigationMask() override { return Mask; }
  // A probe without styles of its own falls back to the base class, so giving Styles to the root
  // alone is enough for the controls below it.
  TControlStyles* GetControlStyles() override { return Styles ? Styles.Get() : TFrameControl::GetControlStyles(); }
  // The call is recorded whether or not the key is taken, and Handled is set before the base class
  // runs, so the base class already sees the key as taken.
  void KeyInput(TKeyboardData* Key) override {
    Seen.push_back("key");
    if (TakeKeys) Key->Handled = 1;
    TFrameControl::KeyInput(Key);
  }
  void KeyInputUnhandled(TKeyboardData* Key) override {
    Seen.push_back("unhandled");
    if (TakeUnhandled) Key->Handled = 1;
    TFrameControl::KeyInputUnhandled(Key);
  }
  std::vector<std::string> Seen;
  bool ThrowOnActivate = false;
  bool TakeKeys = false;
  bool TakeUnhandled = false;
  // Bit 1 makes the control a stop for Tab and bit 2 a stop for the arrow keys; 3 allows both, and
  // 1 leaves the control to Tab alone.
  uint8_t Mask = 3;
  TRef<TControlStyles> Styles;
};

class ControlTree : public testing::Test {
 protected:
  // The root goes first, taking the tree with it, so that handlers whose freeing was put off
  // during that release are freed here and not carried into the next test.
  void TearDown() override {
    RootCtl = nullptr;
    FreeDeferredHandlers();
  }
  // A control on a new top frame of Parent (the tree holds it).
  TProbeControl* Add(TFrameControl* Parent, int32_t W = 10, int32_t H = 10) {
    auto* C = new TProbeControl(Parent->CreateChildFrame());
    C->SetSize(W, H);
    return C;
  }
  TProbeControl* AddStop(TFrameControl* Parent, uint8_t Mask = 3) {
    TProbeControl* C = Add(Parent);
    C->SetTabStop(true);
    C->Mask = Mask;
    return C;
  }
  static TRef<TKeyboardData> MakeKey(uint16_t Code, uint8_t Shift, uint8_t Action) {
    return framefix::MakeKey(Code, Shift, Action);
  }
  TFrameControl* FocusEnd() const { return framefix::FocusEnd(RootCtl.Get()); }

  // Members are initialised in the order of their declaration, and this order matters: the
  // controls are started first, then the device is made, and the root's frame is created on that
  // device.
  bool Started = framefix::StartControls();
  TRef<TRecDevice> Dev = MakeRef<TRecDevice>();
  // The root control takes over the root frame's reference.
  TRef<TProbeControl> RootCtl = MakeRef<TProbeControl>(TDrawFrame::CreateRoot(Dev.Get()).Detach());
  TRef<TNoteLog> Log = MakeRef<TNoteLog>();
};

// Covers three kinds of child under one parent: inheriting, forced on and switched off. A change
// of the parent reaches only those whose state is inherited, through as many levels as inherit.
TEST_F(ControlTree, EnabledStateInheritsUnlessForcedAndNotifiesOnlyInheritingDescendants) {
  TProbeControl* Box = Add(RootCtl.Get());
  TProbeControl* Inherit = Add(Box);
  TProbeControl* Deep = Add(Inherit);
  TProbeControl* Forced = Add(Box);
  TProbeControl* Off = Add(Box);
  Forced->SetEnabledState(esEnabled);
  Off->SetEnabled(false);
  // The handlers are added after the states were set, so the set-up itself leaves no notes and the
  // counts below start from zero.
  for (TFrameControl* C : {static_cast<TFrameControl*>(Box), static_cast<TFrameControl*>(Inherit),
                           static_cast<TFrameControl*>(Deep), static_cast<TFrameControl*>(Forced),
                           static_cast<TFrameControl*>(Off)})
    C->GetEvents()->AddHandler(fcnEnabledChanged, Log.Get());

  Box->SetEnabled(false);
  EXPECT_EQ(Log->CountOf(Box, fcnEnabledChanged), 1);
  EXPECT_EQ(Log->CountOf(Inherit, fcnEnabledChanged), 1);
  EXPECT_EQ(Log->CountOf(Deep, fcnEnabledChanged), 1) << "inheriting all the way down";
  EXPECT_EQ(Log->CountOf(Forced, fcnEnabledChanged), 0) << "its own state";
  EXPECT_EQ(Log->CountOf(Off, fcnEnabledChanged), 0) << "its own state";
  EXPECT_FALSE(Deep->IsEnabled());
  EXPECT_TRUE(Forced->IsEnabled());

  Log->Notes.clear();
  Inherit->SetEnabled(true);
  EXPECT_FALSE(Inherit->IsEnabled()) << "true means inherit, not forced on";
  EXPECT_TRUE(Log->Notes.empty()) << "the raw state did not change";
  // Forcing the state makes Inherit the new source for Deep: both become enabled although Box
  // above them stays off, and each of them is notified once.
  Inherit->SetEnabledState(esEnabled);
  EXPECT_TRUE(Inherit->IsEnabled());
  EXPECT_TRUE(Deep->IsEnabled());
  EXPECT_EQ(Log->CountOf(Inherit, fcnEnabledChanged), 1);
  EXPECT_EQ(Log->CountOf(Deep, fcnEnabledChanged), 1);

  Log->Notes.clear();
  // This goes from off to inheriting, and Box is still off, so the raw state changes while the
  // result stays the same. Forcing it with esEnabled would have given another result.
  Off->SetEnabled(true);
  EXPECT_FALSE(Off->IsEnabled());
  EXPECT_TRUE(Log->Notes.empty()) << "off before and after (inherited off): no notification";
}

// Runs the operations that would notify someone on controls nobody subscribed to. The event list
// is made by the first GetEvents, so the test must not call that and reads the Events field
// directly.
TEST_F(ControlTree, NothingIsFiredOrAllocatedWithoutAnEventList) {
  TProbeControl* A = Add(RootCtl.Get());
  TProbeControl* B = Add(RootCtl.Get());
  A->SetSize(30, 40);
  A->SetPosition(5, 6);
  A->SetVisible(false);
  A->SetVisible(true);
  A->SetEnabled(false);
  A->SetEnabled(true);
  A->SetFocus();
  B->SetFocus();
  A->Click();
  A->Changed(nullptr);
  A->Notify(fcnChanged);
  TFrameControl::DispatchKey(RootCtl.Get(), MakeKey(9, 0, 2).Get());
  B->Free();
  EXPECT_EQ(A->Events, nullptr);
  EXPECT_EQ(RootCtl->Events, nullptr);
  EXPECT_EQ(A->FindTag<TList>(), nullptr) << "looking for a tag makes nothing either";
  EXPECT_EQ(A->Events, nullptr);
}

TEST_F(ControlTree, NotificationsOfSizeMovesAndChildren) {
  TProbeControl* A = Add(RootCtl.Get(), 20, 20);
  A->GetEvents()->AddHandlers(std::vector<int32_t>{fcnBeforeResize, fcnResized, fcnBeforeMove, fcnMoved}, Log.Get());
  RootCtl->GetEvents()->AddHandlers(std::vector<int32_t>{fcnChildAdded, fcnChildRemoved}, Log.Get());

  A->SetSize(20, 20);
  EXPECT_TRUE(Log->Notes.empty()) << "the current size fires nothing";
  // The width goes from 20 to 0 and the height from 20 to 7, yet one call gives one pair of
  // notifications, not one for each dimension.
  A->SetSize(-5, 7);
  EXPECT_EQ(A->Width, 0) << "negative sizes give 0";
  EXPECT_EQ(A->Height, 7);
  EXPECT_EQ(Log->CountOf(A, fcnBeforeResize), 1);
  EXPECT_EQ(Log->CountOf(A, fcnResized), 1);
  // The width is 0 already, so only the height changes, from 7 to 0. That leaves the control at 0
  // by 0 for the next check, where an equal size must fire nothing.
  A->SetSize(-1, -1);
  EXPECT_EQ(A->Height, 0);
  Log->Notes.clear();
  A->SetSize(0, 0);
  EXPECT_TRUE(Log->Notes.empty()) << "clamped to the current size";

  // The rectangle holds edges, not a size: position (3, 4) with width 13 - 3 = 10 and height 24 -
  // 4 = 20. The log was cleared above, so the move counts belong to this call alone.
  A->SetBounds({3, 4, 13, 24});
  EXPECT_EQ(Log->CountOf(A, fcnBeforeMove), 1);
  EXPECT_EQ(Log->CountOf(A, fcnMoved), 1);
  EXPECT_TRUE(DrawSameRect(A->GetBoundsRect(), TRect{3, 4, 13, 24}));

  A->GetEvents()->AddHandler(fcnVisibleChanged, Log.Get());
  // Of the three calls only the middle one changes anything: the control is visible from the
  // start, then hidden, then hidden again.
  A->SetVisible(true);
  A->SetVisible(false);
  A->SetVisible(false);
  EXPECT_EQ(Log->CountOf(A, fcnVisibleChanged), 1) << "only a change of the frame's flag";
  EXPECT_FALSE(A->IsVisible());

  TProbeControl* B = Add(RootCtl.Get());
  EXPECT_EQ(Log->CountOf(RootCtl.Get(), fcnChildAdded), 1);
  B->Free();
  EXPECT_EQ(Log->CountOf(RootCtl.Get(), fcnChildRemoved), 1);
}

TEST_F(ControlTree, DestroyingTheActiveChildClearsItBeforeItLeavesTheList) {
  TProbeControl* A = Add(RootCtl.Get());
  TProbeControl* B = Add(RootCtl.Get());
  RootCtl->SetFocus();
  B->SetFocus();
  ASSERT_EQ(RootCtl->ActiveChild, B);
  ASSERT_TRUE(B->Focused);
  // Taking the focus has already written entries, so they are dropped to leave only what the
  // release causes.
  RootCtl->Seen.clear();
  B->GetEvents()->AddHandlers(std::vector<int32_t>{fcnDeactivated, fcnFocusChanged, fcnDestroying}, Log.Get());

  B->Free();
  // The order is the point: first the active child is cleared with A and B both still counted,
  // then B leaves, with one child remaining and B's Index already -1. A parent reacting to the
  // first call can therefore still walk a complete list.
  EXPECT_EQ(RootCtl->Seen, (std::vector<std::string>{"changed:none:2", "removed:none:1:unlisted"}));
  EXPECT_EQ(Log->CountOf(B, fcnDestroying), 1);
  EXPECT_EQ(Log->CountOf(B, fcnDeactivated), 1);
  EXPECT_EQ(Log->CountOf(B, fcnFocusChanged), 1) << "it loses the focus on the way out";
  EXPECT_EQ(RootCtl->ChildCount, 1);
  EXPECT_EQ(RootCtl->FirstChild(), A);
  EXPECT_EQ(A->NextSibling(), nullptr);
}

TEST_F(ControlTree, ReleasingAParentDestroysItsChildrenFirst) {
  TProbeControl* Box = Add(RootCtl.Get());
  TProbeControl* A = Add(Box);
  TProbeControl* B = Add(A);
  for (TFrameControl* C : {static_cast<TFrameControl*>(Box), static_cast<TFrameControl*>(A),
                           static_cast<TFrameControl*>(B)})
    C->GetEvents()->AddHandler(fcnDestroying, Log.Get());
  // The lock has to be taken before the release. A and B are destroyed along with Box, and their
  // fields are read afterwards.
  BeginFrameLock();
  Box->Free();
  ASSERT_EQ(Log->Notes.size(), 3u);
  EXPECT_EQ(Log->Notes[0].Sender, Box) << "notification 0 comes first, then the children go";
  EXPECT_EQ(Log->Notes[1].Sender, A);
  EXPECT_EQ(Log->Notes[2].Sender, B);
  // The memory is kept until the frame lock ends: the links can still be read.
  EXPECT_EQ(A->Parent, nullptr);
  EXPECT_EQ(A->Index, -1);
  EXPECT_EQ(A->Frame, nullptr);
  EXPECT_EQ(RootCtl->ChildCount, 0);
  EndFrameLock();
}

// Raises on every notification it is subscribed to.
class TRaisingHandler : public TEventHandler {
 public:
  void HandleEvent(TRefObject*, int32_t, void*) override { throw std::runtime_error("subscriber failed"); }
};

// Raises at two depths: in A's own notification, while Box is still releasing its children, and
// again when the root reports that Box has left. The teardown must finish both times and still let
// an exception out to the caller.
TEST_F(ControlTree, TeardownGoesOnWhenCodeItRunsRaises) {
  TProbeControl* Box = Add(RootCtl.Get());
  TProbeControl* A = Add(Box);
  TProbeControl* B = Add(Box);
  TProbeControl* Sibling = Add(RootCtl.Get());
  auto Raiser = MakeRef<TRaisingHandler>();
  A->GetEvents()->AddHandler(fcnDestroying, Raiser.Get());
  RootCtl->GetEvents()->AddHandler(fcnChildRemoved, Raiser.Get());
  B->GetEvents()->AddHandler(fcnDestroying, Log.Get());
  // Box and B are inspected after the release, so the lock keeps their memory until the last
  // check.
  BeginFrameLock();
  EXPECT_ANY_THROW(Box->Free());
  EXPECT_EQ(Log->CountOf(B, fcnDestroying), 1) << "the child after the failing one went too";
  EXPECT_EQ(Box->ChildCount, 0);
  EXPECT_EQ(B->Frame, nullptr);
  EXPECT_EQ(RootCtl->ChildCount, 1) << "the box left its parent's list";
  EXPECT_EQ(RootCtl->FirstChild(), Sibling);
  EXPECT_EQ(Box->Frame, nullptr);
  EndFrameLock();
}

// A control's place among its siblings comes from the place of its frame, not from the order of
// creation.
TEST_F(ControlTree, ChildrenFollowTheOrderOfTheirFrames) {
  TProbeControl* A = Add(RootCtl.Get());
  TProbeControl* B = Add(RootCtl.Get());
  TDrawFrame* RF = RootCtl->Frame;
  // A frame between A's and B's.
  auto* Between = new TProbeControl(TDrawFrame::InsertChild(RF, B->Frame->Index));
  // A frame below all of them.
  auto* Bottom = new TProbeControl(TDrawFrame::InsertChild(RF, 0));
  // A control on a frame under a frame without a control: a child of the root, appended.
  TDrawFrame* Plain = TDrawFrame::InsertChild(RF, 0);
  // Plain stands at the very bottom of the root's frames, but Nested does not sit on a direct
  // child frame of the root, so the position of Plain does not count and Nested goes to the end of
  // the list.
  auto* Nested = new TProbeControl(TDrawFrame::InsertChild(Plain, 0));
  std::vector<TFrameControl*> Order;
  for (TFrameControl* C = RootCtl->FirstChild(); C; C = C->NextSibling()) Order.push_back(C);
  EXPECT_EQ(Order, (std::vector<TFrameControl*>{Bottom, A, Between, B, Nested}));
  // An insertion in front of others moves them up by one, and their stored Index must follow,
  // since NextSibling and removal rely on it.
  for (int32_t I = 0; I < RootCtl->ChildCount; ++I) EXPECT_EQ(RootCtl->Children[I]->Index, I);
  EXPECT_EQ(Nested->Parent, RootCtl.Get());
  EXPECT_EQ(Nested->RootControl(), RootCtl.Get());
}

TEST_F(ControlTree, CreationAndTeardownAssertions) {
  TProbeControl* A = Add(RootCtl.Get());
  EXPECT_EQ(AssertTextOf([&] { (void)new TFrameControl(A->Frame); }), u"TFrameControl.Create: the frame is nil or has a handler");
  EXPECT_EQ(AssertTextOf([&] { (void)new TFrameControl(nullptr); }), u"TFrameControl.Create: the frame is nil or has a handler");
  // A tree of frames whose root has no control.
  TRef<TDrawFrame> Bare = TDrawFrame::CreateRoot(Dev.Get());
  TDrawFrame* Child = TDrawFrame::InsertChild(Bare.Get(), 0);
  EXPECT_EQ(AssertTextOf([&] { (void)new TFrameControl(Child); }), u"No root control");
  // The refused control must not stay attached as the frame's handler; otherwise the frame would
  // point at an object whose construction failed.
  EXPECT_EQ(Child->Handler, nullptr);
  EXPECT_EQ(RootCtl->ChildCount, 1) << "the refused controls left no entry behind";

  // A sibling whose index was spoiled makes the computed place invalid.
  TProbeControl* B = Add(RootCtl.Get());
  // The list has two entries at this point, so 7 lies past its end. The insertion before B,
  // NextSibling and the release each come across this one wrong value.
  B->Index = 7;
  TDrawFrame* Before = TDrawFrame::InsertChild(RootCtl->Frame, B->Frame->Index);
  EXPECT_EQ(AssertTextOf([&] { (void)new TFrameControl(Before); }), u"Can`t insert ctrl");
  EXPECT_EQ(AssertTextOf([&] { B->NextSibling(); }), u"TFrameControl.NextSibling: the parent's entry is another control");

  // Releasing it reports the mismatch and still takes it out of the list.
  std::vector<std::u16string> Reports;
  // The hook is a plain function pointer, so the lambda given to it cannot capture. It can name a
  // static local without capturing, which is how it reaches Reports.
  static std::vector<std::u16string>* ReportSink = nullptr;
  ReportSink = &Reports;
  const TSwallowedExceptionProc Saved = SwallowedExceptionHook;
  SwallowedExceptionHook = [](const char*, const std::u16string& Text) { ReportSink->push_back(Text); };
  B->Free();
  // Restored right after the release: the hook is global, and the sink would point at a dead
  // vector once this test returns.
  SwallowedExceptionHook = Saved;
  ASSERT_EQ(Reports.size(), 1u);
  EXPECT_NE(Reports[0].find(u"Ctrl`s Index mismatch"), std::u16string::npos);
  EXPECT_EQ(RootCtl->ChildCount, 1);
  // B held the second slot. With the count back at 1 that slot lies past the end and must have
  // been cleared, so no pointer to the freed control remains.
  EXPECT_EQ(RootCtl->Children[1], nullptr);
}

TEST_F(ControlTree, ActiveChildChangedRunsAlsoWhenAnExceptionPasses) {
  TProbeControl* A = Add(RootCtl.Get());
  A->ThrowOnActivate = true;
  RootCtl->Seen.clear();
  EXPECT_THROW(TFrameControl::SetActiveChild(RootCtl.Get(), A), std::runtime_error);
  // The entry says "active": A was stored as the active child before its activation threw, and the
  // parent is told on the way out. The exception does not undo the choice, so A is still active in
  // the check below.
  EXPECT_EQ(RootCtl->Seen, (std::vector<std::string>{"changed:active:1"}));
  // A control that is not a child is refused.
  TProbeControl* Other = Add(A);
  // Other is a grandchild of the root, and only a direct child can be made active. The refusal is
  // silent: nothing is thrown and the former choice stays.
  TFrameControl::SetActiveChild(RootCtl.Get(), Other);
  EXPECT_EQ(RootCtl->ActiveChild, A);
}

TEST_F(ControlTree, FocusRunsDownTheActiveChildChain) {
  TProbeControl* Box = Add(RootCtl.Get());
  TProbeControl* A = Add(Box);
  TProbeControl* B = Add(Box);
  // Focusing a control makes each ancestor point at the next one down through ActiveChild and
  // marks the whole chain as focused, although only A was asked.
  A->SetFocus();
  EXPECT_TRUE(RootCtl->Focused && Box->Focused && A->Focused);
  EXPECT_EQ(FocusEnd(), A);
  B->SetFocus();
  EXPECT_FALSE(A->Focused);
  EXPECT_TRUE(B->Focused);
  EXPECT_EQ(FocusEnd(), B);
  RootCtl->SetFocused(false);
  EXPECT_FALSE(Box->Focused || B->Focused) << "unfocusing runs down the chain";
  EXPECT_EQ(Box->ActiveChild, B) << "the chain itself stays";
  // Because the chain was kept, focusing the root alone is enough to bring the focus back to B.
  RootCtl->SetFocused(true);
  EXPECT_TRUE(B->Focused);
}

TEST_F(ControlTree, KeysReachTheDeepestControlAndClimbUntilHandled) {
  TProbeControl* Box = Add(RootCtl.Get());
  TProbeControl* A = Add(Box);
  A->SetFocus();
  // Only the control at the end of the focus chain gets KeyInput. If the key is not handled there,
  // KeyInputUnhandled is called on that same control and then on each ancestor, until one sets
  // Handled.
  struct TCase {
    const char* Name;
    bool TakeKeys, BoxTakes;
    std::vector<std::string> A, Box, Root;
  } Cases[] = {
      {"nobody takes it", false, false, {"key", "unhandled"}, {"unhandled"}, {"unhandled"}},
      {"the focused control takes it", true, false, {"key"}, {}, {}},
      {"its container takes it", false, true, {"key", "unhandled"}, {"unhandled"}, {}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The same three probes serve every case, so their records are emptied each time.
    A->Seen.clear(), Box->Seen.clear(), RootCtl->Seen.clear();
    A->TakeKeys = C.TakeKeys;
    Box->TakeUnhandled = C.BoxTakes;
    TRef<TKeyboardData> K = MakeKey('x', 0, 2);
    TFrameControl::DispatchKey(RootCtl.Get(), K.Get());
    EXPECT_EQ(A->Seen, C.A);
    EXPECT_EQ(Box->Seen, C.Box);
    EXPECT_EQ(RootCtl->Seen, C.Root);
  }
}

// The tree of the navigation table:
//   Root: A, Box (B, C with the Tab bit only), D, all tab stops but Box.
TEST_F(ControlTree, KeyboardNavigation) {
  enum TSetUp { suNone, suHideBox, suDisableBox, suDisableAll };
  struct TCase {
    const char* Name;
    TSetUp SetUp;
    char From;  // the focused control ('-': none)
    // 9 is Tab; 37, 38, 39 and 40 are the left, up, right and down arrows.
    uint16_t Key;
    // In Shift, 2 is the Shift key, 4 Alt and 8 Ctrl, so 6 is Shift+Alt. Tab is answered on action
    // 2 and the arrows on action 1; action 0 is a key going up.
    uint8_t Shift, Action;
    char To;
    bool Handled;
  } Cases[] = {
      {"Tab moves on", suNone, 'A', 9, 0, 2, 'B', true},
      {"Tab enters and leaves a container", suNone, 'C', 9, 0, 2, 'D', true},
      {"Tab on the last wraps to the first", suNone, 'D', 9, 0, 2, 'A', true},
      {"Shift+Tab on the first wraps to the last", suNone, 'A', 9, 2, 2, 'D', true},
      {"Shift+Tab moves back", suNone, 'D', 9, 2, 2, 'C', true},
      {"Tab without focus takes the first", suNone, '-', 9, 0, 2, 'A', true},
      {"Shift+Tab without focus takes the last", suNone, '-', 9, 2, 2, 'D', true},
      {"Right skips a control without the arrow bit", suNone, 'B', 39, 0, 1, 'D', true},
      {"Down moves like Right", suNone, 'A', 40, 0, 1, 'B', true},
      {"Left moves back over arrow stops", suNone, 'D', 37, 0, 1, 'B', true},
      {"Up wraps to the last arrow stop", suNone, 'A', 38, 0, 1, 'D', true},
      {"arrows with modifiers move too", suNone, 'A', 39, 8, 1, 'B', true},
      {"Right from a Tab-only control", suNone, 'C', 39, 0, 1, 'D', true},
      {"a hidden container hides its stops", suHideBox, 'A', 9, 0, 2, 'D', true},
      {"a disabled container hides its stops", suDisableBox, 'D', 9, 2, 2, 'A', true},
      {"nothing to focus: handled all the same", suDisableAll, 'A', 9, 0, 2, 'A', true},
      {"Ctrl+Tab is left alone", suNone, 'A', 9, 8, 2, 'A', false},
      {"Shift+Alt+Tab is left alone", suNone, 'A', 9, 6, 2, 'A', false},
      {"a Tab key-down is left alone", suNone, 'A', 9, 0, 1, 'A', false},
      {"an arrow key-up is left alone", suNone, 'A', 39, 0, 0, 'A', false},
      {"other keys are left alone", suNone, 'A', 13, 0, 1, 'A', false},
  };
  TProbeControl* A = AddStop(RootCtl.Get());
  TProbeControl* Box = Add(RootCtl.Get());
  TProbeControl* B = AddStop(Box);
  // With the Tab bit only, C is reached by Tab between B and D but skipped by the arrows: Right
  // from B lands on D, and Left from D lands on B.
  TProbeControl* C = AddStop(Box, 1);
  TProbeControl* D = AddStop(RootCtl.Get());
  auto ByName = [&](char N) -> TFrameControl* {
    switch (N) {
      case 'A': return A;
      case 'B': return B;
      case 'C': return C;
      case 'D': return D;
      default: return RootCtl.Get();
    }
  };
  for (const TCase& T : Cases) {
    SCOPED_TRACE(T.Name);
    // Visibility and enabled states are set in every round, to on as well as to off, so that no
    // case inherits the set-up of the one before it.
    Box->SetVisible(T.SetUp != suHideBox);
    for (TFrameControl* X : {static_cast<TFrameControl*>(A), static_cast<TFrameControl*>(D)})
      X->SetEnabled(T.SetUp != suDisableAll);
    // When all is disabled Box must be off too, or B and C would remain stops. Passing true
    // elsewhere returns Box to inheriting.
    Box->SetEnabled(T.SetUp != suDisableBox && T.SetUp != suDisableAll);
    // Both links are cleared because Box keeps its own active child. Without this, a case starting
    // from the root could run down a chain left by an earlier case.
    TFrameControl::SetActiveChild(RootCtl.Get(), nullptr);
    TFrameControl::SetActiveChild(Box, nullptr);
    if (T.From != '-') ByName(T.From)->SetFocus();
    else RootCtl->SetFocus();
    TRef<TKeyboardData> K = MakeKey(T.Key, T.Shift, T.Action);
    TFrameControl::DispatchKey(RootCtl.Get(), K.Get());
    EXPECT_EQ(K->Handled != 0, T.Handled);
    EXPECT_EQ(FocusEnd(), ByName(T.To == '-' ? 'R' : T.To));
    EXPECT_TRUE(FocusEnd()->Focused);
  }
}

TEST_F(ControlTree, TheFoundControlsOwnActiveChildIsClearedBeforeItTakesTheFocus) {
  TProbeControl* A = AddStop(RootCtl.Get());
  TProbeControl* Panel = AddStop(RootCtl.Get());
  TProbeControl* Inner = Add(Panel);
  // Panel remembers Inner before the focus ever gets there. Inner is not set as a tab stop, so if
  // the link were kept, focusing Panel would run down to a control that navigation did not choose.
  TFrameControl::SetActiveChild(Panel, Inner);
  A->SetFocus();
  TRef<TKeyboardData> K = MakeKey(9, 0, 2);
  TFrameControl::DispatchKey(RootCtl.Get(), K.Get());
  EXPECT_EQ(FocusEnd(), Panel);
  EXPECT_EQ(Panel->ActiveChild, nullptr);
  EXPECT_TRUE(Panel->Focused);
  EXPECT_FALSE(Inner->Focused);
}

TEST_F(ControlTree, HitTestingAndGeometry) {
  TProbeControl* A = Add(RootCtl.Get(), 20, 10);
  A->SetPosition(5, 7);
  // The screen position is the device origin plus the control's place plus the point: 100 + 5 + 1
  // = 106 and 200 + 7 + 2 = 209. ScreenToClient takes the same sums back.
  Dev->Origin = {100, 200};
  EXPECT_EQ(A->ClientToScreen(1, 2).X, 106);
  EXPECT_EQ(A->ClientToScreen(1, 2).Y, 209);
  EXPECT_EQ(A->ScreenToClient(106, 209).X, 1);
  EXPECT_EQ(A->ScreenToClient(106, 209).Y, 2);

  // Points are in the control's own coordinates: (0, 0) hits although A stands at (5, 7). The
  // right and bottom edges are outside, so with a size of 20 by 10 the last hit is (19, 9).
  // AcceptsWheel matters for wheel input only.
  struct TCase {
    int32_t X, Y;
    uint8_t Kind;
    bool AcceptsWheel;
    int32_t Hit;
  } Cases[] = {
      {0, 0, mkMove, true, 1},   {19, 9, mkDown, true, 1}, {20, 5, mkMove, true, 0}, {5, 10, mkMove, true, 0},
      {-1, 5, mkMove, true, 0},  {5, -1, mkMove, true, 0}, {3, 3, mkWheel, true, 1}, {3, 3, mkWheel, false, 0},
      {3, 3, mkMove, false, 1},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.X << "," << C.Y << " kind " << int(C.Kind));
    A->AcceptsWheel = C.AcceptsWheel;
    auto M = MakeRef<TMouseData>();
    M->Pos = {C.X, C.Y};
    M->Kind = C.Kind;
    EXPECT_EQ(A->HitTest(M.Get()), C.Hit);
  }

  TRect Extent{0, 0, 0, 0};
  A->GetPaintExtent(Extent);
  EXPECT_TRUE(DrawSameRect(Extent, TRect{0, 0, 20, 10}));
  // The extent is widened, not replaced: left -4 and bottom 30 come from the given rectangle, top
  // 0 and right 20 from the control.
  Extent = {-4, 2, 8, 30};
  A->GetPaintExtent(Extent);
  EXPECT_TRUE(DrawSameRect(Extent, TRect{-4, 0, 20, 30}));
}

TEST_F(ControlTree, WheelAcceptanceFollowsTheGlobalCounter) {
  TProbeControl* Outer = Add(RootCtl.Get());
  // The counter is read when a control is created. Lowering it around one construction affects
  // Inner alone: Outer, made earlier, keeps its value, and does not pass it on to Inner.
  --FrameControlWheelCounter;
  TProbeControl* Inner = Add(Outer);
  // The counter is global, so it must be put back by the same amount, or After and the controls of
  // later tests would refuse the wheel too.
  ++FrameControlWheelCounter;
  TProbeControl* After = Add(RootCtl.Get());
  EXPECT_EQ(Outer->AcceptsWheel, 1);
  EXPECT_EQ(Inner->AcceptsWheel, 0);
  EXPECT_EQ(After->AcceptsWheel, 1);
}

TEST_F(ControlTree, ScaleAndFontComeFromTheRootsStyles) {
  TStylesStore* Store = GetStylesStore(1);
  ASSERT_NE(Store, nullptr);
  // Against 96 dots per inch, 120 gives a factor of 1.25 and 144 a factor of 1.5. They differ so
  // that mixing up the two axes would show.
  Dev->DpiX = 120;
  Dev->DpiY = 144;
  RootCtl->Styles = MakeRef<TControlStyles>(Store, Dev.Get());
  TProbeControl* Box = Add(RootCtl.Get());
  TProbeControl* A = Add(Box);
  // The values are picked to land on halves: 2 * 1.25 = 2.5 gives 2, 6 * 1.25 = 7.5 gives 8, 3 *
  // 1.5 = 4.5 gives 4, and -2 * 1.25 = -2.5 gives -2. Rounding halves upwards would give 3 for the
  // first.
  struct TCase {
    int32_t V, X, Y;
  } Cases[] = {{2, 2, 3}, {6, 8, 9}, {1, 1, 2}, {3, 4, 4}, {10, 12, 15}, {-2, -2, -3}, {0, 0, 0}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.V);
    EXPECT_EQ(A->ScaleX(C.V), C.X) << "x 1.25, halves to even";
    EXPECT_EQ(A->ScaleY(C.V), C.Y) << "x 1.5, halves to even";
  }
  TFontParams F;
  A->GetFont(F);
  EXPECT_TRUE(FontParamsSameFont(F, RootCtl->Styles->Font));
  EXPECT_EQ(RootCtl->GetControlStyles(), A->GetControlStyles());

  // Without styles a value stays as it is.
  RootCtl->Styles = nullptr;
  EXPECT_EQ(A->ScaleX(7), 7);
}

TEST_F(ControlTree, StyleChangesStopWhereAControlSaysSo) {
  struct TStyleProbe : TFrameControl {
    using TFrameControl::TFrameControl;
    void ParentStyleChanged(bool& Continue) override {
      ++Calls;
      // Clearing Continue keeps the notification from this control's children only; the control
      // itself has been called, and its siblings are still visited.
      Continue = !Stop;
    }
    int32_t Calls = 0;
    bool Stop = false;
  };
  auto* Box = new TStyleProbe(RootCtl->CreateChildFrame());
  auto* Inner = new TStyleProbe(Box->CreateChildFrame());
  auto* Stopper = new TStyleProbe(RootCtl->CreateChildFrame());
  auto* Hidden = new TStyleProbe(Stopper->CreateChildFrame());
  Stopper->Stop = true;
  TFrameControl::NotifyStyleChanged(RootCtl.Get());
  EXPECT_EQ(Box->Calls, 1);
  EXPECT_EQ(Inner->Calls, 1);
  EXPECT_EQ(Stopper->Calls, 1);
  EXPECT_EQ(Hidden->Calls, 0);
}

TEST_F(ControlTree, NamesAndTags) {
  TProbeControl* A = Add(RootCtl.Get());
  A->SetName(u"btnÖk");
  // The name is stored as UTF-8, where Ö takes the two bytes C3 96, and GetName converts it back
  // to UTF-16.
  EXPECT_EQ(A->Name.View(), "btn\xC3\x96k");
  EXPECT_EQ(A->GetName(), u"btnÖk");

  struct TTagA : TRefObject {
    int32_t* Released = nullptr;
    // Counts the disposal through a pointer to the test's own variable, because the tag is gone by
    // the time the count is read. A null pointer means nobody is counting.
    void Dispose() override {
      if (Released) ++*Released;
      TRefObject::Dispose();
    }
  };
  struct TTagB : TTagA {};
  EXPECT_EQ(A->FindTag<TTagA>(), nullptr);
  int32_t Released = 0;
  auto* B = new TTagB;
  B->Released = &Released;
  // The test does not release the tag itself, so the list's reference is the one that keeps it
  // alive, and freeing the control must dispose of it exactly once.
  A->GetTagList()->Add(B);
  EXPECT_EQ(A->FindTag<TTagA>(), B) << "found by a base class";
  EXPECT_EQ(A->FindTag<TTagB>(), B);
  A->Free();
  EXPECT_EQ(Released, 1) << "the tag list gives its tags back with the control";
}

}  // namespace frame_controls_test
