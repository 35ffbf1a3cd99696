#pragma once
// The line metrics rule of vector texts: the pen and ink extents of a line's glyphs. Sums are
// kept wide and the results saturate to Int32, so metrics from a damaged stream cannot
// overflow.
#include <cstdint>

#include "imaging/VectorText.h"

// Collects the glyphs of one line.
class TLineMetricsBuilder {
 public:
  // A glyph at pen X with bearings A, C, black width B and its font's ascent and descent.
  void Add(int32_t X, int32_t A, int32_t B, int32_t C, int32_t Ascent, int32_t Descent);
  // The line's metrics; a line without glyphs gets the font's ascent and descent.
  void Finish(TLineMetrics& M, int32_t FontAscent, int32_t FontDescent) const;

 private:
  bool FAny = false;
  int64_t FMinInk = 0, FMaxInk = 0, FMinPen = 0, FMaxEnd = 0;
  int32_t FAscent = 0, FDescent = 0;
};
