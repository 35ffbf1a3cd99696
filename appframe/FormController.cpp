#include "appframe/FormController.h"

#include <utility>

#include "appframe/Application.h"
#include "appframe/ModalLoop.h"
#include "foundation/Assert.h"
#include "foundation/Tick.h"
#include "imaging/Colors.h"

TFormController::TFormController(TXqForm* Form) : FForm(Form) {
  VYK_ASSERT(Form != nullptr, "A form controller needs a form");
  Form->FController = this;
}

bool TFormController::IsPointOver(TPoint ScreenPoint) {
  const TPoint P = ScreenToClient(ScreenPoint);
  const TRect R = GetClientRect();
  return P.X >= 0 && P.Y >= 0 && P.X < R.Right - R.Left && P.Y < R.Bottom - R.Top;
}

bool TFormController::IsActive() { return FForm->Active(); }

TFormController* TFormController::OpenModalChild() const {
  return FModalChild && FModalChild->FForm->Visible() ? FModalChild : nullptr;
}

uint32_t TFormController::GetDefaultColor() {
  uint32_t Bgr = 0;
  GetDefaultFormColor(Bgr);
  return MakeARGB(Bgr & 0xFF, (Bgr >> 8) & 0xFF, (Bgr >> 16) & 0xFF, 255);
}

void TFormController::ShowModal(TFormController* Owner) {
  if (Owner) {
    if (Owner->FModalChild) return;
    Owner->FModalChild = this;
  }
  auto Leave = [Owner] {
    if (!Owner) return;
    Owner->FModalChild = nullptr;
    Owner->Activate();
  };
  // A close the owner was asked for once this form was hidden (a key typed right after the
  // answer), now that nothing runs over it.
  auto CloseOwnerIfAsked = [Owner] {
    if (Owner && std::exchange(Owner->FCloseAfterModalChild, false)) Owner->FForm->Close();
  };
  try {
    const TModalScope Running(FForm);
    FForm->SetVisible(true);
    // A window that shows is not given the keyboard by every window manager (nor without one):
    // the box takes it, so that keys typed next answer it.
    if (FForm->Visible()) Activate();
    while (FForm->Visible()) {
      TApplication* App = Application();
      if (!App || App->Terminated()) break;
      App->ProcessMessages();
      // The loop this one is nested in (the show's play loop) goes on with its own turns.
      if (FForm->Visible()) RunModalTurns();
      SleepMs(1);
    }
  } catch (...) {
    Leave();
    if (Owner) Owner->FCloseAfterModalChild = false;
    throw;
  }
  Leave();
  CloseOwnerIfAsked();
}

void TFormController::Show(TFormController* Owner) {
  (void)Owner;
  FForm->SetVisible(true);
}

bool TFormController::InputClientEvent(TTextInputClient* Client, uint8_t Event, intptr_t Param) {
  if (Event == tceSelectionChanged) CaretChanged();
  if (FSavedClientCallback) return FSavedClientCallback(Client, Event, Param);
  return false;
}

void TFormController::SetInputClient(TTextInputClient* Client) {
  if (Client == FInputClient) return;
  const TTextInputCallback Own = MakeMethod<&TFormController::InputClientEvent>(this);
  if (FInputClient) {
    const TTextInputCallback Found = TTextInputClient::SwapClientCallback(FInputClient, FSavedClientCallback);
    FSavedClientCallback = {};
    FInputClient = nullptr;
    VYK_ASSERT(Found == Own, "Invalid InputClient handler");
  }
  FInputClient = Client;
  FSavedClientCallback = Client ? TTextInputClient::SwapClientCallback(Client, Own) : TTextInputCallback{};
}
