#pragma once
// TFrameTabControlTheme: the drawing and the metrics of a tab control (its tab strip, tabs,
// scroll arrows and page area), asked by the control for everything it lays out and paints.
// TabThemeClass names the class made for the style section "tabctrl".
#include <cstdint>
#include <string>
#include <string_view>

#include "controls/FrameControlTheme.h"
#include "foundation/Rect.h"
#include "imaging/FontParams.h"
#include "imaging/Image.h"

class TFrameControl;

// Tab positions: the strip on top of the pages or below them.
enum : int32_t { tpTop = 0, tpBottom = 1 };
// State flags of a tab or an arrow.
enum : int32_t { tsfHot = 2, tsfSelected = 4 };
// Edge styles of a tab: first, middle, last, the only one, first and last flush with the strip's edge.
enum : uint8_t { tesFirst = 0, tesMiddle = 1, tesLast = 2, tesSingle = 3, tesFirstFlush = 4, tesLastFlush = 5 };
// Clip flags of a tab: cut at the start, at the end.
enum : int32_t { tcfStart = 1, tcfEnd = 2 };

// What a tab control asks of its look (sizes in unscaled pixels).
class TFrameTabControlTheme : public TFrameControlTheme {
 public:
  virtual int32_t DefaultTabAlignment() = 0;
  virtual void GetFont(TFontParams& Font) = 0;
  // Milliseconds between two steps of a held arrow.
  virtual int32_t ArrowRepeatInterval() = 0;
  // True when A and B share their left or their right edge.
  virtual bool SameEdge(const TRect& A, const TRect& B) = 0;
  // The height of a tab; Control (nil allowed) gives the device that measures the font.
  virtual int32_t TabHeight(TFrameControl* Control) = 0;
  virtual void CaptionRect(TRect& R, TPoint TabSize) = 0;
  virtual void CaptionOffset(int32_t State, int32_t& DX, int32_t& DY) = 0;
  virtual void PageRect(TRect& R, TPoint ControlSize, int32_t Position) = 0;
  virtual void ArrowRect(TRect& R, TFrameControl* Control, TPoint ControlSize, int32_t Arrow, int32_t Position) = 0;
  virtual void StripRect(TRect& R, TFrameControl* Control, TPoint ControlSize, bool ArrowsShown,
                         int32_t Position) = 0;
  virtual int32_t TabWidthFor(int32_t CaptionWidth) = 0;
  // 0 and 0.
  virtual void TabOverlap(int32_t& Left, int32_t& Right);
  virtual std::u16string StateName(int32_t State, int32_t Position) = 0;
  virtual TRef<TImage> RenderBackground(std::u16string_view State, int32_t StripHeight, TPoint Size,
                                        TPoint& Offset) = 0;
  // Direction: 0 points toward the end, 1 toward the start.
  virtual TRef<TImage> RenderArrow(std::u16string_view State, int32_t Direction, TPoint Size) = 0;
  virtual TRef<TImage> RenderTab(std::u16string_view State, uint8_t EdgeStyle, int32_t ClipFlags, TPoint Size,
                                 TPoint& Offset) = 0;
  virtual uint8_t SingleTabEdgeStyle() = 0;
};

// The class of the theme of section "tabctrl"; nil until InitializeControls sets it to
// TSimpleTabControlTheme's.
extern const TFrameControlThemeClass* TabThemeClass;
