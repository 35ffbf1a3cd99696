#include "objects/ObjectMouse.h"

#include "objects/VykButton.h"
#include "objects/VykText.h"

namespace {

// Buttons and texts go back to their normal state; every other object has none.
void ResetButtonsAndTexts(TVykObject* Object) {
  if (auto* Button = dynamic_cast<TVykButton*>(Object))
    Button->SetButtonState(bsNormal);
  else if (auto* Text = dynamic_cast<TVykText*>(Object))
    Text->SetMouseState(bsNormal);
}

// A button and its caption, or a text, show State.
void ShowMouseState(TVykObject* Object, uint8_t State) {
  if (auto* Button = dynamic_cast<TVykButton*>(Object)) {
    Button->SetButtonState(State);
    if (TVykText* Caption = Button->GetCaption()) Caption->SetMouseState(State);
  } else if (auto* Text = dynamic_cast<TVykText*>(Object)) {
    Text->SetMouseState(State);
  }
}

}  // namespace

TObjectStateResetFunc ObjectStateResetHook = &ResetButtonsAndTexts;

namespace {

// Objects that let clicks through are passed over by the mouse (their children are not).
bool TakesClicks(TVykObject* Object) { return !Object->TranspForClick; }

void ResetStatesBelow(TVykObject* Object, TObjectStateResetFunc Reset) {
  Reset(Object);
  for (int32_t I = 0; I < Object->ChildCount(); ++I) ResetStatesBelow(Object->GetChild(I), Reset);
}

}  // namespace

void ResetObjectStates(TVykObject* Root) {
  if (Root && ObjectStateResetHook) ResetStatesBelow(Root, ObjectStateResetHook);
}

TVykObject* ObjectTreeMouseEvent(TVykObject* Root, TShiftState Shift, float X, float Y, int32_t Button,
                                 int32_t Event, TVykActionInfo& Action, bool Enabled) {
  Action = TVykActionInfo{};
  ResetObjectStates(Root);
  if (!Root || !Enabled || (Shift != 0 && Shift != ssLeft)) return nullptr;
  TFloatPoint Local{};
  TVykObject* Hit = Root->HitTest(X, Y, Local, &TakesClicks);
  if (!Hit) return nullptr;
  const TVykActionInfo Parsed = ActionFromCommand(Hit->Action);
  // A button or a text with an action shows hover and pressed looks (a button's caption with
  // it); the left button presses and releases it.
  if (Parsed.Type != vatNone && (dynamic_cast<TVykButton*>(Hit) || dynamic_cast<TVykText*>(Hit))) {
    if (Event == omeMove) {
      ShowMouseState(Hit, (Shift & ssLeft) ? bsPressed : bsHover);
    } else if (Event == omePress && Button == 1) {
      ShowMouseState(Hit, bsPressed);
      Hit->SetPressed(true);
    } else if (Event == omeRelease && Button == 1) {
      ShowMouseState(Hit, bsHover);
      if (Hit->Pressed) Action = Parsed;
      Hit->SetPressed(false);
    }
    return Hit;
  }
  // Any button presses an ordinary object; only the object that recorded the press hands its
  // action over at the release, so dragging from one object to another runs nothing.
  if (Event == omePress) {
    Hit->SetPressed(true);
  } else if (Event == omeRelease) {
    if (Hit->Pressed) Action = Parsed;
    Hit->SetPressed(false);
  }
  return Hit;
}
