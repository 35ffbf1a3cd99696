/*
 * Drives the frame tree with handlers and a device that record what reaches them, and checks what
 * each step leaves behind. A test hangs handlers on frames below Root, and a change to a frame
 * marks it dirty and asks Dev for an update pass. Pass then runs that update and collects the
 * repaint rectangles in Dev->Rects, which PaintDirty turns into a real paint into a memory bitmap.
 * Painting therefore has to follow the Pass whose rectangles it uses. Mouse, wheel and update
 * requests go straight to Dev, and the mouse tests run a Pass first.
 */
#include "controls/DrawFrames.h"

#include <gtest/gtest.h>

#include "../appframe/DrawFixtures.h"
#include "FrameFixtures.h"
#include "support/AssertText.h"

namespace draw_frames_test {

using framefix::TRecDevice;
using framefix::TRecHandler;

// Looks for one exact rectangle and ignores the others, so extra repaints pass unnoticed and a
// larger rectangle that covers R does not count. A test that cares about extras checks the size of
// Rects as well.
bool HasRect(const std::vector<TRect>& Rects, const TRect& R) {
  for (const TRect& X : Rects)
    if (DrawSameRect(X, R)) return true;
  return false;
}

// The members are initialised in the order they are declared, and the order matters: the controls
// are started before the device exists, Root is created on Dev, and Surface is built on Drawer.
// Reordering them would use members before they are set.
class FrameTree : public testing::Test {
 protected:
  // Lets go of the tree while Handlers still keeps the attached handlers alive, then of the
  // handlers, and frees the deferred ones last. Dev is a member and so outlives all three steps.
  void TearDown() override {
    Root = nullptr;
    Handlers.clear();
    FreeDeferredHandlers();
  }
  // A handler on a new last child of Parent at (X, Y).
  TRecHandler* Attach(TDrawFrame* Parent, int32_t X, int32_t Y, TRect Extent) {
    TDrawFrame* F = TDrawFrame::InsertChild(Parent, Parent->ChildCount);
    F->SetPosition(X, Y);
    auto H = MakeRef<TRecHandler>(Extent);
    H->SetFrame(F);
    // Keeps the handler alive after the local reference ends, so the raw pointer handed back stays
    // valid until TearDown.
    Handlers.push_back(H);
    return H.Get();
  }
  // Rects is emptied first, so afterwards it holds what this one pass recorded. The area is the
  // same 400 x 400 that Surface has as its target.
  void Pass() {
    Dev->Rects.clear();
    TDrawFrame::UpdatePass(Root.Get(), {0, 0}, {0, 0, 400, 400});
  }
  // A paint pass over the area invalidated by the last update pass.
  void PaintDirty() {
    const TRect Dirty = Dev->Dirty();
    // The callback receives nothing but the surface, so the area to paint travels through this
    // member.
    Painted = Dirty;
    Surface->PaintCallback = MakeMethod<&FrameTree::PaintCallback>(this);
    Surface->Render(Dirty);
  }
  void PaintCallback(TDevDrawSurface* S) {
    // A non-zero offset tells a paint that puts the offset back from one that resets it to zero.
    S->Offset = {3, 4};
    TDrawFrame::PaintTree(S, Root.Get(), {0, 0}, Painted);
    OffsetAfterPaint = S->Offset;
  }
  // Starts at zero, so it reads {3, 4} only if PaintTree came back to the callback with the offset
  // restored.
  TPoint OffsetAfterPaint{0, 0};

  bool Started = framefix::StartControls();
  TRef<TRecDevice> Dev = MakeRef<TRecDevice>();
  std::vector<TRef<TRecHandler>> Handlers;
  TRef<TDrawFrame> Root = TDrawFrame::CreateRoot(Dev.Get());
  drawfix::TMemDevDrawer* Drawer = new drawfix::TMemDevDrawer;
  TRef<TDevDrawSurface> Surface = [this] {
    auto S = MakeRef<TDevDrawSurface>(Drawer);
    S->SetTarget(0, {0, 0, 400, 400});
    return S;
  }();
  TRect Painted{0, 0, 0, 0};
};

TEST_F(FrameTree, MovingRepaintsOldAndNewAreasOnlyAfterTheFrameWasUpdated) {
  TRecHandler* H = Attach(Root.Get(), 10, 10, {0, 0, 20, 20});
  // Drops whatever Attach caused, so the next check sees the effect of SetPosition alone.
  Dev->Rects.clear();
  H->Frame->SetPosition(30, 30);
  EXPECT_TRUE(Dev->Rects.empty()) << "never through an update pass: nothing to repaint yet";
  Pass();
  EXPECT_EQ(Dev->Rects.size(), 1u);
  EXPECT_TRUE(HasRect(Dev->Rects, {30, 30, 50, 50}));

  // Counts are compared with a baseline because attaching and the first move may already have
  // asked for passes.
  const int32_t Requests = Dev->PassRequests;
  Dev->Rects.clear();
  H->Frame->SetPosition(100, 120);
  EXPECT_EQ(Dev->PassRequests, Requests + 1) << "the move asks for an update pass";
  EXPECT_TRUE(Dev->Rects.empty());
  Pass();
  EXPECT_TRUE(HasRect(Dev->Rects, {30, 30, 50, 50})) << "old area";
  EXPECT_TRUE(HasRect(Dev->Rects, {100, 120, 120, 140})) << "new area";
  // The count runs from the handler's creation: the first pass asked once, and the pass after the
  // move used that answer again.
  EXPECT_EQ(H->ExtentQueries, 1) << "a move does not ask for the extent again";
  EXPECT_EQ(H->Frame->Flags & dfPassClearMask, 0);
}

// Marking a frame dirty asks the device for an update pass once: while the way to the root
// is dirty, further marks stop at the first dirty frame and ask nothing.
TEST_F(FrameTree, ADirtyTreeAsksForOneUpdatePass) {
  // P has no handler of its own. It gives A and B a shared way to the root, so a mark on A also
  // stops a later mark on B.
  TDrawFrame* P = TDrawFrame::InsertChild(Root.Get(), 0);
  TRecHandler* A = Attach(P, 0, 0, {0, 0, 10, 10});
  TRecHandler* B = Attach(P, 20, 0, {0, 0, 10, 10});
  Pass();
  const int32_t Requests = Dev->PassRequests;
  A->Frame->SetPosition(5, 5);
  EXPECT_EQ(Dev->PassRequests, Requests + 1);
  // Three kinds of repeat follow: the same frame again, a sibling below the dirty parent, and an
  // explicit Invalidate.
  A->Frame->SetPosition(6, 6);
  B->Frame->SetPosition(30, 0);
  B->Frame->Invalidate();
  EXPECT_EQ(Dev->PassRequests, Requests + 1) << "already dirty";
  Pass();
  B->Frame->SetPosition(40, 0);
  EXPECT_EQ(Dev->PassRequests, Requests + 2) << "clean again after the pass";
}

TEST_F(FrameTree, AChildMovedOutOfItsClippingParentIsHiddenAndShownAgain) {
  TDrawFrame* P = TDrawFrame::InsertChild(Root.Get(), 0);
  // The clip is in P's coordinates, and P lies at the origin, so the numbers below are root
  // coordinates too.
  P->SetClipRect({0, 0, 50, 50}, true);
  TRecHandler* H = Attach(P, 10, 10, {0, 0, 20, 20});
  Pass();
  PaintDirty();
  EXPECT_EQ(H->ShownCalls, std::vector<bool>{true});
  EXPECT_EQ(H->Paints, 1);

  H->Frame->SetPosition(200, 200);
  Pass();
  // ShownCalls logs each notification in order, so comparing the whole list also catches a
  // repeated or missing one.
  EXPECT_EQ(H->ShownCalls, (std::vector<bool>{true, false}));
  EXPECT_TRUE(HasRect(Dev->Rects, {10, 10, 30, 30}));
  PaintDirty();
  EXPECT_EQ(H->Paints, 1) << "hidden: not painted";
  // A pass with nothing changed must not report the hidden state a second time.
  Pass();
  EXPECT_EQ(H->ShownCalls.size(), 2u) << "ShownChanged(false) once";

  H->Frame->SetPosition(20, 20);
  Pass();
  EXPECT_EQ(H->ShownCalls, (std::vector<bool>{true, false, true}));
  PaintDirty();
  EXPECT_EQ(H->Paints, 2);
  // Partly out: shown, and only the visible part is repainted.
  H->Frame->SetPosition(40, 40);
  Pass();
  // The 20 x 20 extent at (40, 40) would reach 60, and the parent's clip cuts it at 50.
  EXPECT_TRUE(HasRect(Dev->Rects, {40, 40, 50, 50}));
  EXPECT_NE(H->Frame->Flags & dfPartlyClipped, 0);
}

TEST_F(FrameTree, OneInvalidatedLeafIsAskedAndPaintedAlone) {
  TDrawFrame* P = TDrawFrame::InsertChild(Root.Get(), 0);
  TRecHandler* A = Attach(P, 0, 0, {0, 0, 10, 10});
  TRecHandler* B = Attach(P, 100, 0, {0, 0, 10, 10});
  TRecHandler* C = Attach(P, 200, 0, {0, 0, 10, 10});
  Pass();
  PaintDirty();
  // The pointers are compared, not the rectangles: no frame here narrows the clip, so P and its
  // children hold the very same clip object.
  EXPECT_EQ(A->Frame->ClipRef, B->Frame->ClipRef) << "siblings share one clip";
  EXPECT_EQ(B->Frame->ClipRef, C->Frame->ClipRef);
  EXPECT_EQ(P->ClipRef, A->Frame->ClipRef);
  EXPECT_EQ(A->Paints + B->Paints + C->Paints, 3);

  B->Colour = 0xFF0000FF;
  // Invalidating through the handler makes the next pass ask for the extent again, unlike a move.
  // B goes from one query to two while its siblings stay at one.
  B->Invalidate();
  Pass();
  EXPECT_EQ(A->ExtentQueries, 1);
  EXPECT_EQ(B->ExtentQueries, 2);
  EXPECT_EQ(C->ExtentQueries, 1);
  PaintDirty();
  EXPECT_EQ(A->Paints, 1);
  EXPECT_EQ(B->Paints, 2);
  EXPECT_EQ(C->Paints, 1);
  // B covers x 100 to 110 and y 0 to 10, so (105, 5) is its middle. The low byte of 0xFF0000FF is
  // 255.
  EXPECT_EQ(drawfix::Bytes3At(*Drawer->BackBuffer(), 105, 5).B0, 255) << "the leaf's new colour was drawn";
}

TEST_F(FrameTree, ACaptureFollowsTheButtonOutsideAndEndsWithOneRelease) {
  TRecHandler* A = Attach(Root.Get(), 10, 10, {0, 0, 20, 20});
  Pass();
  Dev->RouteMouse(Root.Get(), {15, 15}, {15, 15}, msLeftHeld, mkDown, mbLeft, true);
  // Far outside both A and the 400 x 400 area, yet A still gets the move because its press
  // captured the mouse. The position is relative to A: 500 - 10 = 490.
  Dev->RouteMouse(Root.Get(), {500, 500}, {500, 500}, msLeftHeld, mkMove, 0, false);
  Dev->RouteMouse(Root.Get(), {520, 510}, {520, 510}, 0, mkUp, mbLeft, false);
  ASSERT_EQ(A->Events.size(), 3u);
  EXPECT_EQ(A->Events[0].Kind, mkDown);
  EXPECT_EQ(A->Events[1].Kind, mkMove);
  EXPECT_EQ(A->Events[1].Pos.X, 490) << "frame coordinates";
  EXPECT_EQ(A->Events[2].Kind, mkUp);
  EXPECT_EQ(A->Events[2].Button, mbLeft);
  // The release happened away from A, so the end of the capture is also the moment A learns the
  // mouse has left.
  EXPECT_EQ(A->Leaves, 1);
  EXPECT_EQ(Dev->Mouse->Captured, 0);
}

TEST_F(FrameTree, ALostReleaseIsDeliveredBeforeTheNextEvent) {
  TRecHandler* A = Attach(Root.Get(), 10, 10, {0, 0, 20, 20});
  Pass();
  Dev->RouteMouse(Root.Get(), {15, 15}, {15, 15}, msLeftHeld, mkDown, mbLeft, true);
  // The move reports no held button while the left one is still captured, which reveals that the
  // release was missed.
  Dev->RouteMouse(Root.Get(), {16, 15}, {16, 15}, 0, mkMove, 0, true);
  // Two events, not three: A gets the missing release, but the move that revealed it is not
  // delivered as well.
  ASSERT_EQ(A->Events.size(), 2u);
  EXPECT_EQ(A->Events[1].Kind, mkUp);
  EXPECT_EQ(A->Events[1].Button, mbLeft);
  Dev->RouteMouse(Root.Get(), {17, 15}, {17, 15}, 0, mkMove, 0, true);
  ASSERT_EQ(A->Events.size(), 3u);
  EXPECT_EQ(A->Events[2].Kind, mkMove);
}

TEST_F(FrameTree, APressOnEmptySpaceCapturesWithoutTarget) {
  TRecHandler* A = Attach(Root.Get(), 10, 10, {0, 0, 20, 20});
  Pass();
  Dev->RouteMouse(Root.Get(), {100, 100}, {100, 100}, msLeftHeld, mkDown, mbLeft, true);
  // The mouse is over A now, but the press began on empty space and holds the capture, so A hears
  // nothing while the button is down.
  Dev->RouteMouse(Root.Get(), {15, 15}, {15, 15}, msLeftHeld, mkMove, 0, true);
  Dev->RouteMouse(Root.Get(), {16, 15}, {16, 15}, msLeftHeld, mkMove, 0, true);
  EXPECT_TRUE(A->Events.empty());
  // A is told of a move, not of the release, because the press was not its own.
  Dev->RouteMouse(Root.Get(), {16, 16}, {16, 16}, 0, mkUp, mbLeft, true);
  ASSERT_EQ(A->Events.size(), 1u);
  EXPECT_EQ(A->Events[0].Kind, mkMove) << "after the release the frame under the mouse hovers";
}

TEST_F(FrameTree, AWheelRefusedByAFrameReachesItsParentAndItsClaimComesBack) {
  TRecHandler* P = Attach(Root.Get(), 0, 0, {0, 0, 100, 100});
  TRecHandler* C = Attach(P->Frame, 10, 10, {0, 0, 20, 20});
  C->RefuseWheel = true;
  P->OnMouse = [P](TMouseData* M) {
    if (M->Kind == mkWheel) ClaimOwnerSlot(M->WheelInfo.Owner, P);
  };
  Pass();
  // RouteWheel takes no position, so this move first places the mouse over C. C takes the move,
  // which is why P later has the wheel as its single event.
  Dev->RouteMove(Root.Get(), {15, 15}, {15, 15}, true);
  ASSERT_EQ(C->Events.size(), 1u);
  TWheelRecord W = MakeWheelRecord(1, 0, nullptr);
  Dev->RouteWheel(Root.Get(), 8, W);
  ASSERT_EQ(P->Events.size(), 1u);
  EXPECT_EQ(P->Events[0].Kind, mkWheel);
  // The point is translated for the frame that receives it: 15 in P, where C would have seen 5.
  EXPECT_EQ(P->Events[0].Pos.X, 15);
  EXPECT_EQ(W.Owner, P) << "the claim is passed back";
  EXPECT_EQ(Dev->Mouse->Shift & 15, 8);
}

// The handler is created with new and kept in no reference, so Free inside its own mouse callback
// lets go of it while the router is still working with it.
TEST_F(FrameTree, AHandlerThatDestroysItselfInsideMouseInputKeepsItsMemoryUntilTheLockEnds) {
  TDrawFrame* F = TDrawFrame::InsertChild(Root.Get(), 0);
  auto* H = new TRecHandler({0, 0, 20, 20});
  H->SetFrame(F);
  H->OnMouse = [H](TMouseData*) { H->Free(); };
  Pass();
  // The lock is what keeps H readable below. After EndFrameLock the pointer must not be used.
  BeginFrameLock();
  Dev->RouteMouse(Root.Get(), {5, 5}, {5, 5}, msLeftHeld, mkDown, mbLeft, true);
  // Still readable (ASan would report a use after free otherwise).
  EXPECT_EQ(H->Queued, 1);
  EXPECT_EQ(H->Frame, nullptr);
  // Freeing the handler takes its frame out of the tree too, unlike SetFrame(nullptr), which
  // leaves the frame with its parent.
  EXPECT_EQ(Root->ChildCount, 0);
  EXPECT_EQ(Dev->MouseTarget, nullptr);
  // The release arrives when its target is gone, and routing it must not reach the freed handler.
  Dev->RouteMouse(Root.Get(), {6, 5}, {6, 5}, 0, mkUp, mbLeft, true);
  EndFrameLock();
  EXPECT_EQ(FrameLockCount(), 0);
}

TEST_F(FrameTree, InsertionRemovalAndTheAssertionsOfTheTree) {
  TDrawFrame* A = TDrawFrame::InsertChild(Root.Get(), 0);
  TDrawFrame* B = TDrawFrame::InsertChild(Root.Get(), Root->ChildCount);
  EXPECT_EQ(B->Index, 1) << "Index = ChildCount appends";
  // With two children, 0 to 2 are valid positions. Others give nullptr and leave the tree alone.
  EXPECT_EQ(TDrawFrame::InsertChild(Root.Get(), 3), nullptr);
  EXPECT_EQ(TDrawFrame::InsertChild(Root.Get(), -1), nullptr);
  TDrawFrame* C = TDrawFrame::InsertBefore(Root.Get(), B);
  EXPECT_EQ(C->Index, 1);
  EXPECT_EQ(B->Index, 2);
  TDrawFrame* D = TDrawFrame::InsertAfter(Root.Get(), nullptr);
  TDrawFrame* E = TDrawFrame::InsertAfter(Root.Get(), A);
  // A null sibling appended D at 3, and E, placed right after A, then moved it to 4. The order is
  // now A, E, C, B, D.
  EXPECT_EQ(D->Index, 4);
  EXPECT_EQ(E->Index, 1);
  EXPECT_EQ(Root->Children.size(), 8u) << "capacity 4, then doubled";
  // Removal closes the gap, so C drops from 2 to 1 and B from 3 to 2. The removed frame belongs to
  // the caller, who frees it below.
  TDrawFrame* Removed = TDrawFrame::RemoveChildAt(Root.Get(), 1);
  EXPECT_EQ(Removed, E);
  EXPECT_EQ(C->Index, 1);
  E->Free();

  auto H1 = MakeRef<TRecHandler>();
  auto H2 = MakeRef<TRecHandler>();
  H1->SetFrame(A);
  EXPECT_EQ(AssertTextOf([&] { H2->SetFrame(A); }), u"TFrameHandler.SetFrame: the frame has a handler");
  H1->SetFrame(nullptr);
  // B really sits at 2. The wrong value trips the check in UnlinkFromParent, and it is put back
  // afterwards so that teardown finds a consistent tree.
  B->Index = 0;
  EXPECT_EQ(AssertTextOf([&] { B->UnlinkFromParent(); }), u"TDrawFrame.fIndex mismatch");
  B->Index = 2;
  EXPECT_EQ(AssertTextOf([] { EndFrameLock(); }), u"EndFrameLock: the frame lock is not held");
  // A new clip has no counted reference, so a first release already goes below zero. The assertion
  // stops it before the clip is freed, hence the delete.
  auto* Clip = new TClipRef({0, 0, 1, 1});
  EXPECT_EQ(AssertTextOf([&] { ClipRefRelease(Clip); }), u"TClipRef released below zero");
  delete Clip;
}

TEST_F(FrameTree, UpdatesRunOncePerPassAndOneFailureStopsNoOther) {
  TRecHandler* A = Attach(Root.Get(), 0, 0, {0, 0, 10, 10});
  TRecHandler* B = Attach(Root.Get(), 20, 0, {0, 0, 10, 10});
  TRecHandler* C = Attach(Root.Get(), 40, 0, {0, 0, 10, 10});
  A->OnUpdate = [] { throw std::runtime_error("update failed"); };
  B->OnUpdate = [C] { C->RequestUpdate(); };
  EXPECT_TRUE(A->RequestUpdate());
  EXPECT_TRUE(B->RequestUpdate());
  EXPECT_TRUE(A->RequestUpdate()) << "twice keeps one entry";
  // Three requests, one report: the device is told when work starts to wait, not once per handler.
  EXPECT_EQ(Dev->Pending, std::vector<bool>{true});
  Dev->ProcessUpdates();
  EXPECT_EQ(A->Updates, 1);
  EXPECT_EQ(B->Updates, 1) << "after the one that threw";
  EXPECT_EQ(C->Updates, 0) << "registered during the pass: the next one";
  // Still one entry, because C registered during the pass and so there was work waiting
  // throughout. The false comes when a pass ends with nothing left.
  EXPECT_EQ(Dev->Pending, std::vector<bool>{true});
  Dev->ProcessUpdates();
  EXPECT_EQ(C->Updates, 1);
  EXPECT_EQ(Dev->Pending, (std::vector<bool>{true, false}));

  // A removed registration leaves an empty slot; a corrupt slot fails its assertion.
  A->RequestUpdate();
  B->RequestUpdate();
  A->SetFrame(nullptr);
  // Two handlers have registered since the last pass, so slot 5 cannot be B's.
  B->UpdateSlot = 5;
  EXPECT_EQ(AssertTextOf([&] { Dev->ProcessUpdates(); }), u"TFrameDevice.ProcessUpdates: update slot mismatch");
}

TEST_F(FrameTree, HidingClipsPositionsAndAFailingPaint) {
  TDrawFrame* P = TDrawFrame::InsertChild(Root.Get(), 0);
  P->SetPosition(5, 6);
  TRecHandler* A = Attach(P, 10, 10, {0, 0, 20, 20});
  TRecHandler* B = Attach(P, 50, 10, {0, 0, 20, 20});
  Dev->Origin = {100, 200};
  const TPoint D = TDrawFrame::ToDevice(A->Frame, {1, 2});
  // The device origin, P, A and the point add up: 100 + 5 + 10 + 1 = 116, and 200 + 6 + 10 + 2 =
  // 218.
  EXPECT_EQ(D.X, 116);
  EXPECT_EQ(D.Y, 218);
  Pass();
  // 5 + 10, counted from the root without the device origin.
  EXPECT_EQ(A->Frame->ShownOrigin.X, 15);

  // Hiding the parent hides both children and repaints their areas.
  P->SetVisible(false);
  Pass();
  EXPECT_EQ(A->ShownCalls, (std::vector<bool>{true, false}));
  EXPECT_EQ(B->ShownCalls, (std::vector<bool>{true, false}));
  EXPECT_TRUE(HasRect(Dev->Rects, {15, 16, 35, 36}));
  EXPECT_EQ(A->Frame->ClipRef, nullptr);
  P->SetVisible(true);
  Pass();
  EXPECT_EQ(A->ShownCalls.back(), true);

  // A clip on the parent that cuts B off; clipping switched off again shows it.
  P->SetClipRect({0, 0, 40, 40}, true);
  Pass();
  // B starts at x 50 in P, beyond the clip's edge at 40, while A ends at 30 and stays shown.
  EXPECT_EQ(B->ShownCalls.back(), false);
  EXPECT_NE(A->Frame->ClipRef, Root->ClipRef) << "the clipping parent narrowed the clip";
  P->SetClipping(false);
  Pass();
  EXPECT_EQ(B->ShownCalls.back(), true);
  EXPECT_EQ(A->Frame->ClipRef, Root->ClipRef);

  // A handler that throws while painting ends the pass; the surface is left as it was.
  A->Frame->Invalidate();
  Pass();
  struct TThrowing : TRecHandler {
    void Paint(TDrawSurface* S) override {
      TRecHandler::Paint(S);
      throw std::runtime_error("paint failed");
    }
  };
  auto T = MakeRef<TThrowing>();
  T->Extent = {0, 0, 400, 400};
  // Index 0 puts T before P, so T is painted first and its failure comes before A is reached. Its
  // extent covers the whole surface.
  T->SetFrame(TDrawFrame::InsertChild(Root.Get(), 0));
  Pass();
  const int32_t APaints = A->Paints;
  PaintDirty();
  EXPECT_EQ(T->Paints, 1);
  EXPECT_EQ(A->Paints, APaints) << "the pass ended at the failure";
  EXPECT_EQ(OffsetAfterPaint.X, 3) << "the surface's origin was put back";
  EXPECT_EQ(OffsetAfterPaint.Y, 4);
  T = nullptr;
}

TEST_F(FrameTree, ModifierChangesAndRechecksRouteAMoveAtTheLastPosition) {
  TRecHandler* A = Attach(Root.Get(), 10, 10, {0, 0, 20, 20});
  Pass();
  // The two points differ by 100 so that the stored screen position can be told from the root
  // position.
  Dev->RouteMove(Root.Get(), {15, 15}, {115, 115}, true);
  EXPECT_TRUE(Dev->SetModifierState(8, true));
  // Setting a modifier that is already set reports no change. The two calls and the recheck
  // together add a single event to A.
  EXPECT_FALSE(Dev->SetModifierState(8, true));
  TDrawFrame::RecheckMouse(A->Frame);
  ASSERT_EQ(A->Events.size(), 2u);
  EXPECT_EQ(A->Events[1].Kind, mkMove);
  EXPECT_EQ(Dev->Mouse->Shift, 8);
  EXPECT_EQ(Dev->Mouse->ScreenPos.X, 115);
  // The tree changed under the still mouse: the frame moved away, the recheck leaves it.
  A->Frame->SetPosition(200, 200);
  Pass();
  // The stored point (15, 15) now hits no frame, so the recheck gives A a leave and clears the
  // target.
  Dev->RecheckMouse(Root.Get());
  EXPECT_EQ(A->Leaves, 1);
  EXPECT_EQ(Dev->MouseTarget, nullptr);
}

TEST_F(FrameTree, AnUpdateRegistrationFollowsTheHandlerToAnotherDevice) {
  TRecHandler* H = Attach(Root.Get(), 0, 0, {0, 0, 10, 10});
  TDrawFrame* Old = H->Frame;
  auto Dev2 = MakeRef<TRecDevice>();
  TRef<TDrawFrame> Root2 = TDrawFrame::CreateRoot(Dev2.Get());
  EXPECT_TRUE(H->RequestUpdate());
  // A handler may change frames without detaching first. The old frame loses its handler, and the
  // waiting update moves to the new device.
  H->SetFrame(TDrawFrame::InsertChild(Root2.Get(), 0));
  EXPECT_EQ(Old->Handler, nullptr);
  EXPECT_EQ(Dev2->Pending, std::vector<bool>{true});
  Dev->ProcessUpdates();
  EXPECT_EQ(H->Updates, 0) << "no longer registered with the old device";
  Dev2->ProcessUpdates();
  EXPECT_EQ(H->Updates, 1);
  // Detached, the handler cannot register; its old frame stays with its parent.
  H->SetFrame(nullptr);
  EXPECT_FALSE(H->RequestUpdate());
  EXPECT_EQ(Root->ChildCount, 1);
  Root2 = nullptr;
}

}  // namespace draw_frames_test
