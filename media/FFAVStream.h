#pragma once
// TFFAVStream: the demuxer of the FFmpeg decoders. It reads a media file out of a program
// stream through FFmpeg's custom I/O and feeds one decoder's packets; with it the container's
// information and metadata, and the display name of a codec.
#include <cstdint>
#include <string>

#include "foundation/RefObject.h"
#include "foundation/Stream.h"
#include "media/FFBindings.h"

// Container-level information of an open file.
struct TFileStreamInfo {
  int64_t StartTime = AV_NOPTS_VALUE;  // microseconds, as FFmpeg reports it
  int64_t Duration = -1;               // microseconds; -1 when unknown
  int32_t BitRate = 0;                 // low 32 bits
  int32_t Year = 0;                    // metadata "year" as a number, 0 when absent or not one
  int32_t Track = 0;                   // metadata "track" likewise
  std::u16string Title, Author, Copyright, Comment, Album, Genre;
};

// The link from the demuxer to one decoder.
struct TDecoderInput {
  bool Started = false;  // the decoder was looked for
  int32_t StreamIndex = -1;
  AVCodecContext* CodecContext = nullptr;
  AVPacket* Packet = nullptr;  // owned by the TFFAVStream
  bool HasPacket = false;      // Packet holds a reference (or a drain was sent)
};

// Size of the custom I/O buffer.
constexpr int32_t FFIOBufferSize = 32832;

// One open media file over a program stream.
class TFFAVStream : public TRefObject {
 public:
  TFFAVStream();
  void Dispose() override;

  // Opens FileName's data from Stream (not owned: the caller keeps it alive while open). False,
  // with ErrorText, when FFmpeg is unavailable or does not accept the data.
  bool Open(TStream* Stream, const std::u16string& FileName);
  void Close();
  bool IsOpen() const { return FormatContext != nullptr; }
  void GetFileInfo(TFileStreamInfo& Info) const;

  // True when Input holds a packet that was given to its decoder (or the one drain at the end).
  bool SendNextPacket(AVFormatContext* Context, TDecoderInput& Input);
  void ReleasePacket(TDecoderInput& Input);
  // Seeks StreamIndex backward to the key frame at or before Time (microseconds unless Flags
  // has AVSEEK_FLAG_BYTE: then Time is a byte position); an audio stream is retried at any
  // frame. False on failure, logged unless LogFailure is false.
  bool Seek(AVCodecContext* CodecContext, int32_t StreamIndex, int64_t Time, int32_t Flags, bool LogFailure = true);

  AVFormatContext* FormatContext = nullptr;
  std::u16string ErrorText;
  bool EndOfFile = false;
  bool ReadErrorSeen = false;
  uint8_t Kind = 0;  // 1 video, 2 audio (set by the owning decoder)
  // Set before Open: the most pixels a frame decoded while probing may have (0: FFmpeg's own).
  int64_t MaxPixels = 0;
  TDecoderInput Input;
  int64_t LastFrameTime = AV_NOPTS_VALUE;

 private:
  TStream* FStream = nullptr;
  AVIOContext* FIOContext = nullptr;  // ours: avformat_open_input does not free it on failure
  uint8_t* FIOBuffer = nullptr;
  bool FOwnsIOBuffer = false;
};

// The custom I/O callbacks (opaque: the TStream). They never let an exception out: a stream
// that raises gives AVERROR(EIO), an unknown "whence" AVERROR(EINVAL). The end of the stream
// reads as AVERROR_EOF.
int FFReadPacket(void* Opaque, uint8_t* Buffer, int Size);
int64_t FFSeekStream(void* Opaque, int64_t Offset, int Whence);

// The value of Key in Dictionary (FFmpeg's UTF-8), or Default.
std::u16string GetMetadataValue(const AVDictionary* Dictionary, const char* Key, const std::u16string& Default);
// The decoder's name for the context's codec, upper-cased ("H.264", "MPEG2", "HEVC"); empty
// without a decoder.
std::u16string CodecDisplayName(const AVCodecContext* Context);
