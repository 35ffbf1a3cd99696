/*
 * Supplies the measurements of a tab control and paints its images pixel by pixel. The geometry
 * methods place the strip, the arrows, the page and the captions from the control's size and the
 * tab height. StateName packs position and state into a short string of letters, which the render
 * methods search to choose their drawing. A render method takes its colours from the styles, draws
 * on a TTabCanvas and hands the bitmap over as an image; where it has an Offset, that tells the
 * caller how far to shift the image from its nominal place.
 */
#include "controls/SimpleTabControlTheme.h"

#include <algorithm>

#include "controls/FrameControls.h"
#include "imaging/DirectBitmap.h"
#include "imaging/PixelFormat.h"
#include "imaging/SysImage.h"

namespace {
namespace simple_tab_theme_impl {

// The colours the images are drawn in, from the control styles (opaque).
struct TTabColours {
  // These values stand when the theme has no styles object.
  uint32_t Back = 0xFFF0F0F0, Line = 0xFF000000, HiLight = 0xFFFFFFFF, Light = 0xFFE3E3E3, Shadow = 0xFFA0A0A0,
           DkShadow = 0xFF696969, Ink = 0xFF000000;
};

TTabColours TabColoursOf(TControlStyles* S) {
  TTabColours C;
  if (!S) return C;
  // The style colours are given full alpha here, because a canvas pixel with alpha 0 counts as
  // transparent.
  C.Back = S->DefBack | 0xFF000000u;
  C.Line = S->DefFrame | 0xFF000000u;
  C.HiLight = S->HiLight3D | 0xFF000000u;
  C.Light = S->Light3D | 0xFF000000u;
  C.Shadow = S->Shadow3D | 0xFF000000u;
  C.DkShadow = S->DkShadow3D | 0xFF000000u;
  C.Ink = FColorToARGB(S->Font.Color, 255);
  return C;
}

// A transparent 32-bit bitmap of W x H with rectangle filling and pixel plotting.
class TTabCanvas {
 public:
  // A side below 1 becomes 1, so the bitmap can be made; its pixels start out transparent.
  TTabCanvas(int32_t W, int32_t H)
      : FW(std::max(W, 1)), FH(std::max(H, 1)), FBitmap(MakeRef<TDirectBitmap>(FW, FH, PixelFormatA8R8G8B8)) {
    Fill({0, 0, FW, FH}, 0);
  }
  // The right and bottom edges are exclusive, and the part outside the bitmap is cut off, so
  // callers may pass rectangles that reach over the edge. Pixels are replaced, not blended, which
  // is why a colour of 0 can erase.
  void Fill(const TRect& R, uint32_t Argb) {
    auto& Rows = FBitmap->Rows32();
    const TFColorA C{static_cast<uint8_t>(Argb), static_cast<uint8_t>(Argb >> 8), static_cast<uint8_t>(Argb >> 16),
                     static_cast<uint8_t>(Argb >> 24)};
    for (int32_t Y = std::max(R.Top, 0); Y < std::min(R.Bottom, FH); ++Y)
      for (int32_t X = std::max(R.Left, 0); X < std::min(R.Right, FW); ++X) Rows[Y][X] = C;
  }
  void HLine(int32_t X0, int32_t X1, int32_t Y, uint32_t C) { Fill({X0, Y, X1, Y + 1}, C); }
  void VLine(int32_t X, int32_t Y0, int32_t Y1, uint32_t C) { Fill({X, Y0, X + 1, Y1}, C); }
  void Plot(int32_t X, int32_t Y, uint32_t C) { Fill({X, Y, X + 1, Y + 1}, C); }
  // Turns the bitmap upside down (tabs at the bottom mirror those on top).
  void FlipRows() { std::reverse(FBitmap->Rows32().begin(), FBitmap->Rows32().end()); }
  int32_t W() const { return FW; }
  int32_t H() const { return FH; }
  TRef<TImage> Image(const std::u16string& Name) {
    // Detach gives the bitmap away, so this must be the last call made on a canvas.
    TDirectBitmap* B = FBitmap.Detach();
    return ImageFromBitmapHook ? ImageFromBitmapHook(B, true, Name) : SysImageFromBitmap(B, true, Name);
  }

 private:
  int32_t FW, FH;
  TRef<TDirectBitmap> FBitmap;
};

// A 3D box: TopLeft on the top and left edges, BottomRight on the others, inset by Inset.
void TabBox3D(TTabCanvas& C, const TRect& R, int32_t Inset, uint32_t TopLeft, uint32_t BottomRight) {
  // The second colour is drawn last and therefore owns the top right and bottom left corner
  // pixels. A box that the inset leaves empty is skipped.
  const TRect B{R.Left + Inset, R.Top + Inset, R.Right - Inset, R.Bottom - Inset};
  if (B.Right <= B.Left || B.Bottom <= B.Top) return;
  C.HLine(B.Left, B.Right, B.Top, TopLeft);
  C.VLine(B.Left, B.Top, B.Bottom, TopLeft);
  C.HLine(B.Left, B.Right, B.Bottom - 1, BottomRight);
  C.VLine(B.Right - 1, B.Top, B.Bottom, BottomRight);
}

bool StateHas(std::u16string_view State, char16_t Ch) { return State.find(Ch) != std::u16string_view::npos; }

}  // namespace simple_tab_theme_impl
}  // namespace

using namespace simple_tab_theme_impl;

// Without styles Font keeps what the caller put in it.
void TSimpleTabControlTheme::GetFont(TFontParams& Font) {
  if (Styles) Font = Styles->Font;
}

bool TSimpleTabControlTheme::SameEdge(const TRect& A, const TRect& B) {
  return A.Left == B.Left || A.Right == B.Right;
}

int32_t TSimpleTabControlTheme::TabHeight(TFrameControl* Control) {
  if (!Control || !Control->Frame || !Control->Frame->Device) return 22;
  TTextElementParams P;
  // A capital and a letter with a descender serve as the sample; the height used is the font's, so
  // it does not vary with the captions.
  P.Text = u"Wg";
  GetFont(P.Font);
  TRef<TImageTextElement> E = Control->Frame->Device->CreateTextElement(P);
  if (!E) return 22;
  TFontMetrics M;
  E->GetMetrics(M);
  // Two pixels above and two below the text: a font 18 high gives a tab of 22.
  return M.Height + 2 * 2;
}

// The side margins of 7 match TabWidthFor: a caption 50 wide gets a tab of 64, and the rectangle
// from 7 to 57 is 50 wide again.
void TSimpleTabControlTheme::CaptionRect(TRect& R, TPoint TabSize) { R = {7, 2, TabSize.X - 7, TabSize.Y}; }

void TSimpleTabControlTheme::CaptionOffset(int32_t State, int32_t& DX, int32_t& DY) {
  DX = 0;
  // The caption moves up by the same 2 pixels as the image of a selected tab in RenderTab.
  DY = (State & tsfSelected) ? -2 : 0;
}

void TSimpleTabControlTheme::PageRect(TRect& R, TPoint ControlSize, int32_t Position) {
  R = {0, 0, ControlSize.X, ControlSize.Y};
  if (Position == tpTop) R.Top = 22;
  else if (Position == tpBottom) R.Bottom = ControlSize.Y - 22;
  // Margins inside the page's frame: a control of 300 by 200 with tabs on top gives a page from
  // (6, 26) to (294, 194).
  R = {R.Left + 6, R.Top + 4, R.Right - 6, R.Bottom - 6};
}

void TSimpleTabControlTheme::ArrowRect(TRect& R, TFrameControl* Control, TPoint ControlSize, int32_t Arrow,
                                       int32_t Position) {
  TRect Strip;
  // The strip is asked for without arrows, since only its top and height are used here.
  StripRect(Strip, Control, ControlSize, false, Position);
  const int32_t S = Strip.Bottom - Strip.Top - 2;
  // Arrow 0 sits at the far right and the other one to its left. With a tab height of 22 and a
  // control 300 wide they span 278 to 300 and 256 to 278, and StripRect ends the tabs at 256 to
  // make room.
  const int32_t Right = ControlSize.X - (Arrow == 0 ? 0 : S);
  R = {Right - S, Strip.Top, Right, Strip.Top + S};
}

void TSimpleTabControlTheme::StripRect(TRect& R, TFrameControl* Control, TPoint ControlSize, bool ArrowsShown,
                                       int32_t Position) {
  const int32_t H = TabHeight(Control) + 2;
  if (Position == tpBottom) R = {0, ControlSize.Y - H, ControlSize.X, ControlSize.Y};
  else R = {0, 0, ControlSize.X, H};
  if (ArrowsShown) R.Right -= 2 * (H - 2);
}

std::u16string TSimpleTabControlTheme::StateName(int32_t State, int32_t Position) {
  std::u16string S;
  if (Position == tpBottom) S += u'b';
  if (State & tsfSelected) S += u's';
  if (State & tsfHot) S += u'h';
  return S;
}

TRef<TImage> TSimpleTabControlTheme::RenderBackground(std::u16string_view State, int32_t StripHeight, TPoint Size,
                                                      TPoint& Offset) {
  Offset = {0, 0};
  if (Size.X <= 0 || Size.Y <= 0) return nullptr;
  const TTabColours K = TabColoursOf(Styles.Get());
  TTabCanvas C(Size.X, Size.Y);
  // The page frame below the strip (above it for tabs at the bottom).
  const TRect Page = StateHas(State, u'b') ? TRect{0, 0, Size.X, Size.Y - StripHeight}
                                           : TRect{0, StripHeight, Size.X, Size.Y};
  // The strip's own area stays transparent, so whatever is behind the tabs shows through.
  C.Fill(Page, K.Back);
  TabBox3D(C, Page, 0, K.HiLight, K.Line);
  TabBox3D(C, Page, 1, K.Light, K.Shadow);
  return C.Image(u"TabBackground");
}

TRef<TImage> TSimpleTabControlTheme::RenderArrow(std::u16string_view State, int32_t Direction, TPoint Size) {
  if (Size.X <= 0 || Size.Y <= 0) return nullptr;
  const TTabColours K = TabColoursOf(Styles.Get());
  const bool Sunken = StateHas(State, u's');
  TTabCanvas C(Size.X, Size.Y);
  const TRect R{0, 0, Size.X, Size.Y};
  C.Fill(R, K.Back);
  if (Sunken) {
    // Pressed swaps the light and dark sides of both rings, which makes the button look sunken.
    TabBox3D(C, R, 0, K.DkShadow, K.HiLight);
    TabBox3D(C, R, 1, K.Shadow, K.Light);
  } else {
    TabBox3D(C, R, 0, K.HiLight, K.DkShadow);
    TabBox3D(C, R, 1, K.Light, K.Shadow);
  }
  // A triangle half the button high, one row of pixels after the other, the tip toward the
  // end (direction 0) or the start (direction 1).
  const int32_t TH = std::max(Size.Y / 2, 1) | 1;  // odd, so the tip is one pixel
  // For a button of 22 by 22, TH is 11 and Half is 5; the rows grow from 1 pixel to 6 in the
  // middle and shrink back to 1, starting at (8, 5).
  const int32_t Half = TH / 2;
  // The pressed arrow moves one pixel right and down along with the sunken look.
  const int32_t Shift = Sunken ? 1 : 0;
  const int32_t Top = (Size.Y - TH) / 2 + Shift;
  const int32_t Left = (Size.X - (Half + 1)) / 2 + Shift;
  for (int32_t Row = 0; Row < TH; ++Row) {
    const int32_t Len = Half + 1 - std::abs(Row - Half);
    // Rows that share their left end put the tip on the right; the other branch lines up the right
    // ends instead.
    if (Direction == 0) C.HLine(Left, Left + Len, Top + Row, K.Ink);
    else C.HLine(Left + Half + 1 - Len, Left + Half + 1, Top + Row, K.Ink);
  }
  return C.Image(u"TabArrow");
}

TRef<TImage> TSimpleTabControlTheme::RenderTab(std::u16string_view State, uint8_t EdgeStyle, int32_t ClipFlags,
                                               TPoint Size, TPoint& Offset) {
  Offset = {0, 0};
  if (Size.X <= 0 || Size.Y <= 0) return nullptr;
  const TTabColours K = TabColoursOf(Styles.Get());
  int32_t W = Size.X, H = Size.Y;
  if (StateHas(State, u's')) {
    // The selected tab stands 2 pixels out of its place on every side (a first tab flush with
    // the strip keeps its left and right edges).
    H += 4;
    if (EdgeStyle != tesFirstFlush) W += 4;
    Offset = {EdgeStyle == tesFirstFlush ? 0 : -2, -2};
  }
  TTabCanvas C(W, H);
  // Row 0 is left transparent, since the top line does not reach the rounded corners.
  C.Fill({0, 1, W, H}, K.Back);
  // A clipped side gets no edge and no rounding, and the top line runs on to the border, so the
  // tab looks cut off rather than finished.
  const bool Left = (ClipFlags & tcfStart) == 0;
  const bool Right = (ClipFlags & tcfEnd) == 0;
  // The top line in highlight, its ends rounded off by one pixel.
  C.HLine(Left ? 2 : 0, Right ? W - 2 : W, 0, K.HiLight);
  if (Left) {
    // Erases the fill under the corner, which completes the rounding.
    C.Plot(0, 1, 0);
    C.Plot(1, 1, K.HiLight);
    C.VLine(0, 2, H, K.HiLight);
  }
  if (Right) {
    C.Plot(W - 1, 1, 0);
    C.Plot(W - 2, 1, K.DkShadow);
    C.VLine(W - 1, 2, H, K.DkShadow);
    C.VLine(W - 2, 2, H, K.Shadow);
  }
  // The drawing above assumes a tab on top, so the flip has to come after it. No line was drawn
  // along the open edge, which is the one that meets the page.
  if (StateHas(State, u'b')) C.FlipRows();  // tabs at the bottom hang from the page
  return C.Image(u"TabButton");
}
