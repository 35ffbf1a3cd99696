#pragma once
// TFrameAnchor: keeps one control (the target) at fixed distances from chosen edges of another
// (the anchor, usually an ancestor), wherever the two sit in the control tree. When the owner
// moves or resizes the target the distances are taken again; when the anchor moves or
// resizes, the target follows. Distances are measured between absolute rectangles (the frame
// offsets of a control and all its ancestor controls added up). GUI thread only.
#include <cstdint>

#include "controls/FrameControls.h"
#include "foundation/Rect.h"
#include "foundation/Ref.h"

// Sides of a frame anchor.
enum : uint8_t { fasLeft = 1, fasTop = 2, fasRight = 4, fasBottom = 8 };

// Watches an anchor control and a target control and keeps the target's margins.
class TFrameAnchor : public TEventHandler {
 public:
  TFrameControl* Anchor = nullptr;  // not owned; nil once destroyed
  TFrameControl* Target = nullptr;  // not owned; nil once destroyed
  uint8_t Sides = 0;                // fasLeft | fasTop | fasRight | fasBottom
  // Target left - anchor left, target top - anchor top, anchor right - target right, anchor
  // bottom - target bottom.
  TRect Margins{0, 0, 0, 0};

  // Margins from the current absolute rectangles; nothing without both controls.
  void ComputeMargins();
  // Stores R and moves the target to it on the chosen sides; a side not chosen keeps the
  // target's size. The target is forgotten while it is moved, so its own notifications do
  // not measure the margins again.
  void SetMargins(const TRect& R);
  void ResetMargins() { SetMargins({0, 0, 0, 0}); }

  // 0 from either control forgets it; 8 and 10 from the target re-measure, from the anchor
  // apply.
  void HandleEvent(TRefObject* Sender, int32_t Code, void* Data) override;

 private:
  TFrameControl* Resting = nullptr;  // the target while SetMargins moves it
};

// The absolute rectangle of C: its frame offset and those of its ancestor controls added up,
// then its size.
TRect AbsoluteControlRect(const TFrameControl* C);

// An anchor subscribed to notifications 0, 8 and 10 of both controls, its margins measured at
// once. The reference is the caller's; releasing it ends the watch.
TRef<TFrameAnchor> CreateFrameAnchor(TFrameControl* Anchor, TFrameControl* Target, uint8_t Sides);
