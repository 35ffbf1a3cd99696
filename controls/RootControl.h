#pragma once
// TRootControl: the control at the top of a service form's tree. It paints nothing of its own
// and gives the whole tree its control styles: the object shared by every window of its
// palette, made on first use at the DPI of the frame's device.
#include <cstdint>

#include "controls/FrameControls.h"

class TRootControl : public TFrameControl {
 public:
  TRootControl(TDrawFrame* Frame, uint8_t APalette);
  // Releases its reference to the styles.
  void Dispose() override;
  // Nothing of its own.
  void GetPaintExtent(TRect& Extent) override { (void)Extent; }
  // The cached styles, else the shared ones of the palette (counted here); nil without a frame
  // or style store.
  TControlStyles* GetControlStyles() override;

  uint8_t Palette = 0;  // 0 light, 1 dark
  TRef<TControlStyles> Styles;
};

// The control styles every window of Palette (0 light, 1 dark) shares, made on first use with
// the style store of the palette and the DPI of Device; nil when there is no style store.
TControlStyles* SharedControlStyles(uint8_t Palette, TFrameDevice* Device);
// Lets the shared styles go (shutdown); windows still holding them keep theirs.
void ReleaseSharedControlStyles();
