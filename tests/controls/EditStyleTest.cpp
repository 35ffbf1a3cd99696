// The edit box's layout and part images: the layout's rectangles, the outer size for a text
// area, and every part image against a numpy model of its lines, fills and arrow.
#include "controls/EditStyle.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "StyledFixtures.h"
#include "foundation/Assert.h"
#include "imaging/DirectBitmap.h"
#include "support/ToolScript.h"

namespace edit_style_test {

using EditRcT = std::array<int32_t, 4>;
EditRcT EditRc(const TRect& R) { return {R.Left, R.Top, R.Right, R.Bottom}; }

std::string HexRGB(uint32_t C) {
  char B[16];
  std::snprintf(B, sizeof B, "%06x", C & 0xFFFFFFu);
  return B;
}

TEST(EditStyle, LayoutPlacesButtonsAndTextArea) {
  // Two buttons on 100 x 24: S = 18, the button column x 80..98, lower half part 1.
  const TEditLayout Two = TEditStyle::Layout(100, 24, 2);
  EXPECT_EQ(Two.PartCount, 3);
  EXPECT_EQ(EditRc(Two.Parts[0].Rect), (EditRcT{0, 0, 100, 24}));
  EXPECT_EQ(EditRc(Two.Parts[1].Rect), (EditRcT{80, 12, 98, 22}));
  EXPECT_EQ(EditRc(Two.Parts[2].Rect), (EditRcT{80, 2, 98, 12}));
  EXPECT_EQ(EditRc(Two.TextRect), (EditRcT{5, 4, 77, 20}));
  EXPECT_EQ(EditRc(Two.InnerRect), (EditRcT{2, 2, 80, 22}));
  for (const TEditPart& P : Two.Parts) {
    EXPECT_EQ(P.FadeOutTime, 30);
    EXPECT_EQ(P.FadeInTime, 50);
  }
  // One button is the whole column; an odd column height leaves the halves' remainder on top.
  const TEditLayout One = TEditStyle::Layout(100, 24, 1);
  EXPECT_EQ(One.PartCount, 2);
  EXPECT_EQ(EditRc(One.Parts[1].Rect), (EditRcT{80, 2, 98, 22}));
  const TEditLayout Odd = TEditStyle::Layout(60, 25, 2);
  EXPECT_EQ(EditRc(Odd.Parts[1].Rect), (EditRcT{39, 13, 58, 23}));
  EXPECT_EQ(EditRc(Odd.Parts[2].Rect), (EditRcT{39, 2, 58, 12}));
  // No buttons (a kind beyond 2 counts as none); a narrow box keeps the column at x 2.
  for (int32_t Kind : {0, 3}) {
    const TEditLayout None = TEditStyle::Layout(100, 24, Kind);
    EXPECT_EQ(None.PartCount, 1);
    EXPECT_EQ(EditRc(None.TextRect), (EditRcT{5, 4, 95, 20}));
    EXPECT_EQ(EditRc(None.InnerRect), (EditRcT{2, 2, 98, 22}));
  }
  EXPECT_EQ(EditRc(TEditStyle::Layout(10, 24, 1).Parts[1].Rect), (EditRcT{2, 2, 8, 22}));
}

TEST(EditStyle, OuterSizeFitsTheTextAreaExactly) {
  TRef<TStylesStore> Store = styledfix::BuiltInLightStore();
  styledfix::TStyledTree Tree(Store.Get(), 96);
  TEditStyle* S = GetControlStyle<TEditStyle>(Tree.Root.Get(), "edit");
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(GetControlStyle<TEditStyle>(Tree.Root.Get(), "edit"), S) << "one style per section and scale";
  struct TCase {
    int32_t W, H, Kind, OuterW, OuterH;
  };
  const TCase Cases[] = {{60, 16, 2, 88, 24}, {60, 16, 1, 88, 24}, {60, 16, 0, 70, 24}, {0, 30, 2, 42, 38}, {5, 2, 1, 19, 10}};
  for (const TCase& C : Cases) {
    const TPoint Outer = S->GetOuterSize(C.W, C.H, C.Kind);
    EXPECT_EQ((EditRcT{Outer.X, Outer.Y, 0, 0}), (EditRcT{C.OuterW, C.OuterH, 0, 0})) << C.W << "x" << C.H << " kind " << C.Kind;
    const TEditLayout L = TEditStyle::Layout(Outer.X, Outer.Y, C.Kind);
    EXPECT_EQ(L.TextRect.Right - L.TextRect.Left, C.W);
    EXPECT_EQ(L.TextRect.Bottom - L.TextRect.Top, C.H);
  }
}

TEST(EditStyle, PartImagesEqualTheModel) {
  TRef<TStylesStore> Store = styledfix::BuiltInLightStore();
  styledfix::TStyledTree Tree(Store.Get(), 96);
  TEditStyle* S = GetControlStyle<TEditStyle>(Tree.Root.Get(), "edit");
  ASSERT_NE(S, nullptr);
  const TColorStyles& C = *S->Styles;
  // The colours must differ for the model to tell them apart.
  ASSERT_NE(C.TextFrame & 0xFFFFFF, S->FadeColor & 0xFFFFFF);
  ASSERT_NE(C.Light3D, C.Shadow3D);
  const std::string Colours = HexRGB(C.TextFrame) + "," + HexRGB(C.Shadow3D) + "," + HexRGB(C.Light3D) + "," +
                              HexRGB(S->FadeColor) + "," + HexRGB(C.TextBack) + "," + HexRGB(C.DefBack) + "," +
                              HexRGB(FColorToARGB(C.TextFont.Color, 0));
  struct TCase {
    int32_t Part, W, H;
    float Fade;
    bool Pressed, Enabled;
  };
  std::vector<TCase> Cases;
  // The frame and both buttons of a 100 x 24 box with two buttons, at rest, half and fully
  // lit, pressed and disabled; a one-button column, an odd width, a box too small for an arrow.
  for (float Fade : {0.0f, 0.5f, 1.0f, 0.3f})
    for (int32_t Part : {0, 1, 2}) {
      const int32_t W = Part == 0 ? 100 : 18, H = Part == 0 ? 24 : 10;
      Cases.push_back({Part, W, H, Fade, false, true});
      Cases.push_back({Part, W, H, Fade, true, true});
      Cases.push_back({Part, W, H, Fade, false, false});
    }
  Cases.push_back({1, 18, 20, 0.25f, false, true});
  Cases.push_back({2, 17, 33, 0.75f, true, true});
  Cases.push_back({1, 5, 4, 1.0f, false, true});
  Cases.push_back({2, 3, 12, 0.0f, true, false});
  std::vector<std::string> Args{Colours};
  auto Step = [](float F) { return static_cast<int32_t>(std::nearbyint(F * 256.0f)); };
  for (const TCase& K : Cases)
    Args.push_back(std::to_string(K.Part) + "," + std::to_string(K.W) + "," + std::to_string(K.H) + "," +
                   std::to_string(Step(K.Fade)) + "," + (K.Pressed ? "1" : "0") + "," + (K.Enabled ? "1" : "0"));
  const std::string Folder = ToolScriptOutput("edit_parts.py", Args);
  for (size_t I = 0; I < Cases.size(); ++I) {
    const TCase& K = Cases[I];
    SCOPED_TRACE(Args[I + 1]);
    TRef<TImage> Image;
    ASSERT_TRUE(S->DrawPart(Image, K.Part, K.W, K.H, K.Fade, K.Pressed, K.Enabled));
    ASSERT_NE(Image, nullptr);
    EXPECT_EQ(Image->Params().FileName, TEditStyle::PartImageName(K.W, K.H, K.Fade, K.Pressed, K.Enabled));
    TBitmap* B = Image->GetBitmap();
    ASSERT_NE(B, nullptr);
    ASSERT_EQ(B->Width(), K.W);
    ASSERT_EQ(B->Height(), K.H);
    char Name[96];
    std::snprintf(Name, sizeof Name, "/part_%d_%dx%d_%d_%d%d.rgb", K.Part, K.W, K.H, Step(K.Fade), K.Pressed ? 1 : 0,
                  K.Enabled ? 1 : 0);
    std::ifstream In(Folder + Name, std::ios::binary);
    const std::vector<uint8_t> Model{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
    ASSERT_EQ(Model.size(), static_cast<size_t>(K.W) * K.H * 3);
    int32_t Mismatches = 0;
    std::vector<TFColor> Row(static_cast<size_t>(K.W));
    for (int32_t Y = 0; Y < K.H; ++Y) {
      B->GetPixels24(Row, 0, 0, Y, K.W);
      for (int32_t X = 0; X < K.W; ++X) {
        const TFColor P = Row[static_cast<size_t>(X)];
        const uint8_t* M = &Model[(static_cast<size_t>(Y) * K.W + X) * 3];
        if ((P.R != M[0] || P.G != M[1] || P.B != M[2]) && ++Mismatches <= 5)
          ADD_FAILURE() << "pixel " << X << "," << Y << ": " << int(P.R) << "," << int(P.G) << "," << int(P.B)
                        << " want " << int(M[0]) << "," << int(M[1]) << "," << int(M[2]);
      }
    }
    EXPECT_EQ(Mismatches, 0);
  }
}

TEST(EditStyle, APartIsRedrawnOnlyWhenItsNameChanges) {
  TRef<TStylesStore> Store = styledfix::BuiltInLightStore();
  styledfix::TStyledTree Tree(Store.Get(), 96);
  TEditStyle* S = GetControlStyle<TEditStyle>(Tree.Root.Get(), "edit");
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(TEditStyle::PartImageName(100, 24, 0.5f, false, true), u"DefEditTh:100,24,128,FT");
  EXPECT_EQ(TEditStyle::PartImageName(18, 10, 1.7f, true, false), u"DefEditTh:18,10,256,TF");
  EXPECT_EQ(TEditStyle::PartImageName(18, 10, -0.2f, false, false), u"DefEditTh:18,10,0,FF");

  TRef<TImage> Slot;
  ASSERT_TRUE(S->DrawPart(Slot, 0, 100, 24, 0.5f, false, true));
  const uint64_t First = Slot->Serial();
  // The same step (0.5 and 0.501 both give 128) keeps the image.
  EXPECT_FALSE(S->DrawPart(Slot, 0, 100, 24, 0.501f, false, true));
  EXPECT_EQ(Slot->Serial(), First);
  // The name holds no part index: a button slot bearing the frame's name is not redrawn.
  TRef<TImage> ButtonSlot = Slot;
  EXPECT_FALSE(S->DrawPart(ButtonSlot, 1, 100, 24, 0.5f, false, true));
  // Each of size, step, pressed and enabled makes a new image.
  EXPECT_TRUE(S->DrawPart(Slot, 0, 100, 24, 0.6f, false, true));
  EXPECT_NE(Slot->Serial(), First);
  EXPECT_TRUE(S->DrawPart(Slot, 0, 100, 23, 0.6f, false, true));
  EXPECT_TRUE(S->DrawPart(Slot, 0, 100, 23, 0.6f, true, true));
  EXPECT_TRUE(S->DrawPart(Slot, 0, 100, 23, 0.6f, true, false));
  // An empty size releases the image.
  EXPECT_TRUE(S->DrawPart(Slot, 0, 0, 23, 0.6f, true, false));
  EXPECT_EQ(Slot, nullptr);
  EXPECT_FALSE(S->DrawPart(Slot, 0, 10, 0, 0.6f, true, false));
}

}  // namespace edit_style_test
