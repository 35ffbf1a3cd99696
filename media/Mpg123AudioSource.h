#pragma once
// MP3 files in the audio-source machinery: the link of the source chain that plays ".mp3"
// files through libmpg123 (TMpg123AudioSource over a TMP3Decoder), in front of every other
// link; an MP3 libmpg123 cannot handle goes on to the links behind it.
#include <string>

#include "foundation/Ref.h"
#include "foundation/Stream.h"
#include "media/AudioSource.h"
#include "media/MP3Decoder.h"

// The decoder's output: its rate, 16-bit signed, mono (mask 4) or stereo (mask 3); any other
// channel count or sample width is the assertion failure "not supported mp3 format".
TAudioFormat Mp3AudioFormatOf(const TMP3Decoder& Decoder);

// The link of the source chain: for a name ending in ".mp3" (any case) a TMpg123AudioSource
// at StartMs (rounded to whole milliseconds for the seek); otherwise, and when libmpg123
// refuses the file, the link it was put in front of.
TRef<TAudioSource> Mp3AudioSourceHook(TStream* Stream, const std::u16string& FileName, bool OwnsStream,
                                      double StartMs);
// Puts Mp3AudioSourceHook in front of the source chain.
void InstallMp3AudioHook();

// The PCM of one MP3 decoder, one out block at a time (the decoder is owned, the stream held).
class TMpg123AudioSource : public TBlockAudioSource {
 public:
  TMpg123AudioSource(TRef<TMP3Decoder> Decoder, TStream* Stream, double StartMs);
  void Dispose() override;
  TMP3Decoder* Decoder() const { return FDecoder.Get(); }

 protected:
  // The next out block; 0 at the end of the file, -1 after a decoding error.
  int32_t GetBlock(const uint8_t*& Data) override;

 private:
  TRef<TMP3Decoder> FDecoder;
  TRef<TStream> FStream;
};
