/*
 * Converts between UTF-16 and UTF-8 one code point at a time. Each direction decodes a code point
 * from its input, checks it and writes it in the other form. Input that cannot be decoded yields
 * U+FFFD, and conversion goes on behind it.
 */
#include "foundation/TextConv.h"

#include <cstdint>

namespace {

void AppendUtf8(std::string& Out, uint32_t C) {
  if (C < 0x80) {
    Out += static_cast<char>(C);
  } else if (C < 0x800) {
    Out += static_cast<char>(0xC0 | (C >> 6));
    Out += static_cast<char>(0x80 | (C & 0x3F));
  } else if (C < 0x10000) {
    Out += static_cast<char>(0xE0 | (C >> 12));
    Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (C & 0x3F));
  } else {
    Out += static_cast<char>(0xF0 | (C >> 18));
    Out += static_cast<char>(0x80 | ((C >> 12) & 0x3F));
    Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (C & 0x3F));
  }
}

void AppendUtf16(std::u16string& Out, uint32_t C) {
  if (C < 0x10000) {
    Out += static_cast<char16_t>(C);
  } else {
    C -= 0x10000;
    // The 20 bits left are split in halves: U+1F600 leaves 0xF600, giving D83D and DE00.
    Out += static_cast<char16_t>(0xD800 + (C >> 10));
    Out += static_cast<char16_t>(0xDC00 + (C & 0x3FF));
  }
}

}  // namespace

std::string ToUtf8(std::u16string_view Text) {
  std::string Out;
  Out.reserve(Text.size());
  for (size_t I = 0; I < Text.size(); ++I) {
    uint32_t C = Text[I];
    if (C >= 0xD800 && C <= 0xDBFF && I + 1 < Text.size() && Text[I + 1] >= 0xDC00 &&
        Text[I + 1] <= 0xDFFF) {
      // The reverse of AppendUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      C = 0x10000 + ((C - 0xD800) << 10) + (Text[I + 1] - 0xDC00);
      ++I;
    } else if (C >= 0xD800 && C <= 0xDFFF) {
      C = 0xFFFD;
    }
    AppendUtf8(Out, C);
  }
  return Out;
}

std::u16string FromUtf8(std::string_view Text) {
  std::u16string Out;
  Out.reserve(Text.size());
  const auto* P = reinterpret_cast<const unsigned char*>(Text.data());
  const size_t N = Text.size();
  size_t I = 0;
  while (I < N) {
    const unsigned char B = P[I];
    if (B < 0x80) {
      Out += static_cast<char16_t>(B);
      ++I;
      continue;
    }
    int Len = 0;
    uint32_t C = 0, Min = 0;
    // Min is the smallest value that needs this length: C0 80 decodes to 0, below 0x80, and is
    // refused as overlong. A stray continuation byte matches no case and leaves Len 0.
    if ((B & 0xE0) == 0xC0) { Len = 2; C = B & 0x1F; Min = 0x80; }
    else if ((B & 0xF0) == 0xE0) { Len = 3; C = B & 0x0F; Min = 0x800; }
    else if ((B & 0xF8) == 0xF0) { Len = 4; C = B & 0x07; Min = 0x10000; }
    bool Ok = Len > 0 && I + Len <= N;
    for (int K = 1; Ok && K < Len; ++K) {
      if ((P[I + K] & 0xC0) != 0x80) Ok = false;
      else C = (C << 6) | (P[I + K] & 0x3F);
    }
    if (!Ok || C < Min || C > 0x10FFFF) {
      Out += u'\uFFFD';
      // Only the lead byte is skipped, so a valid character right after a broken sequence is still
      // read: E2 41 gives U+FFFD and 'A'.
      ++I;
      continue;
    }
    if (Len == 3 && C >= 0xD800 && C <= 0xDFFF) {
      // A surrogate written as its own 3-byte sequence: keep the code unit, so that
      // pairs written one unit at a time come back as the pair.
      Out += static_cast<char16_t>(C);
    } else {
      AppendUtf16(Out, C);
    }
    I += Len;
  }
  return Out;
}
