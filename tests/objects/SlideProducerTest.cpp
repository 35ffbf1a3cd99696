// The slide producer: the pixel size of slides and the slide rectangle for a view, the slides
// around a show time, the containers of slide indices (loops, the blank slide, missing
// sections, a show without slides), their times and the log of every production.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>

#include "foundation/Log.h"
#include "objects/DrawContainer.h"
#include "objects/ObjectFixtures.h"
#include "objects/ProducerFixture.h"
#include "objects/SlideProducer.h"
#include "objects/VykDialog.h"
#include "show/VykFilter.h"
#include "support/AssertText.h"
#include "support/LinesLog.h"

namespace slideproducer_test {

using producer_fixtures::ProducerShow;
using producer_fixtures::TProducerShow;

// Five slides of 5000 ms each with transitions of 1500 ms: a show of 25000 ms.
const std::vector<int> FiveSlides = {5000, 10000, 15000, 20000, 25000};

TEST(SlideProducer, SlideSizeAndRectangleForAView) {
  const TRect Unchecked{-1, -1, -1, -1};
  const struct {
    const char* Name;
    std::string Main;
    TPoint View;
    bool Cover;
    TPoint Pixels;
    TFloatPoint SlideSize;
    bool Drawable;
    TRect Rect;
    TPoint HostView;
  } Cases[] = {
      {"fit", "", {1600, 1000}, false, {1600, 900}, {1600, 900}, true, {0, 50, 1600, 950}, {1600, 900}},
      {"cover", "", {1600, 1000}, true, {1778, 1000}, {1778, 1000}, true, {-89, 0, 1689, 1000}, {1600, 1000}},
      {"odd height grows", "", {1001, 1000}, false, {1001, 564}, {1001, 564}, true, {0, 218, 1001, 782}, {1001, 564}},
      {"fixed size, narrow view", "opt_scr_fullfixedsize=1\n", {1280, 1024}, false, {1280, 720}, {1280, 720}, true,
       {0, 152, 1280, 872}, {1280, 720}},
      {"fixed size, never enlarged", "opt_scr_fullfixedsize=1\n", {3000, 2000}, false, {1920, 1080}, {1920, 1080},
       true, Unchecked, {1920, 1080}},
      {"old show: its ratio", "MinorVersion=12\nopt_scr_ratio=1.3333333\n", {1600, 1000}, false, {1334, 1000},
       {1334, 1000}, true, {133, 0, 1467, 1000}, {1334, 1000}},
      {"old show: the view's ratio", "MinorVersion=12\n", {1600, 1000}, false, {1600, 1000}, {1600, 1000}, true,
       {0, 0, 1600, 1000}, {1600, 1000}},
      {"new show: the design", "MinorVersion=13\nopt_scr_ratio=1.3333333\n", {1600, 1000}, false, {1600, 900},
       {1600, 900}, true, {0, 50, 1600, 950}, {1600, 900}},
      {"design 4:3", "opt_scr_width=1024\nopt_scr_height=768\n", {1600, 1000}, false, {1334, 1000}, {1334, 1000},
       true, {133, 0, 1467, 1000}, {1334, 1000}},
      {"too narrow", "", {20, 20}, false, {20, 12}, {32, 19.2f}, false, {0, 4, 20, 16}, {20, 12}},
      {"empty", "", {0, 0}, false, {0, 0}, {32, 18}, false, {0, 0, 0, 0}, {0, 0}},
      {"a design without height", "opt_scr_height=0\n", {1600, 1000}, false, {1334, 1000}, {1334, 1000}, true,
       {133, 0, 1467, 1000}, {1334, 1000}},
      {"a design too wide to fit", "opt_scr_width=2000000000\nopt_scr_height=1\n", {1600, 1000}, false, {1600, 0},
       {32, 18}, false, {0, 0, 0, 0}, {0, 0}},
      {"an extreme design covering", "opt_scr_width=2000000000\nopt_scr_height=1\n", {1600, 1000}, true,
       {MaxSlidePixels, 1000}, {MaxSlidePixels, 1000}, true, Unchecked, {1600, 1000}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TProducerShow S(ProducerShow(FiveSlides, C.Main), C.View);
    TSlideProducer* P = S.Producer.Get();
    P->SetViewParams(C.View, 100, 100, C.Cover);
    EXPECT_EQ(P->GetViewFlag(), C.Cover);
    EXPECT_EQ(P->SlidePixelSize.X, C.Pixels.X);
    EXPECT_EQ(P->SlidePixelSize.Y, C.Pixels.Y);
    TFloatPoint Size{};
    EXPECT_EQ(P->GetSlideSize(Size), C.Drawable);
    EXPECT_NEAR(Size.X, C.SlideSize.X, 0.01);
    EXPECT_NEAR(Size.Y, C.SlideSize.Y, 0.01);
    if (C.Rect.Left != Unchecked.Left) {
      const TRect R = P->CalcSlideRect(C.View);
      EXPECT_EQ(R.Left, C.Rect.Left);
      EXPECT_EQ(R.Top, C.Rect.Top);
      EXPECT_EQ(R.Right, C.Rect.Right);
      EXPECT_EQ(R.Bottom, C.Rect.Bottom);
    }
    const TPoint H = P->Host->GetViewSize();
    EXPECT_EQ(H.X, C.HostView.X);
    EXPECT_EQ(H.Y, C.HostView.Y);
  }

  // Half the view for the slide: the slide units are the whole view's; the design size set
  // later is given to the host and the pixel size follows it.
  TProducerShow S(ProducerShow(FiveSlides), {1600, 1000});
  S.Producer->SetViewParams({800, 1000}, 50, 100, false);
  EXPECT_EQ(S.Producer->SlidePixelSize.X, 800);
  EXPECT_EQ(S.Producer->SlidePixelSize.Y, 900);
  TFloatPoint Size{};
  EXPECT_TRUE(S.Producer->GetSlideSize(Size));
  EXPECT_FLOAT_EQ(Size.X, 1600);
  S.Producer->SetViewParams({1600, 1000}, 100, 100, false);
  S.Producer->SetScreenSize({1000, 1000});
  EXPECT_EQ(S.Producer->Host->DesignSize.X, 1000);
  EXPECT_EQ(S.Producer->SlidePixelSize.X, 1000);
  EXPECT_EQ(S.Producer->SlidePixelSize.Y, 1000);

  // A size beyond the limit is held there and logged.
  TLinesLog* Log = new TLinesLog;
  SetLog(Log);
  S.Producer->SetScreenSize({2000000000, 1});
  S.Producer->SetViewParams({1600, 1000}, 100, 100, true);
  EXPECT_TRUE(Log->Has(u"Slide size limited to 16384 x 1000 pixels")) << (Log->Lines().empty() ? "" : "other lines");
  SetLog(nullptr);
}

// Answers the transition resource images of a producer's host.
struct TResourceAnswer {
  TRef<TImage> Answer(uint8_t) { return nullptr; }
};

TEST(SlideProducer, HostItMakesAndHostItShares) {
  TProducerShow S(ProducerShow(FiveSlides, "PathToButtons=Buttons\\\nopt_scr_width=1280\nopt_scr_height=720\n"));
  TResourceAnswer Resources;
  const TGetEffectResourceMethod Callback = MakeMethod<&TResourceAnswer::Answer>(&Resources);
  S.Producer = MakeRef<TSlideProducer>(S.Source.Get(), false, Callback);
  TVykSlideHost* Host = S.Producer->Host;
  ASSERT_NE(Host, nullptr);
  EXPECT_TRUE(S.Producer->OwnsHost);
  EXPECT_TRUE(Host->GetEffectResource == Callback);
  EXPECT_EQ(Host->FileAccessor, S.Accessor.Get());
  EXPECT_EQ(Host->ButtonsPath, u"Buttons\\");
  EXPECT_EQ(Host->SlideCount, 5);
  EXPECT_EQ(Host->DesignSize.X, 1280);
  EXPECT_EQ(Host->DesignSize.Y, 720);
  EXPECT_TRUE(Host->HardwareDecoding && Host->ThreadedDecoding);
  EXPECT_EQ(Host->FindSection(u"slide2"), S.Source->Project()->FindSection(u"Slide2"));
  EXPECT_EQ(Host->FindSection(u"NoSuchSection"), nullptr);

  // A second producer of the show (an effect slide's) uses the host it is given; releasing it
  // leaves the host and the source to their owners.
  auto Second = MakeRef<TSlideProducer>(S.Source.Get(), true, TGetEffectResourceMethod(), Host);
  EXPECT_FALSE(Second->OwnsHost);
  EXPECT_EQ(Second->Host, Host);
  const int32_t SourceRefs = S.Source->RefCount();
  Second = nullptr;
  EXPECT_EQ(S.Source->RefCount(), SourceRefs - 1);
  EXPECT_EQ(Host->SlideCount, 5);

  EXPECT_EQ(AssertTextOf([] { MakeRef<TSlideProducer>(nullptr, false, TGetEffectResourceMethod()); }),
            u"xqVykSlideUtils3: TSlideProducer.Create needs a source");
}

// The answer of a producer that has never searched, for comparison with one that has.
std::pair<int32_t, int32_t> FreshRange(TVykSource* Source, double Time) {
  auto P = MakeRef<TSlideProducer>(Source, false, TGetEffectResourceMethod());
  int32_t First = 0, Last = 0;
  P->FindSlideRange(Time, First, Last);
  return {First, Last};
}

TEST(SlideProducer, SlidesVisibleAtATime) {
  TProducerShow S(ProducerShow(FiveSlides));
  // In order, on one producer whose search starts where the last one ended; a fresh producer
  // gives the same answers.
  const struct {
    double Time;
    int32_t First, Last;
  } Cases[] = {
      {-5000, -1, -1},
      {1000, -1, 0},    // the transition into the first slide
      {3000, 0, 0},
      {15500, 2, 3},    // inside the transition into slide 3
      {16500, 2, 3},    // its last moment
      {16501, 3, 3},
      {7000, 1, 1},     // back again
      {50100, 9, 10},   // the second loop's end, into the third loop
      {1e9, 199999, 200000},  // far ahead: a jump, not a walk
      {0, -1, 0},
      {-1e12, -1, -1},  // far before the show: the blank slide
      {1e300, std::numeric_limits<int32_t>::max() - 1, std::numeric_limits<int32_t>::max() - 1},
      {24999.6, 4, 5},  // times to the nearest millisecond
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Time);
    int32_t First = 0, Last = 0;
    S.Producer->FindSlideRange(C.Time, First, Last);
    EXPECT_EQ(First, C.First);
    EXPECT_EQ(Last, C.Last);
    EXPECT_EQ(S.Producer->CurrentIndex, C.First);
    const auto Fresh = FreshRange(S.Source.Get(), C.Time);
    EXPECT_EQ(Fresh.first, C.First);
    EXPECT_EQ(Fresh.second, C.Last);
  }

  // A show of length 0 never moves on into later loops: its last slide (this used to walk
  // forever). A show without slides answers the blank slide without asking for slide times.
  TProducerShow Zero(ProducerShow({0, 0, 0}));
  ASSERT_EQ(Zero.Source->ShowDuration(), 0);
  TProducerShow None(ProducerShow({}));
  for (const auto& [T, Expected] : {std::pair{5000.0, 2}, {1e300, 2}, {-3.0, -1}}) {
    SCOPED_TRACE(T);
    int32_t First = 0, Last = 0;
    Zero.Producer->FindSlideRange(T, First, Last);
    EXPECT_EQ(First, Expected);
    EXPECT_EQ(Last, Expected);
    None.Producer->FindSlideRange(T, First, Last);
    EXPECT_EQ(First, -1);
    EXPECT_EQ(Last, -1);
  }

  // Transitions far longer than the whole show keep every slide visible for loops on end:
  // the search still ends, near the time, with a range.
  TProducerShow Long(ProducerShow({1, 2, 3}, "", {}, "", 2000000000));
  ASSERT_GT(Long.Source->Slides()[0].Outgoing, 1e9);
  for (double T : {1e9, 5e8, 1e9 + 7, 2.0}) {
    SCOPED_TRACE(T);
    int32_t First = 0, Last = 0;
    Long.Producer->FindSlideRange(T, First, Last);
    EXPECT_GE(First, -1);
    EXPECT_TRUE(Last == First || Last == First + 1);
    TSlideInfo Info;
    Long.Source->GetSlideTiming(First, Info);
    EXPECT_LE(Info.Start, T);
  }
}

TEST(SlideProducer, ContainersOfIndices) {
  TLinesLog* Log = new TLinesLog;
  SetLog(Log);
  {
    TProducerShow S(ProducerShow(FiveSlides, "", {"bstyle=1\nbcolor=16711680\n"}), {1600, 1000});
    TSlideProducer* P = S.Producer.Get();

    // Index 7 of five slides: slide 2 in the second loop, its times one show length later.
    TRef<TDrawContainer> C = P->Produce(7);
    ASSERT_NE(C, nullptr);
    ASSERT_NE(C->Slide, nullptr);
    EXPECT_EQ(C->Index, 7);
    EXPECT_EQ(C->Timing, P->CurrentTiming);
    EXPECT_EQ(C->Slide->SlideNumber, 2);
    EXPECT_EQ(C->Slide->LoopIndex, 1);
    EXPECT_EQ(C->Slide->Producer, P);
    EXPECT_EQ(C->Slide->Host, P->Host);
    EXPECT_EQ(C->LoopOffset, 25000);
    EXPECT_EQ(C->Begin, 35000);
    EXPECT_EQ(C->End, 40000);
    EXPECT_EQ(C->OwnTransition, 1500);
    EXPECT_EQ(C->NextTransition, 1500);
    EXPECT_EQ(C->Slide->Start, 10000) << "the slide's own times are the first loop's";
    EXPECT_EQ(C->Slide->End, 15000);
    EXPECT_EQ(C->Slide->OwnTransition, 1500);
    EXPECT_EQ(C->Slide->NextTransition, 1500);
    // Made at the pixel size: 1600 x 900 in slide units of the same size.
    EXPECT_FLOAT_EQ(C->SlideSize.X, 1600);
    EXPECT_FLOAT_EQ(C->SlideSize.Y, 900);
    EXPECT_FLOAT_EQ(C->Slide->ScaleX(), 100);
    EXPECT_FLOAT_EQ(C->Slide->ScaleY(), 100);
    // The holder: the slide's transition, in seconds.
    ASSERT_NE(C->Filter, nullptr);
    EXPECT_EQ(C->Filter, C->Slide->Transition);
    EXPECT_NE(C->Filter->Effect, nullptr);
    EXPECT_DOUBLE_EQ(C->Filter->Duration, 1.5);

    // The container puts the slide at its own time and the holder at seconds into the
    // transition.
    C->SetTime(35500);
    EXPECT_DOUBLE_EQ(C->Slide->LastTime, 10500);
    EXPECT_DOUBLE_EQ(C->Filter->Time, 0.5);
    C->SetTime(34000);
    EXPECT_DOUBLE_EQ(C->Filter->Time, -1);

    // The blank slide before the first: the source's times, slide 0's background and
    // transition, no holder.
    TRef<TDrawContainer> Blank = P->Produce(-1);
    ASSERT_NE(Blank->Slide, nullptr);
    EXPECT_EQ(Blank->Index, -1);
    EXPECT_EQ(Blank->Begin, BeforeShowStart);
    EXPECT_EQ(Blank->End, 0);
    EXPECT_EQ(Blank->NextTransition, 1500);
    EXPECT_EQ(Blank->Slide->Start, BeforeShowStart);
    EXPECT_EQ(Blank->Slide->End, 0);
    EXPECT_EQ(Blank->Slide->NextTransition, 1500);
    EXPECT_EQ(Blank->Slide->SlideNumber, -1);
    EXPECT_EQ(Blank->Slide->LoopIndex, 0);
    EXPECT_EQ(Blank->Filter, nullptr);
    EXPECT_EQ(Blank->Slide->Background.Style, 0);
    EXPECT_EQ(Blank->Slide->Background.Color1, (TFColor{0, 0, 255}));
    Blank->SetTime(-200);
    EXPECT_DOUBLE_EQ(Blank->Slide->LastTime, -200);

    // Every production is logged with its index.
    EXPECT_EQ(Log->Count(u"....................................... 7"), 1);
    EXPECT_EQ(Log->Count(u"....................................... -1"), 1);

    // Without a timing production is refused.
    P->CurrentTiming = nullptr;
    EXPECT_EQ(AssertTextOf([&] { P->Produce(0); }), u"TSlideProducer.CurrentTiming not Assigned");
  }

  // An index whose slide has no section gives a container without a slide; a show without
  // slides builds nothing past the blank slide and says so once.
  {
    const std::string Three = ProducerShow({5000, 10000, 15000});
    TProducerShow Gap(Three.substr(0, Three.find("[Slide3]")));
    ASSERT_EQ(Gap.Source->SlideCount(), 3);
    TRef<TDrawContainer> C = Gap.Producer->Produce(2);
    EXPECT_EQ(C->Slide, nullptr);
    EXPECT_EQ(C->Filter, nullptr);
    EXPECT_EQ(C->Begin, 10000);
    EXPECT_NE(Gap.Producer->Produce(1)->Slide, nullptr);
    C->SetTime(12000);

    TProducerShow None(ProducerShow({}));
    for (int32_t I : {0, 3, 0}) EXPECT_EQ(None.Producer->Produce(I)->Slide, nullptr);
    EXPECT_EQ(Log->Count(u"No Slides in Presentation"), 1);
    TRef<TDrawContainer> Blank = None.Producer->Produce(-1);
    ASSERT_NE(Blank->Slide, nullptr);
    EXPECT_EQ(Blank->Slide->NextTransition, 0);
  }
  SetLog(nullptr);
}

// A looping show makes its slides again each loop, and its effect slides each time their
// transition comes: a warning about a value of the show is logged once, not once per loop; the
// show opened anew warns once more.
TEST(SlideProducer, AWarningAboutAShowsValuesComesOncePerShowNotOncePerLoop) {
  TLinesLog* Log = new TLinesLog;
  SetLog(Log);
  // "ScaleMode" without "ScaleTimes": no designed length to scale the key frames from.
  const std::string Text = ProducerShow(FiveSlides, "", {"", "ScaleMode=1\n"}, "[Eff]\nScaleMode=2\n");
  for (int Opened = 1; Opened <= 2; ++Opened) {
    SCOPED_TRACE(Opened);
    TProducerShow S(Text, {1600, 1000});
    TIniSection* Effect = S.Source->Project()->FindSection(u"Eff");
    for (int32_t Loop = 0; Loop < 3; ++Loop) {
      EXPECT_NE(S.Producer->Produce(1 + 5 * Loop)->Slide, nullptr);
      EXPECT_NE(S.Producer->ProduceEffectSlide(Effect), nullptr);
    }
    EXPECT_EQ(Log->Count(u"....................................... 11"), Opened) << "slide 2 of the third loop made";
    EXPECT_EQ(Log->Count(u"Slide \"Slide2\": \"ScaleTimes\""), Opened);
    EXPECT_EQ(Log->Count(u"Slide \"Eff\": \"ScaleTimes\""), Opened);
  }
  SetLog(nullptr);
}

TEST(SlideProducer, EffectSlidesNumberedAcrossProducers) {
  TProducerShow S(ProducerShow(FiveSlides, "", {}, "[Eff]\nCustomEffTime=3500\n[Eff2]\n"), {1600, 1000});
  TProducerShow T(ProducerShow(FiveSlides), {1600, 1000});
  TIniSection* Node = S.Source->Project()->FindSection(u"Eff");
  TRef<TVykSlide> A = S.Producer->ProduceEffectSlide(Node);
  TRef<TVykSlide> B = T.Producer->ProduceEffectSlide(Node);
  TRef<TVykSlide> C = S.Producer->ProduceEffectSlide(S.Source->Project()->FindSection(u"Eff2"));
  EXPECT_EQ(B->LoopIndex, A->LoopIndex + 1);
  EXPECT_EQ(C->LoopIndex, A->LoopIndex + 2);
  EXPECT_EQ(A->Start, 0);
  EXPECT_EQ(A->End, 3500);
  EXPECT_EQ(C->End, 2000);
  EXPECT_EQ(A->SlideNumber, -1);
  EXPECT_FLOAT_EQ(A->GetSize().X, 1600);
  EXPECT_FLOAT_EQ(A->ScaleX(), 100);
}

}  // namespace slideproducer_test
