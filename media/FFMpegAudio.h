#pragma once
// TFFMpegAudio: decodes the first audio stream of a media file read from a program stream and
// hands it out one packet at a time as interleaved PCM in one output format (16-bit signed
// stereo at 44100 Hz unless the file's rate, and mono, are adopted at open), converting with
// swresample whenever the decoded frames differ from it.
#include <cstdint>
#include <string>

#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "foundation/Stream.h"
#include "media/AudioFormat.h"
#include "media/FFAVStream.h"
#include "media/FFBindings.h"

// What a file says of one audio stream; times in stream units and in microseconds.
struct TAudioStreamInfo {
  std::u16string Language;
  std::u16string CodecName;
  int64_t StartTime = -1;
  int64_t StartTimeUs = -1;
  int64_t Duration = -1;
  int64_t DurationUs = -1;
  int32_t BitRate = -1;
  int32_t Channels = -1;
  int32_t SampleRate = -1;
  int32_t SampleFormat = -1;  // AVSampleFormat
};

// The audio decoder of one source.
class TFFMpegAudio : public TRefObject {
 public:
  TFFMpegAudio();
  void Dispose() override;

  // Opens FileName's data from Stream (kept alive by the caller while open). With
  // AdoptSourceFormat the output takes the stream's sample rate, and stays mono for a mono
  // stream. Gives the demuxer's result.
  bool Open(TStream* Stream, const std::u16string& FileName, bool AdoptSourceFormat);
  void Close();
  // The next chunk (the audio of one packet) into ChunkData/ChunkSize, its time in ChunkTime.
  // False at the end of the data or on an error (logged).
  bool DecodeChunk();
  // Positions at Time (microseconds): the chunk that covers it becomes the current chunk, its
  // samples before Time dropped. False when the stream cannot seek there.
  bool Seek(int64_t Time);

  // The container's duration in microseconds (-1 unknown, 0 before open).
  int64_t Duration() const { return FDuration; }
  const TAudioStreamInfo& StreamInfo() const { return FStreamInfo; }
  int32_t AudioStreamCount() const { return FAudioStreamCount; }
  int32_t OutChannels() const { return FOutChannels; }
  int32_t OutSampleRate() const { return FOutSampleRate; }
  int32_t OutSampleFormat() const { return FOutSampleFormat; }
  int32_t BytesPerSample() const { return FBytesPerSample; }
  int32_t BytesPerSecond() const { return FBytesPerSecond; }
  const uint8_t* ChunkData() const { return FChunkData; }
  int32_t ChunkSize() const { return FChunkSize; }
  int64_t ChunkTime() const { return FChunkTime; }
  int64_t ChunkDuration() const { return FChunkDuration; }
  bool ChunkValid() const { return FChunkValid; }
  int64_t ChunksDecoded() const { return FChunksDecoded; }
  bool AtEnd() const { return FInput->EndOfFile; }

 private:
  void ScanStreams();
  void GetAudioStreamInfo(int32_t Index, TAudioStreamInfo& Info);
  int32_t SelectAudioStream(int32_t Index);
  AVCodecContext* OpenAudioDecoder(int32_t Index);
  bool EnsureDecoder();
  void ResetOutput();
  void FreeDecoder();
  void FreeResampler();
  void SetChunkTime(const AVPacket* Packet, const AVFrame* Frame);
  // One seek to From and the decode forward to Time: 1 done, 0 to start again from earlier
  // (the seek landed past Time), -1 failed.
  int SeekAndCut(int64_t From, int64_t Time);
  // Appends Frame's samples in the output format at Offset of the chunk: the bytes appended,
  // or a negative FFmpeg error.
  int32_t Resample(int32_t Offset, AVFrame* Frame);
  // Copies Size bytes to Offset of the chunk, growing its buffer; false when it would pass
  // the chunk limit or memory runs out.
  bool Append(int32_t Offset, const uint8_t* Data, int32_t Size);

  TRef<TFFAVStream> FInput;
  int32_t FStreamCount = -1;
  int64_t FDuration = 0;
  AVCodecContext* FDecoder = nullptr;  // ours (avcodec_alloc_context3)
  int32_t FAudioStreamCount = -1;
  int32_t FFirstAudioStream = -1;
  int32_t FStreamIndex = -1;

  int32_t FOutChannels = 0, FOutSampleRate = 0, FOutSampleFormat = 0;
  int32_t FBytesPerSample = 0, FBytesPerSecond = 0;

  int64_t FChunkTime = AV_NOPTS_VALUE;
  int64_t FChunkDts = AV_NOPTS_VALUE, FChunkPts = AV_NOPTS_VALUE;
  int32_t FChunkStreamIndex = -1;
  bool FChunkValid = false;
  const uint8_t* FChunkData = nullptr;
  int32_t FChunkSize = 0;
  int64_t FChunkDuration = AV_NOPTS_VALUE;

  // The configured output.
  int32_t FChannels = 2, FSampleRate = 44100, FSampleFormat = AV_SAMPLE_FMT_S16;

  // What the resampler was made for.
  int32_t FSrcSampleRate = -1, FSrcChannels = -1, FSrcSampleFormat = -1;
  AVChannelLayout FSrcChannelLayout{};
  SwrContext* FResampler = nullptr;

  AVFrame* FFrame = nullptr;
  AVChannelLayout FOutChannelLayout{};  // set when first needed
  uint8_t* FOutBuffer = nullptr;
  int32_t FOutCapacity = 0;
  int32_t FLastPieceSize = 0;
  uint8_t* FResampleBuffer = nullptr;
  unsigned FResampleBufferSize = 0;

  int32_t FSeekStreamIndex = 0;
  TAudioStreamInfo FStreamInfo;
  int64_t FChunksDecoded = 0;
};

// Frames added to each conversion's output room beyond the rate ratio (a test may lower it to
// make the resampler fill the whole room).
extern int32_t FFAudioResampleMargin;
// How far before a start time the decode of a seek begins (microseconds).
extern int64_t FFAudioSeekPreRollUs;
// The most bytes one chunk may hold (about three minutes of 48 kHz 16-bit stereo): a packet
// that would decode into more is refused, logged.
constexpr int32_t MaxAudioChunkBytes = 32 << 20;
// The highest sample rate an output adopts from a file.
constexpr int32_t MaxAdoptedSampleRate = MaxAudioSampleRate;
