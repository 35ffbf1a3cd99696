/*
 * Checks a WAVE header and then hands out the sound bytes in blocks of up to one second.
 * ReadWavInfo has to succeed first, since the TWavInfo it fills gives the source its format, start
 * and end. Both work through the stream's own position, so nothing else may move that stream while
 * a source reads from it.
 */
#include "media/WavAudioSource.h"

#include <algorithm>

#include "foundation/Log.h"
#include "foundation/NumberText.h"

namespace {
namespace wavaudiosource_impl {

// True when the next Text.size() bytes of the stream are Text.
bool StreamMatchesText(TStream* Stream, const char* Text, int32_t Length) {
  // ReadBuf takes the highest index of the buffer, 7 for these 8 bytes, so Length may not exceed
  // 8.
  char Buf[8] = {};
  if (Stream->ReadBuf(Buf, 7, Length) != Length) return false;
  return std::equal(Buf, Buf + Length, Text);
}

void LogRefusal(const std::u16string& Why) { GetLog()->Log(u"WAV: " + Why); }

// The body of ReadWavInfo; 0 for a refusal.
int32_t ReadHeader(TStream* Stream, int64_t P0, TWavInfo& Info) {
  const int64_t Size = Stream->GetSize();
  // The fixed fields read below end at P0 + 36, the sample width being the last; a shorter stream
  // or one without the RIFF mark is refused without a log line.
  if (Size <= P0 + 36 || !StreamMatchesText(Stream, "RIFF", 4)) return 0;
  Stream->SetPosition(P0 + 16);
  const int32_t FmtSize = Stream->ReadInt32();
  const int32_t Tag = Stream->ReadWord();
  const int32_t Channels = Stream->ReadWord();
  TAudioFormat F;
  if (Channels == 1) {
    F.Channels = 1;
    F.ChannelMask = MonoChannelMask;
  } else if (Channels == 2) {
    F.Channels = 2;
    F.ChannelMask = StereoChannelMask;
  } else {
    LogRefusal(IntToStr(Channels) + u" channels (only 1 or 2 are played)");
    return 0;
  }
  const uint32_t Rate = Stream->ReadUInt32();
  Stream->SetPosition(P0 + 34);
  F.BitsPerSample = Stream->ReadWord();
  F.Flags = afSigned;
  // Rate is tested while still unsigned: above 0x7FFFFFFF the cast below would make it negative.
  if (Rate == 0 || Rate > 0x7FFFFFFFu || F.BitsPerSample == 0) {
    LogRefusal(u"sample rate " + IntToStr(Rate) + u" or sample width " + IntToStr(F.BitsPerSample) + u" unusable");
    return 0;
  }
  F.SampleRate = static_cast<int32_t>(Rate);
  if (F.SampleRate < MinAudioSampleRate || F.SampleRate > MaxAudioSampleRate) {
    LogRefusal(u"sample rate " + IntToStr(Rate) + u" Hz outside " + IntToStr(MinAudioSampleRate) + u" to " +
               IntToStr(MaxAudioSampleRate) + u" Hz");
    return 0;
  }
  if (FmtSize < 0) {
    LogRefusal(u"\"fmt \" chunk size " + IntToStr(FmtSize));
    return 0;
  }
  // The format body starts at P0 + 20, so a size of 16 leads to P0 + 36 and one of 18 to P0 + 38.
  Stream->SetPosition(P0 + 20 + FmtSize);
  while (Stream->GetPosition() + 4 < Size) {
    const bool IsData = StreamMatchesText(Stream, "data", 4);
    if (IsData) {
      const int64_t DataSize = Stream->ReadInt32();  // sign-extended
      const int64_t DataStart = Stream->GetPosition();
      if (DataSize < 0 || DataStart + DataSize > Size) {
        LogRefusal(u"the \"data\" chunk (" + IntToStr(DataSize) + u" bytes at " + IntToStr(DataStart) +
                   u") runs past the end of the file (" + IntToStr(Size) + u" bytes)");
        return 0;
      }
      Info.Format = F;
      Info.DataStart = DataStart;
      Info.DataSize = DataSize;
      return Tag;
    }
    // RIFF sizes are unsigned, and an odd-sized chunk is followed by a pad byte.
    const int64_t ChunkSize = Stream->ReadUInt32();
    // A chunk of 27 bytes moves the position by 28; without the pad byte the next id would be read
    // one byte early.
    Stream->SetPosition(Stream->GetPosition() + ChunkSize + (ChunkSize & 1));
  }
  LogRefusal(u"no \"data\" chunk");
  return 0;
}

}  // namespace wavaudiosource_impl
}  // namespace

// On success the stream is left at the first data byte. The tag is returned unjudged, so the
// caller decides which formats it accepts.
int32_t ReadWavInfo(TStream* Stream, TWavInfo& Info) {
  if (!Stream) return 0;
  const int64_t P0 = Stream->GetPosition();
  int32_t Tag = 0;
  try {
    Tag = wavaudiosource_impl::ReadHeader(Stream, P0, Info);
  } catch (...) {
    Stream->SetPosition(P0);
    throw;
  }
  if (Tag == 0) Stream->SetPosition(P0);
  return Tag;
}

TWavAudioSource::TWavAudioSource(TStream* Stream, const TWavInfo& Info, double StartMs)
    : TBlockAudioSource(Info.Format, BytesToMs(Info.Format, Info.DataSize), StartMs), FStream(ShareRef(Stream)) {
  FStream->SetPosition(Info.DataStart + BytesOf(StartMs));
  // Chunks may follow the data ("LIST" tags): they are not sound.
  FDataEnd = Info.DataStart + std::max<int64_t>(Info.DataSize, 0);
  // One second, but never more than the file holds from the data on: a header cannot make
  // the reader allocate beyond the file's real size.
  const int64_t Second = static_cast<int64_t>(FBlockAlign) * FFormat.SampleRate;
  const int64_t InFile = std::max<int64_t>(FStream->GetSize() - Info.DataStart, 0);
  // At 44100 Hz in 16-bit stereo a second is 176400 bytes, but with 10000 bytes left in the file
  // the buffer gets 10000. The cap keeps the size within the int32_t that GetBlock casts it to.
  FBuffer.resize(static_cast<size_t>(std::clamp<int64_t>(std::min(Second, InFile), 0, 1 << 30)));
}

void TWavAudioSource::Dispose() {
  FStream = nullptr;
  TBlockAudioSource::Dispose();
}

int32_t TWavAudioSource::GetBlock(const uint8_t*& Data) {
  // Left is negative when the start lies past the data; the clamp turns that into 0, the end of
  // the sound. Otherwise Data points into FBuffer, which the next call overwrites.
  const int64_t Left = std::min(FStream->GetSize(), FDataEnd) - FStream->GetPosition();
  const int32_t Want = static_cast<int32_t>(std::clamp<int64_t>(Left, 0, static_cast<int64_t>(FBuffer.size())));
  if (Want <= 0) return 0;
  Data = FBuffer.data();
  return FStream->ReadBuf(FBuffer.data(), static_cast<int32_t>(FBuffer.size()) - 1, Want);
}
