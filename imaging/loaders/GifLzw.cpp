#include "imaging/loaders/GifLzw.h"

#include <algorithm>
#include <cstring>

#include "foundation/Assert.h"

namespace {
// The buffer's first size beyond the root area, and its growth step: doubling from there.
constexpr std::size_t GifLzwFirstRoom = 65536;
}  // namespace

void TGifLzwDecoder::Prepare(std::size_t Count) {
  FBuffer.resize(RootArea + std::min(Count, GifLzwFirstRoom));
  for (std::size_t C = 0; C < RootArea; ++C) FBuffer[C] = static_cast<uint8_t>(C);
  FCount = Count;
}

void TGifLzwDecoder::Release() {
  FBuffer = {};
  FCount = 0;
}

TGifLzwResult TGifLzwDecoder::Decode(const uint8_t* Data, std::size_t Size, int MinCodeSize) {
  if (MinCodeSize >= 12) VYK_FAIL("ClearCode too large");
  const uint32_t Clear = 1u << MinCodeSize, End = Clear + 1;
  uint8_t* Buf = FBuffer.data();
  std::size_t Pos = RootArea;
  const std::size_t Stop = RootArea + FCount;
  // Room up to End in the buffer (never beyond Stop), doubling it as the output grows.
  auto Reserve = [&](std::size_t End) {
    if (End <= FBuffer.size()) return;
    FBuffer.resize(std::min(Stop, std::max(End, 2 * FBuffer.size())));
    Buf = FBuffer.data();
  };
  if (Pos == Stop) return TGifLzwResult::Complete;

  const uint8_t* P = Data;
  const uint8_t* const DataEnd = Data + Size;
  uint64_t Bits = 0;  // unread bits, the next code in the lowest
  int Held = 0;

  int Width = 0;
  uint32_t Limit = 0, Next = 0;
  bool First = true;
  std::size_t PrevPos = 0, PrevLen = 0;
  auto Reset = [&] {
    Width = MinCodeSize + 1;
    Limit = 1u << Width;
    Next = End + 1;
    First = true;
  };
  for (uint32_t C = 0; C < Clear; ++C) {
    FOffset[C] = C;
    FLength[C] = 1;
  }
  Reset();

  for (;;) {
    while (Next >= Limit && Width < 12) {
      ++Width;
      Limit <<= 1;
    }
    if (Held < Width) {
      if (DataEnd - P >= 8) {
        // Eight bytes at once; the bytes beyond what is counted are the following data, in
        // place, so adding them again later changes nothing.
        uint64_t Word;
        std::memcpy(&Word, P, 8);
        Bits |= Word << Held;
        const int Take = (63 - Held) >> 3;
        P += Take;
        Held += Take * 8;
      } else {
        while (Held < Width && P < DataEnd) {
          Bits |= uint64_t{*P++} << Held;
          Held += 8;
        }
        if (Held < Width) return TGifLzwResult::NoBits;
      }
    }
    const uint32_t Code = static_cast<uint32_t>(Bits) & ((1u << Width) - 1);
    Bits >>= Width;
    Held -= Width;

    if (Code == Clear) {
      Reset();
      continue;
    }
    if (Code == End) return TGifLzwResult::EndCode;
    if (First) {
      if (Code > Clear) return TGifLzwResult::BadCode;
      Reserve(Pos + 1);
      Buf[Pos] = static_cast<uint8_t>(Code);
      PrevPos = Pos++;
      PrevLen = 1;
      First = false;
      if (Pos == Stop) return TGifLzwResult::Complete;
      continue;
    }
    std::size_t From, Len;
    if (Code < Next) {
      From = FOffset[Code];
      Len = FLength[Code];
    } else if (Code == Next) {
      // The previous string followed by its own first index: written right after it.
      From = PrevPos;
      Len = PrevLen + 1;
    } else {
      return TGifLzwResult::BadCode;
    }
    if (Next < 4096) {
      // The previous string and the first index of this one, which follows it in the output.
      FOffset[Next] = static_cast<uint32_t>(PrevPos);
      FLength[Next] = static_cast<uint16_t>(PrevLen + 1);
      ++Next;
    }
    const std::size_t N = std::min(Len, Stop - Pos);
    Reserve(Pos + N);
    if (From + N <= Pos) {
      std::memcpy(Buf + Pos, Buf + From, N);
    } else {
      for (std::size_t I = 0; I < N; ++I) Buf[Pos + I] = Buf[From + I];  // overlapping: byte by byte
    }
    PrevPos = Pos;
    PrevLen = Len;
    Pos += N;
    if (Pos == Stop) return TGifLzwResult::Complete;
  }
}
