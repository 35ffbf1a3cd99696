#pragma once
// TFFMpegVideo: decodes the video stream of one media file read from a program stream. It picks
// the first real video stream (attached pictures are skipped), opens FFmpeg's decoder for it on
// the first decode or seek, decodes frames in presentation order with a time in microseconds
// each, seeks to the frame that covers a time and copies the current frame into a bitmap.
#include <cstdint>
#include <string>

#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "foundation/Stream.h"
#include "imaging/Bitmap.h"
#include "media/FFAVStream.h"
#include "media/VideoFrameConvert.h"

// What the decoder knows of a video stream; the defaults stand when there is none.
struct TVideoStreamInfo {
  std::u16string Language;
  int32_t CodecId = 0;  // AVCodecID
  std::u16string CodecName;
  int64_t StartTime = -1;  // stream time-base units
  int64_t StartTimeUs = -1;
  int64_t Duration = -1;
  int64_t DurationUs = -1;
  int32_t BitRate = -1;
  int32_t Height = -1;
  int32_t Width = -1;
  float SampleAspect = -1.0f;
  float DisplayAspect = -1.0f;
  AVRational SampleAspectRatio{0, 1};
  AVRational DisplayAspectRatio{0, 1};
  int32_t PixelFormat = -1;
  AVRational FrameRate{0, 1};
  bool HasAlpha = false;
  int32_t Rotation = 0;  // degrees clockwise, 0..359
};

// A frame of up to this many pixels is decoded whatever its file's size; beyond it the file must
// hold at least one byte for every MaxFramePixelsPerByte pixels. (A few bytes can declare
// gigapixels, which a decoder would allocate and fill for seconds.)
constexpr int64_t MaxFramePixelsAnySize = int64_t{1} << 24;
constexpr int64_t MaxFramePixelsPerByte = 4096;
// The most pixels a frame of a file of FileBytes may have: the rule above, within the image
// decoders' MaxDecodePixels.
int64_t FramePixelsAllowedFor(int64_t FileBytes);

// A rational as a number.
double RationalToDouble(AVRational R);
// The frame rate frames are numbered by: the stream's average rate (Average), or its base rate
// (Base, the rate every frame time falls on) when that is finer, as in a video whose rate
// varies, and at most MaxNominalFrameRate; the base rate when the average is unknown.
constexpr double MaxNominalFrameRate = 120.0;
AVRational NominalFrameRate(AVRational Average, AVRational Base);
// Degrees clockwise (0..359) of a display matrix whose counter-clockwise angle is Angle; 0 for NaN.
int32_t RotationFromDisplayAngle(double Angle);
// High pixel rates of H.264, VP9 and HEVC: rounded fps (30 when unknown) x Width x Height
// above 30,000,000.
bool WantsHWDecodingFor(int32_t CodecId, AVRational FrameRate, int32_t Width, int32_t Height);
// Codecs a hardware decoder could take: H.264, VP9, HEVC, AV1.
bool SupportsHWDecodingFor(int32_t CodecId);

// The video decoder of one file. Used by one thread at a time.
class TFFMpegVideo : public TRefObject {
 public:
  TFFMpegVideo();
  void Dispose() override;

  // Closes, opens FileName's data from Stream (kept, not owned) and scans its streams.
  bool Open(TStream* Stream, const std::u16string& FileName);
  void Close();
  // Decodes one frame (the one kept ahead first, when there is one). True when a frame came out
  // of the decoder; it becomes the output (OutputFrame) only when its time is at least MinTime
  // (microseconds).
  bool DecodeFrame(int64_t MinTime);
  // The last frame whose time is at or before Time (microseconds from the stream's start); the
  // first frame when all come later. Seeks backward to a key frame and decodes forward. A jump
  // that lands past the target or on no key frame (containers without an index) starts again
  // from earlier; a Time past the last frame gives the last frame (EndReached then set). A frame
  // decoded past Time is kept ahead for the next decode.
  bool Seek(int64_t Time);
  // Moves the output forward to the last frame whose time is at or before Time by decoding on
  // from it, never seeking. No frame is decoded while the output's time lies within one frame
  // duration of Time: the next frame comes a frame duration after it. A frame decoded past
  // Time is kept ahead for the next call. True when there is an output frame; at the end of
  // the stream the last frame stays. False without an output, or when decoding failed.
  bool StepTo(int64_t Time);
  // The times (microseconds from the stream's start) of the key frames nearest to Time that
  // the container's index knows of: the last at or before it and the first after it;
  // AV_NOPTS_VALUE for each it knows none of.
  struct TKeyFrames {
    int64_t AtOrBefore = AV_NOPTS_VALUE;
    int64_t After = AV_NOPTS_VALUE;
  };
  TKeyFrames KeyFramesAround(int64_t Time) const;
  // The time of one frame in microseconds by the stream's rate (at least 1).
  int64_t FrameDurationUs() const;
  // The output frame into a bitmap of exactly its size: 32-bit bitmaps as B, G, R, A, others as
  // B, G, R.
  bool CopyFrameTo(TBitmap* Bitmap);
  bool IsEndOfStream() const { return Input->EndOfFile; }
  void GetFileInfo(TFileStreamInfo& Info) const { Input->GetFileInfo(Info); }
  bool WantsHWDecoding() const;
  bool SupportsHWDecoding() const { return SupportsHWDecodingFor(StreamInfo.CodecId); }
  // The time of Frame, decoded after Packet was sent, into FrameTime.
  void ComputeFrameTime(const AVFrame* Frame, const AVPacket* Packet);
  // Information of the stream Index (-1: the first video stream); defaults, logged, otherwise.
  TVideoStreamInfo GetVideoStreamInfo(int32_t Index);
  AVStream* SelectedStream() const;

  TRef<TFFAVStream> Input;
  int32_t StreamCount = -1;
  int64_t Duration = -1;  // container, microseconds
  bool UseHW = false;
  int32_t ThreadCount = 1;  // effective, 1..8
  bool HWLatched = false;
  int32_t StreamIndex = -1;
  AVCodecContext* Decoder = nullptr;  // ours, opened
  // The current frame.
  int32_t PixelFormat = -1;
  int32_t Width = -1, Height = -1;
  bool KeyFrame = false, Interlaced = false, TopFieldFirst = false;
  int32_t PictureType = 0;
  int32_t ColorSpace = AVCOL_SPC_UNSPECIFIED, ColorRange = AVCOL_RANGE_UNSPECIFIED;
  int64_t FrameTime = AV_NOPTS_VALUE;
  int64_t PacketDTS = AV_NOPTS_VALUE, PacketPTS = AV_NOPTS_VALUE;
  int32_t PacketStreamIndex = -1;
  int64_t PacketPos = -1;
  bool FrameInfoValid = false;
  AVFrame* TransferFrame = nullptr;
  AVFrame* DecodedFrame = nullptr;
  AVFrame* OutputFrame = nullptr;
  AVFrame* HeldFrame = nullptr;  // while seeking or stepping: the last frame before the target
  int64_t HeldTime = AV_NOPTS_VALUE;
  // A frame decoded after the output and later than the time asked for, with its time
  // (AV_NOPTS_VALUE: none kept).
  AVFrame* AheadFrame = nullptr;
  int64_t AheadTime = AV_NOPTS_VALUE;
  int32_t SeekStreamIndex = -1;
  int32_t FirstVideoStream = -1;
  int32_t VideoStreamCount = 0;
  int64_t FrameCount = 0;
  TVideoStreamInfo StreamInfo;
  TRef<TFFVideoFormatConvertor> Convertor;
  bool EndReached = false;
  // Set by the owner before the first decode.
  bool RequestHW = false;
  int32_t RequestedThreads = 1;

 private:
  void ScanStreams();
  int32_t SelectVideoStream(int32_t Index);
  bool EnsureDecoder();
  AVCodecContext* OpenVideoDecoder(int32_t Index);
  void StoreFrameInfo(const AVFrame* Decoded, const AVFrame* Output, const AVPacket* Packet);
  void ResetFrame();
  void FreeDecoder();
  void LatchHW();
  // The selected (else the first) video stream's start time in microseconds; 0 when unknown.
  int64_t StreamStartUs() const;
  // One seek to From and the decode forward to Time: 1 done, 0 to start again from earlier,
  // -1 failed.
  int SeekAndDecode(int64_t From, int64_t Time, bool FromStart);
  void DropHeldFrame();
  // The decoded frame moved (by reference) into Frame, made on first use.
  bool MoveDecodedTo(AVFrame*& Frame);
  // The decoded frame into HeldFrame (the output set aside), and back.
  bool HoldDecodedFrame();
  void OutputHeldFrame();
  // The decoded frame kept ahead, and taken from there as the decoded frame.
  bool KeepDecodedAhead();
  bool TakeAhead(int64_t MinTime);
};
