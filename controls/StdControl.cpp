/*
 * Supplies the pieces standard controls share: the mirrored flag taken at construction, a grey
 * font for disabled text, and a ready-wired caption.
 */
#include "controls/StdControl.h"

#include "controls/FrameCaption.h"
#include "controls/StdControlHooks.h"
#include "imaging/Colors.h"

bool DefaultRightToLeft = false;

// The default is copied once, so changing it later leaves existing controls as they are.
TStdControl::TStdControl(TDrawFrame* Frame) : TFrameControl(Frame) { RightToLeft = DefaultRightToLeft ? 1 : 0; }

void DimDisabledTextFont(TFrameControl* C, TFontParams& Font) {
  if (C->IsEnabled()) return;
  TControlStyles* S = C->GetControlStyles();
  if (!S) return;
  // The styles keep their colours as 0xAARRGGBB.
  const uint32_t Shadow = S->Shadow3D;
  // 0xFF6D7A80 gives 0x6D, 0x7A and 0x80; the alpha byte is dropped.
  Font.Color = MakeFColor(static_cast<uint8_t>(Shadow >> 16), static_cast<uint8_t>(Shadow >> 8),
                          static_cast<uint8_t>(Shadow));
}

TFrameCaption* CreateStdCaption(TStdControl* Owner) {
  TDrawFrame* F = Owner->CreateChildFrame();
  if (!F) return nullptr;
  TFrameCaption* C = CreateFrameCaption(F, u"");
  C->TextFilter = ButtonCaptionFilter;
  C->SetAlignment(caCenter);
  C->GetEvents()->AddHandler(fcnChanged, Owner);
  return C;
}
