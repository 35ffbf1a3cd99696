/*
 * Draws a preset mask pixel by pixel into a 24-bit bitmap and hands that to the image hook.
 * Generate first derives radii, soft bands and wave constants from the parameters, then picks a
 * formula per pixel by Kind. Kinds 0 and 1 turn a distance into grey through MaskSoftEdge; the
 * others turn a slope into a colour through MaskNormal. The dome gets a final smoothing pass.
 */
#include "objects/MaskGenerator.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/Assert.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "imaging/PixelFormat.h"
#include "imaging/SysBitmap.h"
#include "imaging/loaders/DecodeLimits.h"

namespace {

constexpr double MaskPi = 3.14159265358979323846;
// The normal pointing straight out, in the order blue, green, red: full Z, and 128 as the zero of
// Y and X.
constexpr TFColor MaskFlat{255, 128, 128};

double MaskFinite(float V) { return std::isfinite(V) ? V : 0.0; }

uint8_t MaskNormalByte(double V) {
  // Maps -1, 0 and 1 to 1, 128 and 255.
  return static_cast<uint8_t>((static_cast<int32_t>(std::nearbyint(127.0 * V)) + 128) & 255);
}

// The colour of the normal (X, Y, Z) scaled to unit length.
TFColor MaskNormal(double X, double Y, double Z) {
  const double L = std::sqrt(X * X + Y * Y + Z * Z);
  if (!(L > 0) || !std::isfinite(L)) return MaskFlat;
  X /= L;
  Y /= L;
  Z /= L;
  return {static_cast<uint8_t>(std::clamp(std::nearbyint(255.0 * Z), 0.0, 255.0)), MaskNormalByte(Y),
          MaskNormalByte(X)};
}

TFColor MaskGrey(uint8_t V) { return {V, V, V}; }

// Every pixel not on the border becomes the 1 2 1 / 2 4 2 / 1 2 1 mean of the unsmoothed image.
void MaskSmooth(TSysBitmap& B) {
  const int32_t W = B.Width(), H = B.Height();
  if (W < 3 || H < 3) return;
  // The mean must read unsmoothed neighbours, but rows are overwritten in place, hence the full
  // copy.
  std::vector<TFColor> Copy(static_cast<std::size_t>(W) * H);
  for (int32_t Y = 0; Y < H; ++Y) std::copy_n(B.Line24(Y), W, Copy.begin() + static_cast<std::ptrdiff_t>(Y) * W);
  auto At = [&Copy, W](int32_t X, int32_t Y) -> const TFColor& { return Copy[static_cast<std::size_t>(Y) * W + X]; };
  static constexpr int32_t Weights[3][3] = {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};
  for (int32_t Y = 1; Y < H - 1; ++Y) {
    TFColor* Row = B.Line24(Y);
    for (int32_t X = 1; X < W - 1; ++X) {
      int32_t Sb = 0, Sg = 0, Sr = 0;
      for (int32_t J = -1; J <= 1; ++J)
        for (int32_t I = -1; I <= 1; ++I) {
          const TFColor& C = At(X + I, Y + J);
          const int32_t Wt = Weights[J + 1][I + 1];
          Sb += Wt * C.B;
          Sg += Wt * C.G;
          Sr += Wt * C.R;
        }
      // The weights add up to 16, so the quotient stays within 0 to 255.
      Row[X] = {static_cast<uint8_t>(Sb / 16), static_cast<uint8_t>(Sg / 16), static_cast<uint8_t>(Sr / 16)};
    }
  }
}

}  // namespace

uint8_t MaskSoftEdge(double D, double R, double S) {
  if (D < R - S) return 255;
  if (D > R) return 0;
  // With no soft band only D = R is left here, and returning now avoids dividing by zero.
  if (!(S > 0)) return 255;
  const double T = (D - R + S) / S;
  // Two parabolas meet at T = 0.5. For R = 10 and S = 4, distances 7, 8 and 9 give 223, 127 and
  // 32.
  const double C = T < 0.5 ? 2 * T * T : 1 - 2 * (1 - T) * (1 - T);
  return static_cast<uint8_t>(255 - static_cast<int32_t>(std::clamp(std::nearbyint(255 * C), 0.0, 255.0)));
}

TRef<TImage> TMaskGenerator::Generate(const TMaskParams& Params) {
  VYK_ASSERT(Params.Kind <= 4, "TMaskGenerator: mask kind " + std::to_string(Params.Kind) + " unknown");
  const int32_t W = Params.Width, H = Params.Height;
  if (!DecodeSizeAllowed(W, H)) {
    GetLog()->LogOnce(u"Preset mask: size " + IntToStr(W) + u" x " + IntToStr(H) + u" refused");
    return nullptr;
  }
  const double Softness = MaskFinite(Params.Softness), Amount = MaskFinite(Params.Amount);
  const double Phase = MaskFinite(Params.Phase), Angle = MaskFinite(Params.Angle);
  TRef<TSysBitmap> B = CreateSysBitmap(W, H, PixelFormatR8G8B8);
  VYK_ASSERT(B, "");

  const double Cx = (W - 1) / 2.0, Cy = (H - 1) / 2.0;
  // Half the shorter side: a 200 x 100 mask has A = 50, and Amount 40 then makes a corner radius E
  // of 20.
  const int32_t A = std::min(W / 2, H / 2);
  // The corner radius, kept where an int holds it (a show may write any Amount).
  const auto E = static_cast<int32_t>(std::clamp(std::trunc(A * Amount / 100), -1073741824.0, 1073741824.0));
  // The added 1 keeps a one-pixel soft edge at Softness 0.
  const double S0 = E * Softness / 100 + 1;
  const double S1 = A * Softness / 100;
  // K scales the dome's Z, so a larger Softness tilts the normals more: 50 gives 2, 100 gives 1.
  // Values that round below 1 use 1, which also avoids dividing by zero.
  const double K = std::nearbyint(Softness) < 1 ? 1.0 : 100 / Softness;
  const double Mx = W / 2.0, My = H / 2.0;
  const double Rd = std::min(Mx, My) - 2, R2 = Rd * Rd;
  // Dd exceeds R2, so the normals at the rim still point outwards. A 100 x 100 mask has R2 = 2304
  // and Dd = 4608, giving a 45 degree tilt there when K is 1.
  const double Dd = (Mx - 2) * (Mx - 2) + (My - 2) * (My - 2);
  // Amount is the number of full waves across the width, or across the height for directions 1 and
  // 3.
  double WaveA = 0, WaveS = Amount * 2 * MaskPi / W;
  switch (Params.Direction) {
    case 1: WaveA = MaskPi / 2, WaveS = Amount * 2 * MaskPi / H; break;
    case 2: WaveA = MaskPi; break;
    case 3: WaveA = 3 * MaskPi / 2, WaveS = Amount * 2 * MaskPi / H; break;
    default: break;
  }
  // Phase is a percentage of a turn, advanced by a quarter turn: Phase 0 starts at 90 degrees,
  // where the cosine is zero.
  const double O = (Phase + 25) * 2 * MaskPi / 100;
  // Subtracting the cosine at the origin makes the slope zero at pixel (0, 0) whatever the phase.
  const double WaveR = Params.ZeroPhase ? std::cos(O) : 0;
  const double Bn = Angle * 2 * MaskPi / 360;
  const double RippleS = A > 0 ? Amount * 2 * MaskPi / A : 0;

  bool Cancelled = false;
  for (int32_t Y = 0; Y < H && !Cancelled; ++Y) {
    TFColor* Row = B->Line24(Y);
    for (int32_t X = 0; X < W; ++X) {
      switch (Params.Kind) {
        case 0: {
          const bool Left = X < E, Right = X >= W - E, Top = Y < E, Bottom = Y >= H - E;
          if ((Left || Right) && (Top || Bottom)) {
            // The arc centres mirror each other: with W = 200 and E = 20 they lie at X = 20 and
            // 179, each 20 pixels from its outer column.
            const double Dx = X - (Left ? E : W - E - 1), Dy = Y - (Top ? E : H - E - 1);
            Row[X] = MaskGrey(MaskSoftEdge(std::sqrt(Dx * Dx + Dy * Dy), E, S0));
          } else if (Top || Bottom) {
            // Both this and the corner formula put the outer row exactly at the edge radius with
            // the same band, so straight and curved parts join without a step.
            Row[X] = MaskGrey(MaskSoftEdge(std::fabs(Y - Cy), Cy, S0));
          } else if (Left || Right) {
            Row[X] = MaskGrey(MaskSoftEdge(std::fabs(X - Cx), Cx, S0));
          } else {
            Row[X] = MaskGrey(255);
          }
          break;
        }
        case 1: {
          // Scaling Y by W / H lets one radius, Cx, describe the ellipse.
          const double Dx = X - Cx, Dy = (Y - Cy) * W / H;
          Row[X] = MaskGrey(MaskSoftEdge(std::sqrt(Dx * Dx + Dy * Dy), Cx, S1));
          break;
        }
        case 2: {
          const double Dx = Mx - X, Dy = My - Y, Q = Dx * Dx + Dy * Dy;
          Row[X] = Q < R2 ? MaskNormal(Dx, Dy, K * std::sqrt(std::max(Dd - Q, 0.0))) : MaskFlat;
          break;
        }
        case 3: {
          const double T = (std::cos((Y * std::sin(WaveA) + X * std::cos(WaveA)) * WaveS + O) - WaveR) / 2;
          Row[X] = MaskNormal(T * std::cos(Bn), T * std::sin(Bn), 1);
          break;
        }
        default: {
          const double Dx = Mx - X, Dy = My - Y, Ed = std::sqrt(Dx * Dx + Dy * Dy);
          // The centre has no direction to divide by. When A is 0 every pixel ends here too, so Ed
          // / A is not reached.
          if (Ed > A || Ed == 0) {
            Row[X] = MaskFlat;
          } else {
            const double Er = Ed / A;
            // The last factor fades the ripples out towards radius A: 0.9375 halfway, 0 at the
            // rim.
            const double G = -std::cos(Ed * RippleS + O) * (1 - Er * Er * Er * Er);
            Row[X] = MaskNormal(G * Dx / Ed, G * Dy / Ed, 1);
          }
          break;
        }
      }
    }
    Cancelled = ProgressStopped(Progress, this);
  }
  if (Params.Kind == 2 && !Cancelled) MaskSmooth(*B);
  VYK_ASSERT(ImageFromBitmapHook, "");
  return ImageFromBitmapHook(B.Detach(), true, MaskImageName(Params));
}
