// The object base: construction and the tree, drawing, hit testing, load states, the commit
// of what was drawn, and the setters of drawn values. The common keys are read in
// ObjectKeys.cpp, the layout and animation are in ObjectLayout.cpp.
#include "objects/VykObject.h"

#include <cmath>
#include <numbers>

#include "foundation/Assert.h"
#include "foundation/Exceptions.h"
#include "foundation/Log.h"
#include "objects/ColorGradeWrapper.h"
#include "objects/VykSlide.h"
#include "scene/Drawer3D.h"

// Carries a tree of slide objects from its properties to the screen. Reload reads an object's keys
// and then builds its children, taking over objects that already sit in their properties and
// asking this hook for the rest. For each frame SetTime animates and lays out, and Draw paints an
// object before its children. Drawing ends in CommitState, which records the values used and
// clears the flags IsChanged looks at. Parent and child links are plain pointers, so Construct and
// Dispose must keep both directions in step.
TObjectFactoryFunc ObjectFactoryHook = nullptr;

void TVykObject::Construct(TVykObject* AParent, TVykObjectProps* AProps, bool ClaimSlot) {
  VYK_ASSERT(AProps != nullptr, "TVykObject.Create: no properties");
  // The slot's assertion comes first: nothing of the object is linked anywhere yet.
  if (ClaimSlot) AProps->SetObject(ShareRef<TRefObject>(this));
  Parent = AParent;
  Props = AProps;
  Children = MakeRef<TList>();
  ColorGrades = MakeRef<TList>();
  if (Parent) Parent->AddChild(this);
  FitMode = 1;
  PosMode = 1;
  CenterMode = 1;
  ShadowEnable = false;
  ShadowParams.Size = 16;
  ShadowColor = {0, 0, 0};
  ShadowOpacity = 59;
  ShadowDistance = 1.5f;
  ShadowAngle = 45;
  ShadowParams.CurvePreset = 0;
  ShadowParams.AlongObjectAxes = false;
  ShadowParams.TextSource = false;
  TreeNode = true;
  // Runs after the links and the values above are in place, so a kind's override can read Props
  // and Parent and replace any of these defaults.
  SetDefaults(true);
  AfterConstruction();
}

void TVykObject::Dispose() {
  if (ColorGrades) ColorGrades->FreeItems();
  ColorGrades = nullptr;
  if (Children) {
    // A child can outlive this object because its properties hold it. With Parent cleared, its own
    // Dispose will not reach back into this list.
    for (int32_t I = 0; I < Children->Count(); ++I)
      if (auto* C = static_cast<TVykObject*>(Children->Get(I))) C->Parent = nullptr;
    Children->Clear();
  }
  Children = nullptr;
  // The parent may already have dropped its list, hence the second test.
  if (Parent && Parent->Children) Parent->Children->Remove(this);
  Parent = nullptr;
  Props = nullptr;
  TVykParams::Dispose();
}

// ---- The tree

void TVykObject::AddChild(TVykObject* Child) {
  if (Children && Child) Children->Add(Child);
}

int32_t TVykObject::ChildCount() const { return Children ? Children->Count() : 0; }

TVykObject* TVykObject::GetChild(int32_t Index) const {
  return Children ? static_cast<TVykObject*>(Children->Get(Index)) : nullptr;
}

int32_t TVykObject::IndexInParent() const {
  if (!Parent || !Parent->Children) return -1;
  return Parent->Children->IndexOf(this);
}

std::u16string TVykObject::GetTaskKey() const { return ObjectKey.ToUnicode(); }

int32_t TVykObject::Depth() const {
  int32_t D = 0;
  for (const TVykObject* O = Parent; O; O = O->Parent) ++D;
  return D;
}

void TVykObject::CreateChildren() {
  VYK_ASSERT(Children != nullptr, "TVykObject.CreateChildren: no child list");
  // Empties only the links; the objects stay alive in their properties' slots and are added again
  // below in the order of Props.
  Children->SetCount(0);
  if (!Props) return;
  const int32_t N = Props->Children.Count;
  // The root has depth 0, so with a limit of 256 an object at depth 255 gets no children (255 + 1
  // >= 256) and the deepest object made is at depth 255.
  if (N > 0 && Depth() + 1 >= MaxObjectTreeDepth) {
    GetLog()->LogOnce(u"Slide objects: \"" + GetTaskKey() + u"\" nests deeper than " +
                      TByteString::FromInt(MaxObjectTreeDepth).ToUnicode() + u" levels; its children are not made");
    return;
  }
  for (int32_t I = 0; I < N; ++I) {
    TVykObjectProps* ChildProps = Props->Children.Get(I);
    VYK_ASSERT(ChildProps != nullptr, "TVykObject.CreateChildren: a child has no properties");
    if (ChildProps->Object) {
      auto* Existing = dynamic_cast<TVykObject*>(ChildProps->Object.Get());
      VYK_ASSERT(Existing != nullptr, "TVykObject.CreateChildren: the properties belong to no slide object");
      Existing->Parent = this;
      // A surviving object must be linked by hand, whereas a new one was already appended to this
      // list by Construct; adding that one here too would list it twice.
      Children->Add(Existing);
      Existing->Reload(ChildProps, true);
    } else if (ObjectFactoryHook) {
      // The factory's reference goes at the end of the turn: the slot holds the object.
      if (TRef<TVykObject> Made = ObjectFactoryHook(ChildProps->Kind, this, ChildProps)) {
        VYK_ASSERT(ChildProps->Object.Get() == Made.Get(),
                   "TVykObject.CreateChildren: the factory made an object that does not hold its properties");
        // Reload calls CreateChildren in turn, so the subtree is built depth first, each object's
        // keys being read before its children are made.
        Made->Reload(ChildProps, false);
      }
    }
  }
}

void TVykObject::Reload(TVykObjectProps* Node, bool) {
  LoadProps(Node);
  CreateChildren();
}

// ---- Draw-item answers

bool TVykObject::IsChanged() {
  if (Changed || ChildChanged) return true;
  for (int32_t I = 0; I < ChildCount(); ++I)
    if (GetChild(I)->IsChanged()) return true;
  return false;
}

// The animated value is a fraction of the slide's width: 0.01 on a slide 1920 wide gives 19.2.
float TVykObject::GetBlur() { return Value(avBlur) * GetSlide()->Size.X; }

// A slide factor of 0.5 with an Opacity of 80 gives 0.4. The parent object's opacity does not
// enter here.
float TVykObject::GetOpacity() { return GetSlide()->GetSlideOpacity() * Value(avOpacity) / 100.0f; }

bool TVykObject::NeedsOpacityGroup() { return NestedOpacity && (ChildCount() > 0 || ShadowEnable); }

bool TVykObject::NeedsColorGroup() { return NestedColorisation && (ChildCount() > 0 || ShadowEnable); }

bool TVykObject::GetBlurOption() { return GetSlide()->BlurOption; }

int32_t TVykObject::GetBlurMode() { return BlurMode; }

double TVykObject::GetBokeh() { return Value(avBlurBokeh) / 100.0; }

double TVykObject::GetBlurAngle() { return Value(avBlurDir) * std::numbers::pi / 180.0; }

void TVykObject::AfterDraw() {
  for (int32_t I = 0; I < ChildCount(); ++I) GetChild(I)->AfterDraw();
}

void TVykObject::Draw(T3DDrawer* Drawer) {
  // A group faded to nothing (or below: a negative opacity must not show the subtree at full
  // strength, which is how the drawer draws a group it cannot fade) draws nothing.
  if (NeedsOpacityGroup() && GetOpacity() <= 0) {
    // Recursive because the children are not visited at all; their change flags would otherwise
    // stay set and keep IsChanged true.
    CommitState(true);
    return;
  }
  // These tests hold back only the object's own content; its children are still drawn below.
  if (Active && IsVisibleSide() && !Hidden) DrawContent(Drawer);
  // Not recursive, since each child commits itself when it is drawn.
  CommitState(false);
  for (int32_t I = 0; I < ChildCount(); ++I) DrawChild(Drawer, GetChild(I));
}

void TVykObject::DrawChild(T3DDrawer* Drawer, TVykObject* Child, const T3DViewInfo* View) {
  if (!Child) return;
  try {
    if (View)
      Drawer->DrawItem(Child, *View);
    else
      Drawer->DrawItemWithEffects(Child);
  } catch (const std::exception&) {
    // The frame stands without the child: its state counts as shown, so that a child that
    // fails does not make every later step draw again while nothing changes.
    Child->CommitState(true);
    // Tested after the commit, so each failure commits the subtree but only the first one reaches
    // the log.
    if (Child->DrawFailed) return;
    Child->DrawFailed = true;
    GetLog()->Log(u"Object \"" + Child->ObjectKey.ToUnicode() + u"\" (" + Child->ClassName() +
                  u") not drawn; the frame goes on without it: " + ExceptionText(std::current_exception()));
  }
}

void TVykObject::PrepareDraw(T3DDrawer* Drawer, double A, double B) {
  if (!Drawer || !Drawer->IsDeviceReady()) return;
  for (int32_t I = 0; I < ChildCount(); ++I) GetChild(I)->PrepareDraw(Drawer, A, B);
}

// ---- Plain operations

void TVykObject::DrawContent(T3DDrawer*) {}

TSysBitmap* TVykObject::GetProfileLookup() { return nullptr; }

void TVykObject::SetDefaults(bool) {}

TPoint TVykObject::GetImageSize() { return {0, 0}; }

void TVykObject::SetPressed(bool Value) { Pressed = Value; }

TVykSlideHost* TVykObject::GetHost() { return Parent ? Parent->GetHost() : nullptr; }

TVykSlide* TVykObject::GetSlide() {
  // A slide answers itself; any other root of a tree is a fault.
  VYK_ASSERT(Parent != nullptr, "TVykObject.GetSlide: the root of the object tree is no slide");
  // Climbs to the topmost object and asks it. If that is not a slide, its GetSlide lands here
  // again without a parent and the assertion above fires.
  TVykObject* Root = Parent;
  while (Root->Parent) Root = Root->Parent;
  return Root->GetSlide();
}

bool TVykObject::CallHostCallback() { return false; }

TFloatPoint TVykObject::GetSize() { return Size; }

bool TVykObject::SizeFollowsSlide() { return false; }

void TVykObject::Preload(T3DDrawer* Drawer) {
  if (!Drawer || !Drawer->IsDeviceReady()) return;
  for (int32_t I = 0; I < ChildCount(); ++I) GetChild(I)->Preload(Drawer);
}

int32_t TVykObject::GetLoadState(T3DDrawer* Drawer, double Time) {
  int32_t State = lsComplete;
  for (int32_t I = 0; I < ChildCount() && State != lsNotLoaded; ++I)
    State = CombineLoadStates(State, GetChild(I)->GetLoadState(Drawer, Time));
  return State;
}

TVykObject* TVykObject::HitTest(float X, float Y, TFloatPoint& Local, THitTestFilter Filter) {
  // The reverse of the drawing order, so the object painted last is found first. Children are
  // asked before this object's own rectangle is tested, so one that sticks out of its parent, or
  // whose parent Filter refuses, can still be hit.
  for (int32_t I = ChildCount() - 1; I >= 0; --I)
    if (TVykObject* Hit = GetChild(I)->HitTest(X, Y, Local, Filter)) return Hit;
  float LX = 0, LY = 0;
  if (PointToLocal({X, Y}, LX, LY) && (!Filter || Filter(this))) {
    // Written only on a hit; after a miss the caller's Local is unchanged.
    Local = {LX, LY};
    return this;
  }
  return nullptr;
}

TVykObject* TVykObject::HitTestEx(float X, float Y, TFloatPoint& Local, bool Deep) {
  if (Deep) return HitTest(X, Y, Local, nullptr);
  float LX = 0, LY = 0;
  if (!PointToLocal({X, Y}, LX, LY)) return nullptr;
  Local = {LX, LY};
  return this;
}

void TVykObject::SetTime(double Time, bool Recursive) {
  // The layout works from the animated values, so they must be evaluated for the new time first.
  Animate(Time, Recursive);
  UpdateLayout(Recursive);
}

void TVykObject::CommitState(bool Recursive) {
  // Reads the current values, so the commit has to come before the object is animated to another
  // time; DrawnValuesChanged later compares against what is stored here.
  CommittedOpacity = GetOpacity();
  CommittedBlur = GetBlur();
  CommittedBlurDir = Value(avBlurDir);
  CommittedBokeh = Value(avBlurBokeh);
  CommittedFrameRect = FrameRect;
  CurrentFilterState(CommittedFilterProgress, CommittedFilterIndex, CommittedFilterActive);
  Changed = false;
  ChildChanged = false;
  if (Recursive)
    for (int32_t I = 0; I < ChildCount(); ++I) GetChild(I)->CommitState(true);
}

void TVykObject::ScreenSizeChanged() {}

void TVykObject::AfterConstruction() {}

// ---- Setters

void TVykObject::SetShadowEnable(bool Value) {
  // Setting the same value again leaves Changed alone, so it does not cause a redraw.
  if (ShadowEnable == Value) return;
  ShadowEnable = Value;
  Changed = true;
}

void TVykObject::SetShadowDistance(float Value) {
  // The comparison is exact: even the smallest difference counts as a change.
  if (ShadowDistance == Value) return;
  ShadowDistance = Value;
  Changed = true;
}

void TVykObject::SetShadowAngle(double Value) {
  if (ShadowAngle == Value) return;
  ShadowAngle = Value;
  Changed = true;
}
