// Audio/video drift over a 30-minute show whose music is one composite track of six items
// joined by 10-second cross-fades, played by the engine with its real music player on a sound
// device without hardware (TPullAudioDevice). The device is pulled at its own pace, 200 ms a
// period, one period per four steps of the music player, and the millisecond clock moves on
// only with the sound pulled (a quarter period per step), so the show runs about ten times
// faster than real time. The device stands for hardware that plays each period it pulled over
// the next one. At every engine step (four a period, so between pulls too) the benchmark
// compares the engine's show time and the raw audio clock (the audio player's own) with the
// position heard since the show started (the step at which the music player took the play
// request): the sound pulled less the period playing, plus the time since the pull. Reported:
// "drift_max_ms" and "drift_final_ms" of the show time, "raw_drift_max_ms" and
// "raw_drift_final_ms" of the audio clock, "ratio" (the show time's largest drift over the
// audio clock's, that one counted as at least 1 ms), "heard_s" (seconds of show played) and
// "silent_ms" (silence pulled after play started: the feeding threads fell behind).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "appframe/PlatformApplication.h"
#include "bench/viewer/ViewerBenchApp.h"
#include "foundation/IniFile.h"
#include "foundation/Locks.h"
#include "foundation/Tick.h"
#include "media/AudioPlayer.h"
#include "media/MusicPlayer.h"
#include "media/SdlAudioWaveOut.h"
#include "media/VykMusicPlayer.h"
#include "media/WaveOut.h"
#include "media/audiodevice/PullAudioDevice.h"
#include "show/FileAccessor.h"
#include "show/FileSource.h"
#include "viewer/DrawController.h"
#include "viewer/EngineSeams.h"
#include "viewer/VykEngine.h"

namespace audiodriftbench {

constexpr int32_t Rate = 44100, PeriodMs = 200, PeriodFrames = Rate / 1000 * PeriodMs;
constexpr int32_t ItemCount = 6, ItemMs = 310000, CrossMs = 10000, SlideMs = 60000;
// Six items of 310 s overlapping by 10 s: 30 minutes.
constexpr int32_t ShowMs = ItemCount * ItemMs - (ItemCount - 1) * CrossMs;
constexpr int16_t Level = 3000;
// Player steps (5 ms each) per device period.
constexpr int64_t StepsPerPeriod = 4;

// The millisecond clock of the run: it moves on only with the sound pulled.
std::atomic<uint32_t> DriftNow{0};
uint32_t DriftTick() { return DriftNow.load(); }

TRef<TMusicPlayer> DriftAudioPlayer() { return MakeRef<TAudioPlayer>(0); }

// The music player with a count of its steps, so the device keeps its pace.
class TCountingPlayer final : public TVykMusicPlayer {
 public:
  using TVykMusicPlayer::TVykMusicPlayer;
  std::atomic<int64_t> Steps{0};

 protected:
  void Step() override {
    TVykMusicPlayer::Step();
    ++Steps;
  }
};

// A mono 16-bit WAVE file of Ms milliseconds of one level at 44.1 kHz.
void WriteLevelWav(const std::string& Path, int32_t Ms) {
  auto U32 = [](uint32_t V) { return std::string(reinterpret_cast<const char*>(&V), 4); };
  auto U16 = [](uint16_t V) { return std::string(reinterpret_cast<const char*>(&V), 2); };
  const uint32_t Frames = static_cast<uint32_t>(Ms) * 441 / 10;
  std::vector<int16_t> Pcm(Frames, Level);
  const std::string Fmt = U16(1) + U16(1) + U32(Rate) + U32(Rate * 2) + U16(2) + U16(16);
  std::ofstream F(Path, std::ios::binary);
  F << "RIFF" << U32(36 + Frames * 2) << "WAVEfmt " << U32(16) << Fmt << "data" << U32(Frames * 2);
  F.write(reinterpret_cast<const char*>(Pcm.data()), static_cast<std::streamsize>(Frames * 2));
  if (!F) throw std::runtime_error("cannot write " + Path);
}

std::string DriftShowText(const std::string& Wav) {
  std::string S = "[Main]\nopt_pausewheninactive=0\nopt_repeat=stop\nopt_syncmode=0\nopt_fullyplaysound=1\n"
                  "object Music:Music\n";
  for (int32_t I = 0; I < ItemCount; ++I)
    S += "  object i" + std::to_string(I) + ":TMusicItem\n    FileName=" + Wav + "\n    Duration=" +
         std::to_string(ItemMs) + (I > 0 ? "\n    Cross=" + std::to_string(CrossMs) + "\n    CrossMode=0" : "") +
         "\n  end\n";
  S += "end\n";
  const int32_t Slides = (ShowMs + SlideMs - 1) / SlideMs;
  S += "[Times]\nopt_slidescount=" + std::to_string(Slides) + "\n";
  for (int32_t I = 0; I < Slides; ++I)
    S += "opt_synchpos" + std::to_string(I + 1) + "=" + std::to_string(std::min((I + 1) * SlideMs, ShowMs)) + "\n";
  for (int32_t I = 0; I < Slides; ++I)
    S += "[Slide" + std::to_string(I + 1) + "]\nobject TheEffect:AnEffect\nref=dissolve\ntime=1000\nend\n"
         "object Container:Root\nGUID={root" + std::to_string(I + 1) + "}\nend\n";
  return S;
}

// The application and the sound file, made once.
struct TDriftSetup {
  std::string Folder, Text;
};

TDriftSetup* MakeDriftSetup(std::string& Error) {
  viewerbench::StartViewerApp();
  auto* S = new TDriftSetup;
  std::string Template = "/tmp/vyk_driftbench_XXXXXX";
  if (!mkdtemp(Template.data())) {
    Error = "no temporary folder";
    return nullptr;
  }
  S->Folder = Template;
  try {
    WriteLevelWav(S->Folder + "/level.wav", ItemMs);
  } catch (const std::exception& E) {
    Error = E.what();
    return nullptr;
  }
  S->Text = DriftShowText(S->Folder + "/level.wav");
  return S;
}

void BM_AudioVideoDrift30Minutes(benchmark::State& State) {
  static std::string Failure;
  static TDriftSetup* Setup = MakeDriftSetup(Failure);
  if (!Setup) {
    State.SkipWithError(Failure.c_str());
    return;
  }
  TPlatformApplication* App = PlatformApplication();
  double DriftMax = 0, DriftFinal = 0, RawMax = 0, RawFinal = 0, HeardS = 0, SilentMs = 0;
  std::string Error;
  for (auto _ : State) {
    DriftNow = 0;
    const TTickSource32 SavedTick = SetTickSource(DriftTick);
    TAudioDeviceSpec Spec;
    Spec.PeriodFrames = PeriodFrames;
    std::u16string OpenError;
    TRef<TSdlAudioWaveOut> WaveOut = TSdlAudioWaveOut::Create(
        Spec,
        [](const TAudioDeviceSpec& S, TAudioMixProc Mix, void* User, std::u16string&) -> TAudioDevice* {
          return new TPullAudioDevice(S, Mix, User);
        },
        OpenError);
    if (!WaveOut) {
      SetTickSource(SavedTick);
      Error = "no mixing device";
      break;
    }
    auto* Device = static_cast<TPullAudioDevice*>(WaveOut->Device());
    SetWaveOut(ShareRef(WaveOut.Get()).Detach());
    auto SavedHook = CreateMusicPlayerHook;
    CreateMusicPlayerHook = DriftAudioPlayer;
    TCountingPlayer* Player = nullptr;
    TEngineMusicFactory SavedMusic = SetEngineMusicFactory([&Player](TVykSource* Source) {
      TRef<TVykSource> Held = ShareRef(Source);
      TCountingPlayer* P;
      {
        TEnterGuard<TCriticalSection> Hold(Source->ProjectLock());
        P = new TCountingPlayer(Source, true);
      }
      Held.Detach();
      Player = P;
      return TRef<TEngineMusic>(MakeRef<TVykMusicAdapter>(P).Detach());
    });

    auto Engine = MakeRef<TVykEngine>(nullptr, true, true);
    Engine->DrawController->SetViewRect({0, 0, 1280, 720});
    Engine->PlayerMode = true;
    TRef<TIniFile> Ini = viewerbench::ProjectTreeOf(Setup->Text);
    const bool Read = Ini != nullptr;
    if (Read) {
      Engine->SetPauseEvent(true);
      Engine->OpenShow(MakeRef<TFileAccessor>(MakeRef<TRealFileSource>().Get()).Detach(), Ini.Detach(), true, true, 0);
      App->ProcessAll();
    }
    // The device plays each period it pulled over the next one by the clock.
    Device->PlayByClock(PeriodFrames);
    std::vector<int16_t> Out(static_cast<size_t>(PeriodFrames) * 2);
    int64_t Seen = 0, Pulled = 0;
    uint32_t PulledAt = 0;
    bool Stalled = false;
    // The sound heard so far in ms: what was pulled less the period still playing, plus the
    // time since the pull.
    auto HeardNow = [&] {
      const double Playing = std::min<double>(DriftNow.load() - PulledAt, PeriodMs);
      return std::max(0.0, static_cast<double>(Pulled - PeriodFrames) * 1000 / Rate + Playing);
    };
    // One device period: the device pulls, then for each of its steps the music player steps
    // once (10 s at most; a player asleep until a message comes, as it is while the show is
    // paused, is not waited for), the engine steps and Sample runs, and the clock moves on.
    auto Period = [&](auto&& Sample) {
      Device->Pull(Out.data(), PeriodFrames);
      Pulled += PeriodFrames;
      PulledAt = DriftNow.load();
      for (int64_t K = 0; K < StepsPerPeriod && !Stalled; ++K) {
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (Player && Player->Steps.load() < Seen + 1 && Player->Mailbox()->WaitingFor() != InfiniteWait) {
          if (std::chrono::steady_clock::now() > Deadline) {
            Stalled = true;
            break;
          }
          std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (Player) Seen = Player->Steps.load();
        Engine->Paint(false);
        App->ProcessAll();
        Sample();
        DriftNow += static_cast<uint32_t>(PeriodMs / StepsPerPeriod);
      }
    };
    // The slides and the music of the start. (The audio clock anchors itself to the device
    // 2000 ms after the music starts to move it: no sound plays before.)
    bool Ready = false;
    for (int I = 0; Read && Player && I < 500 && !Ready && !Stalled; ++I) {
      Period([] {});
      auto* Audio = static_cast<TAudioPlayer*>(Player->AudioPlayer());
      Player->Clock();
      Ready = Audio && Engine->IsMusicReady() && Engine->AreSlidesReady() && Engine->HasSlidesForTime();
      if (!Ready) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (Ready) {
      auto* Audio = static_cast<TAudioPlayer*>(Player->AudioPlayer());
      Engine->SetPauseEvent(false);
      // The show's time starts when the music player takes the play request, a step after it
      // was made: what was heard and the audio clock are counted from the step at which the
      // music time was 0, seen when it first moves.
      double RawStart = 0, HeardStart = 0, LastRaw = Audio->GetTime(), LastHeard = HeardNow(), LastMusic = 0;
      bool Started = false;
      int64_t Silent = 0;
      double HeardMs = 0;
      DriftMax = RawMax = 0;
      // Compared at every engine step, between the device's pulls too.
      auto Compare = [&] {
        if (!Started) {
          const double Music = Player->GetTime();
          if (!(Music > LastMusic)) {
            LastRaw = Audio->GetTime();
            LastHeard = HeardNow();
            LastMusic = Music;
            return;
          }
          Started = true;
          RawStart = LastRaw - LastMusic;
          HeardStart = LastHeard - LastMusic;
        }
        HeardMs = HeardNow() - HeardStart;
        DriftFinal = Engine->GetTime() - HeardMs;
        RawFinal = Audio->GetTime() - RawStart - HeardMs;
        if (std::abs(DriftFinal) > std::abs(DriftMax)) DriftMax = DriftFinal;
        if (std::abs(RawFinal) > std::abs(RawMax)) RawMax = RawFinal;
      };
      while (!Stalled && HeardMs < ShowMs - 2 * PeriodMs) {
        Period(Compare);
        for (int32_t F = 0; F < PeriodFrames; ++F) Silent += Out[static_cast<size_t>(F) * 2] == 0;
      }
      HeardS = HeardMs / 1000;
      SilentMs = static_cast<double>(Silent) * 1000 / Rate;
      State.SetIterationTime(HeardS);
    }
    Engine->TerminateAndWait();
    Engine = nullptr;
    App->ProcessAll();
    SetEngineMusicFactory(std::move(SavedMusic));
    CreateMusicPlayerHook = SavedHook;
    SetWaveOut(nullptr);
    WaveOut = nullptr;
    SetTickSource(SavedTick);
    if (!Ready || Stalled) {
      Error = Stalled ? "the music player stopped stepping" : "the show did not get ready";
      break;
    }
  }
  if (!Error.empty()) {
    State.SkipWithError(Error.c_str());
    return;
  }
  State.counters["drift_max_ms"] = DriftMax;
  State.counters["drift_final_ms"] = DriftFinal;
  State.counters["raw_drift_max_ms"] = RawMax;
  State.counters["raw_drift_final_ms"] = RawFinal;
  State.counters["ratio"] = std::abs(DriftMax) / std::max(std::abs(RawMax), 1.0);
  State.counters["heard_s"] = HeardS;
  State.counters["silent_ms"] = SilentMs;
}

}  // namespace audiodriftbench

BENCHMARK(audiodriftbench::BM_AudioVideoDrift30Minutes)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
