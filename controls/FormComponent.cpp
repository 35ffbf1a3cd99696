/*
 * Puts a control on a child frame of its owner and, while following is on, refits it to the
 * owner's size less the margins whenever the owner reports a resize.
 */
#include "controls/FormComponent.h"

TFormComponent::TFormComponent(TFrameControl* AOwner, bool AFollowOwner)
    : TFrameControl(AOwner->CreateChildFrame()), Owner(AOwner), FormServices(GetFormServices(AOwner)) {
  try {
    SetFollowOwner(AFollowOwner);
  } catch (...) {
    // The fit may raise after the subscription was made, so the owner's list must drop this
    // handler before the object goes.
    if (Owner->Events) Owner->Events->RemoveAllOf(this);
    AbandonCreation();
    throw;
  }
}

void TFormComponent::SetFollowOwner(bool B) {
  if ((FollowOwner != 0) == B) return;
  FollowOwner = B ? 1 : 0;
  if (B) {
    Owner->GetEvents()->AddHandler(fcnResized, this);
    FitToOwner();
  } else if (Owner->Events) {
    Owner->Events->RemoveHandler(fcnResized, this);
  }
}

void TFormComponent::FitToOwner() {
  // With margins of 10, a 200 by 100 owner gives {10, 10, 190, 90}.
  SetBounds({Margins.Left, Margins.Top, Owner->Width - Margins.Right, Owner->Height - Margins.Bottom});
}

void TFormComponent::HandleEvent(TRefObject* Sender, int32_t Code, void* Data) {
  if (Sender == Owner && Code == fcnResized) FitToOwner();
  else TFrameControl::HandleEvent(Sender, Code, Data);
}
