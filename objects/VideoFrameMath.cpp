/*
 * Pure calculations for video objects: they map slide time to video time, choose the deinterlace
 * mode and then the field for a moment, and convert key colours and crops. ResolveDeinterlace
 * comes before DeinterlaceField, which treats an unresolved Auto like Wave.
 */
#include "objects/VideoFrameMath.h"

#include <algorithm>
#include <cmath>

#include "media/FrameSource.h"
#include "objects/ColorGradeTables.h"
#include "scene/DrawVideoParams.h"

double VideoTimeAt(const TVideoTiming& Timing, double T) {
  // A clip begun on an earlier slide has a negative start here: 500 - 3000 = -2500, so at T = 0 it
  // is 2500 ms in.
  const double A = Timing.StartVykTime - Timing.ClipOffset;
  // A clip that began on this slide waits for the object's first delta time too.
  const double G = std::abs(Timing.ClipOffset) < 0.00001 ? std::max(A, Timing.FirstDelta) : A;
  if (T < G) return Timing.StartVideoTime;
  // Duration is video time, so 10000 ms at multiplier 2 lasts 5000 ms on the slide.
  if (T <= A + Timing.Duration / Timing.FpsMultiplier) return Timing.StartVideoTime + (T - A) * Timing.FpsMultiplier;
  return Timing.StartVideoTime + Timing.Duration;
}

uint8_t ResolveDeinterlace(uint8_t Setting, const TVideoParams& Params) {
  if (Setting != diAuto) return Setting;
  if (!Params.Interlaced) return diWave;
  return Params.TopFieldFirst ? diBobEven : diBobOdd;
}

uint8_t DeinterlaceField(uint8_t Mode, double V, double Middle) {
  const bool FirstHalf = V < Middle;
  switch (Mode) {
    case diBobEven:
      return FirstHalf ? 1 : 2;
    case diBobOdd:
      return FirstHalf ? 2 : 1;
    default:
      return 0;
  }
}

void SetChromaKeyParams(const TVideoChroma& Chroma, TYUVMatrix Matrix, bool FullRange, TDrawVideoParams& P) {
  const double R = (Chroma.KeyColor >> 16) & 255, G = (Chroma.KeyColor >> 8) & 255, B = Chroma.KeyColor & 255;
  double U, V;
  ChromaOfColor(Matrix, FullRange, R, G, B, U, V);
  P.ChromaKey = Chroma.Enable;
  P.KeyU = static_cast<float>(std::clamp(U, 0.0, 255.0) / 255.0);
  P.KeyV = static_cast<float>(std::clamp(V, 0.0, 255.0) / 255.0);
  // A delta of 51 becomes 0.2.
  P.KeyTolerance = std::isfinite(Chroma.Delta) ? static_cast<float>(Chroma.Delta / 255.0) : 0.0f;
}

// The values only change places, so a turn of 90 followed by 270 restores the crop.
TFloatRect RotatedCrop(const TFloatRect& C, int32_t Rotation) {
  switch (Rotation) {
    case 90:
      return {C.Top, C.Right, C.Bottom, C.Left};
    case 180:
      return {C.Right, C.Bottom, C.Left, C.Top};
    case 270:
      return {C.Bottom, C.Left, C.Top, C.Right};
    default:
      return C;
  }
}
