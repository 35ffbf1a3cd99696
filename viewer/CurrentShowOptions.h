#pragma once
// The options ("Main" section) of the show the player has open, read under the show's
// project lock. Each gives Default without an open show or without the key.
#include <cstdint>
#include <string>
#include <string_view>

std::u16string CurrentShowString(std::u16string_view Key, std::u16string_view Default = {});
int32_t CurrentShowInt(std::u16string_view Key, int32_t Default);
bool CurrentShowBool(std::u16string_view Key, bool Default);
