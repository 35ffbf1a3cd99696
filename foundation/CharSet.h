#pragma once
// A set of byte values (256 bits), as used to scan byte strings and texts for delimiters.
#include <cstdint>
#include <string_view>

struct TCharSet {
  uint64_t Bits[4] = {};

  constexpr bool Contains(uint32_t B) const { return B < 256 && ((Bits[B >> 6] >> (B & 63)) & 1) != 0; }
  constexpr TCharSet& Include(uint8_t B) {
    Bits[B >> 6] |= uint64_t{1} << (B & 63);
    return *this;
  }
  constexpr TCharSet& IncludeRange(uint8_t Lo, uint8_t Hi) {
    for (uint32_t B = Lo; B <= Hi; ++B) Include(static_cast<uint8_t>(B));
    return *this;
  }
  // The set of the bytes of Chars.
  static constexpr TCharSet Of(std::string_view Chars) {
    TCharSet S;
    for (const char C : Chars) S.Include(static_cast<uint8_t>(C));
    return S;
  }
};
