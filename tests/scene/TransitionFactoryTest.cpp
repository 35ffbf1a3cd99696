/*
 * Checks which transition filter the factory makes for an effect descriptor and with which
 * settings. Effect builds a descriptor, the factory turns it into a filter, and Describe flattens
 * that filter into one line of text, so a case fits in one table row. Rounding is compared
 * separately on the raw floats, since the text keeps just ten digits. Kind 12 runs through a
 * global hook: RecordingHook fills LastHookCall and returns HookResult. The hook has to be null
 * again when a test ends, because the table expects an alpha filter for kind 12 without it.
 */
#include "scene/transitions/TransitionFactory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/IniFile.h"
#include "scene/transitions/BroomEffect.h"
#include "scene/transitions/CardEffects.h"
#include "scene/transitions/ClockEffect.h"
#include "scene/transitions/RandomFilter.h"
#include "scene/transitions/RollEffect.h"
#include "scene/transitions/ShapeFilters.h"
#include "scene/transitions/SlideFilters.h"
#include "show/VykEffect.h"

namespace transitionfactory_test {

std::string Num(double V) {
  char Buf[32];
  // Ten significant digits keep an int32_t whole (-2147483648 has ten), and flags print as 0 or 1.
  // A float is widened first and shows its own rounding: a quarter turn in radians prints
  // 1.570796371, not 1.570796327.
  std::snprintf(Buf, sizeof Buf, "%.10g", V);
  return Buf;
}

// The class of a made filter and the settings the factory chose.
std::string Describe(TDrawFilter* F) {
  if (!F) return "nil";
  std::string S;
  // The casts are tried in order and the first that fits names the filter, so a class derived from
  // another in this chain has to be tested before its base.
  if (auto* B = dynamic_cast<TBroomEffect*>(F)) {
    S = "broom " + Num(B->Direction) + " offset " + Num(B->BroomOffset);
  } else if (auto* C = dynamic_cast<TClockEffect*>(F)) {
    S = "clock " + Num(C->CenterFracX) + "," + Num(C->CenterFracY) + " mirror " + Num(C->Mirror);
  } else if (auto* R = dynamic_cast<TRollEffect2*>(F)) {
    S = "roll mode " + Num(R->RollMode) + " dir " + Num(R->Direction) + " full " + Num(R->FullTurn) + " radius " +
        Num(R->RollRadius) + " solid " + Num(R->SolidBack) + " color " + Num(R->BackColor.B) + "," + Num(R->BackColor.G) +
        "," + Num(R->BackColor.R) + " persp " + Num(R->Perspective) + " depth " + Num(R->DepthFactor);
  } else if (auto* O = dynamic_cast<TOverturnEffect*>(F)) {
    S = "overturn " + Num(O->Direction) + " ease " + Num(O->Ease) + " depth " + Num(O->DepthScale);
  } else if (auto* T = dynamic_cast<TTwoSlidesEffect*>(F)) {
    S = "twoslides " + Num(T->Direction) + " depth " + Num(T->DepthScale) + " side " + Num(T->SideScale) + " tilt " +
        Num(T->TiltAngle);
  } else if (auto* D = dynamic_cast<TDiagLines*>(F)) {
    S = "diag mode " + Num(D->Mode) + " flip " + Num(D->Flip);
  } else if (auto* Sh = dynamic_cast<TCommonFilter*>(F)) {
    // The cast above proves just the shared base; F is cast again to find the concrete shape.
    // Whatever is none of the four named classes prints as "square", so a further class with this
    // base needs its own branch.
    const char* Name = dynamic_cast<TCircleFilter*>(F) ? "circle"
                       : dynamic_cast<THLines*>(F)     ? "hlines"
                       : dynamic_cast<TVLines*>(F)     ? "vlines"
                       : dynamic_cast<TRhombFilter*>(F) ? "rhomb"
                                                        : "square";
    S = std::string(Name) + " " + Num(Sh->CenterX) + "," + Num(Sh->CenterY);
  } else if (auto* Rn = dynamic_cast<TRandomFilter*>(F)) {
    S = "random " + Num(Rn->Cols) + "x" + Num(Rn->Rows) + " spread " + Num(Rn->Spread);
  } else if (auto* P = dynamic_cast<TPushFilter*>(F)) {
    S = "push " + Num(P->Direction);
  } else if (auto* Sl = dynamic_cast<TSlideFilter*>(F)) {
    S = "slide " + Num(Sl->Direction);
  } else if (dynamic_cast<TAlphaFilter*>(F)) {
    S = "alpha";
  } else {
    S = "other";
  }
  return S + " rev " + Num(F->Reverse);
}

// Options are addressed by position, so {0, 0, 1} sets option 2. The table also passes short or
// empty lists, which the factory is expected to read as if the rest were unset: {1} is enough for
// gates 0.
TRef<TVykEffect> Effect(int32_t Kind, std::vector<uint8_t> Options, std::vector<int32_t> Ints = {},
                        std::vector<float> Floats = {}) {
  TRef<TVykEffect> E = TVykEffect::Create(Kind);
  E->Options = std::move(Options);
  E->IntParams = std::move(Ints);
  E->FloatParams = std::move(Floats);
  return E;
}

// What the kind-12 hook was called with.
struct THookCall {
  TDrawItem* Slide = nullptr;
  TIniSection* Node = nullptr;
  double Duration = -1;
  int Calls = 0;
};
THookCall LastHookCall;
// Not owned: the test that sets it keeps the filter alive and clears the pointer again.
// RecordingHook hands out a new reference to it; while it is null the hook yields nil.
TDrawFilter* HookResult = nullptr;

TRef<TDrawFilter> RecordingHook(TDrawItem* Slide, TIniSection* Node, double Duration) {
  LastHookCall.Slide = Slide;
  LastHookCall.Node = Node;
  LastHookCall.Duration = Duration;
  ++LastHookCall.Calls;
  return ShareRef(HookResult);
}

TEST(TransitionFactory, MakesTheFilterOfEachDescriptor) {
  struct TCase {
    const char* Name;
    TRef<TVykEffect> E;
    std::string Want;
  };
  // The rows share an 800 x 600 rectangle, and some wants depend on it: a roll radius of 0.05
  // gives 40, which is 0.05 of the width. One too large for an int32_t, from 1e30, ends as
  // -2147483648. The broom offset is 700 times the float, so 0.1 gives 70 and 0.5 gives 350. The
  // roll colour 0x00112233 prints as 17,34,51 in the order blue, green, red, so its low byte is
  // red. A mosaic spread of 99 stays as it is while 100 becomes 1000.
  const TCase Cases[] = {
      {"kind 0", Effect(0, {}), "alpha rev 0"},
      {"kind 13", Effect(13, {1, 1}), "alpha rev 0"},
      {"kind -1", Effect(-1, {}), "alpha rev 0"},
      {"dissolve", Effect(1, {}), "alpha rev 0"},
      {"slide without an option", Effect(8, {0, 0, 0, 0}), "nil"},
      {"slide, options 1 and 2", Effect(8, {0, 1, 1, 0}), "slide 4 rev 0"},
      {"push, option 2", Effect(7, {0, 0, 1, 0}), "push 1 rev 0"},
      {"clock whatever else is set", Effect(2, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}), "clock 0.5,0.5 mirror 1 rev 0"},
      {"clock without mirror", Effect(2, {0, 0, 0, 0, 0, 0, 1}), "clock 0.5,0.5 mirror 0 rev 0"},
      {"only option 1 of the hour hand", Effect(2, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}), "nil"},
      {"broom, options 1 and 2", Effect(2, {0, 1, 1}, {}, {0.1f}), "broom 8 offset 70 rev 1"},
      {"broom, option 2", Effect(2, {0, 0, 1}, {}, {0.1f}), "broom 8 offset 70 rev 0"},
      {"broom, options 1 and 3", Effect(2, {0, 1, 0, 1}, {}, {0.1f}), "broom 1 offset 70 rev 1"},
      {"broom, option 10", Effect(2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, {}, {0.5f}), "broom 6 offset 350 rev 0"},
      {"circle", Effect(3, {1, 0, 1}, {25, 75}), "circle 0.25,0.75 rev 1"},
      {"circle not reversed", Effect(3, {0, 0, 1}, {25, 75}), "circle 0.25,0.75 rev 0"},
      {"diamond", Effect(3, {1, 0, 0, 1}, {25, 50}), "rhomb 0.25,0.5 rev 1"},
      {"rectangle", Effect(3, {0, 0, 0, 0, 1}, {50, 50}), "square 0.5,0.5 rev 0"},
      {"shapes without a shape", Effect(3, {1, 0, 0, 0, 0}, {50, 50}), "nil"},
      {"gates 0", Effect(4, {1}), "hlines 0.5,0.5 rev 1"},
      {"gates 1", Effect(4, {0, 1}), "vlines 0.5,0.5 rev 1"},
      {"gates 2", Effect(4, {0, 0, 1}), "diag mode 1 flip 0 rev 1"},
      {"gates 3", Effect(4, {0, 0, 0, 1}), "diag mode 1 flip 1 rev 1"},
      {"gates 4", Effect(4, {0, 0, 0, 0, 1}), "hlines 0.5,0.5 rev 0"},
      {"gates 5", Effect(4, {0, 0, 0, 0, 0, 1}), "vlines 0.5,0.5 rev 0"},
      {"gates 6", Effect(4, {0, 0, 0, 0, 0, 0, 1}), "diag mode 1 flip 0 rev 0"},
      {"gates 7", Effect(4, {0, 0, 0, 0, 0, 0, 0, 1}), "diag mode 1 flip 1 rev 0"},
      {"gates without an option", Effect(4, {0, 0, 0, 0, 0, 0, 0, 0}), "nil"},
      {"page 3", Effect(5, {0, 0, 0, 1}), "hlines 1,0 rev 0"},
      {"page 1", Effect(5, {0, 1}), "vlines 0,1 rev 0"},
      {"page 7", Effect(5, {0, 0, 0, 0, 0, 0, 0, 1}), "diag mode 0 flip 0 rev 0"},
      {"mosaic", Effect(6, {}, {8, 6, 99, 5}), "random 8x6 spread 99 rev 0"},
      {"mosaic spread 100", Effect(6, {}, {8, 6, 100, 5}), "random 8x6 spread 1000 rev 0"},
      {"mosaic without columns", Effect(6, {}, {0, 6, 10, 5}), "random 0x6 spread 10 rev 0"},
      {"mosaic without parameters", Effect(6, {}), "random 0x0 spread 0 rev 0"},
      {"roll without a direction option", Effect(9, {}),
       "roll mode 14 dir 1 full 0 radius 0 solid 0 color 0,0,0 persp 0 depth 0 rev 0"},
      {"roll, option 1 only", Effect(9, {0, 1}), "roll mode 14 dir 5 full 0 radius 0 solid 0 color 0,0,0 persp 0 depth 0 rev 1"},
      {"roll, options 1 and 2", Effect(9, {0, 1, 1}),
       "roll mode 15 dir 7 full 0 radius 0 solid 0 color 0,0,0 persp 0 depth 0 rev 1"},
      {"roll settings", Effect(9, {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 7, 1}, {1, 0x00112233}, {0.05f, 2.5f}),
       "roll mode 14 dir 4 full 1 radius 40 solid 1 color 17,34,51 persp 1 depth 2.5 rev 0"},
      {"roll, a huge radius", Effect(9, {}, {}, {1e30f}),
       "roll mode 14 dir 1 full 0 radius -2147483648 solid 0 color 0,0,0 persp 0 depth 0 rev 0"},
      {"overturn, options 1, 4 and 5", Effect(10, {0, 1, 0, 0, 1, 1}, {}, {0.5f}), "overturn 8 ease 1 depth 0.5 rev 0"},
      {"overturn, option 2", Effect(10, {0, 0, 1}, {}, {0.5f}), "overturn 1 ease 0 depth 0.5 rev 0"},
      {"overturn without an option", Effect(10, {0, 0, 0, 0, 1, 1}), "nil"},
      {"two slides, option 3", Effect(11, {0, 0, 0, 1}, {}, {0.5f, 0.25f, 90}),
       "twoslides 3 depth 0.5 side 0.25 tilt 1.570796371 rev 0"},
      {"two slides without an option", Effect(11, {}), "nil"},
      {"effect slide without the hook", Effect(12, {}), "alpha rev 0"},
  };
  for (const TCase& C : Cases) {
    TRef<TDrawFilter> F = CreateTransitionFilter(TRect{0, 0, 800, 600}, C.E.Get(), 2, 0.1, nullptr);
    EXPECT_EQ(Describe(F.Get()), C.Want) << C.Name;
    // Rows that want nil have no filter to look into. For the others the soft edge is 0.1 of the
    // width 800, so 80; taken from the height it would be 60.
    if (F) {
      EXPECT_FLOAT_EQ(F->EdgeWidth, 80) << C.Name;
      EXPECT_FLOAT_EQ(F->Duration, 2) << C.Name;
      EXPECT_EQ(F->Rect.Right, 800) << C.Name;
    }
  }
  EXPECT_EQ(CreateTransitionFilter(TRect{0, 0, 800, 600}, nullptr, 2, 0.1, nullptr).Get(), nullptr);
  EXPECT_EQ(CreateFilterForEffect(TPoint{800, 600}, nullptr, 2, nullptr).Get(), nullptr);
}

TEST(TransitionFactory, RoundsAsTheDescriptorAsks) {
  // The centre percentages go through double before becoming Singles; the tilt is stored in
  // radians; the soft edge is the smoothness of the width in double.
  TRef<TDrawFilter> Circle = CreateTransitionFilter(TRect{0, 0, 333, 10}, Effect(3, {0, 0, 1}, {33, 67}).Get(), 1.5,
                                                    0.3, nullptr);
  auto* C = dynamic_cast<TCircleFilter*>(Circle.Get());
  ASSERT_NE(C, nullptr);
  // EXPECT_EQ allows no tolerance, unlike EXPECT_FLOAT_EQ above, which accepts four units in the
  // last place; a product taken in another precision can fail here.
  EXPECT_EQ(C->CenterX, static_cast<float>(33 * 0.01));
  EXPECT_EQ(C->CenterY, static_cast<float>(67 * 0.01));
  EXPECT_EQ(C->EdgeWidth, static_cast<float>(333.0 * 0.3));
  // This entry point takes a size instead of a rectangle, and no smoothness. The third float is
  // the tilt in degrees: 33 becomes about 0.576.
  TRef<TDrawFilter> Two = CreateFilterForEffect(TPoint{800, 600}, Effect(11, {1}, {}, {0, 0, 33}).Get(), 1, nullptr);
  EXPECT_EQ(dynamic_cast<TTwoSlidesEffect*>(Two.Get())->TiltAngle, static_cast<float>(33.0f / 180.0 * 3.14159265358979));
}

TEST(TransitionFactory, EffectSlidesGoThroughTheHook) {
  TRef<TAlphaFilter> Made = MakeRef<TAlphaFilter>();
  HookResult = Made.Get();
  // The record is global and Calls only grows, so it has to start from zero for the counts below.
  LastHookCall = {};
  // The factory only hands the slide on, so any address stands for it.
  int SlideStandIn = 0;
  TDrawItem* Slide = reinterpret_cast<TDrawItem*>(&SlideStandIn);
  TRef<TVykEffect> E = Effect(12, {});
  E->CustomNode = MakeRef<TIniSection>();
  SlideEffectFilterHook = &RecordingHook;
  TRef<TDrawFilter> F = CreateTransitionFilter(TRect{0, 0, 100, 100}, E.Get(), 3.5, 0.0, Slide);
  // Both globals are cleared straight after the call. The null HookResult is also needed further
  // down, where the hook is set again and must return nil.
  SlideEffectFilterHook = nullptr;
  HookResult = nullptr;
  EXPECT_EQ(F.Get(), Made.Get());
  EXPECT_EQ(LastHookCall.Calls, 1);
  EXPECT_EQ(LastHookCall.Slide, Slide);
  EXPECT_EQ(LastHookCall.Node, E->CustomNode.Get());
  EXPECT_EQ(LastHookCall.Duration, 3.5);
  // Other kinds never call it, and a nil result passes through.
  SlideEffectFilterHook = &RecordingHook;
  EXPECT_EQ(CreateTransitionFilter(TRect{0, 0, 100, 100}, Effect(1, {}).Get(), 1, 0, Slide).Get() != nullptr, true);
  // A nil answer is kept as the result, whereas a missing hook leads to an alpha filter, as the
  // last table row shows.
  EXPECT_EQ(CreateTransitionFilter(TRect{0, 0, 100, 100}, E.Get(), 1, 0, Slide).Get(), nullptr);
  SlideEffectFilterHook = nullptr;
  // Two calls in all: the first kind-12 request and the one that returned nil. The kind-1 request
  // between them added none.
  EXPECT_EQ(LastHookCall.Calls, 2);
}

}  // namespace transitionfactory_test
