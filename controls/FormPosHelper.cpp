/*
 * Records a window's bounds on its move, resize and state events while it is not maximized, and
 * applies the last record when the maximized bit disappears.
 */
#include "controls/FormPosHelper.h"

#include "appframe/DrawRect.h"
#include "foundation/Assert.h"

TFormPosHelper::TFormPosHelper(TXqForm* AForm) : Form(AForm) {
  VYK_ASSERT(AForm != nullptr, "TFormPosHelper without a form");
  static constexpr int32_t Codes[] = {feDestroying, feMoved, feResized, feWindowState};
  Form->Events()->AddHandlers(Codes, this);
  LastState = Form->WindowState();
  // A form that starts maximized leaves the record empty, and an empty record is not applied.
  if (!(LastState & wsbMaximized)) SavedBounds = Form->BoundsRect();
}

void TFormPosHelper::HandleEvent(TRefObject* Sender, int32_t Code, void* Data) {
  TEventHandler::HandleEvent(Sender, Code, Data);
  if (Code == feDestroying) Form = nullptr;
  if (!Form) return;
  const uint8_t State = Form->WindowState();
  // Restored from maximized: back to the normal bounds (none known for a form made maximized).
  if ((LastState & wsbMaximized) && !(State & wsbMaximized) && !DrawRectEmpty(SavedBounds))
    Form->SetBoundsRect(SavedBounds);
  // Only the state event updates LastState, so a move or resize arriving before it still sees the
  // old maximized bit and restores the bounds.
  if (Code == feWindowState) LastState = Form->WindowState();
  if (Form->WindowState() & wsbMaximized) return;
  SavedBounds = Form->BoundsRect();
}
