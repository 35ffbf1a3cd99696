#pragma once
// TEditStyle: the layout and the part images of the framed edit box, drawn for the style
// section "edit" at one scale: the frame around the text and up to two arrow buttons at the
// right end, each part as a small image named by what it was drawn with.
#include <cstdint>
#include <string>

#include "controls/ControlStyles.h"
#include "controls/CustomStyles.h"
#include "foundation/Rect.h"
#include "imaging/Image.h"

// One part of an edit box: where it lies and how long its highlight takes to fade (ms).
struct TEditPart {
  TRect Rect{0, 0, 0, 0};
  int32_t FadeOutTime = 30;
  int32_t FadeInTime = 50;
};

// Where the parts, the text and the inside of a W x H edit box lie. Part 0 is the frame; with
// one button part 1 is it, with two part 1 is the lower and part 2 the upper one.
struct TEditLayout {
  int32_t PartCount = 1;
  TEditPart Parts[3];
  TRect TextRect{0, 0, 0, 0};   // the child text editor's bounds
  TRect InnerRect{0, 0, 0, 0};  // inside the frame, less the buttons
};

// The "edit" section's drawing at one scale, in the colours of the control styles and the
// palette's selection fill "selfone", towards which a highlighted part moves.
class TEditStyle : public TCustomStyle {
 public:
  using TCustomStyle::TCustomStyle;
  // Takes the colours of the store at the style's scale.
  void Load() override;

  // The outer size of a box whose text area is W x H with ButtonKind buttons (0, 1 or 2).
  TPoint GetOuterSize(int32_t W, int32_t H, int32_t ButtonKind);
  // The layout of a W x H box with ButtonKind buttons (a kind above 2 has none).
  static TEditLayout Layout(int32_t W, int32_t H, int32_t ButtonKind);
  // The name of part Part at W x H with the highlight Fade (0 to 1), pressed, enabled.
  static std::u16string PartImageName(int32_t W, int32_t H, float Fade, bool Pressed, bool Enabled);
  // Draws part Part (0 the frame, 1 or 2 a button) into Image unless Image already bears the
  // part's name; an empty size releases it. True when Image changed.
  bool DrawPart(TRef<TImage>& Image, int32_t Part, int32_t W, int32_t H, float Fade, bool Pressed, bool Enabled);

  TRef<TColorStyles> Styles;  // made by Load
  uint32_t FadeColor = 0;     // "selfone"
};
