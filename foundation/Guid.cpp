/*
 * Compares, creates and prints 16-byte GUIDs, with the version and variant bits set over random
 * bytes.
 */
#include "foundation/Guid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "foundation/Exceptions.h"
#include "foundation/NumberText.h"

bool SameMem(const void* A, const void* B, std::size_t N) { return N == 0 || std::memcmp(A, B, N) == 0; }

bool SameGuid(const TGuid& A, const TGuid& B) { return SameMem(&A, &B, sizeof(TGuid)); }

void NewGuid(TGuid& G) {
  uint8_t Bytes[16];
  size_t Got = 0;
  while (Got < sizeof Bytes) {
    // May deliver fewer bytes than asked, so each round requests only the rest.
    const ssize_t R = getrandom(Bytes + Got, sizeof Bytes - Got, 0);
    if (R < 0) {
      if (errno == EINTR) continue;
      RaiseOSError();
    }
    Got += static_cast<size_t>(R);
  }
  std::memcpy(&G, Bytes, sizeof G);
  // For example, D3 0xABCD becomes 0x4BCD, and D4[0] 0xFF becomes 0xBF.
  G.D3 = static_cast<uint16_t>((G.D3 & 0x0FFF) | 0x4000);  // version 4
  G.D4[0] = static_cast<uint8_t>((G.D4[0] & 0x3F) | 0x80);  // RFC 4122 variant
}

std::u16string GuidToStr(const TGuid& G) {
  std::u16string S;
  S.reserve(38);
  S += u'{';
  S += IntToHexStr(G.D1, 8);
  S += u'-';
  S += IntToHexStr(G.D2, 4);
  S += u'-';
  S += IntToHexStr(G.D3, 4);
  S += u'-';
  for (int I = 0; I < 8; ++I) {
    // Two bytes of D4 form the fourth group, six the fifth.
    if (I == 2) S += u'-';
    S += IntToHexStr(G.D4[I], 2);
  }
  S += u'}';
  return S;
}
