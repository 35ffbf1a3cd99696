#pragma once
// TFrameScrollBar: a scroll bar's value without its look: the thumb's position and size as
// shares of the track (0..1), the steps of the arrows and of the track, and its direction.
// The wheel passes through it to the control beneath.
#include <cstdint>

#include "controls/FrameControls.h"

class TFrameScrollBar : public TFrameControl {
 public:
  // Takes no wheel events; steps 0.01 and 0.1.
  TFrameScrollBar(TDrawFrame* Frame, uint8_t AKind);

  float Position = 0;  // the thumb's place along the track, 0..1
  float PageSize = 0;  // the share of the track the thumb covers, 0..1
  float SmallStep = 0.01f;
  float BigStep = 0.1f;
  uint8_t Kind = 0;      // 0 and 2 vertical, 1 and 3 horizontal (the scroll box's bars are 2 and 3)

  // ---- added operations ----
  // Position or PageSize changed (nothing here; the styled bar moves its thumb).
  virtual void PositionChanged() {}
  // Both values held to 0..1 (a NaN becomes 0); nothing when both equal the stored ones;
  // else stored, PositionChanged, and Changed(nil) when Notify is set.
  virtual void SetParams(float APosition, float APageSize, bool Notify);

  // Store a different step, then Changed(nil).
  void SetSmallStep(float Value);
  void SetBigStep(float Value);
  bool IsVertical() const { return Kind == 0 || Kind == 2; }
};
