/*
 * Computes where the parts of a framed edit box lie and paints each part into a small image. The
 * layout depends on the sizes alone, while DrawPart reads the colours, so Load must have run
 * before it. Each image is named after its drawing state, and DrawPart compares that name on the
 * next call to skip needless painting.
 */
#include "controls/EditStyle.h"

#include <algorithm>
#include <cmath>

#include "foundation/Assert.h"
#include "foundation/NumberText.h"
#include "imaging/Colors.h"
#include "imaging/DirectBitmap.h"
#include "imaging/FrameStyleBox.h"
#include "imaging/SysImage.h"

namespace {

// round(Fade x 256), halves to even, held to 0..256.
int32_t EditFadeStep(float Fade) {
  return std::clamp(static_cast<int32_t>(std::nearbyint(static_cast<double>(Fade) * 256.0)), 0, 256);
}

uint32_t EditTowards(uint32_t Color, uint32_t Target, int32_t Step) {
  return Step > 0 ? ARGBLerp(Color, Target, Step) : Color;
}

}  // namespace

void TEditStyle::Load() {
  Styles = MakeRef<TColorStyles>(Store, Scale);
  FadeColor = Store->ReadColor(TByteString::FromString("selfone"), 0);
}

TEditLayout TEditStyle::Layout(int32_t W, int32_t H, int32_t ButtonKind) {
  TEditLayout L;
  L.PartCount = ButtonKind == 1 ? 2 : ButtonKind == 2 ? 3 : 1;
  L.Parts[0].Rect = {0, 0, W, H};
  L.TextRect = {5, 4, W - 5, H - 4};
  L.InnerRect = {2, 2, W - 2, H - 2};
  if (L.PartCount > 1) {
    // The button is S = H - 6 wide and H - 4 high. With W = 100, H = 22 and one button, S is 16:
    // the button spans 82 to 98 across and the text 5 to 79.
    const int32_t S = H - 4 - 2;
    const TRect Area{std::max(2, W - 2 - S), 2, W - 2, H - 2};
    if (L.PartCount == 2) {
      L.Parts[1].Rect = Area;
    } else {
      // Rounded down, so with an odd height the middle row belongs to neither button: 19 rows give
      // 9 and 9.
      const int32_t Half = (Area.Bottom - Area.Top) / 2;
      L.Parts[1].Rect = {Area.Left, Area.Bottom - Half, Area.Right, Area.Bottom};
      L.Parts[2].Rect = {Area.Left, Area.Top, Area.Right, Area.Top + Half};
    }
    L.TextRect.Right -= S;
    L.InnerRect.Right -= S;
  }
  return L;
}

TPoint TEditStyle::GetOuterSize(int32_t W, int32_t H, int32_t ButtonKind) {
  int32_t OuterW = W + 10;
  const int32_t OuterH = H + 8;
  TEditLayout L = Layout(OuterW, OuterH, ButtonKind);
  // The first layout is a trial: S depends on the height only, so adding the missing text width
  // once is enough. For 80 x 14 with one button the trial width 90 leaves 64 for the text, and 90
  // + 16 = 106 gives exactly 80.
  OuterW += W - (L.TextRect.Right - L.TextRect.Left);
  L = Layout(OuterW, OuterH, ButtonKind);
  VYK_ASSERT(L.TextRect.Right - L.TextRect.Left == W, "TEditStyle.GetOuterSize: the text area does not fit");
  return {OuterW, OuterH};
}

std::u16string TEditStyle::PartImageName(int32_t W, int32_t H, float Fade, bool Pressed, bool Enabled) {
  return u"DefEditTh:" + IntToStr(W) + u"," + IntToStr(H) + u"," + IntToStr(EditFadeStep(Fade)) + u"," +
         (Pressed ? u"T" : u"F") + (Enabled ? u"T" : u"F");
}

bool TEditStyle::DrawPart(TRef<TImage>& Image, int32_t Part, int32_t W, int32_t H, float Fade, bool Pressed,
                          bool Enabled) {
  if (W <= 0 || H <= 0) {
    const bool Had = Image != nullptr;
    Image = nullptr;
    return Had;
  }
  std::u16string Name = PartImageName(W, H, Fade, Pressed, Enabled);
  // The name holds the fade as a whole step of 0 to 256, so fades that round to the same step do
  // not cause a repaint.
  if (Image && Image->Params().FileName == Name) return false;
  const int32_t Step = EditFadeStep(Fade);
  const TColorStyles& C = *Styles;
  auto B = MakeRef<TDirectBitmap>(W, H, PixelFormatR8G8B8);
  const TRect All{0, 0, W, H};
  if (Part == 0) {
    const uint32_t Line = EditTowards(Enabled ? C.TextFrame : C.Shadow3D, FadeColor, Step);
    DrawFrameStyleBox(*B, All, Line, Line, All);
    B->FillRect({1, 1, W - 1, H - 1}, C.TextBack);
  } else {
    uint32_t Light = C.Light3D, Dark = C.Shadow3D;
    if (!Enabled) {
      // Both edges get the same colour, which makes a disabled button look flat; a pressed one
      // swaps them to look sunken. Only the remaining state follows the fade.
      Dark = C.Light3D;
    } else if (Pressed) {
      std::swap(Light, Dark);
    } else {
      Light = EditTowards(Light, FadeColor, Step);
      Dark = EditTowards(Dark, FadeColor, Step);
    }
    DrawFrameStyleBox(*B, All, Light, Dark, All);
    B->FillRect({1, 1, W - 1, H - 1}, C.DefBack);
    // The arrow: n lines, narrowing downwards on the lower button, widening on the upper one.
    const int32_t Inner = H - 2;
    // A button 18 high has 16 inside, so N = 4 and the lower arrow's lines are 7, 5, 3 and 1 wide.
    // At a height of 4 or less N is not positive and no arrow is drawn.
    const int32_t N = std::min(Inner - 2, std::max(2, Inner / 4));
    uint32_t Ink = FColorToARGB(C.TextFont.Color, 255);
    if (!Enabled) Ink = ARGBAverage(Ink, C.DefBack);
    const int32_t Top = (H - N) / 2;
    for (int32_t I = 0; I < N; ++I) {
      const int32_t LineW = Part == 1 ? 2 * N - 2 * I - 1 : 2 * I + 3;
      const int32_t X = (W - LineW) / 2 + (Pressed ? 1 : 0);
      FillRectClipped(*B, X, Top + I, X + LineW, Top + I + 1, Ink, All);
    }
  }
  // The bitmap's reference passes to whichever function makes the image; an installed hook takes
  // precedence.
  Image = ImageFromBitmapHook ? ImageFromBitmapHook(B.Detach(), true, Name) : SysImageFromBitmap(B.Detach(), true, Name);
  return true;
}
