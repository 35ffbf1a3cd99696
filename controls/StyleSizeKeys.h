#pragma once
// The plain size keys of a style section ("def_w", "def_h", "drop_w", "content_marg"): they
// decide the sizes of the bitmaps the styled controls make, so each value is held to
// 0..StyleSizeLimit as it is read, and a value outside is logged.
#include <cstdint>
#include <string_view>

#include "foundation/IniFile.h"

// The largest size a key may give, in unscaled and in scaled pixels.
constexpr int32_t StyleSizeLimit = 4096;

// Left, top, right and bottom content margins.
struct TStyleMargins {
  float Left = 0;
  float Top = 0;
  float Right = 0;
  float Bottom = 0;
};

// V held to 0..StyleSizeLimit (NaN gives 0).
double HoldStyleSize(double V);
// V rounded to the nearest (halves to even) and held to 0..StyleSizeLimit.
int32_t RoundStyleSize(double V);
// The whole number of Key in Section; Default when the key is missing or not a number.
int32_t ReadStyleSize(TIniSection* Section, std::u16string_view Key, int32_t Default);
// "content_marg": left, top, right, bottom separated by commas; each missing or invalid value
// is Default.
TStyleMargins ReadStyleMargins(TIniSection* Section, float Default);
