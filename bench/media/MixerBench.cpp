// The mixer's cost per second of audio: 44100 frames mixed in periods of 1024 frames from 1, 8
// and 32 playing buffers (gains 1.0 and 0.5 in turn, one buffer fading out), against SDL's
// SDL_MixAudioFormat mixing the same bytes at the same volumes ("ratio": ours / SDL's). The
// iteration time is the CPU time one second of audio costs. Also the linear resampler,
// 48000 Hz to 44100 Hz stereo, as a real-time factor.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/RunAgainst.h"
#include "media/AudioResampler.h"
#include "media/SdlAudioWaveOut.h"
#include "media/audiodevice/PullAudioDevice.h"

namespace {
namespace mixerbench_impl {

constexpr int32_t Period = 1024;
constexpr int32_t SecondFrames = 44100;
constexpr int32_t Periods = (SecondFrames + Period - 1) / Period;
constexpr int32_t RingBytes = 352800;

// A second and a bit of a busy signal, different for each buffer.
std::vector<int16_t> Signal(int32_t Seed) {
  std::vector<int16_t> S(static_cast<size_t>(Periods) * Period * 2);
  uint32_t X = 0x9E3779B9u * static_cast<uint32_t>(Seed + 1);
  for (int16_t& V : S) {
    X = X * 1664525u + 1013904223u;
    V = static_cast<int16_t>(static_cast<int32_t>(X >> 16) / 3);
  }
  return S;
}

void MixBench(benchmark::State& State) {
  const int32_t Count = static_cast<int32_t>(State.range(0));
  TAudioDeviceSpec Spec;
  Spec.PeriodFrames = Period;
  std::u16string Error;
  TRef<TSdlAudioWaveOut> Out = TSdlAudioWaveOut::Create(
      Spec,
      [](const TAudioDeviceSpec& S, TAudioMixProc Mix, void* User, std::u16string&) -> TAudioDevice* {
        return new TPullAudioDevice(S, Mix, User);
      },
      Error);
  auto* Device = static_cast<TPullAudioDevice*>(Out->Device());
  std::vector<std::vector<int16_t>> Signals;
  Signals.reserve(static_cast<size_t>(Count));  // the fills keep pointers to them
  std::vector<TRef<TWaveOutBuf>> Bufs;
  for (int32_t I = 0; I < Count; ++I) {
    Signals.push_back(Signal(I));
    TRef<TWaveOutBuf> B = Out->CreateBuffer(Out->GetFormat(), RingBytes);
    const std::vector<int16_t>* Src = &Signals.back();
    B->OnFill = [Src](uint8_t* Data, int32_t, int32_t Bytes) {
      const size_t N = std::min(static_cast<size_t>(Bytes), Src->size() * 2);
      std::memcpy(Data, Src->data(), N);
      std::memset(Data + N, 0, static_cast<size_t>(Bytes) - N);
      return Bytes;
    };
    B->SetVolume(I % 2 ? 0.5f : 1.0f);
    B->Play();
    Bufs.push_back(std::move(B));
  }
  std::vector<int16_t> Mixed(static_cast<size_t>(Period) * 2), Ref(Mixed.size());
  RunAgainst(
      State,
      [&] {
        // Each buffer starts the second full; the last one fades out over it.
        for (auto& B : Bufs) B->PushData();
        int64_t From = 0;
        Bufs.back()->FadeOut(1000, From);
      },
      [&] {
        for (int32_t P = 0; P < Periods; ++P) Device->Pull(Mixed.data(), Period);
        benchmark::DoNotOptimize(Mixed.data());
      },
      [&] {
        for (int32_t P = 0; P < Periods; ++P) {
          std::memset(Ref.data(), 0, Ref.size() * 2);
          for (int32_t I = 0; I < Count; ++I)
            SDL_MixAudioFormat(reinterpret_cast<Uint8*>(Ref.data()),
                               reinterpret_cast<const Uint8*>(Signals[I].data() + static_cast<size_t>(P) * Period * 2),
                               AUDIO_S16SYS, Period * 4, I % 2 ? SDL_MIX_MAXVOLUME / 2 : SDL_MIX_MAXVOLUME);
        }
        benchmark::DoNotOptimize(Ref.data());
      });
  State.SetLabel(std::to_string(Count) + " buffers, time per second of audio");
  Bufs.clear();
}

// One second at 48000 Hz stereo in memory.
class TBenchSource : public TAudioSource {
 public:
  TBenchSource() : TAudioSource(StdAudioFormat(48000), 1000, 0), FData(Signal(7)) { FData.resize(48000 * 2); }
  int32_t ReadData(void* Buffer, int32_t, int32_t Count) override {
    const size_t Bytes = FData.size() * 2;
    const auto N = static_cast<int32_t>(std::min(static_cast<size_t>(Count), Bytes - FOffset));
    std::memcpy(Buffer, reinterpret_cast<const uint8_t*>(FData.data()) + FOffset, static_cast<size_t>(N));
    FOffset += static_cast<size_t>(N);
    return N;
  }

 private:
  std::vector<int16_t> FData;
  size_t FOffset = 0;
};

void ResampleBench(benchmark::State& State) {
  std::vector<uint8_t> Buf(4096 * 4);
  for (auto _ : State) {
    TRef<TAudioResampler> R = MakeRef<TAudioResampler>(TRef<TAudioSource>(new TBenchSource), 44100);
    while (R->Read(Buf.data(), static_cast<int32_t>(Buf.size()) - 1, static_cast<int32_t>(Buf.size())) > 0) {
    }
  }
  // Seconds of audio resampled per second of CPU time.
  State.counters["x_realtime"] = benchmark::Counter(static_cast<double>(State.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace mixerbench_impl
}  // namespace

BENCHMARK(mixerbench_impl::MixBench)->Arg(1)->Arg(8)->Arg(32)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(mixerbench_impl::ResampleBench)->Unit(benchmark::kMillisecond);
