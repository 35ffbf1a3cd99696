// The show music player's step (without its 5 ms sleep) on a show of 200 slides that each
// carry a sound comment, with a 100-entry synchronised play list, on a fake sound device:
// while playing, and the first step right after a seek. Reported as the median and the 99th
// percentile of the step time as fractions of the 5 ms step period ("median_of_period",
// "p99_of_period"); the iteration time is one step.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/FileStream.h"
#include "foundation/IniFile.h"
#include "imaging/Imaging.h"
#include "media/MusicPlayer.h"
#include "media/PlayItems.h"
#include "media/VykMusicPlayer.h"
#include "show/Show.h"

namespace {
namespace musicplayerbench {

// Slide length, clock and step period are all in milliseconds: 200 slides of 3000 make a show of
// 600000. TBenchShow builds that show from generated text and puts a fake device behind the
// player, and both benchmarks then move the device's clock by hand and time single steps. Nothing
// waits for real time, so a step's cost is measured apart from the sound it would accompany.
constexpr int SlideCount = 200;
constexpr int SlideLength = 3000;
constexpr int Entries = 100;
constexpr double StepPeriodMs = 5.0;

// A silent channel that only answers.
class TBenchChannel : public TChannel {
 public:
  // The player is kept as a plain pointer, so a channel does not keep its device alive.
  TBenchChannel(TMusicPlayer* P, int64_t D) : FPlayer(P), FDuration(D) {}
  TMusicPlayer* GetPlayer() override { return FPlayer; }
  void GetFileName(std::u16string& Name) override { Name.clear(); }
  float GetVolume() override { return 1; }
  void SetVolume(float) override {}
  int64_t GetDuration() override { return FDuration; }
  int32_t GetPosition() override { return 0; }
  bool SetPosition(int32_t) override { return true; }
  bool Play() override { return true; }
  bool Pause(int32_t) override { return true; }
  // The answers are constants: Play and Pause report success, yet this stays false and the
  // position stays 0.
  bool IsPlaying() override { return false; }

 private:
  TMusicPlayer* FPlayer;
  int64_t FDuration;
};

// A sound device on a clock the benchmark moves.
class TBenchMusicPlayer : public TMusicPlayer {
 public:
  // In milliseconds. It moves only when a benchmark adds to it, so the time a step takes on the
  // real clock never shows here.
  double Now = 0;
  bool IsAvailable() override { return true; }
  double GetTime() override { return Now; }
  TRef<TChannel> CreateChannel(const std::u16string&, int32_t) override { return MakeRef<TBenchChannel>(this, 600000); }
};

// The hook is a plain function pointer and cannot capture, so the device reaches it through this
// variable. It owns nothing; TBenchShow holds the device.
TBenchMusicPlayer* BenchDevice = nullptr;
TRef<TMusicPlayer> BenchDeviceHook() { return ShareRef<TMusicPlayer>(BenchDevice); }

class TBenchPlayer : public TVykMusicPlayer {
 public:
  using TVykMusicPlayer::TVykMusicPlayer;
  using TVykMusicPlayer::StepOnce;
};

// opt_synchpos is the running total of slide lengths: 3000 for slide 1, 600000 for slide 200. Each
// slide section gets its own comment file name, c1.wav to c200.wav.
std::string BenchProject() {
  std::string P = "[Main]\nopt_syncmode=1\nopt_fullyplaysound=1\n[Times]\nopt_slidescount=" + std::to_string(SlideCount) + "\n";
  for (int I = 1; I <= SlideCount; ++I) P += "opt_synchpos" + std::to_string(I) + "=" + std::to_string(I * SlideLength) + "\n";
  for (int I = 1; I <= SlideCount; ++I)
    P += "[Slide" + std::to_string(I) + "]\nobject TheEffect:AnEffect\n  ref=dissolve\n  time=500\nend\n"
         "object Music:Music\n  object c:TSoundComment\n    FileName=/comments/c" + std::to_string(I) +
         ".wav\n    Duration=2500\n  end\nend\n";
  return P;
}

struct TBenchShow {
  // Initialised before the constructor body replaces the hook, so the destructor can put the
  // earlier one back.
  TRef<TMusicPlayer> (*SavedHook)() = CreateMusicPlayerHook;
  TRef<TBenchMusicPlayer> Device = MakeRef<TBenchMusicPlayer>();
  TRef<TVykSource> Source;
  TRef<TBenchPlayer> Player;
  TRef<TPlayList> List = MakeRef<TPlayList>(true);
  TBenchShow() {
    InitializeFileStreams();
    InitializeImaging();
    InitializeShow();
    const std::string Text = BenchProject();
    auto Stream = MakeRef<TMemoryStream>();
    Stream->WriteBuf(Text.data(), static_cast<int32_t>(Text.size()), static_cast<int32_t>(Text.size()));
    // Writing leaves the position at the end of the text, so it is rewound before the project is
    // loaded from it.
    Stream->SetPosition(0);
    auto Ini = MakeRef<TIniFile>();
    Ini->LoadFromStream(Stream.Get());
    Source = MakeRef<TVykSource>(CreateDefaultFileAccessor().Get(), Ini.Get(), false);
    // Device first, then hook, then player: whenever the player asks the hook for a device, it
    // gets this one.
    BenchDevice = Device.Get();
    CreateMusicPlayerHook = BenchDeviceHook;
    Player = MakeRef<TBenchPlayer>(Source.Get(), false);
    // The names repeat every ten entries: entries 0 and 10 are both m0.wav.
    for (int I = 0; I < Entries; ++I) List->Add(u"/music/m" + std::u16string(1, static_cast<char16_t>(u'0' + I % 10)) + u".wav", 6000);
  }
  ~TBenchShow() {
    // The player is ended and released while the hook and BenchDevice still stand; only then are
    // they reset.
    Player->TerminateAndWait();
    Player = nullptr;
    CreateMusicPlayerHook = SavedHook;
    BenchDevice = nullptr;
  }
  // The sequence over the 100 entries from T, as a seek in sync mode makes one.
  void AddSequence(double T) {
    auto* Seq = new TPlaySequence(Player.Get(), List.Get(), true);  // held by the player's items
    Seq->StartTime = T;
    Seq->Offset = std::fmod(T, List->Duration);
  }
  double TimedStep() {
    // Waiting loader messages are handled before the clock is read, so their cost stays out of the
    // step time.
    Player->Loader()->Mailbox()->ProcessMessages();
    const auto A = std::chrono::steady_clock::now();
    Player->StepOnce();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - A).count();
  }
};

void ReportOfPeriod(benchmark::State& State, std::vector<double>& Ms) {
  if (Ms.empty()) return;
  // Sorting reorders the caller's samples. With 200 of them the median is index 100 and the 99th
  // percentile index 198; a step of 0.05 ms is reported as 0.01 of the period.
  std::sort(Ms.begin(), Ms.end());
  State.counters["median_of_period"] = Ms[Ms.size() / 2] / StepPeriodMs;
  State.counters["p99_of_period"] = Ms[std::min(Ms.size() - 1, Ms.size() * 99 / 100)] / StepPeriodMs;
}

}  // namespace musicplayerbench
}  // namespace

static void BM_MusicPlayerStepWhilePlaying(benchmark::State& State) {
  using namespace musicplayerbench;
  TBenchShow Show;
  Show.Player->Seek(0, true);
  Show.AddSequence(0);
  Show.Player->SetRunning(true);
  std::vector<double> Ms;
  for (auto _ : State) {
    // The clock advances one period per iteration, as if the step's sleep had passed. The step
    // time goes to the library in seconds, hence the division by 1000.
    Show.Device->Now += StepPeriodMs;
    const double T = Show.TimedStep();
    State.SetIterationTime(T / 1000.0);
    Ms.push_back(T);
  }
  ReportOfPeriod(State, Ms);
}
BENCHMARK(BM_MusicPlayerStepWhilePlaying)->UseManualTime()->Unit(benchmark::kMicrosecond);

static void BM_MusicPlayerStepAfterSeek(benchmark::State& State) {
  using namespace musicplayerbench;
  TBenchShow Show;
  std::vector<double> Ms;
  double Target = 0;
  for (auto _ : State) {
    // The targets run 7919, 15838 and so on up to 593925, then wrap to 1844, so successive seeks
    // land at different places within slides and entries.
    Target = std::fmod(Target + 7919, SlideCount * SlideLength);
    Show.Player->Seek(Target, true);
    Show.AddSequence(Target);
    Show.Player->SetRunning(true);
    Show.Device->Now += StepPeriodMs;
    const double T = Show.TimedStep();
    State.SetIterationTime(T / 1000.0);
    Ms.push_back(T);
    // Stopped again so that each seek starts from a player that is not running. Like the seek and
    // the new sequence, this is outside the measured time.
    Show.Player->SetRunning(false);
  }
  ReportOfPeriod(State, Ms);
}
BENCHMARK(BM_MusicPlayerStepAfterSeek)->UseManualTime()->Unit(benchmark::kMicrosecond);
