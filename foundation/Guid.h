#pragma once
// GUIDs in the Windows 16-byte layout: creation from the system's random source and the
// 38-character registry text form.
#include <cstdint>
#include <string>

struct TGuid {
  uint32_t D1;
  uint16_t D2;
  uint16_t D3;
  uint8_t D4[8];
};

bool SameMem(const void* A, const void* B, std::size_t N);
bool SameGuid(const TGuid& A, const TGuid& B);
// A random (version 4) GUID from the operating system's random source. Raises EOSError
// when the system cannot supply random bytes; never falls back to a pseudo-random generator.
void NewGuid(TGuid& G);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case digits.
std::u16string GuidToStr(const TGuid& G);
