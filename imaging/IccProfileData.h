#pragma once
// The ICC data of the built-in colour profiles. The program makes this data itself: a
// generator over Little CMS (imaging/gen/icc_profiles.cpp) writes it at build time.
#include <cstdint>
#include <span>

// sRGB, ICC version 2.1, described "sRGB IEC61966-2.1" (the text lies within the first 512
// bytes, where profiles are recognised as sRGB).
std::span<const uint8_t> SRGBProfileData();
// RGB with the Adobe RGB (1998) primaries, D65 white and a gamma of 563/256, ICC version 2.1.
std::span<const uint8_t> AdobeRGBProfileData();
// "FunkyRGB", ICC version 2.4: the primaries of sRGB taken one channel round (red has sRGB's
// green, green its blue, blue its red) and one 129-entry tone curve close to sRGB's.
std::span<const uint8_t> FunkyRGBProfileData();
