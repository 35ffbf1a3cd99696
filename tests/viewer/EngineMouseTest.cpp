// The engine's mouse: view points mapped into slide pixels (never out of range), which slide
// entries take part at the shared time, the hot object's class, a click's action, the hover
// tested again after a press and taken away by a dialog that opens over the object.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "appframe/FakeClock.h"
#include "objects/VykButton.h"
#include "text/freetype/FontFixture.h"
#include "viewer/EngineFixture.h"
#include "viewer/OverlayFixture.h"

namespace engine_mouse_test {

using engine_fixtures::EngineObj;
using engine_fixtures::EngineShow;
using engine_fixtures::TEngineTest;

TEST(EngineMouseMap, ViewPointsIntoSlidePixels) {
  struct TCase {
    const char* Name;
    int32_t X, Y, ViewW, ViewH, SlideW, SlideH;
    bool Hits;
    int32_t SX, SY;
  };
  const std::vector<TCase> Cases = {
      {"centre", 800, 500, 1600, 1000, 1920, 1080, true, 960, 540},
      {"top of the slide area", 0, 50, 1600, 1000, 1920, 1080, true, 0, 0},
      {"in the bar above the slide", 0, 0, 1600, 1000, 1920, 1080, true, 0, -60},
      {"the form's no-pointer point", 2147483647, 2147483647, 1600, 1000, 1920, 1080, false, 0, 0},
      {"far to the other side", -2147483647 - 1, -2147483647 - 1, 16, 10, 1920, 1080, false, 0, 0},
      {"a minimised window", 10, 10, 0, 1000, 1920, 1080, false, 0, 0},
      {"no view height", 10, 10, 1600, 0, 1920, 1080, false, 0, 0},
      {"an empty slide", 10, 10, 1600, 1000, 0, 1080, false, 0, 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    int32_t SX = -1, SY = -1;
    EXPECT_EQ(TVykEngine::MapViewPoint(C.X, C.Y, C.ViewW, C.ViewH, C.SlideW, C.SlideH, SX, SY), C.Hits);
    if (C.Hits) {
      EXPECT_EQ(SX, C.SX);
      EXPECT_EQ(SY, C.SY);
    }
  }
}

class EngineMouse : public TEngineTest {
 public:
  // The first slide (0 .. 4000, visible until 5000) has a button over its centre that goes to
  // the next slide; the second an action-less box. The button has no theme: it takes the size
  // of the missing picture's placeholder, which shows its name in the test fonts once they are
  // started. They are started here so that its size (and so its hit area, which then spans the
  // slide's width) is the same whichever tests ran before in the process.
  void SetUp() override {
    fontfix::StartFonts();
    TEngineTest::SetUp();
    const std::string Button = EngineObj("B", "Button", "Size=400,400\nFitMode=None\nAction=nextslide\n");
    const std::string Box = EngineObj("X", "Box", "Size=400,400\nFitMode=None\n");
    Open(EngineShow({{4000, "", Button}, {8000, "", Box}, {12000}}));
    Deliver({-1, 0, 1});
    Step();  // lays the slides out at the shared time
    ASSERT_EQ(Engine->Slides->Count(), 3);
  }
  void Move(int32_t X, int32_t Y, uint8_t Action = 0) { Engine->MouseEvent({0, X, Y, Action ? 1 : 0, Action}, {}); }
};

TEST_F(EngineMouse, EntriesTakePartFromAfterTheirStartToTheirVisibleEnd) {
  struct TCase {
    double Time;
    std::u16string Hot;
  };
  // t = 0 counts as 0.1, after the first slide's start.
  const std::vector<TCase> Cases = {{0, u"TVykButton"}, {2000, u"TVykButton"}, {5000, u"TVykButton"},
                                    {5001, u""}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Time);
    Loader()->SetTime(C.Time);
    Move(960, 540);
    EXPECT_EQ(Engine->HotObjectClass, C.Hot);
    EXPECT_EQ(Engine->HotObject, !C.Hot.empty());
    EXPECT_EQ(Engine->HasHotObject(), !C.Hot.empty());
  }
}

TEST_F(EngineMouse, PausedTheLookThePointerGivesAnObjectAsksForAFrame) {
  // A paused engine steps only when asked: the button's hover look must bring a repaint,
  // a pointer that changes nothing must not.
  ASSERT_TRUE(Engine->Paused);
  Loader()->SetTime(1000);
  // As after a frame: what the slides show is drawn.
  auto Drawn = [this] {
    for (int32_t I = 0; I < Engine->Slides->Count(); ++I)
      if (TDrawContainer* E = Engine->Slides->Get(I); E && E->Slide) E->Slide->CommitState(true);
    Events.Repaints = 0;
  };
  struct TCase {
    const char* Name;
    int32_t X, Y;
    int32_t Repaints;
  };
  // The button spans the slide's width: the form's "no pointer" point is off it.
  constexpr int32_t Off = 2147483647;
  const TCase Cases[] = {
      {"off the button", Off, Off, 0},
      {"onto the button", 960, 540, 1},
      {"off it again", Off, Off, 1},
      {"still off it", Off, Off, 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Drawn();
    Move(C.X, C.Y);
    EXPECT_EQ(Events.Repaints, C.Repaints);
    EXPECT_EQ(Engine->HasHotObject(), C.X != Off);
  }
}

TEST_F(EngineMouse, APressAndAReleaseRunTheObjectsActionAndFarPointsHitNothing) {
  // A box with the action in the middle of the first slide.
  Open(EngineShow({{4000, "", EngineObj("X", "Box", "Size=400,400\nFitMode=None\nAction=nextslide\n")}, {8000}, {12000}}));
  Deliver({-1, 0, 1});
  Step();
  Loader()->SetTime(1000);
  // A smaller view: 1600 x 1000 shows the slide at 1600 x 900 from y = 50.
  Engine->DrawController->SetViewRect({0, 0, 1600, 1000});
  Move(800, 500);
  EXPECT_EQ(Engine->HotObjectClass, u"TVykBox");
  Move(100, 500);
  EXPECT_EQ(Engine->HotObjectClass, u"");

  // The press is stored and tested again with the button cleared: the hover stays.
  Move(800, 500, 1);
  EXPECT_EQ(Engine->Mouse.Button, 0);
  EXPECT_EQ(Engine->Mouse.Action, 0);
  EXPECT_EQ(Engine->HotObjectClass, u"TVykBox");
  App->ProcessAll();
  EXPECT_TRUE(Events.OfCode(veAction).empty());
  Move(800, 500, 2);
  App->ProcessAll();
  ASSERT_EQ(Events.OfCode(veAction).size(), 1u);
  EXPECT_EQ(Events.OfCode(veAction)[0].Ints[0], vatNextSlide);

  // The form's "no pointer" point and a minimised view drop the hover and hit nothing.
  Move(800, 500);
  ASSERT_TRUE(Engine->HasHotObject());
  Move(2147483647, 2147483647);
  EXPECT_FALSE(Engine->HasHotObject());
  Move(800, 500);
  Engine->DrawController->SetViewRect({0, 0, 0, 0});
  Move(0, 0);
  EXPECT_FALSE(Engine->HasHotObject());
  // Not handled: the default action runs instead.
  Events.Clear();
  Engine->MouseEvent({0, 0, 0, 1, 1}, {vatPause, 0, u""});
  App->ProcessAll();
  ASSERT_EQ(Events.OfCode(veAction).size(), 1u);
  EXPECT_EQ(Events.OfCode(veAction)[0].Ints[0], vatPause);
}

TEST_F(EngineMouse, OverTheNavigationPanelTheHotClassIsThePanels) {
  // The grid bar at the bottom of the view, from the overlay tests' show.
  TFakeClock Clock;
  overlayfix::TOverlayWorld World;
  Engine->Overlay = World.Make("opt_fcp=1\nopt_cp=Bottom\nopt_nav_inifile=" + overlayfix::GridSkin + "\n");
  ASSERT_NE(Engine->Overlay->NavPanel, nullptr);
  const TRect Bar = Engine->Overlay->BarRect;
  ASSERT_GT(Bar.Right, Bar.Left);
  Move(10, 10);
  Move((Bar.Left + Bar.Right) / 2, (Bar.Top + Bar.Bottom) / 2);
  EXPECT_EQ(Engine->Overlay->NavPanelState(), 2);
  EXPECT_EQ(Engine->HotObjectClass, u"NavPanel");
  EXPECT_FALSE(Engine->HotObject) << "no object of a slide";
  EXPECT_TRUE(Engine->OverlayIsAnimating());
  // Over the slide's button again.
  Move(960, 540);
  EXPECT_EQ(Engine->HotObjectClass, u"TVykButton");
  Engine->Overlay = nullptr;
}

// The pointer goes from a slide's button onto a dialog that opened over it: the dialog takes
// the move, and the button loses its hover look all the same (nothing else would tell it the
// pointer left). A click on the dialog neither presses nor hovers it.
TEST_F(EngineMouse, ADialogOverAHoveredButtonTakesItsHoverAway) {
  TFakeClock Clock;
  overlayfix::TOverlayWorld World;
  Engine->Overlay = World.Make("");
  Loader()->SetTime(1000);
  // The first slide's button, found by its class in the tree of the entry that shows it.
  const std::function<TVykButton*(TVykObject*)> Find = [&Find](TVykObject* O) -> TVykButton* {
    if (auto* B = dynamic_cast<TVykButton*>(O)) return B;
    for (int32_t C = 0; C < O->ChildCount(); ++C)
      if (TVykButton* B = Find(O->GetChild(C))) return B;
    return nullptr;
  };
  TVykButton* Button = nullptr;
  for (int32_t I = 0; I < Engine->Slides->Count() && !Button; ++I)
    if (TDrawContainer* E = Engine->Slides->Get(I); E && E->Slide && E->Begin <= 1000 && 1000 <= E->End)
      Button = Find(E->Slide.Get());
  ASSERT_NE(Button, nullptr);
  Move(960, 540);
  ASSERT_EQ(Button->ButtonState, bsHover);
  // Dialog "B" does not pause the show; its box lies over the middle of the view.
  Engine->Overlay->ShowDialog(World.Dialog(u"B"));
  Move(961, 541);
  EXPECT_EQ(Engine->HotObjectClass, u"") << "the dialog's box has no action";
  EXPECT_EQ(Button->ButtonState, bsNormal) << "the button under the dialog keeps its hover";
  Move(961, 541, 1);
  Move(961, 541, 2);
  App->ProcessAll();
  EXPECT_EQ(Button->ButtonState, bsNormal);
  EXPECT_TRUE(Events.OfCode(veAction).empty()) << "the click was the dialog's";
  Engine->Overlay = nullptr;
}

}  // namespace engine_mouse_test
