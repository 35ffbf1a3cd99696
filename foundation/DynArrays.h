#pragma once
// Dynamic arrays shared by the byte-string, list and stream code.
#include <cstdint>
#include <vector>

using TByteDynArray = std::vector<uint8_t>;
using TIntegerDynArray = std::vector<int32_t>;
