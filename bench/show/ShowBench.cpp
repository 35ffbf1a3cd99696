// The show model's file access: opening a packed show of 10,000 entries and looking every
// entry up; reading a 100 MB stored entry through the throttled window against a plain read()
// of the same bytes ("ratio"); and the longest wait of GetSharedImage on the cache and handle
// locks from 4 threads ("max_wait_us").
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "appframe/LoadThrottle.h"
#include "bench/support/RunAgainst.h"
#include "foundation/FileStream.h"
#include "foundation/PartialStream.h"
#include "foundation/TextConv.h"
#include "imaging/ImageLoaders.h"
#include "imaging/Imaging.h"
#include "imaging/SysBitmap.h"
#include "show/FileAccessor.h"
#include "show/Show.h"
#include "show/VykUnpack.h"
#include "tests/support/DeflateData.h"

namespace {
namespace showbench {

std::string TempPath(const std::string& Name) {
  return (std::filesystem::temp_directory_path() / ("vyk-showbench-" + std::to_string(getpid()) + "-" + Name)).string();
}

void Initialize() {
  static const bool Done = [] {
    InitializeFileStreams();
    InitializeImaging();
    InitializeShow();
    return true;
  }();
  (void)Done;
}

// A stand-alone packed show: the stored entries, the directory, its position and ".dne".
std::string WriteShow(const std::string& Name, const std::vector<std::pair<std::string, std::string>>& Entries) {
  std::string Body, Directory;
  for (const auto& [EntryName, Data] : Entries) {
    Directory += "[" + EntryName + "]\r\n_ps=" + std::to_string(Body.size()) + "\r\n_sz=" + std::to_string(Data.size()) +
                 "\r\n_pm=0\r\n\r\n";
    Body += Data;
  }
  const int64_t DirPos = static_cast<int64_t>(Body.size());
  Directory += "[$protection$]\r\nstrucpos=" + std::to_string(static_cast<int32_t>(DirPos)) + "\r\n";
  Body += DeflateData(Directory, -15);
  Body.append(reinterpret_cast<const char*>(&DirPos), 8);
  Body += ".dne";
  const std::string Path = TempPath(Name);
  FILE* F = std::fopen(Path.c_str(), "wb");
  if (!F || std::fwrite(Body.data(), 1, Body.size(), F) != Body.size()) throw std::runtime_error("cannot write " + Path);
  std::fclose(F);
  return Path;
}

struct TManyEntries {
  TManyEntries() {
    std::vector<std::pair<std::string, std::string>> Entries;
    for (int I = 0; I < 10000; ++I) {
      const std::string Name = "Slide " + std::to_string(I) + "\\image_" + std::to_string(I) + ".jpg";
      Names.push_back(FromUtf8(Name));
      Entries.emplace_back(Name, std::string(16, static_cast<char>(I)));
    }
    Path = WriteShow("many.show", Entries);
  }
  ~TManyEntries() { std::remove(Path.c_str()); }
  std::string Path;
  std::vector<std::u16string> Names;
};

const TManyEntries& ManyEntries() {
  static const TManyEntries Show;
  return Show;
}

}  // namespace showbench
using namespace showbench;

// Trailer, inflating and parsing the directory of 10,000 entries.
void BM_OpenPackedShow10000(benchmark::State& State) {
  Initialize();
  const std::u16string Path = FromUtf8(ManyEntries().Path);
  for (auto _ : State) {
    TRef<TVykUnpack> Unpack = MakeRef<TVykUnpack>(Path);
    if (!Unpack->IsOpen()) State.SkipWithError("the show did not open");
  }
}
BENCHMARK(BM_OpenPackedShow10000)->Unit(benchmark::kMillisecond);

// One lookup per iteration, cycling through every entry.
void BM_FindEntry(benchmark::State& State) {
  Initialize();
  TRef<TVykUnpack> Unpack = MakeRef<TVykUnpack>(FromUtf8(ManyEntries().Path));
  const std::vector<std::u16string>& Names = ManyEntries().Names;
  size_t I = 0;
  int64_t Position, Size;
  int32_t Method;
  for (auto _ : State) {
    if (!Unpack->FindEntry(Names[I], Position, Size, Method)) State.SkipWithError("entry not found");
    I = (I + 1) % Names.size();
  }
}
BENCHMARK(BM_FindEntry);

// 100 MB read in 1 MiB pieces through the entry window with the throttle in mode Arg (the
// window moves 32 KiB per read of the file, asking the throttle after each), against read()
// of the same bytes from the file in pieces of range(1) bytes: 32 KiB, the window's own
// granularity, shows the cost of the window and the throttle; 1 MiB adds what the smaller
// reads of the file cost.
void BM_ReadStoredEntry100MB_vs_read(benchmark::State& State) {
  const int64_t ReferencePiece = State.range(1);
  Initialize();
  struct TBigShow {
    std::string Path = WriteShow("big.show", {{"video.mp4", std::string(100'000'000, 'v')}});
    ~TBigShow() { std::remove(Path.c_str()); }
  };
  static const TBigShow Big;
  const std::string& Path = Big.Path;
  SetLoadThrottleMode(static_cast<uint8_t>(State.range(0)));
  TRef<TVykUnpack> Unpack = MakeRef<TVykUnpack>(FromUtf8(Path));
  int64_t Position, Size;
  int32_t Method;
  if (!Unpack->FindEntry(u"video.mp4", Position, Size, Method)) {
    State.SkipWithError("entry not found");
    return;
  }
  std::vector<char> Buffer(1 << 20);
  RunAgainst(
      State, [] {},
      [&] {
        TRef<TStream> S = CreateEntryStream(Unpack->OpenFileHandle().Detach(), Position, Size, Method, true, Unpack->Key());
        static_cast<TPartialStream*>(S.Get())->SetChunkHandler([](TPartialStream& W) { return LoadCallBack(&W); }, 32768);
        int64_t Total = 0;
        for (int32_t N; (N = S->Read(Buffer.data(), static_cast<int32_t>(Buffer.size()) - 1, 0,
                                     static_cast<int32_t>(Buffer.size()))) > 0;)
          Total += N;
        benchmark::DoNotOptimize(Total);
      },
      [&] {
        const int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
        ::lseek(Fd, Position, SEEK_SET);
        int64_t Total = 0;
        // Into the same 1 MiB buffer as the window, piece after piece.
        while (Total < Size) {
          const int64_t At = Total % static_cast<int64_t>(Buffer.size());
          const int64_t Want = std::min({ReferencePiece, Size - Total, static_cast<int64_t>(Buffer.size()) - At});
          const ssize_t N = ::read(Fd, Buffer.data() + At, static_cast<size_t>(Want));
          if (N <= 0) break;
          Total += N;
        }
        ::close(Fd);
        benchmark::DoNotOptimize(Total);
      });
  SetLoadThrottleMode(0);
  State.SetBytesProcessed(State.iterations() * Size);
}
BENCHMARK(BM_ReadStoredEntry100MB_vs_read)
    ->Args({0, 32768})
    ->Args({2, 32768})
    ->Args({0, 1 << 20})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A loader for ".benchimg" files: a 4 x 4 picture, made slowly enough for threads to meet.
TRef<TBitmapStore> BenchImageLoader(TStream* Stream, const std::u16string&, bool OwnsStream, const TLevelHookFactory&) {
  TRef<TSysBitmap> Bitmap = CreateSysBitmap(4, 4, PixelFormatA8R8G8B8);
  TRef<TImage> Image = ImageFromBitmapHook(Bitmap.Detach(), true, u"bench");
  if (OwnsStream) RefRelease(Stream);
  return ShareRef(Image->Store());
}

std::atomic<int64_t> LongestWaitNs{0};

// GetSharedImage from each thread: one name for all (Arg 0) or a name per thread (Arg 1),
// each round asking, holding and releasing; the longest single call is the longest wait.
void BM_GetSharedImage4Threads(benchmark::State& State) {
  Initialize();
  struct TFiles {
    std::vector<std::string> Paths;
    ~TFiles() {
      for (const std::string& P : Paths) std::remove(P.c_str());
    }
  };
  static const TFiles Files{[] {
    static std::once_flag Once;
    std::call_once(Once, [] { RegisterImageLoader(BenchImageLoader, {u".benchimg"}); });
    std::vector<std::string> F;
    for (int I = 0; I < 4; ++I) {
      F.push_back(TempPath("pic" + std::to_string(I) + ".benchimg"));
      FILE* Out = std::fopen(F.back().c_str(), "wb");
      std::fputs("image", Out);
      std::fclose(Out);
    }
    return F;
  }()};
  if (State.thread_index() == 0) LongestWaitNs = 0;
  TRef<TFileAccessor> Accessor = ShareRef(DefaultFileAccessor());
  const std::u16string Name = FromUtf8(Files.Paths[State.range(0) == 0 ? 0 : static_cast<size_t>(State.thread_index()) % 4]);
  for (auto _ : State) {
    const auto T0 = std::chrono::steady_clock::now();
    TRef<show::TVykImage> Image = GetImage(Accessor.Get(), Name);
    const int64_t Ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - T0).count();
    benchmark::DoNotOptimize(Image.Get());
    int64_t Seen = LongestWaitNs.load();
    while (Ns > Seen && !LongestWaitNs.compare_exchange_weak(Seen, Ns)) {
    }
  }
  if (State.thread_index() == 0) State.counters["max_wait_us"] = static_cast<double>(LongestWaitNs.load()) / 1000.0;
}
BENCHMARK(BM_GetSharedImage4Threads)->Arg(0)->Arg(1)->Threads(4)->UseRealTime();

}  // namespace
