#pragma once
// The system version condensed into one class number, which the font setup and the text
// layer branch on. This system always gives 13 (see OSVersion.h).
#include <cstdint>
#include <string_view>

// The class of a version: 0 below 3; 6 for 3.x; for 4.x: 1 below minor 10, 5 from minor 90,
// else 4 with the service-pack text "A" and 3 otherwise; 7 for 5.0, 8 for 5.1, 9 for other
// 5.x; 10, 11 and 12 for 6.0, 6.1 and 6.2; 13 for anything later.
int32_t WinVersionClass(int32_t Major, int32_t Minor, std::u16string_view ServicePack);
// The class of the running system.
int32_t GetWinVersion();
