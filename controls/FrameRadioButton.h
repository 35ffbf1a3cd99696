#pragma once
// TFrameRadioButton: a radio button's behaviour without its look. The radio buttons under one
// parent form a group: checking one unchecks the others, and taking the focus checks it. Tab
// reaches only the checked one of a group, the arrow keys every one.
#include <cstdint>

#include "controls/StdControl.h"

class TFrameCaption;

class TFrameRadioButton : public TStdControl {
 public:
  // AutoSize on, a tab stop.
  explicit TFrameRadioButton(TDrawFrame* Frame);

  uint8_t Checked = 0;
  uint8_t AutoSize = 1;  // the width follows the caption

  // ---- added operations ----
  // The caption control, made on first request.
  virtual TFrameCaption* GetCaption() = 0;
  // Places the caption (nothing here).
  virtual void LayoutCaption() {}
  // Checked changed: Changed(nil) here.
  virtual void StateChanged();

  // ---- overrides ----
  // 3 (Tab and arrows) while checked, 2 (arrows only) while not.
  uint8_t NavigationMask() override;
  // Becoming the parent's active child checks the button; then a repaint.
  void ActiveChanged(bool Active) override;
  void EnabledChanged() override;
  // LayoutCaption, then the inherited handling.
  void Resized() override;
  // Disabled text in the styles' "3DShadow" colour.
  void GetFont(TFontParams& Font) override;

  // Checking unchecks every other radio button of the parent; unchecking the parent's active
  // child clears the parent's active child. Then StateChanged.
  void SetChecked(bool Value);
  // SetFocus, then Click (a press on the glyph or the caption).
  void FocusAndClick();
};
