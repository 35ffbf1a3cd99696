#pragma once
// The fields of names that carry values (text keys, generated image names): split at ":"
// with the last field taking the rest, numbers read strictly.
#include <cstdint>
#include <string_view>
#include <vector>

// Rest split into at most Count fields: each of the first Count - 1 runs to the next ":", the
// last takes everything after them (":" included). Fewer fields when Rest ends early (the end
// of Rest ends the last field found).
std::vector<std::u16string_view> SplitNameFields(std::u16string_view Rest, int32_t Count);
// A decimal number of at most 64 characters with "." as the point (optional sign and
// exponent); false for anything else, including texts of infinities and NaN and values out
// of range (Value is then unchanged).
bool TryParseNameNumber(std::u16string_view S, double& Value);
