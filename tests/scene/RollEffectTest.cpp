/*
 * Checks the page-roll transition at two levels. The effect maps mode and direction to a roller
 * type, creates the roller while drawing and emits 3D triangles to a recording controller; the
 * roller itself cuts the sheet into strips and hands them to a sink. Tests set the progress, draw,
 * and only then read the roller or the recorded operations. Geometry is mostly checked along the
 * direction of the roll, so that the same bounds serve all eight types.
 */
#include "scene/transitions/RollEffect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "foundation/Assert.h"
#include "support/scene/RecordingController.h"

namespace rolleffect_test {

constexpr double Pi = std::numbers::pi;

TRef<TRecordingController> Controller(std::vector<float> XB, std::vector<float> YB, TRect Clip) {
  TRef<TRecordingController> C = MakeRef<TRecordingController>();
  C->SetGrid(XB, YB);
  C->Clip = Clip;
  return C;
}

// The radius is set before the first Draw, which corrects it and creates the roller. The rectangle
// is 800 x 600, and many expected numbers below follow from it.
TRef<TRollEffect2> Roll(int32_t Mode, int32_t Direction, int32_t Radius) {
  TRef<TRollEffect2> F = MakeRef<TRollEffect2>(Mode, Direction);
  F->RollRadius = Radius;
  F->Init(TRect{0, 0, 800, 600}, 1, 0);
  F->OutRect = F->Rect;
  return F;
}

struct TStrip {
  std::array<TPointInfo, 3> V;
  bool Back;
};
struct TStripLog {
  void Add(const TPointInfo& V0, const TPointInfo& V1, const TPointInfo& V2, bool Back) { Strips.push_back({{V0, V1, V2}, Back}); }
  std::vector<TStrip> Strips;
};

// A sheet point's coordinate along the roll: X or Y for straight rolls, the diagonal
// coordinate from the start corner for diagonal ones.
float AxisOf(const TRoller3& R, const TPointInfo& P) {
  if (R.DirY == 0) return P.X;
  if (R.DirX == 0) return P.Y;
  const float G = R.DirX > 0 ? 1.0f : -1.0f;
  // The diagonal coordinate is half the sum of the X and Y distances from the start corner. On the
  // 800 x 600 sheet the two side corners lie at 400 and 300, and the far corner at 700.
  return R.StartX + G * (std::fabs(P.X - R.StartX) + std::fabs(P.Y - R.StartY)) / 2;
}

TEST(RollEffect, DirectionTable) {
  // Index D - 1. Directions 1 to 4 use each type once and 5 to 8 use the same four again with
  // Reverse set: directions 1 and 7 are both type 1, once forwards and once reversed.
  const int32_t Straight[8] = {1, 4, 2, 3, 2, 3, 1, 4};
  const int32_t Diagonal[8] = {5, 7, 8, 6, 8, 6, 5, 7};
  for (int32_t D = 1; D <= 8; ++D) {
    EXPECT_EQ(RollerTypeOf(14, D), Straight[D - 1]) << D;
    EXPECT_EQ(RollerTypeOf(15, D), Diagonal[D - 1]) << D;
    EXPECT_EQ(MakeRef<TRollEffect2>(14, D)->Reverse, D > 4) << D;
    EXPECT_TRUE(MakeRef<TRollEffect2>(15, D)->ExtendEdges);
  }
  const int32_t Bad[][2] = {{14, 0}, {15, 9}, {13, 1}, {16, 4}};
  for (const auto& B : Bad) EXPECT_THROW(RollerTypeOf(B[0], B[1]), EAssertionFailed) << B[0] << " " << B[1];
  // Building an effect with a bad direction does not throw; the direction is first checked when
  // Draw needs the roller type.
  TRef<TRollEffect2> F = Roll(14, 9, 50);
  TRef<TRecordingController> C = Controller({0, 800}, {0, 600}, TRect{0, 0, 800, 600});
  EXPECT_THROW(F->Draw(C.Get()), EAssertionFailed);
}

TEST(RollEffect, RollerSettings) {
  struct TCase {
    int32_t Radius;
    bool FullTurn;
    float WantRadius;
    int32_t WantFineStep;
    float WantMaxAngle;
  };
  // The radius is at least 2. The steps fit a tenth of the radius, truncated and no less than 3
  // (45 gives 4, 99 gives 9), and 8 from radius 100 on. FullTurn curls through 1.5 pi, not a whole
  // circle.
  const TCase Cases[] = {{1, false, 2, 3, 3.14159274f}, {-7, false, 2, 3, 3.14159274f}, {45, false, 45, 4, 3.14159274f},
                         {99, true, 99, 9, 4.712389f},  {100, false, 100, 8, 3.14159274f}, {500, true, 500, 8, 4.712389f}};
  for (const TCase& K : Cases) {
    for (const int32_t D : {1, 6}) {
      TRef<TRollEffect2> F = Roll(14, D, K.Radius);
      F->FullTurn = K.FullTurn;
      F->SetTime(0.5f);
      TRef<TRecordingController> C = Controller({0, 800}, {0, 600}, TRect{0, 0, 800, 600});
      F->Draw(C.Get());
      ASSERT_TRUE(F->Roller);
      // The corrected radius is written back to the effect, so a request for -7 reads as 2 after
      // drawing.
      EXPECT_EQ(F->RollRadius, static_cast<int32_t>(K.WantRadius)) << K.Radius;
      EXPECT_EQ(F->Roller->Radius, K.WantRadius) << K.Radius;
      EXPECT_EQ(F->Roller->FineStep, K.WantFineStep) << K.Radius;
      EXPECT_EQ(F->Roller->MaxAngle, K.WantMaxAngle) << K.Radius;
      // Direction 1 rolls out from the left edge; 6 (reversed, type 3) rolls up from the
      // flat sheet at the top edge to beyond the bottom.
      if (D == 1) {
        EXPECT_FLOAT_EQ(F->StartPos, -K.WantRadius);
        EXPECT_FLOAT_EQ(F->EndPos, 800);
      } else {
        EXPECT_FLOAT_EQ(F->StartPos, 0);
        EXPECT_FLOAT_EQ(F->EndPos, 600 + K.WantRadius);
      }
    }
  }
}

TEST(RollEffect, Horizon) {
  // With no real root there is no horizon to find, and the result falls back to a quarter turn.
  EXPECT_FLOAT_EQ(RollHorizon(1, 1, 0.1f), static_cast<float>(Pi / 2));  // d = 0.01 - 1 < 0
  // (a, b, c) from a known smaller root t0 and a second root t1: with u = tan(t/2) the
  // equation is (2a - b) u^2 + 2c u + b = 0.
  const double Roots[][2] = {{0.3, 2.0}, {1.2, 2.9}, {0.8, 5.5}, {2.0, 4.0}, {0.05, 1.0}};
  for (const auto& R : Roots) {
    // Works backwards from chosen roots: their product times 10 is b, their sum times -10 is 2c,
    // and 2a - b = 10 gives a. Beyond pi the tangent of the half angle is negative, as for 5.5, so
    // the smaller u may belong to the larger angle; the function must return the smaller angle.
    const double U0 = std::tan(R[0] / 2), U1 = std::tan(R[1] / 2);
    const double B = 10 * U0 * U1;  // leading coefficient 10
    const double C = -10 * (U0 + U1) / 2;
    const double A = (10 + B) / 2;
    const float Got = RollHorizon(static_cast<float>(A), static_cast<float>(B), static_cast<float>(C));
    EXPECT_NEAR(Got, R[0], 2e-5) << R[0];
    // Puts the answer back into a(1 - cos t) + b cos t + c sin t = 0. The tolerance grows with a
    // because the rounding error does.
    EXPECT_NEAR(A * (1 - std::cos(Got)) + B * std::cos(Got) + C * std::sin(Got), 0, 1e-3 * std::fabs(A)) << R[0];
  }
}

TEST(RollEffect, StripsNeverStraddleTheSilhouette) {
  for (int32_t Type = 1; Type <= 8; ++Type) {
    for (const bool FullTurn : {false, true}) {
      for (const bool Persp : {false, true}) {
        TRoller3 R(0, 0, 800, 600, Type, Persp, 2);
        // The roller is driven directly here, so the curl can go through a whole 2 pi, further
        // than the effect itself sets.
        R.MaxAngle = FullTurn ? 6.2831855f : 3.14159274f;
        R.SetRadius(60);
        TStripLog Log;
        // The sink keeps a pointer to Log, which therefore has to live as long as the roller is
        // used; the log is emptied before each position.
        R.Sink = MakeMethod<&TStripLog::Add>(&Log);
        float Start = 0, End = 0;
        R.GetRange(Start, End);
        for (const float P : {0.0f, 0.2f, 0.45f, 0.7f, 1.0f}) {
          Log.Strips.clear();
          R.SetPosition(Start + (End - Start) * P);
          const std::string Where = "type " + std::to_string(Type) + (FullTurn ? " full" : "") + (Persp ? " persp" : "") +
                                    " at " + std::to_string(P);
          ASSERT_FALSE(Log.Strips.empty()) << Where;
          // Everything in coordinates that grow along the roll.
          const bool Diag = R.DirX * R.DirY != 0;
          // Rolls towards smaller coordinates are mirrored by G = -1, so that Lo, Hi and the cuts
          // can be compared in the same way for every type.
          const float G = (Diag ? R.DirX : R.AxisSign) > 0 ? 1.0f : -1.0f;
          const float Pos = (Diag ? R.DiagPosition : R.Position) * G;
          // The curl takes up radius times angle of sheet: 60 * pi, about 188 pixels, past the
          // position. On a diagonal that length is projected by DirX to match AxisOf.
          const float CurlEnd = Pos + (Diag ? std::fabs(R.DirX) : 1.0f) * R.Radius * R.MaxAngle;
          const float Start0 = (R.DirY == 0 || Diag ? R.StartX : R.StartY) * G;
          // Places where a strip may end early: the silhouette between front and back, the two
          // side corners of a diagonal roll at 300 and 400, and the far end. Straight rolls have
          // no corner cuts, so 1e9 stands in as a value no strip reaches.
          const float Cuts[] = {R.Silhouette * G, Diag ? Start0 + 300 : 1e9f, Diag ? Start0 + 400 : 1e9f,
                                Diag ? Start0 + 700 : (R.DirY == 0 ? R.EndX : R.EndY) * G};
          for (const TStrip& T : Log.Strips) {
            float Lo = 1e30f, Hi = -1e30f;
            for (const TPointInfo& V : T.V) {
              const float C = AxisOf(R, V) * G;
              Lo = std::min(Lo, C);
              Hi = std::max(Hi, C);
            }
            // A strip shows one face only: back strips lie past the silhouette and front strips
            // before it, with 0.01 for rounding.
            if (T.Back) {
              EXPECT_GE(Lo, Cuts[0] - 0.01f) << Where;
            } else {
              EXPECT_LE(Hi, Cuts[0] + 0.01f) << Where;
            }
            // 50 pixels where flat, FineStep in the curl, shorter only where cut.
            const float Width = Hi - Lo;
            const bool CutThere = std::any_of(std::begin(Cuts), std::end(Cuts), [&](float X) { return std::fabs(X - Hi) < 0.02f; });
            // A full 50-pixel step from Lo would touch the curl, so the fine step applies already
            // from 50 pixels before it.
            const bool InCurl = Lo + 50 - Pos >= 0 && Lo - CurlEnd <= 0;
            if (!CutThere) {
              EXPECT_NEAR(Width, InCurl ? R.FineStep : 50, 0.02f) << Where << " from " << Lo;
            }
            EXPECT_LE(Width, 50.02f) << Where;
          }
        }
      }
    }
  }
}

TEST(RollEffect, SheetAtTheEnds) {
  // Straight and diagonal, both orientations: at progress 0 the front of the sheet lies
  // rolled up at or before the start edge; at progress 1 everything is front and flat.
  for (const int32_t Mode : {14, 15}) {
    for (int32_t D = 1; D <= 4; ++D) {
      TRef<TRollEffect2> F = Roll(Mode, D, 40);
      // A solid back is drawn as coloured triangles, which leaves the textured ones to the front.
      // The checks below rely on that split.
      F->SolidBack = true;
      TRef<TRecordingController> C = Controller({0, 400, 800}, {0, 300, 600}, TRect{0, 0, 800, 600});
      F->SetTime(0);
      F->Draw(C.Get());
      const TRoller3& R = *F->Roller;
      size_t Front = 0;
      for (const TTileOp& Op : C->Ops) {
        if (Op.Kind != TTileOp::AddTexturedTriangle3D) continue;
        ++Front;
        for (const T3DPointInfo& P : Op.P) {
          // Distance past the start corner along the roll.
          const float Along = (P.X - R.StartX) * R.DirX + (P.Y - R.StartY) * R.DirY;
          EXPECT_LE(Along, 0.01f) << Mode << " " << D;
          EXPECT_EQ(P.Z, 0);
        }
      }
      // Without this count the loop would also pass if no front triangle had been drawn.
      EXPECT_GT(Front, 0u) << Mode << " " << D;
      C->Ops.clear();
      F->SetTime(1);
      F->Draw(C.Get());
      for (const TTileOp& Op : C->Ops) {
        EXPECT_NE(Op.Kind, TTileOp::AddColoredTriangle3D) << Mode << " " << D;
        if (Op.Kind != TTileOp::AddTexturedTriangle3D) continue;
        for (int I = 0; I < 3; ++I) {
          // P is the position drawn and V the point on the sheet; exact equality means that
          // nothing is displaced any more.
          EXPECT_EQ(Op.P[I].X, Op.V[I].X);
          EXPECT_EQ(Op.P[I].Y, Op.V[I].Y);
          EXPECT_EQ(Op.V[I].Alpha, 255);
        }
      }
    }
  }
}

TEST(RollEffect, SolidBackColours) {
  TRef<TRollEffect2> F = Roll(15, 2, 80);
  F->SolidBack = true;
  F->BackColor = TFColor{200, 100, 255};
  F->SetTime(0.4f);
  TRef<TRecordingController> C = Controller({0, 800}, {0, 600}, TRect{0, 0, 800, 600});
  F->Draw(C.Get());
  // The back cell's polygons, as fans, give the expected colours in order.
  const TCell& Cell = F->BackSeparator->GetCell(0, 0);
  std::vector<TFColorA> Want;
  int32_t Start = 0;
  for (int32_t K = 0; K < Cell.PolyCount; ++K) {
    // A polygon is drawn as a fan round its first point: four points give (0, 1, 2) and (0, 2, 3).
    // Polygons of one or two points, which a cut on a grid line can leave, give no triangle.
    for (int32_t V = Start + 1; V + 1 < Cell.PolyEnds[K]; ++V) {
      for (const int32_t I : {Start, V, V + 1}) {
        // On the back the point's alpha carries the shade, not transparency. It scales the colour
        // by S / 256: at S = 255 a red of 200 becomes 199, while the resulting alpha stays 255.
        const int S = static_cast<int>(std::lround(Cell.Points[I].Alpha));
        Want.push_back(TFColorA{static_cast<uint8_t>(200 * S >> 8), static_cast<uint8_t>(100 * S >> 8),
                                static_cast<uint8_t>(255 * S >> 8), 255});
      }
    }
    Start = Cell.PolyEnds[K];
  }
  std::vector<TFColorA> Got;
  bool SawSolidBatch = false;
  for (const TTileOp& Op : C->Ops) {
    if (Op.Kind == TTileOp::BeginDraw && !Op.Textured && !Op.AltShader) SawSolidBatch = true;
    if (Op.Kind == TTileOp::AddColoredTriangle3D) Got.insert(Got.end(), Op.Colors.begin(), Op.Colors.end());
  }
  EXPECT_TRUE(SawSolidBatch);
  ASSERT_FALSE(Want.empty());
  EXPECT_EQ(Got, Want);
}

TEST(RollEffect, PerspectiveStaysFinite) {
  // A show may leave the depth factor out (0): the curl then stays flat in depth, and no
  // vertex becomes infinite or NaN at any progress.
  for (const float Depth : {0.0f, 1.5f}) {
    // Both modes are run because straight and diagonal rolls take their coordinates differently.
    for (const int32_t Mode : {14, 15}) {
      TRef<TRollEffect2> F = Roll(Mode, 2, 60);
      F->Perspective = true;
      F->DepthFactor = Depth;
      for (const float T : {0.0f, 0.1f, 0.5f, 1.0f}) {
        TRef<TRecordingController> C = Controller({0, 800}, {0, 600}, TRect{0, 0, 800, 600});
        F->SetTime(T);
        F->Draw(C.Get());
        size_t Drawn = 0;
        for (const TTileOp& Op : C->Ops) {
          for (const T3DPointInfo& P : Op.P) {
            ++Drawn;
            EXPECT_TRUE(std::isfinite(P.X) && std::isfinite(P.Y) && std::isfinite(P.Z)) << Mode << " " << Depth << " " << T;
            if (Depth == 0) {
              EXPECT_EQ(P.Z, 0);
            }
          }
        }
        EXPECT_GT(Drawn, 0u) << Mode << " " << Depth << " " << T;
      }
    }
  }
}

TEST(RollEffect, SkipsTilesOutsideTheClip) {
  TRef<TRollEffect2> F = Roll(14, 1, 30);
  F->SetTime(0.5f);
  // The clip covers x 300 to 600 and y 0 to 600. Columns 0 and 2 and row 2 only touch it at an
  // edge, which does not count as overlap, so column 1 and rows 0 and 1 remain.
  TRef<TRecordingController> C = Controller({0, 300, 600, 900}, {0, 300, 600, 900}, TRect{300, 0, 600, 600});
  F->Draw(C.Get());
  EXPECT_EQ(F->Columns, (std::vector<int32_t>{1}));
  EXPECT_EQ(F->Rows, (std::vector<int32_t>{0, 1}));
  ASSERT_FALSE(C->Ops.empty());
  for (const TTileOp& Op : C->Ops) {
    EXPECT_EQ(Op.Index.X, 1);
    EXPECT_LE(Op.Index.Y, 1);
  }
  // The roller spans the clip rectangle.
  EXPECT_EQ(F->Roller->StartX, 300);
  EXPECT_EQ(F->Roller->EndY, 600);
}

}  // namespace rolleffect_test
