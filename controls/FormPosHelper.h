#pragma once
// TFormPosHelper: remembers a window's normal bounds while it is maximized and puts them back
// when it is restored (the window system does not always do it by itself).
#include <cstdint>

#include "appframe/Events.h"
#include "appframe/XqForm.h"

class TFormPosHelper : public TEventHandler {
 public:
  // Follows Form's destruction, moves, resizes and window-state changes; a nil Form is an
  // assertion.
  explicit TFormPosHelper(TXqForm* AForm);
  void HandleEvent(TRefObject* Sender, int32_t Code, void* Data) override;

  TXqForm* Form = nullptr;  // not owned; nil once the form went
  TRect SavedBounds{0, 0, 0, 0};
  uint8_t LastState = 0;  // the window-state bits when last seen
};
