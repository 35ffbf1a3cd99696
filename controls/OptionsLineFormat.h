#pragma once
// TOptionsLineFormat: the column starts lines of an options list share, so that lines of one
// format align their props.
#include <cstdint>

#include "foundation/DynArrays.h"
#include "foundation/Ref.h"

// Column positions (x from the list's left margin) and the clip flag.
class TOptionsLineFormat : public TRefObject {
 public:
  TIntegerDynArray Columns;  // capacity 4, doubling
  int32_t ColumnCount = 0;
  uint8_t Clip = 0;  // a column never starts after any later column's position

  void ClearColumns() { ColumnCount = 0; }
  // Appends a column start.
  void AddColumn(int32_t X);
};
