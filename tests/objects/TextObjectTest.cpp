// Text objects: the text key each asks its image under, the lines and colours it keeps, the
// render scale and its limits, the sub-pixel offset, the comment text, hit tests by line and
// rasterized texts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "foundation/IniFile.h"
#include "foundation/TextConv.h"
#include "objects/ImageFixtures.h"
#include "objects/ObjectFactory.h"
#include "objects/TextObjectFixtures.h"
#include "objects/VykButton.h"
#include "objects/VykText.h"
#include "text/TextKeys.h"

namespace textobject_test {

using namespace text_fixtures;

class TextObject : public TTextObjectTest<> {
 protected:
  // Gives T the raw "Text" value Raw (line breaks included, as no tree line can hold them) and
  // reloads it.
  static void SetRawText(TVykText* T, const std::u16string& Raw) {
    TIniItem::SetString(T->Props->ForceItem(u"Text"), Raw);
    T->Reload(T->Props, false);
  }
  static std::vector<std::u16string> LinesOf(TStringList* L) {
    std::vector<std::u16string> R;
    for (int32_t I = 0; I < L->GetCount(); ++I) R.push_back(L->Get(I));
    return R;
  }
  // The ":"-separated fields of a key.
  static std::vector<std::u16string> Fields(const std::u16string& Key) {
    std::vector<std::u16string> R(1);
    for (char16_t C : Key) {
      if (C == u':') R.emplace_back();
      else R.back() += C;
    }
    return R;
  }
};

TEST_F(TextObject, AsksForItsImageUnderTheKeyOfItsParameters) {
  UseShow({{u"Arial", 0, {u"Hi", u"there"}}, {u"Arial", 0, {u"Hi"}}});
  Layout(TextObj("Two", "Text=Hi\nTextColorHover=#FF0000\n") + TextObj("Red", "Text=Hi\nTextColor=#FF0000\n") +
         TextObj("Blue", "Text=Hi\nTextColor=#0000FF\n"));
  TVykText* T = Text("Two");
  ASSERT_NE(T, nullptr);
  SetRawText(T, u"Hi\r\nthere");
  T->UpdateLayout(false);

  const std::u16string Key = T->RequestedKey();
  EXPECT_TRUE(Key.starts_with(u"Text: Arial:")) << ToUtf8(Key);
  ASSERT_NE(T->Image, nullptr);
  // The key is the text layer's own, built of the parameters the object filled in.
  TRef<TStringList> Lines = MakeRef<TStringList>();
  Lines->Add(u"Hi");
  Lines->Add(u"there");
  EXPECT_EQ(Key, BuildTextKey(*EscapeKeyLines(*Lines), T->TextParams, false));
  TRef<TStringList> Back = MakeRef<TStringList>();
  TTextParams P = DefaultTextParams;
  bool Transform = true;
  ParseTextKey(UnescapeKey(Key), *Back, P, Transform);
  EXPECT_EQ(LinesOf(Back.Get()), (std::vector<std::u16string>{u"Hi", u"there"}));
  EXPECT_EQ(P.FontName, u"Arial");
  EXPECT_EQ(P.Alignment, 1);
  EXPECT_FALSE(Transform);
  EXPECT_FLOAT_EQ(static_cast<float>(P.Scale), T->RenderScale);
  // A hover colour of its own: the image is white and the colour comes with the drawing.
  EXPECT_EQ(T->TextParams.Color, 0xFFFFFFFFu);

  // Texts differing only in colour share one image: the colour is no part of the key.
  TVykText* Red = Text("Red");
  TVykText* Blue = Text("Blue");
  EXPECT_EQ(Red->TextParams.Color, 0xFFFF0000u);
  EXPECT_EQ(Blue->TextParams.Color, 0xFF0000FFu);
  EXPECT_EQ(Red->RequestedKey(), Blue->RequestedKey());
  ASSERT_NE(Red->Image, nullptr);
  ASSERT_NE(Blue->Image, nullptr);
  EXPECT_EQ(Red->Image->Store(), Blue->Image->Store());

  // A new screen-size estimate asks for an image at the new scale on the next layout.
  Red->CommitState(false);
  Red->Changed = false;
  EXPECT_FALSE(Red->ParamsChanged);
  Red->FinishScreenSize(true, true);
  EXPECT_TRUE(Red->ParamsChanged);
  EXPECT_TRUE(Red->Changed);
  Red->UpdateLayout(false);
  EXPECT_FALSE(Red->ParamsChanged);
}

TEST_F(TextObject, KeepsTheLinesOfTheValue) {
  UseShow({{u"Arial", 0, {u" "}},
           {u"Arial", 0, {u"A", u"B", u"C"}},
           {u"Arial", 0, {u"A"}},
           {u"Arial", 0, {u"A", u"B\\C"}},
           {u"Arial", 0, {u"C:\\new\\x"}},
           {u"Arial", 0, {u"A\\"}}});
  // Kind 7 makes a button, so that the first text in it is its caption.
  ObjectFactoryHook = [](TVykObjectType Kind, TVykObject* Parent, TVykObjectProps* Props) -> TRef<TVykObject> {
    if (Kind == pot_Button) return TVykObject::Create<TVykButton>(Parent, Props);
    return CreateSlideObject(Kind, Parent, Props);
  };
  Layout(TextObj("Plain", "Text=x\n") + Obj("B", TextObj("Caption", "Text=x\n"), "Button"));
  TVykText* Plain = Text("Plain");
  TVykText* Caption = Text("Caption");
  ASSERT_NE(Plain, nullptr);
  ASSERT_NE(Caption, nullptr);
  EXPECT_FALSE(Plain->IsButtonCaption());
  EXPECT_TRUE(Caption->IsButtonCaption());
  const struct {
    bool Caption;
    std::u16string Raw;
    std::vector<std::u16string> Lines;
  } Cases[] = {
      {false, u"", {u" "}},
      {false, u"\r\n\r\n", {u" "}},
      {false, u"\"A\r\nB\nC\"", {u"A", u"B", u"C"}},
      {true, u"A\r\nB\r\nC", {u"A"}},
      // The escaped one-line form of a project file; a value not in that form as it stands.
      {false, u"A\\nB\\\\C", {u"A", u"B\\C"}},
      {true, u"A\\nB", {u"A"}},
      {false, u"C:\\new\\x", {u"C:\\new\\x"}},
      {false, u"A\\", {u"A\\"}},
      {false, u"A\u2028B\u2029C", {u"A", u"B", u"C"}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(ToUtf8(C.Raw));
    TVykText* T = C.Caption ? Caption : Plain;
    SetRawText(T, C.Raw);
    EXPECT_EQ(LinesOf(T->Lines.Get()), C.Lines);
    EXPECT_TRUE(T->ParamsChanged);
    if (C.Caption) continue;
    // Whatever the lines, the text measures and gets its image.
    T->UpdateLayout(false);
    EXPECT_GT(T->MeasuredSize.Y, 0);
    EXPECT_NE(T->Image, nullptr);
    EXPECT_FALSE(T->ParamsChanged);
  }
}

TEST_F(TextObject, RenderScaleKeepsTheImageWithinItsLimits) {
  const double Inf = std::numeric_limits<double>::infinity();
  const struct {
    double Scale;
    TFloatPoint Size;
    double Fitted;
  } Cases[] = {
      // 400 is halved six times: a canvas the text layer takes (16384 a side with the margin),
      // area at most ten million.
      {400, {1000, 100}, 6.25},
      // A line 20,000 pixels wide is halved once, though it was within the old 30,000.
      {20, {1000, 10}, 10},
      {16.37, {1000, 10}, 16.37},
      {16.38, {1000, 10}, 8.19},
      {2, {1000, 100}, 2},
      {1000, {10, 10}, 250},
      // A scale that is no finite number above 0 asks for nothing.
      {Inf, {1000, 100}, 0},
      {std::nan(""), {1000, 100}, 0},
      {0, {1000, 100}, 0},
      {-3, {1000, 100}, 0},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Scale);
    const double F = FitTextRenderScale(C.Scale, C.Size);
    EXPECT_DOUBLE_EQ(F, C.Fitted);
    EXPECT_LE(F * C.Size.X, TextImageMaxSide);
    EXPECT_LE(F * F * C.Size.X * C.Size.Y, TextImageMaxArea);
  }
  // The canvas the text layer would make settles it: halved until that canvas is accepted.
  int Asked = 0;
  const double F = FitTextRenderScale(10, {1000, 10}, [&](double S) {
    ++Asked;
    return TFloatPoint{static_cast<float>(S * 1000 + 2), static_cast<float>(S * 2000 + 2)};
  });
  EXPECT_DOUBLE_EQ(F, 5);
  EXPECT_EQ(Asked, 2);
  // A measured size that is no finite number fits at no scale: nothing is asked for, and the
  // halving ends.
  const float FInf = std::numeric_limits<float>::infinity();
  for (const TFloatPoint Size : {TFloatPoint{FInf, 10}, TFloatPoint{10, FInf}, TFloatPoint{std::nanf(""), 10}}) {
    SCOPED_TRACE(Size.X);
    EXPECT_EQ(FitTextRenderScale(2, Size), 0);
  }

  // A key-frame scale beyond the largest single makes the render scale infinite: the text asks
  // for no image, draws nothing, and the layout ends.
  UseShow({{u"Arial", 0, {u"Hi"}}});
  Layout(TextObj("T", "Text=Hi\n", 1e39));
  TVykText* T = Text("T");
  ASSERT_NE(T, nullptr);
  EXPECT_EQ(T->RenderScale, 0);
  EXPECT_TRUE(T->RequestedKey().empty());
  EXPECT_EQ(T->Image, nullptr);
  T->DrawContent(nullptr);
}

TEST_F(TextObject, HalfAPixelApartChangesOnlyTheOffset) {
  UseShow({{u"Arial", 0, {u"Hi"}}});
  // On a slide 2000 pixels wide 0.05 % of the position is half a pixel.
  Layout(TextObj("A", "Text=Hi\n") + TextObj("B", "Text=Hi\n", 10, "Position=0.05,0\n"), 0, 2000, 1000);
  const std::vector<std::u16string> A = Fields(Text("A")->RequestedKey());
  const std::vector<std::u16string> B = Fields(Text("B")->RequestedKey());
  ASSERT_EQ(A.size(), 11u) << ToUtf8(Text("A")->RequestedKey());
  ASSERT_EQ(B.size(), A.size());
  for (size_t I = 0; I < A.size(); ++I) {
    SCOPED_TRACE(I);
    if (I == 3) EXPECT_NE(A[I], B[I]);
    else EXPECT_EQ(A[I], B[I]);
  }
  const double DX = std::stod(ToUtf8(B[3])) - std::stod(ToUtf8(A[3]));
  EXPECT_NEAR(std::fabs(DX), 0.5, 1e-3);
  EXPECT_EQ(Text("A")->TextOffset.X, static_cast<float>(std::stod(ToUtf8(A[3]))));
}

// A text measured again at another height (here a font whose outlines hold two lines) keeps its
// size on screen: its scale key frames, in the project's tree too, follow the height ratio.
TEST_F(TextObject, ScaleKeyFramesFollowTheMeasuredHeight) {
  UseShow({{u"Arial", 0, {u"Hi"}}, {u"Other", 0, {u"Hi"}, 2}});
  Layout(TextObj("T", "Text=Hi\n"));
  TVykText* T = Text("T");
  ASSERT_NE(T, nullptr);
  ASSERT_NE(T->Image, nullptr);
  const float Before = T->MeasuredSize.Y;
  EXPECT_FLOAT_EQ(T->ScaleY(), 10);

  T->SetFontName(u"Other");
  T->UpdateLayout(false);
  ASSERT_GT(Before, 0);
  const double R = T->MeasuredSize.Y / Before;
  EXPECT_GT(R, 1.5);
  TVykKeyFrame* K = T->Props->KeyFrames.GetItem(0);
  for (int32_t Row : {4, 5}) {
    float V = 0;
    ASSERT_TRUE(TVykKeyFrame::GetFieldValue(K, Row, V));
    EXPECT_NEAR(V, 10 * R, 1e-3);
  }
  EXPECT_NEAR(TIniItem::GetFloat(TIniList::FindItem(K->Node, u"ScaleY"), 0), 10 * R, 1e-3);
  EXPECT_NEAR(T->ScaleY(), 10 * R, 1e-3);
}

TEST_F(TextObject, SettersMarkWhatTheChangeNeeds) {
  UseShow({{u"Arial", 0, {u"Hi"}}});
  Layout(TextObj("T", "Text=Hi\n"));
  TVykText* T = Text("T");
  ASSERT_NE(T->Image, nullptr);
  const TFColor Red{0, 0, 255}, Green{0, 255, 0}, Blue{255, 0, 0}, White = WhiteTextColor;
  const struct {
    const char* What;
    void (*Set)(TVykText*, TFColor);
    TFColor Value;
    bool NewImage;  // ParamsChanged: the colour moves between the image and the tint
  } Colours[] = {
      {"equal no more", [](TVykText* X, TFColor C) { X->SetTextColorHover(C); }, Red, true},
      {"still unequal", [](TVykText* X, TFColor C) { X->SetTextColorClick(C); }, Green, false},
      {"still unequal", [](TVykText* X, TFColor C) { X->SetTextColor(C); }, Blue, false},
      {"the same value", [](TVykText* X, TFColor C) { X->SetTextColor(C); }, Blue, false},
      {"still unequal", [](TVykText* X, TFColor C) { X->SetTextColorHover(C); }, White, false},
      {"still unequal", [](TVykText* X, TFColor C) { X->SetTextColor(C); }, White, false},
      {"equal again", [](TVykText* X, TFColor C) { X->SetTextColorClick(C); }, White, true},
  };
  for (const auto& C : Colours) {
    SCOPED_TRACE(C.What);
    T->ParamsChanged = false;
    T->Changed = false;
    C.Set(T, C.Value);
    EXPECT_EQ(T->ParamsChanged, C.NewImage);
    EXPECT_EQ(T->Changed, C.NewImage);
  }

  // The mouse state only marks the layout; the line spacing drops the image as well.
  T->Changed = T->ChildChanged = false;
  T->SetMouseState(1);
  EXPECT_TRUE(T->ChildChanged);
  EXPECT_FALSE(T->Changed);
  EXPECT_EQ(T->StateColor(), T->TextColorHover);
  T->SetLineSpacing(50);
  EXPECT_TRUE(T->Changed);
  EXPECT_EQ(T->Image, nullptr);
  T->UpdateLayout(false);
  EXPECT_EQ(T->TextParams.LineSpacing, 50);
  T->SetRasterize(true);
  EXPECT_TRUE(T->ParamsChanged);
  EXPECT_EQ(T->Image, nullptr);

  // Every line goes through the macro parser before it is measured.
  Tree.Host.Host->SlideCount = 7;
  TIniItem::SetString(T->Props->ForceItem(u"Text"), u"<%SlidesCount%> slides");
  T->Reload(T->Props, false);
  T->FillTextParams();
  ASSERT_EQ(T->ExpandedLines->GetCount(), 1);
  EXPECT_EQ(T->ExpandedLines->Get(0), u"7 slides");
}

TEST_F(TextObject, OneCommentTextPerSlide) {
  UseShow({{u"Arial", 0, {u"Hi"}}});
  Layout(Obj("F", TextObj("A", "Text=Hi\nIsComment=1\n")) + TextObj("B", "Text=Hi\nIsComment=1\n") +
         TextObj("C", "Text=Hi\n"));
  EXPECT_FALSE(Text("A")->IsComment);
  EXPECT_TRUE(Text("B")->IsComment);
  Text("A")->SetIsComment(true);
  EXPECT_TRUE(Text("A")->IsComment);
  EXPECT_FALSE(Text("B")->IsComment);
  EXPECT_FALSE(Text("C")->IsComment);
  Text("A")->SetIsComment(false);
  EXPECT_FALSE(Text("A")->IsComment);
}

TEST_F(TextObject, AClickBetweenTwoLinesMissesTheText) {
  UseShow({{u"Arial", 0, {u"Hi", u"Hi"}}});
  // A line of spacing between the two lines: the text is three lines high, the middle one empty.
  Layout(TextObj("T", "Text=Hi\\nHi\nLineSpacing=100\n", 30));
  TVykText* T = Text("T");
  ASSERT_NE(T->Image, nullptr);
  ASSERT_EQ(T->Lines->GetCount(), 2);
  const float H = T->Size.Y * static_cast<float>(T->EffScaleY);
  ASSERT_GT(H, 100);
  TFloatPoint Local;
  EXPECT_EQ(Tree.Slide->HitTest(960, 540 - H / 3, Local, nullptr), T);
  EXPECT_EQ(Tree.Slide->HitTest(960, 540 + H / 3, Local, nullptr), T);
  EXPECT_EQ(Tree.Slide->HitTest(960, 540, Local, nullptr), nullptr);
  EXPECT_EQ(Tree.Slide->HitTest(960, 540 - H, Local, nullptr), nullptr);
}

TEST_F(TextObject, RasterizedTextsDivideTheirHeightIntoLines) {
  Tree.Host.Make();
  const std::string Picture = Dir.File("text.png");
  image_fixtures::Convert({"-size", "400x300", "xc:white", "png32:" + Picture});
  const struct {
    const char* Lines;
    float LineHeight;
  } Cases[] = {
      {"", 100},
      {"LineSpacing=100\n", 75},
      {"Size=400,600\n", 200},
      // A spacing that leaves no room for the lines: no finite line height (the shadow takes no blur).
      {"LineSpacing=-300\n", std::numeric_limits<float>::infinity()},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Lines);
    Layout(TextObj("T", std::string("Rasterize=1\nImageName=") + Picture + "\n" + C.Lines));
    TVykText* T = Text("T");
    SetRawText(T, u"a\r\nb\r\nc");
    T->UpdateLayout(false);
    ASSERT_NE(T->Image, nullptr);
    EXPECT_FLOAT_EQ(T->LineHeight, C.LineHeight);
    EXPECT_TRUE(T->RequestedKey().empty());
  }
}

}  // namespace textobject_test
