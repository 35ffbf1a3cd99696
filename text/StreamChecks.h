#pragma once
// Checked reads of the text layer's cached streams (glyph caches, vector texts): a count must
// fit the bytes left and a float must be finite; anything else is refused, logged as
// "<Subject> refused: <why>" and raised as EStreamReadError "<Subject>: <why>".
#include <cstdint>
#include <string>

class TStream;

// Logs and raises the refusal of a stream of Subject for Why.
[[noreturn]] void RefuseTextStream(const char16_t* Subject, const std::u16string& Why);
// A count read from Stream that the rest of it can hold, each item taking at least ItemBytes.
int32_t ReadFittingCount(TStream* Stream, int64_t ItemBytes, const char16_t* What, const char16_t* Subject);
// A single-precision value read from Stream that is a finite number.
float ReadFiniteSingle(TStream* Stream, const char16_t* What, const char16_t* Subject);
