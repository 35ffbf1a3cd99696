/*
 * Finds a decoder for a stream and wraps the resulting source until it delivers the wanted format.
 * Creation asks the installed hook first and falls back to the WAVE reader. Conversion peels off
 * one difference at a time: mono is converted as mono and then doubled, equal formats pass
 * through, and the rest goes to the hook and then to the linear resampler. Failures are logged and
 * come back as nil.
 */
#include "media/AudioSourceFactory.h"

#include "foundation/Exceptions.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "media/AudioResampler.h"
#include "media/Mono2StereoResampler.h"
#include "media/WavAudioSource.h"

TCreateAudioSourceFunc CreateAudioSourceHook = nullptr;
TConvertAudioSourceFunc ConvertAudioSourceHook = nullptr;

TRef<TAudioSource> CreateAudioSource(TStream* Stream, const std::u16string& FileName, bool OwnsStream, double StartMs) {
  if (!Stream) return nullptr;
  // The caller's reference, when it passed it, goes when this call ends; a source keeps its own.
  TRef<TStream> Owned(OwnsStream ? Stream : nullptr);
  TRef<TAudioSource> Result;
  if (CreateAudioSourceHook) Result = CreateAudioSourceHook(Stream, FileName, OwnsStream, StartMs);
  if (!Result) {
    TWavInfo Info;
    const int64_t P0 = Stream->GetPosition();
    const int32_t Tag = ReadWavInfo(Stream, Info);
    if (Tag == 1) {
      Result = MakeRef<TWavAudioSource>(Stream, Info, StartMs);
    } else if (Tag != 0) {
      GetLog()->Log(u"WAV: format tag " + IntToStr(Tag) + u" is not PCM: " + FileName);
      Stream->SetPosition(P0);
    }
  }
  // A name already set by the hook's source is kept.
  if (!Result) GetLog()->Log(u"No audio source for " + FileName);
  else if (Result->Name.empty()) Result->Name = FileName;
  return Result;
}

TRef<TAudioSource> CreateAudioSourceFromFile(const std::u16string& FileName, double StartMs,
                                             const TOpenAudioStream& Open) {
  TRef<TStream> Stream;
  try {
    Stream = Open ? Open(FileName) : ReadFile(FileName);
  } catch (...) {
    GetLog()->Log(u"Cannot open " + FileName + u": " + ExceptionText(std::current_exception()));
    return nullptr;
  }
  if (!Stream) {
    GetLog()->Log(u"Cannot open " + FileName);
    return nullptr;
  }
  // Detach and OwnsStream = true belong together: the reference leaves Stream here and
  // CreateAudioSource takes it over.
  return CreateAudioSource(Stream.Detach(), FileName, true, StartMs);
}

namespace {
namespace audiosourcefactory_impl {

TRef<TAudioSource> ConvertUnnamed(TRef<TAudioSource> Source, const TAudioFormat& Target) {
  const TAudioFormat& F = Source->Format();
  if (F.Channels == 1 && Target.Channels == 2) {
    TAudioFormat MonoTarget = Target;
    MonoTarget.Channels = F.Channels;
    MonoTarget.ChannelMask = F.ChannelMask;
    // Mono at 22050 Hz for stereo at 44100 Hz is first converted to mono at 44100 Hz. MonoTarget
    // has one channel, so the nested call cannot enter this branch again.
    TRef<TAudioSource> Mono = ConvertAudioSource(std::move(Source), MonoTarget);
    if (!Mono) return nullptr;
    return MakeRef<TMono2StereoResampler>(std::move(Mono));
  }
  if (SameAudioFormat(F, Target)) return Source;
  if (ConvertAudioSourceHook) {
    // Source is passed by reference because a hook that gives nil must leave it in place: the code
    // below still uses it, and F refers to the format inside it.
    if (TRef<TAudioSource> Converted = ConvertAudioSourceHook(Source, Target)) return Converted;
  }
  if (F.Channels == 2 && Target.Channels == 2 && F.BitsPerSample == 16 && Target.BitsPerSample == 16) {
    const int64_t InFrames = TAudioResampler::BlockInFrames(F.SampleRate, Target.SampleRate);
    // The resampler's constructor asserts these same limits; checking first turns unusable rates
    // into a logged nil.
    if (InFrames >= 1 && InFrames <= TAudioResampler::MaxInFrames)
      return MakeRef<TAudioResampler>(std::move(Source), Target.SampleRate);
  }
  GetLog()->Log(u"Cannot convert audio of " + IntToStr(F.SampleRate) + u" Hz, " + IntToStr(F.BitsPerSample) +
                u" bits, " + IntToStr(F.Channels) + u" channels to " + IntToStr(Target.SampleRate) + u" Hz, " +
                IntToStr(Target.BitsPerSample) + u" bits, " + IntToStr(Target.Channels) + u" channels");
  return nullptr;
}

}  // namespace audiosourcefactory_impl
}  // namespace

TRef<TAudioSource> ConvertAudioSource(TRef<TAudioSource> Source, const TAudioFormat& Target) {
  if (!Source) return nullptr;
  // The name goes to the outermost source, the one consumers read: an early end is told once.
  // (A conversion hook may also let the source go.)
  std::u16string Name;
  Name.swap(Source->Name);
  TRef<TAudioSource> Converted = audiosourcefactory_impl::ConvertUnnamed(std::move(Source), Target);
  if (Converted) Converted->Name = std::move(Name);
  return Converted;
}
