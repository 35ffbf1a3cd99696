#pragma once
// TServiceForm: the window of every toolkit form, a draw frame form with a TRootControl at the
// top of its control tree, driven through its TDrawFormServices. It keeps a window's minimum
// size, answers the close query after the services' wish, closes the window's pop-ups on a
// press, a move, an activation change or its own hiding, and owns a pop-up's shadow window.
#include <cstdint>

#include "controls/DrawFrameForm.h"

class TDrawFormServices;
class TRootControl;

class TServiceForm : public TDrawFrameForm {
 public:
  using TDrawFrameForm::TDrawFrameForm;
  // Closes its pop-ups, tears its control tree down, lets its services go (their form link
  // cleared), then the draw frame form's teardown.
  void Dispose() override;

  // After the inherited adjustment, a size below the services' minimum is raised to it,
  // keeping the edge that did not move.
  void AdjustBounds(TRect& Rect) override;
  // 0 (keep) when the services' close query refuses; else 2 (free) for the first services
  // object of the program and 1 (hide) for all others.
  void CloseQuery(int32_t& Action) override;
  // With BlockClicksWhilePopups and pop-ups open, a press only closes them and nothing else
  // goes on; otherwise a press closes them before it is routed.
  void MouseInput(TShiftState Shift, int32_t X, int32_t Y, int32_t Button, uint8_t Kind) override;
  // Inside an update bracket: an activation change, a non-client press or a move closes the
  // pop-ups; hiding also lets the shadow go and leaves the parent's list of pop-ups.
  void Changed(int32_t Kind) override;

  // Lets the shadow window go.
  void ReleaseShadow();

  TRootControl* RootControl = nullptr;  // owned
  TDrawFormServices* Services = nullptr;  // owned
  TXqForm* Shadow = nullptr;  // owned; nil when none
};
