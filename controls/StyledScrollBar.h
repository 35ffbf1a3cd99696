#pragma once
// TStyledScrollBar: the scroll bar drawn from the style section "scroll": two arrow buttons,
// the track between them and a draggable thumb (a TStyledThumb). A press on an arrow or on
// the track steps at once and, held, repeats through the form's deferred updates: first
// after 450 ms, then every 50 ms or more; leaving the pressed part pauses the repeat, and a
// track repeat ends when the thumb reaches the press point.
#include <cstdint>
#include <string_view>

#include "controls/FrameScrollBar.h"
#include "controls/ScrollStyle.h"
#include "controls/StageGenerator.h"

class TStyledThumb;

// Parts of a scroll bar (GetPartRect, PressedPart, the hit codes).
enum : int32_t {
  sbpNone = 0,
  sbpFirstArrow = 1,
  sbpSecondArrow = 2,
  sbpTrackBefore = 3,
  sbpTrackAfter = 4,
  sbpThumb = 5,
};

class TStyledScrollBar : public TFrameScrollBar {
 public:
  // The bar, its style and the thumb, made without wheel events so the wheel passes on.
  TStyledScrollBar(TDrawFrame* Frame, uint8_t AKind);
  void Dispose() override;

  TScrollStyle* Style = nullptr;  // shared; nil without control styles
  TRef<TStageView> FirstArrowView;
  TRef<TStageView> SecondArrowView;
  TStyledThumb* Thumb = nullptr;  // a child
  int32_t ThumbLock = 0;          // the bar itself moves the thumb or handles a drag
  uint8_t Hot = 0;                // the mouse is over an arrow button
  uint8_t DrawnHot = 0;
  uint8_t DrawnEnabled = 0;
  int32_t DrawnPressedPart = 0;
  int32_t PressedPart = sbpNone;  // the part repeating
  TPoint PressPoint{0, 0};        // the mouse at the press, followed while it is held
  int64_t NextRepeat = 0;         // milliseconds of the 64-bit tick count
  int32_t RepeatRequests = 0;
  int32_t InUpdate = 0;

  // The style's arrow size (16 without styles).
  int32_t ArrowSize() const;
  // The rectangle of Part (sbp*) in the bar; empty for other values.
  TRect GetPartRect(int32_t Part);
  // The part under (X, Y): 1 to 4, or 0 outside or on an opaque pixel of the thumb.
  int32_t PartAt(int32_t X, int32_t Y);

  // ---- overrides ----
  // Lays the thumb out from Position and PageSize, unless the bar holds ThumbLock.
  void PositionChanged() override;
  // The thickness is ArrowSize.
  void ConstrainSize(int32_t& W, int32_t& H) override;
  void Resized() override;
  // Disabled: the repeat ends and the arrows are no longer hot.
  void EnabledChanged() override;
  // A thumb destroyed by someone else is forgotten.
  void ChildRemoved(TFrameControl* Child) override;
  bool ContainsPoint(int32_t X, int32_t Y) override;
  // The hit part (0 for the wheel).
  int32_t HitTest(TMouseData* Mouse) override;
  void MouseInput(TMouseData* Mouse) override;
  void MouseLeave() override;
  // One repeat step when due, then the next update asked for.
  void DoUpdate() override;
  void Paint(TDrawSurface* Surface) override;

 private:
  // The thumb's drag rule (its OnDrag): clamped to the track, the position told to the
  // owner at once while the thumb keeps the dragged pixel.
  void DragThumb(int32_t& X, int32_t& Y);
  void SetWantedPart(int32_t Part);
  void Step();
  // The repeat ends: its update request given up, PressedPart 0.
  void EndRepeat();
  void PaintArrow(TDrawSurface* Surface, int32_t Part, TRef<TStageView>& View);
};

// A styled scroll bar of Kind on Frame named Name (the factory of CreateScrollBarFunc).
TFrameScrollBar* CreateStyledScrollBar(TDrawFrame* Frame, uint8_t Kind, std::u16string_view Name);
