/*
 * Inflates raw deflate data from a source stream, fetched in blocks, into the caller's buffer.
 * Read does the decoding and counts both the bytes produced and the compressed bytes fetched;
 * SetPosition goes forward by reading into a scratch buffer and back by starting over. The fetched
 * count also tells where the source must stand, so each Read can put it back there.
 */
#include "foundation/InflateUnpack.h"

#include <algorithm>
#include <vector>

#include "foundation/ZLib.h"

TInflateUnpackStream::TInflateUnpackStream(TStream* Source, int64_t Size)
    : TUnpackStream(Size), FSource(Source), FStart(Source->GetPosition()) {
  // Negative window bits make zlib expect raw deflate data, without header or checksum.
  ZCheck(inflateInit2(&FZStream, -MAX_WBITS));
  FInflaterReady = true;
}

void TInflateUnpackStream::Dispose() {
  if (FInflaterReady) inflateEnd(&FZStream);
  FInflaterReady = false;
  FInBuffer.reset();
  TUnpackStream::Dispose();
}

int32_t TInflateUnpackStream::Read(void* Buffer, int32_t High, int32_t Offset, int32_t Count) {
  if (Offset < 0) Offset = 0;
  Count = CountInBuffer(Count, High, Offset);
  if (Count <= 0 || FEnded) return 0;
  // Another user of Source may have moved it.
  if (FSource->GetPosition() != FStart + FFetched) FSource->SetPosition(FStart + FFetched);
  if (!FInBuffer) FInBuffer = std::make_unique<uint8_t[]>(InBufferSize);
  FZStream.next_out = static_cast<Bytef*>(Buffer) + Offset;
  FZStream.avail_out = static_cast<uInt>(Count);
  while (FZStream.avail_out > 0) {
    if (FZStream.avail_in == 0) {
      const int32_t N = FSource->ReadBuf(FInBuffer.get(), InBufferSize - 1, InBufferSize);
      FZStream.next_in = FInBuffer.get();
      FZStream.avail_in = static_cast<uInt>(std::max(N, 0));
      FFetched += std::max(N, 0);
    }
    // With no input left before the data's end zlib reports "buffer error".
    if (ZCheck(inflate(&FZStream, Z_SYNC_FLUSH)) == Z_STREAM_END) {
      FEnded = true;
      break;
    }
  }
  const int32_t N = Count - static_cast<int32_t>(FZStream.avail_out);
  FPos += N;
  Progress();
  return N;
}

void TInflateUnpackStream::SetPosition(int64_t P) {
  if (P == FPos) return;
  if (P < FPos) {
    // Input still in the buffer belongs to the old place and is dropped; with FFetched at 0 the
    // next Read moves the source back to FStart.
    ZCheck(inflateReset(&FZStream));
    FZStream.avail_in = 0;
    FPos = 0;
    FFetched = 0;
    FEnded = false;
  }
  if (FPos >= P) return;
  std::vector<uint8_t> Scratch(static_cast<size_t>(std::min<int64_t>(P - FPos, InBufferSize)));
  const int32_t High = static_cast<int32_t>(Scratch.size()) - 1;
  while (FPos < P) {
    const int32_t N = static_cast<int32_t>(std::min<int64_t>(P - FPos, InBufferSize));
    if (Read(Scratch.data(), High, 0, N) == 0) break;
  }
}
