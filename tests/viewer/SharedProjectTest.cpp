// The show's project tree is read by the slide loader's thread while the GUI thread resizes
// the overlay and seeks: the overlay read its options once when it was built and a resize
// takes no project lock, so it never waits for the loader; a ThreadSanitizer build of these
// tests reports no race on the tree.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "viewer/DrawController.h"
#include "viewer/EngineFixture.h"
#include "viewer/ThirdSlide.h"

namespace sharedprojecttest {

using engine_fixtures::EngineObj;
using engine_fixtures::EngineShow;

class SharedProject : public engine_fixtures::TEngineTest {
 protected:
  void SetUp() override {
    TEngineTest::SetUp();
    // The real loader: its thread builds the slides from the tree.
    SetEngineLoaderFactory({});
    MakeEngine(nullptr);
  }
  void TearDown() override {
    if (Engine) Engine->TerminateAndWait();
    TEngineTest::TearDown();
  }
};

TEST_F(SharedProject, OverlayResizesAndSeeksWhileTheLoaderReads) {
  std::vector<engine_fixtures::TSlideDef> Slides;
  for (int I = 1; I <= 8; ++I)
    Slides.push_back({I * 1000, "", EngineObj("B" + std::to_string(I), "Box",
                                              "Size=400,300\nColor1=#" + std::to_string(100000 + I * 11111) + "\n")});
  Open(EngineShow(Slides,
                  "opt_fcp=1\nopt_nav_inifile=missing.ini\nopt_cp=Bottom\nopt_logo=1\nopt_logo_fn=missing.png\n"
                  "opt_newnavbuttons_count=3\nopt_newnavbutton2=home\n",
                  300));
  ASSERT_NE(Engine->Overlay, nullptr);
  ASSERT_NE(Engine->Loader, nullptr);
  for (int I = 0; I < 60; ++I) {
    Engine->Overlay->Resize({800 + I, 600}, false, I % 2 == 0);
    Engine->SetPosition((I * 700) % 8000);
    Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(Engine->Overlay->ViewSize.X, 859);
  // The last seek is served: the loader hands its slides over.
  bool Ready = false;
  for (int I = 0; I < 500 && !Ready; ++I) {
    Step();
    Ready = Engine->AreSlidesReady();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(Ready);
}

// The loader holds the project lock for as long as it makes a slide (a second or more with a
// video on a busy machine): a resize of the window lays the panel out again without it.
TEST_F(SharedProject, AResizeDoesNotWaitForTheProjectLock) {
  Open(EngineShow({{4000, "", EngineObj("B", "Box", "Size=400,300\n")}},
                  "opt_fcp=1\nopt_nav_inifile=missing.ini\nopt_cp=Bottom\nopt_nav_wndbottom=0\n", 300));
  TRef<TThirdSlide> Overlay = Engine->Overlay;
  ASSERT_NE(Overlay, nullptr);
  ASSERT_NE(Overlay->NavPanel, nullptr);
  EXPECT_TRUE(engine_fixtures::EndsWhileLockIsHeld(Engine->Source->ProjectLock(), [&] {
    Overlay->Resize({1000, 800}, false, false);
    Overlay->Resize({1600, 900}, true, true);
  })) << "the resize waited for the project's lock";
  EXPECT_EQ(Overlay->ViewSize.X, 1600);
  EXPECT_TRUE(Overlay->Cover);
}

}  // namespace sharedprojecttest
