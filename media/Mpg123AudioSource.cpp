/*
 * Adds MP3 playback to the chain of audio source creators. The hook opens the stream with a
 * decoder and wraps it in a block source that hands out the decoder's own buffer. When the decoder
 * does not open or reports no duration, the stream is put back where it was and the request goes
 * to the hook saved at installation.
 */
#include "media/Mpg123AudioSource.h"

#include <cmath>

#include "foundation/Assert.h"
#include "foundation/CaseFolding.h"
#include "foundation/PathText.h"
#include "media/AudioSourceFactory.h"

namespace {
namespace mpg123source_impl {
// The link the MP3 link was put in front of.
TCreateAudioSourceFunc SavedCreateHook = nullptr;
}  // namespace mpg123source_impl
}  // namespace

TAudioFormat Mp3AudioFormatOf(const TMP3Decoder& Decoder) {
  TAudioFormat F;
  F.SampleRate = Decoder.Rate();
  if (Decoder.Channels() == 1) {
    F.Channels = 1;
    F.ChannelMask = MonoChannelMask;
  } else {
    VYK_ASSERT(Decoder.Channels() == 2, "not supported mp3 format");
    F.Channels = 2;
    F.ChannelMask = StereoChannelMask;
  }
  VYK_ASSERT(Decoder.BytesPerSample() == 2, "not supported mp3 format");
  F.BitsPerSample = 16;
  F.Flags = afSigned;
  return F;
}

TRef<TAudioSource> Mp3AudioSourceHook(TStream* Stream, const std::u16string& FileName, bool OwnsStream,
                                      double StartMs) {
  if (Stream && SameTextFolded(ExtractExt(FileName), u".mp3")) {
    // Opening moves the stream, so its position is kept for the next link.
    const int64_t P0 = Stream->GetPosition();
    auto Decoder = MakeRef<TMP3Decoder>();
    if (Decoder->Open(Stream, FileName) && Decoder->Duration() > 0) {
      Decoder->SeekMs(std::nearbyint(StartMs));
      // The source takes its own reference to the stream (CreateAudioSource drops an owned one).
      return MakeRef<TMpg123AudioSource>(std::move(Decoder), Stream, StartMs);
    }
    // The decoder goes before the position is restored, so nothing done on its release can move
    // the stream afterwards.
    Decoder = nullptr;
    Stream->SetPosition(P0);
  }
  if (mpg123source_impl::SavedCreateHook) return mpg123source_impl::SavedCreateHook(Stream, FileName, OwnsStream, StartMs);
  return nullptr;
}

// Call this once, after the links behind it are installed: a second call would save this hook as
// its own successor, and a request it passes on would recurse without end.
void InstallMp3AudioHook() {
  mpg123source_impl::SavedCreateHook = CreateAudioSourceHook;
  CreateAudioSourceHook = Mp3AudioSourceHook;
}

// The base is initialised before the members, so its arguments still read the decoder before it is
// moved into FDecoder.
TMpg123AudioSource::TMpg123AudioSource(TRef<TMP3Decoder> Decoder, TStream* Stream, double StartMs)
    : TBlockAudioSource(Mp3AudioFormatOf(*Decoder), Decoder->Duration(), StartMs),
      FDecoder(std::move(Decoder)),
      FStream(ShareRef(Stream)) {}

void TMpg123AudioSource::Dispose() {
  FDecoder = nullptr;
  FStream = nullptr;
  TBlockAudioSource::Dispose();
}

int32_t TMpg123AudioSource::GetBlock(const uint8_t*& Data) {
  VYK_ASSERT(FDecoder, "TMpg123AudioSource without a decoder");
  Data = nullptr;
  if (!FDecoder->Read()) return -1;
  const auto N = static_cast<int32_t>(FDecoder->BytesRead());
  // Points into the decoder's buffer, so the block holds only until the next Read.
  if (N > 0) Data = FDecoder->Buffer();
  return N;
}
