#pragma once
// The PJW (ELF) hash over 8-bit units; the result fits in 28 bits.
#include <cstdint>
#include <string_view>

#include "foundation/ByteString.h"

// Over Count bytes at Data.
uint32_t PJWHash(const uint8_t* Data, int32_t Count);
inline uint32_t PJWHash(const TByteString& S) { return PJWHash(S.Data(), S.Length()); }
// Over the low 8 bits of each UTF-16 code unit.
uint32_t PJWHashWide(std::u16string_view Text);
