// The application loop through the SDL2 backend (SDL_VIDEODRIVER=offscreen in the tests'
// environment): calls posted from worker threads wake the GUI thread through SDL's event queue.
#include <gtest/gtest.h>

#include <thread>

#include "AppFixture.h"

namespace {
class SdlLoop : public TAppTest {
 protected:
  SdlLoop() : TAppTest(TPlatformKind::Sdl) {}
};

struct TCall {
  std::atomic<int> Count{0};
  std::atomic<bool> OnMain{true};
  int32_t Sum = 0;
  void Call(TRefObject*, int32_t Value, TRefObject* Data) {
    if (!IsMainThread()) OnMain = false;
    ++Count;
    Sum += Value + (Data ? static_cast<TTracked*>(Data)->Tag : 0);
  }
};
}  // namespace

TEST_F(SdlLoop, PostCallsFromAWorkerRunOnTheGuiThreadUntilTerminate) {
  TCall Call;
  std::atomic<int> Disposed{0};
  std::thread Worker([&] {
    for (int I = 1; I <= 50; ++I) {
      App->PostCall(MakeMethod<&TCall::Call>(&Call), nullptr, I, new TTracked(&Disposed, 1000));
      if (I % 10 == 0) SleepMs(5);  // some posts find the GUI thread waiting
    }
    App->Terminate();
  });
  App->Run();
  Worker.join();
  EXPECT_EQ(Call.Count, 50);
  EXPECT_TRUE(Call.OnMain);
  EXPECT_EQ(Call.Sum, 50 * 51 / 2 + 50 * 1000);
  EXPECT_EQ(Disposed, 50);
  EXPECT_TRUE(App->Finalized());
}

// SDL's own queue holds 65,535 events: posts and the quit request must not depend on it.
TEST_F(SdlLoop, ABurstOfPostsBeyondSdlsQueueRunsInOrderAndTheQuitEndsTheLoop) {
  constexpr int32_t Count = 100000;
  TPostedBurst Burst;
  Burst.Run(App, Count);
  ASSERT_EQ(Burst.Ran.size(), size_t(Count));
  for (int32_t I = 0; I < Count; ++I) ASSERT_EQ(Burst.Ran[I], I) << "out of order at " << I;
  EXPECT_TRUE(Burst.AllOnMain);
  EXPECT_TRUE(App->Finalized());
  EXPECT_FALSE(Log->Has(u"refused"));
}
