#pragma once
// TFrameCaption: one line of text in the caption's own font, with inline child controls
// (icons, links) on the text's baseline, horizontal alignment, a reading direction found in
// the text and shortening with an ellipsis ("…") when the text does not fit. Buttons, check
// boxes, tabs, message boxes and list items show their text with it. GUI thread only.
#include <cstdint>
#include <string>
#include <string_view>

#include "appframe/TextServices.h"
#include "controls/FrameControls.h"
#include "foundation/Ref.h"
#include "imaging/FontParams.h"

// Turns a text given to a caption into the text it shows (buttons strip their '&' marks).
using TTextFilterFunc = std::u16string (*)(std::u16string_view Text);

// Display modes of a caption.
enum : int32_t { cdmNothing = 0, cdmWhole = 1, cdmShortened = 2 };

// The widest line a caption lays out, in pixels (wider than any screen). A caption of more
// than CaptionCutFrom characters is laid out only up to the first of its clusters that passes
// it, and always shows the ellipsis after them where allowed: a text of a hundred thousand
// characters costs what a screen can show, not what the whole text would.
inline constexpr int32_t CaptionLineLimit = 16384;
inline constexpr int32_t CaptionCutFrom = 2048;

// Horizontal alignments of a caption.
enum : uint8_t { caByDirection = 0, caCenter = 1, caLeft = 2, caRight = 3 };

// One line of text with inline children, aligned and shortened to the control's width.
class TFrameCaption : public TFrameControl {
 public:
  // MouseTransparent and EllipsisAllowed set, Font the one inherited from the parent, every
  // font property following the parent's (ParentFontMask 15).
  explicit TFrameCaption(TDrawFrame* Frame);
  // Disposing set, the three text elements released, then the control's teardown.
  void Dispose() override;

  uint8_t Disposing = 0;       // set first in Dispose: child notifications are ignored then
  TFontParams Font;            // the caption's own font
  uint8_t ParentFontMask = 15;  // fpa... bits that follow the parent's font
  std::u16string Text;
  uint8_t RightToLeft = 0;  // from the first strong character of Text
  TRef<TTextElement> TextElement;      // the text (its leading part when TextCut); nil outside a frame or without text
  TRef<TTextElement> ShortElement;     // the leading characters shown before the ellipsis
  TRef<TTextElement> EllipsisElement;  // "…" in Font, made on first need
  int32_t TextX = 0;
  int32_t TextTop = 0;
  int32_t DisplayMode = cdmNothing;
  uint8_t Alignment = caByDirection;
  uint8_t EllipsisAllowed = 1;
  uint8_t MouseTransparent = 1;  // answers no hit test
  TTextFilterFunc TextFilter = nullptr;

  // Text through TextFilter; nothing when it equals Text, else RightToLeft and RebuildText
  // (firing Changed, children left alone).
  void SetText(std::u16string_view S);
  // Stores a changed alignment and lays out again.
  void SetAlignment(uint8_t Value);
  // Font becomes F but for the properties in Mask, which keep their inherited values; Mask
  // becomes ParentFontMask. A change of name, size, style or colours rebuilds the text (firing
  // Changed); the children are told that the style changed in every case.
  void SetFont(const TFontParams& F, uint8_t Mask);
  // Drops the elements (with WithChildren the ellipsis too), makes the text's element again in
  // a frame, lays out; WithChildren tells the children that the style changed, FireChanged
  // fires Changed(0).
  void RebuildText(bool FireChanged, bool WithChildren);
  // Places the text and the visible children (see FrameCaption.cpp).
  void LayoutText();
  // The width the text takes as shown: 0 in mode 0, the whole text's in mode 1, the ellipsis
  // and the shortened text's (or what is left beside the children) in mode 2.
  int32_t ShownWidth() const { return FShownWidth; }
  // True when TextElement holds only the leading part of a text longer than its widest line.
  bool TextCut() const { return FTextCut != 0; }

  // ---- overrides ----
  void UpdateStyle() override;
  // Follows the parent's font (UpdateStyle); when it did, the children were told already and
  // Continue is cleared.
  void ParentStyleChanged(bool& Continue) override;
  // Font: the caption's children inherit it.
  void GetFont(TFontParams& F) override;
  int32_t GetPreferredWidth() override;
  int32_t GetPreferredHeight(int32_t W) override;
  void Resized() override;
  void ChildAdded(TFrameControl* Child) override;
  void ChildRemoved(TFrameControl* Child) override;
  // Event 8 (resized) of an own child lays out again and fires Changed(0).
  void HandleEvent(TRefObject* Sender, int32_t Code, void* Data) override;
  // A left press, mouse not yet captured, clicks.
  void MouseInput(TMouseData* Mouse) override;
  bool ContainsPoint(int32_t X, int32_t Y) override;
  void GetPaintExtent(TRect& Extent) override;
  void Paint(TDrawSurface* Surface) override;

 private:
  // Font metrics of the device for Font; zero without a frame.
  TSurfaceFontMetrics DeviceFontMetrics();
  // A new element of S in Font and the caption's reading direction; nil without a device.
  TRef<TTextElement> MakeElement(const std::u16string& S);
  // TextElement cut to the leading clusters of a long text that pass CaptionLineLimit.
  void CutToWidestLine();
  int32_t FShownWidth = 0;
  uint8_t FTextCut = 0;
};

// True when the first strong character of Text is a right-to-left one (Hebrew, Arabic);
// false for a left-to-right one or when there is none.
bool TextIsRightToLeft(std::u16string_view Text);

// A caption on Frame (a fresh frame: a control's CreateChildFrame) named Name.
TFrameCaption* CreateFrameCaption(TDrawFrame* Frame, std::u16string_view Name);
