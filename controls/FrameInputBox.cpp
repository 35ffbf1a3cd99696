/*
 * Builds a modal dialog around one value line, runs it and hands the entered text back.
 * CreateInputBox makes the form services, the list with label and value, and the buttons, then
 * sizes the window to them. RunInputBox loads the text, blocks in ShowModal and reads the value
 * afterwards, while HandleEvent turns button clicks into the close results that RunInputBox tests.
 * InputBox joins both steps and frees the services. The box keeps plain pointers to its parts, so
 * it subscribes to their destruction and clears them.
 */
#include "controls/FrameInputBox.h"

#include "controls/AskUser.h"
#include "controls/UnansweredBox.h"
#include "controls/DrawFormServices.h"
#include "controls/FrameButton.h"
#include "controls/FrameEdit.h"
#include "controls/FrameOptionsList.h"
#include "foundation/Assert.h"
#include "foundation/Log.h"
#include "show/Local.h"

namespace {

// The form services of a box made here, freed when the call that made them ends (also by an
// exception).
struct TInputBoxServicesGuard {
  TFormServices* Services;
  ~TInputBoxServicesGuard() {
    if (Services) Services->Free();
  }
};

// The edit box of the value prop; nil for a choice prop or once it is gone.
TFrameEdit* InputBoxEdit(TInputBoxFrame* Box) {
  // A prop of another class makes the cast give nil, so callers can use this both to find the edit
  // and to ask whether there is one.
  auto* P = Box ? dynamic_cast<TOptionsPropProxy*>(Box->ValueProp) : nullptr;
  return P ? P->Edit : nullptr;
}

}  // namespace

void TInputBoxFrame::Dispose() {
  ListAnchor = nullptr;
  TFrameDialogForm::Dispose();
}

void TInputBoxFrame::Watch(TFrameControl* C) {
  if (C) C->GetEvents()->AddHandler(fcnDestroying, this);
}

void TInputBoxFrame::HandleEvent(TRefObject* Sender, int32_t Code, void* Data) {
  TFrameDialogForm::HandleEvent(Sender, Code, Data);
  if (!Sender || Sender == this) return;
  // Clearing the matching pointer lets the later tests in this file meet nil instead of a
  // destroyed control.
  if (Code == fcnDestroying) {
    if (Sender == OptionsList) OptionsList = nullptr;
    if (Sender == ValueProp) ValueProp = nullptr;
    if (Sender == OkButton) OkButton = nullptr;
    if (Sender == CancelButton) CancelButton = nullptr;
    return;
  }
  if (Code == fcnChanged && Sender == InputBoxEdit(this)) {
    if (OnChange) OnChange(this);
  } else if (Code == fcnResized && OptionsList && Sender == OptionsList->ContentPanel) {
    OptionsList->Relayout(0);
  } else if (Code == fcnClick && Sender == OkButton) {
    // RunInputBox takes a result above 0 as accepted, so 1 here and -1 for Cancel decide whether
    // the caller's text is replaced.
    if (FormServices) FormServices->Close(1);
  } else if (Code == fcnClick && Sender == CancelButton) {
    if (FormServices) FormServices->Close(-1);
  }
}

TInputBoxFrame* CreateInputBox(std::u16string_view Caption, std::u16string_view Label,
                               std::optional<std::u16string_view> Choices, std::u16string_view OkText,
                               std::u16string_view CancelText, bool Password) {
  const std::u16string Ok = OkText.empty() ? TranslateText(u"Common", u"BtnOk", u"Ok") : std::u16string(OkText);
  const std::u16string Cancel =
      CancelText.empty() ? TranslateText(u"Common", u"BtnCancel", u"Cancel") : std::u16string(CancelText);

  TFormServices* S = AllocSoftwareFormServices(3, true);
  // Until the pointer is cleared at the end, an exception in the steps below frees the half-built
  // form.
  TInputBoxServicesGuard Guard{S};
  VYK_ASSERT(S->RootControl != nullptr, "No root control");
  S->RootControl->SetName(u"InputBox");
  auto* Box = TFormComponent::Create<TInputBoxFrame>(S->RootControl, true, true, true);

  // The list fills the content panel; its own margins keep the lines off the edges.
  TFramePanel* Content = Box->GetContent();
  TFrameOptionsList* List = CreateOptionsList(Content);
  Box->OptionsList = List;
  Box->Watch(List);
  List->ListMargins = {Box->ScaleX(15), Box->ScaleY(15), Box->ScaleX(15), Box->ScaleY(15)};
  Box->ListAnchor = CreateFrameAnchor(Content, List, fasLeft | fasTop | fasRight | fasBottom);
  Box->ListAnchor->ResetMargins();
  if (TOptionsLineFormat* F = List->GetFormat(0)) F->ClearColumns();

  List->AddProp(List->AddLine(0), &CreateLabelProp, Label);
  TOptionsLine* ValueLine = List->AddLine(0);
  if (Choices) {
    Box->ValueProp = List->AddProp(ValueLine, &CreateComboProp, *Choices);
  } else {
    Box->ValueProp = List->AddProp(ValueLine, &CreateEditProp);
    if (TFrameEdit* E = InputBoxEdit(Box)) {
      E->GetEvents()->AddHandler(fcnChanged, Box);
      if (Password && E->Editor) E->Editor->SetPasswordChar(InputBoxPasswordChar);
      E->SetTabStop(true);
      // The inner editor takes the focus when there is one, otherwise the edit control itself.
      if (E->Editor) E->Editor->SetFocus();
      else E->SetFocus();
    }
  }
  Box->Watch(Box->ValueProp);
  if (List->ContentPanel) List->ContentPanel->GetEvents()->AddHandler(fcnResized, Box);

  TButtonsPanel* Buttons = Box->GetButtonsPanel();
  Box->OkButton = Buttons->AddButton(Ok, u"OkButton", Box);
  Box->OkButton->SetDefault(true);
  Box->Watch(Box->OkButton);
  Box->CancelButton = Buttons->AddButton(Cancel, u"CancelButton", Box);
  Box->CancelButton->SetCancel(true);
  Box->Watch(Box->CancelButton);

  S->SetCaption(std::u16string(Caption));

  const int32_t Width = Choices ? Box->ScaleX(300) : Box->ScaleX(350);
  // The width must be set before Relayout, because the list's height is measured at that width.
  // The height of 1 is only a placeholder: with content of 90 and buttons of 40, the second call
  // makes the client area 130 high.
  S->SetClientSize(Width, 1);
  const int32_t ContentHeight = List->Relayout(0);
  S->SetClientSize(Width, ContentHeight + Buttons->GetPreferredHeight(Width));
  // From here the caller owns the services, so the guard must no longer free them.
  Guard.Services = nullptr;
  return Box;
}

std::u16string GetInputValue(TInputBoxFrame* Box) {
  if (!Box || !Box->ValueProp) return {};
  if (auto* Combo = dynamic_cast<TComboProp*>(Box->ValueProp)) return Combo->GetShownText();
  return Box->ValueProp->GetValueText();
}

void SetInputValue(TInputBoxFrame* Box, std::u16string_view Text) {
  if (!Box || !Box->ValueProp) return;
  if (auto* Combo = dynamic_cast<TComboProp*>(Box->ValueProp)) {
    // The prop's caption setter would make Text its only choice: the face alone shows it.
    Combo->SetShownText(Text);
    return;
  }
  Box->ValueProp->SetValueText(Text);
  if (TFrameEdit* E = InputBoxEdit(Box))
    if (E->Editor) E->Editor->SelectAll();
}

bool RunInputBox(TInputBoxFrame* Box, TFormServices* Owner, std::u16string& Text, bool Centre) {
  if (!Box || !Box->FormServices) return false;
  // Setting a different text makes the edit report its change, which reaches OnChange through
  // HandleEvent. An equal text causes no such change, so OnChange is called directly and the
  // handler still sees the starting value.
  if (GetInputValue(Box) != Text) SetInputValue(Box, Text);
  else if (Box->OnChange) Box->OnChange(Box);
  TFormServices* S = Box->FormServices;
  if (Centre) S->CenterOnOwner(Owner);
  const int32_t Result = TFormServices::ShowModal(S, Owner);
  if (Result <= 0) return false;
  // The value is read from the box after the modal run, so the box has to outlive ShowModal. Text
  // is written only on this path.
  Text = GetInputValue(Box);
  return true;
}

bool InputBox(TFormServices* Owner, std::u16string& Text, std::optional<std::u16string_view> Choices,
              std::u16string_view Label, std::u16string_view Caption, std::u16string_view OkText,
              std::u16string_view CancelText, bool Password) {
  if (!CanAskUser()) {
    GetLog()->Log(u"Input box \"" + std::u16string(Caption) + u"\": " + std::u16string(Label));
    return false;
  }
  TInputBoxFrame* Box = CreateInputBox(Caption, Label, Choices, OkText, CancelText, Password);
  // Frees the form on each way out below, after RunInputBox has copied the value into Text.
  TInputBoxServicesGuard Guard{Box->FormServices};
  Box->FormServices->FirstInstance = 0;
  if (!BoxCanShow(Box->FormServices, u"Input box", Caption, Label)) return false;
  return RunInputBox(Box, Owner, Text, true);
}
