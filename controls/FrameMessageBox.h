#pragma once
// TFrameMessageBox: the program's own modal message box, drawn by the control toolkit: an
// optional icon at the left, the message as word-wrapped lines, optional check boxes below
// the text and a right-aligned row of buttons whose captions the caller chooses.
// ShowFrameMessageBoxEx shows one for a single call and answers the index of the button
// pressed. GUI thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "controls/FormComponent.h"
#include "imaging/IconUtils.h"

class TFramePanel;
class TFrameButton;
class TFrameCaption;
class TFrameCheckBox;
class TFrameImage;

// The wrap width of message texts in logical pixels (scaled by the box's DPI scale when used);
// INT32_MAX: no wrapping.
extern int32_t MessageWrapWidth;

// The box: its content panel (icon, lines, check boxes), its button bar and what it chose.
class TFrameMessageBox : public TFormComponent {
 public:
  TFrameMessageBox(TFrameControl* AOwner, bool AFollowOwner);
  void Dispose() override;

  TFramePanel* Content = nullptr;    // the dialog background; icon, lines and check boxes
  TFramePanel* ButtonBar = nullptr;  // the control styles' button background
  std::vector<TFrameButton*> Buttons;          // in the order added
  TFrameImage* Icon = nullptr;                 // in the content panel; no bitmap: no icon
  std::vector<TFrameCaption*> TextLines;       // one per line made (those past the room are hidden)
  TFrameCaption* MoreLine = nullptr;           // "…" in place of the last line room is left for
  uint8_t LinesCut = 0;                        // text was left out: more lines than any screen shows
  std::vector<TFrameCheckBox*> CheckBoxes;     // in the order added
  int32_t ChosenIndex = -1;                    // the pressed button's index; -1 before a press

  // A button of the styled-button factory in the button bar: its width follows the caption
  // but never goes below the default, its caption is Caption without any '&', the box hears
  // its click. Raises an assertion failure without a button factory.
  TFrameButton* AddButton(std::u16string_view Caption);
  // One paragraph as caption lines no wider than Width where the words allow, then Arrange:
  // every '&' is removed and words move to the next line while a line is too wide. A single
  // word wider than Width stays whole on a line of its own (Arrange cuts it with "…" where
  // it is wider than the box can be). Once the box holds more lines than its work area can
  // show, the rest of the text is left out and LinesCut set.
  void AddWrappedText(std::u16string_view Text, int32_t Width);
  // Text cut at every Separator, each stretch a paragraph, arranged once; answers the number
  // of lines held.
  int32_t AddText(std::u16string_view Text, std::u16string_view Separator, int32_t Width);
  // Text cut at every line break (a carriage return, a line feed, or both in that order),
  // each stretch a paragraph, arranged once; answers the number of lines held.
  int32_t AddLines(std::u16string_view Text, int32_t Width);
  // The largest client size the box takes: the work area of the monitor the program plays on
  // (TScreen::HomeWorkArea) less the window's frame, but never below the narrowest box.
  TPoint MaxClientSize();
  // Appends a check box (made in the content panel) and arranges the box.
  void AddCheckBox(TFrameCheckBox* Control);
  // The button at Index; nil outside.
  TFrameButton* ButtonAt(int32_t Index) const;
  // Places the icon, the lines, the check boxes and the buttons, sizes both panels and gives
  // the form that client size, kept within MaxClientSize (see FrameMessageBox.cpp).
  void Arrange();

  // ---- overrides ----
  // The content panel, the image of the icon and the button bar.
  void CreateContent() override;
  // The owner's resize arranges the box again; a click of one of its buttons chooses that
  // button's index and closes the form with a positive result; a part that goes is forgotten.
  void HandleEvent(TRefObject* Sender, int32_t Code, void* Data) override;
  // Forgets a panel that goes before the box.
  void ChildRemoved(TFrameControl* Child) override;

 private:
  // Forgets a line, check box, button or the icon that goes (their notification 0).
  void Forget(TRefObject* Child);
  // Hears Child's notification 0.
  void Watch(TFrameControl* Child);
  // AddWrappedText without the arranging.
  void WrapParagraph(std::u16string_view Text, int32_t Width);
};

// Text without any '&' (unlike StripAmpersands, "&&" leaves nothing).
std::u16string RemoveAmpersands(std::u16string_view Text);

// The program's own dialog icon of Kind (ditError ... ditFolder) at its natural size (the
// default icon size scaled by the screen's DPI); no image for ditNone or an unknown kind.
void GetDialogIcon(TIconImageRec& Icon, uint8_t Kind);
// Shows Icon's image in Image (no image clears it). With UseSize, a record asking for a size
// (both sides above 0) other than the image's scales the image to it and sizes the control.
void SetDialogIcon(TFrameImage* Image, const TIconImageRec& Icon, bool UseSize);

// A message box in new form services of window kind 3 with the default bounds, drawn in
// software (the drawer selection is 0 while they are made); the root control is named
// "MessageBox". The caller frees the box's FormServices when done.
TFrameMessageBox* CreateMessageBoxForm();

// Shows Text (a line break starts a paragraph: see AddLines) with Caption, an optional check box
// (CheckText, its state in and out through Checked), Icon and one button per caption (none:
// "Ok") modally over Owner (nil: none), centred on Owner when it is visible, else on the
// screen. DefaultIndex is focused and takes Enter; CancelIndex takes Esc (a single button
// takes both). Answers the index of the button pressed, else CancelIndex (the window closed).
// Where nobody can answer (CanAskUser false) it writes "Message box \"<Caption>\": <Text>" to
// the log and answers CancelIndex without making a window.
int32_t ShowFrameMessageBoxEx(TFormServices* Owner, std::u16string_view Text, std::u16string_view Caption,
                              std::optional<std::u16string_view> CheckText, const std::vector<std::u16string>& Captions,
                              bool& Checked, const TIconImageRec& Icon, int32_t DefaultIndex, int32_t CancelIndex);
// The same without a check box.
int32_t ShowFrameMessageBox(TFormServices* Owner, std::u16string_view Text, std::u16string_view Caption,
                            const std::vector<std::u16string>& Captions, const TIconImageRec& Icon,
                            int32_t DefaultIndex, int32_t CancelIndex);
