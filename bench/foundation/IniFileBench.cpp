// The loading path of every project file: a generated project of about 10 MB parsed into a
// tree document and written back, in MB/s, each against a plain reference on the same text
// (splitting it into lines; joining those lines again), and key lookups against a standard
// hash map over folded keys. "ratio" is our time divided by the reference's; the parse also
// reports the peak memory of one load and of one split. The same project is also read in a
// fresh process of its own (see below).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bench/support/PeakMemory.h"
#include "bench/support/RunAgainst.h"
#include "bench/support/SplitLines.h"
#include "foundation/CaseFolding.h"
#include "foundation/IniFile.h"
#include "foundation/MemoryStream.h"
#include "foundation/TextConv.h"
#include "foundation/TextSaver.h"

namespace {

// A project file of at least MinBytes: slides holding image and text objects with key
// frames, names in several scripts, comments and blank lines; UTF-8 with a byte-order mark.
std::string GenerateProject(size_t MinBytes) {
  std::string T = "\xEF\xBB\xBF; generated project\r\n[Main]\r\nminorversion=34\r\ntitle=Sommerfest \xC3\x9C" "bersicht\r\n\r\n";
  T += "[Slides]\r\n";
  for (int I = 0; MinBytes > T.size(); ++I) {
    const std::string N = std::to_string(I);
    T += "object Slide" + N + ":Slide\r\n  name=Slide " + N + " \xE2\x80\x93 \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\r\n";
    T += "  duration=5000\r\n  transition=Fade,1000\r\n";
    for (int J = 0; J < 4; ++J) {
      const std::string M = std::to_string(J);
      T += "  object Image" + M + ":Image\r\n";
      T += "    file=C:\\Shows\\Pictures\\IMG_" + N + "_" + M + ".jpg\r\n";
      T += "    left=" + std::to_string(J * 120) + "\r\n    top=" + std::to_string(I % 700) + "\r\n";
      T += "    width=1920\r\n    height=1080\r\n    opacity=0.85\r\n";
      T += "    keyframes=0,0,0,1,1;1500,0.5,0.25,1.2,0.8;3000,1,1,1,1\r\n";
      T += "  end\r\n";
    }
    T += "  ; caption\r\n  object Caption:Text\r\n    text=Caf\xC3\xA9 du matin, Bild " + N + "\r\n";
    T += "    font=Liberation Sans,32,#FFFFFF,bold\r\n  end\r\nend\r\n\r\n";
  }
  return T;
}

const std::string& Project() {
  static const std::string P = GenerateProject(10 << 20);
  return P;
}

TRef<TMemoryStream> StreamOf(const std::string& Bytes) {
  auto S = MakeRef<TMemoryStream>();
  S->WriteBuf(Bytes.data(), static_cast<int32_t>(Bytes.size()) - 1, static_cast<int32_t>(Bytes.size()));
  S->SetPosition(0);
  return S;
}

}  // namespace

static void BM_IniParse_vs_SplitLines(benchmark::State& State) {
  const std::string& Text = Project();
  auto Stream = StreamOf(Text);
  auto Ini = MakeRef<TIniFile>();
  std::vector<std::string> Lines;
  RunAgainst(
      State, [&] { Stream->SetPosition(0); },
      [&] {
        if (!Ini->LoadFromStream(Stream.Get())) State.SkipWithError("not loaded");
      },
      [&] { Lines = bench_lines::SplitLines(Text); });
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(Text.size()));
  // The memory of one load into a new document (the stream's copy of the file not counted),
  // beside the split lines'; the text is about 10 MiB.
  Ini = nullptr;
  Lines = {};
  State.counters["peak_MiB"] = bench_peak::PeakMiB([&] {
    Stream->SetPosition(0);
    auto Doc = MakeRef<TIniFile>();
    Doc->LoadFromStream(Stream.Get());
  });
  State.counters["ref_peak_MiB"] = bench_peak::PeakMiB([&] { benchmark::DoNotOptimize(bench_lines::SplitLines(Text).data()); });
}
BENCHMARK(BM_IniParse_vs_SplitLines)->Unit(benchmark::kMillisecond)->UseManualTime();

static void BM_IniWrite_vs_JoinLines(benchmark::State& State) {
  auto Ini = MakeRef<TIniFile>();
  Ini->LoadFromStream(StreamOf(Project()).Get());
  const std::vector<std::string> Lines = bench_lines::SplitLines(Project());
  size_t Written = 0;
  RunAgainst(
      State, [] {},
      [&] {
        auto Saver = MakeRef<TBytesTextSaver>();
        Saver->WriteBOM();
        Saver->Write(Ini.Get());
        Saver->Finish();
        Written = Saver->Buffer().size();
      },
      [&] {
        std::string Out;
        for (const std::string& L : Lines) (Out += L) += "\r\n";
        benchmark::DoNotOptimize(Out.data());
      });
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(Written));
}
BENCHMARK(BM_IniWrite_vs_JoinLines)->Unit(benchmark::kMillisecond)->UseManualTime();

// Every key of a list of N keys looked up in other letter case, against an unordered_map
// over folded keys (the query folded first, as a case-insensitive lookup must).
static void BM_IniFindItem_vs_unordered_map(benchmark::State& State) {
  const int N = static_cast<int>(State.range(0));
  auto L = MakeRef<TIniObject>();
  std::unordered_map<std::u16string, TIniItem*> Map;
  std::vector<std::u16string> Queries;
  for (int I = 0; I < N; ++I) {
    const std::u16string Key = u"Property" + FromUtf8(std::to_string(I)) + u"_\u00C9t\u00E9";
    TIniItem* Item = L->ForceItem(Key);
    Map.emplace(FoldCase(Key), Item);
    Queries.push_back(u"pROPERTY" + FromUtf8(std::to_string(I)) + u"_\u00E9T\u00C9");
  }
  TIniList::FindItem(L.Get(), Queries[0]);  // builds the hash table
  RunAgainst(
      State, [] {},
      [&] {
        for (const auto& Q : Queries) benchmark::DoNotOptimize(TIniList::FindItem(L.Get(), Q));
      },
      [&] {
        for (const auto& Q : Queries) benchmark::DoNotOptimize(Map.find(FoldCase(Q)));
      });
  State.SetItemsProcessed(static_cast<int64_t>(State.iterations()) * N);
}
BENCHMARK(BM_IniFindItem_vs_unordered_map)->Arg(100)->Arg(10000)->UseManualTime();

// ---- The project read in a fresh process -----------------------------------------------
// A user's first load starts from an empty heap; a forked child would inherit this
// process's heap and pay copy-on-write for it. So bench_tree_read, built beside this program,
// is started anew for each read of the project, once for the tree document and once for the
// plain reference (the same text split into lines); each reports its own read time and peak
// memory through a pipe. Arg 0 reads the text already in memory, 1 from the file name.
// Counters: "ratio" (our time over the reference's), "MB_per_s", "heap_per_file" (the
// document's peak memory over the file's size), and both peaks in MiB.

namespace {

struct TFreshRead {
  double Seconds = 0, PeakMiB = 0;
  long long Bytes = 0;
};

// bench_tree_read in the folder of this program.
std::string TreeReadProgram() {
  char Self[4096];
  const ssize_t N = readlink("/proc/self/exe", Self, sizeof Self - 1);
  if (N <= 0) return "bench_tree_read";
  std::string Path(Self, static_cast<size_t>(N));
  return Path.substr(0, Path.rfind('/') + 1) + "bench_tree_read";
}

// The generated project written to a file of its own, removed when the program ends.
struct TProjectFile {
  TProjectFile() {
    char Template[] = "/tmp/vyk_tree_read_XXXXXX";
    const int Fd = mkstemp(Template);
    if (Fd < 0) return;
    const std::string& Text = Project();
    const bool Written = write(Fd, Text.data(), Text.size()) == static_cast<ssize_t>(Text.size());
    close(Fd);
    if (Written) Path = Template;
    else unlink(Template);
  }
  ~TProjectFile() {
    if (!Path.empty()) unlink(Path.c_str());
  }
  std::string Path;
};

// Runs bench_tree_read What From File; false with Why set when it cannot be run or fails.
bool RunFreshRead(const char* What, const char* From, const std::string& File, TFreshRead& Result, std::string& Why) {
  static const std::string Program = TreeReadProgram();
  int Pipe[2];
  if (pipe(Pipe) != 0) return Why = "pipe", false;
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_adddup2(&Actions, Pipe[1], 1);
  posix_spawn_file_actions_addclose(&Actions, Pipe[0]);
  posix_spawn_file_actions_addclose(&Actions, Pipe[1]);
  const char* Argv[] = {Program.c_str(), What, From, File.c_str(), nullptr};
  pid_t Child = 0;
  const int Spawned = posix_spawn(&Child, Program.c_str(), &Actions, nullptr, const_cast<char* const*>(Argv), environ);
  posix_spawn_file_actions_destroy(&Actions);
  close(Pipe[1]);
  std::string Out;
  char Buf[256];
  for (ssize_t N; Spawned == 0 && (N = read(Pipe[0], Buf, sizeof Buf)) != 0;)
    if (N > 0) Out.append(Buf, static_cast<size_t>(N));
    else if (errno != EINTR) break;
  close(Pipe[0]);
  if (Spawned != 0) return Why = "cannot start " + Program, false;
  int Status = 0;
  while (waitpid(Child, &Status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0) return Why = Program + " failed", false;
  if (std::sscanf(Out.c_str(), "%lf %lf %lld", &Result.Seconds, &Result.PeakMiB, &Result.Bytes) != 3)
    return Why = "unreadable report: " + Out, false;
  return true;
}

}  // namespace

static void BM_IniReadFresh_vs_SplitLines(benchmark::State& State) {
  static const TProjectFile File;
  if (File.Path.empty()) {
    State.SkipWithError("cannot write the project file");
    return;
  }
  const char* From = State.range(0) ? "file" : "stream";
  double OursTotal = 0, RefTotal = 0, Peak = 0, RefPeak = 0;
  long long Bytes = 0;
  std::string Why;
  for (auto _ : State) {
    TFreshRead Ours, Ref;
    if (!RunFreshRead("tree", From, File.Path, Ours, Why) || !RunFreshRead("lines", From, File.Path, Ref, Why)) {
      State.SkipWithError(Why.c_str());
      return;
    }
    OursTotal += Ours.Seconds;
    RefTotal += Ref.Seconds;
    Peak = std::max(Peak, Ours.PeakMiB);
    RefPeak = std::max(RefPeak, Ref.PeakMiB);
    Bytes = Ours.Bytes;
    State.SetIterationTime(Ours.Seconds);
  }
  const double Reads = static_cast<double>(State.iterations());
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * Bytes);
  State.counters["ratio"] = RefTotal > 0 ? OursTotal / RefTotal : 0;
  State.counters["MB_per_s"] = OursTotal > 0 ? static_cast<double>(Bytes) * Reads / OursTotal / 1e6 : 0;
  State.counters["heap_per_file"] = Bytes > 0 ? Peak * 1048576.0 / static_cast<double>(Bytes) : 0;
  State.counters["peak_MiB"] = Peak;
  State.counters["ref_peak_MiB"] = RefPeak;
}
BENCHMARK(BM_IniReadFresh_vs_SplitLines)->ArgName("from_file")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();
