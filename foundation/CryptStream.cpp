/*
 * Runs data through a repeating XOR key on its way to or from another stream. The key offset is
 * worked out from the source's position at the start of each transfer and not stored, so seeking
 * through either stream keeps key and data in step. Read changes the caller's buffer in place,
 * Write works on copies, and no transfer may follow Dispose, which lets go of the source.
 */
#include "foundation/CryptStream.h"

#include <algorithm>
#include <cstring>

#include "foundation/Assert.h"

TCryptStream::TCryptStream(TStream* Source, bool OwnsSource, std::string Key)
    : FSource(OwnsSource ? TRef<TStream>(Source) : ShareRef(Source)), FKey(std::move(Key)) {
  VYK_ASSERT(Source != nullptr, "");
  VYK_ASSERT(!FKey.empty(), "");
}

size_t TCryptStream::KeyIndexAt(int64_t SourcePos) const {
  const int64_t L = static_cast<int64_t>(FKey.size());
  // The second modulo keeps the index in range for a negative position: with 5 key bytes, -2 gives
  // 3.
  return static_cast<size_t>(((SourcePos % L) + L) % L);
}

void TCryptStream::Apply(uint8_t* Data, int32_t N, size_t K) const {
  const uint8_t* Key = reinterpret_cast<const uint8_t*>(FKey.data());
  const size_t L = FKey.size();
  int32_t I = 0;
  while (I < N) {
    // One run per pass over the rest of the key, so the inner loop has no wrap test.
    const int32_t Run = static_cast<int32_t>(std::min<size_t>(L - K, static_cast<size_t>(N - I)));
    for (int32_t J = 0; J < Run; ++J) Data[I + J] ^= Key[K + J];
    I += Run;
    K = 0;
  }
}

int32_t TCryptStream::Read(void* Buffer, int32_t High, int32_t Offset, int32_t Count) {
  VYK_ASSERT(Offset >= 0 && Offset <= High, "");
  // Taken before the read, which moves the position.
  const size_t K = KeyIndexAt(FSource->GetPosition());
  const int32_t N = FSource->Read(Buffer, High, Offset, Count);
  if (N > 0) Apply(static_cast<uint8_t*>(Buffer) + Offset, N, K);
  return N;
}

int32_t TCryptStream::Write(const void* Buffer, int32_t High, int32_t Offset, int32_t Count) {
  VYK_ASSERT(Offset >= 0 && Offset <= High, "");
  Count = CountInBuffer(Count, High, Offset);
  if (Count <= 0) return 0;
  size_t K = KeyIndexAt(FSource->GetPosition());
  // Enciphered through a small buffer of our own, piece by piece.
  uint8_t Piece[8192];
  const uint8_t* From = static_cast<const uint8_t*>(Buffer) + Offset;
  int32_t Total = 0;
  while (Total < Count) {
    const int32_t N = std::min<int32_t>(Count - Total, sizeof Piece);
    std::memcpy(Piece, From + Total, N);
    Apply(Piece, N, K);
    const int32_t Written = FSource->Write(Piece, sizeof Piece - 1, 0, N);
    if (Written > 0) Total += Written;
    // A short write ends the loop; the total tells the caller how much the source took.
    if (Written < N) break;
    // With a 5-byte key a full piece of 8192 bytes moves the key on by 2.
    K = (K + static_cast<size_t>(N)) % FKey.size();
  }
  return Total;
}

void TCryptStream::Dispose() {
  FSource = nullptr;
  TStream::Dispose();
}
