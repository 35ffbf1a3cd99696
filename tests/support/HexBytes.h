#pragma once
// Byte fixtures written as hexadecimal text ("E2 82 AC"), and bytes shown the same way.
#include <cstdint>
#include <string>
#include <string_view>

// The bytes of a text of two-digit hexadecimal numbers separated by blanks.
std::string HexBytes(std::string_view Hex);
// "E2 82 AC" for the bytes E2 82 AC.
std::string BytesToHex(const void* Data, std::size_t Len);
inline std::string BytesToHex(std::string_view S) { return BytesToHex(S.data(), S.size()); }
// A UTF-16 text as its code units, "D83D DE00".
std::string UnitsToHex(std::u16string_view S);
