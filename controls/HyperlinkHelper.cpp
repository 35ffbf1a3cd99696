/*
 * Restyles one caption from its events. The state flags and the caption's enabled state feed
 * ApplyFont, which builds the font afresh from BaseFont and gives it to the caption. Event
 * handlers and setters change a flag first and then call ApplyFont. Once the caption is gone,
 * Caption is null and the setters only store their flags.
 */
#include "controls/HyperlinkHelper.h"

#include "controls/ControlStyles.h"
#include "controls/FrameCaption.h"
#include "controls/FrameControls.h"
#include "controls/StdControl.h"

namespace {
namespace hyperlink_helper_impl {

// The styles keep their colours as 0xAARRGGBB.
TFColor HyperlinkStyleColor(uint32_t Argb) {
  // The casts keep the low byte of each shift, so 0xFF336699 gives 0x33, 0x66, 0x99 and the alpha
  // is dropped.
  return MakeFColor(static_cast<uint8_t>(Argb >> 16), static_cast<uint8_t>(Argb >> 8), static_cast<uint8_t>(Argb));
}

constexpr int32_t HyperlinkHeard[] = {fcnDestroying, fcnMouseInput, fcnMouseLeave, fcnEnabledChanged};

}  // namespace hyperlink_helper_impl
}  // namespace

using namespace hyperlink_helper_impl;

THyperlinkHelper::THyperlinkHelper(TFrameCaption* ACaption) : Caption(ACaption) {
  Caption->MouseTransparent = 0;
  Caption->GetEvents()->AddHandlers(HyperlinkHeard, this);
  // Copied before ApplyFont first overwrites the caption's font; without this copy, the link
  // colour and underline could not be taken off again.
  BaseFont = Caption->Font;
  if (TControlStyles* S = Caption->GetControlStyles()) LinkColor = HyperlinkStyleColor(S->SelBack);
  ApplyFont();
}

void THyperlinkHelper::Dispose() {
  // The caption's tag list holds the helper until the caption goes, so normally the caption
  // is forgotten by now; an early release still leaves nothing behind on it.
  if (TFrameCaption* C = Caption) {
    // Cleared first, so events arriving during the removal are no longer handled and a repeated
    // disposal skips this block.
    Caption = nullptr;
    if (C->Events) {
      C->Events->RemoveAllOf(this);
      if (TList* Tags = C->Events->TagList()) Tags->Remove(this);
    }
  }
  TEventHandler::Dispose();
}

// Does not return early when the flag is unchanged, because SetPassive calls it again to apply a
// new Passive.
void THyperlinkHelper::SetPlain(bool Flag) {
  Plain = Flag ? 1 : 0;
  if (!Caption) return;
  if (Flag) {
    if (Passive) Caption->MouseTransparent = 1;
    if (Hover) {
      // Plain mode ignores the mouse events that would end the hover, so it has to end here or the
      // underline would stay.
      Hover = 0;
      ApplyFont();
    }
    Caption->RecheckMouse();
  } else {
    Caption->MouseTransparent = 0;
    ApplyFont();
  }
}

void THyperlinkHelper::SetPassive(bool Flag) {
  Passive = Flag ? 1 : 0;
  if (Flag && Plain) SetPlain(true);
}

void THyperlinkHelper::SetLink(bool Flag) {
  if ((Link != 0) == Flag) return;
  Link = Flag ? 1 : 0;
  ApplyFont();
}

void THyperlinkHelper::ApplyFont() {
  if (!Caption) return;
  TFontParams F = BaseFont;
  // Disabled comes first and hides both hover and link. The flags are kept, so enabling the
  // caption brings the link look back.
  if (!Caption->IsEnabled()) {
    DimDisabledTextFont(Caption, F);
  } else if (Hover || Link) {
    F.Color = LinkColor;
    if (Hover) F.Style = TFontParams::Underline;
  }
  Caption->SetFont(F, 0);
}

void THyperlinkHelper::HandleEvent(TRefObject* Sender, int32_t Code, void* Data) {
  if (!Caption || Sender != Caption) {
    TEventHandler::HandleEvent(Sender, Code, Data);
    return;
  }
  switch (Code) {
    case fcnDestroying:
      Caption = nullptr;
      break;
    case fcnEnabledChanged:
      ApplyFont();
      break;
    case fcnMouseInput:
      if (!Plain && Data) {
        const auto* M = static_cast<const TMouseData*>(Data);
        const uint8_t Now = Caption->ContainsPoint(M->Pos.X, M->Pos.Y) ? 1 : 0;
        // Mouse input can arrive for many positions over the same text; the font is set only when
        // the pointer crosses its edge.
        if (Now != Hover) {
          Hover = Now;
          ApplyFont();
        }
      }
      break;
    case fcnMouseLeave:
      if (!Plain && Hover) {
        Hover = 0;
        ApplyFont();
      }
      break;
    default:
      break;
  }
  TEventHandler::HandleEvent(Sender, Code, Data);
}

THyperlinkHelper* GetHyperlinkHelper(TFrameCaption* Caption) {
  if (!Caption) return nullptr;
  // One helper per caption matters: a second one would copy the already styled font as its base.
  if (THyperlinkHelper* Found = Caption->FindTag<THyperlinkHelper>()) return Found;
  auto Ref = MakeRef<THyperlinkHelper>(Caption);
  THyperlinkHelper* H = Ref.Get();
  Caption->GetTagList()->Add(Ref.Detach());  // the caption's tags hold the helper
  return H;
}
