#include "foundation/PJWHash.h"

namespace {

inline uint32_t PJWStep(uint32_t H, uint8_t B) {
  H = (H << 4) + B;
  // The top four bits folded in and cleared; without a branch, as both steps change nothing
  // while those bits are 0.
  return (((H >> 24) & 0xF0u) ^ H) & 0x0FFFFFFFu;
}

}  // namespace

uint32_t PJWHash(const uint8_t* Data, int32_t Count) {
  uint32_t H = 0;
  for (int32_t I = 0; I < Count; ++I) H = PJWStep(H, Data[I]);
  return H;
}

uint32_t PJWHashWide(std::u16string_view Text) {
  uint32_t H = 0;
  for (const char16_t C : Text) H = PJWStep(H, static_cast<uint8_t>(C));
  return H;
}
