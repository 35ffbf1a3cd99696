#pragma once
// TFrameSpeedButton: a tool-bar button's behaviour without its look: a sticky pressed state,
// a flat look at rest, an optional drop-down part at the right edge, and ClickPart telling the
// listeners of a click which part was clicked.
#include <cstdint>

#include "controls/StdControl.h"

class TFrameCaption;

// A new speed button's Flat (true).
extern bool DefaultSpeedButtonFlat;

// Values of ClickPart.
enum : int32_t { sbcNone = 0, sbcMain = 1, sbcDropDown = 2 };

class TFrameSpeedButton : public TStdControl {
 public:
  // SetFlat with DefaultSpeedButtonFlat.
  explicit TFrameSpeedButton(TDrawFrame* Frame);

  uint8_t Down = 0;           // sticky pressed state
  uint8_t Flat = 0;           // no background at rest or disabled
  uint8_t DropDown = 0;       // a drop-down part at the right edge
  uint8_t ToggleOnClick = 0;  // a click of the main part flips Down
  uint8_t AutoWidth = 0;      // the size follows the content
  uint8_t AutoHeight = 0;
  uint8_t FixedSize = 0;        // the size is not constrained at all
  int32_t ClickPart = sbcNone;  // the part whose click is being notified

  // ---- added operations ----
  // Store a different value; a new FixedSize fires Changed(nil), a new Flat repaints.
  virtual void SetFixedSize(bool Value);
  virtual void SetFlat(bool Value);
  // Down changed: Changed(nil) here.
  virtual void DownChanged();
  // The content reported a change (nothing here).
  virtual void ContentChanged() {}
  // Notification 13 with ClickPart 2; ClickPart is 0 again afterwards, also when a handler raises.
  virtual void DropDownClick();
  // The content control (a caption by default), made on first request.
  virtual TFrameCaption* GetContent() = 0;
  // Without a drop-down part ToggleOnClick flips Down; then Click.
  virtual void DoClick();

  // ---- overrides ----
  // Notification 13 with ClickPart 1; ClickPart is 0 again afterwards, also when a handler raises.
  void Click() override;

  // Stores a different value, then DownChanged.
  void SetDown(bool Value);
};
