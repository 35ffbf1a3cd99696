/*
 * Decodes MP3 data from a TStream to signed 16-bit samples with libmpg123. TMP3Source feeds the
 * library through read and seek callbacks, and TMP3Decoder owns the library handle.
 * InitializeMpg123 has to run before a decoder is constructed, because the constructor copies its
 * result. Open then scans the stream, fixes the output format and sizes the buffer; after that
 * Read fills the buffer block by block and Seek moves by sample frame. Close can be called at any
 * point, and Open calls it first.
 */
#include "media/MP3Decoder.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "foundation/Locks.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"

bool Mpg123InitFailed = false;

namespace {
namespace mp3decoder_impl {

void LogMp3(const std::u16string& Text) { GetLog()->Log(Text); }

std::u16string ThreadIdText() { return IntToStr(static_cast<int64_t>(gettid())); }

// A + B, held within the range of int64_t.
int64_t SaturatedAdd(int64_t A, int64_t B) {
  int64_t R;
  // A sum overflows only when both parts have the same sign, so the sign of B tells which end of
  // the range was passed.
  if (__builtin_add_overflow(A, B, &R)) return B > 0 ? INT64_MAX : INT64_MIN;
  return R;
}

}  // namespace mp3decoder_impl
}  // namespace

// Can be called from several threads: the first does the work and the others wait for it. A
// failure is final for the process, since call_once does not run again.
void InitializeMpg123() {
  static std::once_flag Once;
  std::call_once(Once, [] {
    if (mpg123_init() != MPG123_OK) {
      mp3decoder_impl::LogMp3(u"mpg123_init() failed");
      Mpg123InitFailed = true;
    }
  });
}

TMP3Source::TMP3Source(TStream* Stream) : FStream(ShareRef(Stream)) {}

void TMP3Source::Dispose() {
  // The cache reads from FStream, so it goes first.
  DisableCache();
  FStream = nullptr;
  TRefObject::Dispose();
}

void TMP3Source::EnableCache() {
  if (!FCache && FStream) FCache = MakeRef<TCachedReadStream>(FStream.Get(), false, CacheBlockSize);
}

void TMP3Source::DisableCache() { FCache = nullptr; }

// Called from C code, which no exception may pass through; a failure becomes -1. Returning 0 tells
// the library that the data has ended.
ssize_t TMP3Source::ReadCallback(void* Reader, void* Buffer, size_t Count) {
  try {
    auto* R = static_cast<TMP3Source*>(Reader);
    TStream* S = R->Active();
    if (!S) return 0;
    // FPosition, not the stream's own position, decides where reading goes on, so other use of the
    // stream between two calls does no harm.
    if (S->GetPosition() != R->FPosition) S->SetPosition(R->FPosition);
    const auto N = static_cast<int32_t>(std::min<size_t>(Count, MaxInt32));
    const int32_t Got = S->ReadBuf(Buffer, N - 1, N);
    if (Got < 0) return -1;
    R->FPosition += Got;
    return Got;
  } catch (...) {
    return -1;
  }
}

off_t TMP3Source::SeekCallback(void* Reader, off_t Offset, int Whence) {
  try {
    auto* R = static_cast<TMP3Source*>(Reader);
    TStream* S = R->Active();
    const int64_t Size = S ? S->GetSize() : 0;
    int64_t P;
    switch (Whence) {
      case SEEK_SET: P = Offset; break;
      case SEEK_CUR: P = mp3decoder_impl::SaturatedAdd(R->FPosition, Offset); break;
      case SEEK_END: P = mp3decoder_impl::SaturatedAdd(Size, Offset); break;
      default: return 0;
    }
    // Targets outside the stream are held to its ends. With 1000 bytes, SEEK_END and -128 gives
    // 872, while SEEK_SET and 5000 gives 1000. Nothing is moved yet; the next read positions the
    // stream.
    R->FPosition = std::clamp<int64_t>(P, 0, std::max<int64_t>(Size, 0));
    return static_cast<off_t>(R->FPosition);
  } catch (...) {
    return -1;
  }
}

TMP3Decoder::TMP3Decoder() : FInitFailed(Mpg123InitFailed) {}

void TMP3Decoder::Dispose() {
  Close();
  TRefObject::Dispose();
}

// After a failure the handle and the reader may still be there; the next Open, Close or Dispose
// releases them.
bool TMP3Decoder::Open(TStream* Stream, const std::u16string&) {
  using namespace mp3decoder_impl;
  LogMp3(u"Open. Begin. ThreadID: " + ThreadIdText());
  if (FInitFailed) return false;
  const uint32_t T0 = MillisSinceStart();
  Close();
  FReader = MakeRef<TMP3Source>(Stream);
  int Err = MPG123_OK;
  FHandle = mpg123_new(nullptr, &Err);
  if (!FHandle) {
    LogMp3(u"mpg123_new() failed, result is nil");
    return false;
  }
  // libmpg123 would print its own warnings on standard error; the failures are logged here.
  mpg123_param(FHandle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  // The callbacks must be in place before mpg123_open_handle. No cleanup callback is given, so
  // FReader has to keep the reader alive as long as the handle.
  int R = mpg123_replace_reader_handle(FHandle, TMP3Source::ReadCallback, TMP3Source::SeekCallback, nullptr);
  if (R != MPG123_OK) {
    LogMp3(u"mpg123_replace_reader_handle() failed: " + IntToStr(R));
    return false;
  }
  R = mpg123_open_handle(FHandle, FReader.Get());
  if (R != MPG123_OK) {
    LogMp3(u"mpg123_open_handle() failed: " + IntToStr(R));
    return false;
  }
  // The exact length needs a pass over the whole file: its many small reads go through a
  // block cache that exists only for the scan.
  const uint32_t T1 = MillisSinceStart();
  FReader->EnableCache();
  R = mpg123_scan(FHandle);
  FReader->DisableCache();
  LogMp3(u"After mpg123_scan(). Time = " + IntToStr(MillisSinceStart() - T1) + u" ms");
  // A failed scan is only logged; whether the file can be played is decided by the length and
  // format checks that follow.
  if (R != MPG123_OK) LogMp3(u"mpg123_scan() failed: " + IntToStr(R));
  // The format comes first, because the block size that AllocBuffer asks for depends on it.
  if (!GetFormatInfo() || !AllocBuffer()) return false;
  LogMp3(u"Open. End (" + IntToStr(MillisSinceStart() - T0) + u" ms). ThreadID: " + ThreadIdText());
  return true;
}

bool TMP3Decoder::GetFormatInfo() {
  using namespace mp3decoder_impl;
  long Rate = 0;
  int Channels = 0, Encoding = 0;
  int R = mpg123_getformat(FHandle, &Rate, &Channels, &Encoding);
  if (R != MPG123_OK) {
    LogMp3(u"mpg123_getformat() failed: " + IntToStr(R));
    return false;
  }
  // Clears the list of permitted formats, so that the single one added next is all the library can
  // choose; the sample arithmetic counts on 2 bytes a sample.
  R = mpg123_format_none(FHandle);
  if (R != MPG123_OK) {
    LogMp3(u"mpg123_format_none() failed: " + IntToStr(R));
    return false;
  }
  // The file's own rate and channel count, in signed 16-bit samples.
  R = mpg123_format(FHandle, Rate, Channels, MPG123_ENC_SIGNED_16);
  if (R != MPG123_OK) {
    LogMp3(u"mpg123_format() failed: " + IntToStr(R));
    return false;
  }
  R = mpg123_info(FHandle, &FFrameInfo);
  if (R != MPG123_OK) {
    LogMp3(u"mpg123_info() failed: " + IntToStr(R));
    return false;
  }
  FRate = static_cast<int32_t>(Rate);
  FChannels = Channels;
  FEncoding = Encoding;
  FBitRate = FFrameInfo.bitrate;
  FBytesPerSample = 2;
  FSampleCount = mpg123_length(FHandle);
  // 441,000 samples at 44,100 Hz give 10,000 ms. The count is per channel, so stereo does not
  // double it.
  FDuration = FRate > 0 ? std::nearbyint(static_cast<double>(FSampleCount) * 1000.0 / FRate) : 0;
  // mpg123_length reports an error as a negative number, which this test catches along with an
  // empty file.
  if (FSampleCount < 1 || FRate <= 0) {
    LogMp3(u"Cannot detect SamplesCount for MP3. mpg123_length() returns 0");
    return false;
  }
  return true;
}

bool TMP3Decoder::AllocBuffer() {
  const size_t Size = mpg123_outblock(FHandle);
  if (Size == 0) {
    mp3decoder_impl::LogMp3(u"mpg123_outblock() failed. Size of buffer is 0.");
    return false;
  }
  if (Size > static_cast<size_t>(MaxMp3OutBlock)) {
    mp3decoder_impl::LogMp3(u"mpg123_outblock() asks for " + IntToStr(static_cast<int64_t>(Size)) +
                            u" bytes, more than " + IntToStr(MaxMp3OutBlock) + u"; refused");
    return false;
  }
  FOutBlockSize = static_cast<int64_t>(Size);
  // Rounded up so that a size not divisible by 4 still fits: 4606 bytes give 1152 elements.
  FBuffer.assign(static_cast<size_t>((FOutBlockSize + 3) / 4), 0);
  return true;
}

bool TMP3Decoder::Read() {
  if (FInitFailed || !FHandle || FBuffer.empty()) return false;
  size_t Done = 0;
  const int R = mpg123_read(FHandle, FBuffer.data(), static_cast<size_t>(FOutBlockSize), &Done);
  FBytesRead = static_cast<int64_t>(Done);
  // The end still counts as success, because the last call may deliver bytes too; callers look at
  // FBytesRead and FAtEnd.
  if (R == MPG123_DONE) FAtEnd = true;
  if (R == MPG123_OK || R == MPG123_DONE) {
    // Bytes become sample frames: 4608 bytes of stereo are 4608 / 2 / 2 = 1152.
    if (FChannels > 0) FPosition += FBytesRead / FChannels / FBytesPerSample;
    return true;
  }
  mp3decoder_impl::LogMp3(u"mpg123_read() failed: " + IntToStr(R));
  return false;
}

bool TMP3Decoder::Seek(int64_t Frame) {
  if (!FHandle) return false;
  const off_t R = mpg123_seek(FHandle, static_cast<off_t>(Frame), SEEK_SET);
  if (R >= 0) {
    FPosition = Frame;
    return true;
  }
  mp3decoder_impl::LogMp3(u"mpg123_seek() failed: " + IntToStr(static_cast<int64_t>(R)));
  return false;
}

bool TMP3Decoder::SeekMs(double Ms) {
  const double Frame = std::nearbyint(static_cast<double>(FRate) * Ms / 1000.0);
  // Written as a negation so that NaN lands here too and, like a negative time, seeks to 0. Huge
  // values are cut to 9e15 before the conversion to an integer could overflow. In range, 1500 ms
  // at 44,100 Hz is frame 66,150.
  if (!(Frame >= 0) || Frame > 9.0e15) return Seek(Frame > 0 ? INT64_C(9000000000000000) : 0);
  return Seek(static_cast<int64_t>(Frame));
}

void TMP3Decoder::Close() {
  FAtEnd = false;
  FPosition = 0;
  if (FHandle) {
    const int R = mpg123_close(FHandle);
    if (R != MPG123_OK) mp3decoder_impl::LogMp3(u"mpg123_close() failed: " + IntToStr(R));
    mpg123_delete(FHandle);
    FHandle = nullptr;
  }
  // Released only after the handle is deleted, since the handle holds a plain pointer to the
  // reader.
  FReader = nullptr;
}
