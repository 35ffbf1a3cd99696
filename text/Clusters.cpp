/*
 * Flags combining marks in a table indexed by UTF-16 code unit and measures character clusters
 * with it. The compact ranges are expanded once by BuildCombiningMarks; ClusterLength then asks
 * IsCombiningMark about each following unit. Until the table is built, and again after its
 * release, no unit counts as a mark, so clusters are just single units or surrogate pairs.
 */
#include "text/Clusters.h"

#include <memory>

namespace {

struct TMarkRange {
  uint16_t First;
  uint16_t Count;
};

// The combining marks as (first code unit, count) ranges.
constexpr TMarkRange MarkRanges[] = {
    {0x0300, 79}, {0x0360, 3}, {0x0483, 4}, {0x0488, 2}, {0x0591, 17}, {0x05A3, 23}, {0x05BB, 3}, {0x05BF, 1},
    {0x05C1, 2}, {0x05C4, 1}, {0x064B, 11}, {0x0670, 1}, {0x06D6, 15}, {0x06E7, 2}, {0x06EA, 4}, {0x0711, 1},
    {0x0730, 27}, {0x07A6, 11}, {0x0901, 3}, {0x093C, 1}, {0x093E, 16}, {0x0951, 4}, {0x0962, 2}, {0x0981, 3},
    {0x09BC, 1}, {0x09BE, 7}, {0x09C7, 2}, {0x09CB, 3}, {0x09D7, 1}, {0x09E2, 2}, {0x0A02, 1}, {0x0A3C, 1},
    {0x0A3E, 5}, {0x0A47, 2}, {0x0A4B, 3}, {0x0A70, 2}, {0x0A81, 3}, {0x0ABC, 1}, {0x0ABE, 8}, {0x0AC7, 3},
    {0x0ACB, 3}, {0x0B01, 3}, {0x0B3C, 1}, {0x0B3E, 6}, {0x0B47, 2}, {0x0B4B, 3}, {0x0B56, 2}, {0x0B82, 2},
    {0x0BBE, 5}, {0x0BC6, 3}, {0x0BCA, 4}, {0x0BD7, 1}, {0x0C01, 3}, {0x0C3E, 7}, {0x0C46, 3}, {0x0C4A, 4},
    {0x0C55, 2}, {0x0C82, 2}, {0x0CBE, 7}, {0x0CC6, 3}, {0x0CCA, 4}, {0x0CD5, 2}, {0x0D02, 2}, {0x0D3E, 6},
    {0x0D46, 3}, {0x0D4A, 4}, {0x0D57, 1}, {0x0D82, 2}, {0x0DCA, 1}, {0x0DCF, 6}, {0x0DD6, 1}, {0x0DD8, 8},
    {0x0DF2, 2}, {0x0E31, 1}, {0x0E34, 7}, {0x0E47, 8}, {0x0EB1, 1}, {0x0EB4, 6}, {0x0EBB, 2}, {0x0EC8, 6},
    {0x0F18, 2}, {0x0F35, 1}, {0x0F37, 1}, {0x0F39, 1}, {0x0F3E, 2}, {0x0F71, 20}, {0x0F86, 2}, {0x0F90, 8},
    {0x0F99, 36}, {0x0FC6, 1}, {0x102C, 7}, {0x1036, 4}, {0x1056, 4}, {0x17B4, 32}, {0x18A9, 1}, {0x20D0, 20},
    {0x302A, 6}, {0x3099, 2}, {0xFB1E, 1}, {0xFE20, 4}};

std::unique_ptr<bool[]> MarkTable;

bool IsHighSurrogateUnit(char16_t C) { return C >= 0xD800 && C <= 0xDBFF; }
bool IsLowSurrogateUnit(char16_t C) { return C >= 0xDC00 && C <= 0xDFFF; }

}  // namespace

void BuildCombiningMarks() {
  // The table is filled locally and installed by the final move, so MarkTable never points at a
  // half-filled one.
  auto Table = std::make_unique<bool[]>(65536);  // value-initialised: all false
  for (const TMarkRange& R : MarkRanges)
    for (uint32_t C = R.First; C < static_cast<uint32_t>(R.First) + R.Count; ++C) Table[C] = true;
  MarkTable = std::move(Table);
}

void ReleaseCombiningMarks() { MarkTable.reset(); }

bool IsCombiningMark(char16_t C) { return MarkTable && MarkTable[C]; }

int32_t CombiningMarkCount() {
  int32_t N = 0;
  if (MarkTable)
    for (uint32_t C = 0; C < 65536; ++C) N += MarkTable[C];
  return N;
}

// The result is at least 1, even for Pos at or beyond Last, so a caller stepping by it advances.
// For "e", U+0301, "x" with Pos 1 and Last 3, unit 2 is a mark and unit 3 is not, giving 2.
int32_t ClusterLength(std::u16string_view Text, int32_t Pos, int32_t Last) {
  if (Pos >= Last) return 1;
  // Reads are 1-based; outside the text they give 0, which is neither a surrogate nor a mark and
  // so ends the cluster.
  const auto At = [&](int32_t P) -> char16_t {
    return P >= 1 && static_cast<size_t>(P) <= Text.size() ? Text[static_cast<size_t>(P - 1)] : u'\0';
  };
  int32_t N = 1;
  // Pos < Last holds here, so the low half at Pos + 1 is still within Last.
  if (IsHighSurrogateUnit(At(Pos)) && IsLowSurrogateUnit(At(Pos + 1))) N = 2;
  while (Pos + N <= Last && IsCombiningMark(At(Pos + N))) ++N;
  return N;
}
