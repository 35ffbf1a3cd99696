// The draw controller on the headless GL device: its state bits before the first open, after
// the drawer is made, through a lost and a remade renderer, the change mark, drawing through
// it, and the view rectangle read on another thread while the GUI thread writes it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "foundation/Log.h"
#include "foundation/Ref.h"
#include "scene/Drawer3D.h"
#include "support/LinesLog.h"
#include "support/scene/DrawItemDoubles.h"
#include "support/scene/DrawerGLFixture.h"
#include "viewer/DrawController.h"

namespace draw_controller_test {

using drawitem_doubles::TTestDrawItem;

const uint32_t ScreenReady = TVykDrawController::dsScreenReady, ChangedBit = TVykDrawController::dsChanged,
               LostBit = TVykDrawController::dsLost, DrawerReady = TVykDrawController::dsDrawerReady;

class TDrawControllerTest : public scenegl_support::TSceneGLFixture {
 protected:
  void TearDown() override {
    Controller = nullptr;
    SetLog(nullptr);
    TSceneGLFixture::TearDown();
  }
  TRef<TVykDrawController> Controller;
};

TEST_F(TDrawControllerTest, StateBeforeTheFirstOpenAndAfterTheDrawerIsMade) {
  Open(64, 48);
  Controller = MakeRef<TVykDrawController>(Screen.Get());
  EXPECT_EQ(Screen->RefCount(), 2) << "the controller holds the screen";
  TRef<TTestDrawItem> Item = MakeRef<TTestDrawItem>();
  const T3DViewInfo View = View2D({0, 0, 64, 48}, {0, 0});

  // No drawer: the screen is ready, nothing else; nothing is drawn.
  EXPECT_EQ(Controller->GetState(), ScreenReady);
  EXPECT_FALSE(Controller->DrawItem(Item.Get(), View));
  EXPECT_EQ(Item->DrawCount, 0);
  // The change mark goes into the next state only.
  Controller->Invalidate();
  EXPECT_EQ(Controller->GetState(), ScreenReady | ChangedBit);
  EXPECT_EQ(Controller->GetState(), ScreenReady);

  Controller->InitDrawer();
  ASSERT_NE(Controller->Drawer, nullptr);
  EXPECT_NE(Controller->Drawer->UnsharpShader, nullptr) << "the shaders are made with the drawer";
  T3DDrawer* Drawer = Controller->Drawer.Get();
  Controller->InitDrawer();
  EXPECT_EQ(Controller->Drawer.Get(), Drawer) << "made once";
  EXPECT_EQ(Screen->Events, Controller->DeviceHook.Get()) << "one hook in the screen's chain";
  EXPECT_EQ(Controller->DeviceHook->Next, nullptr);
  // Screen and drawer both exist: only a change sets the change bit, and only once.
  EXPECT_EQ(Controller->GetState(), ScreenReady | DrawerReady);
  Controller->Invalidate();
  EXPECT_EQ(Controller->GetState(), ScreenReady | ChangedBit | DrawerReady);
  EXPECT_EQ(Controller->GetState(), ScreenReady | DrawerReady);
  // A new view rectangle is a change; the same one again is none.
  Controller->SetViewRect({0, 0, 32, 24});
  EXPECT_EQ(Controller->GetState(), ScreenReady | ChangedBit | DrawerReady);
  Controller->SetViewRect({0, 0, 32, 24});
  EXPECT_EQ(Controller->GetState(), ScreenReady | DrawerReady);
  EXPECT_TRUE(Controller->DrawItem(Item.Get(), View));
  EXPECT_EQ(Item->DrawCount, 1);

  // Disposing lets go of the hook and the screen.
  Controller = nullptr;
  EXPECT_EQ(Screen->Events, nullptr);
  EXPECT_EQ(Screen->RefCount(), 1);
}

TEST_F(TDrawControllerTest, ALostRendererIsReportedOnceWhenTheScreenIsReadyAgain) {
  Open(32, 32);
  TLinesLog* Log = InstallLinesLog();
  Controller = MakeRef<TVykDrawController>(Screen.Get());
  Controller->InitDrawer();
  ASSERT_EQ(Controller->GetState(), ScreenReady | DrawerReady);
  EXPECT_FALSE(Log->Has(u"TVykDrawController"));

  // Another code of the screen's chain is not a loss.
  FireScreenEvents(Screen->Events, 2, 0);
  EXPECT_FALSE(Controller->Lost.load());
  EXPECT_FALSE(Log->Has(u"TVykDrawController.RndLost"));

  Screen->ReleaseRenderer();
  EXPECT_EQ(Log->Count(u"TVykDrawController.RndLost"), 1);
  // Lost, and no longer ready: the loss stays reported until the screen is back.
  EXPECT_EQ(Controller->GetState(), LostBit);
  EXPECT_EQ(Controller->GetState(), LostBit);
  EXPECT_FALSE(Log->Has(u"Inited, not Reinited"));

  Screen->EndDraw(false);
  Screen->BeginDraw();
  ASSERT_TRUE(Screen->IsReady());
  // Bits 2 and 1 together exactly once, with their line.
  EXPECT_EQ(Controller->GetState(), ScreenReady | LostBit | DrawerReady);
  EXPECT_EQ(Log->Count(u"TVykDrawController.GetState: Inited, not Reinited"), 1);
  EXPECT_EQ(Controller->GetState(), ScreenReady | DrawerReady);
  EXPECT_EQ(Log->Count(u"TVykDrawController.GetState: Inited, not Reinited"), 1);

  // A second loss is a second report.
  Screen->ReleaseRenderer();
  Screen->EndDraw(false);
  Screen->BeginDraw();
  EXPECT_EQ(Controller->GetState(), ScreenReady | LostBit | DrawerReady);
  EXPECT_EQ(Log->Count(u"TVykDrawController.GetState: Inited, not Reinited"), 2);
}

TEST(DrawController, WithoutAScreen) {
  TRef<TVykDrawController> C = MakeRef<TVykDrawController>(nullptr);
  EXPECT_EQ(C->GetState(), 0u);
  C->Invalidate();
  EXPECT_EQ(C->GetState(), ChangedBit);
  TRef<TTestDrawItem> Item = MakeRef<TTestDrawItem>();
  EXPECT_FALSE(C->DrawItem(Item.Get(), T3DViewInfo{}));
  // Nothing to make a drawer for.
  C->InitDrawer();
  EXPECT_EQ(C->GetState(), 0u);
  EXPECT_FALSE(C->DrawItem(Item.Get(), T3DViewInfo{}));
  EXPECT_EQ(Item->DrawCount, 0);
}

// Written on this thread, read on another: every rectangle read is one that was written
// whole (its four sides from the same write). Run under ThreadSanitizer too.
TEST(DrawController, ViewRectIsReadWholeOnAnotherThread) {
  TRef<TVykDrawController> C = MakeRef<TVykDrawController>(nullptr);
  C->SetViewRect({1, 2, 101, 202});
  std::atomic<bool> Stop{false};
  std::atomic<int64_t> Reads{0}, Torn{0};
  std::thread Reader([&] {
    while (!Stop.load()) {
      const TRect R = C->GetViewRect();
      // Every write below keeps the same relations between the four sides.
      if (R.Top != 2 * R.Left || R.Right != R.Left + 100 || R.Bottom != R.Top + 200) Torn.fetch_add(1);
      Reads.fetch_add(1);
    }
  });
  for (int32_t I = 1; I <= 20000 || Reads.load() < 1000; ++I) C->SetViewRect({I, 2 * I, I + 100, 2 * I + 200});
  Stop.store(true);
  Reader.join();
  EXPECT_EQ(Torn.load(), 0);
  EXPECT_GT(Reads.load(), 0);
}

}  // namespace draw_controller_test
