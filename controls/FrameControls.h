#pragma once
// TFrameControl: the base of every control of the toolkit. A control is the handler of one
// frame of a form's frame tree (controls/DrawFrames.h) and adds a control tree on top of it:
// a parent, children in frame order, one active child, the focused chain, a tri-state enabled
// flag, a size, a name and an event list made on first use, through which each state change
// is announced with a notification id (below). Keys enter at the root control and travel down
// the active-child chain; Tab and the arrow keys move the focus when nobody takes them.
// GUI thread only.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "controls/ControlStyles.h"
#include "controls/DrawFrames.h"
#include "controls/EventsWithTags.h"
#include "foundation/ByteString.h"
#include "imaging/FontParams.h"

class TFrameControl;
using TFrameControlsArray = std::vector<TFrameControl*>;

// Notification ids a control fires on its event list (the parameter in brackets).
enum : int32_t {
  fcnDestroying = 0,               // Dispose
  fcnChanged = 1,                  // Changed (its parameter)
  fcnUpdate = 2,                   // DoUpdate: the deferred update ran
  fcnActivated = 3,                // became the parent's active child
  fcnDeactivated = 4,              // stopped being the parent's active child
  fcnFocusChanged = 5,             // Focused changed
  fcnEnabledChanged = 6,           // the effective enabled state changed
  fcnBeforeResize = 7,             // the size is about to change
  fcnResized = 8,                  // the size changed
  fcnBeforeMove = 9,               // the position is about to change
  fcnMoved = 10,                   // the position changed
  fcnMouseInput = 11,              // (TMouseData*)
  fcnMouseLeave = 12,              // the mouse left
  fcnClick = 13,                   // clicked
  fcnKeyInput = 14,                // (TKeyboardData*)
  fcnKeyInputUnhandled = 15,       // (TKeyboardData*)
  fcnChildAdded = 16,              // (the child)
  fcnChildRemoved = 17,            // (the child)
  fcnActiveChildChanged = 18,
  fcnBeforeActiveChildChange = 19,
  fcnVisibleChanged = 20,
};

// Enabled states: inherit from the parent, forced on, off.
enum : uint8_t { esInherit = 0, esEnabled = 1, esDisabled = 2 };

// Navigation modes of FocusNext and their bits in NavigationMask.
enum : int32_t { nmTab = 0, nmArrows = 1 };

// A control takes wheel events when this is at least 1 as it is made (it starts at 1). A
// composite lowers it by one while it makes its inner parts, so the wheel reaches the composite.
extern int32_t FrameControlWheelCounter;

class TFrameControl : public TFrameHandler {
 public:
  // Takes Frame, which must be fresh (not nil, no handler; asserted). The parent is the
  // control of the nearest ancestor frame that has one ("No root control" when Frame has a
  // parent frame but no such ancestor). On a direct child frame of the parent's frame the
  // control goes in front of the first later sibling frame's control, so the children follow
  // the z-order ("Can`t insert ctrl" when refused); else it is appended. Then the parent's
  // ChildAdded, which sees the new child as a plain TFrameControl (its own class is still
  // being made). The parent's tree holds the reference the constructor makes.
  explicit TFrameControl(TDrawFrame* Frame);
  // Notification 0, the children destroyed, the control unlinked from its parent (unless the
  // parent is destroying it), the frame released, the tags and the event list released.
  void Dispose() override;

  TByteString Name;                 // UTF-8
  TFrameControl* Parent = nullptr;  // nil for a root control
  int32_t Index = -1;               // position in the parent's Children; -1 when not listed
  uint8_t Destroying = 0;           // the parent destroys it: it does not unlink itself
  TFrameControlsArray Children;     // capacity entries; the first ChildCount are in use
  int32_t ChildCount = 0;
  TFrameControl* ActiveChild = nullptr;  // the child that gets the keys; not owned
  uint8_t Focused = 0;                   // on the focused chain
  uint8_t TabStop = 0;
  uint8_t AcceptsWheel = 0;
  uint8_t EnabledState = esInherit;
  int32_t Width = 0;
  int32_t Height = 0;
  TEventsWithTags* Events = nullptr;  // owned; made by GetEvents
  int32_t Baseline = -1;              // the text baseline a layout set; -1 for none

  // ---- overrides of the frame handler ----
  // Widens Extent by (0, 0, Width, Height).
  void GetPaintExtent(TRect& Extent) override;
  // 0 for a wheel event when the control does not take the wheel; else ContainsPoint.
  int32_t HitTest(TMouseData* Mouse) override;
  void BeforeMove(int32_t X, int32_t Y) override;
  void Moved() override;
  void MouseInput(TMouseData* Mouse) override;
  void MouseLeave() override;
  // DoUpdate.
  void ProcessUpdate() override;

  // ---- operations of controls ----
  // Notification 6, then EnabledChanged of every child that inherits.
  virtual void EnabledChanged();
  virtual void VisibleChanged();
  // Negative sizes become 0.
  virtual void ConstrainSize(int32_t& W, int32_t& H);
  virtual void BeforeResize();
  // Repaints the control, then notification 8.
  virtual void Resized();
  virtual void FocusChanged();
  virtual void ActiveChanged(bool Active);
  virtual void BeforeActiveChildChange();
  virtual void ActiveChildChanged();
  virtual void ChildAdded(TFrameControl* Child);
  virtual void ChildRemoved(TFrameControl* Child);
  virtual void DoUpdate();
  virtual void Changed(void* Param);
  virtual void Click();
  virtual bool GetTabStop();
  virtual void SetTabStop(bool Value);
  // Bit 0: reachable by Tab, bit 1: by the arrow keys.
  virtual uint8_t NavigationMask();
  virtual void KeyInput(TKeyboardData* Key);
  // Notification 15; at the root, keyboard navigation for a key still not handled.
  virtual void KeyInputUnhandled(TKeyboardData* Key);
  // The parent's font; at the root the default font of the control styles.
  virtual void GetFont(TFontParams& Font);
  virtual void ParentStyleChanged(bool& Continue);
  // The parent's; nil at a root (the root control of a form has its own).
  virtual TControlStyles* GetControlStyles();
  // A new child frame on top of the control's frame; nil without a frame. Child controls are
  // made on the frame their parent answers here.
  virtual TDrawFrame* CreateChildFrame();
  // 0 <= X < Width and 0 <= Y < Height.
  virtual bool ContainsPoint(int32_t X, int32_t Y);
  // The current size in the base.
  virtual int32_t GetPreferredWidth();
  virtual int32_t GetPreferredHeight(int32_t W);

  // ---- the control tree ----
  // Inserts Child at Index (0 .. ChildCount; later children move up); false for a nil child
  // or an Index outside.
  static bool InsertChildAt(TFrameControl* Parent, int32_t Index, TFrameControl* Child);
  // Takes the child at Index out (no longer active, Parent nil, Index -1); nil outside.
  static TFrameControl* RemoveChildAt(TFrameControl* Parent, int32_t Index);
  // Destroys the children in order (each released after its Destroying flag was set).
  void DestroyChildren();
  TFrameControl* FirstChild() const { return ChildCount > 0 ? Children[0] : nullptr; }
  // Nil after the last child; the parent's entry at Index must be this control (asserted).
  TFrameControl* NextSibling() const;
  TFrameControl* RootControl();

  // ---- geometry ----
  void SetSize(int32_t W, int32_t H);
  void SetSizePt(TPoint Size) { SetSize(Size.X, Size.Y); }
  // Moves the frame; nothing without one.
  void SetPosition(int32_t X, int32_t Y);
  // The frame's offset; (0, 0) without a frame.
  TPoint GetPosition() const;
  TRect GetBoundsRect() const;
  void SetBounds(const TRect& R);
  // Sets the width and the height GetPreferredHeight gives for it; answers that height.
  int32_t SetWidthAutoHeight(int32_t W);
  // Screen position of (X, Y) of the control; (0, 0) without a frame.
  TPoint ClientToScreen(int32_t X, int32_t Y) const;
  TPoint ScreenToClient(int32_t X, int32_t Y) const;
  // V times the styles' DPI scale, rounded to the nearest with halves to even (V without styles).
  int32_t ScaleX(int32_t V);
  int32_t ScaleY(int32_t V);

  // ---- visibility, enabled state, focus ----
  bool IsVisible() const { return TDrawFrame::IsVisible(Frame); }
  void SetVisible(bool V);
  // True: inherit from the parent (not forced on); false: off.
  void SetEnabled(bool B) { SetEnabledState(B ? esInherit : esDisabled); }
  // EnabledChanged when the effective state changes.
  void SetEnabledState(uint8_t State);
  bool IsEnabled() const;
  // Child (nil: none) becomes Parent's active child; nothing when it is already or when it is
  // not Parent's child. ActiveChildChanged runs at the end, also when an exception passes.
  static void SetActiveChild(TFrameControl* Parent, TFrameControl* Child);
  // Runs down the active-child chain.
  void SetFocused(bool B);
  // Makes the control the end of the focused chain from its root.
  void SetFocus();

  // ---- keys ----
  // KeyInput reaches the deepest control of the active-child chain; KeyInputUnhandled climbs
  // from there up to Control until a level sets Handled.
  static void DispatchKey(TFrameControl* Control, TKeyboardData* Key);
  // Focuses the next (or previous) tab stop of Root's tree reachable in Mode, wrapping
  // around; answers it, nil when there is none.
  static TFrameControl* FocusNext(TFrameControl* Root, int32_t Mode, bool Backward);

  // ---- styles, events, names ----
  // ParentStyleChanged of C and, unless it cleared Continue, of its children in turn.
  static void NotifyStyleChanged(TFrameControl* C);
  // Fires Id on the event list; nothing when no list was made.
  void Notify(int32_t Id, void* Param = nullptr);
  TEventsWithTags* GetEvents();
  TList* GetTagList() { return GetEvents()->GetTagList(); }
  template <class T>
  T* FindTag() const {
    return Events ? Events->FindTag<T>() : nullptr;
  }
  // The device's mouse routed again at its last position (the tree changed under the mouse).
  int32_t RecheckMouse() { return TDrawFrame::RecheckMouse(Frame); }
  void SetName(std::u16string_view S) { Name = TByteString::FromUnicode(S); }
  std::u16string GetName() const;

 protected:
  // For a constructor that fails after this one ran: the object is not made after all, so
  // neither the parent's list nor the frame may keep pointing at it.
  void AbandonCreation();
};
