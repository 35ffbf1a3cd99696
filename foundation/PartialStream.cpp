#include "foundation/PartialStream.h"

#include <algorithm>

namespace {
constexpr int32_t DefaultChunkSize = 32768;
constexpr int32_t MinChunkSize = 256;
constexpr int32_t MaxChunkSize = 1048576;
}  // namespace

TPartialStream::TPartialStream(TStream* Source, int64_t Offset, int64_t Size, bool OwnsSource)
    : FSource(OwnsSource ? TRef<TStream>(Source) : ShareRef(Source)), FOffset(Offset), FSize(Size) {
  if (Offset < 0 || Size < 0 || Source->GetSize() - Offset < Size) throw EStreamError(u"Insufficient Source Size");
  SetPosition(0);
}

void TPartialStream::SetChunkHandler(TChunkEvent Handler, int32_t ChunkSize) {
  if (Handler) {
    FChunkSize = std::clamp(ChunkSize, MinChunkSize, MaxChunkSize);
  } else {
    FChunkSize = DefaultChunkSize;
  }
  FOnChunk = std::move(Handler);
  FChunkBuffer.reset();
}

int64_t TPartialStream::GetPosition() { return FSource->GetPosition() - FOffset; }

void TPartialStream::SetPosition(int64_t P) {
  if (P < 0 || P > FSize) throw EStreamError(u"Incorrect Position");
  FSource->SetPosition(FOffset + P);
}

void TPartialStream::SetSize(int64_t) { throw EStreamError(u"Stream Cannot be resized"); }

// Moves Count bytes in chunks, each through Move(Done, N) on Source, calling the chunk
// handler after each; stops at the window's end or at a chunk that moves nothing.
template <class TTransfer>
int32_t TPartialStream::Transfer(int32_t Count, TTransfer Move) {
  int64_t P = GetPosition();
  // Another user of Source may have left it before the window: nothing of the window there.
  if (P < 0) return 0;
  int32_t Done = 0;
  while (Count > 0 && P < FSize) {
    const int32_t N = static_cast<int32_t>(std::min<int64_t>({Count, FSize - P, FChunkSize}));
    const int32_t Got = Move(Done, N);
    const bool GoOn = Chunk();
    if (Got <= 0) break;
    Done += Got;
    P += Got;
    Count -= Got;
    if (!GoOn) break;
  }
  return Done;
}

int32_t TPartialStream::Read(void* Buffer, int32_t High, int32_t Offset, int32_t Count) {
  return Transfer(Count, [&](int32_t Done, int32_t N) { return FSource->Read(Buffer, High, Offset + Done, N); });
}

int32_t TPartialStream::Write(const void* Buffer, int32_t High, int32_t Offset, int32_t Count) {
  return Transfer(Count, [&](int32_t Done, int32_t N) { return FSource->Write(Buffer, High, Offset + Done, N); });
}

int64_t TPartialStream::CopyFrom(TStream* Src, int64_t Count) {
  // Never outside the window: the bytes around it belong to someone else. Another user of
  // Source may have left it before the window.
  const int64_t P = GetPosition();
  if (P < 0) return 0;
  Count = std::min(Count, FSize - P);
  if (Count > 0 && !FChunkBuffer) FChunkBuffer = std::make_unique<uint8_t[]>(FChunkSize);
  int64_t Total = 0;
  while (Count > 0) {
    const int32_t Want = static_cast<int32_t>(std::min<int64_t>(FChunkSize, Count));
    const int32_t Got = Src->Read(FChunkBuffer.get(), FChunkSize - 1, 0, Want);
    if (Got <= 0) break;
    Count -= Got;
    bool GoOn = Chunk();
    const int32_t Written = FSource->Write(FChunkBuffer.get(), FChunkSize - 1, 0, Got);
    Total += std::max(Written, 0);
    if (Written < Got) throw EStreamWriteError();
    GoOn = Chunk() && GoOn;
    if (!GoOn) break;
  }
  return Total;
}

void TPartialStream::Dispose() {
  FSource = nullptr;
  TStream::Dispose();
}
