#pragma once
// The number fields of a generated image name ("Shadow: ", "PresetedMask:"; split with
// SplitNameFields of foundation/NameFields.h): a field that is no number, or no finite one,
// or none the field can hold, is invalid and takes its default.
#include <cstdint>
#include <string_view>

// Field without its leading blanks (U+0020).
std::u16string_view GenNameSkipBlanks(std::u16string_view Field);
// TryParseNameNumber's number; else Default.
double GenNameFloat(std::u16string_view Field, double Default);
// GenNameFloat as a single: a value beyond the single range is no finite single, so Default.
float GenNameSingle(std::u16string_view Field, float Default);
// A decimal integer of at most 64 characters with an optional sign within Min..Max; else Default.
int64_t GenNameInt(std::u16string_view Field, int64_t Min, int64_t Max, int64_t Default);
