#pragma once
// TMaskGenerator: renders a preset mask from its parameters: a soft-edged rounded rectangle
// or ellipse as grey levels, or a surface relief (dome, waves, ripples) as a normal map.
#include <cstdint>

#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "imaging/Image.h"
#include "imaging/Resample.h"
#include "objects/MaskParams.h"

class TMaskGenerator : public TRefObject {
 public:
  // Progress is asked after every row and may cancel the rest.
  explicit TMaskGenerator(const TResampleProgress& Progress) : Progress(Progress) {}

  // A new "R8G8B8" image of Width x Height named MaskImageName(Params): grey levels (kinds
  // 0, 1) or normals n as red (round(127 nx) + 128) mod 256, green likewise, blue
  // round(255 nz) (kinds 2 to 4). Rows after a cancel stay black (and the dome is not
  // smoothed); the image is returned all the same. A size outside the decoders' limits gives
  // nil (logged); a Kind above 4 is an assertion failure.
  TRef<TImage> Generate(const TMaskParams& Params);

  TResampleProgress Progress;
};

// The soft edge of a distance D from a shape of outer radius R with a soft band S: 255 inside
// R - S, 0 beyond R, an S-curve between (255 at D = R when S is 0).
uint8_t MaskSoftEdge(double D, double R, double S);
