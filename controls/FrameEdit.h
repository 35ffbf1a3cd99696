#pragma once
// TFrameEdit: the framed one-line edit box of dialogs. A styled frame (TEditStyle of the
// section "edit") holds the text editor TFrameEditText as its child and, at its right end, no
// button, one (a drop-down arrow) or two (spin arrows). The frame lights up while the mouse is
// over the box or it has the focus, a button while the mouse is over it; each highlight fades
// in and out over a few milliseconds. GUI thread only.
#include <cstdint>
#include <string>

#include "controls/EditStyle.h"
#include "controls/FrameControls.h"
#include "controls/FrameEditText.h"

// The highlight fade of one part: running or settled at On, its value moving by Rate per
// millisecond from StartTick.
struct TEditFade {
  bool Active = false;
  bool On = false;        // the target
  uint32_t StartTick = 0; // milliseconds
  float Rate = 0;
};

// The fade's value between 0 and 1 now; a running fade that reached its end stops there.
float FadeValue(TEditFade& Fade);
// Starts a change towards On from the current value, taking Duration (ms) for the whole way:
// the rest of the way takes its share of it. A rest below 1 ms starts nothing: the fade
// settles at On at once. True when the target or the running state changed.
bool FadeStart(TEditFade& Fade, bool On, int32_t Duration);

class TFrameEdit : public TFrameControl {
 public:
  // The style, the font of its "def" state, the child editor in a child frame.
  explicit TFrameEdit(TDrawFrame* Frame);
  // Releases the part images, then the control's teardown.
  void Dispose() override;

  TEditStyle* Style = nullptr;  // shared; nil without control styles
  TEditLayout Layout;
  TRef<TImage> PartImages[3];
  TEditFade Fades[3];
  int32_t HoverPart = -1;    // the part under the mouse, -1 for none
  int32_t PressedPart = -1;  // the button held down, -1 for none
  uint8_t TextHover = 0;     // the mouse is over the child editor
  TFrameEditText* Editor = nullptr;  // the child, owned by the control tree; nil once destroyed
  uint8_t AutoHeight = 1;            // the height is the style's preferred one
  TFontParams Font;
  int32_t ButtonKind = 0;  // 0 none, 1 one button, 2 two

  std::u16string GetText() const;
  // Replaces the whole text, the view at its start and the caret at its end.
  void SetText(const std::u16string& S);
  // Lays the box out again for Kind buttons.
  void SetButtonKind(int32_t Kind);
  // Draws every part for its current fade, pressed and enabled state; releases the slots
  // beyond the layout's parts. With InvalidateChanged the control repaints when one changed.
  void UpdateFrameImages(bool InvalidateChanged);
  // Fades every part towards its target (part 0 lit while the mouse is over the box, over the
  // editor or the box is focused; a button while it is the hover part).
  void UpdateFades();

  // ---- overrides ----
  void HandleEvent(TRefObject* Sender, int32_t Code, void* Data) override;
  void Paint(TDrawSurface* Surface) override;
  // A wheel event hits only while focused; other events by the area.
  int32_t HitTest(TMouseData* Mouse) override;
  void MouseInput(TMouseData* Mouse) override;
  void MouseLeave() override;
  // The child follows: read-only while disabled, its text dimmed.
  void EnabledChanged() override;
  // The height is the preferred one while AutoHeight is set.
  void ConstrainSize(int32_t& W, int32_t& H) override;
  void Resized() override;
  void FocusChanged() override;
  // Asks again while a fade runs.
  void DoUpdate() override;
  // Font, its colour Shadow3D while disabled.
  void GetFont(TFontParams& F) override;
  // The style's outer size for the editor's preferred size.
  int32_t GetPreferredWidth() override;
  int32_t GetPreferredHeight(int32_t W) override;

 private:
  // Part 0's target: the mouse over the box or the editor, or the focus.
  bool FrameLit() const { return HoverPart >= 0 || TextHover || Focused; }
  // After fades started: a running one repaints through deferred updates, else the images.
  void AfterFadeChange(bool Changed);
  bool AnyFadeRunning();
  void Relayout();
};
