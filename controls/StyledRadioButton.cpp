/*
 * Draws a radio button as a thumb child for the circle with a caption child beside it, and turns
 * presses on either into FocusAndClick. A press on the circle arrives as the thumb's click event,
 * one on the caption through MouseInput. Changes of the checked or enabled state pass through
 * UpdateOverlay, which lays the dot on the thumb or takes it off. Both child pointers may be null,
 * so the methods test them before use.
 */
#include "controls/StyledRadioButton.h"

#include "controls/FrameCheckBox.h"
#include "controls/StdControlHooks.h"

TStyledRadioButton::TStyledRadioButton(TDrawFrame* Frame) : TFrameRadioButton(Frame) {
  try {
    Style = GetControlStyle<TRadioButtonStyle>(this, "radiobtn");
    FocusEvents = GetFocusHelperFunc ? GetFocusHelperFunc(this) : nullptr;
    if (FocusEvents) FocusEvents->AddHandler(fcnChanged, this);
    Thumb = CreateStyledThumb(this, Style);
    if (Thumb) {
      Thumb->ClickMode = tcmOnPress;
      Thumb->GetEvents()->AddHandler(fcnClick, this);
    }
    SetSize(Width, Height);
  } catch (...) {
    // The focus helper belongs to the root and outlives a failed construction, so its handler must
    // go before this object does.
    if (FocusEvents) FocusEvents->RemoveAllOf(this);
    AbandonCreation();
    throw;
  }
}

void TStyledRadioButton::Dispose() {
  TFrameRadioButton::Dispose();
  Caption = nullptr;
  Thumb = nullptr;
}

TFrameCaption* TStyledRadioButton::GetCaption() {
  if (Caption) return Caption;
  Caption = CreateStdCaption(this);
  return Caption;
}

void TStyledRadioButton::LayoutCaption() {
  if (!Style) return;
  const bool Rtl = RightToLeft != 0;
  if (Thumb) Thumb->SetBounds(Style->GetBoxRect(Width, Rtl));
  if (Caption) Caption->SetBounds(Style->GetCaptionRect(Width, Rtl, Caption->GetPreferredWidth()));
}

void TStyledRadioButton::UpdateOverlay() {
  if (Thumb) Thumb->SetOverlay(Checked && Style ? Style->GetGlyph(cbsChecked, IsEnabled()) : nullptr);
}

void TStyledRadioButton::StateChanged() {
  UpdateOverlay();
  TFrameRadioButton::StateChanged();
}

void TStyledRadioButton::HandleEvent(TRefObject* Sender, int32_t Code, void* Data) {
  if (Code == fcnClick && Thumb && Sender == Thumb) {
    // A disabled button is not checked by the mouse.
    if (IsEnabled()) FocusAndClick();
  } else if (Code == fcnChanged && Caption && Sender == Caption) {
    // The caption's width feeds ConstrainSize, so the size is set again first; LayoutCaption then
    // places the children inside the resulting Width.
    SetSize(Width, Height);
    LayoutCaption();
    Invalidate();
  } else if (Code == fcnChanged && FocusEvents && Sender == FocusEvents->Owner()) {
    Invalidate();
  }
  TFrameRadioButton::HandleEvent(Sender, Code, Data);
}

void TStyledRadioButton::ConstrainSize(int32_t& W, int32_t& H) {
  TFrameRadioButton::ConstrainSize(W, H);
  if (!Style) return;
  // Without a caption the width is that of a text 0 wide. The height replaces the base class's
  // answer: a BoxRect from 2 to 18 gives H = 16.
  if (AutoSize) W = Style->GetSize(Caption ? Caption->GetPreferredWidth() : 0).X;
  H = Style->BoxRect.Bottom - Style->BoxRect.Top;
}

void TStyledRadioButton::UpdateStyle() {
  SetSize(Width, Height);
  LayoutCaption();
  UpdateOverlay();
  Invalidate();
}

void TStyledRadioButton::EnabledChanged() {
  TFrameRadioButton::EnabledChanged();
  for (int32_t I = 0; I < ChildCount; ++I) NotifyStyleChanged(Children[I]);
  UpdateOverlay();
}

void TStyledRadioButton::ChildRemoved(TFrameControl* Child) {
  // Clearing the pointers keeps the null tests in the other methods truthful once a child is gone.
  if (Child && Child == Caption) Caption = nullptr;
  if (Child && Child == Thumb) Thumb = nullptr;
  TFrameRadioButton::ChildRemoved(Child);
}

bool TStyledRadioButton::ContainsPoint(int32_t X, int32_t Y) {
  return Caption && PointInRect(Caption->GetBoundsRect(), {X, Y});
}

void TStyledRadioButton::MouseInput(TMouseData* Mouse) {
  const bool Press = Mouse->Kind == mkDown || Mouse->Kind == mkDouble;
  if (Press && Mouse->Button == mbLeft && !Mouse->Captured && IsEnabled() && ContainsPoint(Mouse->Pos.X, Mouse->Pos.Y))
    FocusAndClick();
}

TFrameRadioButton* CreateStyledRadioButton(TDrawFrame* Frame, std::u16string_view Name) {
  auto* C = new TStyledRadioButton(Frame);
  C->SetName(Name);
  return C;
}
