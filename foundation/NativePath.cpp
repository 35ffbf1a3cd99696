#include "foundation/NativePath.h"

#include <cstdint>

#include "foundation/TextConv.h"
#include "foundation/UnicodeConverter.h"

namespace {
namespace nativepath_impl {

// The unpaired surrogates that stand for the bytes 0x80..0xFF (bytes below 0x80 are always
// valid UTF-8).
constexpr char16_t EscapeBase = 0xDC00;
constexpr char16_t FirstEscape = 0xDC80, LastEscape = 0xDCFF;

// The byte an escape at Text[I] stands for, or -1 when Text[I] is none (a low surrogate after a
// high one is half of a character).
int EscapedByte(std::u16string_view Text, size_t I) {
  const char16_t C = Text[I];
  if (C < FirstEscape || C > LastEscape) return -1;
  if (I > 0 && IsHighSurrogate(Text[I - 1])) return -1;
  return C - EscapeBase;
}

// The length of the valid UTF-8 sequence at P[I..N), 0 when none starts there.
size_t ValidSequence(const unsigned char* P, size_t I, size_t N) {
  const unsigned char B = P[I];
  if (B < 0x80) return 1;
  size_t Len;
  uint32_t C;
  if (B >= 0xC2 && B <= 0xDF) Len = 2, C = B & 0x1F;
  else if (B >= 0xE0 && B <= 0xEF) Len = 3, C = B & 0x0F;
  else if (B >= 0xF0 && B <= 0xF4) Len = 4, C = B & 0x07;
  else return 0;
  if (I + Len > N) return 0;
  for (size_t K = 1; K < Len; ++K) {
    if ((P[I + K] & 0xC0) != 0x80) return 0;
    C = (C << 6) | (P[I + K] & 0x3F);
  }
  if ((Len == 3 && (C < 0x800 || (C >= 0xD800 && C <= 0xDFFF))) || (Len == 4 && (C < 0x10000 || C > 0x10FFFF)))
    return 0;
  return Len;
}

}  // namespace nativepath_impl
}  // namespace

std::string PathToNative(std::u16string_view Path) {
  using namespace nativepath_impl;
  std::string Out;
  Out.reserve(Path.size());
  size_t Start = 0;
  for (size_t I = 0; I < Path.size(); ++I) {
    const int Byte = EscapedByte(Path, I);
    if (Byte < 0) continue;
    Out += ToUtf8(Path.substr(Start, I - Start));
    Out += static_cast<char>(Byte);
    Start = I + 1;
  }
  Out += ToUtf8(Path.substr(Start));
  return Out;
}

std::u16string PathFromNative(std::string_view Bytes) {
  using namespace nativepath_impl;
  std::u16string Out;
  Out.reserve(Bytes.size());
  const auto* P = reinterpret_cast<const unsigned char*>(Bytes.data());
  const size_t N = Bytes.size();
  size_t Start = 0, I = 0;
  while (I < N) {
    if (const size_t Len = ValidSequence(P, I, N)) {
      I += Len;
      continue;
    }
    Out += FromUtf8(Bytes.substr(Start, I - Start));
    Out += static_cast<char16_t>(EscapeBase + P[I]);
    Start = ++I;
  }
  Out += FromUtf8(Bytes.substr(Start));
  return Out;
}

std::u16string ReadablePath(std::u16string_view Text) {
  using namespace nativepath_impl;
  static constexpr char16_t Hex[] = u"0123456789ABCDEF";
  std::u16string Out;
  Out.reserve(Text.size());
  for (size_t I = 0; I < Text.size(); ++I) {
    const int Byte = EscapedByte(Text, I);
    if (Byte < 0) {
      Out += Text[I];
      continue;
    }
    Out += u"\\x";
    Out += Hex[Byte >> 4];
    Out += Hex[Byte & 15];
  }
  return Out;
}
