#pragma once
// TStyledThumb: a small image control drawn from a style section's states ("def", "hot",
// "press", "down", "disabled", hit-tested through "hittest"), with an optional overlay image
// over it. It is the radio button's circle and the scroll bar's thumb: it can click on press or
// release and be dragged, its owner constraining the position through OnDrag.
#include <cstdint>
#include <string_view>

#include "controls/CustomStyles.h"
#include "controls/FrameControls.h"
#include "controls/StageGenerator.h"
#include "foundation/Method.h"
#include "imaging/Image.h"

// Bits of TStyledThumb::MouseFlags.
enum : uint32_t { tmfHot = 1, tmfPressed = 2 };

// When a thumb clicks (fires event 13).
enum : int32_t { tcmNever = 0, tcmOnRelease = 1, tcmOnPress = 2 };

// Constrains a dragged thumb's proposed position (parent coordinates) in place.
using TThumbDragMethod = TMethod<void(int32_t& X, int32_t& Y)>;

class TStyledThumb : public TFrameControl {
 public:
  // The thumb on Frame with AStyle's section giving its states (nil: draws nothing).
  TStyledThumb(TDrawFrame* Frame, TCustomStyle* AStyle);
  // The control's teardown, then the views and the overlay.
  void Dispose() override;

  TCustomStyle* Style = nullptr;        // shared; the section's list holds it
  TStyleState* CurrentState = nullptr;  // the state last chosen
  TRef<TStageView> View;                // CurrentState's view, made at paint when ViewDirty
  TRef<TStageView> HitView;             // the state "hittest" at the size
  uint8_t ViewDirty = 1;
  uint32_t MouseFlags = 0;              // tmfHot, tmfPressed
  TPoint DragOffset{0, 0};              // parent-coordinate mouse minus the position, at the press
  TRef<TImage> Overlay;                 // drawn over the state image; nil: none
  int32_t Cursor = 0;                   // shown over the thumb while enabled; 0 the default
  TThumbDragMethod OnDrag;              // constrains a drag; unset: the thumb does not move
  int32_t ClickMode = tcmNever;

  // The state name the flags give: "disabled", "down", "press", "hot" or "def".
  std::u16string_view StateName();
  // Chooses the state; a different one sets ViewDirty and repaints.
  void UpdateState();
  // Overlay becomes Image (nil: none), then a repaint.
  void SetOverlay(TImage* Image);

  // ---- overrides ----
  void MouseInput(TMouseData* Mouse) override;
  void MouseLeave() override;
  void Resized() override;
  void EnabledChanged() override;
  bool ContainsPoint(int32_t X, int32_t Y) override;
  void Paint(TDrawSurface* Surface) override;

 private:
  // MouseFlags becomes Flags; UpdateState when they changed.
  void SetMouseFlags(uint32_t Flags);
};

// A thumb on a fresh child frame of Parent (nil without a frame).
TStyledThumb* CreateStyledThumb(TFrameControl* Parent, TCustomStyle* Style);
