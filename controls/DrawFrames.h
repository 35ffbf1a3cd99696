#pragma once
// The frame tree of a self-drawn form: TDrawFrame nodes (an offset in the parent, an optional
// clip, a visible flag, ordered children), at most one TFrameHandler per frame that paints it,
// hit-tests it and takes its mouse input, and one TFrameDevice per form that turns changes into
// repaint requests, routes the mouse with capture and hover tracking and runs deferred updates.
// Repainting has two passes: the update pass walks the dirty branches and works out where each
// frame is shown, invalidating what changed; the paint pass paints what meets the clip.
// GUI thread only. Handlers may change or destroy frames and handlers from inside the passes
// and the routing: a handler's memory is kept until the outermost frame lock ends.
#include <cstdint>
#include <vector>

#include "appframe/DevDrawSurface.h"
#include "appframe/Events.h"
#include "appframe/TextServices.h"
#include "controls/DrawFrameUtils.h"
#include "foundation/Ref.h"

class TDrawFrame;
class TFrameHandler;
class TFrameDevice;

using TDrawFrameArray = std::vector<TDrawFrame*>;
using TFrameHandlerArray = std::vector<TFrameHandler*>;

// Flag bits of a frame. The update pass clears SubtreeDirty, Invalid, Moved and bit 128.
enum : uint8_t {
  dfSubtreeDirty = 1,
  dfInvalid = 2,
  dfMoved = 4,
  dfVisible = 8,
  dfClips = 16,
  dfShown = 32,
  dfPartlyClipped = 64,
  dfPassClearMask = 1 | 2 | 4 | 128,
};

// One node of the tree. The root belongs to the form; a frame with a handler belongs to the
// handler; a frame without one is released with its parent.
class TDrawFrame : public TRefObject {
 public:
  TFrameDevice* Device = nullptr;   // nil once detached
  TDrawFrame* Parent = nullptr;     // nil for the root
  int32_t Index = 0;                // position in the parent's Children
  TDrawFrameArray Children;         // capacity entries; the first ChildCount are in use
  int32_t ChildCount = 0;
  TFrameHandler* Handler = nullptr;  // not owned
  uint8_t Flags = 0;
  int32_t X = 0;
  int32_t Y = 0;
  TRect ClipRect{0, 0, 0, 0};        // own coordinates; applies while dfClips is set
  TPoint ShownOrigin{0, 0};          // device position of the origin at the last pass
  TClipRef* ClipRef = nullptr;       // the clip in force at the last pass (counted)
  TRect ShownRect{0, 0, 0, 0};       // the paint extent at the last pass

  // Clears the device's mouse target, unlinks the frame from its parent and its handler,
  // repaints what the handler showed and destroys the children (their handlers survive).
  void Dispose() override;

  // A visible root frame of Device.
  static TRef<TDrawFrame> CreateRoot(TFrameDevice* Device);
  // A new visible child at Index (later children move up); nil when Index < 0 or
  // Index > ChildCount. The reference is the caller's, passed on to a handler or left to
  // the parent.
  static TDrawFrame* InsertChild(TDrawFrame* Parent, int32_t Index);
  // At Sibling's index + 1; appended when Sibling is nil or not Parent's child.
  static TDrawFrame* InsertAfter(TDrawFrame* Parent, TDrawFrame* Sibling);
  // At Sibling's index; at 0 when Sibling is nil or not Parent's child.
  static TDrawFrame* InsertBefore(TDrawFrame* Parent, TDrawFrame* Sibling);
  // Unlinks the child at Index and hands it (with its reference) to the caller; nil outside.
  static TDrawFrame* RemoveChildAt(TDrawFrame* Parent, int32_t Index);

  void SetPosition(int32_t NewX, int32_t NewY);
  void SetVisible(bool Visible);
  void SetClipRect(const TRect& R, bool Clip);
  // Keeps the current mode, changes the rectangle.
  void SetClipRect(const TRect& R) { SetClipRect(R, IsClipping(this)); }
  void SetClipping(bool On);
  static bool IsVisible(const TDrawFrame* F) { return F && (F->Flags & dfVisible); }
  static bool IsClipping(const TDrawFrame* F) { return F && (F->Flags & dfClips); }
  // Marks the content changed: its extent is asked again and old and new areas repainted.
  void Invalidate();
  // Marks the way to the root dirty; asks the device for an update pass (the zero rectangle)
  // only when no frame on the way was dirty yet.
  void MarkDirty();
  // Device position of the frame's origin (the device's origin of the root included).
  static TPoint ToDevice(const TDrawFrame* Frame);
  static TPoint ToDevice(const TDrawFrame* Frame, TPoint P);
  // The device's RecheckMouse from the frame's root.
  static int32_t RecheckMouse(TDrawFrame* Frame);
  // Takes the frame out of its parent; an index that does not lead back to the frame is the
  // assertion "TDrawFrame.fIndex mismatch".
  void UnlinkFromParent();

  // The update pass from Root with the root's origin at Origin, clipped to UpdateRect.
  static void UpdatePass(TDrawFrame* Root, TPoint Origin, const TRect& UpdateRect);
  // Hides F and its shown descendants (their areas repainted, clips released).
  static void HideTree(TDrawFrame* F);
  static void UpdateShown(TDrawFrame* F);
  static void InvalidateShownArea(TDrawFrame* F);
  // The paint pass: Root with its origin at Origin, clipped to Clip. An exception inside is
  // reported and ends the pass.
  static void PaintTree(TDevDrawSurface* Surface, TDrawFrame* Root, TPoint Origin, const TRect& Clip);
  static void PaintFrame(TDevDrawSurface* Surface, TDrawFrame* F);
  static void PaintContent(TDevDrawSurface* Surface, TDrawFrame* F);

 private:
  struct TUpdateContext;
  static void UpdateFrame(TUpdateContext& C, TDrawFrame* F);
  static void DestroyChildren(TDrawFrame* F);
};

// Paints, hit-tests and takes the input of one frame. Its memory outlives its teardown until
// the frame lock ends (FreeDeferredHandlers).
class TFrameHandler : public TEventHandler {
 public:
  TDrawFrame* Frame = nullptr;  // owned
  uint8_t Queued = 0;           // memory queued for the deferred release
  int32_t UpdateSlot = 0;       // position + 1 in the device's update list, 0: none

  // Detaches from the frame and releases it, then queues the memory for the deferred release.
  void Dispose() override;

  virtual void UpdateStyle() {}
  virtual void BeforeMove(int32_t X, int32_t Y) { (void)X, (void)Y; }
  virtual void Moved() {}
  virtual void ShownChanged(bool Shown) { (void)Shown; }
  // Widens Extent (frame coordinates) to cover what the handler paints.
  virtual void GetPaintExtent(TRect& Extent) { (void)Extent; }
  // The surface's offset is the frame's origin and its clip the frame's clip.
  virtual void Paint(TDrawSurface* Surface) { (void)Surface; }
  // Non-zero when Mouse.Pos (frame coordinates) hits the frame.
  virtual int32_t HitTest(TMouseData* Mouse) {
    (void)Mouse;
    return 0;
  }
  virtual void MouseInput(TMouseData* Mouse) { (void)Mouse; }
  virtual void MouseLeave() {}
  // The update asked for with RequestUpdate.
  virtual void ProcessUpdate() {}

  // Moves the handler to NewFrame (nil: detaches). The old frame's shown area is repainted;
  // the new one is invalidated. An update registration follows to another device.
  void SetFrame(TDrawFrame* NewFrame);
  void Invalidate();
  // Registers for the device's next ProcessUpdates; false without a frame or device.
  bool RequestUpdate();
};

// Connects one tree to its form: repaint requests, mouse routing, deferred updates, the DPI.
class TFrameDevice : public TRefObject {
 public:
  TFrameDevice(float ADpiX, float ADpiY);
  void Dispose() override;

  TMouseEx* Mouse = nullptr;  // owned
  TPoint LastPos{0, 0};
  uint8_t MouseInside = 0;
  TDrawFrame* MouseTarget = nullptr;  // not counted
  float DpiX;
  float DpiY;
  uint8_t UpdatePending = 0;
  int32_t UpdateCount = 0;
  TFrameHandlerArray UpdateList;
  TFrameHandlerArray SpareList;
  int32_t Cursor = 0;

  virtual void SetUpdatePending(bool Pending) = 0;
  // A move at LastPos with the record's shift state, to follow a tree that changed under a
  // still mouse; answers the cursor.
  virtual int32_t RecheckMouse(TDrawFrame* Root);
  // Screen position of the root.
  virtual TPoint GetOrigin(TDrawFrame* Frame) = 0;
  // A device rectangle to repaint; the zero rectangle asks for an update pass only.
  virtual void InvalidateRect(const TRect& R) = 0;
  virtual TRef<TImageTextElement> CreateTextElement(const TTextElementParams& Params) = 0;
  virtual void GetFontMetrics(const TFontParams& Font, TSurfaceFontMetrics& Metrics) = 0;

  // Routes one mouse event; answers the cursor to show.
  int32_t RouteMouse(TDrawFrame* Root, TPoint Pos, TPoint ScreenPos, uint8_t Shift, uint8_t Kind, int32_t Button,
                     bool Inside);
  // A wheel event at LastPos; a claim a handler makes on the record's owner slot is passed
  // back into WheelInfo when its slot was empty.
  int32_t RouteWheel(TDrawFrame* Root, uint8_t Shift, TWheelRecord& WheelInfo);
  int32_t RouteMove(TDrawFrame* Root, TPoint Pos, TPoint ScreenPos, bool Inside);
  // Sets or clears one shift bit of the record; true when it changed.
  bool SetModifierState(uint8_t Bit, bool Down);
  // Runs the registered updates once (those registered meanwhile wait for the next call).
  void ProcessUpdates();
  // The frame under Mouse.Pos (root coordinates) in Target and the hit code; 0 when none.
  int32_t HitTestFrame(TDrawFrame* F, TMouseData* M, TDrawFrame*& Target);

 private:
  friend class TFrameHandler;
  friend class TDrawFrame;
  void AddUpdate(TFrameHandler* H);
  void RemoveUpdate(TFrameHandler* H);
};

// The frame lock: while held, handlers torn down keep their memory.
void BeginFrameLock();
// At 0 the queued handlers' memory is returned; below 0 is an assertion.
void EndFrameLock();
int32_t FrameLockCount();
// Returns the queued handlers' memory in queue order.
void FreeDeferredHandlers();
// Frees the queue itself (shutdown, after FreeDeferredHandlers).
void FinalizeDrawFrames();
