#pragma once
// TButtonStyle: the sizes of the push buttons drawn from the style section "btn" (one object
// per section whatever the scale, kept in the section's list of custom styles): the default
// width, the line height of the "def" state's font and the content margins.
#include <cstdint>

#include "appframe/DrawRect.h"
#include "controls/FrameControls.h"
#include "controls/StyleSizeKeys.h"
#include "controls/StylesStore.h"

// The "btn" section's sizes, unscaled; the operations scale them for one control.
class TButtonStyle : public TRefObject {
 public:
  // Reads the keys of Item's section.
  explicit TButtonStyle(TStyleItem* AItem);

  // The style in the list of Control's "btn" section (found by class alone), else a new one
  // that joins the list. Nil when the control has no styles.
  static TButtonStyle* Get(TFrameControl* Control);

  // (DefWidth x horizontal scale, HeightFor(LineRatio x vertical scale)), both rounded and
  // held to 0..StyleSizeLimit. LineRatio is measured on the first call that can.
  TPoint GetDefaultSize(TFrameControl* Control);
  // The content's place in a W x H button: the margins scaled and rounded.
  TRect GetContentRect(TFrameControl* Control, int32_t W, int32_t H);
  // Content width plus the scaled horizontal margins.
  int32_t WidthFor(TFrameControl* Control, int32_t ContentWidth);
  // Content height plus the scaled vertical margins.
  int32_t HeightFor(TFrameControl* Control, int32_t ContentHeight);
  // The line height of the "def" state's font on Control's device, divided by the vertical
  // scale; 0 (and measured again next time) while there is no device or no font.
  double MeasureLineRatio(TFrameControl* Control);

  TStyleItem* Item;            // not owned
  int32_t DefWidth = 85;       // "def_w"
  double LineRatio = 0;        // 0 until measured
  TStyleMargins ContentMargins;  // "content_marg", 5 each when missing or invalid
};
