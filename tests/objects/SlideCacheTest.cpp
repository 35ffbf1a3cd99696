// The slide cache over a real producer of a small show: the window it keeps around a time, a
// seek far ahead (drops, one production per call, the callbacks after each change), the
// refresh after a resized view on the fake clock, and its construction checks. Productions
// are read from the producer's log lines.
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "appframe/FakeClock.h"
#include "foundation/Assert.h"
#include "objects/DrawContainer.h"
#include "objects/ObjectFactory.h"
#include "objects/ProducerFixture.h"
#include "objects/SlideCache.h"
#include "objects/SlideProducer.h"
#include "support/LinesLog.h"

namespace slidecache_test {

// Slides ending at 5000, 10000 ... ms with transitions of 1500 ms (slide 2, counted from 0,
// plays 10000 .. 15000 and the transition into slide 3 runs 15000 .. 16500); the show repeats,
// so five slides make it 25000 ms long.
std::vector<int> CacheSlideEnds(int32_t Slides) {
  std::vector<int> Ends;
  for (int32_t I = 1; I <= Slides; ++I) Ends.push_back(I * 5000);
  return Ends;
}

// A producer over a show of Slides slides making 640 x 360 slides, a cache of Window over it,
// and what the cache's callbacks reported.
struct TCacheUnderTest {
  // The log the productions write to: installed by each cache under test, since any other test
  // of the process may have replaced (and freed) an earlier one.
  TLinesLog* Log = nullptr;
  size_t LogMark = 0;
  producer_fixtures::TProducerShow Show;
  TRef<TSlideProducer>& Producer = Show.Producer;
  TRef<TSlideCache> Cache;
  // The indices of the produced containers, with the count the cache held at that moment.
  std::vector<int32_t> Produced, CountWhenProduced;
  // The indices held after each change.
  std::vector<std::vector<int32_t>> Changes;
  // An extra reference to every produced container, to see the cache let go of them.
  std::vector<TRef<TDrawContainer>> Kept;

  explicit TCacheUnderTest(int32_t Window, int32_t Slides = 5, const std::string& Text = "")
      : Log(InstallLinesLog()),
        Show(Text.empty() ? producer_fixtures::ProducerShow(CacheSlideEnds(Slides)) : Text, {640, 360}) {
    Cache = TSlideCache::Create(Producer.Get(), false, Window);
    Cache->OnProduced = MakeMethod<&TCacheUnderTest::HandleProduced>(this);
    Cache->OnChanged = MakeMethod<&TCacheUnderTest::HandleChanged>(this);
    LogMark = Log->Lines().size();
  }
  ~TCacheUnderTest() {
    Cache = nullptr;
    Kept.clear();
    Producer = nullptr;
  }

  void HandleProduced(TSlideCache* Sender, TDrawContainer* Container) {
    EXPECT_EQ(Sender, Cache.Get());
    for (int32_t I = 0; I < Sender->Count(); ++I) EXPECT_NE(Sender->Item(I), Container) << "stored before announced";
    Produced.push_back(Container->Index);
    CountWhenProduced.push_back(Sender->Count());
    Kept.push_back(ShareRef(Container));
    if (Container->Index == FailAt) throw std::runtime_error("prepare failed");
  }
  // The index whose OnProduced throws.
  int32_t FailAt = std::numeric_limits<int32_t>::min();
  void HandleChanged(TSlideCache* Sender, const TRef<TDrawContainer>* Items, int32_t High, int32_t Count) {
    EXPECT_EQ(High, TSlideCache::MaxItems - 1);
    EXPECT_EQ(Count, Sender->Count());
    std::vector<int32_t> Indices;
    for (int32_t I = 0; I < Count; ++I) Indices.push_back(Items[I]->Index);
    Changes.push_back(Indices);
  }

  std::vector<int32_t> Held() const {
    std::vector<int32_t> Indices;
    for (int32_t I = 0; I < Cache->Count(); ++I) Indices.push_back(Cache->Item(I)->Index);
    return Indices;
  }
  // The indices of the Produce calls logged since the last call.
  std::vector<int32_t> LoggedProductions() {
    const std::u16string Dots(39, u'.');
    std::vector<std::u16string> Lines = Log->Lines();
    std::vector<int32_t> Indices;
    for (size_t I = LogMark; I < Lines.size(); ++I) {
      const size_t At = Lines[I].find(Dots + u" ");
      if (At != std::u16string::npos)
        Indices.push_back(std::stoi(std::string(Lines[I].begin() + At + Dots.size() + 1, Lines[I].end())));
    }
    LogMark = Lines.size();
    return Indices;
  }
  // Process until it reports no work (at most Limit calls); the results in order.
  std::vector<bool> Settle(double Time, int Limit = 8) {
    std::vector<bool> Results;
    while (static_cast<int>(Results.size()) < Limit) {
      Results.push_back(Cache->Process(Time));
      if (!Results.back()) break;
    }
    return Results;
  }
};

// The windows the cache fills at a time inside the transition from slide 2 into 3: one
// production per call, ascending, then a call with nothing to do.
TEST(SlideCache, KeepsTheWindowFromTheFirstVisibleSlide) {
  TFakeClock Clock;
  struct TCase {
    int32_t Window;
    double Time;
    std::vector<int32_t> Expected;
  } Cases[] = {
      {1, 15500, {2}},
      {2, 15500, {2, 3}},
      {3, 15500, {2, 3, 4}},
      {1, 12000, {2}},
      // Past the last slide the next loop follows.
      {2, 23000, {4, 5}},
      // Before the show: the blank slide and the first.
      {2, -10, {-1, 0}},
      // At the highest index the search answers, the window ends at the highest index there is.
      {3, 1e300, {std::numeric_limits<int32_t>::max() - 1, std::numeric_limits<int32_t>::max()}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE("window " + std::to_string(C.Window) + " at " + std::to_string(C.Time));
    TCacheUnderTest T(C.Window);
    const std::vector<bool> Results = T.Settle(C.Time);
    EXPECT_EQ(Results.size(), C.Expected.size() + 1);
    EXPECT_EQ(T.Held(), C.Expected);
    EXPECT_EQ(T.LoggedProductions(), C.Expected);
    EXPECT_EQ(T.Produced, C.Expected);
    EXPECT_EQ(T.Changes.size(), C.Expected.size());
    for (int32_t I = 0; I < T.Cache->Count(); ++I) EXPECT_TRUE(T.Cache->Item(I)->Slide) << I;
  }
}

// The objects named "Bad" cannot be made.
TRef<TVykObject> CacheFailingFactory(TVykObjectType, TVykObject*, TVykObjectProps* Props) {
  if (Props && Props->Name.View() == "Bad") throw std::runtime_error("object not made");
  return nullptr;
}

// A slide whose making or preparing fails is logged and the cache goes on with the next: the
// one that could not be made keeps its times without a slide, the one that could not be
// prepared is kept as it is.
TEST(SlideCache, ASlideThatFailsIsLoggedAndTheNextIsMade) {
  TFakeClock Clock;
  {
    TCacheUnderTest T(3);
    T.FailAt = 3;
    T.Settle(15500);
    EXPECT_EQ(T.Held(), (std::vector<int32_t>{2, 3, 4}));
    EXPECT_TRUE(T.Cache->Item(1)->Slide);
    EXPECT_EQ(T.Log->Count(u"Slide 4 not fully prepared: runtime_error: prepare failed"), 1);
  }
  std::string Text = producer_fixtures::ProducerShow(CacheSlideEnds(5));
  const std::string Root = "GUID={root4}\n";
  Text.insert(Text.find(Root) + Root.size(), "object Bad:Box\nGUID={bad}\nend\n");
  const TObjectFactoryFunc Saved = ObjectFactoryHook;
  ObjectFactoryHook = &CacheFailingFactory;
  {
    TCacheUnderTest T(3, 5, Text);
    T.Settle(15500);
    EXPECT_EQ(T.Held(), (std::vector<int32_t>{2, 3, 4}));
    const TDrawContainer* Failed = T.Cache->Item(1);
    EXPECT_FALSE(Failed->Slide);
    EXPECT_EQ(Failed->Begin, 15000);
    EXPECT_EQ(Failed->End, 20000);
    EXPECT_TRUE(T.Cache->Item(0)->Slide && T.Cache->Item(2)->Slide);
    EXPECT_EQ(T.Log->Count(u"Slide 4 not made; it shows nothing: runtime_error: object not made"), 1);
  }
  ObjectFactoryHook = Saved;
}

// A seek far ahead: each call drops the old slides it may (all but one), produces one slide
// of the new window, and the last old slide goes once a new one exists; the changed callback
// follows every drop and every insertion, and the cache lets go of what it dropped.
TEST(SlideCache, SeekFarAheadDropsThenProducesOnePerCall) {
  TFakeClock Clock;
  TCacheUnderTest T(2);
  T.Settle(15500);
  ASSERT_EQ(T.Held(), (std::vector<int32_t>{2, 3}));
  T.LoggedProductions();
  T.Changes.clear();
  T.Produced.clear();
  T.CountWhenProduced.clear();

  // 37000 is 12000 into the second run of the show: slide 2 of loop 1, index 7.
  EXPECT_TRUE(T.Cache->Process(37000));
  EXPECT_EQ(T.Changes, (std::vector<std::vector<int32_t>>{{3}, {3, 7}}));
  EXPECT_EQ(T.Kept[0]->RefCount(), 1) << "slide 2 still held";
  EXPECT_EQ(T.LoggedProductions(), (std::vector<int32_t>{7}));

  EXPECT_TRUE(T.Cache->Process(37000));
  EXPECT_EQ(T.Changes, (std::vector<std::vector<int32_t>>{{3}, {3, 7}, {7}, {7, 8}}));
  EXPECT_EQ(T.Kept[1]->RefCount(), 1) << "slide 3 still held";
  EXPECT_EQ(T.LoggedProductions(), (std::vector<int32_t>{8}));
  EXPECT_EQ(T.Produced, (std::vector<int32_t>{7, 8}));
  EXPECT_EQ(T.CountWhenProduced, (std::vector<int32_t>{1, 1}));

  EXPECT_FALSE(T.Cache->Process(37000));
  EXPECT_EQ(T.Changes.size(), 4u);
  EXPECT_TRUE(T.LoggedProductions().empty());
  const TDrawContainer* Seven = T.Cache->Item(0);
  EXPECT_EQ(Seven->LoopOffset, 25000);
  ASSERT_TRUE(Seven->Slide);
  EXPECT_EQ(Seven->Slide->SlideNumber, 2);

  // Back to the start: the same steps the other way round, the new slides placed first.
  EXPECT_TRUE(T.Cache->Process(3000));
  EXPECT_EQ(T.Held(), (std::vector<int32_t>{0, 8}));
  EXPECT_TRUE(T.Cache->Process(3000));
  EXPECT_EQ(T.Held(), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(T.LoggedProductions(), (std::vector<int32_t>{0, 1}));
}

// A resized view: nothing before 100 ms of the clock passed since the last refresh, then every
// slide of the old size is made again in one call, with a 50-ms sleep after each; nothing while
// the slides would be too small to draw.
TEST(SlideCache, ResizedViewIsReproducedAfterTheRefreshInterval) {
  TFakeClock Clock;
  TCacheUnderTest T(2);
  T.Settle(15500);
  T.LoggedProductions();
  T.Changes.clear();
  TFloatPoint Small{};
  ASSERT_TRUE(T.Producer->GetSlideSize(Small));
  EXPECT_EQ(T.Cache->Item(0)->SlideSize.X, Small.X);

  T.Producer->SetViewParams({1280, 720}, 100, 100, false);
  TFloatPoint Large{};
  ASSERT_TRUE(T.Producer->GetSlideSize(Large));
  ASSERT_NE(Large.X, Small.X);
  Clock.Advance(99);
  EXPECT_FALSE(T.Cache->Process(15500));
  EXPECT_TRUE(T.LoggedProductions().empty());

  Clock.Advance(1);
  const auto Before = std::chrono::steady_clock::now();
  EXPECT_TRUE(T.Cache->Process(15500));
  const auto Slept = std::chrono::steady_clock::now() - Before;
  EXPECT_GE(Slept, std::chrono::milliseconds(2 * TSlideCache::RefreshPause));
  EXPECT_EQ(T.LoggedProductions(), (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(T.Changes, (std::vector<std::vector<int32_t>>{{2, 3}, {2, 3}}));
  for (int32_t I = 0; I < 2; ++I) {
    EXPECT_EQ(T.Cache->Item(I)->SlideSize.X, Large.X);
    EXPECT_EQ(T.Cache->Item(I)->SlideSize.Y, Large.Y);
  }
  // The replaced containers were let go of.
  EXPECT_EQ(T.Kept[0]->RefCount(), 1);
  EXPECT_EQ(T.Kept[1]->RefCount(), 1);

  // Sizes in step: nothing to do, however long it waits.
  Clock.Advance(1000);
  EXPECT_FALSE(T.Cache->Process(15500));
  // The interval counts from the last re-production.
  T.Producer->SetViewParams({960, 540}, 100, 100, false);
  EXPECT_TRUE(T.Cache->Process(15500));
  EXPECT_EQ(T.LoggedProductions(), (std::vector<int32_t>{2, 3}));
  T.Producer->SetViewParams({640, 360}, 100, 100, false);
  Clock.Advance(99);
  EXPECT_FALSE(T.Cache->Process(15500));
  Clock.Advance(1);
  EXPECT_TRUE(T.Cache->Process(15500));
  EXPECT_EQ(T.LoggedProductions(), (std::vector<int32_t>{2, 3}));

  // Too small to draw: the slides stay as they are.
  T.Producer->SetViewParams({20, 12}, 100, 100, false);
  TFloatPoint Tiny{};
  EXPECT_FALSE(T.Producer->GetSlideSize(Tiny));
  Clock.Advance(500);
  EXPECT_FALSE(T.Cache->Process(15500));
  EXPECT_TRUE(T.LoggedProductions().empty());
}

// A show without slides: the blank slide and an empty container fill the window, and the
// cache then rests instead of making them again and again.
TEST(SlideCache, ShowWithoutSlidesSettles) {
  TFakeClock Clock;
  TCacheUnderTest T(2, 0);
  const std::vector<bool> Results = T.Settle(5000);
  EXPECT_EQ(T.Held(), (std::vector<int32_t>{-1, 0}));
  EXPECT_EQ(Results, (std::vector<bool>{true, true, false}));
  Clock.Advance(1000);
  EXPECT_FALSE(T.Cache->Process(5000));
  EXPECT_EQ(T.LoggedProductions(), (std::vector<int32_t>{-1, 0}));
}

// Construction checks, and what the cache releases when cleared and disposed.
TEST(SlideCache, CreateChecksAndReleases) {
  TFakeClock Clock;
  TCacheUnderTest T(1);
  struct TCase {
    TSlideProducer* Producer;
    int32_t Window;
    std::u16string Expected;
  } Cases[] = {
      {nullptr, 1, u"TSlideCache.Create: no slide producer"},
      {T.Producer.Get(), 0, u"TSlideCache.Create: a window of 0 slides (1 to 3)"},
      {T.Producer.Get(), 4, u"TSlideCache.Create: a window of 4 slides (1 to 3)"},
      {T.Producer.Get(), -2147483647 - 1, u"TSlideCache.Create: a window of -2147483648 slides (1 to 3)"},
  };
  for (const TCase& C : Cases) {
    std::u16string Message;
    try {
      TSlideCache::Create(C.Producer, false, C.Window);
    } catch (const EAssertionFailed& E) {
      Message = E.AssertText();
    }
    EXPECT_EQ(Message, C.Expected) << C.Window;
  }
  for (int32_t Window = 1; Window <= 3; ++Window)
    EXPECT_EQ(TSlideCache::Create(T.Producer.Get(), false, Window)->Window(), Window);

  // Clear lets go of every item; a cache that does not own its producer leaves it alone.
  T.Settle(15500);
  ASSERT_EQ(T.Cache->Count(), 1);
  T.Cache->Clear();
  EXPECT_EQ(T.Cache->Count(), 0);
  EXPECT_EQ(T.Cache->Item(0), nullptr);
  EXPECT_EQ(T.Kept[0]->RefCount(), 1);
  const int32_t ProducerRefs = T.Producer->RefCount();
  T.Cache = nullptr;
  EXPECT_EQ(T.Producer->RefCount(), ProducerRefs);

  // An owning cache takes over the reference it is given and releases it with its items.
  {
    TRef<TSlideCache> Owning = TSlideCache::Create(ShareRef(T.Producer.Get()).Detach(), true, 2);
    EXPECT_EQ(T.Producer->RefCount(), ProducerRefs + 1);
    Owning->OnProduced = MakeMethod<&TCacheUnderTest::HandleProduced>(&T);
    T.Cache = Owning;
    EXPECT_TRUE(Owning->Process(15500));
    T.Cache = nullptr;
  }
  EXPECT_EQ(T.Producer->RefCount(), ProducerRefs);
  EXPECT_EQ(T.Kept.back()->RefCount(), 1);
}

}  // namespace slidecache_test
