// Decoding plus conversion to the device format (44100 Hz 16-bit stereo) of one minute of AAC
// at 48 kHz, Vorbis and MP3 through the source chain, against the ffmpeg tool doing the same
// ("ffmpeg -i FILE -f s16le -ac 2 -ar 44100 -", its output thrown away): "ratio" is our time
// divided by the tool's (which includes starting the process), "rtf" seconds of audio per
// second of our decoding. Then the open of a 10-minute MP3 (libmpg123's full scan through the
// block cache) against decoding all of it: "ratio" is open time / decode time.
// The files are made with the ffmpeg tool at the first run, in a temporary folder.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/RunAgainst.h"
#include "foundation/FileStream.h"
#include "foundation/TextConv.h"
#include "media/AudioSourceFactory.h"
#include "media/FFmpegStart.h"
#include "media/MP3Decoder.h"
#include "media/Media.h"

extern char** environ;

namespace {
namespace audiodecodebench_impl {

// Runs the program of Args with its standard output (and error) thrown away; true on status 0.
bool RunQuiet(const std::vector<std::string>& Args) {
  std::vector<char*> Argv;
  for (const std::string& A : Args) Argv.push_back(const_cast<char*>(A.c_str()));
  Argv.push_back(nullptr);
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&Actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t Pid = 0;
  const int R = posix_spawnp(&Pid, Argv[0], &Actions, nullptr, Argv.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  if (R != 0) return false;
  int Status = 0;
  waitpid(Pid, &Status, 0);
  return WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

// The temporary folder of the files, removed at exit.
struct TBenchFiles {
  std::filesystem::path Folder;
  bool Ok = false;
  TBenchFiles() {
    Folder = std::filesystem::temp_directory_path() / ("vyk_audio_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(Folder);
    const std::string Tone = "aevalsrc=0.5*sin(2*PI*440*t)|0.4*sin(2*PI*660*t):s=";
    auto Make = [&](const std::string& Rate, const std::string& Seconds, const std::vector<std::string>& Codec,
                    const std::string& Name) {
      std::vector<std::string> A = {"ffmpeg", "-nostdin", "-y", "-f", "lavfi", "-i", Tone + Rate + ":d=" + Seconds};
      A.insert(A.end(), Codec.begin(), Codec.end());
      A.push_back((Folder / Name).string());
      return RunQuiet(A);
    };
    Ok = Make("48000", "60", {"-c:a", "aac", "-b:a", "160k"}, "aac48k.mp4") &&
         Make("44100", "60", {"-c:a", "libvorbis", "-q:a", "5"}, "vorbis.ogg") &&
         Make("44100", "60", {"-c:a", "libmp3lame", "-b:a", "192k"}, "minute.mp3") &&
         Make("44100", "600", {"-c:a", "libmp3lame", "-b:a", "128k"}, "tenminutes.mp3");
  }
  ~TBenchFiles() {
    std::error_code E;
    std::filesystem::remove_all(Folder, E);
  }
  std::string Path(const std::string& Name) const { return (Folder / Name).string(); }
};

const TBenchFiles& Files() {
  static const TBenchFiles F;
  return F;
}

bool Ready() {
  static const bool R = [] {
    InitializeFileStreams();
    InitializeMedia();
    return InitFFmpeg() && Files().Ok;
  }();
  return R;
}

// The file through the source chain, converted to the device format: the bytes delivered.
int64_t DecodeToDevice(const std::string& Path) {
  TRef<TAudioSource> S = CreateAudioSourceFromFile(FromUtf8(Path), 0);
  if (!S) return 0;
  S = ConvertAudioSource(std::move(S), StdAudioFormat(44100));
  if (!S) return 0;
  std::vector<uint8_t> Buf(65536);
  int64_t Total = 0;
  for (;;) {
    const int32_t N = S->Read(Buf.data(), static_cast<int32_t>(Buf.size()) - 1, static_cast<int32_t>(Buf.size()));
    if (N <= 0) break;
    Total += N;
  }
  return Total;
}

void DecodeAgainstFFmpeg(benchmark::State& State, const char* Name) {
  if (!Ready()) {
    State.SkipWithError("FFmpeg or the ffmpeg tool is missing");
    return;
  }
  const std::string Path = Files().Path(Name);
  int64_t Bytes = 0;
  double Seconds = 0;
  RunAgainst(
      State, [] {},
      [&] {
        const auto T0 = std::chrono::steady_clock::now();
        Bytes += DecodeToDevice(Path);
        Seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();
      },
      [&] { RunQuiet({"ffmpeg", "-nostdin", "-i", Path, "-f", "s16le", "-ac", "2", "-ar", "44100", "-"}); });
  State.counters["rtf"] = Seconds > 0 ? static_cast<double>(Bytes) / (44100.0 * 4) / Seconds : 0;
}

void BM_AacDecodeToDevice(benchmark::State& State) { DecodeAgainstFFmpeg(State, "aac48k.mp4"); }
void BM_VorbisDecodeToDevice(benchmark::State& State) { DecodeAgainstFFmpeg(State, "vorbis.ogg"); }
void BM_Mp3DecodeToDevice(benchmark::State& State) { DecodeAgainstFFmpeg(State, "minute.mp3"); }

void BM_Mp3OpenAgainstDecode(benchmark::State& State) {
  if (!Ready()) {
    State.SkipWithError("FFmpeg or the ffmpeg tool is missing");
    return;
  }
  TRef<TStream> Stream = ReadFile(FromUtf8(Files().Path("tenminutes.mp3")));
  using TClock = std::chrono::steady_clock;
  double OpenTotal = 0, DecodeTotal = 0;
  for (auto _ : State) {
    auto D = MakeRef<TMP3Decoder>();
    const auto T0 = TClock::now();
    const bool Opened = D->Open(Stream.Get(), u"tenminutes.mp3");
    const auto T1 = TClock::now();
    while (Opened && D->Read() && !D->AtEnd()) {
    }
    const auto T2 = TClock::now();
    const double Open = std::chrono::duration<double>(T1 - T0).count();
    OpenTotal += Open;
    DecodeTotal += std::chrono::duration<double>(T2 - T1).count();
    State.SetIterationTime(Open);
  }
  State.counters["ratio"] = DecodeTotal > 0 ? OpenTotal / DecodeTotal : 0;
}

}  // namespace audiodecodebench_impl
}  // namespace

BENCHMARK(audiodecodebench_impl::BM_AacDecodeToDevice)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(audiodecodebench_impl::BM_VorbisDecodeToDevice)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(audiodecodebench_impl::BM_Mp3DecodeToDevice)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(audiodecodebench_impl::BM_Mp3OpenAgainstDecode)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
