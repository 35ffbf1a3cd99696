#pragma once
// TStyledRadioButton: the radio button drawn from the style section "radiobtn": a thumb as the
// circle (clicking on press), the dot laid over it while checked, and the caption beside it.
// A press on the circle or the caption focuses the button, which checks it.
#include <cstdint>
#include <string_view>

#include "controls/CheckBoxStyle.h"
#include "controls/FocusHelper.h"
#include "controls/FrameCaption.h"
#include "controls/FrameRadioButton.h"
#include "controls/StyledThumb.h"

class TStyledRadioButton : public TFrameRadioButton {
 public:
  // The button, its style, the root's focus helper, the circle, then the size rules.
  explicit TStyledRadioButton(TDrawFrame* Frame);
  void Dispose() override;

  TRadioButtonStyle* Style = nullptr;   // shared; nil without control styles
  TFocusHelper* FocusEvents = nullptr;  // the root's; not owned
  TFrameCaption* Caption = nullptr;     // made by GetCaption; a child
  TStyledThumb* Thumb = nullptr;        // the circle; a child

  // ---- overrides ----
  TFrameCaption* GetCaption() override;
  void LayoutCaption() override;
  void StateChanged() override;
  void HandleEvent(TRefObject* Sender, int32_t Code, void* Data) override;
  void ConstrainSize(int32_t& W, int32_t& H) override;
  void UpdateStyle() override;
  void EnabledChanged() override;
  void ChildRemoved(TFrameControl* Child) override;
  // Inside the caption's bounds (the circle is the thumb's own).
  bool ContainsPoint(int32_t X, int32_t Y) override;
  // A left press on the caption focuses and clicks; the record goes no further.
  void MouseInput(TMouseData* Mouse) override;

 private:
  // The thumb's overlay: the dot for the enabled flag while checked, none while unchecked.
  void UpdateOverlay();
};

// A styled radio button on Frame named Name (the factory of CreateRadioButtonFunc).
TFrameRadioButton* CreateStyledRadioButton(TDrawFrame* Frame, std::u16string_view Name);
