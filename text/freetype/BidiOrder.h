#pragma once
// The visual order of a line with FriBidi: the paragraph runs left to right; an element's
// direction (1-4: LRE, RLE, LRO, RLO) is prefixed as its direction character, which takes no
// position itself. FriBidi works on code points: a surrogate pair gets two consecutive visual
// positions in logical order.
#include <cstdint>
#include <string_view>
#include <vector>

// Visual[k]: the visual position (0-based) of code unit k; Levels[k]: its embedding level.
void BidiVisualOrder(std::u16string_view Text, int32_t Direction, std::vector<int32_t>& Visual,
                     std::vector<uint8_t>& Levels);
