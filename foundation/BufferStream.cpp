#include "foundation/BufferStream.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "foundation/memory/HugePages.h"

int64_t NextMemoryCapacity(int64_t Capacity, int64_t N) {
  while (Capacity < N) {
    if (Capacity <= 32) Capacity += 16;
    else if (Capacity <= 256) Capacity += 64;
    else Capacity *= 2;
  }
  return Capacity;
}

namespace {

// Resizes the storage as its own resize does (the bytes kept, new ones zero). A block that
// can hold a huge page is taken fresh and marked for huge pages before anything touches it:
// a fresh small page's fault costs more than the bytes written into it, and a growing stream
// touches its whole new capacity.
template <class TStorage>
void ResizeBufferStorage(TStorage& Data, int64_t N) {
  const auto Bytes = static_cast<std::size_t>(N);
  if (Bytes < HugePageBytes || Bytes <= Data.capacity()) {
    Data.resize(Bytes);
    return;
  }
  TStorage Grown;
  Grown.reserve(Bytes);
  AdviseHugePages(Grown.data(), Bytes);
  Grown.assign(Data.begin(), Data.end());
  Grown.resize(Bytes);
  Data.swap(Grown);
}

// The mapping an unsized copy is read into before the storage is sized for it.
struct TBufferStaging {
  explicit TBufferStaging(std::size_t Bytes) : Mapped((Bytes + 4095) / 4096 * 4096), Data(MapHugePageBlock(Mapped)) {}
  ~TBufferStaging() { UnmapHugePageBlock(Data, Mapped); }
  TBufferStaging(const TBufferStaging&) = delete;
  TBufferStaging& operator=(const TBufferStaging&) = delete;
  std::size_t Mapped;
  uint8_t* Data;
};

}  // namespace

template <class TStorage>
TBufferStream<TStorage>::TBufferStream(TStorage Data) : FData(std::move(Data)) {
  if (static_cast<int64_t>(FData.size()) > MemoryStreamLimit) throw EStreamWriteError();
  FSize = static_cast<int32_t>(FData.size());
}

template <class TStorage>
bool TBufferStream<TStorage>::Grow(int64_t N) {
  if (N > MemoryStreamLimit) return false;
  if (Capacity() < N) {
    try {
      ResizeBufferStorage(FData, NextMemoryCapacity(Capacity(), N));
    } catch (const std::bad_alloc&) {
      return false;
    } catch (const std::length_error&) {
      return false;
    }
  }
  if (FSize < N) FSize = static_cast<int32_t>(N);
  return true;
}

template <class TStorage>
void TBufferStream<TStorage>::SetPosition(int64_t P) {
  FPosition = P <= 0 ? 0 : static_cast<int32_t>(std::min<int64_t>(P, FSize));
}

template <class TStorage>
void TBufferStream<TStorage>::SetSize(int64_t N) {
  if (N <= 0) {
    Clear();
    return;
  }
  if (N > MemoryStreamLimit) throw EStreamWriteError();
  if (Capacity() < N) ResizeBufferStorage(FData, N);
  FSize = static_cast<int32_t>(N);
  FPosition = std::min(FPosition, FSize);
}

template <class TStorage>
void TBufferStream<TStorage>::Clear() {
  TStorage().swap(FData);
  FPosition = 0;
  FSize = 0;
}

template <class TStorage>
TStorage TBufferStream<TStorage>::TakeStorage() {
  TStorage Taken;
  Taken.swap(FData);
  FPosition = 0;
  FSize = 0;
  return Taken;
}

template <class TStorage>
void TBufferStream<TStorage>::Dispose() {
  Clear();
  TStream::Dispose();
}

template <class TStorage>
int32_t TBufferStream<TStorage>::Read(void* Buffer, int32_t High, int32_t Offset, int32_t Count) {
  if (Offset < 0) Offset = 0;
  if (Offset > High || Count <= 0) return 0;
  const int32_t N = std::min(CountInBuffer(Count, High, Offset), FSize - FPosition);
  if (N <= 0) return 0;
  std::memcpy(static_cast<uint8_t*>(Buffer) + Offset, Bytes() + FPosition, N);
  FPosition += N;
  return N;
}

template <class TStorage>
int32_t TBufferStream<TStorage>::Write(const void* Buffer, int32_t High, int32_t Offset, int32_t Count) {
  if (Offset < 0) Offset = 0;
  if (Offset > High || Count <= 0) return 0;
  // Never read past the caller's buffer, whatever Count says.
  Count = CountInBuffer(Count, High, Offset);
  const int64_t End = static_cast<int64_t>(FPosition) + Count;
  if (End > FSize && !Grow(End)) return 0;
  std::memcpy(Bytes() + FPosition, static_cast<const uint8_t*>(Buffer) + Offset, Count);
  FPosition += Count;
  if (FPosition > FSize) FSize = FPosition;
  return Count;
}

template <class TStorage>
int64_t TBufferStream<TStorage>::CopyFrom(TStream* Source, int64_t Count) {
  const int64_t SourceSize = Source->GetSize();
  if (SourceSize < 0) return CopyUnknownSize(Source, Count);
  Count = std::min(Count, SourceSize - Source->GetPosition());
  if (Count <= 0) return 0;
  if (!Grow(static_cast<int64_t>(FPosition) + Count)) throw EStreamWriteError();
  const int32_t N = static_cast<int32_t>(Count);
  if (Source->Read(Bytes() + FPosition, N - 1, 0, N) != N) throw EStreamReadError();
  FPosition += N;
  return Count;
}

template <class TStorage>
int64_t TBufferStream<TStorage>::CopyUnknownSize(TStream* Source, int64_t Count) {
  // The source is read straight into the storage, which grows by at least 64 KiB. Once the
  // source has filled it and may hold more, the rest goes through CopyStaged.
  constexpr int64_t MinStep = 64 << 10;
  int64_t Total = 0;
  while (Count > 0) {
    if (FPosition >= Capacity()) {
      if (Total > 0) {
        const int64_t Staged = CopyStaged(Source, Count);
        if (Staged >= 0) return Total + Staged;
      }
      const int64_t Want = std::min(static_cast<int64_t>(FPosition) + std::min(Count, MinStep), MemoryStreamLimit);
      if (Want <= FPosition) throw EStreamWriteError();
      try {
        ResizeBufferStorage(FData, std::min(NextMemoryCapacity(Capacity(), Want), MemoryStreamLimit));
      } catch (const std::bad_alloc&) {
        throw EStreamWriteError();
      } catch (const std::length_error&) {
        throw EStreamWriteError();
      }
    }
    const int32_t Room = static_cast<int32_t>(std::min<int64_t>(Capacity() - FPosition, Count));
    const int32_t Got = Source->Read(Bytes() + FPosition, Room - 1, 0, Room);
    if (Got <= 0) break;
    FPosition += Got;
    if (FPosition > FSize) FSize = FPosition;
    Count -= Got;
    Total += Got;
  }
  return Total;
}

template <class TStorage>
int64_t TBufferStream<TStorage>::CopyStaged(TStream* Source, int64_t Count) {
  // Growing the storage step by step would touch about twice the final size in fresh pages
  // and copy the bytes at each step. Instead the source is read into one mapping as large as
  // the copy may become (address space only: the pages are touched as they are written, on
  // huge pages), and the storage grows once, to the exact end, when the source has ended.
  const int64_t Limit = std::min(Count, MemoryStreamLimit - static_cast<int64_t>(FPosition));
  if (Limit <= 0) return -1;
  TBufferStaging Staging(static_cast<std::size_t>(Limit));
  if (!Staging.Data) return -1;
  int64_t Staged = 0;
  // Puts the staged bytes at the position, as reading them straight into the storage would.
  auto Place = [&] {
    if (Staged == 0) return;
    const int64_t End = static_cast<int64_t>(FPosition) + Staged;
    if (Capacity() < End) {
      try {
        ResizeBufferStorage(FData, End);
      } catch (const std::bad_alloc&) {
        throw EStreamWriteError();
      } catch (const std::length_error&) {
        throw EStreamWriteError();
      }
    }
    std::memcpy(Bytes() + FPosition, Staging.Data, static_cast<std::size_t>(Staged));
    FPosition = static_cast<int32_t>(End);
    if (FPosition > FSize) FSize = FPosition;
  };
  try {
    while (Staged < Limit) {
      const auto Room = static_cast<int32_t>(Limit - Staged);
      const int32_t Got = Source->Read(Staging.Data + Staged, Room - 1, 0, Room);
      if (Got <= 0) break;
      Staged += Got;
    }
  } catch (...) {
    // A source that fails leaves what it gave in the stream, as before.
    try {
      Place();
    } catch (...) {
    }
    throw;
  }
  Place();
  // Stopped by the size limit rather than by Count: refused, as growing past it is.
  if (Staged == Limit && Count > Limit) throw EStreamWriteError();
  return Staged;
}

template class TBufferStream<std::vector<uint8_t>>;
template class TBufferStream<std::string>;
