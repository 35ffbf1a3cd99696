#pragma once
// zlib's inflater behind the stream classes: the zlib result check with zlib's own error
// texts, the decompression stream over zlib-wrapped data, the raw-deflate TInflateStream the
// packed-show loader reads entries through, and the one-shot TInflator.
#include <zlib.h>

#include <cstdint>
#include <functional>

#include "foundation/Exceptions.h"
#include "foundation/Stream.h"

class EZLibError : public Exception {
 public:
  using Exception::Exception;
};
// Every zlib failure while inflating, and operations a decompression stream cannot do.
class EZDecompressionError : public EZLibError {
 public:
  using EZLibError::EZLibError;
};

// A negative zlib result raises EZDecompressionError with zlib's text for it ("data error",
// "buffer error", ...); any other result is given back unchanged.
int32_t ZCheck(int32_t Code);
// zlib's error text for a result code; empty for a code zlib has no text for.
std::u16string ZErrorText(int32_t Code);
// The zlib version the program reports to its callers: "1.2.11".
const char* GetZLibVersion();

enum TSeekOrigin : uint16_t { soBeginning = 0, soCurrent = 1, soEnd = 2 };

// Base of the decompression streams: the source (not owned), where this stream last left
// it, the inflater's state and a 64 KiB input buffer that is part of the object.
class TCustomZStream : public TStream {
 public:
  using TProgressEvent = std::function<void(TCustomZStream& Stream)>;
  // Called after each block of compressed input is taken from the source.
  TProgressEvent OnProgress;
  virtual void Progress();

 protected:
  // Keeps Source; it is neither owned nor freed.
  explicit TCustomZStream(TStream* Source);

  static constexpr int32_t InBufferSize = 65536;
  TStream* FSource;
  int64_t FSourcePos;  // where this stream last left Source
  int64_t FStartPos;   // Source's position at creation: the compressed data's start
  z_stream FZStream{};
  uint8_t FInBuffer[InBufferSize];
};

// Reads zlib-wrapped deflate data from the source's current position. Moves forward only:
// Seek(0, soBeginning) restarts, skipping forward reads and drops.
class TZDecompressionStream : public TCustomZStream {
 public:
  explicit TZDecompressionStream(TStream* Source);

  // Bytes produced since the start or the last restart.
  int64_t GetPosition() override;
  void SetPosition(int64_t P) override { Seek(P, soBeginning); }
  int64_t GetSize() override { return -1; }
  void SetSize(int64_t) override {}
  // Returns the bytes produced: fewer when the data or the source ends. Corrupt data raises
  // EZDecompressionError.
  int32_t Read(void* Buffer, int32_t High, int32_t Offset, int32_t Count) override;
  // Raises EZDecompressionError "Invalid ZStream operation!".
  int32_t Write(const void* Buffer, int32_t High, int32_t Offset, int32_t Count) override;
  void Dispose() override;

  // 0 from the beginning restarts; a forward distance (from the current position, or an
  // absolute offset beyond it) is read and dropped, and a short read there raises
  // EStreamReadError; 0 from the end reads to the end. Anything else raises
  // EZDecompressionError "Invalid ZStream operation!". Returns the position.
  int64_t Seek(int64_t Offset, TSeekOrigin Origin);

 protected:
  // WindowBits as zlib's inflateInit2 takes them (negative: raw deflate).
  TZDecompressionStream(TStream* Source, int WindowBits);

 private:
  void InitStream(int WindowBits);

  int FLastResult = Z_OK;
  bool FInflaterReady = false;
};

// Reads raw deflate data (no header) from the source's current position. Its size is the
// one given at creation (-1: unknown); its position is the one last set, reads do not move
// it, and setting the same position again leaves the inflater alone.
class TInflateStream : public TZDecompressionStream {
 public:
  TInflateStream(TStream* Source, int64_t TotalSize);

  int64_t GetPosition() override { return FLastPos; }
  void SetPosition(int64_t P) override;
  int64_t GetSize() override { return FTotalSize; }
  // Raises EZDecompressionError "Invalid ZStream operation!".
  void SetSize(int64_t N) override;

 private:
  int64_t FTotalSize;
  int64_t FLastPos = 0;
};

// Inflates a whole raw deflate stream from one stream into another in one call.
class TInflator : public TRefObject {
 public:
  using TProgressEvent = std::function<void(TInflator& Inflator)>;
  // Called after each block read and each block written.
  TProgressEvent OnProgress;

  // Reads Source from its position to the end of the deflate data and writes the bytes to
  // Dest. Corrupt data, data that ends early and a Dest that takes fewer bytes raise
  // EZDecompressionError ("data error", "buffer error").
  void Inflate(TStream* Source, TStream* Dest);

  TStream* Source() const { return FSource; }
  TStream* Dest() const { return FDest; }

 private:
  static unsigned PullInput(void* Self, z_const unsigned char** Buf);
  static int PushOutput(void* Self, unsigned char* Buf, unsigned Len);

  TStream* FSource = nullptr;
  TStream* FDest = nullptr;
  uint8_t* FInBuffer = nullptr;
  std::exception_ptr FFailure;
};
