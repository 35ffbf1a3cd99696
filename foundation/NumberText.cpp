/*
 * Turns integers and floating-point values into UTF-16 text and copies counted pieces out of a raw
 * buffer.
 */
#include "foundation/NumberText.h"

#include <cstdio>

#include "foundation/TextConv.h"

std::u16string IntToStr(int64_t V) { return U16(std::to_string(V)); }

std::u16string IntToStrPad(int64_t V, int Width, char16_t PadChar) {
  std::u16string S = IntToStr(V);
  // The padding goes before a minus sign too: -5 at width 4 with '0' gives "00-5".
  if (Width > static_cast<int>(S.size())) S.insert(0, Width - S.size(), PadChar);
  return S;
}

std::u16string IntToHexStr(uint64_t V, int Digits) {
  static const char16_t Hex[] = u"0123456789ABCDEF";
  std::u16string S;
  // Testing after the first digit makes 0 come out as "0".
  do {
    S.insert(S.begin(), Hex[V & 15]);
    V >>= 4;
  } while (V != 0);
  if (Digits > static_cast<int>(S.size())) S.insert(0, Digits - S.size(), u'0');
  return S;
}

void TrimFractionZeros(std::string& S) {
  const size_t Point = S.find('.');
  if (Point == std::string::npos) return;
  const size_t Last = S.find_last_not_of('0');  // at the point or after it
  S.erase(Last == Point ? Point : Last + 1);
}

std::u16string FloatToStrTrim(double V, int Decimals) {
  if (Decimals < 0) Decimals = 0;
  if (Decimals > 64) Decimals = 64;
  // This call only measures; the second one writes, its terminator landing on the string's own.
  const int Len = std::snprintf(nullptr, 0, "%.*f", Decimals, V);
  std::string S(Len > 0 ? Len : 0, '\0');
  std::snprintf(S.data(), S.size() + 1, "%.*f", Decimals, V);
  TrimFractionZeros(S);
  return U16(S);
}

std::u16string WideBufToStr(const char16_t* Buffer, int Index, int Count) {
  // Index and Count are not checked against the buffer's length, which the caller must respect.
  if (!Buffer || Count <= 0) return {};
  return std::u16string(Buffer + Index, Buffer + Index + Count);
}
