#pragma once
// TStdControl: the base of the toolkit's standard controls (buttons, check boxes, radio
// buttons, speed buttons). It only adds the mirrored-layout flag; how each control looks is
// left to its styled descendants.
#include <cstdint>

#include "controls/FrameControls.h"

class TFrameCaption;

// Every new standard control copies its RightToLeft from this (false).
extern bool DefaultRightToLeft;

class TStdControl : public TFrameControl {
 public:
  explicit TStdControl(TDrawFrame* Frame);

  uint8_t RightToLeft = 0;  // mirrors the layout (a glyph goes right of the caption)
};

// A standard control's caption on a new child frame of Owner: mnemonic marks stripped
// (ButtonCaptionFilter), centred, Owner hearing its event 1. Nil when Owner has no frame.
TFrameCaption* CreateStdCaption(TStdControl* Owner);

// Font gives disabled text the control styles' "3DShadow" colour when C is not enabled; left
// as it is while C is enabled or has no styles.
void DimDisabledTextFont(TFrameControl* C, TFontParams& Font);
