#include "media/FFMpegVideo.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "foundation/TextConv.h"
#include "imaging/DirectBitmap.h"
#include "imaging/SysBitmap.h"
#include "imaging/loaders/DecodeLimits.h"
#include "media/FFmpegStart.h"

namespace {
namespace ffmpegvideo_impl {

bool IsVideo(const AVStream* S) { return S && S->codecpar && S->codecpar->codec_type == AVMEDIA_TYPE_VIDEO; }

// The display name of a codec id ("H.264", "MPEG2", "HEVC"): CodecDisplayName reads only the id
// of the context it is given.
std::u16string CodecNameOf(AVCodecID Id) {
  AVCodecContext Context{};
  Context.codec_id = Id;
  return CodecDisplayName(&Context);
}

int64_t ToMicroseconds(int64_t T, AVRational TimeBase) { return ff::av_rescale_q(T, TimeBase, AV_TIME_BASE_Q); }

bool PixelFormatHasAlpha(int32_t F) {
  return F == AV_PIX_FMT_ARGB || F == AV_PIX_FMT_RGBA || F == AV_PIX_FMT_BGRA || F == AV_PIX_FMT_GBRAP ||
         (F >= AV_PIX_FMT_YUVA422P12BE && F <= AV_PIX_FMT_YUVA444P12LE);
}

}  // namespace ffmpegvideo_impl
}  // namespace

int64_t FramePixelsAllowedFor(int64_t FileBytes) {
  const int64_t Bytes = std::clamp<int64_t>(FileBytes, 0, MaxDecodePixels);
  return std::min(MaxDecodePixels, std::max(MaxFramePixelsAnySize, Bytes * MaxFramePixelsPerByte));
}

double RationalToDouble(AVRational R) { return static_cast<double>(R.num) / R.den; }

int32_t RotationFromDisplayAngle(double Angle) {
  if (std::isnan(Angle) || std::fabs(Angle) > 1e9) return 0;
  const auto A = static_cast<int64_t>(-Angle);  // truncated toward zero
  return static_cast<int32_t>((A % 360 + 360) % 360);
}

AVRational NominalFrameRate(AVRational Average, AVRational Base) {
  const bool AverageKnown = Average.num > 0 && Average.den > 0;
  const bool BaseKnown = Base.num > 0 && Base.den > 0;
  if (!AverageKnown) return BaseKnown ? Base : Average;
  if (!BaseKnown) return Average;
  const double A = RationalToDouble(Average), B = RationalToDouble(Base);
  return B > A * 1.01 && B <= MaxNominalFrameRate ? Base : Average;
}

bool WantsHWDecodingFor(int32_t CodecId, AVRational FrameRate, int32_t Width, int32_t Height) {
  if (CodecId != AV_CODEC_ID_H264 && CodecId != AV_CODEC_ID_VP9 && CodecId != AV_CODEC_ID_HEVC) return false;
  const double Fps = FrameRate.num == 0 || FrameRate.den == 0 ? 30.0 : std::round(RationalToDouble(FrameRate));
  return Fps * Width * Height > 30000000.0;
}

bool SupportsHWDecodingFor(int32_t CodecId) {
  return CodecId == AV_CODEC_ID_H264 || CodecId == AV_CODEC_ID_VP9 || CodecId == AV_CODEC_ID_HEVC ||
         CodecId == AV_CODEC_ID_AV1;
}

TFFMpegVideo::TFFMpegVideo() {
  Input = MakeRef<TFFAVStream>();
  Input->Kind = 1;
  ++HWUsers;
}

void TFFMpegVideo::Dispose() {
  Convertor = nullptr;
  Close();
  ResetFrame();
  Input = nullptr;
  --HWUsers;
  TRefObject::Dispose();
}

bool TFFMpegVideo::Open(TStream* Stream, const std::u16string& FileName) {
  Close();
  const bool Ok = Input->Open(Stream, FileName);
  ScanStreams();
  return Ok;
}

void TFFMpegVideo::Close() {
  EndReached = false;
  SeekStreamIndex = StreamIndex = -1;
  ResetFrame();
  FreeDecoder();
  Input->Close();
  ScanStreams();
  UseHW = false;
  HWLatched = false;
}

void TFFMpegVideo::FreeDecoder() {
  if (Decoder) ff::avcodec_free_context(&Decoder);
  Decoder = nullptr;
  Input->Input.CodecContext = nullptr;
}

AVStream* TFFMpegVideo::SelectedStream() const {
  if (!Input->FormatContext || StreamIndex < 0 || StreamIndex >= static_cast<int32_t>(Input->FormatContext->nb_streams))
    return nullptr;
  return Input->FormatContext->streams[StreamIndex];
}

void TFFMpegVideo::ScanStreams() {
  Duration = 0;
  FrameCount = 0;
  StreamCount = VideoStreamCount = FirstVideoStream = -1;
  AVFormatContext* F = Input->FormatContext;
  if (!F) {
    StreamInfo = GetVideoStreamInfo(-1);
    return;
  }
  StreamCount = static_cast<int32_t>(F->nb_streams);
  VideoStreamCount = 0;
  for (int32_t I = 0; I < StreamCount; ++I) {
    const AVStream* S = F->streams[I];
    if ((S->disposition & AV_DISPOSITION_ATTACHED_PIC) || !ffmpegvideo_impl::IsVideo(S)) continue;
    if (VideoStreamCount++ == 0) FirstVideoStream = I;
  }
  StreamInfo = GetVideoStreamInfo(-1);
  TFileStreamInfo Info;
  Input->GetFileInfo(Info);
  Duration = Info.Duration;
  const AVRational R = StreamInfo.FrameRate;
  if (VideoStreamCount >= 1 && R.den >= 1) {
    // A container's duration runs from time 0; the frames begin at the stream's start.
    const int64_t Start = Info.StartTime != AV_NOPTS_VALUE && Info.StartTime > 0 ? Info.StartTime : 0;
    const int64_t Us = StreamInfo.DurationUs >= 1 ? StreamInfo.DurationUs : Duration - Start;
    if (Us >= 1) FrameCount = std::llround(static_cast<double>(Us) / 1000000.0 * R.num / R.den);
  }
}

TVideoStreamInfo TFFMpegVideo::GetVideoStreamInfo(int32_t Index) {
  using namespace ffmpegvideo_impl;
  TVideoStreamInfo I;
  AVFormatContext* F = Input->FormatContext;
  if (!F) return I;
  if (Index < 0) {
    Index = FirstVideoStream;
    if (Index < 0) {
      GetLog()->Log(u"ffmpeg: no video stream.");
      return I;
    }
  }
  if (Index >= static_cast<int32_t>(F->nb_streams)) {
    GetLog()->Log(u"ffmpeg: stream index #" + IntToStr(Index) + u" is invalid.");
    return I;
  }
  AVStream* S = F->streams[Index];
  if (!IsVideo(S)) {
    GetLog()->Log(u"ffmpeg: stream #" + IntToStr(Index) + u" is not video stream.");
    return I;
  }
  const AVCodecParameters* P = S->codecpar;
  I.Language = GetMetadataValue(S->metadata, "language", {});
  I.CodecId = P->codec_id;
  I.CodecName = CodecNameOf(P->codec_id);
  // A time base of denominator 0 would divide by zero in every conversion below.
  if (S->time_base.den == 0) S->time_base.den = S->time_base.num != 0 ? S->time_base.num : 1;
  I.StartTime = S->start_time;
  I.Duration = S->duration;
  if (S->start_time != AV_NOPTS_VALUE) I.StartTimeUs = ToMicroseconds(S->start_time, S->time_base);
  else I.StartTime = -1;
  if (S->duration != AV_NOPTS_VALUE) I.DurationUs = ToMicroseconds(S->duration, S->time_base);
  else I.Duration = -1;
  I.BitRate = static_cast<int32_t>(P->bit_rate);
  I.Height = P->height;
  I.Width = P->width;
  I.SampleAspectRatio = S->sample_aspect_ratio.num != 0 ? S->sample_aspect_ratio : P->sample_aspect_ratio;
  if (I.SampleAspectRatio.den == 0) I.SampleAspectRatio = {0, 1};
  if (I.SampleAspectRatio.num != 0) {
    I.SampleAspect = static_cast<float>(RationalToDouble(I.SampleAspectRatio));
    ff::av_reduce(&I.DisplayAspectRatio.num, &I.DisplayAspectRatio.den,
                  static_cast<int64_t>(I.SampleAspectRatio.num) * I.Width,
                  static_cast<int64_t>(I.SampleAspectRatio.den) * I.Height, 1048576);
    if (I.DisplayAspectRatio.den != 0) I.DisplayAspect = static_cast<float>(RationalToDouble(I.DisplayAspectRatio));
  }
  if (I.DisplayAspect == -1.0f && I.Height > 0) I.DisplayAspect = static_cast<float>(I.Width) / I.Height;
  I.PixelFormat = P->format;
  I.HasAlpha = PixelFormatHasAlpha(I.PixelFormat);
  I.FrameRate = NominalFrameRate(S->avg_frame_rate, S->r_frame_rate);
  size_t MatrixSize = 0;
  const uint8_t* Matrix = ff::av_stream_get_side_data(S, AV_PKT_DATA_DISPLAYMATRIX, &MatrixSize);
  if (Matrix && MatrixSize >= 9 * sizeof(int32_t))
    I.Rotation = RotationFromDisplayAngle(ff::av_display_rotation_get(reinterpret_cast<const int32_t*>(Matrix)));
  return I;
}

int32_t TFFMpegVideo::SelectVideoStream(int32_t Index) {
  if (!Input->IsOpen()) return -1;
  if (Index < 0) {
    Index = StreamIndex >= 0 ? StreamIndex : FirstVideoStream;
    if (Index < 0) {
      GetLog()->Log(u"ffmpeg: no video stream.");
      return -1;
    }
  }
  if (Index >= StreamCount) {
    GetLog()->Log(u"ffmpeg: stream index #" + IntToStr(Index) + u" is invalid.");
    return -1;
  }
  if (!ffmpegvideo_impl::IsVideo(Input->FormatContext->streams[Index])) {
    GetLog()->Log(u"ffmpeg: stream #" + IntToStr(Index) + u" is not video stream.");
    return -1;
  }
  if (Index != StreamIndex) ResetFrame();
  StreamIndex = SeekStreamIndex = Index;
  return Index;
}

bool TFFMpegVideo::EnsureDecoder() {
  TDecoderInput& In = Input->Input;
  if (!In.Started) {
    In.Started = true;
    In.StreamIndex = SelectVideoStream(-1);
    In.CodecContext = In.StreamIndex >= 0 ? OpenVideoDecoder(In.StreamIndex) : nullptr;
  }
  return In.CodecContext != nullptr;
}

AVCodecContext* TFFMpegVideo::OpenVideoDecoder(int32_t Index) {
  AVStream* S = Input->FormatContext->streams[Index];
  const AVCodecParameters* P = S->codecpar;
  if (P->width == 0 || P->height == 0) {
    GetLog()->Log(u"ffmpeg: frame size of codec is invalid in OpenVideoDecoder");
    return nullptr;
  }
  if (Decoder) return Decoder;
  // The file's declared size is outside input: refuse before FFmpeg allocates frames for it.
  if (!DecodeSizeAllowed(P->width, P->height)) {
    GetLog()->Log(u"ffmpeg: a frame of " + IntToStr(P->width) + u" x " + IntToStr(P->height) +
                  u" pixels is too large to decode");
    return nullptr;
  }
  ThreadCount = std::clamp(RequestedThreads, 1, 8);
  const AVCodec* D = ff::avcodec_find_decoder(P->codec_id);
  if (!D) {
    GetLog()->Log(u"ffmpeg: avcodec_find_decoder: Unsupported codec");
    return nullptr;
  }
  GetLog()->Log(u"ffmpeg: avcodec_find_decoder: LDecoder.name = " + FromUtf8(D->name ? D->name : ""));
  // FFmpeg 5 keeps no codec context on the stream: the decoder gets one of its own, set up from
  // the stream's parameters.
  AVCodecContext* C = ff::avcodec_alloc_context3(D);
  if (!C) return nullptr;
  if (ff::avcodec_parameters_to_context(C, P) < 0) {
    ff::avcodec_free_context(&C);
    GetLog()->Log(u"ffmpeg: Error while opening codec for input file stream");
    return nullptr;
  }
  C->pkt_timebase = S->time_base;
  C->max_pixels = Input->MaxPixels > 0 ? Input->MaxPixels : MaxDecodePixels;
  C->thread_count = HWDeviceOK && UseHW ? 1 : ThreadCount;
  if (ff::avcodec_open2(C, D, nullptr) < 0) {
    ff::avcodec_free_context(&C);
    GetLog()->Log(u"ffmpeg: Error while opening codec for input file stream");
    return nullptr;
  }
  Decoder = C;
  return C;
}

void TFFMpegVideo::LatchHW() {
  if (HWLatched) return;
  // No hardware device exists here (HWDeviceOK stays false), so the request is recorded only.
  UseHW = RequestHW;
  HWLatched = true;
}

bool TFFMpegVideo::DecodeFrame(int64_t MinTime) {
  LatchHW();
  OutputFrame = nullptr;
  if (AheadTime != AV_NOPTS_VALUE) return TakeAhead(MinTime);
  if ((Input->EndOfFile && Input->ReadErrorSeen) || !EnsureDecoder()) return false;
  if (!DecodedFrame) DecodedFrame = ff::av_frame_alloc();
  if (!TransferFrame) TransferFrame = ff::av_frame_alloc();
  if (!DecodedFrame || !TransferFrame) return false;
  TDecoderInput& In = Input->Input;
  while (Input->SendNextPacket(Input->FormatContext, In)) {
    const int R = ff::avcodec_receive_frame(In.CodecContext, DecodedFrame);
    if (R == AVERROR_EOF) EndReached = true;
    if (R == AVERROR(EAGAIN) || R == AVERROR_EOF) {
      Input->ReleasePacket(In);
      continue;
    }
    if (R < 0) return false;
    ComputeFrameTime(DecodedFrame, In.Packet);
    if (FrameTime < MinTime) return true;  // decoded and skipped
    OutputFrame = DecodedFrame;
    StoreFrameInfo(DecodedFrame, OutputFrame, In.Packet);
    return true;
  }
  if (Input->EndOfFile) EndReached = true;
  return false;
}

void TFFMpegVideo::ComputeFrameTime(const AVFrame* Frame, const AVPacket* Packet) {
  const AVStream* S = SelectedStream();
  const AVRational Base = S ? S->time_base : AV_TIME_BASE_Q;
  const int64_t Start = S && S->start_time != AV_NOPTS_VALUE ? S->start_time : 0;
  if (Frame->pts == AV_NOPTS_VALUE) {
    int64_t T;
    if (Packet->dts == AV_NOPTS_VALUE && Frame->reordered_opaque != AV_NOPTS_VALUE)
      T = Frame->reordered_opaque;
    else
      T = Packet->dts != AV_NOPTS_VALUE ? Packet->dts : Packet->pts;
    // While draining, frames without a time continue the spacing of the last two.
    int64_t Guess = AV_NOPTS_VALUE;
    if (T == AV_NOPTS_VALUE && Input->ReadErrorSeen && FrameTime != AV_NOPTS_VALUE &&
        Input->LastFrameTime != AV_NOPTS_VALUE)
      Guess = 2 * FrameTime - Input->LastFrameTime;
    if (FrameTime != AV_NOPTS_VALUE) Input->LastFrameTime = FrameTime;
    FrameTime = T == AV_NOPTS_VALUE ? Guess : ffmpegvideo_impl::ToMicroseconds(T - Start, Base);
  } else {
    const int64_t Pts = Frame->best_effort_timestamp;
    FrameTime = Pts == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : ffmpegvideo_impl::ToMicroseconds(Pts - Start, Base);
  }
}

void TFFMpegVideo::StoreFrameInfo(const AVFrame* Decoded, const AVFrame* Output, const AVPacket* Packet) {
  PixelFormat = Output->format;
  PictureType = Output->pict_type;
  ColorSpace = Output->colorspace;
  ColorRange = Output->color_range;
  Width = Decoded->width;
  Height = Decoded->height;
  KeyFrame = Decoded->key_frame != 0;
  Interlaced = Decoded->interlaced_frame != 0;
  TopFieldFirst = Decoded->top_field_first != 0;
  AVRational& R = StreamInfo.FrameRate;
  // A stream that reports its field rate: the frames of an interlaced stream come at half of it.
  if (Interlaced && R.num > 0 && R.den > 0 && RationalToDouble(R) > 48) {
    R.num /= 2;
    FrameCount /= 2;
  }
  // A finer rate the decoder reads from a progressive stream itself: where the rate varies, the
  // container may give only the average, and the frames are numbered by the rate they were
  // recorded at. (An interlaced stream's decoder gives its field rate.)
  if (Decoder && !Interlaced && R.num > 0 && R.den > 0) {
    const AVRational Finer = NominalFrameRate(R, Decoder->framerate);
    if (Finer.num != R.num || Finer.den != R.den) {
      FrameCount = std::llround(static_cast<double>(FrameCount) * RationalToDouble(Finer) / RationalToDouble(R));
      R = Finer;
    }
  }
  PacketDTS = Packet->dts;
  PacketPTS = Packet->pts;
  PacketStreamIndex = Packet->stream_index;
  PacketPos = Packet->pos;
  FrameInfoValid = true;
}

void TFFMpegVideo::ResetFrame() {
  OutputFrame = nullptr;
  if (DecodedFrame) ff::av_frame_free(&DecodedFrame);
  if (HeldFrame) ff::av_frame_free(&HeldFrame);
  HeldTime = AV_NOPTS_VALUE;
  if (AheadFrame) ff::av_frame_free(&AheadFrame);
  AheadTime = AV_NOPTS_VALUE;
  if (TransferFrame) ff::av_frame_free(&TransferFrame);
  DecodedFrame = TransferFrame = nullptr;
  if (FrameTime != AV_NOPTS_VALUE && Input) Input->LastFrameTime = FrameTime;
  PixelFormat = -1;
  Width = Height = -1;
  KeyFrame = Interlaced = TopFieldFirst = false;
  PictureType = 0;
  ColorSpace = AVCOL_SPC_UNSPECIFIED;
  ColorRange = AVCOL_RANGE_UNSPECIFIED;
  FrameTime = AV_NOPTS_VALUE;
  PacketDTS = PacketPTS = AV_NOPTS_VALUE;
  PacketStreamIndex = -1;
  PacketPos = -1;
  FrameInfoValid = false;
}

int64_t TFFMpegVideo::StreamStartUs() const {
  const AVStream* S = SelectedStream();
  if (!S) {
    const AVFormatContext* F = Input->FormatContext;
    if (!F || FirstVideoStream < 0) return 0;
    S = F->streams[FirstVideoStream];
  }
  if (S->start_time == AV_NOPTS_VALUE || S->time_base.den == 0) return 0;
  return ffmpegvideo_impl::ToMicroseconds(S->start_time, S->time_base);
}

int64_t TFFMpegVideo::FrameDurationUs() const {
  const AVRational R = StreamInfo.FrameRate;
  if (R.num > 0 && R.den > 0) return std::max<int64_t>(ff::av_rescale(1000000, R.den, R.num), 1);
  return FrameCount > 0 && Duration > 0 ? std::max<int64_t>(Duration / FrameCount, 1) : 1;
}

void TFFMpegVideo::DropHeldFrame() {
  if (HeldFrame) ff::av_frame_unref(HeldFrame);
  HeldTime = AV_NOPTS_VALUE;
}

int TFFMpegVideo::SeekAndDecode(int64_t From, int64_t Time, bool FromStart) {
  const int64_t FrameDur = FrameDurationUs();
  // In transport and program streams a seek by time lands by the container's clock, which runs
  // apart from the frames' times: their start is the start of the data.
  const AVInputFormat* Format = Input->FormatContext ? Input->FormatContext->iformat : nullptr;
  bool Ok = FromStart && Format && (Format->flags & AVFMT_TS_DISCONT) &&
            Input->Seek(Decoder, SeekStreamIndex, 0, AVSEEK_FLAG_BYTE, false);
  if (!Ok) Ok = Input->Seek(Decoder, SeekStreamIndex, From + StreamStartUs(), 0);
  ResetFrame();
  DropHeldFrame();
  if (!Ok) return 0;
  bool First = true;
  for (;;) {
    // Every frame decoded without its information: the one shown gets it below.
    if (!DecodeFrame(std::numeric_limits<int64_t>::max())) break;
    if (FrameTime == AV_NOPTS_VALUE) continue;  // no time to compare: decode on
    if (First) {
      // Containers without an index land on any packet: a run that does not begin at a key frame
      // may give damaged pictures, and a first frame past the target leaves frames out.
      First = false;
      const bool Key = DecodedFrame->key_frame != 0 || DecodedFrame->pict_type == AV_PICTURE_TYPE_I;
      if (!FromStart && (!Key || FrameTime > Time)) return 0;
    }
    if (FrameTime > Time && HeldTime != AV_NOPTS_VALUE) {
      // Past the target: the frame before it is the one shown, this one comes next.
      if (!KeepDecodedAhead()) return -1;
      OutputHeldFrame();
      return 1;
    }
    // A first frame already past the target (a stream that begins later), or the last one that
    // can be at or before it: the next one comes a frame duration later.
    if (FrameTime > Time || FrameTime + FrameDur > Time) {
      OutputFrame = DecodedFrame;
      StoreFrameInfo(DecodedFrame, OutputFrame, Input->Input.Packet);
      return 1;
    }
    // Before the target: kept (by reference) in case no later frame comes.
    if (!HoldDecodedFrame()) return -1;
  }
  // The stream ended before the target: the last frame decoded is the one shown.
  if (!EndReached && !Input->EndOfFile) return 0;
  if (HeldTime == AV_NOPTS_VALUE || !HeldFrame || !DecodedFrame) return 0;
  OutputHeldFrame();
  EndReached = true;
  return 1;
}

bool TFFMpegVideo::MoveDecodedTo(AVFrame*& Frame) {
  // Allocated here: the first decode may select the stream, which resets the frames.
  if (!Frame) Frame = ff::av_frame_alloc();
  if (!Frame) return false;
  ff::av_frame_unref(Frame);
  ff::av_frame_move_ref(Frame, DecodedFrame);
  return true;
}

bool TFFMpegVideo::HoldDecodedFrame() {
  if (!MoveDecodedTo(HeldFrame)) return false;
  HeldTime = FrameTime;
  OutputFrame = nullptr;
  return true;
}

void TFFMpegVideo::OutputHeldFrame() {
  ff::av_frame_unref(DecodedFrame);
  ff::av_frame_move_ref(DecodedFrame, HeldFrame);
  FrameTime = HeldTime;
  HeldTime = AV_NOPTS_VALUE;
  OutputFrame = DecodedFrame;
  StoreFrameInfo(DecodedFrame, OutputFrame, Input->Input.Packet);
}

bool TFFMpegVideo::KeepDecodedAhead() {
  if (!MoveDecodedTo(AheadFrame)) return false;
  AheadTime = FrameTime;
  return true;
}

bool TFFMpegVideo::TakeAhead(int64_t MinTime) {
  ff::av_frame_unref(DecodedFrame);
  ff::av_frame_move_ref(DecodedFrame, AheadFrame);
  if (FrameTime != AV_NOPTS_VALUE) Input->LastFrameTime = FrameTime;
  FrameTime = AheadTime;
  AheadTime = AV_NOPTS_VALUE;
  if (FrameTime < MinTime) return true;
  OutputFrame = DecodedFrame;
  StoreFrameInfo(DecodedFrame, OutputFrame, Input->Input.Packet);
  return true;
}

bool TFFMpegVideo::StepTo(int64_t Time) {
  if (!OutputFrame || FrameTime == AV_NOPTS_VALUE) return false;
  const int64_t FrameDur = FrameDurationUs();
  for (;;) {
    if (AheadTime != AV_NOPTS_VALUE) {
      if (AheadTime > Time) return true;
      DecodeFrame(std::numeric_limits<int64_t>::min());
      continue;
    }
    if (FrameTime + FrameDur > Time || EndReached) return true;
    // The output is set aside while the next frame is decoded.
    const int64_t Before = FrameTime;
    if (!HoldDecodedFrame()) return false;
    if (!DecodeFrame(std::numeric_limits<int64_t>::max())) {
      const bool Ended = EndReached;
      OutputHeldFrame();
      return Ended;
    }
    // A frame without a time of its own comes a frame duration after the one before.
    if (FrameTime == AV_NOPTS_VALUE) FrameTime = Before + FrameDur;
    if (FrameTime > Time) {
      if (!KeepDecodedAhead()) return false;
      OutputHeldFrame();
      return true;
    }
    DropHeldFrame();
    OutputFrame = DecodedFrame;
    StoreFrameInfo(DecodedFrame, OutputFrame, Input->Input.Packet);
  }
}

TFFMpegVideo::TKeyFrames TFFMpegVideo::KeyFramesAround(int64_t Time) const {
  TKeyFrames K;
  // The index of the selected stream: AVStream.index_entries holds what the container read.
  AVStream* S = SelectedStream();
  if (!S || S->time_base.den == 0 || S->time_base.num == 0) return K;
  const int64_t Start = S->start_time != AV_NOPTS_VALUE ? S->start_time : 0;
  const int64_t T = ff::av_rescale_q(Time, AV_TIME_BASE_Q, S->time_base) + Start;
  auto TimeOf = [&](const AVIndexEntry* E) {
    return E ? ffmpegvideo_impl::ToMicroseconds(E->timestamp - Start, S->time_base) : AV_NOPTS_VALUE;
  };
  K.AtOrBefore = TimeOf(ff::avformat_index_get_entry_from_timestamp(S, T, AVSEEK_FLAG_BACKWARD));
  K.After = TimeOf(ff::avformat_index_get_entry_from_timestamp(S, T + 1, 0));
  return K;
}

bool TFFMpegVideo::Seek(int64_t Time) {
  EndReached = false;
  LatchHW();
  // Each failed run starts again further back (1 s, 2 s, 4 s ... before the target), the last
  // one at the start of the stream.
  int64_t Back = 0;
  for (;;) {
    const int64_t From = std::max<int64_t>(Time - Back, 0);
    const int R = SeekAndDecode(From, Time, From == 0);
    if (R != 0) return R > 0;
    if (From == 0) break;
    Back = Back == 0 ? 1000000 : Back * 2;
  }
  if (Input->EndOfFile) EndReached = true;
  return false;
}

bool TFFMpegVideo::CopyFrameTo(TBitmap* Bitmap) {
  if (!OutputFrame || !FrameInfoValid || !Bitmap || Bitmap->Width() != Width || Bitmap->Height() != Height)
    return false;
  const bool Wide = Bitmap->PixelFormat()->BytesPerPixel == 4;
  auto Copy = [&](TDirectBitmap* D) {
    return Wide ? FrameToBitmap32(D, OutputFrame, PixelFormat, Convertor)
                : FrameToBitmap24(D, OutputFrame, PixelFormat, Convertor);
  };
  if (auto* D = dynamic_cast<TDirectBitmap*>(Bitmap)) return Copy(D);
  if (auto* W = dynamic_cast<TSysDirectWrapper*>(Bitmap)) return Copy(W->Bitmap());
  // Any other row-table bitmap: through a bitmap of the conversion's own format.
  auto* Sys = dynamic_cast<TSysBitmap*>(Bitmap);
  if (!Sys) return false;
  auto Temp = MakeRef<TDirectBitmap>(Width, Height, Wide ? PixelFormatA8R8G8B8 : PixelFormatR8G8B8);
  if (!Copy(Temp.Get())) return false;
  Sys->CopyFrom(TRect{0, 0, Width, Height}, *Temp, TPoint{0, 0}, 0);
  return true;
}

bool TFFMpegVideo::WantsHWDecoding() const {
  return WantsHWDecodingFor(StreamInfo.CodecId, StreamInfo.FrameRate, StreamInfo.Width, StreamInfo.Height);
}
