#pragma once
// The sprite-sheet animation of a still image: a grid of Columns x Rows cells shown one after
// the other, Count of them, each for its own duration. Slide objects fill it from their
// settings; the routines here parse the durations, compare two parameter sets and give the
// rectangle of one cell.
#include <cstdint>
#include <vector>

#include "foundation/ByteString.h"
#include "foundation/FloatTypes.h"

struct TImageAnimationParams {
  bool Enabled = false;
  int32_t Columns = 1;
  int32_t Rows = 1;
  int32_t Count = 1;
  std::vector<int32_t> Durations;  // milliseconds per frame
  int32_t RepCount = 0;
  double Offset = 0;
};

// Durations gets Count entries from the comma-separated Text: item i (0 when it is not a
// number) for the entries the text has, the last item repeated after them, 100 for every
// entry when the text has no item.
void ParseFrameDurations(const TByteString& Text, TImageAnimationParams& Params);
// Every field equal; Offset compared as a double (NaN equals nothing).
bool AnimationParamsEqual(const TImageAnimationParams& A, const TImageAnimationParams& B);
// The cell (Col, Row) of a Width x Height sheet of Columns x Rows cells, computed in double
// precision.
TFloatRect SpriteCellRect(int32_t Width, int32_t Height, int32_t Columns, int32_t Rows, int32_t Col, int32_t Row);
