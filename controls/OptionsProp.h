#pragma once
// TOptionsProp: one prop of an options list line, a control with margins around the content a
// factory made (a caption, an edit box, a drop-down face...). Its value is read and written as
// text; a prop with a choice list stores the index of a choice and shows its text.
// The kinds: spacer, label, edit (TOptionsPropProxy) and choice (TComboProp). GUI thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "controls/FrameControls.h"
#include "controls/ParamList.h"
#include "foundation/CommaList.h"
#include "foundation/Method.h"
#include "foundation/Rect.h"

class TComboHelper;
class TFrameButton;
class TFrameCaption;
class TFrameEdit;
class TOptionsLine;
class TOptionsProp;

// Reads the value of Prop (NewValue nil) or writes NewValue into it.
using TOptionsValueAccess = TMethod<std::u16string(TOptionsProp* Prop, const std::u16string* NewValue)>;
// Makes a prop on Frame (a fresh child frame of the line).
using TOptionsPropFactory = TOptionsProp* (*)(TDrawFrame* Frame);

class TOptionsProp : public TFrameControl {
 public:
  // The line is the parent's control; margins 3, 4, 3, 4 scaled.
  explicit TOptionsProp(TDrawFrame* Frame);

  TOptionsLine* Line = nullptr;        // the owning line; nil outside a line
  TFrameControl* Content = nullptr;    // made by the factory; nil once destroyed
  TFrameCaption* Caption = nullptr;    // optional
  TRect Margins{3, 4, 3, 4};           // left, top, right, bottom
  int32_t GroupId = 0;                 // copied from the line
  TCommaList Choices;                  // the choice texts
  TParamList Names;                    // name -> index for SetValueByName
  TOptionsValueAccess ValueAccess;     // the edit proxy's value
  TComboHelper* Combo = nullptr;       // a choice prop's drop-down; held by the content

  // ---- the value ----
  // The stored value (empty here).
  virtual std::u16string GetValue();
  // Stores V (nothing here).
  virtual void SetValue(const std::u16string& V);
  virtual std::u16string GetCaptionText();
  // The caption's text with every '&' removed.
  virtual void SetCaptionText(std::u16string_view S);
  // The index Names gives Name, as the value; nothing for an unknown name.
  virtual void SetValueByName(std::u16string_view Name);
  virtual bool IsEditable() { return false; }
  // The choice list as one text.
  virtual std::u16string GetChoicesText();
  // The value; with a choice list a valid decimal index gives its choice text.
  std::u16string GetValueText();
  // The value; with a choice list a text equal to a choice stores its index.
  void SetValueText(std::u16string_view S);

  // ---- overrides ----
  void HandleEvent(TRefObject* Sender, int32_t Code, void* Data) override;
  // The content fills the prop.
  void Resized() override;
  bool ContainsPoint(int32_t X, int32_t Y) override;
  // The content's; the prop's own size without content.
  int32_t GetPreferredWidth() override;
  int32_t GetPreferredHeight(int32_t W) override;
};

// An edit prop: the value is the edit box's text.
class TOptionsPropProxy : public TOptionsProp {
 public:
  explicit TOptionsPropProxy(TDrawFrame* Frame) : TOptionsProp(Frame) {}
  TFrameEdit* Edit = nullptr;  // the content as an edit box; nil once destroyed

  // Through ValueAccess; empty without content.
  std::u16string GetValue() override;
  void SetValue(const std::u16string& V) override;
  bool IsEditable() override { return static_cast<bool>(ValueAccess); }
  // Forgets the edit box when it goes.
  void HandleEvent(TRefObject* Sender, int32_t Code, void* Data) override;
};

// A choice prop: a styled button as a drop-down face over the "|"-separated choices; the value
// is the index of the chosen text.
class TComboProp : public TOptionsProp {
 public:
  explicit TComboProp(TDrawFrame* Frame) : TOptionsProp(Frame) {}
  TFrameButton* Face = nullptr;  // the content as a button; nil once destroyed

  // The text on the face.
  std::u16string GetShownText();
  // Shows S on the face, the choices kept.
  void SetShownText(std::u16string_view S);
  // The index (decimal) of the last choice equal to the shown text; empty when none.
  std::u16string GetValue() override;
  // A decimal index shows that choice; anything else is ignored.
  void SetValue(const std::u16string& V) override;
  std::u16string GetChoicesText() override;
  // S split at '|' becomes the choices and the drop-down's items; the first is shown.
  void SetCaptionText(std::u16string_view S) override;
  bool IsEditable() override { return true; }
  // Forgets the face when it goes.
  void HandleEvent(TRefObject* Sender, int32_t Code, void* Data) override;
};

// The factories of the kinds.
// Nothing inside; 8 pixels high.
TOptionsProp* CreateSpacerProp(TDrawFrame* Frame);
// A caption with a plain hyperlink helper; the value is the caption text.
TOptionsProp* CreateLabelProp(TDrawFrame* Frame);
// A TOptionsPropProxy holding an edit box.
TOptionsProp* CreateEditProp(TDrawFrame* Frame);
// A TComboProp: a styled button in width mode 0 with a combo helper.
TOptionsProp* CreateComboProp(TDrawFrame* Frame);
// A radio button (CreateRadioButtonFunc); checking it unchecks the radio props of the same
// group id across the list. The caption text is the button's.
TOptionsProp* CreateRadioProp(TDrawFrame* Frame);
