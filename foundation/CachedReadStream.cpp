/*
 * Serves reads of a source stream from a memory copy with the same offsets. Read clips the range
 * to the source's size, grows the cache, loads what each touched block lacks, then lets
 * TMemoryStream::Read copy the bytes out. FBlockFill counts the loaded bytes of each block from
 * its start, so a block fills front to back without gaps.
 */
#include "foundation/CachedReadStream.h"

#include <algorithm>

#include "foundation/Assert.h"

TCachedReadStream::TCachedReadStream(TStream* Source, bool OwnsSource, int32_t BlockSize)
    : FSource(OwnsSource ? TRef<TStream>(Source) : ShareRef(Source)), FBlockSize(std::max(BlockSize, 64)) {
  VYK_ASSERT(Source != nullptr, "");
  VYK_ASSERT(BlockSize >= 1, "");
}

void TCachedReadStream::EnsureCapacity(int64_t N) {
  if (FCapacity >= N) return;
  int64_t C = FCapacity == 0 ? FBlockSize : FCapacity;
  while (C < N) C *= 2;
  // Qualified because this class's own SetSize resizes the source. With 64-byte blocks, N = 200
  // doubles 64 to 256, giving four fill counts.
  TMemoryStream::SetSize(C);
  FCapacity = C;
  FBlockFill.resize(static_cast<size_t>((C - 1) / FBlockSize + 1), 0);
}

void TCachedReadStream::SetPosition(int64_t P) {
  P = std::min(P, FSource->GetSize());
  EnsureCapacity(P);
  TMemoryStream::SetPosition(P);
}

int32_t TCachedReadStream::Read(void* Buffer, int32_t High, int32_t Offset, int32_t Count) {
  if (Count <= 0) return 0;
  const int64_t Pos = FPosition;
  const int64_t End = std::min(Pos + Count, FSource->GetSize());
  if (End <= Pos) return 0;
  EnsureCapacity(End);
  int64_t B = Pos / FBlockSize;
  int64_t W = Pos - B * FBlockSize;
  int64_t Left = End - Pos;
  int64_t Ready = 0;  // bytes from Pos on that the cache holds
  while (Left > 0) {
    int32_t& Fill = FBlockFill[static_cast<size_t>(B)];
    // With 64-byte blocks, 50 bytes from 100 start at W = 36 in block 1: Need is 64 and A 28,
    // leaving 22 for block 2.
    const int64_t Need = std::min<int64_t>(FBlockSize, W + Left);
    // Load from the block's first missing byte to its end; a source that delivers less
    // than asked is asked again for what the read needs.
    while (Fill < Need) {
      const int64_t From = B * FBlockSize + Fill;
      if (FSource->GetPosition() != From) FSource->SetPosition(From);
      const int32_t Room = FBlockSize - Fill;
      const int32_t Got = FSource->Read(Bytes() + From, Room - 1, 0, Room);
      if (Got <= 0) break;
      Fill += Got;
    }
    const int64_t A = std::min<int64_t>(Fill, Need) - W;
    if (A <= 0) break;
    Ready += A;
    Left -= A;
    if (Fill < Need) break;
    ++B;
    W = 0;
  }
  if (Ready == 0) return 0;
  return TMemoryStream::Read(Buffer, High, Offset, static_cast<int32_t>(Ready));
}

void TCachedReadStream::Clear() {
  TMemoryStream::Clear();
  // Left nonzero, this would make EnsureCapacity return early while FBlockFill is empty.
  FCapacity = 0;
  FBlockFill.clear();
}

void TCachedReadStream::Dispose() {
  FSource = nullptr;
  TMemoryStream::Dispose();
}
