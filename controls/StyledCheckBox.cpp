/*
 * Joins a box, a caption and the gap between them into one clickable check box. HitPart does the
 * geometry for hit tests, hover and clicks, so they agree on what counts as inside. Mouse input
 * keeps Hot and Pressed, and a release over the control calls Toggle. The caption is created on
 * demand, and its change events drive resizing and layout. Painting layers the mark of the state
 * over the empty frame.
 */
#include "controls/StyledCheckBox.h"

#include <algorithm>

#include "controls/StdControlHooks.h"

TStyledCheckBox::TStyledCheckBox(TDrawFrame* Frame) : TFrameCheckBox(Frame) {
  try {
    Style = GetControlStyle<TCheckBoxStyle>(this, "checkbox");
    FocusEvents = GetFocusHelperFunc ? GetFocusHelperFunc(this) : nullptr;
    if (FocusEvents) FocusEvents->AddHandler(fcnChanged, this);
    SetSize(Width, Height);
  } catch (...) {
    // The helper must forget this control before its creation is abandoned, or it would keep a
    // handler that no longer exists.
    if (FocusEvents) FocusEvents->RemoveAllOf(this);
    AbandonCreation();
    throw;
  }
}

void TStyledCheckBox::Dispose() {
  TFrameCheckBox::Dispose();
  Caption = nullptr;
}

int32_t TStyledCheckBox::HitPart(int32_t X, int32_t Y) {
  if (!Style) return cbhNone;
  const TPoint P{X, Y};
  const TRect B = Style->GetBoxRect(Width, RightToLeft != 0);
  if (PointInRect(B, P)) return cbhBox;
  if (!Caption) return cbhNone;
  const TRect C = Caption->GetBoundsRect();
  if (PointInRect(C, P)) return cbhCaption;
  // The band between the box's inner edge and the caption's near edge.
  const TRect Band = RightToLeft ? TRect{C.Right, std::min(B.Top, C.Top), B.Left, std::max(B.Bottom, C.Bottom)}
                                 : TRect{B.Right, std::min(B.Top, C.Top), C.Left, std::max(B.Bottom, C.Bottom)};
  return PointInRect(Band, P) ? cbhBand : cbhNone;
}

TFrameCaption* TStyledCheckBox::GetCaption() {
  // Other methods read the Caption field directly, so that measuring or hit testing does not
  // create a caption as a side effect.
  if (Caption) return Caption;
  Caption = CreateStdCaption(this);
  return Caption;
}

void TStyledCheckBox::LayoutCaption() {
  if (!Caption || !Style) return;
  // The rectangle is worked out from Width, so any resizing has to come before this call.
  Caption->SetBounds(Style->GetCaptionRect(Width, RightToLeft != 0, Caption->GetPreferredWidth()));
}

void TStyledCheckBox::StateChanged() {
  Invalidate();
  TFrameCheckBox::StateChanged();
}

void TStyledCheckBox::HandleEvent(TRefObject* Sender, int32_t Code, void* Data) {
  if (Code == fcnChanged && Caption && Sender == Caption) {
    // The new text may change the automatic width, and the layout then uses the settled size.
    SetSize(Width, Height);
    LayoutCaption();
    Invalidate();
  } else if (Code == fcnChanged && FocusEvents && Sender == FocusEvents->Owner()) {
    Invalidate();
  }
  TFrameCheckBox::HandleEvent(Sender, Code, Data);
}

void TStyledCheckBox::ConstrainSize(int32_t& W, int32_t& H) {
  TFrameCheckBox::ConstrainSize(W, H);
  if (!Style) return;
  if (AutoSize) {
    // No caption counts as width 0, leaving the style to size the box alone.
    const TPoint S = Style->GetSize(Caption ? Caption->GetPreferredWidth() : 0);
    W = S.X;
    H = S.Y;
  } else {
    // Without AutoSize the caller keeps the width, but the height is still that of the box.
    H = Style->BoxRect.Bottom - Style->BoxRect.Top;
  }
}

void TStyledCheckBox::UpdateStyle() {
  SetSize(Width, Height);
  LayoutCaption();
  Invalidate();
}

void TStyledCheckBox::EnabledChanged() {
  TFrameCheckBox::EnabledChanged();
  // The caption takes the font of the new state (disabled text is dimmed).
  for (int32_t I = 0; I < ChildCount; ++I) NotifyStyleChanged(Children[I]);
  // MouseInput returns early while disabled and would miss the release, so a press in progress is
  // dropped here and cannot toggle after enabling.
  if (!IsEnabled()) {
    Hot = 0;
    Pressed = 0;
  }
}

void TStyledCheckBox::ChildRemoved(TFrameControl* Child) {
  // The pointer is cleared before the base class runs, so nothing it calls back can reach the
  // removed caption.
  if (Child && Child == Caption) Caption = nullptr;
  TFrameCheckBox::ChildRemoved(Child);
}

int32_t TStyledCheckBox::HitTest(TMouseData* Mouse) {
  // A wheel record is declined unless AcceptsWheel is set; otherwise the part found is the answer.
  if (Mouse->Kind == mkWheel && !AcceptsWheel) return 0;
  return HitPart(Mouse->Pos.X, Mouse->Pos.Y);
}

bool TStyledCheckBox::ContainsPoint(int32_t X, int32_t Y) { return HitPart(X, Y) != cbhNone; }

void TStyledCheckBox::MouseInput(TMouseData* Mouse) {
  TFrameCheckBox::MouseInput(Mouse);
  if (!IsEnabled()) return;
  const uint8_t NowHot = HitPart(Mouse->Pos.X, Mouse->Pos.Y) != cbhNone ? 1 : 0;
  if (NowHot != Hot) {
    Hot = NowHot;
    Invalidate();
  }
  if (Mouse->Button != mbLeft) return;
  if (Mouse->Kind == mkDown || Mouse->Kind == mkDouble) {
    Pressed = 1;
    Invalidate();
    if (GetTabStop()) SetFocus();
  } else if (Mouse->Kind == mkUp && Pressed) {
    Pressed = 0;
    Invalidate();
    // Hot comes from this record, so a release away from the box, band and caption ends the press
    // without toggling. Toggle runs after Pressed is cleared.
    if (Hot) Toggle();
  }
}

void TStyledCheckBox::MouseLeave() {
  TFrameCheckBox::MouseLeave();
  if (!Hot) return;
  // Pressed stays set, so coming back before the release still toggles.
  Hot = 0;
  Invalidate();
}

void TStyledCheckBox::GetPaintExtent(TRect& Extent) {
  if (!Style) return;
  Extent = RectUnion(Extent, Style->GetBoxRect(Width, RightToLeft != 0));
  // The caption's rectangle is added while the focus is to be shown.
  if (Focused && Caption && FocusEvents && FocusEvents->ShowFocus())
    Extent = RectUnion(Extent, Caption->GetBoundsRect());
}

void TStyledCheckBox::Paint(TDrawSurface* Surface) {
  if (!Style) return;
  const bool Enabled = IsEnabled();
  const TRect B = Style->GetBoxRect(Width, RightToLeft != 0);
  const auto Centred = [&](TImage* G) {
    if (!G) return;
    const TPoint S = G->Params().Size;
    // A 13-pixel glyph in a 16-pixel box starts 3 / 2 = 1 pixel in, leaving the odd pixel on the
    // right; a missing glyph is skipped.
    const int32_t X = B.Left + (B.Right - B.Left - S.X) / 2;
    const int32_t Y = B.Top + (B.Bottom - B.Top - S.Y) / 2;
    Surface->DrawImage(G, {X, Y, X + S.X, Y + S.Y}, X, Y);
  };
  // The empty frame, then the mark of the state over it.
  Centred(Style->GetGlyph(cbsUnchecked, Enabled));
  // The unchecked glyph is the frame itself, so that state needs no second image.
  if (State != cbsUnchecked) Centred(Style->GetGlyph(State, Enabled));
}

TFrameCheckBox* CreateStyledCheckBox(TDrawFrame* Frame, std::u16string_view Name) {
  auto* C = new TStyledCheckBox(Frame);
  C->SetName(Name);
  return C;
}
