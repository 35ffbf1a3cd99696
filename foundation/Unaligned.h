/*
 * Puts integers together from single bytes by shifting, and takes them apart the same way, so the
 * result depends neither on the buffer's alignment nor on the machine's byte order. The 64-bit and
 * float forms build on the 32-bit ones. No length is known here: the caller must make sure that
 * Offset plus the value's size stays inside the buffer.
 */
#pragma once
// Unaligned little- and big-endian access to byte buffers (Offset in bytes).
#include <cstdint>
#include <cstring>

inline uint16_t PeekWord(const void* Buffer, std::size_t Offset = 0) {
  const auto* P = static_cast<const uint8_t*>(Buffer) + Offset;
  return static_cast<uint16_t>(P[0] | (P[1] << 8));
}
inline uint16_t PeekWordBE(const void* Buffer, std::size_t Offset = 0) {
  const auto* P = static_cast<const uint8_t*>(Buffer) + Offset;
  return static_cast<uint16_t>((P[0] << 8) | P[1]);
}
inline uint32_t PeekUInt32(const void* Buffer, std::size_t Offset = 0) {
  const auto* P = static_cast<const uint8_t*>(Buffer) + Offset;
  // Widened before shifting: a plain byte promotes to int, and 0x80 or more shifted by 24 would
  // reach its sign bit.
  return uint32_t(P[0]) | (uint32_t(P[1]) << 8) | (uint32_t(P[2]) << 16) | (uint32_t(P[3]) << 24);
}
inline int32_t PeekInt32(const void* Buffer, std::size_t Offset = 0) {
  return static_cast<int32_t>(PeekUInt32(Buffer, Offset));
}
inline uint32_t PeekUInt32BE(const void* Buffer, std::size_t Offset = 0) {
  const auto* P = static_cast<const uint8_t*>(Buffer) + Offset;
  return (uint32_t(P[0]) << 24) | (uint32_t(P[1]) << 16) | (uint32_t(P[2]) << 8) | uint32_t(P[3]);
}
inline int64_t PeekInt64(const void* Buffer, std::size_t Offset = 0) {
  // The low half is read unsigned, since a negative int32_t would spread its sign over the high
  // half.
  return static_cast<int64_t>(uint64_t(PeekUInt32(Buffer, Offset)) |
                              (uint64_t(PeekUInt32(Buffer, Offset + 4)) << 32));
}
inline float PeekSingle(const void* Buffer, std::size_t Offset = 0) {
  const uint32_t U = PeekUInt32(Buffer, Offset);
  float F;
  // Copies the bit pattern; a pointer cast would break the aliasing rules.
  std::memcpy(&F, &U, 4);
  return F;
}
inline void PokeWord(void* Buffer, std::size_t Offset, uint16_t V) {
  auto* P = static_cast<uint8_t*>(Buffer) + Offset;
  P[0] = static_cast<uint8_t>(V);
  P[1] = static_cast<uint8_t>(V >> 8);
}
inline void PokeInt32(void* Buffer, std::size_t Offset, int32_t V) {
  auto* P = static_cast<uint8_t*>(Buffer) + Offset;
  const auto U = static_cast<uint32_t>(V);
  P[0] = static_cast<uint8_t>(U);
  P[1] = static_cast<uint8_t>(U >> 8);
  P[2] = static_cast<uint8_t>(U >> 16);
  P[3] = static_cast<uint8_t>(U >> 24);
}
inline void PokeInt64(void* Buffer, std::size_t Offset, int64_t V) {
  PokeInt32(Buffer, Offset, static_cast<int32_t>(static_cast<uint64_t>(V)));
  // For -2 the low half is FFFFFFFE and the high half FFFFFFFF.
  PokeInt32(Buffer, Offset + 4, static_cast<int32_t>(static_cast<uint64_t>(V) >> 32));
}
inline void PokeSingle(void* Buffer, std::size_t Offset, float V) {
  uint32_t U;
  std::memcpy(&U, &V, 4);
  PokeInt32(Buffer, Offset, static_cast<int32_t>(U));
}
