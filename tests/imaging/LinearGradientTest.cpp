#include "imaging/LinearGradient.h"

#include <gtest/gtest.h>

#include "foundation/Ref.h"
#include "imaging/Colors.h"
#include "support/AssertText.h"

TEST(LinearGradient, StopsFillTheTableBetweenThem) {
  auto G = MakeRef<TLinearGradient>();
  EXPECT_EQ(G->Colors()[0], 0u);  // a new table is transparent black
  G->AddStop(1, 0xFF0000FF);
  G->AddStop(0, 0xFFFF0000);
  G->Build(1);
  EXPECT_EQ(G->Colors()[0], 0xFFFF0000u);
  EXPECT_EQ(G->Colors()[1024], 0xFF0000FFu);
  EXPECT_EQ(G->Colors()[512], ARGBLerp(0xFFFF0000, 0xFF0000FF, 128));
  EXPECT_EQ(G->Colors()[100], ARGBLerp(0xFFFF0000, 0xFF0000FF, 25));  // round(100 * 256 / 1024)

  // Opacity scales every alpha; stops inside 0..1 leave the entries outside them alone.
  auto Inner = MakeRef<TLinearGradient>();
  Inner->AddStop(0.25f, 0xFF00FF00);
  Inner->AddStop(0.75f, 0x80FFFFFF);
  Inner->Build(0.5f);
  EXPECT_EQ(Inner->Colors()[255], 0u);
  EXPECT_EQ(Inner->Colors()[256], 0x8000FF00u);  // round(255 * 0.5) = 128
  EXPECT_EQ(Inner->Colors()[768], 0x40FFFFFFu);
  EXPECT_EQ(Inner->Colors()[769], 0u);

  // Stops at the same position keep the order they came in: a hard step.
  auto Step = MakeRef<TLinearGradient>();
  Step->AddStop(0, 0xFF000000);
  Step->AddStop(0.5f, 0xFF111111);
  Step->AddStop(0.5f, 0xFF222222);
  Step->AddStop(1, 0xFF222222);
  Step->Build(1);
  EXPECT_EQ(Step->Stops().Count(), 4);
  EXPECT_EQ(Step->Stops().Items[1].Color, 0xFF111111u);
  EXPECT_EQ(Step->Colors()[510], ARGBLerp(0xFF000000, 0xFF111111, 255));  // round(510 * 256 / 512)
  EXPECT_EQ(Step->Colors()[512], 0xFF222222u);

  // One stop, or none (opaque black), fills the whole table.
  auto One = MakeRef<TLinearGradient>();
  One->AddStop(0.3f, 0xFF123456);
  One->Build(1);
  EXPECT_EQ(One->Colors()[0], 0xFF123456u);
  EXPECT_EQ(One->Colors()[1024], 0xFF123456u);
  auto None = MakeRef<TLinearGradient>();
  None->Build(0.25f);
  EXPECT_EQ(None->Colors()[700], 0x40000000u);

  auto Outside = MakeRef<TLinearGradient>();
  Outside->AddStop(0, 0xFF000000);
  Outside->AddStop(1.5f, 0xFFFFFFFF);
  EXPECT_EQ(AssertTextOf([&] { Outside->Build(1); }), u"Assertion failed");
}

TEST(LinearGradient, PointsMapAlongTheAxisAndStopAtItsEnds) {
  auto G = MakeRef<TLinearGradient>();
  for (int32_t I = 0; I <= 4; ++I) G->AddStop(I / 4.0f, MakeARGB(I, 0, 0, 255));
  G->Build(1);
  G->SetLine({10, 20}, {10 + 1024 * 0.03f, 20 + 1024 * 0.04f});  // axis length 51.2, along (3, 4)
  struct {
    TFloatPoint P;
    uint32_t Index;
  } const Cases[] = {
      {{10, 20}, 0},
      {{10 + 1024 * 0.03f, 20 + 1024 * 0.04f}, 1024},
      {{10 + 512 * 0.03f, 20 + 512 * 0.04f}, 512},
      {{10 + 512 * 0.03f + 4, 20 + 512 * 0.04f - 3}, 512},  // across the axis: the same entry
      {{0, 0}, 0},                                          // before the start
      {{500, 500}, 1024},                                   // beyond the end
  };
  for (const auto& C : Cases) EXPECT_EQ(G->ColorAt(C.P), G->Colors()[C.Index]) << C.P.X << "," << C.P.Y;

  G->SetLine({5, 5}, {5, 5});  // no axis: the first entry
  EXPECT_EQ(G->ColorAt({100, -3}), G->Colors()[0]);
}
