/*
 * Appends column starts to an array that grows 4, 8, 16.
 */
#include "controls/OptionsLineFormat.h"

void TOptionsLineFormat::AddColumn(int32_t X) {
  if (ColumnCount >= static_cast<int32_t>(Columns.size())) Columns.resize(Columns.empty() ? 4 : Columns.size() * 2);
  Columns[ColumnCount++] = X;
}
