#pragma once
// TInputBoxFrame: the toolkit's modal one-line input dialog: a label above an entry field (an
// edit box, masked in password mode, or a drop-down of fixed choices) and OK and Cancel at the
// bottom right. InputBox shows one for a single call. GUI thread only.
#include <optional>
#include <string>
#include <string_view>

#include "controls/FrameAnchor.h"
#include "controls/FrameDialogForm.h"
#include "foundation/Method.h"

class TFrameButton;
class TFrameOptionsList;
class TInputBoxFrame;
class TOptionsProp;

// Called with the box when the edit's text changes.
using TInputBoxChange = TMethod<void(TInputBoxFrame* Box)>;

// The character typed characters show as in password mode (black circle).
constexpr char16_t InputBoxPasswordChar = u'\u25CF';

// The box: the options list with the label and the value lines, and its two buttons.
class TInputBoxFrame : public TFrameDialogForm {
 public:
  using TFrameDialogForm::TFrameDialogForm;

  TFrameOptionsList* OptionsList = nullptr;  // holds the label and the value; nil once gone
  TOptionsProp* ValueProp = nullptr;          // an edit prop, or a choice prop; nil once gone
  TFrameButton* OkButton = nullptr;           // nil once gone
  TFrameButton* CancelButton = nullptr;       // nil once gone
  TInputBoxChange OnChange;
  TRef<TFrameAnchor> ListAnchor;  // keeps the list on the content panel's four sides

  // Stops the anchor, then the dialog's teardown.
  void Dispose() override;
  // After the dialog form's handling: the edit's change calls OnChange; the list content's
  // resize lays the list out again; OK closes the form with a positive result, Cancel with a
  // negative one; a part that goes is forgotten.
  void HandleEvent(TRefObject* Sender, int32_t Code, void* Data) override;

  // The box forgets C when it goes (its notification 0).
  void Watch(TFrameControl* C);
};

// Builds and arranges a box without showing it, in new form services of window kind 3 with the
// default bounds; the caller frees its FormServices. Empty OK and Cancel texts become the
// translations of "Common" "BtnOk" ("Ok") and "Common" "BtnCancel" ("Cancel"). With Choices
// ("|"-separated) the value is a drop-down of them, else an edit box that has the focus,
// masking what is typed with InputBoxPasswordChar when Password is set.
TInputBoxFrame* CreateInputBox(std::u16string_view Caption, std::u16string_view Label,
                               std::optional<std::u16string_view> Choices, std::u16string_view OkText,
                               std::u16string_view CancelText, bool Password);

// Puts Text in the box (an edit selects it whole; an unchanged value calls OnChange instead),
// centres the box with Centre (on Owner when it is visible, else on the screen) and runs it
// modally over Owner (nil: none). True, with Text the box's value, when OK ended the run; false
// with Text unchanged for Cancel, Esc or a closed window.
bool RunInputBox(TInputBoxFrame* Box, TFormServices* Owner, std::u16string& Text, bool Centre);

// Builds a box, runs it centred over Owner and frees it; see RunInputBox. Where nobody can
// answer (CanAskUser false) it logs "Input box \"<Caption>\": <Label>" and answers false
// without making a window.
bool InputBox(TFormServices* Owner, std::u16string& Text, std::optional<std::u16string_view> Choices,
              std::u16string_view Label, std::u16string_view Caption, std::u16string_view OkText,
              std::u16string_view CancelText, bool Password);

// The value: a choice prop's shown text, else the prop's value text.
std::u16string GetInputValue(TInputBoxFrame* Box);
// Shows Text on a choice prop's face (its choices kept), else makes it the edit's text and
// selects it whole.
void SetInputValue(TInputBoxFrame* Box, std::u16string_view Text);
