#pragma once
// Shared pieces of the media tests: audio sources over bytes in memory, PCM helpers, the WAVE
// fixtures made by tests/tools/make_wavs.py, and the mixing device opened on the pull device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "media/AudioSource.h"
#include "media/SdlAudioWaveOut.h"
#include "media/audiodevice/PullAudioDevice.h"
#include "support/ToolScript.h"

namespace mediatest {

// Interleaved 16-bit samples as bytes.
inline std::string Pcm16(const std::vector<int16_t>& Samples) {
  std::string B(Samples.size() * 2, '\0');
  std::memcpy(B.data(), Samples.data(), B.size());
  return B;
}
inline std::vector<int16_t> Samples16(const std::string& Bytes) {
  std::vector<int16_t> S(Bytes.size() / 2);
  std::memcpy(S.data(), Bytes.data(), S.size() * 2);
  return S;
}
// Frames frames of a stereo signal whose left sample of frame i is L(i) and right R(i).
template <class FL, class FR>
std::string Stereo16(int32_t Frames, FL L, FR R) {
  std::vector<int16_t> S;
  for (int32_t I = 0; I < Frames; ++I) {
    S.push_back(static_cast<int16_t>(L(I)));
    S.push_back(static_cast<int16_t>(R(I)));
  }
  return Pcm16(S);
}

// A source over bytes in memory. Sets *Freed when torn down; throws std::runtime_error once
// ThrowAfter bytes were read (when not negative).
class TMemorySource : public TAudioSource {
 public:
  TMemorySource(const TAudioFormat& F, std::string Bytes, bool* Freed = nullptr, int64_t ThrowAfter = -1)
      : TAudioSource(F, BytesToMs(F, static_cast<int64_t>(Bytes.size())), 0),
        FBytes(std::move(Bytes)), FFreed(Freed), FThrowAfter(ThrowAfter) {}
  void Dispose() override {
    if (FFreed) *FFreed = true;
    TAudioSource::Dispose();
  }
  int32_t ReadData(void* Buffer, int32_t, int32_t Count) override {
    Counts.push_back(Count);
    if (FThrowAfter >= 0 && static_cast<int64_t>(FOffset) >= FThrowAfter) throw std::runtime_error("source broke");
    const auto N = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(Count), FBytes.size() - FOffset));
    std::memcpy(Buffer, FBytes.data() + FOffset, static_cast<size_t>(N));
    FOffset += static_cast<size_t>(N);
    return N;
  }
  size_t Offset() const { return FOffset; }
  // The Count of every ReadData call.
  std::vector<int32_t> Counts;

 private:
  std::string FBytes;
  size_t FOffset = 0;
  bool* FFreed;
  int64_t FThrowAfter;
};

// Frames stereo frames of one constant value.
inline std::string Constant16(int32_t Frames, int16_t Value) {
  return Pcm16(std::vector<int16_t>(static_cast<size_t>(Frames) * 2, Value));
}

// Reads Source through Read in pieces of Chunk bytes to its end.
inline std::string ReadAll(TAudioSource& Source, int32_t Chunk = 4096) {
  std::string Out;
  std::string Buf(static_cast<size_t>(Chunk), '\0');
  for (;;) {
    const int32_t N = Source.Read(Buf.data(), Chunk - 1, Chunk);
    if (N <= 0) break;
    Out.append(Buf, 0, static_cast<size_t>(N));
  }
  return Out;
}

inline std::string WavFixtureFolder() {
  static const std::string Folder = ToolScriptOutput("make_wavs.py");
  return Folder;
}
inline std::string WavFixture(const std::string& Name) { return WavFixtureFolder() + "/" + Name + ".wav"; }
inline std::string FileBytes(const std::string& Path) {
  std::ifstream F(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(F), {});
}

// The mixing device on the pull device: every sample it plays comes from Pull.
struct TPullOutput {
  TRef<TSdlAudioWaveOut> WaveOut;
  TPullAudioDevice* Device = nullptr;

  explicit TPullOutput(int32_t PeriodFrames = 1024) {
    TAudioDeviceSpec Spec;
    Spec.PeriodFrames = PeriodFrames;
    std::u16string Error;
    WaveOut = TSdlAudioWaveOut::Create(
        Spec,
        [](const TAudioDeviceSpec& S, TAudioMixProc Mix, void* User, std::u16string&) -> TAudioDevice* {
          return new TPullAudioDevice(S, Mix, User);
        },
        Error);
    Device = static_cast<TPullAudioDevice*>(WaveOut->Device());
  }
  // The next Frames stereo frames.
  std::vector<int16_t> Pull(int32_t Frames) {
    std::vector<int16_t> Out(static_cast<size_t>(Frames) * 2);
    Device->Pull(Out.data(), Frames);
    return Out;
  }
};

}  // namespace mediatest
