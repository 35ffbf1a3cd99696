// What the player costs while nothing moves: the built player (vykviewer, beside the
// benchmark programs' folder) plays a generated show of one full-screen 1920 x 1080 photo in
// an Xvfb display of its own (SDL's X11 driver, llvmpipe), and ffplay shows the same photo
// full screen in the same display as the reference, one after the other in each repetition.
//
// BM_StillSlideAgainstFfplay measures the playing still slide, BM_PausedShowAgainstFfplay the
// same show paused (space, as a user pauses), each over a few seconds once the picture is up.
// Counters: "cpu_cores" (CPU seconds of the process per second), "wakeups_per_s" (voluntary
// context switches of all its threads per second: each is a sleep ended by a wake-up),
// "gui_wakeups_per_s" (those of the main thread alone), "xserver_cpu_cores" (the X server's
// CPU meanwhile), the same with "ref_" for ffplay, and "ratio" (our CPU over ffplay's).
// VYK_BENCH_PLAYER names another player to run (an earlier build, for before and after).
// Skipped without Xvfb, xdotool, ffplay, ImageMagick or python3.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/ChildProcess.h"
#include "bench/support/TempFolder.h"

namespace restbench {

constexpr double SettleSeconds = 3, MeasureSeconds = 4, PauseSettleSeconds = 1.5;

// A program in the folder above this one's (the build tree's top, where the player is).
std::string RestBuildProgram(const std::string& Name) { return benchchild::SiblingProgram(("../" + Name).c_str()); }

// Starts Argv with Env added to this process's environment, its standard streams on /dev/null
// (other descriptors not marked close-on-exec are inherited); 0 when it cannot start.
pid_t RestSpawn(const std::vector<std::string>& Argv, const std::vector<std::string>& Env) {
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&Actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> EnvText;
  for (char** E = environ; *E; ++E) EnvText.emplace_back(*E);
  for (const std::string& E : Env) {
    const std::string Key = E.substr(0, E.find('=') + 1);
    std::erase_if(EnvText, [&Key](const std::string& Old) { return Old.rfind(Key, 0) == 0; });
    EnvText.push_back(E);
  }
  std::vector<char*> Args, Envs;
  for (const std::string& A : Argv) Args.push_back(const_cast<char*>(A.c_str()));
  Args.push_back(nullptr);
  for (std::string& E : EnvText) Envs.push_back(E.data());
  Envs.push_back(nullptr);
  pid_t Child = 0;
  const int Spawned = posix_spawnp(&Child, Args[0], &Actions, nullptr, Args.data(), Envs.data());
  posix_spawn_file_actions_destroy(&Actions);
  return Spawned == 0 ? Child : 0;
}

// Runs Argv to its end; true on status 0.
bool RestRun(const std::vector<std::string>& Argv, const std::vector<std::string>& Env = {}) {
  const pid_t P = RestSpawn(Argv, Env);
  if (P == 0) return false;
  int Status = 0;
  while (waitpid(P, &Status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

// Ends P: a request, then after 3 s a kill.
void RestStop(pid_t P) {
  if (P <= 0) return;
  kill(P, SIGTERM);
  for (int I = 0; I < 60; ++I) {
    int Status = 0;
    if (waitpid(P, &Status, WNOHANG) == P) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(P, SIGKILL);
  waitpid(P, nullptr, 0);
}

// CPU seconds used by P so far (user and system).
double RestCpuSeconds(pid_t P) {
  std::ifstream F("/proc/" + std::to_string(P) + "/stat");
  std::string Text((std::istreambuf_iterator<char>(F)), std::istreambuf_iterator<char>());
  const size_t Close = Text.rfind(')');
  if (Close == std::string::npos) return 0;
  std::istringstream S(Text.substr(Close + 2));
  std::string Field;
  double User = 0, System = 0;
  for (int I = 3; I <= 15 && S >> Field; ++I) {
    if (I == 14) User = std::atof(Field.c_str());
    if (I == 15) System = std::atof(Field.c_str());
  }
  return (User + System) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Voluntary context switches of one task's status file.
double RestTaskSwitches(const std::string& Status) {
  std::ifstream F(Status);
  std::string Line;
  while (std::getline(F, Line))
    if (Line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::atof(Line.c_str() + 24);
  return 0;
}

// Voluntary context switches of P: all its threads, or its main thread alone.
double RestSwitches(pid_t P, bool MainOnly) {
  const std::string Tasks = "/proc/" + std::to_string(P) + "/task";
  if (MainOnly) return RestTaskSwitches(Tasks + "/" + std::to_string(P) + "/status");
  double Sum = 0;
  if (DIR* D = opendir(Tasks.c_str())) {
    while (dirent* E = readdir(D))
      if (E->d_name[0] != '.') Sum += RestTaskSwitches(Tasks + "/" + E->d_name + "/status");
    closedir(D);
  }
  return Sum;
}

struct TRestFigures {
  double Cpu = 0, Wakeups = 0, GuiWakeups = 0, ServerCpu = 0;
};

// P's figures per second over Seconds from now; Server is the X server's process.
TRestFigures RestMeasure(pid_t P, pid_t Server, double Seconds) {
  const auto T0 = std::chrono::steady_clock::now();
  const double C0 = RestCpuSeconds(P), W0 = RestSwitches(P, false), G0 = RestSwitches(P, true);
  const double S0 = RestCpuSeconds(Server);
  std::this_thread::sleep_for(std::chrono::duration<double>(Seconds));
  const double Span = std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();
  TRestFigures F;
  F.Cpu = (RestCpuSeconds(P) - C0) / Span;
  F.Wakeups = (RestSwitches(P, false) - W0) / Span;
  F.GuiWakeups = (RestSwitches(P, true) - G0) / Span;
  F.ServerCpu = (RestCpuSeconds(Server) - S0) / Span;
  return F;
}

// An Xvfb display of its own for one repetition.
class TRestDisplay {
 public:
  ~TRestDisplay() { RestStop(FServer); }
  // False when Xvfb does not start.
  bool Start() {
    int Pipe[2];
    if (pipe(Pipe) != 0) return false;
    // The server writes the number of the display it took to the pipe.
    FServer = RestSpawn({"Xvfb", "-displayfd", std::to_string(Pipe[1]), "-screen", "0", "1920x1080x24", "-nolisten",
                         "tcp"},
                        {});
    close(Pipe[1]);
    std::string Number;
    char C = 0;
    while (FServer && read(Pipe[0], &C, 1) == 1 && C != '\n') Number += C;
    close(Pipe[0]);
    if (Number.empty()) return false;
    Name = ":" + Number;
    return true;
  }
  // The environment of a program on this display: no sound device, GL on the CPU.
  std::vector<std::string> Env() const {
    return {"DISPLAY=" + Name, "SDL_AUDIODRIVER=dummy", "LIBGL_ALWAYS_SOFTWARE=1"};
  }
  // Waits (30 s at most) for a shown window whose title matches Title.
  bool WaitWindow(const std::string& Title) const {
    return RestRun({"timeout", "30", "xdotool", "search", "--sync", "--onlyvisible", "--name", Title}, Env());
  }
  pid_t Server() const { return FServer; }
  std::string Name;

 private:
  pid_t FServer = 0;
};

// The photo and the show playing it, made once per program; Error says what failed.
struct TRestShow {
  std::string Photo, Show, Error;
};

const TRestShow& RestShow() {
  static const TRestShow S = [] {
    TRestShow R;
    const std::string Folder = benchtemp::MakeFolderRemovedAtExit("vyk_rest");
    if (Folder.empty()) return R.Error = "no temporary folder", R;
    R.Photo = Folder + "/photo.jpg";
    if (!RestRun({"convert", "-size", "480x270", "-seed", "3", "plasma:orange-navy", "-resize", "1920x1080!", "-quality",
                  "90", R.Photo}))
      return R.Error = "ImageMagick's convert cannot make the photo", R;
    const std::string Desc =
        R"({"main": {"minorversion": 34, "opt_scr_full": 1, "opt_scr_width": 1920, "opt_scr_height": 1080, )"
        R"("opt_repeat": "loop", "opt_pausewheninactive": 0}, "slides": [{"duration": 600000, "objects": [)"
        R"({"type": "Image", "keys": {"ImageName": "photo.jpg", "Size": "1920,1080"}}]}], )"
        R"("files": {"photo.jpg": {"path": ")" + R.Photo + R"("}}})";
    if (!RestRun({"python3", VYK_SOURCE_DIR "/tests/tools/make_testshow.py", Folder, "--json", Desc, "--name",
                  "still.vykav"}))
      return R.Error = "python3 tests/tools/make_testshow.py failed", R;
    R.Show = Folder + "/still.vykav";
    return R;
  }();
  return S;
}

// One repetition: the player (paused or not) and then ffplay, each on the display.
bool RestRepetition(bool Paused, TRestFigures& Ours, TRestFigures& Ref, std::string& Error) {
  const TRestShow& Show = RestShow();
  if (!Show.Error.empty()) return Error = Show.Error, false;
  TRestDisplay Display;
  if (!Display.Start()) return Error = "Xvfb does not start", false;
  const char* Other = std::getenv("VYK_BENCH_PLAYER");
  static const std::string Player = Other && *Other ? std::string(Other) : RestBuildProgram("vykviewer");
  const pid_t P = RestSpawn({Player, Show.Show}, Display.Env());
  if (P == 0 || !Display.WaitWindow("^Quorvane Player$")) {
    RestStop(P);
    return Error = "the player's window did not show (" + Player + ", xdotool)", false;
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(SettleSeconds));
  if (Paused) {
    RestRun({"xdotool", "key", "space"}, Display.Env());
    std::this_thread::sleep_for(std::chrono::duration<double>(PauseSettleSeconds));
  }
  Ours = RestMeasure(P, Display.Server(), MeasureSeconds);
  RestStop(P);
  const pid_t F = RestSpawn({"ffplay", "-loglevel", "quiet", "-fs", Show.Photo}, Display.Env());
  if (F == 0 || !Display.WaitWindow("photo.jpg")) {
    RestStop(F);
    return Error = "ffplay's window did not show", false;
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(SettleSeconds));
  Ref = RestMeasure(F, Display.Server(), MeasureSeconds);
  RestStop(F);
  return true;
}

void RestBenchmark(benchmark::State& State, bool Paused) {
  TRestFigures Ours, Ref;
  std::string Error;
  for (auto _ : State) {
    if (!RestRepetition(Paused, Ours, Ref, Error)) {
      State.SkipWithError(Error.c_str());
      return;
    }
    State.SetIterationTime(MeasureSeconds);
  }
  State.counters["cpu_cores"] = Ours.Cpu;
  State.counters["wakeups_per_s"] = Ours.Wakeups;
  State.counters["gui_wakeups_per_s"] = Ours.GuiWakeups;
  State.counters["xserver_cpu_cores"] = Ours.ServerCpu;
  State.counters["ref_cpu_cores"] = Ref.Cpu;
  State.counters["ref_wakeups_per_s"] = Ref.Wakeups;
  State.counters["ref_gui_wakeups_per_s"] = Ref.GuiWakeups;
  State.counters["ref_xserver_cpu_cores"] = Ref.ServerCpu;
  State.counters["ratio"] = Ref.Cpu > 0 ? Ours.Cpu / Ref.Cpu : 0;
}

void BM_StillSlideAgainstFfplay(benchmark::State& State) { RestBenchmark(State, false); }
void BM_PausedShowAgainstFfplay(benchmark::State& State) { RestBenchmark(State, true); }

}  // namespace restbench

// A repetition takes about 20 s of wall time (two programs, each settled and measured).
BENCHMARK(restbench::BM_StillSlideAgainstFfplay)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(restbench::BM_PausedShowAgainstFfplay)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kSecond);
