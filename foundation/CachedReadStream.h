#pragma once
// TCachedReadStream: mirrors a slow source in memory block by block, loading each block the
// first time a read needs it. Cache byte X holds source byte X. Meant for reading: writes
// change the cache only.
#include <cstdint>
#include <vector>

#include "foundation/MemoryStream.h"
#include "foundation/Ref.h"

class TCachedReadStream : public TMemoryStream {
 public:
  // Source must not be nil and BlockSize at least 1 (assertion failures); blocks are at
  // least 64 bytes. With OwnsSource the cache takes over the caller's reference to Source.
  TCachedReadStream(TStream* Source, bool OwnsSource, int32_t BlockSize);

  int32_t BlockSize() const { return FBlockSize; }
  // Bytes of cache prepared: 0, or BlockSize times a power of two.
  int64_t CacheCapacity() const { return FCapacity; }
  // How many bytes of block B have been loaded, counted from the block's start.
  int32_t BlockFill(int32_t B) const { return B < static_cast<int32_t>(FBlockFill.size()) ? FBlockFill[B] : 0; }

  int64_t GetSize() override { return FSource->GetSize(); }
  void SetSize(int64_t N) override { FSource->SetSize(N); }
  // Beyond Source's size the position lands on that size.
  void SetPosition(int64_t P) override;
  // Loads the blocks the range needs and reads from the cache; gives only bytes that came
  // from Source, so a read stops where Source delivered nothing more.
  int32_t Read(void* Buffer, int32_t High, int32_t Offset, int32_t Count) override;
  // Empties the cache; later reads load from Source again.
  void Clear() override;
  void Dispose() override;

 private:
  void EnsureCapacity(int64_t N);

  TRef<TStream> FSource;
  int32_t FBlockSize;
  int64_t FCapacity = 0;
  std::vector<int32_t> FBlockFill;
};
