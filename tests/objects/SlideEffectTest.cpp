// Effect-slide transitions: the hook the transition factory asks (a cross-fade without a
// node; else the effect slide made by a producer of its own on the slide's source and host),
// the filter's progress and backgrounds, the binding of the two slide buffers to the buffer
// images, and whole transition frames drawn on the headless GL device.
#include <gtest/gtest.h>

#include <string>

#include "foundation/Assert.h"
#include "objects/EffectSlideTemplates.h"
#include "objects/DrawingPng.h"
#include "objects/ObjectFactory.h"
#include "objects/ObjectFixtures.h"
#include "objects/ProducerFixture.h"
#include "objects/VykBox.h"
#include "objects/VykImage.h"
#include "objects/VykSlide.h"
#include "objects/VykSlideEffect.h"
#include "scene/Drawer3D.h"
#include "scene/Effecter3D.h"
#include "scene/RenderTargetPool.h"
#include "scene/transitions/SlideFilters.h"
#include "scene/transitions/TransitionFactory.h"
#include "show/VykEffect.h"
#include "show/VykFilter.h"
#include "support/scene/DrawerGLFixture.h"

namespace slideeffect_test {

using objects_fixtures::Obj;
using producer_fixtures::TProducerShow;

// A subclass of the image kind: binding passes it over.
class TOtherImage : public TVykImage {};

// Boxes that count how many of them were destroyed: a slide freed takes its boxes with it.
int WatchedBoxesGone = 0;
class TWatchedBox : public TVykBox {
 public:
  ~TWatchedBox() override { ++WatchedBoxesGone; }
};

// Makes a TOtherImage for objects named "Sub" and a TWatchedBox for those named "Watched";
// everything else through the factory found.
TObjectFactoryFunc OtherImageNext = nullptr;
TRef<TVykObject> OtherImageFactory(TVykObjectType Kind, TVykObject* Parent, TVykObjectProps* Props) {
  if (Props && Props->Name.View() == "Sub") return TVykObject::Create<TOtherImage>(Parent, Props);
  if (Props && Props->Name.View() == "Watched") return TVykObject::Create<TWatchedBox>(Parent, Props);
  return OtherImageNext ? OtherImageNext(Kind, Parent, Props) : nullptr;
}

// A 64 x 64 show of two slides (red and blue backgrounds) with Body1 and Body2 in their root
// containers, and the effect section "effect_x" with EffectLines.
std::string EffectShow(const std::string& EffectLines, const std::string& Body1 = "", const std::string& Body2 = "") {
  return "[Main]\nopt_scr_width=64\nopt_scr_height=64\n[Times]\nopt_slidescount=2\nopt_synchpos1=4000\n"
         "opt_synchpos2=8000\n[Slide1]\nbstyle=1\nbcolor=16711680\nobject Container:Root\nGUID={r1}\n" +
         Body1 + "end\n[Slide2]\nbstyle=1\nbcolor=255\nobject Container:Root\nGUID={r2}\n" + Body2 +
         "end\n[effect_x]\nopt_scr_width=64\nopt_scr_height=64\nCustomEffTime=3000\n" + EffectLines;
}

// A white or green box over the left or right half of a 64 x 64 slide.
std::string HalfBox(const std::string& Name, bool Left, const std::string& Colour, const std::string& Type = "Box") {
  return Obj(Name, "Size=32,64\nFitMode=None\nColor1=" + Colour + "\n" +
                       objects_fixtures::Key(0, std::string("Position=") + (Left ? "-50" : "50") + ",0\n"),
             Type);
}

class TSlideEffect : public scenegl_support::TDrawerGLFixture {
 protected:
  void SetUp() override {
    OpenDrawer(64, 64);
    OtherImageNext = ObjectFactoryHook;
    ObjectFactoryHook = &OtherImageFactory;
  }
  void TearDown() override {
    Filter = nullptr;
    Out = In = nullptr;
    Show.reset();
    ObjectFactoryHook = OtherImageNext;
    TDrawerGLFixture::TearDown();
  }
  // The show of EffectShow, its two slides laid out, and the effect section (with the two
  // buffer images when Buffers is set).
  void Make(const std::string& Text, bool Buffers = false) {
    Show = std::make_unique<TProducerShow>(Text, TPoint{64, 64});
    Section = Show->Source->Project()->FindSection(u"effect_x");
    if (Buffers) PrepareEffectSlideSection(Section);
    Out = Show->Producer->Produce(0)->Slide;
    In = Show->Producer->Produce(1)->Slide;
    Out->SetTime(100, true);
    In->SetTime(4100, true);
  }
  // The effect filter the installed hook makes for the incoming slide.
  TRealSlideFilter* MakeFilter() {
    TRef<TDrawFilter> F = SlideEffectFilterHook(In.Get(), Section, 2);
    Filter = ShareRef(dynamic_cast<TRealSlideFilter*>(F.Get()));
    return Filter.Get();
  }
  // One frame of the transition at Time seconds (of 2): the frame read back. The incoming slide
  // keeps its transition afterwards when KeepTransition is set, as a show's slide does.
  scenegl_support::TImage Frame(double Time, const std::string& Png, bool KeepTransition = false) {
    TRef<TVykFilter> Hold = MakeRef<TVykFilter>();
    Hold->Effect = TVykEffect::Create(vtkCustom);
    Hold->Effect->CustomNode = ShareRef(Section);
    Hold->Duration = 2;
    Hold->Time = Time;
    In->Transition = Hold;
    Screen->Clear(0xFF000000u, true);
    TRef<TTransitionRoot> Root = MakeRef<TTransitionRoot>();
    Root->Test = this;
    EXPECT_TRUE(Drawer->DrawItem(Root.Get(), Full));
    scenegl_support::TImage F = ImageOf(*TSceneGLFixture::Frame());
    objects_fixtures::WritePngIfAsked(F, Png);
    Filter = ShareRef(dynamic_cast<TRealSlideFilter*>(Hold->Filter.Get()));
    if (!KeepTransition) In->Transition = nullptr;
    return F;
  }
  // Draws the transition from Out to In.
  struct TTransitionRoot : TDrawItem {
    void Draw(T3DDrawer* D) override {
      D->DrawTransition(Test->Out.Get(), Test->In.Get(), Test->In->Transition.Get(), Test->Full, {64, 64});
    }
    TSlideEffect* Test = nullptr;
  };
  static uint32_t Rgb(const scenegl_support::TImage& F, int32_t X, int32_t Y) { return F.At(X, Y) & 0xFFFFFF; }
  static void ExpectNear(uint32_t Got, uint32_t Want, int Tolerance = 6) {
    EXPECT_LE(MaxDifference({1, 1, {Got}}, {1, 1, {Want}}), Tolerance) << std::hex << Got << " for " << Want;
  }

  std::unique_ptr<TProducerShow> Show;
  TIniSection* Section = nullptr;
  TRef<TVykSlide> Out, In;
  TRef<TRealSlideFilter> Filter;
};

TEST_F(TSlideEffect, HookMakesTheEffectSlideWithAProducerOfItsOwn) {
  Make(EffectShow("opt_scr_width=800\nopt_scr_height=600\nTransparentBg=1\nCustomEffBg=2\n"), true);
  ASSERT_EQ(SlideEffectFilterHook, &CreateSlideEffectFilter);
  // Without a node: the cross-fade.
  EXPECT_NE(dynamic_cast<TAlphaFilter*>(SlideEffectFilterHook(In.Get(), nullptr, 2).Get()), nullptr);
  // Not a slide, or a slide without a producer: programming errors.
  TRef<TVykSlide> Lone = TVykSlide::Create(Show->Producer->Host, 0, nullptr);
  struct TPlainItem : TDrawItem {
    void Draw(T3DDrawer*) override {}
  };
  TRef<TPlainItem> Plain = MakeRef<TPlainItem>();
  EXPECT_THROW(SlideEffectFilterHook(Plain.Get(), Section, 2), EAssertionFailed);
  EXPECT_THROW(SlideEffectFilterHook(Lone.Get(), Section, 2), EAssertionFailed);
  Lone->Dispose();

  TRealSlideFilter* F = MakeFilter();
  ASSERT_NE(F, nullptr);
  EXPECT_TRUE(F->CaptureFirstLayers);
  EXPECT_EQ(F->CustomEffBg, 2);
  TVykSlide* S = F->Slide();
  ASSERT_NE(S, nullptr);
  EXPECT_TRUE(S->EffectSlide);
  EXPECT_EQ(S->End, 3000);
  EXPECT_EQ(S->Producer, F->Producer.Get());
  // The producer shares the slide's source and host and owns neither.
  EXPECT_EQ(F->Producer->Source, Show->Source.Get());
  EXPECT_EQ(F->Producer->Host, Show->Producer->Host);
  EXPECT_FALSE(F->Producer->OwnsHost);
  EXPECT_FALSE(F->Producer->OwnsSource);
  // The effect's design size is the producer's; the host keeps the show's.
  EXPECT_EQ(F->Producer->DesignSize.X, 800);
  EXPECT_EQ(F->Producer->DesignSize.Y, 600);
  EXPECT_EQ(Show->Producer->Host->DesignSize.X, 64);
  // The view: the slide's size at its scale.
  EXPECT_EQ(F->Producer->ViewSize.X, 64);
  EXPECT_EQ(F->Producer->ViewSize.Y, 64);
  EXPECT_EQ(F->Producer->Cover, Show->Producer->Cover);

  // "CustomEffTime" 3000 at progress 0.5: the effect slide at 1500 ms.
  F->SetProgress(0.5f);
  EXPECT_EQ(S->SlideTime, 1500);
  EXPECT_EQ(F->Progress, 0.5f);
  // The buffer images ask for the effect slide's buffers.
  ASSERT_EQ(S->ChildCount(), 2);
  for (int I = 0; I < 2; ++I) {
    auto* Image = dynamic_cast<TVykImage*>(S->GetChild(I));
    ASSERT_NE(Image, nullptr);
    EXPECT_EQ(Image->ReplaceWithEffectBuffer, 2 - I);
    EXPECT_EQ(Image->RequestName().rfind(u"SlideEffectBuffer:", 0), 0u);
  }
  // The effect slide's objects are laid out for the effect's design size, not the show's: one
  // design pixel is the slide's size over 800 x 600 (a 4:3 slide in the 64 x 64 view). A buffer
  // is the slide's size already: at its own size too it covers the slide, unscaled.
  EXPECT_EQ(S->DesignSize.X, 800);
  EXPECT_EQ(S->DesignSize.Y, 600);
  EXPECT_FLOAT_EQ(S->DesignScale().X, S->Size.X / 800);
  EXPECT_FLOAT_EQ(S->DesignScale().Y, S->Size.Y / 600);
  auto* Incoming = dynamic_cast<TVykImage*>(S->GetChild(0));
  Incoming->FitMode = 0;
  Incoming->UpdateLayout(false);
  TFloatPoint Q[4];
  Incoming->GetScreenCorners(Q, 3, 0);
  EXPECT_NEAR(Q[0].X, 0, 1e-3);
  EXPECT_NEAR(Q[0].Y, 0, 1e-3);
  EXPECT_NEAR(Q[2].X, S->Size.X, 1e-3);
  EXPECT_NEAR(Q[2].Y, S->Size.Y, 1e-3);
}

TEST_F(TSlideEffect, BackgroundsFromTheSlidesByCustomEffBg) {
  const std::string Boxes = HalfBox("A", true, "#00FF00");
  const struct {
    int Mode;
    TFColor First;
    bool Second;
    size_t Objects1, Objects2;
  } Cases[] = {
      {0, {0, 0, 0}, false, 0, 0},
      {1, {0, 0, 255}, false, 1, 0},  // the outgoing slide's (blue, green, red)
      {2, {255, 0, 0}, false, 0, 0},
      {3, {0, 0, 255}, true, 1, 0},
      {7, {0, 0, 0}, false, 0, 0},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Mode);
    Make(EffectShow("CustomEffBg=" + std::to_string(C.Mode) + "\n", Boxes));
    TRealSlideFilter* F = MakeFilter();
    F->SetProgress(0.25f);
    F->SetSlides(Out.Get(), In.Get());
    TVykSlide* S = F->Slide();
    EXPECT_EQ(S->Background.Color1, C.First);
    EXPECT_EQ(S->BgObjects1.size(), C.Objects1);
    EXPECT_EQ(S->BgObjects2.size(), C.Objects2);
    if (C.Objects1) {
      EXPECT_EQ(S->BgObjects1[0].FromSlide.Get(), Out.Get());
    }
    if (C.Second) {
      EXPECT_EQ(S->SecondBackground.Color1, (TFColor{255, 0, 0}));
      EXPECT_EQ(S->SecondProgress, 0.25f);
    }
    // The lists are let go after the frame: the slides do not hold themselves.
    F->UnbindSlideBuffers();
    EXPECT_TRUE(S->BgObjects1.empty());
  }
}

TEST_F(TSlideEffect, BindingAttachesTheBuffersToPlainImagesOnly) {
  // The two buffer images and a subclass of the image kind that asks for buffer 1 too.
  Make(EffectShow("object Container:Root\n" + Obj("Sub", "ReplaceWithEffectBuffer=1\n", "Image") + "end\n"), true);
  TRealSlideFilter* F = MakeFilter();
  F->SetProgress(0);
  TVykSlide* S = F->Slide();
  ASSERT_EQ(S->ChildCount(), 3);
  Drawer->Effecter->AcquireTargets(true);
  TRenderTargetTexture* Targets[2] = {Drawer->Effecter->GetTarget(0), Drawer->Effecter->GetTarget(1)};
  const int32_t Counts[2] = {Targets[0]->RefCount(), Targets[1]->RefCount()};
  F->BindSlideBuffers(Drawer->Effecter.Get());
  for (int32_t I = 0; I < S->ChildCount(); ++I) {
    auto* Image = dynamic_cast<TVykImage*>(S->GetChild(I));
    ASSERT_NE(Image, nullptr);
    ASSERT_NE(Image->Image, nullptr) << I;
    TList* L = Image->Image->GetAttachedList();
    if (dynamic_cast<TOtherImage*>(Image)) {
      EXPECT_EQ(L->Count(), 0);
      continue;
    }
    ASSERT_EQ(L->Count(), 1);
    EXPECT_EQ(L->Get(0), Targets[Image->ReplaceWithEffectBuffer - 1]);
  }
  F->UnbindSlideBuffers();
  for (int32_t I = 0; I < S->ChildCount(); ++I)
    EXPECT_EQ(static_cast<TVykImage*>(S->GetChild(I))->Image->GetAttachedList()->Count(), 0);
  // The targets stay the effecter's.
  EXPECT_EQ(Targets[0]->RefCount(), Counts[0]);
  EXPECT_EQ(Targets[1]->RefCount(), Counts[1]);
  Drawer->Effecter->ReleaseTargets();
}

TEST_F(TSlideEffect, PreloadingTheSlideMakesAndPreloadsItsFilter) {
  Make(EffectShow(""), true);
  TRef<TVykFilter> Hold = MakeRef<TVykFilter>();
  Hold->Effect = TVykEffect::Create(vtkCustom);
  Hold->Effect->CustomNode = ShareRef(Section);
  Hold->Duration = 2;
  In->Transition = Hold;
  In->PreloadedDrawer = nullptr;
  In->Preload(Drawer.Get());
  auto* F = dynamic_cast<TRealSlideFilter*>(Hold->Filter.Get());
  ASSERT_NE(F, nullptr);
  // The effect slide was preloaded with the drawer the incoming slide was preloaded for.
  EXPECT_EQ(F->Slide()->PreloadedDrawer, Drawer.Get());
  In->Transition = nullptr;
}

TEST_F(TSlideEffect, TransitionFrames) {
  // The outgoing slide (red): a green box on the left, a splitter, a white box on the right;
  // the incoming slide (blue) has no objects.
  const std::string Body1 = HalfBox("A", true, "#00FF00") + HalfBox("Split", true, "#000000", "Splitter") +
                            HalfBox("B", false, "#FFFFFF");
  const struct {
    const char* Name;
    std::string Effect, Body;
    bool Buffers;
    double Time;
    // RGB at the left and right of the top row and of the bottom row.
    uint32_t TopLeft, TopRight, BottomLeft, BottomRight;
  } Cases[] = {
      // Buffer 1 (the outgoing slide, drawn on top) has moved down by half the slide at half
      // time; buffer 2 (the incoming slide) shows above it.
      {"effect_half", "", Body1, true, 1.0, 0x0000FF, 0x0000FF, 0x00FF00, 0xFFFFFF},
      // With TransparentBg the outgoing buffer holds only the objects after the splitter; the
      // effect slide's own background (black) shows where neither buffer has anything.
      {"effect_transparent", "TransparentBg=1\n", Body1, true, 0.0, 0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF},
      // No images: the incoming background at alpha 255 - trunc(0.75 x 255) = 64 over the
      // outgoing one at a quarter,
      {"effect_backgrounds", "CustomEffBg=3\n", "", false, 0.5, 0xBF0040, 0xBF0040, 0xBF0040, 0xBF0040},
      // and over the outgoing slide's objects, which come with its background.
      {"effect_background_objects", "CustomEffBg=3\n", Body1, false, 0.5, 0x00BF40, 0xBFBFFF, 0x00BF40, 0xBFBFFF},
      // CustomEffBg 2: the incoming slide's background alone.
      {"effect_incoming_background", "CustomEffBg=2\n", Body1, false, 0.5, 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Make(EffectShow(C.Effect, C.Body), C.Buffers);
    const scenegl_support::TImage F = Frame(C.Time, C.Name);
    ExpectNear(Rgb(F, 8, 4), C.TopLeft);
    ExpectNear(Rgb(F, 56, 4), C.TopRight);
    ExpectNear(Rgb(F, 8, 60), C.BottomLeft);
    ExpectNear(Rgb(F, 56, 60), C.BottomRight);
    ASSERT_NE(Filter, nullptr);
    EXPECT_TRUE(Filter->Slide()->BgObjects1.empty());
    EXPECT_EQ(Filter->Incoming, In.Get());
  }
}

TEST_F(TSlideEffect, SlidesAreFreedWithTheirTransition) {
  // The incoming slide holds its transition, the filter and the effect slide, whose background
  // lists take the slides' objects (and the slides) while a frame is drawn: once everything
  // else lets go, both slides and their objects are freed all the same.
  for (const int Mode : {1, 2, 3}) {
    SCOPED_TRACE(Mode);
    Make(EffectShow("CustomEffBg=" + std::to_string(Mode) + "\n", HalfBox("Watched", true, "#00FF00"),
                    HalfBox("Watched", false, "#FFFFFF")));
    ASSERT_NE(dynamic_cast<TWatchedBox*>(In->GetChild(0)), nullptr);
    WatchedBoxesGone = 0;
    Frame(0.5, "effect_freed_" + std::to_string(Mode), true);
    ASSERT_NE(Filter, nullptr);
    EXPECT_EQ(WatchedBoxesGone, 0);
    Filter = nullptr;
    Out = In = nullptr;
    Show.reset();
    EXPECT_EQ(WatchedBoxesGone, 2);
  }
}

}  // namespace slideeffect_test
