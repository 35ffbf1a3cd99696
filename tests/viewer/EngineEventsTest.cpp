// The engine's events, requests, hand-over of slide sets, mailbox and actions, over a scripted
// loader and a recording music player: which events reach which of the viewer's callbacks,
// how seeks and pause changes apply, which sets the engine takes while paused or playing, and
// where each kind of action goes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appframe/Screen.h"
#include "objects/VykDialog.h"
#include "support/AssertText.h"
#include "viewer/EngineFixture.h"
#include "viewer/ThirdSlide.h"

namespace engine_events_test {

using engine_fixtures::EngineShow;
using engine_fixtures::TEngineTest;
using engine_fixtures::TFakeLoader;
using engine_fixtures::TSlideDef;

// Three slides of 4 s each.
const std::string ThreeSlides = EngineShow({{4000}, {8000}, {12000}});

using EngineEvents = TEngineTest;

TEST_F(EngineEvents, ReportsReachTheirCallbacksAndAnOlderOpenNumberIsDropped) {
  Open(ThreeSlides);
  Step();
  ASSERT_EQ(Events.Positions.size(), 1u);
  EXPECT_EQ(Events.Positions[0], (std::vector<int64_t>{0, 12000, 0}));
  // A step after a seek reports the new position under the seek's open number.
  Events.Clear();
  Engine->SetPosition(3000);
  Step();
  ASSERT_EQ(Events.Positions.size(), 1u);
  EXPECT_EQ(Events.Positions[0][0], 3000);
  // The same report is queued again (a seek to 5000), and a second seek issues a newer open
  // number before it is handled: the queued report is stale and never shows.
  Events.Clear();
  Engine->SetPosition(5000);
  Engine->Paint(false);
  Engine->SetPosition(6000);
  App->ProcessAll();
  EXPECT_TRUE(Events.Positions.empty()) << "the report made before the second seek never shows";
  Step();
  ASSERT_EQ(Events.Positions.size(), 1u);
  EXPECT_EQ(Events.Positions[0][0], 6000);
  EXPECT_TRUE(Events.OfCode(vePosition).empty()) << "position reports go to OnPosition only";

  // Event 1 reaches both callbacks; event 12 carries its text only when there is one.
  Events.Clear();
  Engine->PostEvent(veFirstFrame, nullptr, -1, nullptr, false);
  Engine->PostAction({vatRunApp, 0, u"x.sh"});
  Engine->PostAction({vatNextSlide, 0, u""});
  App->ProcessAll();
  EXPECT_EQ(Events.FirstFrames, 1);
  ASSERT_EQ(Events.Events.size(), 3u);
  EXPECT_EQ(Events.Events[0].Code, veFirstFrame);
  EXPECT_EQ(Events.Events[1].Ints, (std::vector<int64_t>{vatRunApp, 0}));
  EXPECT_TRUE(Events.Events[1].HasText);
  EXPECT_EQ(Events.Events[1].Text, u"x.sh");
  EXPECT_EQ(Events.Events[2].Ints, (std::vector<int64_t>{vatNextSlide, 0}));
  EXPECT_FALSE(Events.Events[2].HasData);
}

TEST_F(EngineEvents, TheShowsWindowSizeAndMode) {
  const TPoint Primary = GetScreen()->PrimaryScreenSize();
  struct TCase {
    const char* Main;
    std::vector<int64_t> Ints;
  };
  const std::vector<TCase> Cases = {
      // In full screen, with the window to leave it to.
      {"opt_scr_full=1\nopt_scr_width=800\nopt_scr_height=600\n", {Primary.X, Primary.Y, 0, 800, 600}},
      {"opt_scr_full=0\nopt_withoutborder=0\nopt_scr_width=800\nopt_scr_height=600\n", {800, 600, 1}},
      {"opt_scr_full=0\n", {1920, 1080, 2}},
      {"opt_scr_full=2\nopt_withoutborder=0\nopt_scr_width=640\nopt_scr_height=480\n", {640, 480, 2}},
      {"", {Primary.X, Primary.Y, 0, 1920, 1080}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Main);
    Events.Clear();
    Open(EngineShow({{4000}}, C.Main));
    const auto Modes = Events.OfCode(veScreenMode);
    ASSERT_EQ(Modes.size(), 1u);
    EXPECT_EQ(Modes[0].Ints, C.Ints);
  }
}

TEST_F(EngineEvents, SeeksApplyAtOnceAndCarryThePauseState) {
  Open(ThreeSlides);
  // Two seeks in a row: each applies at once, the second wins.
  Engine->SetPosition(1000);
  EXPECT_EQ(Engine->Request, nullptr);
  EXPECT_EQ(Loader()->GetTime(), 1000);
  Engine->SetPosition(2000);
  EXPECT_EQ(Engine->Request, nullptr);
  EXPECT_EQ(Engine->HeldTime, 2000);
  EXPECT_EQ(Loader()->GetTime(), 2000);
  EXPECT_EQ(Engine->OpenNumber, 2);
  Engine->SetPosition(-5);
  EXPECT_EQ(Engine->OpenNumber, 2) << "a negative position is ignored";

  // A seek stops playing.
  Engine->SetPauseEvent(false);
  Deliver({-1, 0, 1});
  Step();
  ASSERT_TRUE(Engine->Active);
  Engine->SetPosition(2500);
  EXPECT_FALSE(Engine->Active);
  EXPECT_EQ(Music()->Playing.back(), false);
  EXPECT_FALSE(Engine->Paused) << "the pause state it carried";

  // A pause change made while a request waits travels with it.
  TRef<TOpenParams> R = MakeRef<TOpenParams>();
  R->OpenNumber = Engine->NextOpenNumber();
  R->Position = 3000;
  R->Paused = false;
  Engine->Request = R;
  Engine->SetPauseEvent(true);
  EXPECT_TRUE(R->Paused);
  EXPECT_FALSE(Engine->Paused);
  Engine->SetPauseEvent(false);
  EXPECT_FALSE(R->Paused);
  Engine->TogglePause();  // against the engine's own state
  EXPECT_TRUE(R->Paused);
  Step();
  EXPECT_EQ(Engine->Request, nullptr);
  EXPECT_TRUE(Engine->Paused);
  EXPECT_EQ(Engine->HeldTime, 3000);
  EXPECT_FALSE(Engine->IsPlaying());

  // The overlay's seek: the same time again does nothing until a mouse press.
  const int32_t Before = Engine->OpenCounter;
  Engine->SeekFromOverlay(4000.4);
  EXPECT_EQ(Engine->OpenCounter, Before + 1);
  EXPECT_EQ(Loader()->GetTime(), 4000);
  Engine->SeekFromOverlay(4000.4);
  EXPECT_EQ(Engine->OpenCounter, Before + 1);
  Engine->MouseEvent({0, 10, 10, 1, 1}, {});
  EXPECT_EQ(Engine->LastSeekTime, -1.0);
  Engine->SeekFromOverlay(4000.4);
  EXPECT_EQ(Engine->OpenCounter, Before + 2);
}

TEST_F(EngineEvents, SetsAreTakenByThePauseRuleAndOnlyFromTheCurrentLoader) {
  Open(ThreeSlides, 6000);
  ASSERT_TRUE(Engine->Paused);
  // Paused at 6000: a set that does not show it is dropped, one that does replaces the
  // entries and repaints.
  Deliver({-1, 0});
  EXPECT_EQ(Engine->Slides->Count(), 0);
  EXPECT_EQ(Events.Repaints, 0);
  Deliver({0, 1, 2});
  ASSERT_EQ(Engine->Slides->Count(), 3);
  EXPECT_EQ(Engine->Slides->Get(1)->Index, 1);
  EXPECT_EQ(Events.Repaints, 1);
  // While playing every set is taken, without a repaint.
  Engine->SetPauseEvent(false);
  Deliver({2});
  ASSERT_EQ(Engine->Slides->Count(), 1);
  EXPECT_EQ(Engine->Slides->Get(0)->Index, 2);
  EXPECT_EQ(Events.Repaints, 1);

  // A set of another loader (a replaced one) is dropped and released with its slides.
  TRef<TFakeLoader> Other =
      MakeRef<TFakeLoader>(ShareRef(Engine->Source.Get()).Detach(), Engine->DrawController.Get(),
                           TSlideCache::TProducedEvent(), 0);
  TRef<TSlidesCache> Stale = Other->MakeSet({0, 1});
  TRef<TDrawContainer> Kept = ShareRef(Stale->Get(0));
  Engine->OnSlidesReady(Stale.Get());
  EXPECT_EQ(Stale->Count(), 2) << "not taken";
  EXPECT_EQ(Engine->Slides->Get(0)->Index, 2);
  Stale = nullptr;
  EXPECT_EQ(Kept->RefCount(), 1) << "released with the set";
}

TEST_F(EngineEvents, MailboxRequests) {
  Open(EngineShow({{4000}}, "", 1000) +
       "[dialog_1_]\nhelp=1\nobject Container:Root\nGUID={help}\nend\n"
       "[dialog_quiz]\nDialogPause=0\nobject Container:Root\nGUID={quiz}\nend\n");
  // 13 without entries (and without a drawer) posts nothing.
  Engine->Mailbox()->Post(vmRenderImage, nullptr);
  Step();
  EXPECT_TRUE(Events.OfCode(veImage).empty());
  Deliver({-1, 0, 1});
  Engine->Mailbox()->Post(vmRenderImage, nullptr);
  Step();
  EXPECT_TRUE(Events.OfCode(veImage).empty()) << "no drawer, no image";

  // 16 shows the help dialog, 15 closes the top one.
  ASSERT_NE(Engine->Overlay, nullptr);
  Engine->Mailbox()->Post(vmShowHelp, nullptr);
  Step();
  ASSERT_NE(Engine->Overlay->LastDialog(), nullptr);
  EXPECT_EQ(Engine->Overlay->LastDialog()->Name, u"help");
  EXPECT_TRUE(Engine->HasDialog());
  Engine->Mailbox()->Post(vmCloseDialog, nullptr);
  Step();
  EXPECT_TRUE(Engine->Overlay->DialogClosing || !Engine->Overlay->LastDialog()) << "its close started";
  EXPECT_FALSE(Engine->HasDialog()) << "a closing dialog takes no more keys";
  // Any other code is an assertion.
  EXPECT_EQ(AssertTextOf([&] { Engine->HandleMailbox(17, nullptr); }), u"TVykEngine.HandleMailbox: unknown request 17");
}

TEST_F(EngineEvents, ActionsGoToTheOverlayOrToTheGuiSide) {
  const std::string Show = EngineShow({{4000}}, "", 1000) +
                           "[dialog_1_]\nhelp=1\nobject Container:Root\nGUID={help}\nend\n" +
                           "[dialog_quiz]\nobject Container:Root\nGUID={quiz}\nend\n";
  Open(Show);
  TThirdSlide* Overlay = Engine->Overlay.Get();
  ASSERT_NE(Overlay, nullptr);
  EXPECT_FALSE(Engine->RunAction({vatNone, 0, u""}));

  // 4 and 15 open dialogs in the overlay, and post nothing.
  EXPECT_TRUE(Engine->RunAction({vatHelp, 0, u""}));
  ASSERT_NE(Overlay->LastDialog(), nullptr);
  EXPECT_EQ(Overlay->LastDialog()->Name, u"help");
  EXPECT_TRUE(Engine->RunAction({vatOpenDialog, 0, u"quiz"}));
  EXPECT_EQ(Overlay->LastDialog()->Name, u"quiz");
  App->ProcessAll();
  EXPECT_TRUE(Events.OfCode(veAction).empty());

  // Each case on a fresh show with the (pausing) help dialog open: 2, 3, 7 and 12 start
  // closing it first; every type but 16 goes out as event 12.
  struct TCase {
    int32_t Type;
    bool Dismisses;
  };
  const std::vector<TCase> Cases = {{vatPrevSlide, true},      {vatNextSlide, true}, {vatGotoSlide, true},
                                    {vatRunPresentation, true}, {vatExit, false},     {vatPause, false},
                                    {vatRunApp, false}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Type);
    Open(Show);
    Engine->RunAction({vatHelp, 0, u""});
    ASSERT_TRUE(Engine->Overlay->IsBlocking());
    Events.Clear();
    EXPECT_TRUE(Engine->RunAction({C.Type, 3, u""}));
    EXPECT_EQ(Engine->Overlay->DialogClosing, C.Dismisses);
    App->ProcessAll();
    ASSERT_EQ(Events.OfCode(veAction).size(), 1u);
    EXPECT_EQ(Events.OfCode(veAction)[0].Ints, (std::vector<int64_t>{C.Type, 3}));
  }

  // 16 closes the open dialog; without one it goes out like the others.
  Open(Show);
  Engine->RunAction({vatHelp, 0, u""});
  Events.Clear();
  EXPECT_TRUE(Engine->RunAction({vatCloseDialog, 0, u""}));
  EXPECT_TRUE(Engine->Overlay->DialogClosing);
  App->ProcessAll();
  EXPECT_TRUE(Events.OfCode(veAction).empty());
  Open(Show);
  EXPECT_TRUE(Engine->RunAction({vatCloseDialog, 0, u""}));
  App->ProcessAll();
  ASSERT_EQ(Events.OfCode(veAction).size(), 1u);
  EXPECT_EQ(Events.OfCode(veAction)[0].Ints[0], vatCloseDialog);
}

}  // namespace engine_events_test

namespace engine_events_test {

TEST_F(EngineEvents, TheRealLoaderHandsItsSetsOverAndAReplacedOnesAreDropped) {
  SetEngineLoaderFactory(nullptr);
  Open(ThreeSlides, 2000);
  auto Delivered = [&] {
    App->ProcessAll();
    return Engine->Slides->Count() == 3 && Engine->Slides->Covers(2000);
  };
  ASSERT_TRUE(WaitUntil(Delivered));
  EXPECT_EQ(Engine->Slides->Get(0)->Index, 0);
  EXPECT_GE(Events.Repaints, 1) << "paused: the covering set repaints";
  // Reopened: the old loader goes to the kill thread; whatever it still had queued is dropped
  // and the new loader's sets arrive.
  Engine->OpenShow(MakeRef<TFileAccessor>(MakeRef<TRealFileSource>().Get()).Detach(), ShowTreeOf(ThreeSlides).Detach(),
                   true, true, 6000);
  EXPECT_EQ(Engine->Slides->Count(), 0) << "the old entries go with the old show";
  ASSERT_TRUE(WaitUntil([&] {
    App->ProcessAll();
    return Engine->Slides->Count() == 3 && Engine->Slides->Covers(6000);
  }));
  EXPECT_EQ(Engine->Slides->Get(0)->Index, 1);
}

}  // namespace engine_events_test
