#pragma once
// TStyledSpeedButton: the tool-bar button drawn from the style section "spdbtn": a flat
// button shows no box at rest or disabled; the content (a caption) sits inside the margins;
// an optional drop-down part at the right edge shows the "DropDown" glyph ("DropDownSep" on
// top while hot) and clicks at the press.
#include <cstdint>
#include <string_view>

#include "controls/FrameCaption.h"
#include "controls/FrameSpeedButton.h"
#include "controls/SpeedButtonStyle.h"

class TStyledSpeedButton : public TFrameSpeedButton {
 public:
  // The button, its style ("spdbtn" at the styles' scale), its state.
  explicit TStyledSpeedButton(TDrawFrame* Frame);
  // The views, then the control's teardown.
  void Dispose() override;

  TSpeedButtonStyle* Style = nullptr;    // shared; nil without control styles
  TFrameCaption* Content = nullptr;      // a child control made by GetContent
  TStyleState* CurrentState = nullptr;   // nil: nothing drawn (flat at rest or disabled)
  TRef<TStageView> View;                 // CurrentState's view at the size, made at paint
  TRef<TStageView> HitView;              // the state "hittest" at the size
  uint8_t Hot = 0;                       // the mouse is over an opaque pixel of HitView
  uint8_t Pressed = 0;                   // the left button went down here, not yet up

  // The state name the flags give; empty for none.
  std::u16string_view StateName();
  // Chooses the state; a change drops the view, repaints and re-places the content.
  void UpdateState();
  // The content in the margins (less the drop-down part); the baseline follows it.
  void PlaceContent();
  // 2 on the drop-down part, 1 elsewhere on HitView's opaque pixels, else 0.
  int32_t HitPart(int32_t X, int32_t Y);
  // Where the glyph Index is drawn; empty without it.
  TRect GlyphRect(int32_t Index);

  // ---- overrides ----
  void HandleEvent(TRefObject* Sender, int32_t Code, void* Data) override;
  void EnabledChanged() override;
  void GetFont(TFontParams& Font) override;
  TFrameCaption* GetContent() override;
  void SetFlat(bool Value) override;
  void SetFixedSize(bool Value) override;
  void ContentChanged() override;
  void DownChanged() override;
  void ConstrainSize(int32_t& W, int32_t& H) override;
  bool ContainsPoint(int32_t X, int32_t Y) override;
  // The hit part is what MouseInput finds as the record's HitCode.
  int32_t HitTest(TMouseData* Mouse) override;
  void MouseInput(TMouseData* Mouse) override;
  void MouseLeave() override;
  void Resized() override;
  void ChildRemoved(TFrameControl* Child) override;
  void GetPaintExtent(TRect& Extent) override;
  void Paint(TDrawSurface* Surface) override;
};

// A styled speed button on Frame named Name (the factory of CreateSpeedButtonFunc).
TFrameSpeedButton* CreateStyledSpeedButton(TDrawFrame* Frame, std::u16string_view Name);
