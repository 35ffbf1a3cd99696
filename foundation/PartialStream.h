#pragma once
// TPartialStream: a window of another stream (Offset, Size) seen as a stream of its own,
// reporting every chunk it moves. A packed show opens each of its entries this way.
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>

#include "foundation/Ref.h"
#include "foundation/Stream.h"

class TPartialStream : public TStream {
 public:
  // Called after every chunk; false asks the window to stop: the transfer then returns what
  // it moved so far.
  using TChunkEvent = std::function<bool(TPartialStream& Window)>;

  // Raises EStreamError "Insufficient Source Size" when Source is shorter than
  // Offset + Size. With OwnsSource the window takes over the caller's reference to Source
  // (also when it raises); otherwise it keeps one of its own. Moves Source to Offset.
  TPartialStream(TStream* Source, int64_t Offset, int64_t Size, bool OwnsSource);

  // With a handler: it is called after every chunk, and chunks are ChunkSize bytes limited
  // to 256 .. 1048576. Without one (an empty function): nothing is called, chunks of 32768.
  void SetChunkHandler(TChunkEvent Handler, int32_t ChunkSize);
  // A handler that answers nothing: transfers always go on.
  template <class F>
    requires std::is_void_v<std::invoke_result_t<F&, TPartialStream&>>
  void SetChunkHandler(F Handler, int32_t ChunkSize) {
    SetChunkHandler(TChunkEvent([H = std::move(Handler)](TPartialStream& W) mutable {
                      H(W);
                      return true;
                    }),
                    ChunkSize);
  }
  int32_t ChunkSize() const { return FChunkSize; }
  // The handler given to SetChunkHandler (empty when none).
  const TChunkEvent& ChunkHandler() const { return FOnChunk; }
  TStream* Source() const { return FSource.Get(); }
  int64_t Offset() const { return FOffset; }

  // Source's position minus Offset.
  int64_t GetPosition() override;
  // P outside 0 .. Size raises EStreamError "Incorrect Position".
  void SetPosition(int64_t P) override;
  int64_t GetSize() override { return FSize; }
  // Always raises EStreamError "Stream Cannot be resized".
  void SetSize(int64_t N) override;
  // Both move at most ChunkSize bytes per call on Source and never go past the window's end.
  int32_t Read(void* Buffer, int32_t High, int32_t Offset, int32_t Count) override;
  int32_t Write(const void* Buffer, int32_t High, int32_t Offset, int32_t Count) override;
  // Copies from Source in chunks, at most up to the window's end; a short write raises
  // EStreamWriteError.
  int64_t CopyFrom(TStream* Source, int64_t Count) override;
  void Dispose() override;

 private:
  template <class TTransfer>
  int32_t Transfer(int32_t Count, TTransfer Move);
  // The handler's answer; true without one.
  bool Chunk() { return !FOnChunk || FOnChunk(*this); }

  TRef<TStream> FSource;
  int64_t FOffset;
  int64_t FSize;
  TChunkEvent FOnChunk;
  int32_t FChunkSize = 32768;
  std::unique_ptr<uint8_t[]> FChunkBuffer;  // made by the first CopyFrom
};
