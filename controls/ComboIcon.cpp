/*
 * Draws the drop-down triangle and hangs it on a control. AddDropDownIcon takes scale and colour
 * from the anchor's styles, renders the bitmap, shows it in a child image and registers a helper
 * for the anchor's resizes and the icon's destruction. The helper then places the icon again at
 * each resize until the icon goes.
 */
#include "controls/ComboIcon.h"

#include <algorithm>
#include <cmath>

#include "imaging/PixelFormat.h"
#include "imaging/SysImage.h"

TRef<TDirectBitmap> DropDownIconBitmap(double Scale, TFColor Colour) {
  // Truncated, so scale 1.5 gives 10 x 6; the floor of 1 keeps the bitmap from being empty at a
  // very small scale.
  const int32_t W = std::max(1, static_cast<int32_t>(7 * Scale));
  const int32_t H = std::max(1, static_cast<int32_t>(4 * Scale));
  auto B = MakeRef<TDirectBitmap>(W, H, PixelFormatA8R8G8B8);
  auto& Rows = B->Rows32();
  // Row Y leaves floor((Y + 0.5) x W / 2H) pixels out at each end: 7, 5, 3 and 1 pixels at
  // 7 x 4; a tip of two pixels for an even width.
  for (int32_t Y = 0; Y < H; ++Y) {
    // In the last row at 7 x 4 this is 3.5 x 7 / 8 = 3.06, so 3 pixels go at each end and one
    // stays.
    const int32_t Inset = std::min(static_cast<int32_t>((Y + 0.5) * W / (2.0 * H)), (W - 1) / 2);
    for (int32_t X = 0; X < W; ++X) {
      const bool In = X >= Inset && X < W - Inset;
      Rows[Y][X] = In ? TFColorA{Colour.B, Colour.G, Colour.R, 255} : TFColorA{0, 0, 0, 0};
    }
  }
  return B;
}

void TIconAnchorHelper::Place() {
  if (!Anchor || !Icon) return;
  double Scale = 1;
  if (TControlStyles* S = Anchor->GetControlStyles()) Scale = S->ScaleX;
  const int32_t Gap = static_cast<int32_t>(std::lround(8 * Scale));
  // At scale 1.5 the gap is 12, so an icon 10 wide in an anchor 200 wide starts at 178.
  Icon->SetPosition(Anchor->Width - Gap - Icon->Width, (Anchor->Height - Icon->Height) / 2);
}

void TIconAnchorHelper::HandleEvent(TRefObject* Sender, int32_t Code, void* Data) {
  (void)Data;
  // With Icon cleared, Place returns at once on later resizes instead of touching a destroyed
  // image.
  if (Sender == Icon && Sender && Code == fcnDestroying) Icon = nullptr;
  else if (Sender == Anchor && Sender && Code == fcnResized) Place();
}

TFrameImage* AddDropDownIcon(TFrameControl* Anchor) {
  if (!Anchor) return nullptr;
  double Scale = 1;
  TFColor Colour{};
  if (TControlStyles* S = Anchor->GetControlStyles()) {
    Scale = S->ScaleX;
    Colour = S->Font.Color;
  }
  TFrameImage* Icon = CreateFrameImage(Anchor->CreateChildFrame());
  Icon->SetName(u"DropDownIcon");
  TRef<TDirectBitmap> B = DropDownIconBitmap(Scale, Colour);
  TRef<TImage> Image = ImageFromBitmapHook ? ImageFromBitmapHook(B.Detach(), true, u"DropDownIcon")
                                           : SysImageFromBitmap(B.Detach(), true, u"DropDownIcon");
  Icon->SetBitmap(Image.Get(), false, ismFitControl);
  auto Ref = MakeRef<TIconAnchorHelper>(Anchor, Icon);
  // Fetched before Ref gives up the helper at Detach, since it is still needed for the handlers
  // and Place.
  TIconAnchorHelper* Helper = Ref.Get();
  Anchor->GetEvents()->AddHandler(fcnResized, Helper);
  Icon->GetEvents()->AddHandler(fcnDestroying, Helper);
  Anchor->GetTagList()->Add(Ref.Detach());  // the anchor's tags hold the helper
  // The handler acts only on later resizes, so the first placement is made here.
  Helper->Place();
  return Icon;
}
