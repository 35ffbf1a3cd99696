/*
 * Demuxes a media file that FFmpeg reads out of a TStream through two C callbacks, and hands the
 * packets of one chosen stream to a decoder. Open builds the I/O context, the format context and
 * the stream information; SendNextPacket then reads and submits packets, and Close undoes the
 * whole chain. EndOfFile and ReadErrorSeen carry the end-of-data state from call to call, and Seek
 * clears both so that reading can resume.
 */
#include "media/FFAVStream.h"

#include <cerrno>
#include <exception>
#include <string>
#include <vector>

#include "foundation/Assert.h"
#include "foundation/CaseMapping.h"
#include "foundation/Log.h"
#include "foundation/NativePath.h"
#include "foundation/StringUtils.h"
#include "foundation/TextConv.h"
#include "media/FFErrorText.h"
#include "media/FFmpegStart.h"

namespace {
namespace ffavstream_impl {

// Must run inside a catch handler, since the bare throw picks up the exception being handled. The
// outer catch drops failures of the logging itself, because nothing may unwind into the FFmpeg C
// code that called the callback.
void LogCallbackFailure(const char* What) {
  try {
    std::u16string Why = u"unknown exception";
    try {
      throw;
    } catch (const std::exception& E) {
      Why = FromUtf8(E.what());
    } catch (...) {
    }
    GetLog()->Log(u"ffmpeg: the stream failed during a " + FromUtf8(What) + u": " + Why);
  } catch (...) {
  }
}

}  // namespace ffavstream_impl
}  // namespace

int FFReadPacket(void* Opaque, uint8_t* Buffer, int Size) {
  try {
    if (Size <= 0) return 0;
    const int32_t N = static_cast<TStream*>(Opaque)->ReadBuf(Buffer, Size - 1, Size);
    return N > 0 ? N : AVERROR_EOF;
  } catch (...) {
    ffavstream_impl::LogCallbackFailure("read");
    return AVERROR(EIO);
  }
}

int64_t FFSeekStream(void* Opaque, int64_t Offset, int Whence) {
  try {
    auto* S = static_cast<TStream*>(Opaque);
    switch (Whence) {
      case SEEK_SET: S->SetPosition(Offset); return 0;
      case SEEK_CUR: S->SetPosition(S->GetPosition() + Offset); return 0;
      case SEEK_END: S->SetPosition(S->GetSize() + Offset); return 0;
      case AVSEEK_SIZE: return S->GetSize();
      default: return AVERROR(EINVAL);
    }
  } catch (...) {
    ffavstream_impl::LogCallbackFailure("seek");
    return AVERROR(EIO);
  }
}

TFFAVStream::TFFAVStream() { InitFFmpeg(); }

void TFFAVStream::Dispose() {
  Close();
  if (Input.Packet) ff::av_packet_free(&Input.Packet);
  TRefObject::Dispose();
}

bool TFFAVStream::Open(TStream* Stream, const std::u16string& FileName) {
  Close();
  if (!InitFFmpeg()) {
    ErrorText = u"FFmpeg is not available: " + FileName;
    return false;
  }
  VYK_ASSERT(Stream, "TFFAVStream.Open without a stream");
  FStream = Stream;
  if (!Input.Packet) Input.Packet = ff::av_packet_alloc();
  if (!Input.Packet) return false;
  FormatContext = ff::avformat_alloc_context();
  if (!FormatContext) return false;
  // The buffer has to come from av_malloc, as FFmpeg may free or replace it. If the I/O context
  // can't be allocated, the ownership flag lets Close free this buffer directly.
  FIOBuffer = static_cast<uint8_t*>(ff::av_malloc(FFIOBufferSize));
  FOwnsIOBuffer = FIOBuffer != nullptr;
  if (FIOBuffer)
    FIOContext = ff::avio_alloc_context(FIOBuffer, FFIOBufferSize, 0, Stream, FFReadPacket, nullptr, FFSeekStream);
  if (!FIOContext) {
    Close();
    return false;
  }
  FormatContext->pb = FIOContext;
  FormatContext->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_NONBLOCK;
  // The name only hints the probe; the data come from Stream. On failure FFmpeg frees the
  // format context (and clears the pointer) but not our I/O context, which Close frees.
  int R = ff::avformat_open_input(&FormatContext, PathToNative(FileName).c_str(), nullptr, nullptr);
  if (R < 0) {
    ErrorText = FFmpegErrorText(FileName, R);
    Close();
    return false;
  }
  // Probing may decode a frame: a bound on its pixels makes the decoder refuse a huge one
  // before it allocates.
  std::vector<AVDictionary*> Options;
  if (MaxPixels > 0) {
    // avformat_find_stream_info takes one dictionary per stream known at the call, so 3 streams
    // need 3 entries. With no streams the vector stays empty and null is passed.
    Options.assign(FormatContext->nb_streams, nullptr);
    for (AVDictionary*& D : Options) ff::av_dict_set(&D, "max_pixels", std::to_string(MaxPixels).c_str(), 0);
  }
  R = ff::avformat_find_stream_info(FormatContext, Options.empty() ? nullptr : Options.data());
  for (AVDictionary*& D : Options) ff::av_dict_free(&D);
  if (R < 0) {
    ErrorText = u"Could not find codec parameters: " + FileName;
    Close();
    return false;
  }
  // Probing read ahead: decoding starts from a clean I/O state.
  FIOContext->eof_reached = 0;
  FIOContext->error = 0;
  return true;
}

// Works on a stream that is closed or only partly opened: the FFmpeg calls run only for objects
// that exist, and the pointers are cleared afterwards. The decoder's context is only unlinked, not
// freed.
void TFFAVStream::Close() {
  EndOfFile = false;
  ReadErrorSeen = false;
  LastFrameTime = AV_NOPTS_VALUE;
  ReleasePacket(Input);
  Input.CodecContext = nullptr;
  Input.Started = false;
  // The custom I/O context is not the format context's to close (AVFMT_FLAG_CUSTOM_IO).
  if (FormatContext) ff::avformat_close_input(&FormatContext);
  FormatContext = nullptr;
  if (FIOContext) {
    // FFmpeg may have replaced the buffer it was given: free the one it holds now.
    if (FOwnsIOBuffer) ff::av_free(FIOContext->buffer);
    FIOContext->buffer = nullptr;
    // avio_context_free releases the context alone, so the buffer has to go first, while the
    // context still knows its address.
    ff::avio_context_free(&FIOContext);
  } else if (FOwnsIOBuffer) {
    ff::av_free(FIOBuffer);
  }
  FIOContext = nullptr;
  FIOBuffer = nullptr;
  FOwnsIOBuffer = false;
  FStream = nullptr;
}

void TFFAVStream::GetFileInfo(TFileStreamInfo& Info) const {
  Info = TFileStreamInfo();
  if (!FormatContext) return;
  Info.StartTime = FormatContext->start_time;
  if (FormatContext->duration != AV_NOPTS_VALUE) Info.Duration = FormatContext->duration;
  Info.BitRate = static_cast<int32_t>(FormatContext->bit_rate);
  const AVDictionary* M = FormatContext->metadata;
  Info.Year = StringToIntDef(GetMetadataValue(M, "year", {}), 0);
  Info.Track = StringToIntDef(GetMetadataValue(M, "track", {}), 0);
  Info.Title = GetMetadataValue(M, "title", {});
  Info.Author = GetMetadataValue(M, "author", {});
  Info.Copyright = GetMetadataValue(M, "copyright", {});
  Info.Comment = GetMetadataValue(M, "comment", {});
  Info.Album = GetMetadataValue(M, "album", {});
  Info.Genre = GetMetadataValue(M, "genre", {});
}

bool TFFAVStream::SendNextPacket(AVFormatContext* Context, TDecoderInput& Input) {
  if (Input.HasPacket) return true;
  bool AtEnd = false;
  for (;;) {
    const int R = ff::av_read_frame(Context, Input.Packet);
    if (R < 0) {
      // EAGAIN leaves both flags as they are, so a later call simply tries again.
      if (R != AVERROR(EAGAIN)) {
        AtEnd = R == AVERROR_EOF;
        // The first failure is only noted; a later one sets EndOfFile if it is a broken pipe, an
        // end-of-file code or comes with the I/O context at its end. A file read without errors
        // thus ends in two steps: the first AVERROR_EOF drains the decoder, the next sets
        // EndOfFile and returns false.
        if (!ReadErrorSeen)
          ReadErrorSeen = true;
        else if (R == AVERROR(EPIPE) || R == AVERROR_EOF || (Context->pb && ff::avio_feof(Context->pb)))
          EndOfFile = true;
      }
      // The first end of file drains the decoder once; every other failure stops here.
      if (R != AVERROR_EOF || EndOfFile) return false;
      Input.HasPacket = true;
      break;
    }
    Input.HasPacket = true;
    if (Input.Packet->stream_index == Input.StreamIndex) break;
    ReleasePacket(Input);
  }
  int R;
  if (AtEnd) {
    // A null packet puts the decoder into drain mode, so that it gives out the frames it still
    // holds. AVERROR_EOF here means that it was already draining.
    R = ff::avcodec_send_packet(Input.CodecContext, nullptr);
    if (R == AVERROR_EOF) EndOfFile = true;
  } else {
    R = ff::avcodec_send_packet(Input.CodecContext, Input.Packet);
  }
  if (R < 0) ReleasePacket(Input);
  return Input.HasPacket;
}

void TFFAVStream::ReleasePacket(TDecoderInput& Input) {
  if (!Input.HasPacket) return;
  if (Input.Packet) ff::av_packet_unref(Input.Packet);
  Input.HasPacket = false;
}

bool TFFAVStream::Seek(AVCodecContext* CodecContext, int32_t StreamIndex, int64_t Time, int32_t Flags, bool LogFailure) {
  if (!IsOpen()) return false;
  if (StreamIndex >= static_cast<int32_t>(FormatContext->nb_streams)) return false;
  // With a stream index, FFmpeg wants the time in that stream's own units: 2000000 microseconds
  // become 180000 at a time base of 1/90000. A negative index keeps microseconds, and a byte
  // position is not converted.
  if (!(Flags & AVSEEK_FLAG_BYTE) && StreamIndex >= 0)
    Time = ff::av_rescale_q(Time, AV_TIME_BASE_Q, FormatContext->streams[StreamIndex]->time_base);
  // Frames buffered from the old position are dropped before the jump, and a drained decoder
  // accepts packets again. This and the flag resets happen even when the seek then fails.
  if (CodecContext) ff::avcodec_flush_buffers(CodecContext);
  EndOfFile = false;
  ReadErrorSeen = false;
  int R = ff::av_seek_frame(FormatContext, StreamIndex, Time, (Flags & AVSEEK_FLAG_BYTE) | AVSEEK_FLAG_BACKWARD);
  if (R < 0 && Kind == 2 && !(Flags & AVSEEK_FLAG_BYTE))
    R = ff::av_seek_frame(FormatContext, StreamIndex, Time, AVSEEK_FLAG_ANY);
  if (R < 0 && LogFailure) GetLog()->Log(u"ffmpeg: Could not seek to position");
  ReleasePacket(Input);
  return R >= 0;
}

std::u16string GetMetadataValue(const AVDictionary* Dictionary, const char* Key, const std::u16string& Default) {
  const AVDictionaryEntry* E = ff::av_dict_get(Dictionary, Key, nullptr, 0);
  return E && E->value ? FromUtf8(E->value) : Default;
}

std::u16string CodecDisplayName(const AVCodecContext* Context) {
  if (!Context) return {};
  // The lookup goes by codec id, so the name is not necessarily that of the decoder the context
  // was opened with.
  const AVCodec* C = ff::avcodec_find_decoder(Context->codec_id);
  if (!C || !C->name) return {};
  std::u16string Name = FromUtf8(C->name);
  if (Name == u"h264") Name = u"H.264";
  else if (Name == u"mpeg2video") Name = u"MPEG2";
  return StrUpper(Name);
}
