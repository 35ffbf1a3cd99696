/*
 * Checks the geometry, shading and draw order of the card-turning and two-slide transitions
 * without a screen: a filter draws into a recording controller, and the tests read back the tile
 * operations it noted. A filter is first given its area by Init, then its output rectangle, then a
 * time where one matters, and draws last. The controller's grid decides how many tiles, and so how
 * many operations, a draw leaves behind. TTwoSlidesEffect also counts its draws and does different
 * work on odd and even ones, so results depend on how often the same object has drawn.
 */
#include "scene/transitions/CardEffects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "foundation/Assert.h"
#include "support/scene/RecordingController.h"

namespace cardeffects_test {

constexpr float Pi = std::numbers::pi_v<float>;

// A 2 x 2 grid over (0, 0, 800, 600).
TRef<TRecordingController> Grid() {
  TRef<TRecordingController> C = MakeRef<TRecordingController>();
  C->SetGrid(std::vector<float>{0, 400, 800}, std::vector<float>{0, 300, 600});
  C->Clip = TRect{0, 0, 800, 600};
  return C;
}

// Prepares a filter for the same 800 x 600 area that Grid covers. With the default duration of 1,
// the time given to SetTime is also the finished fraction of the effect.
template <class TFilter>
void Ready(TFilter& F, float Duration = 1) {
  F.Init(TRect{0, 0, 800, 600}, Duration, 0);
  F.OutRect = F.Rect;
}

// The operations of one tile, in order.
std::vector<const TTileOp*> OpsOf(const std::vector<TTileOp>& Ops, int X, int Y) {
  // The result points into Ops, so the controller that owns the list must outlive it and record
  // nothing more meanwhile.
  std::vector<const TTileOp*> R;
  for (const TTileOp& Op : Ops)
    if (Op.Index.X == X && Op.Index.Y == Y) R.push_back(&Op);
  return R;
}

TEST(CardEffects, EaseInOut) {
  // The pairs fit 2t² up to the middle and 1 - 2(1 - t)² after it: 0.25 gives 0.125 and 0.75 gives
  // 0.875.
  const float Cases[][2] = {{0, 0}, {0.25f, 0.125f}, {0.5f, 0.5f}, {0.75f, 0.875f}, {1, 1}};
  for (const auto& C : Cases) EXPECT_FLOAT_EQ(EaseInOut(C[0]), C[1]) << C[0];
  for (const TFColorA& C : CardBackgroundColors) EXPECT_EQ(C, (TFColorA{0, 0, 0, 255}));
}

TEST(CardEffects, OverturnDrawsBackgroundThenCard) {
  struct TCase {
    const char* Name;
    int32_t Direction;
    bool Centered, Ease;
    float Time;
    float WantAngle, WantShade;
  };
  // The shades fit 100 + 155 x |cos(angle)|, rounded: a third of the turn is 60 degrees, so 100 +
  // 77.5 gives 178, and edge-on leaves 100. The eased quarter turns by only 0.125 Pi, which gives
  // 243.
  const TCase Cases[] = {
      {"start", 2, false, false, 0, 0, 255},
      {"half way: edge-on", 1, false, false, 0.5f, Pi / 2, 100},
      {"eased quarter", 3, false, true, 0.25f, 0.125f * Pi, 243},
      {"centred, a third", 6, true, false, 1 / 3.0f, Pi / 3, 178},
      {"end", 8, true, true, 1, Pi, 255},
  };
  for (const TCase& K : Cases) {
    // The constructor takes a direction from 1 to 4 and the centred flag adds 4 to it, so the case
    // with direction 6 passes 2 and must read back 6.
    TRef<TOverturnEffect> F = MakeRef<TOverturnEffect>(K.Direction - (K.Centered ? 4 : 0), 0.5f, K.Centered, K.Ease);
    EXPECT_EQ(F->Direction, K.Direction) << K.Name;
    EXPECT_TRUE(F->ExtendEdges);
    Ready(*F);
    F->SetTime(K.Time);
    EXPECT_NEAR(F->CurrentAngle(), K.WantAngle, 1e-6) << K.Name;
    TRef<TRecordingController> C = Grid();
    F->Draw(C.Get());
    for (int X = 0; X < 2; ++X) {
      for (int Y = 0; Y < 2; ++Y) {
        const auto Ops = OpsOf(C->Ops, X, Y);
        // Two groups of four per tile: a begin, two triangles and an end for the background, then
        // the same for the card. The indices below rely on this layout.
        ASSERT_EQ(Ops.size(), 8u) << K.Name;
        // Black background first, untextured.
        EXPECT_EQ(Ops[0]->Kind, TTileOp::BeginDraw);
        EXPECT_FALSE(Ops[0]->Textured);
        EXPECT_FALSE(Ops[0]->AltShader);
        EXPECT_EQ(Ops[1]->Kind, TTileOp::AddColoredTriangle);
        EXPECT_EQ(Ops[1]->Colors[0], (TFColorA{0, 0, 0, 255}));
        EXPECT_EQ(Ops[3]->Kind, TTileOp::EndDraw);
        // Then the card, textured with the second shader.
        EXPECT_EQ(Ops[4]->Kind, TTileOp::BeginDraw);
        EXPECT_TRUE(Ops[4]->Textured && Ops[4]->AltShader);
        for (int I = 5; I < 7; ++I) {
          ASSERT_EQ(Ops[I]->Kind, TTileOp::AddTexturedTriangle3D) << K.Name;
          for (const TPointInfo& S : Ops[I]->V) EXPECT_EQ(S.Alpha, K.WantShade) << K.Name;
          for (const T3DPointInfo& P : Ops[I]->P) {
            // Directions up to 4 turn about an edge, and no corner may come in front of the screen
            // plane at Z = 0. The centred ones do come forward, so they are left out here.
            if (K.Direction <= 4) {
              EXPECT_GE(P.Z, 0) << K.Name;
            }
            // Edge-on, the whole card lies on the middle line.
            if (K.WantAngle == Pi / 2) {
              EXPECT_NEAR(P.X, 400, 1e-3) << K.Name;
            }
          }
        }
      }
    }
  }
}

TEST(CardEffects, OverturnDepths) {
  // About the nearer edge the card recedes; about the middle it turns through the screen.
  const TRect B{0, 0, 800, 600};
  for (int32_t D = 1; D <= 8; ++D) {
    TOverturnEffect F(D > 4 ? D - 4 : D, 0.5f, D > 4, false);
    // Two angles before edge-on (Pi / 2, about 1.57) and two after it, so both signs of E below
    // are used.
    for (const float A : {0.3f, 1.2f, 2.0f, 2.9f}) {
      const auto P = F.CardCorners(A, B);
      const bool Vertical = D == 1 || D == 2 || D == 5 || D == 6;
      // Half the card's extent across its turning line: half of 800 for a vertical line, half of
      // 600 for a horizontal one.
      const float W = Vertical ? 400 : 300;
      const float Angle = D % 2 ? -A : A;
      const float E = std::fabs(Angle) >= Pi / 2 ? -1.0f : 1.0f;
      // E changes sign past edge-on, which swaps the corners that lie in front and behind. For
      // direction 6, an angle of 1.2 gives R = 0.5 x 0.932 x 400 = 186.4, while 2.0 gives -181.9.
      const float R = E * 0.5f * std::sin(Angle) * W;
      for (const T3DPointInfo& Q : P) {
        if (D <= 4) {
          EXPECT_GE(Q.Z, 0) << D << " " << A;
        } else {
          EXPECT_NEAR(std::fabs(Q.Z), std::fabs(R), 1e-3) << D << " " << A;
        }
      }
      if (D > 4) {
        // The edge through P0 (with P1 about the vertical line, P2 about the horizontal
        // one) comes forward by r, the other edge goes back by r.
        EXPECT_NEAR(P[0].Z, -R, 1e-3) << D << " " << A;
        EXPECT_NEAR(P[Vertical ? 1 : 2].Z, -R, 1e-3) << D << " " << A;
        EXPECT_NEAR(P[3].Z, R, 1e-3) << D << " " << A;
      }
    }
  }
  // A direction outside 1 to 8 passes through the constructor and Init; the assertion comes from
  // Draw.
  TOverturnEffect Bad(9, 0.5f, false, false);
  Ready(Bad);
  TRef<TRecordingController> C = Grid();
  EXPECT_THROW(Bad.Draw(C.Get()), EAssertionFailed);
}

TEST(CardEffects, TwoSlidesAtTheStart) {
  // Direction 1 moves sideways with a reflection; 3 moves vertically without one.
  struct TCase {
    int32_t Direction;
    size_t CardTriangles;  // per tile
  };
  // A tile's card takes two triangles; directions 1 and 2 add two more for the reflection.
  const TCase Cases[] = {{1, 4}, {2, 4}, {3, 2}, {4, 2}};
  const float Depth = 0.5f, Tilt = 30;
  const float T = std::sin(Tilt / 180 * Pi);
  for (const TCase& K : Cases) {
    TRef<TTwoSlidesEffect> F = MakeRef<TTwoSlidesEffect>(K.Direction, Depth, 0.25f, Tilt);
    Ready(*F);
    F->SetTime(0);
    // The time stays at 0 while one filter draws four times, so the differences between calls come
    // from its draw count alone. A fresh controller per call keeps their operations apart.
    for (int Call = 1; Call <= 4; ++Call) {
      TRef<TRecordingController> C = Grid();
      F->Draw(C.Get());
      const bool Odd = Call % 2 == 1;
      size_t Background = 0, Card = 0;
      for (const TTileOp& Op : C->Ops) {
        if (Op.Kind == TTileOp::AddColoredTriangle) ++Background;
        if (Op.Kind != TTileOp::AddTexturedTriangle3D) continue;
        ++Card;
        bool Reflected = false;
        // A reflection hangs below the slide's bottom edge at 600. The small margin keeps
        // triangles that merely touch that edge from counting as reflected.
        for (const T3DPointInfo& P : Op.P) Reflected = Reflected || P.Y > 600.001f;
        for (int I = 0; I < 3; ++I) {
          const TPointInfo& S = Op.V[I];
          const T3DPointInfo& P = Op.P[I];
          if (Reflected) {
            // The reflection fades with distance from the bottom edge: source row 600 gives 128,
            // row 300 gives 32, and from row 200 upwards the value is held at 0.
            EXPECT_FLOAT_EQ(S.Alpha, std::max(0.0f, 192 * S.Y / 600 - 64)) << K.Direction;
            continue;
          }
          EXPECT_EQ(S.Alpha, 255);
          if (Odd) {
            // The first call's slide lies back by the full depth, tilted, not moved aside.
            EXPECT_NEAR(P.X, S.X, 1e-3) << K.Direction;
            EXPECT_NEAR(P.Y, S.Y, 1e-3) << K.Direction;
            const float Along = K.Direction <= 2 ? S.X : S.Y;
            const float Span = K.Direction <= 2 ? 800.0f : 600.0f;
            // The offsets of the first call point back: negative for 1 and 3, positive for 2 and 4.
            const float TiltZ = (K.Direction == 2 || K.Direction == 4) ? (Span - Along) * T : Along * T;
            // Tilt 30 makes T 0.5. In direction 1 the left edge lies at 600 x 0.5 = 300 and the
            // right edge at 300 + 800 x 0.5 = 700; direction 2 has them the other way round.
            EXPECT_NEAR(P.Z, 600 * Depth + TiltZ, 0.05) << K.Direction;
          } else {
            // Compared exactly: at time 0 the even call's slide lies flat on the screen, at its
            // source position.
            EXPECT_EQ(P.X, S.X);
            EXPECT_EQ(P.Y, S.Y);
            EXPECT_EQ(P.Z, 0);
          }
        }
      }
      // Two background triangles for each of the four tiles, on odd calls only: on an even call
      // they would paint over the slide just drawn.
      EXPECT_EQ(Background, Odd ? 8u : 0u) << K.Direction << " call " << Call;
      EXPECT_EQ(Card, 4 * K.CardTriangles) << K.Direction << " call " << Call;
    }
    EXPECT_EQ(F->DrawCount, 4u);
  }
  TTwoSlidesEffect Bad(5, 1, 1, 0);
  Ready(Bad);
  TRef<TRecordingController> C = Grid();
  EXPECT_THROW(Bad.Draw(C.Get()), EAssertionFailed);
}

// The textured triangles (source and destination) a filter drew at Time over Area, with a
// one-cell grid over GridX x GridY, each moved back by Area's corner.
struct TCardTriangle {
  std::vector<TPointInfo> Src;
  std::vector<T3DPointInfo> Dst;
};
template <class TFilter>
std::vector<TCardTriangle> CardsOf(TFilter& F, const TRect& Area, std::vector<float> GridX, std::vector<float> GridY,
                                   float Time) {
  // The area comes from the caller and the grid may reach beyond it, so Clip and OutRect are both
  // set to Area and not to the grid's bounds.
  F.Init(Area, 1, 0);
  F.OutRect = Area;
  F.SetTime(Time);
  TRef<TRecordingController> C = MakeRef<TRecordingController>();
  C->SetGrid(GridX, GridY);
  C->Clip = Area;
  F.Draw(C.Get());
  std::vector<TCardTriangle> R;
  const float L = static_cast<float>(Area.Left), T = static_cast<float>(Area.Top);
  for (const TTileOp& Op : C->Ops) {
    if (Op.Kind != TTileOp::AddTexturedTriangle3D) continue;
    TCardTriangle& K = R.emplace_back();
    for (TPointInfo V : Op.V) K.Src.push_back(PointInfo(V.X - L, V.Y - T, V.Alpha));
    // Only X and Y are moved back; depth does not depend on where the area lies and is compared as
    // it is.
    for (T3DPointInfo P : Op.P) K.Dst.push_back({P.X - L, P.Y - T, P.Z, 1});
  }
  return R;
}

TEST(CardEffects, CardsAreTheAreaTheyAreDrawnIntoWhereverItLiesAndWhateverTheGrid) {
  // The area at the corner of a grid of its own, and the same area moved off it (past the top,
  // as a covering show lies) inside a larger grid: the same cards, moved with it.
  const TRect Home{0, 0, 400, 300}, Moved{150, -40, 550, 260};
  // Each case holds a maker and not a filter, because a filter that has drawn once would draw its
  // other slide the next time.
  struct TCase {
    const char* Name;
    std::function<TRef<TDrawFilter>()> Make;
  };
  const TCase Cases[] = {
      {"overturn about the vertical line", [] { return TRef<TDrawFilter>(MakeRef<TOverturnEffect>(2, 0.5f, false, false)); }},
      {"overturn about the horizontal middle", [] { return TRef<TDrawFilter>(MakeRef<TOverturnEffect>(3, 0.4f, true, true)); }},
      {"two slides sideways", [] { return TRef<TDrawFilter>(MakeRef<TTwoSlidesEffect>(1, 0.5f, 0.5f, 10)); }},
      {"two slides the other way", [] { return TRef<TDrawFilter>(MakeRef<TTwoSlidesEffect>(2, 0.5f, 0.5f, 10)); }},
      {"two slides up", [] { return TRef<TDrawFilter>(MakeRef<TTwoSlidesEffect>(3, 0.5f, 0.5f, 10)); }},
      {"two slides down", [] { return TRef<TDrawFilter>(MakeRef<TTwoSlidesEffect>(4, 0.5f, 0.5f, 10)); }},
  };
  for (const TCase& K : Cases)
    for (float Time : {0.3f, 0.7f}) {
      // The two times lie on either side of the middle, so the overturn is compared both before
      // and after edge-on.
      SCOPED_TRACE(std::string(K.Name) + " at " + std::to_string(Time));
      TRef<TDrawFilter> A = K.Make(), B = K.Make();
      const auto Want = CardsOf(*A, Home, {0, 400}, {0, 300}, Time);
      // The single cell is 800 x 480 around a 400 x 300 area. A card spread over the cell instead
      // of the area would differ in both its source and its destination points.
      const auto Got = CardsOf(*B, Moved, {-100, 700}, {-80, 400}, Time);
      // Without this, two empty lists would match and the loop would compare nothing.
      ASSERT_FALSE(Want.empty());
      ASSERT_EQ(Got.size(), Want.size());
      for (std::size_t I = 0; I < Want.size(); ++I)
        for (int V = 0; V < 3; ++V) {
          EXPECT_NEAR(Got[I].Src[V].X, Want[I].Src[V].X, 1e-3) << I;
          EXPECT_NEAR(Got[I].Src[V].Y, Want[I].Src[V].Y, 1e-3) << I;
          EXPECT_NEAR(Got[I].Src[V].Alpha, Want[I].Src[V].Alpha, 1e-3) << I;
          EXPECT_NEAR(Got[I].Dst[V].X, Want[I].Dst[V].X, 1e-3) << I;
          EXPECT_NEAR(Got[I].Dst[V].Y, Want[I].Dst[V].Y, 1e-3) << I;
          EXPECT_NEAR(Got[I].Dst[V].Z, Want[I].Dst[V].Z, 1e-3) << I;
        }
    }
}

}  // namespace cardeffects_test
