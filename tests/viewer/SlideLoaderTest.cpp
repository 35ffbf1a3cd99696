// The slide loader thread over real slide producers: the sets it hands to the GUI thread (in
// the order they were made, one message per batch, each carrying its loader), the view it
// produces for, the window of slides around its start time, its checks, and what becomes of a
// set still pending when the loader is stopped and freed (directly or by the kill thread).
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "appframe/AppFixture.h"
#include "appframe/AppPostman.h"
#include "appframe/KillThread.h"
#include "device3d/Screen3D.h"
#include "foundation/FileStream.h"
#include "foundation/Monitor.h"
#include "foundation/TextConv.h"
#include "foundation/Tick.h"
#include "imaging/Imaging.h"
#include "objects/DrawContainer.h"
#include "objects/Objects.h"
#include "objects/ProducerFixture.h"
#include "objects/SlideProducer.h"
#include "show/Show.h"
#include "show/ShowLocator.h"
#include "support/AssertText.h"
#include "support/TempDir.h"
#include "support/ToolScript.h"
#include "viewer/DrawController.h"
#include "viewer/VykSlideLoader.h"

namespace slideloader_test {

// What the receiver was given: per set, its loader and the indices of its entries.
struct TDelivered {
  std::vector<TVykSlideLoader*> Owners;
  std::vector<std::vector<int32_t>> Indices;
  std::vector<bool> CoversStart;
  double StartTime = 0;
  bool AllOnMain = true;
  void SlidesReady(TSlidesCache* Set) {
    if (!IsMainThread()) AllOnMain = false;
    Owners.push_back(Set->Owner());
    std::vector<int32_t> I;
    for (int32_t N = 0; N < Set->Count(); ++N) I.push_back(Set->Get(N)->Index);
    Indices.push_back(I);
    CoversStart.push_back(Set->Covers(StartTime));
  }
  TVykSlideLoader::TSlidesReadyEvent Method() { return MakeMethod<&TDelivered::SlidesReady>(this); }
};

// Counts the slides the loader built (loader thread).
struct TBuilt {
  std::atomic<int32_t> Count{0};
  std::atomic<int64_t> FirstTick{0};  // TickCount64 at the first
  void Loaded(TSlideCache*, TDrawContainer*) {
    if (Count++ == 0) FirstTick = TickCount64();
  }
  TSlideCache::TProducedEvent Method() { return MakeMethod<&TBuilt::Loaded>(this); }
};

class SlideLoader : public TAppTest {
 protected:
  void SetUp() override {
    TAppTest::SetUp();
    InitializeFileStreams();
    InitializeImaging();
    InitializeShow();
    InitializeObjects();
    InitializeAppPostman();
    Controller = MakeRef<TVykDrawController>(nullptr);
    Controller->SetViewRect({0, 0, 640, 360});
  }
  void TearDown() override {
    Controller = nullptr;
    FinalizeAppPostman();
    FinalizeObjects();
    TAppTest::TearDown();
  }

  // A source over the project text Text, its reference for the loader to take over.
  TVykSource* NewSource(const std::string& Text) {
    Shows.emplace_back(new producer_fixtures::TProducerShow(Text));
    return ShareRef(Shows.back()->Source.Get()).Detach();
  }
  TRef<TVykSlideLoader> Start(TVykSource* Source, double StartTime = 0, int32_t Window = 3) {
    Delivered.StartTime = StartTime;
    return TVykSlideLoader::Create(Source, true, Controller.Get(), TGetEffectResourceMethod(), Built.Method(),
                                   Delivered.Method(), StartTime, Window);
  }
  // Stops L and waits for its worker; the caller lets go of it.
  static void Stop(TVykSlideLoader* L) {
    L->Terminate();
    L->WaitWhileRunning();
  }

  TRef<TVykDrawController> Controller;
  std::vector<std::unique_ptr<producer_fixtures::TProducerShow>> Shows;
  TDelivered Delivered;
  TBuilt Built;
};

// A show without slides still has the blank slide before the first and two empty ones after
// it: a window of three makes three changes in its first turns and then rests.
const std::string NoSlides = producer_fixtures::ProducerShow({});

TEST_F(SlideLoader, ChangesMadeBeforeTheGuiThreadRunsArriveOldestFirstInOneMessage) {
  Controller->SetViewRect({20, 30, 24, 33});  // 4 x 3 pixels
  TRef<TVykSlideLoader> L = Start(NewSource(NoSlides));
  EXPECT_EQ(L->WindowSize, 3);
  ASSERT_TRUE(WaitUntil([&] { return L->PendingCount() == 3; }));
  SleepMs(50);  // a fourth change would have come by now
  EXPECT_EQ(L->PendingCount(), 3);
  EXPECT_EQ(App->QueuedCount(), 1) << "one message for the batch";
  App->ProcessAll();
  EXPECT_EQ(Delivered.Indices, (std::vector<std::vector<int32_t>>{{-1}, {-1, 0}, {-1, 0, 1}}));
  EXPECT_EQ(Delivered.Owners, (std::vector<TVykSlideLoader*>(3, L.Get())));
  EXPECT_TRUE(Delivered.AllOnMain);
  EXPECT_EQ(L->PendingCount(), 0);
  EXPECT_EQ(Built.Count, 3);
  Stop(L.Get());
  // Read once the worker is gone: the smallest view produced.
  EXPECT_EQ(L->Producer->ViewSize.X, 10);
  EXPECT_EQ(L->Producer->ViewSize.Y, 10);
  EXPECT_EQ(L->Producer->CurrentTiming.Get(), L->SharedTime.Get()) << "the slides read the shared time";
}

TEST_F(SlideLoader, FollowsTheViewAndTheCoverFlagAndNumbersEachLoader) {
  // The view is read again when it or the cover flag changed (from the worker at each turn;
  // here once the worker stopped, so the producer is read without a race).
  TRef<TVykSlideLoader> A = Start(NewSource(NoSlides));
  TRef<TVykSlideLoader> B = Start(NewSource(NoSlides));
  EXPECT_EQ(B->LoaderId, A->LoaderId + 1);
  EXPECT_EQ(SlideLoaderCount(), B->LoaderId);
  Stop(A.Get());
  EXPECT_EQ(A->Producer->ViewSize.X, 640);
  EXPECT_EQ(A->Producer->ViewSize.Y, 360);
  Stop(B.Get());
  Controller->SetViewRect({0, 0, 1024, 5});
  B->SetCoverFlag(true);
  B->UpdateViewSize();
  EXPECT_EQ(B->Producer->ViewSize.X, 1024);
  EXPECT_EQ(B->Producer->ViewSize.Y, 10);
  EXPECT_TRUE(B->Producer->GetViewFlag());
  App->ProcessAll();
}

// The rests of the loaders' workers, as their seam reports them.
class TRests {
 public:
  TRests() {
    FSaved = SetSlideLoaderSeam([this](TVykSlideLoader*, TLoaderPoint P, uint32_t Ms) {
      if (P != TLoaderPoint::Rest) return;
      std::lock_guard<std::mutex> G(FLock);
      FRests.push_back(Ms);
      FChanged.notify_all();
    });
  }
  ~TRests() { SetSlideLoaderSeam(std::move(FSaved)); }
  // Waits (a minute at most) for more than After rests, the last of them one until woken;
  // returns how many there are.
  size_t Settled(size_t After) {
    std::unique_lock<std::mutex> L(FLock);
    EXPECT_TRUE(FChanged.wait_for(L, std::chrono::minutes(1), [&] {
      return FRests.size() > After && FRests.back() == InfiniteWait;
    })) << "the worker did not settle";
    return FRests.size();
  }

 private:
  std::mutex FLock;
  std::condition_variable FChanged;
  std::vector<uint32_t> FRests;
  TSlideLoaderSeam FSaved;
};

// With its slides made, the worker rests until woken: a new view (the engine wakes it) or a new
// cover flag has it make them again for the new view.
TEST_F(SlideLoader, AWorkerAtRestMakesItsSlidesAgainForANewViewOrCover) {
  TRests Rests;
  TRef<TVykSlideLoader> L = Start(NewSource(producer_fixtures::ProducerShow({5000, 10000, 15000})));
  size_t Seen = Rests.Settled(0);
  EXPECT_EQ(Built.Count, 3);
  Controller->SetViewRect({0, 0, 320, 180});
  L->Wake();
  Seen = Rests.Settled(Seen);
  EXPECT_EQ(Built.Count, 6) << "the three slides made again";
  L->SetCoverFlag(true);
  Rests.Settled(Seen);
  Stop(L.Get());
  EXPECT_EQ(L->Producer->ViewSize.X, 320);
  EXPECT_EQ(L->Producer->ViewSize.Y, 180);
  EXPECT_TRUE(L->Producer->GetViewFlag());
  App->ProcessAll();
}

TEST_F(SlideLoader, RefusesMissingPartsAndUnknownMessages) {
  TVykSource* Source = NewSource(NoSlides);
  const TVykSlideLoader::TSlidesReadyEvent NoReceiver;
  struct TCase {
    const char* Name;
    TVykSource* Source;
    TVykDrawController* Controller;
    TVykSlideLoader::TSlidesReadyEvent Receiver;
    std::u16string Text;
  };
  const std::vector<TCase> Cases = {
      {"no source", nullptr, Controller.Get(), Delivered.Method(), u"TVykSlideLoader.Create: no show source"},
      {"no receiver", Source, Controller.Get(), NoReceiver, u"TVykSlideLoader.Create: no receiver of the slides"},
      {"no controller", Source, nullptr, Delivered.Method(), u"TVykSlideLoader.Create: no draw controller"},
  };
  const int32_t Made = SlideLoaderCount();
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(AssertTextOf([&] {
                TVykSlideLoader::Create(C.Source, false, C.Controller, TGetEffectResourceMethod(), Built.Method(),
                                        C.Receiver, 0, 3);
              }),
              C.Text);
  }
  EXPECT_EQ(SlideLoaderCount(), Made);
  // Refused with the source given over: the reference goes nonetheless.
  TRef<TVykSource> Held = ShareRef(Source);
  const int32_t Refs = Held->RefCount();
  EXPECT_NE(AssertTextOf([&] {
              TVykSlideLoader::Create(Source, true, nullptr, TGetEffectResourceMethod(), Built.Method(),
                                      Delivered.Method(), 0, 3);
            }),
            u"<no assertion>");
  EXPECT_EQ(Held->RefCount(), Refs - 1);

  TRef<TVykSlideLoader> L = Start(Held.Detach());
  ASSERT_TRUE(WaitUntil([&] { return L->PendingCount() == 3; }));
  TRefObject* Param = nullptr;
  EXPECT_EQ(AssertTextOf([&] { L->HandlePost(2, Param); }), u"-TVykSlideLoader.PostCallback: Unknown EventID");
  EXPECT_EQ(L->PendingCount(), 3) << "an unknown message takes no set";
  App->ProcessAll();
  EXPECT_EQ(Delivered.Indices.size(), 3u);
  Stop(L.Get());
}

TEST_F(SlideLoader, ASetPendingWhenTheLoaderStopsIsReleasedWithItAndNeverDelivered) {
  for (bool ByKillThread : {false, true}) {
    SCOPED_TRACE(ByKillThread ? "freed by the kill thread" : "freed here");
    Delivered.Owners.clear();
    Delivered.Indices.clear();
    TRef<TVykSlideLoader> L = Start(NewSource(NoSlides));
    ASSERT_TRUE(WaitUntil([&] { return L->PendingCount() == 3; }));
    ASSERT_EQ(App->QueuedCount(), 1);
    // Every container and the producer hold the shared time: once only this reference is
    // left, the pending sets, their slides and the cache are gone.
    TRef<TTiming> Time = L->SharedTime;
    L->Terminate();
    if (ByKillThread) {
      TRef<TKillThread> Kill = MakeRef<TKillThread>(1000);
      Kill->KillMonitor(L.Detach());
      ASSERT_TRUE(WaitUntil([&] { return Time->RefCount() == 1; }));
      Kill->Terminate();
      Kill->WaitWhileRunning();
    } else {
      L->WaitWhileRunning();
      L = nullptr;
      // The worker lets go of its own reference just after it reports its end, so the last
      // release may come a moment after ours.
      EXPECT_TRUE(WaitUntil([&] { return Time->RefCount() == 1; }));
    }
    // The message still waits in the application's queue: its box is closed, so it reaches
    // nothing (a freed loader would be a use after free here).
    EXPECT_EQ(App->QueuedCount(), 1);
    App->ProcessAll();
    EXPECT_TRUE(Delivered.Indices.empty());
    EXPECT_EQ(AppPostman()->Undelivered(), 0);
  }
}

// Over a screen whose device is not ready yet (its window not shown), the loader makes no slide
// (slides made then could not be preloaded on its thread, and the GUI thread would do it at
// the start of the show) until the device is ready or, at the latest, its wait has passed.
TEST_F(SlideLoader, WaitsForTheDrawingDeviceBeforeMakingSlidesForABoundedTime) {
  TRef<T3DScreen> Screen = MakeRef<T3DScreen>();
  Controller = MakeRef<TVykDrawController>(Screen.Get());
  Controller->SetViewRect({0, 0, 640, 360});
  const int64_t Started = TickCount64();
  TRef<TVykSlideLoader> L = Start(NewSource(NoSlides));
  EXPECT_FALSE(L->DeviceReady());
  ASSERT_TRUE(WaitUntil([&] {
    App->ProcessAll();
    return !Delivered.Indices.empty() && Delivered.Indices.back().size() == 3;
  }));
  EXPECT_GE(Built.FirstTick - Started, TVykSlideLoader::DeviceWait);
  Stop(L.Get());
  App->ProcessAll();
  L = nullptr;
  // Without a screen there is nothing to wait for.
  Controller = MakeRef<TVykDrawController>(nullptr);
  TRef<TVykSlideLoader> Plain = Start(NewSource(NoSlides));
  EXPECT_TRUE(Plain->DeviceReady());
  Stop(Plain.Get());
  App->ProcessAll();
}

TEST_F(SlideLoader, ARealShowStartedAtFiveSecondsDeliversTheWindowAroundIt) {
  // Slides of 5000 ms with transitions of 1500 ms: at 5000 ms slide 0 hands over to slide 1,
  // and the window of three is slides 0 to 2. The show is a packed show, opened as the player
  // opens one.
  TTempDir Dir;
  const std::string Project = Dir.Write(
      "project.txt", producer_fixtures::ProducerShow({5000, 10000, 15000, 20000, 25000}));
  const std::string Packed = Dir.File("show.bin");
  RunToolScript("showwriter.py", {Packed, "--entry", "Project.vyk", "1", "@" + Project});
  std::u16string Error;
  TRef<TVykShowLocator> Locator = OpenShow(FromUtf8(Packed), Error);
  ASSERT_TRUE(Locator) << ToUtf8(Error);
  TRef<TVykSlideLoader> L = Start(ShareRef(Locator->GetSource()).Detach(), 5000);
  // The GUI thread writes the shared time as the engine does in every step, while the loader
  // thread reads it (the case run under ThreadSanitizer).
  ASSERT_TRUE(WaitUntil([&] {
    L->SetTime(5000);
    App->ProcessAll();
    return !Delivered.Indices.empty() && Delivered.Indices.back().size() == 3;
  }));
  EXPECT_EQ(Delivered.Indices.back(), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_TRUE(Delivered.CoversStart.back());
  // Slide 0 comes first: it shows 5000 ms, its last moment, alone.
  EXPECT_EQ(Delivered.Indices.front(), std::vector<int32_t>{0});
  EXPECT_TRUE(Delivered.CoversStart.front());
  EXPECT_EQ(Built.Count, 3);
  Stop(L.Get());
  App->ProcessAll();
}

}  // namespace slideloader_test
