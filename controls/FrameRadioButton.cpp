/*
 * Keeps radio buttons exclusive through their common parent, without a group object. Becoming the
 * active child checks a button; SetChecked then walks the parent's children and unchecks the
 * others, each of which runs the same method for itself.
 */
#include "controls/FrameRadioButton.h"

TFrameRadioButton::TFrameRadioButton(TDrawFrame* Frame) : TStdControl(Frame) { SetTabStop(true); }

void TFrameRadioButton::StateChanged() { Changed(nullptr); }

uint8_t TFrameRadioButton::NavigationMask() { return Checked ? 3 : 2; }

void TFrameRadioButton::ActiveChanged(bool Active) {
  TStdControl::ActiveChanged(Active);
  if (Active) SetChecked(true);
  Invalidate();
}

void TFrameRadioButton::EnabledChanged() {
  TStdControl::EnabledChanged();
  Invalidate();
}

void TFrameRadioButton::Resized() {
  LayoutCaption();
  TStdControl::Resized();
}

void TFrameRadioButton::GetFont(TFontParams& Font) {
  TStdControl::GetFont(Font);
  DimDisabledTextFont(this, Font);
}

void TFrameRadioButton::SetChecked(bool Value) {
  if ((Checked != 0) == Value) return;
  // Stored before the siblings and listeners are told, so a nested call with the same value
  // returns at the test above and the recursion ends.
  Checked = Value ? 1 : 0;
  if (TFrameControl* P = Parent) {
    if (Value) {
      // A sibling's handlers may add or remove children: the index is checked on every turn.
      for (int32_t I = 0; I < P->ChildCount; ++I)
        if (auto* Sibling = dynamic_cast<TFrameRadioButton*>(P->Children[I]); Sibling && Sibling != this)
          Sibling->SetChecked(false);
    } else if (P->ActiveChild == this) {
      SetActiveChild(P, nullptr);
    }
  }
  StateChanged();
}

void TFrameRadioButton::FocusAndClick() {
  SetFocus();
  Click();
}
