#include "objects/ObjectMouse.h"

TObjectStateResetFunc ObjectStateResetHook = nullptr;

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

TVykObject* ObjectTreeMouseEvent(TVykObject* Root, TShiftState Shift, float X, float Y, int32_t /*Button*/,
                                 int32_t Event, TVykActionInfo& Action, bool Enabled) {
  Action = TVykActionInfo{};
  ResetObjectStates(Root);
  if (!Root || !Enabled || (Shift != 0 && Shift != ssLeft)) return nullptr;
  TFloatPoint Local{};
  TVykObject* Hit = Root->HitTest(X, Y, Local, &TakesClicks);
  if (!Hit) return nullptr;
  const TVykActionInfo Parsed = ActionFromCommand(Hit->Action);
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
