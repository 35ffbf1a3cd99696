#pragma once
// Combining marks and character clusters: which UTF-16 code units are combining marks (a
// table filled by InitializeText), and how long the cluster is that starts at a position, so
// that a base character is never separated from its marks nor a surrogate pair split.
#include <cstdint>
#include <string_view>

// True when the code unit is a combining mark (false before InitializeText).
bool IsCombiningMark(char16_t C);
// Code units of the cluster that starts at Pos (1-based) and ends at Last at the latest
// (inclusive, Pos <= Last): a surrogate pair or one unit, then the combining marks after it.
int32_t ClusterLength(std::u16string_view Text, int32_t Pos, int32_t Last);

// Fills and releases the mark table (InitializeText, FinalizeText).
void BuildCombiningMarks();
void ReleaseCombiningMarks();
// Number of code units flagged in the table.
int32_t CombiningMarkCount();
