/*
 * Keeps a tree of controls in step with the tree of frames that draw them, and carries size,
 * enabled state, focus, fonts and keys through it. A constructor finds its parent from the frame's
 * ancestors and links itself in; Dispose undoes this and tears down the children. State changes
 * store the new value and then call a virtual method that by default fires an event through
 * Notify. Fonts, styles and the enabled state are looked up towards the root, while focus runs
 * down the ActiveChild chain, which also decides who gets a key first.
 */
#include "controls/FrameControls.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "foundation/Assert.h"
#include "foundation/FloatTypes.h"
#include "foundation/Swallowed.h"
#include "foundation/UTF8.h"

// Read once in the constructor: at 1 or above the new control accepts the wheel, and a later
// change leaves existing controls as they are.
int32_t FrameControlWheelCounter = 1;

namespace {

// Key codes of keyboard navigation.
enum : uint16_t { fcKeyTab = 9, fcKeyLeft = 37, fcKeyUp = 38, fcKeyRight = 39, fcKeyDown = 40 };

// One control met by the navigation walk.
struct TNavCandidate {
  TFrameControl* Control;
  int32_t Order;  // position in the walk
};

// Walks C's tree depth first, parent before children: every control gets its place in the
// walk, and the tab stops that are reachable (visible and enabled, with every ancestor so)
// and have the mode's bit are collected.
void CollectNavCandidates(TFrameControl* C, bool Reachable, int32_t Mode, int32_t& Order,
                          std::vector<TNavCandidate>& Found, TFrameControl* Current, int32_t& CurrentOrder) {
  const int32_t Mine = Order++;
  if (C == Current) CurrentOrder = Mine;
  Reachable = Reachable && C->IsVisible() && C->IsEnabled();
  if (Reachable && C->GetTabStop() && (C->NavigationMask() & (1u << Mode)))
    Found.push_back({C, Mine});
  // The current control may lie inside a branch that cannot be reached: the walk still goes
  // through it to give it its place.
  for (int32_t I = 0; I < C->ChildCount; ++I)
    CollectNavCandidates(C->Children[I], Reachable, Mode, Order, Found, Current, CurrentOrder);
}

// Tab and the arrow keys at the root, for a key nobody took.
void NavigateByKey(TFrameControl* Root, TKeyboardData* Key) {
  // Shift may hold nothing but the value 2, which turns the direction: 0 goes forward, 2 backward,
  // and 3 leaves 1 after the mask and is no navigation.
  const bool TabMode = Key->Action == 2 && Key->Key == fcKeyTab && (Key->Shift & ~uint8_t{2}) == 0;
  const bool ArrowMode = Key->Action == 1 && Key->Key >= fcKeyLeft && Key->Key <= fcKeyDown;
  if (!TabMode && !ArrowMode) return;
  const bool Backward = (TabMode && Key->Shift == 2) || Key->Key == fcKeyLeft || Key->Key == fcKeyUp;
  TFrameControl::FocusNext(Root, TabMode ? nmTab : nmArrows, Backward);
  Key->Handled = 1;
}

// Runs steps that must all run, keeping the first exception one of them raised.
class TTeardownFailure {
 public:
  template <class F>
  void Run(F&& Step) {
    try {
      Step();
    } catch (...) {
      if (!FFailure) FFailure = std::current_exception();
    }
  }
  void Rethrow() {
    if (FFailure) std::rethrow_exception(FFailure);
  }

 private:
  std::exception_ptr FFailure;
};

}  // namespace

// ---- creation and teardown ----

TFrameControl::TFrameControl(TDrawFrame* AFrame) {
  VYK_ASSERT(AFrame && !AFrame->Handler, "TFrameControl.Create: the frame is nil or has a handler");
  AcceptsWheel = FrameControlWheelCounter >= 1 ? 1 : 0;
  TFrameControl* P = nullptr;
  // Frames without a control between the new one and its parent are skipped.
  for (TDrawFrame* F = AFrame->Parent; F && !P; F = F->Parent) P = dynamic_cast<TFrameControl*>(F->Handler);
  if (AFrame->Parent && !P) VYK_FAIL("No root control");
  if (P) {
    int32_t At = P->ChildCount;
    // Sibling controls keep the order of their frames. With controls on frames 0 and 2, one made
    // on frame 1 finds the control of frame 2 at index 1, takes that index and moves it to 2.
    if (AFrame->Parent == P->Frame) {
      const TDrawFrame* Up = AFrame->Parent;
      for (int32_t I = AFrame->Index + 1; I < Up->ChildCount; ++I) {
        auto* Sibling = dynamic_cast<TFrameControl*>(Up->Children[I]->Handler);
        if (Sibling && Sibling->Parent == P) {
          At = Sibling->Index;
          break;
        }
      }
    }
    if (!InsertChildAt(P, At, this)) VYK_FAIL("Can`t insert ctrl");
  }
  try {
    SetFrame(AFrame);
    // This runs inside the base constructor: a descendant's fields and overrides do not exist yet,
    // so ChildAdded may use the child as a plain TFrameControl and no more.
    if (P) P->ChildAdded(this);
  } catch (...) {
    AbandonCreation();
    throw;
  }
}

// When a constructor throws, its own class's destructor does not run, so the links in the parent's
// list and the frame must be undone here. The index test makes sure that the entry removed is this
// control's.
void TFrameControl::AbandonCreation() {
  if (Parent && Index >= 0 && Index < Parent->ChildCount && Parent->Children[Index] == this)
    RemoveChildAt(Parent, Index);
  if (Frame) SetFrame(nullptr);
}

void TFrameControl::Dispose() {
  // Subscribers, children and the parent run code here. What they raise passes on once the
  // control is wholly torn down, so no list or frame keeps pointing at released memory.
  TTeardownFailure Failure;
  Failure.Run([&] { Notify(fcnDestroying); });
  Failure.Run([&] { DestroyChildren(); });
  // Destroying is set by the parent's DestroyChildren, which has emptied its list already; there
  // is nothing to unlink then.
  if (!Destroying && Parent) {
    TFrameControl* P = Parent;
    Failure.Run([&] {
      if (P->ActiveChild == this) SetActiveChild(P, nullptr);
    });
    // SetActiveChild calls BeforeActiveChildChange first; if that raised, the link is still set
    // and would dangle.
    if (P->ActiveChild == this) P->ActiveChild = nullptr;
    const bool Listed = Index >= 0 && Index < P->ChildCount && P->Children[Index] == this;
    if (!Listed) {
      // Reported, not raised: it leaves the entry that really holds it.
      try {
        VYK_FAIL("Ctrl`s Index mismatch");
      } catch (...) {
        ReportSwallowedException("TFrameControl.Dispose");
      }
      const auto Where = std::find(P->Children.begin(), P->Children.begin() + P->ChildCount, this);
      Index = Where == P->Children.begin() + P->ChildCount ? -1 : static_cast<int32_t>(Where - P->Children.begin());
    }
    if (Index >= 0) RemoveChildAt(P, Index);
    Parent = nullptr;
    // The events still exist at this point, so a parent that subscribed to the child can
    // unsubscribe.
    Failure.Run([&] { P->ChildRemoved(this); });
  }
  // The frame is released by the handler's teardown below; the tags and the events go first.
  FreeAndNil(Events);
  TFrameHandler::Dispose();
  Failure.Rethrow();
}

void TFrameControl::DestroyChildren() {
  if (ChildCount == 0) return;
  ActiveChild = nullptr;
  // The list is copied and emptied before the first child goes: code run by a teardown then sees a
  // parent without children, and the loop does not walk a list that changes.
  TFrameControlsArray Former(Children.begin(), Children.begin() + ChildCount);
  std::fill(Children.begin(), Children.end(), nullptr);
  ChildCount = 0;
  // Every former child goes, whatever one of them raises on the way.
  TTeardownFailure Failure;
  for (TFrameControl* C : Former) {
    C->Index = -1;
    Failure.Run([&] { ChildRemoved(C); });
    C->Destroying = 1;
    Failure.Run([&] { C->Free(); });
    // The memory stays until the frame lock ends, so the link can still be cleared.
    C->Parent = nullptr;
  }
  Failure.Rethrow();
}

// ---- the control tree ----

bool TFrameControl::InsertChildAt(TFrameControl* Parent, int32_t Index, TFrameControl* Child) {
  if (!Parent || !Child || Index < 0 || Index > Parent->ChildCount) return false;
  TFrameControlsArray& A = Parent->Children;
  // The vector's size is the capacity and ChildCount the used part; the rest is null. Room grows
  // 4, 8, 16.
  if (Parent->ChildCount == static_cast<int32_t>(A.size())) A.resize(A.empty() ? 4 : A.size() * 2, nullptr);
  VYK_ASSERT(Parent->ChildCount < static_cast<int32_t>(A.size()), "TFrameControl: no room for a child");
  for (int32_t I = Parent->ChildCount; I > Index; --I) {
    A[I] = A[I - 1];
    A[I]->Index = I;
  }
  A[Index] = Child;
  Child->Index = Index;
  Child->Parent = Parent;
  ++Parent->ChildCount;
  return true;
}

TFrameControl* TFrameControl::RemoveChildAt(TFrameControl* Parent, int32_t Index) {
  if (!Parent || Index < 0 || Index >= Parent->ChildCount) return nullptr;
  TFrameControlsArray& A = Parent->Children;
  TFrameControl* C = A[Index];
  if (Parent->ActiveChild == C) Parent->ActiveChild = nullptr;
  for (int32_t I = Index; I + 1 < Parent->ChildCount; ++I) {
    A[I] = A[I + 1];
    A[I]->Index = I;
  }
  A[--Parent->ChildCount] = nullptr;
  C->Parent = nullptr;
  C->Index = -1;
  return C;
}

TFrameControl* TFrameControl::NextSibling() const {
  if (!Parent) return nullptr;
  const bool Listed = Index >= 0 && Index < Parent->ChildCount && Parent->Children[Index] == this;
  VYK_ASSERT(Listed, "TFrameControl.NextSibling: the parent's entry is another control");
  return Index + 1 < Parent->ChildCount ? Parent->Children[Index + 1] : nullptr;
}

TFrameControl* TFrameControl::RootControl() {
  TFrameControl* C = this;
  while (C->Parent) C = C->Parent;
  return C;
}

// ---- frame handler ----

void TFrameControl::GetPaintExtent(TRect& Extent) { Extent = RectUnion(Extent, {0, 0, Width, Height}); }

int32_t TFrameControl::HitTest(TMouseData* Mouse) {
  if (Mouse->Kind == mkWheel && !AcceptsWheel) return 0;
  return ContainsPoint(Mouse->Pos.X, Mouse->Pos.Y) ? 1 : 0;
}

void TFrameControl::BeforeMove(int32_t X, int32_t Y) {
  (void)X, (void)Y;
  Notify(fcnBeforeMove);
}

void TFrameControl::Moved() { Notify(fcnMoved); }
void TFrameControl::MouseInput(TMouseData* Mouse) { Notify(fcnMouseInput, Mouse); }
void TFrameControl::MouseLeave() { Notify(fcnMouseLeave); }
void TFrameControl::ProcessUpdate() { DoUpdate(); }

// ---- operations of controls ----

void TFrameControl::EnabledChanged() {
  Notify(fcnEnabledChanged);
  // A child with an enabled state of its own is not affected by this change, nor are the controls
  // that inherit from it.
  for (int32_t I = 0; I < ChildCount; ++I)
    if (Children[I]->EnabledState == esInherit) Children[I]->EnabledChanged();
}

void TFrameControl::VisibleChanged() { Notify(fcnVisibleChanged); }

void TFrameControl::ConstrainSize(int32_t& W, int32_t& H) {
  if (W < 0) W = 0;
  if (H < 0) H = 0;
}

void TFrameControl::BeforeResize() { Notify(fcnBeforeResize); }

void TFrameControl::Resized() {
  Invalidate();
  Notify(fcnResized);
}

void TFrameControl::FocusChanged() { Notify(fcnFocusChanged); }
void TFrameControl::ActiveChanged(bool Active) { Notify(Active ? fcnActivated : fcnDeactivated); }
void TFrameControl::BeforeActiveChildChange() { Notify(fcnBeforeActiveChildChange); }
void TFrameControl::ActiveChildChanged() { Notify(fcnActiveChildChanged); }
void TFrameControl::ChildAdded(TFrameControl* Child) { Notify(fcnChildAdded, Child); }
void TFrameControl::ChildRemoved(TFrameControl* Child) { Notify(fcnChildRemoved, Child); }
void TFrameControl::DoUpdate() { Notify(fcnUpdate); }
void TFrameControl::Changed(void* Param) { Notify(fcnChanged, Param); }
void TFrameControl::Click() { Notify(fcnClick); }
bool TFrameControl::GetTabStop() { return TabStop != 0; }
void TFrameControl::SetTabStop(bool Value) { TabStop = Value ? 1 : 0; }
uint8_t TFrameControl::NavigationMask() { return 3; }
void TFrameControl::KeyInput(TKeyboardData* Key) { Notify(fcnKeyInput, Key); }

void TFrameControl::KeyInputUnhandled(TKeyboardData* Key) {
  Notify(fcnKeyInputUnhandled, Key);
  // DispatchKey climbs from the active control to the root, so navigation runs after the whole
  // chain has declined the key.
  if (!Key->Handled && !Parent) NavigateByKey(this, Key);
}

void TFrameControl::GetFont(TFontParams& Font) {
  if (Parent) {
    // Goes through the parent's override, so a caption or a check box on the way up has its say in
    // the font. Without a parent or styles, Font keeps what the caller gave.
    Parent->GetFont(Font);
    return;
  }
  if (TControlStyles* S = GetControlStyles()) Font = S->Font;
}

void TFrameControl::ParentStyleChanged(bool& Continue) { (void)Continue; }

TControlStyles* TFrameControl::GetControlStyles() { return Parent ? Parent->GetControlStyles() : nullptr; }

TDrawFrame* TFrameControl::CreateChildFrame() {
  return Frame ? TDrawFrame::InsertChild(Frame, Frame->ChildCount) : nullptr;
}

bool TFrameControl::ContainsPoint(int32_t X, int32_t Y) {
  // Unsigned: a negative coordinate is a large number, outside.
  return static_cast<uint32_t>(X) < static_cast<uint32_t>(Width) &&
         static_cast<uint32_t>(Y) < static_cast<uint32_t>(Height);
}

int32_t TFrameControl::GetPreferredWidth() { return Width; }

int32_t TFrameControl::GetPreferredHeight(int32_t W) {
  (void)W;
  return Height;
}

// ---- geometry ----

void TFrameControl::SetSize(int32_t W, int32_t H) {
  ConstrainSize(W, H);
  if (W == Width && H == Height) return;
  BeforeResize();
  Width = W;
  Height = H;
  Resized();
}

void TFrameControl::SetPosition(int32_t X, int32_t Y) {
  if (Frame) Frame->SetPosition(X, Y);
}

TPoint TFrameControl::GetPosition() const { return Frame ? TPoint{Frame->X, Frame->Y} : TPoint{0, 0}; }

TRect TFrameControl::GetBoundsRect() const {
  const TPoint P = GetPosition();
  return {P.X, P.Y, P.X + Width, P.Y + Height};
}

void TFrameControl::SetBounds(const TRect& R) {
  SetPosition(R.Left, R.Top);
  SetSize(R.Right - R.Left, R.Bottom - R.Top);
}

int32_t TFrameControl::SetWidthAutoHeight(int32_t W) {
  const int32_t H = GetPreferredHeight(W);
  SetSize(W, H);
  return H;
}

TPoint TFrameControl::ClientToScreen(int32_t X, int32_t Y) const {
  if (!Frame) return {0, 0};
  return TDrawFrame::ToDevice(Frame, {X, Y});
}

TPoint TFrameControl::ScreenToClient(int32_t X, int32_t Y) const {
  const TPoint O = ClientToScreen(0, 0);
  return {X - O.X, Y - O.Y};
}

int32_t TFrameControl::ScaleX(int32_t V) {
  TControlStyles* S = GetControlStyles();
  return S ? RoundToInt32(V * S->ScaleX) : V;
}

int32_t TFrameControl::ScaleY(int32_t V) {
  TControlStyles* S = GetControlStyles();
  return S ? RoundToInt32(V * S->ScaleY) : V;
}

// ---- visibility, enabled state, focus ----

void TFrameControl::SetVisible(bool V) {
  if (!Frame || TDrawFrame::IsVisible(Frame) == V) return;
  Frame->SetVisible(V);
  VisibleChanged();
}

void TFrameControl::SetEnabledState(uint8_t State) {
  if (State == EnabledState) return;
  const bool Before = IsEnabled();
  EnabledState = State;
  // Compares the effective state: going from esInherit to esEnabled under an enabled parent
  // changes the field and fires nothing.
  if (IsEnabled() != Before) EnabledChanged();
}

bool TFrameControl::IsEnabled() const {
  const TFrameControl* C = this;
  // The nearest explicit state wins, so an esEnabled child of a disabled parent counts as enabled
  // here; keyboard navigation still skips it.
  while (C->EnabledState == esInherit) {
    if (!C->Parent) return true;
    C = C->Parent;
  }
  return C->EnabledState == esEnabled;
}

void TFrameControl::SetActiveChild(TFrameControl* Parent, TFrameControl* Child) {
  if (!Parent || Parent->ActiveChild == Child) return;
  if (Child && Child->Parent != Parent) return;
  Parent->BeforeActiveChildChange();
  try {
    // ActiveChild is null while the old child is told, so its handlers do not find it as the
    // active one.
    if (TFrameControl* Old = std::exchange(Parent->ActiveChild, nullptr)) {
      Old->ActiveChanged(false);
      if (Old->Focused) Old->SetFocused(false);
    }
    if (Child) {
      Parent->ActiveChild = Child;
      Child->ActiveChanged(true);
      // A focused parent passes the focus on at once; otherwise the child waits until SetFocused
      // reaches the parent.
      if (Parent->Focused && !Child->Focused) Child->SetFocused(true);
    }
  } catch (...) {
    Parent->ActiveChildChanged();
    throw;
  }
  Parent->ActiveChildChanged();
}

void TFrameControl::SetFocused(bool B) {
  if ((Focused != 0) == B) return;
  Focused = B ? 1 : 0;
  FocusChanged();
  // Read after FocusChanged, whose handlers may have picked another active child. The flag was set
  // first, so a nested call with the same value returns at once.
  TFrameControl* A = ActiveChild;
  if (!A) return;
  if (B && !A->Focused) A->SetFocused(true);
  else if (!B && A->Focused) A->SetFocused(false);
}

void TFrameControl::SetFocus() {
  if (Focused) return;
  if (Parent) {
    // Each step makes the control its parent's active child and then climbs. The climb ends at a
    // focused ancestor, where SetActiveChild has already passed the focus down, or at the root,
    // where SetFocused sends it down the finished chain.
    if (Parent->ActiveChild != this) SetActiveChild(Parent, this);
    Parent->SetFocus();
  } else {
    SetFocused(true);
  }
}

// ---- keys ----

void TFrameControl::DispatchKey(TFrameControl* Control, TKeyboardData* Key) {
  if (!Control || !Key) return;
  // The deepest active control sees KeyInput and its ancestors do not; they get KeyInputUnhandled
  // on the way back, until one sets Handled.
  if (TFrameControl* A = Control->ActiveChild) DispatchKey(A, Key);
  else Control->KeyInput(Key);
  if (!Key->Handled) Control->KeyInputUnhandled(Key);
}

TFrameControl* TFrameControl::FocusNext(TFrameControl* Root, int32_t Mode, bool Backward) {
  if (!Root) return nullptr;
  TFrameControl* Current = Root;
  while (Current->ActiveChild) Current = Current->ActiveChild;
  std::vector<TNavCandidate> Found;
  int32_t Order = 0;
  int32_t CurrentOrder = 0;
  // With tab stops at places 2, 5 and 9 and the current control at 5, forward gives 9 and backward
  // 2; from 9, forward wraps to 2. A current control that is no tab stop still has a place to
  // count from.
  CollectNavCandidates(Root, true, Mode, Order, Found, Current, CurrentOrder);
  if (Found.empty()) return nullptr;
  TFrameControl* Next = nullptr;
  if (Backward) {
    for (auto It = Found.rbegin(); It != Found.rend() && !Next; ++It)
      if (It->Order < CurrentOrder) Next = It->Control;
    if (!Next) Next = Found.back().Control;
  } else {
    for (auto It = Found.begin(); It != Found.end() && !Next; ++It)
      if (It->Order > CurrentOrder) Next = It->Control;
    if (!Next) Next = Found.front().Control;
  }
  // Without this the focus would run on down to the child that was active in Next before.
  SetActiveChild(Next, nullptr);
  Next->SetFocus();
  return Next;
}

// ---- styles, events, names ----

void TFrameControl::NotifyStyleChanged(TFrameControl* C) {
  if (!C) return;
  bool Continue = true;
  C->ParentStyleChanged(Continue);
  // A cleared Continue means that the control has passed the change on itself, as a caption does
  // in RebuildText.
  if (!Continue) return;
  for (int32_t I = 0; I < C->ChildCount; ++I) NotifyStyleChanged(C->Children[I]);
}

void TFrameControl::Notify(int32_t Id, void* Param) {
  if (Events) Events->Fire(Id, Param);
}

TEventsWithTags* TFrameControl::GetEvents() {
  // The list is made when someone first asks; until then Notify does nothing. Dispose frees it.
  if (!Events) Events = new TEventsWithTags(this);
  return Events;
}

std::u16string TFrameControl::GetName() const { return UTF8ToWide(Name.View()); }
