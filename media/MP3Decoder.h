#pragma once
// MP3 decoding with libmpg123: TMP3Source feeds libmpg123 from a program stream through its
// reader callbacks, TMP3Decoder wraps one libmpg123 handle (an exact-length scan at open, then
// 16-bit output at the file's own rate and channel count, one out block per read).
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <mpg123.h>

#include "foundation/CachedReadStream.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "foundation/Stream.h"

// libmpg123's reader over a program stream, with a block cache while one is enabled.
class TMP3Source : public TRefObject {
 public:
  // Takes a reference to Stream.
  explicit TMP3Source(TStream* Stream);
  void Dispose() override;

  // The reader callbacks (Reader: the TMP3Source). Read gives the bytes read, 0 without a
  // stream and -1 when the stream fails. Seek: Whence 0 from the start, 1 from the position,
  // 2 from the end; the result is clamped to 0 .. the stream's size; any other Whence gives 0
  // without moving. No exception leaves them.
  static ssize_t ReadCallback(void* Reader, void* Buffer, size_t Count);
  static off_t SeekCallback(void* Reader, off_t Offset, int Whence);

  // A TCachedReadStream of CacheBlockSize-byte blocks in front of the stream, until disabled.
  void EnableCache();
  void DisableCache();
  bool CacheEnabled() const { return static_cast<bool>(FCache); }
  int64_t Position() const { return FPosition; }

  static constexpr int32_t CacheBlockSize = 32768;

 private:
  TStream* Active() const { return FCache ? static_cast<TStream*>(FCache.Get()) : FStream.Get(); }
  TRef<TStream> FStream;
  TRef<TCachedReadStream> FCache;
  int64_t FPosition = 0;
};

// Set when mpg123_init failed: no decoder opens after that.
extern bool Mpg123InitFailed;
// Calls mpg123_init once; a failure logs "mpg123_init() failed" and sets Mpg123InitFailed.
void InitializeMpg123();

// One libmpg123 handle decoding one stream.
class TMP3Decoder : public TRefObject {
 public:
  TMP3Decoder();
  void Dispose() override;

  // Opens Stream's MP3 data: a full scan for the exact length (through the reader's cache),
  // then the output format. False (logged) on any failure and for a length of 0.
  bool Open(TStream* Stream, const std::u16string& FileName);
  void Close();
  // The next out block into Buffer (BytesRead bytes); false (logged) on a decoding error.
  bool Read();
  // Positions at sample frame Frame; false (logged) when libmpg123 cannot.
  bool Seek(int64_t Frame);
  // Seek to the nearest frame of Ms milliseconds.
  bool SeekMs(double Ms);

  double Duration() const { return FDuration; }  // milliseconds
  int64_t SampleCount() const { return FSampleCount; }
  int32_t Channels() const { return FChannels; }
  int32_t Rate() const { return FRate; }
  int32_t BitRate() const { return FBitRate; }
  int32_t BytesPerSample() const { return FBytesPerSample; }
  int32_t Encoding() const { return FEncoding; }
  const uint8_t* Buffer() const { return reinterpret_cast<const uint8_t*>(FBuffer.data()); }
  int64_t BytesRead() const { return FBytesRead; }
  bool AtEnd() const { return FAtEnd; }
  int64_t Position() const { return FPosition; }
  TMP3Source* Reader() const { return FReader.Get(); }

 private:
  bool GetFormatInfo();
  bool AllocBuffer();

  TRef<TMP3Source> FReader;
  mpg123_handle* FHandle = nullptr;
  bool FInitFailed = false;
  double FDuration = 0;
  int64_t FSampleCount = 0;
  int32_t FChannels = 0, FRate = 0, FBitRate = 0, FBytesPerSample = 0, FEncoding = 0;
  mpg123_frameinfo FFrameInfo{};
  int64_t FOutBlockSize = 0;
  std::vector<uint32_t> FBuffer;
  int64_t FBytesRead = 0;
  bool FAtEnd = false;
  int64_t FPosition = 0;
};

// The most bytes one out block may have (libmpg123 asks for a few kilobytes).
constexpr int64_t MaxMp3OutBlock = 1 << 20;
