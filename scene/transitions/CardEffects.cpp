/*
 * Draws two transitions in which whole slides move as cards in depth. Each Draw works out where
 * the card of OutRect lies in space, then goes through the controller's grid, clips each tile to
 * OutRect and emits two textured triangles for what is left. The 2D points are the flat corners of
 * the clipped cell, and the 3D points are the same corners placed on the card. Since one formula
 * places the corners of every tile, neighbouring tiles meet on the moving card without seams.
 */
#include "scene/transitions/CardEffects.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/Assert.h"
#include "scene/transitions/TriController.h"

namespace {
namespace cardeffects_impl {

constexpr float Black = 0;

struct TSidesF {
  float L, T, R, B;
};

TSidesF SidesF(const TRect& R) {
  return {static_cast<float>(R.Left), static_cast<float>(R.Top), static_cast<float>(R.Right), static_cast<float>(R.Bottom)};
}

// The tile's cell clipped to Out; false when nothing is left.
bool ClippedCell(const TEffTile& Tile, const TRect& Out, TSidesF& S) {
  const TRect R{std::max(Tile.Rect.Left, Out.Left), std::max(Tile.Rect.Top, Out.Top), std::min(Tile.Rect.Right, Out.Right),
                std::min(Tile.Rect.Bottom, Out.Bottom)};
  // A cell that merely touches Out has no width or height and counts as empty. S is then left
  // unset, so callers must test the result.
  if (R.Right <= R.Left || R.Bottom <= R.Top) return false;
  S = SidesF(R);
  return true;
}

T3DPointInfo Lerp3(const T3DPointInfo& A, const T3DPointInfo& B, float F) {
  return {A.X + (B.X - A.X) * F, A.Y + (B.Y - A.Y) * F, A.Z + (B.Z - A.Z) * F, 1};
}

}  // namespace cardeffects_impl
}  // namespace

const std::array<TFColorA, 3> CardBackgroundColors{TFColorA{0, 0, 0, 255}, TFColorA{0, 0, 0, 255}, TFColorA{0, 0, 0, 255}};

float EaseInOut(float X) {
  if (X < 0.5f) return 2 * X * X;
  const float Rest = 1 - X;
  return 1 - 2 * Rest * Rest;
}

void FillCardBackground(TEffController* Controller) {
  for (int32_t IX = 0; IX < Controller->Cols; ++IX) {
    for (int32_t IY = 0; IY < Controller->Rows; ++IY) {
      TEffTile* Tile = Controller->GetTile(IX, IY);
      const cardeffects_impl::TSidesF S = cardeffects_impl::SidesF(Tile->Rect);
      const float A = cardeffects_impl::Black;
      const std::array<TPointInfo, 3> First{PointInfo(S.L, S.T, A), PointInfo(S.R, S.T, A), PointInfo(S.L, S.B, A)};
      const std::array<TPointInfo, 3> Second{PointInfo(S.L, S.B, A), PointInfo(S.R, S.T, A), PointInfo(S.R, S.B, A)};
      Tile->BeginDraw(false, false);
      Tile->AddColoredTriangle(First, CardBackgroundColors);
      Tile->AddColoredTriangle(Second, CardBackgroundColors);
      Tile->EndDraw();
    }
  }
}

TOverturnEffect::TOverturnEffect(int32_t ADirection, float ADepthScale, bool Centered, bool AEase)
    : Direction(Centered ? ADirection + 4 : ADirection), Ease(AEase), DepthScale(ADepthScale) {
  ExtendEdges = true;
}

// Runs from 0 to pi over the transition. At a quarter of the time it is pi/4, or pi/8 with Ease,
// because EaseInOut(0.25) is 0.125. Both ways pass pi/2 at half time.
float TOverturnEffect::CurrentAngle() const {
  constexpr double Pi = std::numbers::pi;
  if (Ease) return static_cast<float>(EaseInOut(static_cast<float>(Progress())) * Pi);
  return static_cast<float>(static_cast<double>(Time) * Pi * InvDuration);
}

std::array<T3DPointInfo, 4> TOverturnEffect::CardCorners(float A, const TRect& Bounds) const {
  VYK_ASSERT(Direction >= 1 && Direction <= 8, "Overturn direction outside 1..8");
  constexpr float HalfPi = std::numbers::pi_v<float> / 2;
  const cardeffects_impl::TSidesF S = cardeffects_impl::SidesF(Bounds);
  const bool Vertical = Direction == 1 || Direction == 2 || Direction == 5 || Direction == 6;
  // Only the sine below feels this sign, so an odd direction has the same outline as its even
  // partner with the depths of the two edges exchanged.
  const float Angle = Direction % 2 ? -A : A;
  const float C = Vertical ? (S.L + S.R) / 2 : (S.T + S.B) / 2;
  const float W = Vertical ? (S.R - S.L) / 2 : (S.B - S.T) / 2;
  // Past the quarter turn the cosine is negative. E makes M positive again, so O stays the right
  // or lower edge and the second slide is not shown mirrored. E also flips the sign of R, so that
  // slide turns in from the opposite depth.
  const float E = std::fabs(Angle) >= HalfPi ? -1.0f : 1.0f;
  const float M = E * std::cos(Angle) * W;
  const float O = C + M;
  const float R = E * DepthScale * std::sin(Angle) * W;
  // The edge through O and the edge through C - M: about the nearer edge the card stays
  // behind the screen plane, about its middle it turns through it.
  float ZO, ZM;
  // R = 30 gives ZO = 0 and ZM = 60, while R = -30 gives 60 and 0, so one edge stays at depth 0
  // and neither becomes negative. In the centred case the same R gives -30 and 30.
  if (Direction <= 4) {
    ZO = std::fabs(R) - R;
    ZM = std::fabs(R) + R;
  } else {
    ZO = -R;
    ZM = R;
  }
  if (Vertical) return {{{O, S.T, ZO, 1}, {O, S.B, ZO, 1}, {C - M, S.T, ZM, 1}, {C - M, S.B, ZM, 1}}};
  // Here P0 and P1 are the lower and upper ends of the left side, unlike the vertical case, where
  // they are the two ends of the right side. OnCard relies on both orders.
  return {{{S.L, O, ZO, 1}, {S.L, C - M, ZM, 1}, {S.R, O, ZO, 1}, {S.R, C - M, ZM, 1}}};
}

void TOverturnEffect::Draw(TEffController* Controller) {
  if (!Controller) return;
  const float A = CurrentAngle();
  // The card is the area the transition is drawn into (the show's rectangle), whatever grid
  // the controller keeps.
  const TRect& Bounds = OutRect;
  FillCardBackground(Controller);
  const std::array<T3DPointInfo, 4> P = CardCorners(A, Bounds);
  const bool Vertical = Direction == 1 || Direction == 2 || Direction == 5 || Direction == 6;
  // 255 when the card lies flat, falling to 100 when it stands edge-on at half time.
  const float Shade = static_cast<float>(std::nearbyint(std::fabs(std::cos(A)) * 155 + 100));
  const cardeffects_impl::TSidesF BS = cardeffects_impl::SidesF(Bounds);
  const float BW = BS.R - BS.L, BH = BS.B - BS.T;
  // A point of the bounds placed on the card.
  auto OnCard = [&](float X, float Y) {
    // BW and BH cannot be 0 here: with an empty OutRect, ClippedCell rejects every tile before
    // OnCard is called.
    const float FX = (X - BS.L) / BW, FY = (Y - BS.T) / BH;
    if (Vertical) {
      const T3DPointInfo Across = cardeffects_impl::Lerp3(P[2], P[0], FX);
      return T3DPointInfo{Across.X, P[0].Y + (P[1].Y - P[0].Y) * FY, Across.Z, 1};
    }
    const T3DPointInfo Down = cardeffects_impl::Lerp3(P[1], P[0], FY);
    return T3DPointInfo{P[0].X + (P[2].X - P[0].X) * FX, Down.Y, Down.Z, 1};
  };
  for (int32_t IX = 0; IX < Controller->Cols; ++IX) {
    for (int32_t IY = 0; IY < Controller->Rows; ++IY) {
      DrawTile = Controller->GetTile(IX, IY);
      cardeffects_impl::TSidesF S{};
      // The skip comes before BeginDraw, so a tile outside the area gets neither BeginDraw nor
      // EndDraw.
      if (!cardeffects_impl::ClippedCell(*DrawTile, OutRect, S)) continue;
      const TPointInfo LT = PointInfo(S.L, S.T, Shade), RT = PointInfo(S.R, S.T, Shade);
      const TPointInfo LB = PointInfo(S.L, S.B, Shade), RB = PointInfo(S.R, S.B, Shade);
      const T3DPointInfo LT3 = OnCard(S.L, S.T), RT3 = OnCard(S.R, S.T), LB3 = OnCard(S.L, S.B), RB3 = OnCard(S.R, S.B);
      DrawTile->BeginDraw(true, true);
      if (Vertical) {
        // The 2D and 3D arrays must list the corners in the same order. All four triangles of the
        // two branches share the diagonal LT-RB and the same winding on the flat card.
        DrawTile->AddTexturedTriangle3D(std::array<TPointInfo, 3>{RT, RB, LT}, std::array<T3DPointInfo, 3>{RT3, RB3, LT3});
        DrawTile->AddTexturedTriangle3D(std::array<TPointInfo, 3>{LT, RB, LB}, std::array<T3DPointInfo, 3>{LT3, RB3, LB3});
      } else {
        DrawTile->AddTexturedTriangle3D(std::array<TPointInfo, 3>{LB, LT, RB}, std::array<T3DPointInfo, 3>{LB3, LT3, RB3});
        DrawTile->AddTexturedTriangle3D(std::array<TPointInfo, 3>{RB, LT, RT}, std::array<T3DPointInfo, 3>{RB3, LT3, RT3});
      }
      DrawTile->EndDraw();
    }
  }
  DrawTile = nullptr;
}

TTwoSlidesEffect::TTwoSlidesEffect(int32_t ADirection, float ADepthScale, float ASideScale, float TiltDegrees)
    : Direction(ADirection),
      DepthScale(ADepthScale),
      SideScale(ASideScale),
      TiltAngle(static_cast<float>(TiltDegrees / 180.0 * std::numbers::pi)) {
  ExtendEdges = true;
}

void TTwoSlidesEffect::Draw(TEffController* Controller) {
  if (!Controller) return;
  VYK_ASSERT(Direction >= 1 && Direction <= 4, "Two-slides direction outside 1..4");
  // Odd calls open a frame and even calls finish it, so calls must come in pairs. A call without a
  // controller returns earlier and does not count.
  ++DrawCount;
  const bool Odd = DrawCount % 2 == 1;
  // The cards and their moves are those of the area the transition is drawn into.
  const TRect& Bounds = OutRect;
  const float Progress01 = static_cast<float>(Progress());
  const float B = EaseInOut(Progress01);
  // Filling again on the second call would cover the card that the first one drew.
  if (Odd) FillCardBackground(Controller);
  const cardeffects_impl::TSidesF BS = cardeffects_impl::SidesF(Bounds);
  float A, OX, OY;
  // The first call of a frame gets the larger A, the card further along its way back, and the
  // second the smaller. At progress 0.25, B is 0.125, so the calls use 0.875 and 0.125; at 0.75
  // they use 0.875 and 0.125 again, but with the two formulas exchanged. The slides must therefore
  // change their call order at half time.
  if ((Progress() >= 0.5) != Odd) {
    A = 1 - B;
    OX = BS.L - BS.R;
    OY = BS.T - BS.B;
  } else {
    A = B;
    OX = BS.R - BS.L;
    OY = BS.B - BS.T;
  }
  // Taken before the switch clears OY, so the depth follows the area's height for horizontal
  // directions too.
  const float DepthY = std::fabs(OY);
  switch (Direction) {
    case 1: OY = 0; break;
    case 2: OY = 0; OX = -OX; break;
    case 3: OX = 0; break;
    default: OX = 0; OY = -OY; break;
  }
  // Zero at A = 0 and A = 1 and largest at A = 0.5: the cards move apart until half time and come
  // back together. With SideScale 0.5 and a width of 800 the largest shift is 400.
  const float K = SideScale * std::sin(std::numbers::pi_v<float> * A);
  const float T = std::sin(A * TiltAngle);
  const float Z = A * DepthY * DepthScale;
  // The tilt counts from the card's own corner, so that the card is the same wherever the
  // area lies.
  auto Place = [&](float X, float Y) {
    const float U = X - BS.L, V = Y - BS.T;
    float D = Z;
    // The edge on the side the offset points to keeps depth Z, and the tilt grows towards the
    // opposite edge. With OX = 800 and T = 0.1, U = 800 adds nothing and U = 0 adds 80.
    if (OX > 0) D += (OX - U) * T;
    else if (OX < 0) D += U * T;
    else if (OY > 0) D += (OY - V) * T;
    else if (OY < 0) D += V * T;
    return T3DPointInfo{X + OX * K, Y + OY * K, D, 1};
  };
  const float Tt = static_cast<float>(OutRect.Top), Bt = static_cast<float>(OutRect.Bottom);
  // The reflection starts where Shade has just reached black: 192 * 0.33 - 64 is slightly below 0.
  // At the bottom of the area the shade is 128.
  const float Line = Tt + 0.33f * (Bt - Tt);
  for (int32_t IX = 0; IX < Controller->Cols; ++IX) {
    for (int32_t IY = 0; IY < Controller->Rows; ++IY) {
      DrawTile = Controller->GetTile(IX, IY);
      cardeffects_impl::TSidesF S{};
      if (!cardeffects_impl::ClippedCell(*DrawTile, OutRect, S)) continue;
      DrawTile->BeginDraw(true, true);
      const TPointInfo LT = PointInfo(S.L, S.T, 255), RT = PointInfo(S.R, S.T, 255);
      const TPointInfo LB = PointInfo(S.L, S.B, 255), RB = PointInfo(S.R, S.B, 255);
      DrawTile->AddTexturedTriangle3D(std::array<TPointInfo, 3>{LT, RT, LB},
                                      std::array<T3DPointInfo, 3>{Place(S.L, S.T), Place(S.R, S.T), Place(S.L, S.B)});
      DrawTile->AddTexturedTriangle3D(std::array<TPointInfo, 3>{LB, RT, RB},
                                      std::array<T3DPointInfo, 3>{Place(S.L, S.B), Place(S.R, S.T), Place(S.R, S.B)});
      if ((Direction == 1 || Direction == 2) && S.B > Line) {
        // The lower part of the tile mirrored about the target's bottom, darker towards the
        // top of the reflection (a shade below 0 is black), by the height in the area.
        const float Top = std::max(S.T, Line);
        auto Shade = [&](float Y) { return std::max(0.0f, 192 * (Y - Tt) / (Bt - Tt) - 64); };
        auto Mirrored = [&](float X, float Y) {
          T3DPointInfo P = Place(X, Y);
          // Only Y is turned over, so the reflection keeps the card's shift and depth. With Bt =
          // 600, a point at 500 goes to 700.
          P.Y = 2 * Bt - P.Y;
          return P;
        };
        const TPointInfo MLT = PointInfo(S.L, Top, Shade(Top)), MRT = PointInfo(S.R, Top, Shade(Top));
        const TPointInfo MLB = PointInfo(S.L, S.B, Shade(S.B)), MRB = PointInfo(S.R, S.B, Shade(S.B));
        DrawTile->AddTexturedTriangle3D(std::array<TPointInfo, 3>{MLT, MRT, MLB},
                                        std::array<T3DPointInfo, 3>{Mirrored(S.L, Top), Mirrored(S.R, Top), Mirrored(S.L, S.B)});
        DrawTile->AddTexturedTriangle3D(std::array<TPointInfo, 3>{MLB, MRT, MRB},
                                        std::array<T3DPointInfo, 3>{Mirrored(S.L, S.B), Mirrored(S.R, Top), Mirrored(S.R, S.B)});
      }
      DrawTile->EndDraw();
    }
  }
  DrawTile = nullptr;
}
