#pragma once
// The arithmetic of video objects: the video time of a slide time, the deinterlace mode a
// source asks for and the field drawn at a moment, the chroma key in the units of the video
// shaders, and the crop rectangle of a rotated source.
#include <cstdint>

#include "foundation/FloatTypes.h"
#include "media/FrameSource.h"

struct TDrawVideoParams;

// The timing a video time is computed from (ms, except the multiplier).
struct TVideoTiming {
  double StartVykTime = 0;
  double FpsMultiplier = 1;
  double StartVideoTime = 0;
  double Duration = 0;
  // Slide start - the clip's SlideStart; 0 without a clip.
  double ClipOffset = 0;
  // The object's first delta time.
  double FirstDelta = 0;
};

// The video time at T (ms on the object's slide): the first frame (StartVideoTime) before the
// threshold, then StartVideoTime + (T - start) x FpsMultiplier, and StartVideoTime + Duration
// once the video has run through.
double VideoTimeAt(const TVideoTiming& Timing, double T);

// "DeinterlaceType" settings.
enum : uint8_t { diAuto = 0, diWave = 1, diBobEven = 2, diBobOdd = 3 };
// Setting with Auto resolved for the source: Wave for progressive material, BobEven for an
// interlaced top-field-first source, BobOdd for other interlaced sources.
uint8_t ResolveDeinterlace(uint8_t Setting, const TVideoParams& Params);
// The drawer's deinterlace mode for Mode (resolved) at video time V of a frame whose display
// interval has Middle as its middle: 0 both fields (Wave), else the field 1 or 2 the bob mode
// shows in that half.
uint8_t DeinterlaceField(uint8_t Mode, double V, double Middle);

// The chroma-key settings of a video object, copied as a block.
struct TVideoChroma {
  bool Enable = false;
  // The key colour, 32-bit ARGB.
  uint32_t KeyColor = 0xFF000000u;
  // The tolerance in 8-bit chroma steps.
  double Delta = 0;
};
// Fills ChromaKey, KeyU, KeyV and KeyTolerance of P: the key colour's chroma in planes of
// Matrix and range (the inverse of the conversion the video tables use), and the tolerance,
// both in 0 ... 1 (8-bit steps / 255).
void SetChromaKeyParams(const TVideoChroma& Chroma, TYUVMatrix Matrix, bool FullRange, TDrawVideoParams& P);

// The crop rectangle (L, T, R, B) of a source turned by Rotation degrees as it is stored: (T,
// R, B, L) at 90, (R, B, L, T) at 180, (B, L, T, R) at 270; unchanged otherwise.
TFloatRect RotatedCrop(const TFloatRect& Crop, int32_t Rotation);
