#pragma once
// Number-to-text conversions used by the log, the date text and messages.
#include <cstdint>
#include <string>
#include <vector>

std::u16string IntToStr(int64_t V);
// Decimal text of V left-padded with PadChar to Width characters; longer texts stay whole.
std::u16string IntToStrPad(int64_t V, int Width, char16_t PadChar);
// Upper-case hexadecimal with at least Digits digits (at least one), more when V needs them.
std::u16string IntToHexStr(uint64_t V, int Digits);
// Drops the trailing zeros after a decimal point in S, and the point when only zeros followed
// it ("2.500" -> "2.5", "2.000" -> "2"); text without a point stays as it is.
void TrimFractionZeros(std::string& S);
// Fixed-point text with Decimals digits after the point, trailing zeros (and a bare point) cut.
std::u16string FloatToStrTrim(double V, int Decimals);
// Count code units of a UTF-16 buffer starting at code unit Index.
std::u16string WideBufToStr(const char16_t* Buffer, int Index, int Count);

using TDynStringArray = std::vector<std::u16string>;
