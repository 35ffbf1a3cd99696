/*
 * Keeps a tree of positioned, optionally clipping frames on a device: changes set flags that climb
 * to the root, an update pass turns them into invalidated rectangles, and a paint pass draws the
 * handlers. The update pass records origin, extent and clip in the frames, and the next one
 * compares against them to find what moved and which old area to invalidate. The device holds one
 * mouse record, one mouse target and a list of handlers waiting for ProcessUpdate. Torn-down
 * handlers sit in a global queue until the outermost EndFrameLock, so calls that may destroy a
 * running handler belong inside a frame lock.
 */
#include "controls/DrawFrames.h"

#include <utility>

#include "foundation/Assert.h"
#include "foundation/Swallowed.h"

namespace {

// Depth of the nested BeginFrameLock calls; a plain counter, so one thread only.
int32_t GFrameLock = 0;
// Handlers torn down whose memory waits for the end of the frame lock.
TFrameHandlerArray* GDeferredHandlers = nullptr;

// Queues H whether or not the lock is held: without one it waits for the next outermost
// EndFrameLock or a direct FreeDeferredHandlers.
void QueueDeferredHandler(TFrameHandler* H) {
  if (!GDeferredHandlers) GDeferredHandlers = new TFrameHandlerArray;
  TFrameHandlerArray& Q = *GDeferredHandlers;
  if (Q.size() == Q.capacity()) Q.reserve(Q.empty() ? 64 : Q.capacity() * 2);
  Q.push_back(H);
}

bool SamePoint(TPoint A, TPoint B) { return A.X == B.X && A.Y == B.Y; }

// The shift bit that says Button is held; 0 for a button without one.
uint8_t HeldBitOfButton(int32_t Button) {
  switch (Button) {
    case mbLeft: return msLeftHeld;
    case mbRight: return msRightHeld;
    case mbMiddle: return msMiddleHeld;
    default: return 0;
  }
}

}  // namespace

// ---- frames ----

TRef<TDrawFrame> TDrawFrame::CreateRoot(TFrameDevice* Device) {
  TRef<TDrawFrame> F = MakeRef<TDrawFrame>();
  F->Device = Device;
  F->Flags = dfVisible;
  return F;
}

// Children is a slot array of which the first ChildCount entries are in use, so its size (4, 8,
// 16...) is the room, not the count. The new frame is not marked dirty here; attaching a handler
// does that through Invalidate.
TDrawFrame* TDrawFrame::InsertChild(TDrawFrame* Parent, int32_t Index) {
  if (!Parent || Index < 0 || Index > Parent->ChildCount) return nullptr;
  TDrawFrameArray& A = Parent->Children;
  if (Parent->ChildCount == static_cast<int32_t>(A.size())) A.resize(A.empty() ? 4 : A.size() * 2, nullptr);
  VYK_ASSERT(Parent->ChildCount < static_cast<int32_t>(A.size()), "TDrawFrame: no room for a child");
  // Runs from the end so that no pointer is overwritten before it is copied: inserting at 1 among
  // three children moves 2 to 3, then 1 to 2, and each moved frame's Index follows.
  for (int32_t I = Parent->ChildCount; I > Index; --I) {
    A[I] = A[I - 1];
    A[I]->Index = I;
  }
  auto* F = new TDrawFrame;
  F->Device = Parent->Device;
  F->Parent = Parent;
  F->Index = Index;
  F->Flags = dfVisible;
  A[Index] = F;
  ++Parent->ChildCount;
  return F;
}

// A null Sibling, or one of another parent, puts the frame last.
TDrawFrame* TDrawFrame::InsertAfter(TDrawFrame* Parent, TDrawFrame* Sibling) {
  if (!Parent) return nullptr;
  if (!Sibling || Sibling->Parent != Parent) return InsertChild(Parent, Parent->ChildCount);
  return InsertChild(Parent, Sibling->Index + 1);
}

// A null Sibling, or one of another parent, puts the frame first.
TDrawFrame* TDrawFrame::InsertBefore(TDrawFrame* Parent, TDrawFrame* Sibling) {
  if (!Parent) return nullptr;
  if (!Sibling || Sibling->Parent != Parent) return InsertChild(Parent, 0);
  return InsertChild(Parent, Sibling->Index);
}

// Closes the gap and hands the frame back alive, with its Device and shown state intact; nothing
// is invalidated or freed, which is left to the caller.
TDrawFrame* TDrawFrame::RemoveChildAt(TDrawFrame* Parent, int32_t Index) {
  if (!Parent || Index < 0 || Index >= Parent->ChildCount) return nullptr;
  TDrawFrameArray& A = Parent->Children;
  TDrawFrame* F = A[Index];
  for (int32_t I = Index; I + 1 < Parent->ChildCount; ++I) {
    A[I] = A[I + 1];
    A[I]->Index = I;
  }
  A[--Parent->ChildCount] = nullptr;
  F->Parent = nullptr;
  return F;
}

void TDrawFrame::UnlinkFromParent() {
  if (!Parent) return;
  // A stale Index would take out a different frame, so the slot is checked before anything is
  // removed.
  const bool Matches = Index >= 0 && Index < Parent->ChildCount && Parent->Children[Index] == this;
  VYK_ASSERT(Matches, "TDrawFrame.fIndex mismatch");
  RemoveChildAt(Parent, Index);
}

void TDrawFrame::Dispose() {
  if (Device && Device->MouseTarget == this) Device->MouseTarget = nullptr;
  try {
    UnlinkFromParent();
  } catch (...) {
    Parent = nullptr;
    // The rest of the teardown still runs, so the children do not leak.
    ReportSwallowedException("TDrawFrame.Dispose");
  }
  // The handler goes while Device and ClipRef are still set, as RemoveUpdate and
  // InvalidateShownArea need them. It is detached, not released, and gets no ShownChanged call.
  if (Handler) {
    if (Device) Device->RemoveUpdate(Handler);
    InvalidateShownArea(this);
    Handler->Frame = nullptr;
    Handler = nullptr;
    ShownRect = {0, 0, 0, 0};
  }
  Device = nullptr;
  Flags = 0;
  ClipRefReplace(ClipRef, nullptr);
  DestroyChildren(this);
  TRefObject::Dispose();
}

// Empties F's list before touching a child, so handlers that react to the teardown see a parent
// without children.
void TDrawFrame::DestroyChildren(TDrawFrame* F) {
  TDrawFrameArray Kids(F->Children.begin(), F->Children.begin() + F->ChildCount);
  F->Children.clear();
  F->ChildCount = 0;
  for (TDrawFrame* C : Kids) {
    // Must precede the clearing of C->Device: SetFrame uses it to invalidate the shown area and to
    // take the handler off the update list.
    if (C->Handler) C->Handler->SetFrame(nullptr);
    DestroyChildren(C);
    // A child may be the mouse target: the device must not keep it once it is gone.
    if (C->Device && C->Device->MouseTarget == C) C->Device->MouseTarget = nullptr;
    C->Device = nullptr;
    // With Parent cleared, the child's Dispose skips UnlinkFromParent, whose check would fail now
    // that the list is empty.
    C->Parent = nullptr;
    C->Free();
  }
}

void TDrawFrame::SetPosition(int32_t NewX, int32_t NewY) {
  if (X == NewX && Y == NewY) return;
  // BeforeMove runs while X and Y still hold the old position, Moved once the new one is in place.
  if (Handler) Handler->BeforeMove(NewX, NewY);
  X = NewX;
  Y = NewY;
  Flags |= dfMoved;
  // Without a ClipRef the frame is not placed on the device, so there is nothing to update yet.
  if (ClipRef) MarkDirty();
  if (Handler) Handler->Moved();
}

void TDrawFrame::SetVisible(bool Visible) {
  if (IsVisible(this) == Visible) return;
  if (Visible) Flags |= dfVisible;
  else Flags &= ~dfVisible;
  // Under a parent without a clip nothing is shown either way; once that parent is placed, the
  // pass visits all its children.
  if (!Parent || Parent->ClipRef) MarkDirty();
}

void TDrawFrame::SetClipRect(const TRect& R, bool Clip) {
  bool Changed = false;
  if (Clip) {
    const bool Same = DrawSameRect(R, ClipRect) || (DrawRectEmpty(R) && DrawRectEmpty(ClipRect));
    if (!(Same && (Flags & dfClips))) {
      ClipRect = R;
      Flags |= dfClips;
      Changed = true;
    }
  } else {
    // The rectangle is kept even with clipping off, so SetClipping(true) can put it back in force.
    ClipRect = R;
    if (Flags & dfClips) {
      Flags &= ~dfClips;
      Changed = true;
    }
  }
  if (Changed && ClipRef) MarkDirty();
}

void TDrawFrame::SetClipping(bool On) {
  if (On != IsClipping(this)) SetClipRect(ClipRect, On);
}

// dfInvalid makes the next pass ask the handler for its extent again, while a mere move reuses
// ShownRect.
void TDrawFrame::Invalidate() {
  if (Flags & dfInvalid) return;
  Flags |= dfInvalid;
  MarkDirty();
}

void TDrawFrame::MarkDirty() {
  for (TDrawFrame* F = this; F; F = F->Parent) {
    // The ancestors of a dirty frame are dirty too, so the climb can stop here. Marking a leaf
    // flags it, its parent and the root and asks the device once; marking its sibling next stops
    // at the parent without a second request.
    if (F->Flags & dfSubtreeDirty) return;
    F->Flags |= dfSubtreeDirty;
  }
  if (Device) Device->InvalidateRect({0, 0, 0, 0});
}

TPoint TDrawFrame::ToDevice(const TDrawFrame* Frame) { return ToDevice(Frame, {0, 0}); }

// Adds the offsets of the frame and its ancestors, then the device's origin. With a frame at (5,
// 5) in a panel at (10, 20) under a root at (0, 0), the point (1, 1) becomes (16, 26) plus
// GetOrigin.
TPoint TDrawFrame::ToDevice(const TDrawFrame* Frame, TPoint P) {
  const TDrawFrame* Root = nullptr;
  for (const TDrawFrame* F = Frame; F; F = F->Parent) {
    P.X += F->X;
    P.Y += F->Y;
    Root = F;
  }
  if (Frame && Frame->Device) {
    const TPoint O = Frame->Device->GetOrigin(const_cast<TDrawFrame*>(Root));
    P.X += O.X;
    P.Y += O.Y;
  }
  return P;
}

int32_t TDrawFrame::RecheckMouse(TDrawFrame* Frame) {
  if (!Frame) return 0;
  TDrawFrame* Root = Frame;
  while (Root->Parent) Root = Root->Parent;
  return Root->Device ? Root->Device->RecheckMouse(Root) : 0;
}

// ---- update pass ----

struct TDrawFrame::TUpdateContext {
  TClipRef* Clip = nullptr;  // held by the context while in force
  TPoint Origin{0, 0};
  // True at the start, so a changed pass origin is noticed at the root even though no frame
  // carries dfMoved.
  bool Moved = true;
};

void TDrawFrame::UpdatePass(TDrawFrame* Root, TPoint Origin, const TRect& UpdateRect) {
  if (!Root) return;
  TClipRef* Start;
  // An equal clip keeps its object, so frames already sharing it stay on the same pointer.
  if (Root->ClipRef && SameClip(Root->ClipRef, UpdateRect)) {
    Start = Root->ClipRef;
  } else if (DrawRectEmpty(UpdateRect)) {
    HideTree(Root);
    return;
  } else {
    Start = new TClipRef(UpdateRect);
  }
  TUpdateContext C;
  C.Clip = Start;
  C.Origin = Origin;
  // A new clip starts at count 0, so the pass holds a reference of its own; the release at the end
  // frees the clip if no frame took it.
  ClipRefAddRef(Start);
  try {
    UpdateFrame(C, Root);
  } catch (...) {
    ClipRefRelease(Start);
    throw;
  }
  ClipRefRelease(Start);
}

// Brings one frame and its subtree up to date. C carries the parent's origin, clip and moved state
// in and must leave with the same values, since the siblings are visited with it next.
void TDrawFrame::UpdateFrame(TUpdateContext& C, TDrawFrame* F) {
  if (!(F->Flags & dfVisible)) {
    HideTree(F);
    return;
  }
  const TPoint SavedOrigin = C.Origin;
  C.Origin.X += F->X;
  C.Origin.Y += F->Y;
  TClipRef* SavedClip = C.Clip;
  bool Pushed = false;
  if (F->Flags & dfClips) {
    TRect R;
    // A clip of 0,0 to 50,50 at origin (10, 10) inside a clip of 0,0 to 40,100 gives 10,10 to
    // 40,60. An empty result hides the whole subtree.
    if (!DrawIntersect(R, DrawMoved(F->ClipRect, C.Origin.X, C.Origin.Y), C.Clip->Rect)) {
      HideTree(F);
      C.Origin = SavedOrigin;
      return;
    }
    // A frame whose clip does not narrow the branch goes on sharing the parent's object.
    if (!DrawSameRect(R, C.Clip->Rect)) {
      TClipRef* Own = (F->ClipRef && SameClip(F->ClipRef, R)) ? F->ClipRef : new TClipRef(R);
      ClipRefAddRef(Own);
      C.Clip = Own;
      Pushed = true;
    }
  }
  const bool SavedMoved = C.Moved;
  // Both a move in the chain and a different device origin are needed. If a parent moves by +5 and
  // its child by -5, the child stays where it was shown, and its descendants are not treated as
  // moved either.
  C.Moved = (C.Moved || (F->Flags & dfMoved)) && !SamePoint(F->ShownOrigin, C.Origin);
  // Another clip object with an equal rectangle is no change.
  const bool Changed = C.Moved || (F->ClipRef != C.Clip && !(F->ClipRef && SameClip(F->ClipRef, C.Clip->Rect)));

  if (F->Flags & dfInvalid) {
    // The old area comes first: it is worked out from ShownOrigin, ShownRect and ClipRef, which
    // the next lines overwrite.
    InvalidateShownArea(F);
    F->ShownOrigin = C.Origin;
    ClipRefReplace(F->ClipRef, C.Clip);
    if (F->Handler) {
      F->ShownRect = {0, 0, 0, 0};
      F->Handler->GetPaintExtent(F->ShownRect);
      UpdateShown(F);
    }
  } else if (Changed) {
    InvalidateShownArea(F);
    F->ShownOrigin = C.Origin;
    ClipRefReplace(F->ClipRef, C.Clip);
    UpdateShown(F);
  }

  const bool OnlyDirty = !Changed;
  if (Changed || (F->Flags & dfSubtreeDirty)) {
    // Handlers may change the children meanwhile: the count is read afresh each time.
    for (int32_t I = 0; I < F->ChildCount; ++I) {
      TDrawFrame* K = F->Children[I];
      // A changed origin or clip concerns all children; otherwise only the dirty branches are
      // entered.
      if (OnlyDirty && !(K->Flags & dfSubtreeDirty)) continue;
      UpdateFrame(C, K);
    }
  }
  F->Flags &= ~dfPassClearMask;
  if (Pushed) {
    // Drops only the context's reference; frames that stored this clip keep it alive.
    ClipRefRelease(C.Clip);
    C.Clip = SavedClip;
  }
  C.Origin = SavedOrigin;
  C.Moved = SavedMoved;
}

// Sets the flags from the extent and the clip, and invalidates the visible part. An extent from X
// 30 to 50 under a clip ending at 40 is shown and partly clipped; one wholly outside has
// dfPartlyClipped without dfShown. The handler hears only of a flip between shown and not shown.
void TDrawFrame::UpdateShown(TDrawFrame* F) {
  const bool WasShown = (F->Flags & dfShown) != 0;
  F->Flags &= ~(dfShown | dfPartlyClipped);
  if (F->ClipRef && !DrawRectEmpty(F->ShownRect)) {
    const TRect A = DrawMoved(F->ShownRect, F->ShownOrigin.X, F->ShownOrigin.Y);
    TRect V;
    if (DrawIntersect(V, A, F->ClipRef->Rect)) {
      F->Flags |= dfShown;
      if (!DrawSameRect(V, A)) F->Flags |= dfPartlyClipped;
      if (F->Device) F->Device->InvalidateRect(V);
    } else {
      F->Flags |= dfPartlyClipped;
    }
  }
  const bool IsShown = (F->Flags & dfShown) != 0;
  if (IsShown != WasShown && F->Handler) F->Handler->ShownChanged(IsShown);
}

void TDrawFrame::InvalidateShownArea(TDrawFrame* F) {
  if (!F->Device || !F->ClipRef || !(F->Flags & dfShown)) return;
  TRect A = DrawMoved(F->ShownRect, F->ShownOrigin.X, F->ShownOrigin.Y);
  // An unclipped area lies wholly inside the clip, so the intersection is needed only with
  // dfPartlyClipped.
  if ((F->Flags & dfPartlyClipped) && !DrawIntersect(A, A, F->ClipRef->Rect)) return;
  F->Device->InvalidateRect(A);
}

// Takes a subtree off the device. dfInvalid stays set, so a frame invalidated while hidden is
// asked for its extent when it next appears.
void TDrawFrame::HideTree(TDrawFrame* F) {
  if (F->ClipRef) {
    InvalidateShownArea(F);
    ClipRefReplace(F->ClipRef, nullptr);
  } else if (!(F->Flags & dfSubtreeDirty)) {
    // Neither placed nor dirty: nothing below needs hiding, so the walk ends here.
    return;
  }
  const bool WasShown = (F->Flags & dfShown) != 0;
  // dfSubtreeDirty must go, or a later MarkDirty would stop here and never reach the device.
  F->Flags &= ~(dfSubtreeDirty | dfShown | dfPartlyClipped);
  if (WasShown && F->Handler) F->Handler->ShownChanged(false);
  for (int32_t I = 0; I < F->ChildCount; ++I) HideTree(F->Children[I]);
}

// ---- paint pass ----

void TDrawFrame::PaintTree(TDevDrawSurface* Surface, TDrawFrame* Root, TPoint Origin, const TRect& Clip) {
  // PaintFrame does not put the surface back when a handler throws, so the saved values here do.
  // Such an exception ends the pass and is reported, not passed on.
  const TPoint SavedOffset = Surface->Offset;
  const TRect SavedClip = Surface->Clip;
  Surface->Offset = Origin;
  Surface->Clip = Clip;
  try {
    if (Root) PaintFrame(Surface, Root);
  } catch (...) {
    ReportSwallowedException("TDrawFrame.PaintTree");
  }
  Surface->Offset = SavedOffset;
  Surface->Clip = SavedClip;
}

void TDrawFrame::PaintFrame(TDevDrawSurface* Surface, TDrawFrame* F) {
  // A frame with neither handler nor children has nothing to draw.
  if (!(F->Flags & dfVisible) || (!F->Handler && F->ChildCount == 0)) return;
  const TPoint SavedOffset = Surface->Offset;
  Surface->Offset = {SavedOffset.X + F->X, SavedOffset.Y + F->Y};
  if (F->Flags & dfClips) {
    TRect R;
    if (DrawIntersect(R, DrawMoved(F->ClipRect, Surface->Offset.X, Surface->Offset.Y), Surface->Clip)) {
      const TRect SavedClip = Surface->Clip;
      Surface->Clip = R;
      PaintContent(Surface, F);
      Surface->Clip = SavedClip;
    }
  } else {
    PaintContent(Surface, F);
  }
  Surface->Offset = SavedOffset;
}

void TDrawFrame::PaintContent(TDevDrawSurface* Surface, TDrawFrame* F) {
  if (F->Handler) {
    TRect Extent = F->ShownRect;
    // ShownRect is out of date until the next update pass. The fresh extent goes into a local
    // copy, because that pass still needs the old rectangle to invalidate the old area.
    if (F->Flags & dfInvalid) {
      Extent = {0, 0, 0, 0};
      F->Handler->GetPaintExtent(Extent);
    }
    if (Surface->IsRectVisible(Extent)) F->Handler->Paint(Surface);
  }
  // Children paint over their parent, and higher indexes over lower ones; HitTestFrame searches in
  // the opposite order.
  for (int32_t I = 0; I < F->ChildCount; ++I) PaintFrame(Surface, F->Children[I]);
}

// ---- handlers ----

void TFrameHandler::SetFrame(TDrawFrame* NewFrame) {
  // A frame takes one handler at a time, so passing the frame this handler already has fails here
  // too.
  VYK_ASSERT(!NewFrame || !NewFrame->Handler, "TFrameHandler.SetFrame: the frame has a handler");
  TDrawFrame* Old = Frame;
  TFrameDevice* OldDevice = nullptr;
  if (Old) {
    VYK_ASSERT(Old->Handler == this, "TFrameHandler.SetFrame: not the frame's handler");
    OldDevice = Old->Device;
    // The area is invalidated while ShownRect and dfShown still describe it.
    TDrawFrame::InvalidateShownArea(Old);
    Old->ShownRect = {0, 0, 0, 0};
    const bool WasShown = (Old->Flags & dfShown) != 0;
    Old->Flags &= ~(dfShown | dfPartlyClipped);
    if (WasShown) ShownChanged(false);
    Old->Handler = nullptr;
  }
  Frame = NewFrame;
  TFrameDevice* NewDevice = NewFrame ? NewFrame->Device : nullptr;
  if (NewFrame) {
    NewFrame->Handler = this;
    NewFrame->Invalidate();
  }
  // A waiting update follows the handler to another device and is dropped when there is none; on
  // the same device the slot stays valid.
  if (UpdateSlot != 0 && OldDevice && OldDevice != NewDevice) {
    OldDevice->RemoveUpdate(this);
    if (NewDevice) RequestUpdate();
  }
}

void TFrameHandler::Invalidate() {
  if (Frame) Frame->Invalidate();
}

bool TFrameHandler::RequestUpdate() {
  if (!Frame || !Frame->Device) return false;
  Frame->Device->AddUpdate(this);
  return true;
}

void TFrameHandler::Dispose() {
  if (TDrawFrame* F = Frame) {
    // The handler frees its frame. The link is cut first, so the frame's own Dispose finds no
    // handler to detach.
    SetFrame(nullptr);
    if (F->Device && F->Device->MouseTarget == F) F->Device->MouseTarget = nullptr;
    F->Device = nullptr;
    F->Free();
  }
  // The memory stays until the frame lock ends: code of this handler may still be running.
  DeferTeardown();
  QueueDeferredHandler(this);
  Queued = 1;
  TEventHandler::Dispose();
}

// ---- device ----

TFrameDevice::TFrameDevice(float ADpiX, float ADpiY) : DpiX(ADpiX), DpiY(ADpiY) { Mouse = new TMouseEx; }

void TFrameDevice::Dispose() {
  FreeAndNil(Mouse);
  TRefObject::Dispose();
}

void TFrameDevice::AddUpdate(TFrameHandler* H) {
  // UpdateSlot is the position in the list plus one, and 0 means not waiting, so a repeated
  // request adds nothing.
  if (H->UpdateSlot == 0) {
    UpdateList.push_back(H);
    UpdateCount = static_cast<int32_t>(UpdateList.size());
    H->UpdateSlot = UpdateCount;
  }
  if (!UpdatePending) {
    UpdatePending = 1;
    SetUpdatePending(true);
  }
}

// Nulls the entry instead of erasing it, as erasing would shift the slots of the handlers behind
// it.
void TFrameDevice::RemoveUpdate(TFrameHandler* H) {
  const int32_t S = H->UpdateSlot;
  if (S <= 0) return;
  if (S <= static_cast<int32_t>(UpdateList.size()) && UpdateList[S - 1] == H) UpdateList[S - 1] = nullptr;
  H->UpdateSlot = 0;
}

// Runs the handlers waiting at the start. Call it inside the frame lock: a handler torn down by an
// earlier one is still in Taken and still gets its call, so its memory must last.
void TFrameDevice::ProcessUpdates() {
  if (!UpdatePending) return;
  TFrameHandlerArray Taken;
  Taken.swap(UpdateList);
  UpdateList.swap(SpareList);
  UpdateList.clear();
  UpdateCount = 0;
  size_t N = 0;
  for (size_t I = 0; I < Taken.size(); ++I) {
    TFrameHandler* H = Taken[I];
    if (!H) continue;
    VYK_ASSERT(H->UpdateSlot == static_cast<int32_t>(I) + 1, "TFrameDevice.ProcessUpdates: update slot mismatch");
    // Cleared before any handler runs, so that each may ask for another update from within
    // ProcessUpdate.
    H->UpdateSlot = 0;
    // Closes the gaps RemoveUpdate left: A, null, C becomes A, C with N = 2.
    Taken[N++] = H;
  }
  Taken.resize(N);
  for (TFrameHandler* H : Taken) {
    try {
      H->ProcessUpdate();
    } catch (...) {
      ReportSwallowedException("TFrameDevice.ProcessUpdates");
    }
  }
  // Requests made during the run stay in UpdateList, and the pending state stays on for the next
  // call.
  if (UpdatePending && UpdateList.empty()) {
    UpdatePending = 0;
    SetUpdatePending(false);
  }
  Taken.clear();
  // Hands the emptied storage back for the next run.
  SpareList.swap(Taken);
}

// Finds the topmost frame whose handler answers a nonzero code. On a hit M->Pos is left in that
// frame's coordinates for the MouseInput call that follows, and the caller restores it; on a miss
// it is restored here.
int32_t TFrameDevice::HitTestFrame(TDrawFrame* F, TMouseData* M, TDrawFrame*& Target) {
  if (!(F->Flags & dfVisible)) return 0;
  const TPoint Saved = M->Pos;
  M->Pos.X -= F->X;
  M->Pos.Y -= F->Y;
  // Outside a clipping frame its children cannot be hit either.
  if ((F->Flags & dfClips) && !PointInRect(F->ClipRect, M->Pos)) {
    M->Pos = Saved;
    return 0;
  }
  for (int32_t I = F->ChildCount - 1; I >= 0; --I) {
    const int32_t R = HitTestFrame(F->Children[I], M, Target);
    if (R != 0) return R;
  }
  if (F->Handler) {
    const int32_t R = F->Handler->HitTest(M);
    if (R != 0) {
      Target = F;
      return R;
    }
  }
  M->Pos = Saved;
  return 0;
}

// Works in two stages. While captured, the event goes to MouseTarget wherever the pointer is; once
// the button is no longer held, the capture ends and the second stage runs in the same call. That
// stage finds the frame under the pointer, tells the old target it was left, delivers the event
// and may start a new capture. Answers the cursor the last handler asked for.
int32_t TFrameDevice::RouteMouse(TDrawFrame* Root, TPoint Pos, TPoint ScreenPos, uint8_t Shift, uint8_t Kind,
                                 int32_t Button, bool Inside) {
  TMouseEx* M = Mouse;
  LastPos = Pos;
  M->Pos = Pos;
  M->ScreenPos = ScreenPos;
  M->Kind = Kind;
  M->Shift = Shift;
  // WheelInfo is left alone here, because RouteWheel fills it just before the call.
  if (Kind == mkMove || Kind == mkWheel) {
    M->Button = 0;
  } else {
    M->Button = Button;
    M->WheelInfo = TWheelRecord{};
  }

  bool CaptureEnded = false;
  if (M->Captured) {
    // Routing keeps its own copies: the handler may destroy frames, its own included.
    for (TDrawFrame* F = MouseTarget; F && F->Parent; F = F->Parent) {
      M->Pos.X -= F->X;
      M->Pos.Y -= F->Y;
    }
    TFrameHandler* H = MouseTarget ? MouseTarget->Handler : nullptr;
    M->HitCode = H ? H->HitTest(M) : 0;
    const uint8_t Bit = HeldBitOfButton(M->CapturedButton);
    const bool Held = Bit == 0 || (M->Shift & Bit);
    const uint8_t SavedKind = M->Kind;
    const int32_t SavedButton = M->Button;
    uint8_t HoverKind = SavedKind;
    if (!Held) {
      CaptureEnded = true;
      // The real release goes to the target as it is, and the hover stage then sees a plain move.
      // If the release was missed, say a move arrives without msLeftHeld during a left capture,
      // the target gets an mkUp for mbLeft and the hover stage gets the original move.
      if (SavedKind == mkUp && SavedButton == M->CapturedButton) {
        HoverKind = mkMove;
      } else {
        M->Kind = mkUp;
        M->Button = M->CapturedButton;
      }
    }
    M->Cursor = Cursor;
    if (H) H->MouseInput(M);
    if (CaptureEnded) {
      M->Captured = 0;
      M->CapturedHitCode = 0;
      M->Kind = HoverKind;
      M->Button = SavedButton;
    }
    M->Pos = Pos;
  }

  if (!M->Captured) {
    M->CapturedButton = 0;
    MouseInside = Inside ? 1 : 0;
    TDrawFrame* Target = nullptr;
    M->HitCode = Inside ? HitTestFrame(Root, M, Target) : 0;
    // The captured target has just been called; when it is still under the pointer it is not
    // called again, and the cursor it chose stands.
    if (!(Target == MouseTarget && CaptureEnded)) {
      if (Target != MouseTarget) {
        TDrawFrame* Old = MouseTarget;
        if (Old && Old->Handler) Old->Handler->MouseLeave();
      }
      MouseTarget = Target;
      M->Cursor = 0;
      if (Target && Target->Handler) Target->Handler->MouseInput(M);
    }
    // Only mkDown captures, not mkDouble, and never in the call that ended a capture. A press over
    // no frame captures too: no handler then gets mouse input until the button is released.
    if (!CaptureEnded && M->Kind == mkDown &&
        (M->Button == mbLeft || M->Button == mbRight || M->Button == mbMiddle)) {
      M->Captured = 1;
      M->CapturedButton = M->Button;
      M->CapturedHitCode = M->HitCode;
    }
    M->Pos = Pos;
  }
  VYK_ASSERT(SamePoint(M->Pos, LastPos), "TFrameDevice.RouteMouse: position not restored");
  return M->Cursor;
}

// Replays the last position as a move, so that hover and cursor follow frames that changed under a
// still pointer.
int32_t TFrameDevice::RecheckMouse(TDrawFrame* Root) {
  return RouteMouse(Root, LastPos, Mouse->ScreenPos, Mouse->Shift, mkMove, 0, MouseInside != 0);
}

int32_t TFrameDevice::RouteWheel(TDrawFrame* Root, uint8_t Shift, TWheelRecord& WheelInfo) {
  Mouse->WheelInfo = WheelInfo;
  // Takes the low four bits from the caller and the held buttons from the record: Shift 1 with a
  // stored 18 gives 17.
  const uint8_t S = static_cast<uint8_t>((Shift & 15) | (Mouse->Shift & ~15));
  const int32_t R = RouteMouse(Root, LastPos, Mouse->ScreenPos, S, mkWheel, 0, MouseInside != 0);
  if (!WheelInfo.Owner) WheelInfo.Owner = Mouse->WheelInfo.Owner;
  return R;
}

// Reuses the stored shift state, so a button counts as held if the last event said so.
int32_t TFrameDevice::RouteMove(TDrawFrame* Root, TPoint Pos, TPoint ScreenPos, bool Inside) {
  return RouteMouse(Root, Pos, ScreenPos, Mouse->Shift, mkMove, 0, Inside);
}

// Changes only the record and routes nothing; true tells the caller that a recheck is worthwhile.
bool TFrameDevice::SetModifierState(uint8_t Bit, bool Down) {
  const uint8_t Old = Mouse->Shift;
  Mouse->Shift = Down ? static_cast<uint8_t>(Old | Bit) : static_cast<uint8_t>(Old & ~Bit);
  return Mouse->Shift != Old;
}

// ---- frame lock ----

void BeginFrameLock() { ++GFrameLock; }

void EndFrameLock() {
  VYK_ASSERT(GFrameLock > 0, "EndFrameLock: the frame lock is not held");
  if (--GFrameLock == 0) FreeDeferredHandlers();
}

int32_t FrameLockCount() { return GFrameLock; }

// Does not look at GFrameLock, so a direct caller must know that no queued handler is still
// running. Rounds repeat until one queues nothing new.
void FreeDeferredHandlers() {
  if (!GDeferredHandlers) return;
  // Each release returns one handler's memory; the list is taken first so that nothing
  // queued meanwhile is lost.
  while (!GDeferredHandlers->empty()) {
    TFrameHandlerArray Q;
    Q.swap(*GDeferredHandlers);
    for (TFrameHandler* H : Q) RefRelease(H);
  }
}

// For the very end: a handler torn down later would create the queue anew.
void FinalizeDrawFrames() {
  FreeDeferredHandlers();
  delete GDeferredHandlers;
  GDeferredHandlers = nullptr;
}
