#pragma once
// TFrameDialogForm: the common frame of a dialog: a content panel in the dialog background
// colour above a row of right-aligned buttons. Both panels are made on first use, so a dialog
// that never asks for buttons has no button row and its content fills the whole form.
#include "controls/ButtonsPanel.h"
#include "controls/FormComponent.h"
#include "controls/FramePanel.h"

class TFrameDialogForm : public TFormComponent {
 public:
  using TFormComponent::TFormComponent;

  TFramePanel* Content = nullptr;         // made by GetContent
  TButtonsPanel* ButtonsPanel = nullptr;  // made by GetButtonsPanel

  // The content panel, made on first use (the form is arranged again then).
  TFramePanel* GetContent();
  // The buttons panel, made on first use with OnResized arranging the form.
  TButtonsPanel* GetButtonsPanel();
  // The buttons panel across the full width at the bottom, as tall as it prefers; the content
  // above it (without buttons panel: the whole form).
  void ArrangePanels();

  // ---- overrides ----
  // The content panel, filled with the control styles' dialog background, arranged at once.
  void CreateContent() override;
  // Arranges the panels, then the control's own handling.
  void Resized() override;
  // Forgets a panel that goes before the form.
  void ChildRemoved(TFrameControl* Child) override;
  // A change of the buttons panel (a button added) arranges the panels again; the rest as a
  // form component.
  void HandleEvent(TRefObject* Sender, int32_t Code, void* Data) override;

 private:
  void ButtonsPanelResized(TButtonsPanel* Panel);
};
