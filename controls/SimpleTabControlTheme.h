#pragma once
// TSimpleTabControlTheme: the tab control's look with fixed pixel metrics, drawn in the 3D
// colours of the window's control styles (see SimpleTabControlTheme.cpp for the images).
#include "controls/TabControlTheme.h"

// The plain 3D look of tab controls.
class TSimpleTabControlTheme : public TFrameTabControlTheme {
 public:
  int32_t DefaultTabAlignment() override { return 0; }
  // The font of the control styles' default state.
  void GetFont(TFontParams& Font) override;
  int32_t ArrowRepeatInterval() override { return 120; }
  bool SameEdge(const TRect& A, const TRect& B) override;
  // 22 without a control on a device; else the height of "Wg" in the theme font + 4.
  int32_t TabHeight(TFrameControl* Control) override;
  void CaptionRect(TRect& R, TPoint TabSize) override;
  void CaptionOffset(int32_t State, int32_t& DX, int32_t& DY) override;
  void PageRect(TRect& R, TPoint ControlSize, int32_t Position) override;
  void ArrowRect(TRect& R, TFrameControl* Control, TPoint ControlSize, int32_t Arrow, int32_t Position) override;
  void StripRect(TRect& R, TFrameControl* Control, TPoint ControlSize, bool ArrowsShown, int32_t Position) override;
  int32_t TabWidthFor(int32_t CaptionWidth) override { return CaptionWidth + 2 * 7; }
  // "b" for tabs at the bottom, then "s" when selected, then "h" when hot.
  std::u16string StateName(int32_t State, int32_t Position) override;
  TRef<TImage> RenderBackground(std::u16string_view State, int32_t StripHeight, TPoint Size, TPoint& Offset) override;
  TRef<TImage> RenderArrow(std::u16string_view State, int32_t Direction, TPoint Size) override;
  TRef<TImage> RenderTab(std::u16string_view State, uint8_t EdgeStyle, int32_t ClipFlags, TPoint Size,
                         TPoint& Offset) override;
  uint8_t SingleTabEdgeStyle() override { return tesSingle; }
};
