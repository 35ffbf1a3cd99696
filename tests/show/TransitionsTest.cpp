// Transition descriptors read from project trees: the family readers with their option-byte
// layouts and defaults, the custom kind, the per-slide transition with its times, and the
// random pool (rounds, reshuffles, alternating variants, synchronised draws).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "foundation/Assert.h"
#include "foundation/Random.h"
#include "foundation/RefObject.h"
#include "show/ShowTreeText.h"
#include "show/TransitionPool.h"
#include "show/TransitionReaders.h"
#include "show/VykEffManager.h"
#include "show/VykEffect.h"

namespace {
namespace transitions_test {

// A show of one slide whose effect reference carries Params (one "key=value" per line).
std::string OneTransitionSlideShow(const std::string& Params, const std::string& Catalogue = "") {
  // Catalogue goes inside the effect object of [Main], Params inside the slide's own reference.
  // Both must end with a line break, or the "end" after them would join their last line.
  return "[Main]\nobject TheEffect:AnEffect\n  time=1500\n" + Catalogue + "end\n[Times]\nopt_slidescount=1\n" +
         "[Slide1]\nobject TheEffect:AnEffect\n" + Params + "end\n";
}

std::string TransitionOptionsText(const TVykEffect* E) {
  std::string S;
  // Works for option bytes of 0 to 9; those in these tests are 0 or 1, so the text reads like the
  // flag strings in the shows.
  for (uint8_t B : E->Options) S += static_cast<char>('0' + B);
  return S;
}

// A tree, its effect manager and the pool over it.
struct TTransitionShow {
  // Members are destroyed in reverse order, so the pool goes first, then the manager it was given
  // as a bare pointer, and the tree last. Reordering them would turn this round.
  TRef<TIniFile> Ini;
  TRef<TVYKEffectManager> Manager;
  std::unique_ptr<TTransitionPool> Pool;
  // A negative SlideCount takes the manager's own count. Zero is passed on as it is, which lets a
  // test make a pool for a show without slides.
  explicit TTransitionShow(const std::string& Text, int32_t SlideCount = -1) {
    Ini = ShowTreeOf(Text);
    Manager = MakeRef<TVYKEffectManager>(Ini.Get(), 0, 0);
    Pool = std::make_unique<TTransitionPool>(Manager.Get(), SlideCount >= 0 ? SlideCount : Manager->GetSlideCount());
  }
};

// Scripted answers for RandomInt; when the script runs out, 0. Counts the calls.
std::deque<int32_t> ScriptedAnswers;
int32_t ScriptedCalls = 0;
int32_t TransitionScriptedRandom(int32_t N) {
  ++ScriptedCalls;
  if (ScriptedAnswers.empty()) return 0;
  const int32_t A = ScriptedAnswers.front();
  ScriptedAnswers.pop_front();
  // An answer that does not fit below N becomes 0, but it is still used up and the call is
  // counted, so later answers keep their places.
  return A < N ? A : 0;
}

// Holds the scripted generator in place for one scope and puts the earlier one back at its end.
// The answers and the call count are globals, so two scripts must not be alive at once.
struct TTransitionScript {
  TRandomIntHook Saved;
  explicit TTransitionScript(std::deque<int32_t> Answers) {
    ScriptedAnswers = std::move(Answers);
    ScriptedCalls = 0;
    Saved = SetRandomIntHook(TransitionScriptedRandom);
  }
  ~TTransitionScript() { SetRandomIntHook(Saved); }
};

// The index among the first Count option bytes of the one that is set, -1 unless exactly one is.
int32_t OnlySetIndex(const TVykEffect* E, size_t Count) {
  int32_t Found = -1;
  for (size_t K = 0; K < Count && K < E->Options.size(); ++K)
    if (E->Options[K]) {
      // A second set byte makes the answer -1, the same as none set, so a result of 0 or more
      // proves that exactly one is set.
      if (Found >= 0) return -1;
      Found = static_cast<int32_t>(K);
    }
  return Found;
}

}  // namespace transitions_test
}  // namespace

using namespace transitions_test;

TEST(Transitions, FamilyReaders) {
  // Each row is read through a slide's reference. A row gives no descriptor when it has no action
  // or no direction set, when it is unchecked or its time is 0, or when its family is quick.
  struct {
    const char* Params;
    int32_t Kind;  // 0: no descriptor
    // Actions come first, then directions, then switches; short flag strings are filled up with 0.
    // The order can change: push, slide, flip and swap exchange the first two directions, so "01"
    // gives "1000", and curling reverses all eight, so "1" sets the last of them.
    const char* Options;
    // Set actions times set directions: two of each give 4 in the second hourhand row. Switches do
    // not count, so flip with two directions and two switches has 2.
    int32_t Variants;
    // For curling these are pipe and color, with red in the lowest byte: #112233 becomes
    // 0x00332211. For shapes they are the centre, where text that is no number, or none, gives 50,
    // while -5 is taken as it is.
    std::vector<int32_t> Ints;
    // Missing or unreadable values take the family's default, such as 0.5 for the 3dvolume of flip
    // and 4, 1, 60 for the depth, distance and angle of swap.
    std::vector<float> Floats;
    // The hourhand falls back to 0.35, the other families here to 0.001. The page row asks for
    // 0.05 and still gets 0.001, because the setter does not keep so small a value.
    double Smooth;
  } const Cases[] = {
      {"ref=hourhand\naction=10\ndirection=001\n", 2, "10001000000", 1, {}, {0}, 0.35},
      {"ref=HourHand\naction=11\ndirection=11\noffset=2.5\nsmoothline=0.5\n", 2, "11110000000", 4, {}, {2.5f}, 0.5},
      {"ref=hourhand\naction=00\ndirection=111\n", 0, "", 0, {}, {}, 0},
      {"ref=push\ndirection=01\n", 7, "1000", 1, {}, {}, 0.001},
      {"ref=slide\ndirection=1011\n", 8, "0111", 3, {}, {}, 0.001},
      {"ref=curling\naction=1\ndirection=1\ncolor=#112233\n", 9, "100000000100", 1, {1, 0x00332211}, {0, 0.125f},
       0.001},
      {"ref=curling\naction=11\ndirection=00000001\nusecolor=1\nusevolume=1\npipe=3\nradius=2\n3dvolume=0.5\n", 9,
       "111000000011", 2, {3, 0}, {2, 0.5f}, 0.001},
      {"ref=curling\naction=1\n", 0, "", 0, {}, {}, 0},
      {"ref=gates\ndirection=00000000\n", 0, "", 0, {}, {}, 0},
      {"ref=page\ndirection=00000011\nsmoothline=0.05\n", 5, "00000011", 2, {}, {}, 0.001},
      {"ref=shapes\naction=1\ndirection=1\ncenterx=abc\ncentery=\n", 3, "10100", 1, {50, 50}, {}, 0.001},
      {"ref=shapes\naction=01\ndirection=011\ncenterx=20\ncentery=-5\nsmoothline=0.25\n", 3, "01011", 2, {20, -5}, {},
       0.25},
      {"ref=flip\ndirection=1\n", 10, "010000", 1, {}, {0.5f}, 0.001},
      {"ref=flip\ndirection=0011\nspin_center=1\nnonlinear_speed=1\n3dvolume=x\n", 10, "001111", 2, {}, {0.5f}, 0.001},
      {"ref=swap\ndirection=1\n", 11, "0100", 1, {}, {4, 1, 60}, 0.001},
      {"ref=swap\ndirection=0001\ndepth=2\ndistance=3\nangle=45\n", 11, "0001", 1, {}, {2, 3, 45}, 0.001},
      {"ref=dissolve\n", 1, "1", 1, {}, {}, 0.001},
      {"ref=dissolve\nchecked=0\n", 0, "", 0, {}, {}, 0},
      {"ref=quick\n", 0, "", 0, {}, {}, 0},
      {"ref=dissolve\ntime=0\n", 0, "", 0, {}, {}, 0},
      {"ref=hourhand\naction=10\ndirection=001\ntime=0\n", 0, "", 0, {}, {}, 0},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Params);
    std::string Params = C.Params;
    // A row without a time gets one here, as the time would otherwise decide the result; the rows
    // with time=0 keep theirs.
    if (Params.find("time=") == std::string::npos) Params += "time=1000\n";
    TTransitionShow F(OneTransitionSlideShow(Params));
    // Starting from -1 shows that the call itself writes a time of 0 when there is no transition.
    double Time = -1, Smooth = -1;
    auto E = F.Pool->GetTransition(0, Time, Smooth);
    if (C.Kind == 0) {
      EXPECT_FALSE(E);
      EXPECT_EQ(Time, 0);
      continue;
    }
    ASSERT_TRUE(E);
    EXPECT_EQ(Time, 1000);
    EXPECT_EQ(E->Kind, C.Kind);
    EXPECT_EQ(TransitionOptionsText(E.Get()), C.Options);
    EXPECT_EQ(E->VariantCount, C.Variants);
    EXPECT_EQ(E->IntParams, C.Ints);
    EXPECT_EQ(E->FloatParams, C.Floats);
    EXPECT_DOUBLE_EQ(E->SmoothLine, C.Smooth);
    EXPECT_EQ(E->Name, u"");
    EXPECT_FALSE(E->CustomNode);
  }
}

TEST(Transitions, SmoothLineAndClone) {
  auto E = TVykEffect::Create(vtkCurling);
  EXPECT_EQ(E->SmoothLine, 0.001);
  // Values this small, zero and negative ones all become 0.001, while 0.1 below is kept, so the
  // limit lies above 0.05 and not above 0.1.
  for (double V : {0.05, 0.0, -3.0}) {
    E->SetSmoothLine(V);
    EXPECT_EQ(E->SmoothLine, 0.001) << V;
  }
  E->SetSmoothLine(0.1);
  EXPECT_EQ(E->SmoothLine, 0.1);
  E->SetSmoothLine(std::nan(""));
  EXPECT_TRUE(std::isnan(E->SmoothLine));
  // Replaces the NaN, which equals nothing, itself included, and would make the comparison with
  // the clone fail.
  E->SetSmoothLine(0.4);
  E->VariantCount = 3;
  E->IntParams = {1, 2};
  E->FloatParams = {0.5f};
  E->Options = {1, 0, 1};
  E->CustomNode = MakeRef<TIniSection>();  // the constructor takes no name: keyed here
  TIniItem::SetKey(E->CustomNode.Get(), u"effect_x");
  auto C = E->Clone();
  EXPECT_EQ(C->Kind, vtkCurling);
  EXPECT_EQ(C->SmoothLine, 0.4);
  EXPECT_EQ(C->IntParams, E->IntParams);
  EXPECT_EQ(C->FloatParams, E->FloatParams);
  EXPECT_EQ(C->Options, E->Options);
  EXPECT_EQ(C->CustomNode.Get(), E->CustomNode.Get());
  // The clone copies the lists but shares the section: one reference is held by E and one by C.
  // Dropping the clone must give its reference back.
  EXPECT_EQ(E->CustomNode->RefCount(), 2);
  C->Options[0] = 0;  // a copy, not shared
  EXPECT_EQ(E->Options[0], 1);
  C = nullptr;
  EXPECT_EQ(E->CustomNode->RefCount(), 1);
}

TEST(Transitions, KindsOfNamesAndStandardIndexes) {
  EXPECT_EQ(TransitionKindOfName(u"Dissolve"), vtkDissolve);
  EXPECT_EQ(TransitionKindOfName(u"SWAP"), vtkSwap);
  EXPECT_EQ(TransitionKindOfName(u"quick"), vtkQuick);
  // Both "default" style names and the standard indexes 0 and 1 mean a random draw; a name outside
  // the table means a custom effect.
  EXPECT_EQ(TransitionKindOfName(u"DefOwnTime"), vtkRandom);
  EXPECT_EQ(TransitionKindOfName(u"wipe"), vtkCustom);
  // The position here is the standard index stored in a show, which is not the kind number: push
  // has index 9 but kind 7.
  const int32_t Expected[] = {vtkRandom, vtkRandom, vtkDissolve, vtkQuick, vtkHourHand, vtkShapes, vtkGates, vtkPage,
                              vtkMosaic, vtkPush,   vtkSlide,    vtkCurling, vtkFlip,   vtkSwap};
  for (int32_t I = 0; I < 14; ++I) EXPECT_EQ(TransitionKindOfStdIndex(I), Expected[I]) << I;
  EXPECT_EQ(TransitionKindOfStdIndex(-1), vtkCustom);
  EXPECT_EQ(TransitionKindOfStdIndex(14), vtkCustom);
}

// Mosaic gets a fourth int: the slide index xor the seed when synchronised, else a random
// number below 4096 * 4096.
TEST(Transitions, MosaicSeed) {
  const std::string Text =
      "[Main]\nobject TheEffect:AnEffect\n  time=1500\nend\n[Times]\nopt_slidescount=2\n"
      "[Slide1]\nobject TheEffect:AnEffect\nref=mosaic\ntime=900\ncols=8\nrows=x\nappearence=2\nend\n"
      "[Slide2]\nobject TheEffect:AnEffect\nref=mosaic\ntime=900\nend\n";
  TTransitionShow F(Text);
  double Time, Smooth;
  F.Pool->SetSynchronised(true);
  F.Pool->SetSeed(0x55);
  auto E = F.Pool->GetTransition(1, Time, Smooth);
  ASSERT_TRUE(E);
  EXPECT_EQ(E->Kind, vtkMosaic);
  // Slide 2 sets no mosaic values and gets 1, 1, 0. Its seed is the index 1 xor 0x55, which is
  // 0x54; slide index 0 leaves 0x55 unchanged.
  EXPECT_EQ(E->IntParams, (std::vector<int32_t>{1, 1, 0, 1 ^ 0x55}));
  E = F.Pool->GetTransition(0, Time, Smooth);
  EXPECT_EQ(E->IntParams, (std::vector<int32_t>{8, 1, 2, 0x55}));

  F.Pool->SetSynchronised(false);
  {
    // The two draws are joined as 4095 * 4096 + 4095 = 16777215, the greatest seed there can be.
    TTransitionScript Script({4095, 4095});
    E = F.Pool->GetTransition(0, Time, Smooth);
    EXPECT_EQ(E->IntParams[3], 4096 * 4096 - 1);
  }
  for (int K = 0; K < 20; ++K) {
    E = F.Pool->GetTransition(0, Time, Smooth);
    ASSERT_EQ(E->IntParams.size(), 4u);
    EXPECT_GE(E->IntParams[3], 0);
    EXPECT_LT(E->IntParams[3], 4096 * 4096);
  }
}

// A slide whose family is not one of the table plays the effect slide of the first enabled
// combination.
TEST(Transitions, CustomKind) {
  const std::string Catalogue =
      "  object plain:Custom\n    checked=1\n  end\n";
  TTransitionShow F(OneTransitionSlideShow("ref=plain\ntime=800\n", Catalogue));
  double Time, Smooth;
  auto E = F.Pool->GetTransition(0, Time, Smooth);
  ASSERT_TRUE(E);
  EXPECT_EQ(Time, 800);
  EXPECT_EQ(E->Kind, vtkCustom);
  EXPECT_EQ(E->VariantCount, 1);
  EXPECT_EQ(TransitionOptionsText(E.Get()), "1");
  ASSERT_TRUE(E->CustomNode);
  // The show's text has no section of this name, yet the descriptor gets one with that key. It has
  // no parent, so it is not part of the show's tree.
  EXPECT_EQ(TIniItem::GetKey(E->CustomNode.Get()), u"effect_plain");
  EXPECT_EQ(E->CustomNode->Parent(), nullptr);

  // A name nothing knows: still kind 12, without a section.
  TTransitionShow G(OneTransitionSlideShow("ref=nothing\ntime=800\n"));
  E = G.Pool->GetTransition(0, Time, Smooth);
  ASSERT_TRUE(E);
  EXPECT_EQ(E->Kind, vtkCustom);
  EXPECT_FALSE(E->CustomNode);
}

// Slides at or beyond the count wrap; a show without slides is an assertion; "default" takes
// the show's time, "defowntime" its own, both the drawn effect's smooth line.
TEST(Transitions, SlideTransitionsAndTimes) {
  // The smoothline of 0.2 on slide 1 is there to be ignored: its "default" transition must show
  // the 0.6 of the drawn hourhand. Slide 3 names its own family, so there the 0.2 counts.
  const std::string Text =
      "[Main]\nobject TheEffect:AnEffect\n  time=1500\n"
      "  object h:hourhand\n    checked=1\n    stdidx=4\n    action=10\n    direction=1\n    smoothline=0.6\n  end\n"
      "end\n[Times]\nopt_slidescount=3\n"
      "[Slide1]\nobject TheEffect:AnEffect\nref=default\nsmoothline=0.2\nend\n"
      "[Slide2]\nobject TheEffect:AnEffect\nref=defowntime\ntime=700\nend\n"
      "[Slide3]\nobject TheEffect:AnEffect\nref=push\ntime=300\nsmoothline=0.2\ndirection=1\nend\n";
  TTransitionShow F(Text);
  EXPECT_EQ(F.Pool->DefaultTime(), 1500);
  // With one effect in the pool the draw has a single outcome, so the test needs no scripted
  // generator.
  ASSERT_EQ(F.Pool->PoolSize(), 1);
  double Time, Smooth;
  auto E = F.Pool->GetTransition(0, Time, Smooth);
  ASSERT_TRUE(E);
  EXPECT_EQ(E->Kind, vtkHourHand);
  EXPECT_EQ(Time, 1500);
  EXPECT_DOUBLE_EQ(Smooth, 0.6);
  E = F.Pool->GetTransition(1, Time, Smooth);
  ASSERT_TRUE(E);
  EXPECT_EQ(Time, 700);
  EXPECT_DOUBLE_EQ(Smooth, 0.6);
  E = F.Pool->GetTransition(2, Time, Smooth);
  EXPECT_EQ(E->Kind, vtkPush);
  EXPECT_EQ(Time, 300);
  EXPECT_DOUBLE_EQ(Smooth, 0.2);
  // 5 modulo the 3 slides is 2. A negative index, tried next, is not wrapped: it gives no
  // transition and a time of 0.
  E = F.Pool->GetTransition(5, Time, Smooth);  // wraps to slide 2
  EXPECT_EQ(E->Kind, vtkPush);
  E = F.Pool->GetTransition(-1, Time, Smooth);
  EXPECT_FALSE(E);
  EXPECT_EQ(Time, 0);

  // Nothing enabled: "default" gives no transition.
  TTransitionShow Empty(OneTransitionSlideShow("ref=default\n"));
  EXPECT_EQ(Empty.Pool->PoolSize(), 0);
  EXPECT_FALSE(Empty.Pool->GetTransition(0, Time, Smooth));
  EXPECT_EQ(Time, 0);
  EXPECT_EQ(Smooth, 0);

  // The text states one slide; the explicit 0 overrides that and brings about the assertion.
  TTransitionShow None(OneTransitionSlideShow("ref=push\ndirection=1\ntime=100\n"), 0);
  EXPECT_THROW(None.Pool->GetTransition(0, Time, Smooth), EAssertionFailed);
}

TEST(Transitions, StandardTransitionsAndThePool) {
  // Entries that must stay out of the pool are the unchecked one, the gates without a direction,
  // the random one and the quick one. The custom entry has both flags of its field set, so
  // slide_10 and slide_01 add one effect apiece, which makes 4 in all.
  const std::string Text =
      "[Main]\nobject TheEffect:AnEffect\n  time=1200\n"
      "  object a:push\n    checked=1\n    stdidx=9\n    direction=1\n  end\n"
      "  object off:swap\n    checked=0\n    stdidx=13\n    direction=1\n  end\n"
      "  object none:gates\n    checked=1\n    stdidx=6\n    direction=0\n  end\n"
      "  object rnd:default\n    checked=1\n    stdidx=0\n  end\n"
      "  object cut:quick\n    checked=1\n    stdidx=3\n  end\n"
      "  object nostd:dissolve\n    checked=1\n  end\n"
      "  object wipe:custom\n    checked=1\n    sectionfield=dir\n    dir=11\n"
      "    slide_10=wipe_a\n    slide_01=wipe_b\n  end\n"
      "end\n[Times]\nopt_slidescount=1\n[Slide1]\nobject TheEffect:AnEffect\nref=a\nend\n"
      "[effect_wipe_a]\nv=a\n[effect_wipe_b]\nv=b\n";
  TTransitionShow F(Text);
  EXPECT_EQ(F.Pool->DefaultTime(), 1200);
  // push, the entry without a standard index (custom, no section), two wipe combinations.
  std::multiset<int32_t> Kinds;
  std::set<std::u16string> Sections;
  for (int32_t K = 0; K < F.Pool->PoolSize(); ++K) {
    const TRef<TVykEffect> E = F.Pool->PoolEffect(K);
    Kinds.insert(E->Kind);
    if (E->CustomNode) Sections.insert(TIniItem::GetKey(E->CustomNode.Get()));
  }
  EXPECT_EQ(Kinds, (std::multiset<int32_t>{vtkPush, vtkCustom, vtkCustom, vtkCustom}));
  EXPECT_EQ(Sections, (std::set<std::u16string>{u"effect_wipe_a", u"effect_wipe_b"}));
  // The order is shuffled when the pool is built, so it is sorted here to check that it holds each
  // index once.
  std::vector<int32_t> Order = F.Pool->Order();
  std::sort(Order.begin(), Order.end());
  EXPECT_EQ(Order, (std::vector<int32_t>{0, 1, 2, 3}));

  TVYKEffectManager* M = F.Manager.Get();
  // A random entry gives nothing for slide -1 but a transition for slide 0.
  EXPECT_FALSE(F.Pool->ReadStandardTransition(M->FindEffect(u"rnd"), -1));
  EXPECT_TRUE(F.Pool->ReadStandardTransition(M->FindEffect(u"rnd"), 0));
  EXPECT_FALSE(F.Pool->ReadStandardTransition(M->FindEffect(u"cut"), 0));
  // The checked flag keeps this entry out of the pool, but does not matter when the entry is read
  // directly.
  EXPECT_EQ(F.Pool->ReadStandardTransition(M->FindEffect(u"off"), 0)->Kind, vtkSwap);
  EXPECT_FALSE(F.Pool->ReadStandardTransition(M->FindEffect(u"none"), 0));
  EXPECT_EQ(F.Pool->ReadStandardTransition(M->FindEffect(u"nostd"), 0)->Kind, vtkCustom);
}

// A custom entry of four 16-way fields enables 65,536 combinations, each naming a section: the
// pool keeps them as pairs and copies a section only for the transition drawn.
TEST(Transitions, APoolOf65536CombinationsCopiesOnlyWhatIsDrawn) {
  // All 16 flags set in each of four fields gives 16 * 16 * 16 * 16 = 65536 combinations.
  const std::string Flags(16, '1');
  std::string Text = "[Main]\nobject TheEffect:AnEffect\n  time=1000\n  object big:custom\n    checked=1\n"
                     "    sectionfield=a,b,c,d\n    a=" + Flags + "\n    b=" + Flags + "\n    c=" + Flags +
                     "\n    d=" + Flags + "\n";
  // The four hexadecimal digits of C choose the set flag in fields a to d, highest digit first.
  // For C = 18, or 0x0012, a and b set flag 0, c flag 1 and d flag 2, and the section is w0, as 18
  // % 3 is 0.
  for (int C = 0; C < 65536; ++C) {
    std::string Key = "slide";
    for (int Field = 3; Field >= 0; --Field) {
      std::string Block(16, '0');
      Block[static_cast<size_t>((C >> (4 * Field)) & 15)] = '1';
      Key += "_" + Block;
    }
    Text += "    " + Key + "=w" + std::to_string(C % 3) + "\n";
  }
  Text += "  end\nend\n[Times]\nopt_slidescount=1\n[Slide1]\nobject TheEffect:AnEffect\nref=default\nend\n"
          "[effect_w0]\nv=0\n[effect_w1]\nv=1\n[effect_w2]\nv=2\n";
  TRef<TIniFile> Ini = ShowTreeOf(Text);
  TRef<TVYKEffectManager> Manager = MakeRef<TVYKEffectManager>(Ini.Get(), 0, 0);
  // Every line of the entry made now, so that the count below sees only what the pool adds.
  for (const TIniItem* Line : Manager->FindEffect(u"big")->GetNode()->Items()) ASSERT_TRUE(Line);
  const int Before = LiveObjectCount();
  TTransitionPool Pool(Manager.Get(), 1);
  EXPECT_EQ(Pool.PoolSize(), 65536);
  // One object per combination would add 65536, so a bound of 100 shows that the pool makes none
  // for them.
  EXPECT_LT(LiveObjectCount() - Before, 100);
  std::set<std::u16string> Drawn;
  for (int K = 0; K < 6; ++K) {
    const TRef<TVykEffect> E = Pool.NextRandomTransition(K);
    ASSERT_TRUE(E && E->CustomNode);
    EXPECT_EQ(E->Kind, vtkCustom);
    Drawn.insert(TIniItem::GetKey(E->CustomNode.Get()));
  }
  for (const std::u16string& Name : Drawn) EXPECT_TRUE(Name == u"effect_w0" || Name == u"effect_w1" || Name == u"effect_w2");
}

// A pool of two: each effect once per round of two draws; the order is shuffled again when a
// round starts (one draw RandomInt(2) each, as the pool's building does).
TEST(Transitions, RoundsOfTheRandomPool) {
  const std::string Text =
      "[Main]\nobject TheEffect:AnEffect\n  time=1200\n"
      "  object a:push\n    checked=1\n    stdidx=9\n    direction=1\n  end\n"
      "  object b:dissolve\n    checked=1\n    stdidx=2\n  end\n"
      "end\n[Times]\nopt_slidescount=1\n[Slide1]\nobject TheEffect:AnEffect\nref=default\nend\n";
  // The first answer, 0, is used while building and leaves the order 0, 1. Each round then takes
  // one more: 1 turns the order to 1, 0, the next 1 turns it back, and 0 leaves it, so shuffling
  // goes on from the last order. With push as 0 and dissolve as 1 this gives the kinds listed
  // below.
  TTransitionScript Script({0, 1, 1, 0});
  TTransitionShow F(Text);
  EXPECT_EQ(ScriptedCalls, 1);
  EXPECT_EQ(F.Pool->Order(), (std::vector<int32_t>{0, 1}));
  std::vector<int32_t> Kinds;
  for (int K = 0; K < 6; ++K) Kinds.push_back(F.Pool->NextRandomTransition(K)->Kind);
  EXPECT_EQ(Kinds, (std::vector<int32_t>{vtkDissolve, vtkPush, vtkPush, vtkDissolve, vtkPush, vtkDissolve}));
  EXPECT_EQ(ScriptedCalls, 4);
}

// Unsynchronised draws of an effect with four variants alternate odd and even variants and
// leave exactly one set; synchronised draws repeat for the same slide.
TEST(Transitions, VariantsOfRandomDraws) {
  const std::string Text =
      "[Main]\nobject TheEffect:AnEffect\n  time=1200\n"
      "  object g:gates\n    checked=1\n    stdidx=6\n    direction=11110000\n  end\n"
      "  object h:hourhand\n    checked=1\n    stdidx=4\n    action=11\n    direction=101\n  end\n"
      "end\n[Times]\nopt_slidescount=1\n[Slide1]\nobject TheEffect:AnEffect\nref=default\nend\n";
  TTransitionShow F(Text);
  int32_t Gates = 0;
  for (int K = 0; K < 40; ++K) {
    auto E = F.Pool->NextRandomTransition(0);
    ASSERT_TRUE(E);
    if (E->Kind == vtkGates) {
      const int32_t V = OnlySetIndex(E.Get(), 8);
      ASSERT_GE(V, 0);
      // The parity follows the number of the draw, not the slide, which is 0 throughout: draw 0
      // takes an odd variant, draw 1 an even one. The hourhand draws in between count as well.
      EXPECT_EQ(V % 2, K % 2 == 0 ? 1 : 0) << K;
      ++Gates;
    } else {
      ASSERT_EQ(E->Kind, vtkHourHand);
      EXPECT_GE(OnlySetIndex(E.Get(), 2), 0);  // one action
      EXPECT_EQ(std::count(E->Options.begin() + 2, E->Options.end(), 1), 1);  // one direction
    }
  }
  // The pool holds two effects and each comes once per round, so 40 draws are 20 rounds with one
  // gates effect apiece.
  EXPECT_EQ(Gates, 20);

  F.Pool->SetSynchronised(true);
  F.Pool->SetSeed(12345);
  std::vector<std::string> First;
  for (int32_t I = 0; I < 8; ++I) {
    auto E = F.Pool->NextRandomTransition(I);
    First.push_back(std::to_string(E->Kind) + ":" + TransitionOptionsText(E.Get()));
    if (E->Kind == vtkGates) {
      // When synchronised, the slide index decides the parity in place of the number of the draw.
      EXPECT_EQ(OnlySetIndex(E.Get(), 8) % 2, I % 2) << I;
    }
  }
  // Asked backwards, so an answer that depended on earlier draws would differ from the first pass.
  for (int32_t I = 7; I >= 0; --I) {
    auto E = F.Pool->NextRandomTransition(I);
    EXPECT_EQ(std::to_string(E->Kind) + ":" + TransitionOptionsText(E.Get()), First[static_cast<size_t>(I)]) << I;
  }
}

// Actions by directions: combinations numbered action 0 first; exactly one pair stays set.
TEST(Transitions, SelectingAnActionAndADirection) {
  // V counts set flags only. Divided by the number of set directions it gives the action, and the
  // remainder gives the direction. For shapes "11101" and V = 3 there are two set directions, so
  // it is action 1 and the second set direction, which is the third flag: "01001".
  struct {
    int32_t Kind;
    const char* Options;
    int32_t V;
    const char* Result;
  } const Cases[] = {
      {vtkHourHand, "11110000000", 0, "10100000000"},
      {vtkHourHand, "11110000000", 1, "10010000000"},
      {vtkHourHand, "11110000000", 2, "01100000000"},
      {vtkHourHand, "11110000000", 3, "01010000000"},
      // An action that is not set adds no directions.
      {vtkHourHand, "10110000000", 1, "10010000000"},
      {vtkHourHand, "01110000000", 0, "01100000000"},
      {vtkShapes, "11101", 3, "01001"},
      {vtkCurling, "110000000111", 1, "010000000111"},
      {vtkGates, "01101000", 2, "00001000"},
      {vtkFlip, "111111", 1, "010011"},  // the switches after the directions stay
      {vtkCustom, "1", 0, "1"},
  };
  for (const auto& C : Cases) {
    auto E = TVykEffect::Create(C.Kind);
    for (const char* P = C.Options; *P; ++P) E->Options.push_back(static_cast<uint8_t>(*P - '0'));
    SelectTransitionVariant(E.Get(), C.V);
    EXPECT_EQ(TransitionOptionsText(E.Get()), C.Result) << C.Kind << " " << C.Options << " " << C.V;
  }
}

TEST(Transitions, ShufflePermutationAndSeed) {
  {
    // j is drawn from 0 to N - i - 1 and exchanged with i when it differs.
    TTransitionScript Script({2, 0, 0});
    // Answer 2 exchanges places 0 and 2, giving 2, 1, 0, 3. Then 0 exchanges places 1 and 0,
    // giving 1, 2, 0, 3, and the last 0 exchanges places 2 and 0, giving 0, 2, 1, 3. The last
    // place needs no draw, hence three calls.
    std::vector<int32_t> Order = {0, 1, 2, 3};
    ShufflePermutation(Order.data(), 4);
    EXPECT_EQ(Order, (std::vector<int32_t>{0, 2, 1, 3}));
    EXPECT_EQ(ScriptedCalls, 3);
  }
  {
    TTransitionScript Script({1, 2});
    // The first draw is multiplied by 4096 and the second added to it.
    EXPECT_EQ(RandomSeed24(), 4096 + 2);
  }
  std::vector<int32_t> One = {7};
  // A single entry has nothing to change places with, and a null array is accepted with a count of
  // 0.
  ShufflePermutation(One.data(), 1);
  ShufflePermutation(nullptr, 0);
  EXPECT_EQ(One, (std::vector<int32_t>{7}));
}

// Asked through the slide's transition, a synchronised source repeats its answer for a slide
// however often and in whatever order it is asked.
TEST(Transitions, SynchronisedSlidesRepeat) {
  std::string Text =
      "[Main]\nobject TheEffect:AnEffect\n  time=1200\n"
      "  object g:gates\n    checked=1\n    stdidx=6\n    direction=11111111\n  end\n"
      "  object s:shapes\n    checked=1\n    stdidx=5\n    action=11\n    direction=111\n  end\n"
      "  object m:mosaic\n    checked=1\n    stdidx=8\n  end\n"
      "end\n[Times]\nopt_slidescount=6\n";
  for (int I = 1; I <= 6; ++I) Text += "[Slide" + std::to_string(I) + "]\nobject TheEffect:AnEffect\nref=default\nend\n";
  TTransitionShow F(Text);
  F.Pool->SetSynchronised(true);
  F.Pool->SetSeed(-77);
  // Puts into one text the kind, the options, the time and the integer parameters, so the fourth
  // value of a mosaic, its seed, has to repeat as well.
  auto Describe = [&](int32_t I) {
    double Time, Smooth;
    auto E = F.Pool->GetTransition(I, Time, Smooth);
    if (!E) return std::string("nil");
    std::string S = std::to_string(E->Kind) + ":" + TransitionOptionsText(E.Get()) + ":" + std::to_string(Time);
    for (int32_t P : E->IntParams) S += "," + std::to_string(P);
    return S;
  };
  std::vector<std::string> First;
  for (int32_t I = 0; I < 6; ++I) First.push_back(Describe(I));
  // Going backwards and three times over shows that neither the order of asking nor the number of
  // earlier draws changes an answer.
  for (int Round = 0; Round < 3; ++Round)
    for (int32_t I = 5; I >= 0; --I) EXPECT_EQ(Describe(I), First[static_cast<size_t>(I)]) << I;
  EXPECT_EQ(Describe(6), First[0]);  // wraps
}
