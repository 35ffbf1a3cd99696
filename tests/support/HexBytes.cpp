/*
 * Converts between bytes and hexadecimal text. The output of BytesToHex, upper-case pairs with
 * single blanks, can be read back by HexBytes, which also takes lower case and digits without
 * blanks.
 */
#include "support/HexBytes.h"

#include <cstdio>
#include <stdexcept>

std::string HexBytes(std::string_view Hex) {
  std::string R;
  int Nibbles = 0, V = 0;
  for (const char C : Hex) {
    if (C == ' ') continue;
    int D;
    if (C >= '0' && C <= '9') D = C - '0';
    else if (C >= 'A' && C <= 'F') D = C - 'A' + 10;
    else if (C >= 'a' && C <= 'f') D = C - 'a' + 10;
    else throw std::invalid_argument("HexBytes: not a hex digit");
    // For "E2", V becomes 14 and then 14 * 16 + 2 = 226.
    V = V * 16 + D;
    if (++Nibbles == 2) {
      R += static_cast<char>(V);
      Nibbles = V = 0;
    }
  }
  if (Nibbles != 0) throw std::invalid_argument("HexBytes: odd number of digits");
  return R;
}

std::string BytesToHex(const void* Data, std::size_t Len) {
  std::string R;
  char Buf[4];
  for (std::size_t I = 0; I < Len; ++I) {
    // Going through uint8_t keeps bytes from 80 up at two digits, with no sign extension.
    std::snprintf(Buf, sizeof Buf, "%02X", static_cast<const uint8_t*>(Data)[I]);
    if (!R.empty()) R += ' ';
    R += Buf;
  }
  return R;
}

std::string UnitsToHex(std::u16string_view S) {
  std::string R;
  char Buf[8];
  for (const char16_t C : S) {
    std::snprintf(Buf, sizeof Buf, "%04X", static_cast<unsigned>(C));
    if (!R.empty()) R += ' ';
    R += Buf;
  }
  return R;
}
