#pragma once
// TStyledButton: the push button drawn from the style section "btn". It picks a state name
// from its flags ("disabled", "down", "hot", "focused", "def"), keeps that state's view at its
// size and paints it; the caption sits in the style's content rectangle. Its opaque area (the
// state "hittest") is what the mouse hits; Space presses it like the left button.
#include <cstdint>
#include <string_view>

#include "controls/ButtonStyle.h"
#include "controls/FocusHelper.h"
#include "controls/FrameButton.h"
#include "controls/StageGenerator.h"

class TStyledButton : public TFrameButton {
 public:
  // The button, its style, the root's focus helper (heard for event 1), then the size rules.
  explicit TStyledButton(TDrawFrame* Frame);
  // The button's teardown, then the views.
  void Dispose() override;

  TButtonStyle* Style = nullptr;          // shared; nil without control styles
  TStyleState* CurrentState = nullptr;    // the state last chosen
  TRef<TStageView> View;                  // CurrentState's view at the size, made at paint
  TRef<TStageView> HitView;               // the state "hittest" at the size
  uint8_t Hot = 0;                        // the mouse is over an opaque pixel of HitView
  uint8_t MousePressed = 0;               // the left button went down here, not yet up
  uint8_t KeyPressed = 0;                 // Space went down here, not yet up
  TFocusHelper* FocusEvents = nullptr;    // the root's; not owned

  // The state name the flags give.
  std::u16string_view StateName();
  // Chooses the state; a new one (or a view of another size) drops the view, re-places the
  // caption and repaints.
  void UpdateState();
  // The caption in the style's content rectangle; the baseline follows it.
  void LayoutContent();

  // ---- overrides ----
  void HandleEvent(TRefObject* Sender, int32_t Code, void* Data) override;
  void ConstrainSize(int32_t& W, int32_t& H) override;
  int32_t GetPreferredWidth() override;
  int32_t GetPreferredHeight(int32_t W) override;
  void Resized() override;
  void EnabledChanged() override;
  void UpdateStyle() override;
  void FocusChanged() override;
  void KeyInput(TKeyboardData* Key) override;
  void MouseInput(TMouseData* Mouse) override;
  void MouseLeave() override;
  void GetFont(TFontParams& Font) override;
  bool ContainsPoint(int32_t X, int32_t Y) override;
  void GetPaintExtent(TRect& Extent) override;
  void Paint(TDrawSurface* Surface) override;
  void CaptionChanged() override;
  void SetWidthMode(uint8_t Mode) override;
  void SetHeightMode(uint8_t Mode) override;
  void DefaultChanged() override;
  void DownChanged() override;

 private:
  float StateScale();
  // Caption preferred width and height for a content width (0 without a caption).
  int32_t CaptionWidth();
  int32_t CaptionHeight(int32_t ContentWidth);
  // V bounded by the default D as bits 1 and 2 of Mode say.
  static int32_t BoundByMode(int32_t V, int32_t D, uint8_t Mode);
};

// A styled button on Frame named Name (the factory of CreateButtonFunc).
TFrameButton* CreateStyledButton(TDrawFrame* Frame, std::u16string_view Name);
