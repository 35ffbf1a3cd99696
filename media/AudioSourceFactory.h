#pragma once
// Making audio sources: the factory chain that turns a file or stream into a source, and the
// conversion chain that wraps a source until it delivers a wanted format.
#include <functional>
#include <string>

#include "foundation/Ref.h"
#include "foundation/Stream.h"
#include "media/AudioSource.h"

// Hook of the source chain. A hook that makes a source for Stream takes a reference to the
// stream for it; for any other stream it passes the request to the hook it replaced (or gives
// nil) and leaves the stream alone.
using TCreateAudioSourceFunc = TRef<TAudioSource> (*)(TStream* Stream, const std::u16string& FileName,
                                                      bool OwnsStream, double StartMs);
// Hook of the conversion chain: a source delivering Target made from Source (whose reference
// it takes), or nil, leaving Source to the caller.
using TConvertAudioSourceFunc = TRef<TAudioSource> (*)(TRef<TAudioSource>& Source, const TAudioFormat& Target);

// Empty at start; decoder modules install theirs at start-up, each chaining to the one it found.
extern TCreateAudioSourceFunc CreateAudioSourceHook;
extern TConvertAudioSourceFunc ConvertAudioSourceHook;

// A source for Stream positioned at StartMs: the hook chain first, then the WAVE reader; its
// Name is FileName. With OwnsStream the caller's reference to Stream passes to the call (dropped
// when no source results); without it the caller keeps its own. Nil for a null stream; logged
// ("No audio source for " and the name) when nothing decodes it.
TRef<TAudioSource> CreateAudioSource(TStream* Stream, const std::u16string& FileName, bool OwnsStream, double StartMs);
// Opens the stream of a file name (for example through a show's files).
using TOpenAudioStream = std::function<TRef<TStream>(const std::u16string& FileName)>;
// CreateAudioSource on the file opened through Open (ReadFile when Open is empty); nil when it
// cannot be opened (logged: "Cannot open " and the name) or nothing decodes it.
TRef<TAudioSource> CreateAudioSourceFromFile(const std::u16string& FileName, double StartMs,
                                             const TOpenAudioStream& Open = {});
// Source converted to Target, or nil (Source is then freed): mono to stereo duplication, the
// source itself when the formats agree, the conversion hook, the linear resampler for 16-bit
// stereo. The converted source keeps Source's Name.
TRef<TAudioSource> ConvertAudioSource(TRef<TAudioSource> Source, const TAudioFormat& Target);
