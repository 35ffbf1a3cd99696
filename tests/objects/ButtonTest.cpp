// Button objects over button sets written into a temporary folder (one solid colour per
// state): the theme and its fallback, the width the caption needs, a theme's caption colour
// and scale, preloaded state images, the button's opacity drawn, a size that follows the
// parent's height, and the mouse's hover and pressed looks.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "foundation/Locks.h"
#include "foundation/Log.h"
#include "foundation/TextConv.h"
#include "objects/ButtonFixtures.h"
#include "objects/DrawContainer.h"
#include "objects/DrawingPng.h"
#include "objects/ImageFixtures.h"
#include "objects/ObjectMouse.h"
#include "objects/ProducerFixture.h"
#include "objects/SlideProducer.h"
#include "objects/SlideObjectFixture.h"
#include "objects/VykButton.h"
#include "objects/VykSlideHost.h"
#include "objects/VykText.h"
#include "scene/Drawer3D.h"
#include "show/FileAccessor.h"
#include "support/LinesLog.h"
#include "support/TempDir.h"
#include "support/scene/DrawerGLFixture.h"
#include "text/freetype/FontFixture.h"

namespace button_test {

using namespace objects_fixtures;
using buttonfix::WriteButtonSet;

// A button B of the set Theme with a caption C ("Go"), its lines after the theme.
std::string ButtonObj(const std::string& Theme, const std::string& Lines = "", const std::string& Caption = "Go") {
  return Obj("B", "Theme=" + Theme + "\n" + Lines + Obj("C", "Text=" + Caption + "\n" + Key(0, "ScaleX=60\nScaleY=60\n"), "Text"),
             "Button");
}

// Buttons on a slide whose host reads its sets from a temporary folder with "Mine" (40 pixels
// high) and, unless a case removes it, "Aqua" (24 high).
template <class Base = testing::Test>
class TButtonTestBase : public TSlideObjectTest<Base> {
 protected:
  void SetUp() override {
    TSlideObjectTest<Base>::SetUp();
    fontfix::StartFonts();
    Log = InstallLinesLog();
    WriteButtonSet(Sets(), "Mine", 40, "BtnOffset=20\nBtnMinWidth=150\n");
    WriteButtonSet(Sets(), "Aqua", 24);
    this->Tree.Host.Make(nullptr, U16(Sets() + "/"));
  }
  void TearDown() override {
    TSlideObjectTest<Base>::TearDown();
    SetLog(nullptr);
  }
  std::string Sets() const { return Dir.Path() + "/buttons"; }
  // Builds Body on a W x H slide and lays it out.
  void Build(const std::string& Body, float W = 1920, float H = 1080) {
    this->Tree.Slide = nullptr;
    this->Tree.Build(Body, {6000, 0, 0}, W, H);
    this->Tree.Slide->SetTime(100, true);
  }
  TVykButton* Button() { return this->template Named<TVykButton>("B"); }
  TVykText* Caption() { return this->template Named<TVykText>("C"); }
  TTempDir Dir;
  TLinesLog* Log = nullptr;
};

using TButton = TButtonTestBase<>;

TEST_F(TButton, ThemeFallsBackToAquaThenKeepsItsLook) {
  Build(ButtonObj("mine"));
  ASSERT_NE(Button(), nullptr);
  EXPECT_EQ(Button()->Theme, u"mine");
  EXPECT_EQ(Button()->ButtonHeight, 40);
  EXPECT_EQ(Button()->Caption, Caption());
  // The same name in another case is no new theme.
  Button()->SetTheme(u"MINE");
  EXPECT_EQ(Button()->Theme, u"mine");

  // A set that is not there: "Aqua".
  Build(ButtonObj("Gone"));
  EXPECT_EQ(Button()->Theme, u"Aqua");
  EXPECT_EQ(Button()->ButtonHeight, 24);
  EXPECT_TRUE(Log->Has(u"Button set \"Gone\" not found"));
  ASSERT_NE(Button()->Image, nullptr);
  EXPECT_EQ(Button()->Image->Params().Size.Y, 24);

  // Without "Aqua" too the button keeps what it had and no producer is made for it.
  Tree.Slide = nullptr;
  Tree.Host.Make(nullptr, U16(Sets() + "/"));
  Build(ButtonObj("Mine"));
  std::filesystem::remove_all(Sets() + "/Aqua");
  Button()->SetTheme(u"Gone");
  EXPECT_EQ(Button()->Theme, u"Aqua");
  EXPECT_EQ(Button()->ButtonHeight, 40);
  EXPECT_EQ(Tree.Host.Host->ButtonProducerHost->Find(u"Aqua"), nullptr);
  EXPECT_TRUE(Log->Has(u"not found either"));
  // Loaded so, neither the button nor its caption makes a producer (an unloaded one has no
  // name to be found by), and the caption keeps its own colour.
  const int32_t Producers = Tree.Host.Host->ButtonProducerHost->Producers->Count();
  Build(ButtonObj("Gone"));
  EXPECT_EQ(Tree.Host.Host->ButtonProducerHost->Producers->Count(), Producers);
  ASSERT_NE(Caption(), nullptr);
  EXPECT_EQ(Caption()->TextColor, MakeFColor(255, 255, 255));
  // A missing set is a missing file, not a value of the show: each button that looks for it
  // (each loop of a repeating show) says so, as the file may have come back or gone meanwhile.
  EXPECT_EQ(Log->Count(u"Button set \"Gone\" not found;"), 3);
  EXPECT_EQ(Log->Count(u"Button set \"Aqua\" not found either"), 2);
}

// A width from a percentage or a caption never goes beyond what a slide shows: the state
// images are made at the bound, the cut logged once.
TEST_F(TButton, WidthIsCutToTheLargestSlide) {
  for (const std::string& Lines : {std::string("BtnMinWidth=100000\n"), std::string()}) {
    SCOPED_TRACE(Lines);
    const std::string Caption = Lines.empty() ? std::string(3000, 'W') : std::string("Go");
    const int Before = Log->Count(u"pixels cut to 16384");
    Build(ButtonObj("Mine", Lines, Caption));
    ASSERT_NE(Button(), nullptr);
    EXPECT_EQ(Button()->ButtonWidth, MaxSlidePixels);
    ASSERT_NE(Button()->Image, nullptr);
    EXPECT_EQ(Button()->Image->Params().Size.X, MaxSlidePixels);
    EXPECT_EQ(Button()->Image->Params().Size.Y, 40);
    Tree.Slide->SetTime(200, true);
    EXPECT_EQ(Log->Count(u"pixels cut to 16384"), Before + 1);
  }
  // A "Button: " name that asks for more is made at the bound too.
  TRef<TImage> Wide = GetImage(Tree.Host.Host->FileAccessor, u"Button: 0:100000:0:0:0:Mine");
  ASSERT_NE(Wide, nullptr);
  EXPECT_EQ(Wide->Params().Size.X, MaxSlidePixels);
  EXPECT_TRUE(Log->Has(u"Button \"Mine\": a width of 100000 pixels cut to 16384"));
}

TEST_F(TButton, WidthMakesRoomForTheCaption) {
  // Height 40; the caption's share of the height at its aspect, BtnOffsetX % of the height
  // around it, at least BtnMinWidth % of the height and the height itself.
  const struct {
    float Aspect, MinWidth, OffsetX, CaptionScale;
    int32_t Width;
  } Cases[] = {
      {4, 100, 100, 50, 120},   // 40 + (40 - 20) x 4
      {4, 0, 50, 100, 180},     // 20 + 40 x 4
      {0, 100, 100, 50, 40},    // a blank caption: the minimum, the height
      {0, 250, 100, 50, 100},   // a blank caption: the minimum
      {0.25f, 0, 0, 50, 40},    // never narrower than a square
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Width);
    Build(ButtonObj("Mine", "BtnMinWidth=" + std::to_string(C.MinWidth) + "\nBtnOffsetX=" + std::to_string(C.OffsetX) +
                                "\n"));
    TVykButton* B = Button();
    ASSERT_NE(B, nullptr);
    // The caption's measured size at the wanted aspect, taken as it is once the caption has
    // an image.
    TVykText* T = Caption();
    ASSERT_NE(T, nullptr);
    B->SetCaptionScale(C.CaptionScale);
    T->MeasuredSize = {C.Aspect * 100, 100};
    if (!T->Image) T->Image = B->Image;
    B->LoadImage();
    EXPECT_EQ(B->ButtonWidth, C.Width);
    ASSERT_NE(B->Image, nullptr);
    EXPECT_EQ(B->Image->Params().Size.X, C.Width);
    EXPECT_EQ(B->Size.X, C.Width);
    EXPECT_EQ(B->RequestName(), TVykSlideHost::BuildButtonImageName(u"Mine", 0, C.Width, 0, 0, 0));
  }
  // An empty caption as measured (one blank): at least the minimum and the height.
  Build(ButtonObj("Mine", "BtnMinWidth=250\n", ""));
  ASSERT_NE(Caption(), nullptr);
  EXPECT_GE(Button()->ButtonWidth, 100);
  Build(ButtonObj("Mine", "BtnMinWidth=10\nBtnOffsetX=0\n", ""));
  EXPECT_GE(Button()->ButtonWidth, 40);
}

TEST_F(TButton, CustomThemeSetsTheCaptionsColourAndScale) {
  const std::string Theme =
      "CustomBtn:{\"None\":{\"Border\":{\"Radius\":0.5,\"Width\":0.1,\"Color\":\"FF0000FF\"},\"FillColor\":{"
      "\"Color1\":\"FF00FF00\"}}}";
  // The caption's own key frame says scale 60 (ButtonObj); the theme's caption is black at 50.
  // Loaded with the theme, the caption is made after the theme was applied and reads its own
  // colour keys (none, or white) over the theme's; the button's keys read again find the caption.
  const struct {
    const char* Step;
    std::string Body;
    bool ReadKeysAgain;
  } Cases[] = {
      {"loaded with the theme", ButtonObj(Theme), false},
      {"loaded, the caption white by its key", ButtonObj(Theme, "", "Go\nTextColor=#FFFFFF"), false},
      {"theme given when the keys are read again", ButtonObj("Mine"), true},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Step);
    Build(C.Body);
    ASSERT_NE(Caption(), nullptr);
    TVykButton* B = Button();
    if (C.ReadKeysAgain) {
      TIniItem::SetString(B->Props->FindItem(u"Theme"), U16(Theme));
      B->LoadProps(B->Props);
      Tree.Slide->SetTime(100, true);
    }
    EXPECT_EQ(B->Theme, U16(Theme));
    EXPECT_EQ(Caption()->TextColor, MakeFColor(0, 0, 0));
    EXPECT_EQ(Caption()->TextColorHover, MakeFColor(0, 0, 0));
    EXPECT_EQ(Caption()->TextColorClick, MakeFColor(0, 0, 0));
    // Drawn in it too, whatever the caption's keys made of its drawn colours.
    for (uint8_t State : {bsNormal, bsHover, bsPressed}) {
      Caption()->SetMouseState(State);
      EXPECT_EQ(Caption()->StateDisplayColor(), MakeFColor(0, 0, 0));
    }
    Caption()->SetMouseState(bsNormal);
    float Scale = 0;
    ASSERT_EQ(Caption()->Props->KeyFrames.Count, 1);
    TVykKeyFrame::GetFieldValue(Caption()->Props->KeyFrames.GetItem(0), 4, Scale);
    EXPECT_EQ(Scale, 50);
    EXPECT_EQ(B->BtnMinWidth, 100);
    ASSERT_NE(B->Image, nullptr);
    EXPECT_GT(B->ButtonHeight, 0);
    EXPECT_EQ(B->Image->Params().Size.Y, B->ButtonHeight);
  }
  // A set's caption colour ("#203040" in the test sets) on a freshly loaded button.
  Build(ButtonObj("Mine"));
  EXPECT_EQ(Caption()->TextColor, MakeFColor(0x20, 0x30, 0x40));
}

// A slide of a show: the loader holds the project's lock while it makes the next slide, which
// takes a while on a busy machine. A frame that lays the button out meanwhile goes on with
// the caption scale it read before instead of waiting for the lock.
TEST_F(TButton, LayoutDoesNotWaitForTheLoadersProjectLock) {
  const std::string Theme = "CustomBtn:{\"None\":{\"FillColor\":{\"Color1\":\"FF00FF00\"}}}";
  std::string Show = producer_fixtures::ProducerShow({5000});
  const std::string Root = "GUID={root1}\n";
  Show.insert(Show.find(Root) + Root.size(), ButtonObj(Theme));
  producer_fixtures::TProducerShow S(Show, {640, 360});
  TRef<TDrawContainer> Entry = S.Producer->Produce(0);
  ASSERT_NE(Entry->Slide, nullptr);
  Entry->SetTime(100);
  auto* B = Named<TVykButton>("B", Entry->Slide.Get());
  ASSERT_NE(B, nullptr);
  ASSERT_GT(B->ButtonHeight, 0);
  // The caption has its image, as the slide's preload makes it (without a drawer here, the
  // button's stands in for it).
  auto* C = Named<TVykText>("C", Entry->Slide.Get());
  ASSERT_NE(C, nullptr);
  if (!C->Image) C->Image = B->Image;
  Entry->SetTime(150);
  const int32_t Width = B->ButtonWidth;

  TRef<TEvent> Held = MakeRef<TEvent>(), Release = MakeRef<TEvent>(), Done = MakeRef<TEvent>();
  std::thread Loader([&] {
    TEnterGuard<TCriticalSection> Hold(S.Source->ProjectLock());
    Held->SetEvent();
    Release->WaitFor(60000);
  });
  EXPECT_TRUE(Held->WaitFor(60000));
  std::thread Frame([&] {
    for (double T = 200; T <= 1000; T += 100) Entry->SetTime(T);
    Done->SetEvent();
  });
  EXPECT_TRUE(Done->WaitFor(30000)) << "the frames waited for the project's lock";
  Release->SetEvent();
  Loader.join();
  Frame.join();
  EXPECT_EQ(B->ButtonWidth, Width);

  // With the lock free again, a frame reads the scale anew.
  B->SetCaptionScale(20);
  Entry->SetTime(1100);
  EXPECT_EQ(B->CaptionScaleRead, 20);
  EXPECT_LT(B->ButtonWidth, Width);
}

TEST_F(TButton, PreloadedStatesNeedNoNewImage) {
  Build(ButtonObj("Mine"));
  TVykButton* B = Button();
  B->Preload(nullptr);
  ASSERT_NE(B->HoverImage, nullptr);
  ASSERT_NE(B->PressedImage, nullptr);
  ASSERT_NE(B->NormalImage, nullptr);
  const std::u16string Asked = B->RequestName();
  EXPECT_EQ(Asked, TVykSlideHost::BuildButtonImageName(u"Mine", 0, B->ButtonWidth, 0, 0, 0));
  const struct {
    uint8_t State;
    TImage* Image;
  } Steps[] = {{bsHover, B->HoverImage.Get()},
               {bsPressed, B->PressedImage.Get()},
               {bsNormal, B->NormalImage.Get()},
               {bsPressed, B->PressedImage.Get()}};
  for (const auto& S : Steps) {
    B->SetButtonState(S.State);
    EXPECT_EQ(B->Image.Get(), S.Image) << int(S.State);
    EXPECT_EQ(B->RequestName(), Asked);
  }
  // Each state has its own colour: normal red, hover green, pressed blue.
  auto Centre = [](TImage* I) {
    const buttonfix::TPixels P = buttonfix::PixelsOf(I);
    return P.ARGB(P.W / 2, P.H / 2) & 0xFFFFFFu;
  };
  EXPECT_EQ(Centre(B->NormalImage.Get()), 0xFF0000u);
  EXPECT_EQ(Centre(B->HoverImage.Get()), 0x00FF00u);
  EXPECT_EQ(Centre(B->PressedImage.Get()), 0x0000FFu);
}

TEST_F(TButton, KeepsItsPixelSizeWhateverTheParentsWidth) {
  float Width = 0, Height = 0;
  for (float W : {1920.0f, 1440.0f}) {
    SCOPED_TRACE(W);
    // Ten times as wide as high: wider than either parent, which a fit by the width would
    // scale by the parent's width.
    Build(ButtonObj("Mine", "BtnMinWidth=1000\n"), W, 1080);
    TFloatPoint Corners[4];
    Button()->GetScreenCorners(Corners, 3, 0);
    const float BW = Corners[1].X - Corners[0].X, BH = Corners[3].Y - Corners[0].Y;
    EXPECT_GT(BW, 0);
    if (Width == 0) {
      Width = BW;
      Height = BH;
    }
    EXPECT_NEAR(BW, Width, 0.01);
    EXPECT_NEAR(BH, Height, 0.01);
    EXPECT_NEAR(BW, 10 * BH, 0.01);
    EXPECT_EQ(Button()->FitMode, 2);
  }
}

}  // namespace button_test

namespace button_test {

// The centre of Object on the slide.
TFloatPoint CentreOf(TVykObject* Object) {
  TFloatPoint C[4];
  Object->GetScreenCorners(C, 3, 0);
  return {(C[0].X + C[2].X) / 2, (C[0].Y + C[2].Y) / 2};
}

TEST_F(TButton, MouseShowsHoverAndPressedAndClicks) {
  // The button under a picture that lets clicks through, and a text with an action beside it.
  Build(ButtonObj("Mine", "Action=nextslide\n") +
        Obj("I", "ImageName=TextWithSize:1920:1080:I\nFitMode=None\nTranspForClick=1\n", "Image") +
        Obj("T", "Text=Hi\nAction=prevslide\n" + Key(0, "Position=30,30\nScaleX=10\nScaleY=10\n"), "Text"));
  TVykButton* B = Button();
  TVykText* C = Caption();
  auto* T = Named<TVykText>("T");
  ASSERT_TRUE(B && C && T);
  const TFloatPoint P = CentreOf(B), Q = CentreOf(T);
  TVykActionInfo Action;
  auto Event = [&](int32_t Kind, TFloatPoint At, TShiftState Shift = 0, int32_t Btn = 1) {
    return ObjectTreeMouseEvent(Tree.Slide.Get(), Shift, At.X, At.Y, Btn, Kind, Action, true);
  };
  const TVykActionInfo Next = ActionFromCommand(u"nextslide");
  const struct {
    const char* Step;
    int32_t Kind;
    TFloatPoint At;
    TShiftState Shift;
    TVykObject* Hit;
    uint8_t ButtonState, TextState;
    bool Pressed;
    int32_t ActionType;
  } Steps[] = {
      {"hover", omeMove, P, 0, B, bsHover, 0, false, vatNone},
      {"moved over with the left button held", omeMove, P, ssLeft, B, bsPressed, 0, false, vatNone},
      {"press", omePress, P, ssLeft, B, bsPressed, 0, true, vatNone},
      {"release hands the action over", omeRelease, P, 0, B, bsHover, 0, false, Next.Type},
      {"the text with an action", omeMove, Q, 0, T, bsNormal, bsHover, false, vatNone},
      {"a modifier tests nothing", omeMove, P, ssLeft | 1, nullptr, bsNormal, 0, false, vatNone},
  };
  for (const auto& S : Steps) {
    SCOPED_TRACE(S.Step);
    EXPECT_EQ(Event(S.Kind, S.At, S.Shift), S.Hit);
    EXPECT_EQ(B->ButtonState, S.ButtonState);
    EXPECT_EQ(C->MouseState, S.ButtonState);
    EXPECT_EQ(T->MouseState, S.TextState);
    EXPECT_EQ(B->Pressed, S.Pressed);
    EXPECT_EQ(Action.Type, S.ActionType);
  }
  // A button without an action takes no look; a press and release still click it.
  Build(ButtonObj("Mine"));
  EXPECT_EQ(Event(omeMove, CentreOf(Button())), Button());
  EXPECT_EQ(Button()->ButtonState, bsNormal);
}

using TButtonDraw = TButtonTestBase<scenegl_support::TDrawerGLFixture>;

// With neither its set nor "Aqua" a button makes no image (no "Image not found" card with
// the name of a generated image): its caption is drawn alone.
TEST_F(TButtonDraw, WithoutAnySetTheCaptionIsDrawnAlone) {
  OpenDrawer(160, 90);
  std::filesystem::remove_all(Sets() + "/Aqua");
  Tree.Slide = nullptr;
  Tree.Build(ButtonObj("Gone", Key(0, "ScaleX=80\nScaleY=80\n"), "Go"), {6000, 0, 0}, 160, 90);
  Screen->Clear(0, true);
  Tree.Slide->SetTime(100, true);
  ASSERT_TRUE(Drawer->DrawItem(Tree.Slide.Get(), Full));
  const scenegl_support::TImage Pixels = ImageOf(*Frame());
  objects_fixtures::WritePngIfAsked(Pixels, "button_no_set");
  EXPECT_EQ(Button()->Image, nullptr);
  EXPECT_TRUE(Button()->NoButtonSet);
  int White = 0, Other = 0;
  for (uint32_t P : Pixels.Px) {
    const int R = (P >> 16) & 255, G = (P >> 8) & 255, B = P & 255;
    if (R > 200 && G > 200 && B > 200) ++White;
    else if (std::abs(R - G) > 40 || std::abs(G - B) > 40) ++Other;
  }
  EXPECT_GT(White, 100) << "the caption";
  EXPECT_EQ(Other, 0) << "no card, no button image";
  EXPECT_FALSE(Log->Has(u"Image not found"));
}

TEST_F(TButtonDraw, OpacityOfTheButtonAndOfItsCaption) {
  OpenDrawer(160, 90);
  // The red normal image filling the slide's height, at BtnOpacity 50 and, second, with the
  // button itself at opacity 50 too.
  const struct {
    const char* Lines;
    int Red;
  } Cases[] = {{"BtnOpacity=50\n", 128}, {"BtnOpacity=50\n" "object K:KeyPoint\nTime=0\nOpacity=50\nend\n", 64}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Lines);
    Tree.Slide = nullptr;
    Tree.Build(ButtonObj("Mine", C.Lines, " "), {6000, 0, 0}, 160, 90);
    Screen->Clear(0, true);
    Tree.Slide->SetTime(100, true);
    ASSERT_TRUE(Drawer->DrawItem(Tree.Slide.Get(), Full));
    const scenegl_support::TImage Pixels = ImageOf(*Frame());
    const uint32_t Mid = Pixels.At(80, 45);
    EXPECT_NEAR(static_cast<int>((Mid >> 16) & 255), C.Red, 6);
    EXPECT_LE(static_cast<int>((Mid >> 8) & 255), 6);
    TVykButton* B = Button();
    EXPECT_FLOAT_EQ(B->GetContentOpacity(), B->GetOpacity() * 0.5f);
    // The caption at its own opacity times the button's.
    EXPECT_FLOAT_EQ(Caption()->GetContentOpacity(), Caption()->GetOpacity() * B->GetOpacity() / 100);
    objects_fixtures::WritePngIfAsked(Pixels, "button_opacity" + std::to_string(C.Red));
  }
}

}  // namespace button_test
