// The composite source's cost per second of audio: 8 overlapping items, each shaped by a
// sloped envelope, mixed in blocks of 16384 frames, against a plain clipped 32-bit sum of the
// same 8 decoded buffers ("ratio": ours / the plain sum). The iteration time is the CPU time
// one second of audio costs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "media/CompositeAudioSource.h"

namespace {
namespace compositebench_impl {

constexpr int32_t Items = 8;
constexpr int32_t Frames = TCompositeAudioSource::BlockFrames * 3;  // three whole blocks
constexpr double Ms = Frames * 1000.0 / 44100.0;

std::vector<int16_t> Signal(int32_t Seed) {
  std::vector<int16_t> S(static_cast<size_t>(Frames) * 2);
  uint32_t X = 0x9E3779B9u * static_cast<uint32_t>(Seed + 1);
  for (int16_t& V : S) {
    X = X * 1664525u + 1013904223u;
    V = static_cast<int16_t>(static_cast<int32_t>(X >> 16) / 3);
  }
  return S;
}

// A decoded buffer read in place.
class TBufferSource : public TAudioSource {
 public:
  explicit TBufferSource(const std::vector<int16_t>* Data) : TAudioSource(StdAudioFormat(44100), Ms, 0), FData(Data) {}
  int32_t ReadData(void* Buffer, int32_t, int32_t Count) override {
    const int64_t Bytes = static_cast<int64_t>(FData->size()) * 2;
    const int32_t N = static_cast<int32_t>(std::clamp<int64_t>(Bytes - FPosition, 0, Count));
    std::memcpy(Buffer, reinterpret_cast<const uint8_t*>(FData->data()) + FPosition, static_cast<size_t>(N));
    return N;
  }

 private:
  const std::vector<int16_t>* FData;
};

void CompositeMixBench(benchmark::State& State) {
  std::vector<std::vector<int16_t>> Signals;
  for (int32_t I = 0; I < Items; ++I) Signals.push_back(Signal(I));
  std::vector<uint8_t> Out(static_cast<size_t>(Frames) * 4);
  std::vector<int32_t> Sum(static_cast<size_t>(Frames) * 2);
  std::vector<int16_t> Ref(Sum.size());
  using TClock = std::chrono::steady_clock;
  double OursTotal = 0, RefTotal = 0;
  for (auto _ : State) {
    TCompositeAudioSource Comp(Ms, 0, 44100);
    Comp.OnOpenSource = [&](const std::u16string& Name, double) -> TRef<TAudioSource> {
      return MakeRef<TBufferSource>(&Signals[static_cast<size_t>(Name[0] - u'0')]);
    };
    for (int32_t I = 0; I < Items; ++I) {
      // Rising and falling ramps in turn, each over the whole span.
      const std::pair<float, float> Ramp[] = {{0.f, I % 2 ? 1.f : 0.1f}, {static_cast<float>(Ms), I % 2 ? 0.2f : 1.f}};
      Comp.AddSource(std::u16string(1, static_cast<char16_t>(u'0' + I)), 0, 0, Ms)->AddVolumeList(Ramp, 1, 2);
    }
    const auto T0 = TClock::now();
    const int32_t Got = Comp.Read(Out.data(), static_cast<int32_t>(Out.size()) - 1, static_cast<int32_t>(Out.size()));
    benchmark::DoNotOptimize(Out.data());
    const auto T1 = TClock::now();
    std::fill(Sum.begin(), Sum.end(), 0);
    for (const auto& S : Signals)
      for (size_t K = 0; K < Sum.size(); ++K) Sum[K] += S[K];
    for (size_t K = 0; K < Sum.size(); ++K) Ref[K] = static_cast<int16_t>(std::clamp(Sum[K], -32768, 32767));
    benchmark::DoNotOptimize(Ref.data());
    const auto T2 = TClock::now();
    if (Got != static_cast<int32_t>(Out.size())) State.SkipWithError("short mix");
    const double Own = std::chrono::duration<double>(T1 - T0).count();
    OursTotal += Own;
    RefTotal += std::chrono::duration<double>(T2 - T1).count();
    State.SetIterationTime(Own * 44100.0 / Frames);
  }
  State.counters["ratio"] = RefTotal > 0 ? OursTotal / RefTotal : 0;
  State.SetLabel("8 items with sloped envelopes, time per second of audio");
}

}  // namespace compositebench_impl
}  // namespace

BENCHMARK(compositebench_impl::CompositeMixBench)->UseManualTime()->Unit(benchmark::kMicrosecond);
