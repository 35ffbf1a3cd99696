#pragma once
// The drop-down icon of combo controls: a down-pointing triangle of 7 x 4 pixels times the DPI
// scale (truncated) in the control styles' text colour, kept by TIconAnchorHelper at
// round(8 x scale) from its anchor's right edge and centred vertically.
#include <cstdint>

#include "appframe/Events.h"
#include "controls/FrameControls.h"
#include "controls/FrameImage.h"
#include "imaging/DirectBitmap.h"

// Keeps Icon at its place in Anchor on every resize of Anchor.
class TIconAnchorHelper : public TEventHandler {
 public:
  TIconAnchorHelper(TFrameControl* AAnchor, TFrameImage* AIcon) : Anchor(AAnchor), Icon(AIcon) {}
  TFrameControl* Anchor;  // not owned
  TFrameImage* Icon;      // a child of Anchor; forgotten when it goes
  // Places the icon.
  void Place();
  void HandleEvent(TRefObject* Sender, int32_t Code, void* Data) override;
};

// The triangle bitmap (A8R8G8B8, transparent around it) at Scale in Colour.
TRef<TDirectBitmap> DropDownIconBitmap(double Scale, TFColor Colour);
// The icon image in Anchor, placed and kept in place (the anchor holds its helper).
TFrameImage* AddDropDownIcon(TFrameControl* Anchor);
