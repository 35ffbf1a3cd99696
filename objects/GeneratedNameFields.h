#pragma once
// The fields of a generated image name ("Shadow: ", "PresetedMask:"): split at ":" with the
// last field taking the rest, and numbers read strictly (a field that is no number, or not a
// finite one, is invalid and takes its default).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Rest split into at most Count fields: each of the first Count - 1 runs to the next ":", the
// last takes everything after them (":" included). Fewer fields when Rest ends early.
std::vector<std::u16string_view> GenNameSplitFields(std::u16string_view Rest, int32_t Count);
// Field without its leading blanks (U+0020).
std::u16string_view GenNameSkipBlanks(std::u16string_view Field);
// A decimal number with "." as the point (optional sign and exponent), finite; else Default.
double GenNameFloat(std::u16string_view Field, double Default);
// GenNameFloat as a single: a value beyond the single range is no finite single, so Default.
float GenNameSingle(std::u16string_view Field, float Default);
// A decimal integer with an optional sign within Min..Max; else Default.
int64_t GenNameInt(std::u16string_view Field, int64_t Min, int64_t Max, int64_t Default);
