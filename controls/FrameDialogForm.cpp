/*
 * Splits a dialog form into a content panel and an optional button row below it. The getters make
 * each panel on demand, and ArrangePanels then works out both rectangles from the form's current
 * size. It runs again when the form or the row is resized and when the row reports a change.
 */
#include "controls/FrameDialogForm.h"

#include <bit>

#include "controls/ControlStyles.h"

TFramePanel* TFrameDialogForm::GetContent() {
  if (!Content) CreateContent();
  return Content;
}

TButtonsPanel* TFrameDialogForm::GetButtonsPanel() {
  if (!ButtonsPanel) {
    auto* P = new TButtonsPanel(CreateChildFrame());
    P->SetName(u"ButtonsPanel");
    ButtonsPanel = P;
    P->OnResized = MakeMethod<&TFrameDialogForm::ButtonsPanelResized>(this);
    P->GetEvents()->AddHandler(fcnChanged, this);
    ArrangePanels();
  }
  return ButtonsPanel;
}

void TFrameDialogForm::ArrangePanels() {
  int32_t H = 0;
  if (ButtonsPanel) {
    // With Height 300 and a preferred row height of 40, the buttons get 260 to 300 and the content
    // 0 to 260.
    H = ButtonsPanel->GetPreferredHeight(Width);
    ButtonsPanel->SetBounds({0, Height - H, Width, Height});
  }
  if (Content) Content->SetBounds({0, 0, Width, Height - H});
}

void TFrameDialogForm::CreateContent() {
  if (Content) return;
  Content = CreateFramePanel(CreateChildFrame(), u"Content");
  if (TControlStyles* S = GetControlStyles()) Content->SetColor(std::bit_cast<TFColorA>(S->DlgBack));
  ArrangePanels();
}

void TFrameDialogForm::Resized() {
  ArrangePanels();
  TFormComponent::Resized();
}

void TFrameDialogForm::ChildRemoved(TFrameControl* Child) {
  if (Child == Content) Content = nullptr;
  if (Child == ButtonsPanel) ButtonsPanel = nullptr;
  TFormComponent::ChildRemoved(Child);
}

void TFrameDialogForm::HandleEvent(TRefObject* Sender, int32_t Code, void* Data) {
  // The null test keeps an event without a sender from matching a ButtonsPanel that is still nil.
  if (Sender == ButtonsPanel && Sender && Code == fcnChanged) ArrangePanels();
  else TFormComponent::HandleEvent(Sender, Code, Data);
}

void TFrameDialogForm::ButtonsPanelResized(TButtonsPanel* Panel) {
  (void)Panel;
  ArrangePanels();
}
