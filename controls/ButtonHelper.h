#pragma once
// TButtonHelper: the default, cancel and focused buttons of one control tree, and what Enter
// and Esc do with them. One per root control, kept in the root's tag list and subscribed to
// the root's unhandled-key notification.
#include "appframe/Events.h"

class TFrameButton;
class TFrameControl;

// With this on (the default) a focused button takes the default look and Enter, in place of
// the default button.
extern bool DefaultFollowsFocus;

class TButtonHelper : public TEventHandler {
 public:
  // None of the three is owned; a button takes itself out as it goes.
  TFrameButton* FocusedButton = nullptr;
  TFrameButton* CancelButton = nullptr;
  TFrameButton* DefaultButton = nullptr;

  // A key nobody took (the root's notification 15): Enter clicks the focused button (while
  // DefaultFollowsFocus) or else the default one and marks the key handled; Esc clicks the
  // cancel button and leaves the handled flag alone. A missing or disabled target does nothing.
  void HandleEvent(TRefObject* Sender, int32_t Code, void* Data) override;

  // When different: stored, then DefaultChanged of the old and of the new button.
  void SetDefaultButton(TFrameButton* Button);
  // When different: stored, the old one repainted, DefaultChanged of the new one and of the
  // default button.
  void SetFocusedButton(TFrameButton* Button);
  void SetCancelButton(TFrameButton* Button) { CancelButton = Button; }
};

// The helper of Control's root, made, subscribed and tagged there on first need.
TButtonHelper* ButtonHelperOf(TFrameControl* Control);
