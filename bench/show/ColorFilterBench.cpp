// Building the colour-grading lookup bitmap of a key frame with each colour filter: the
// per-channel kinds transform a 256-level ramp and copy it to 32 rows, the channel-mixing kinds
// a 32 × 32 × 32 colour cube (a 32 × 1024 bitmap); and a chain of Levels, HSL and
// Colorization over the cube. "ms_per_bitmap" is the time of one bitmap, filling included.
// The HSL filter is also run against the imaging layer's HSL adjustment on the same cube
// ("ratio").
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/support/RunAgainst.h"
#include "foundation/FileStream.h"
#include "foundation/IniFile.h"
#include "imaging/CustomNavBar.h"
#include "imaging/Imaging.h"
#include "imaging/PixelFormat.h"
#include "imaging/SysBitmap.h"
#include "show/ColorFilters.h"
#include "show/FilterChain.h"
#include "show/Show.h"

namespace {
namespace colorfilterbench {

void Initialize() {
  static const bool Done = [] {
    InitializeFileStreams();
    InitializeImaging();
    InitializeShow();
    return true;
  }();
  (void)Done;
}

struct TBenchFilter {
  const char* Name;
  std::vector<std::pair<std::u16string, std::u16string>> Keys;
};
const TBenchFilter Filters[] = {
    {"Levels", {{u"Min", u"10"}, {u"Med", u"30"}, {u"Max", u"230"}}},
    {"BrightContrast", {{u"Bright", u"20"}, {u"Contrast", u"40"}}},
    {"Invert", {}},
    {"Colorization", {{u"Color", u"#704214"}, {u"Amount", u"70"}}},
    {"Colorisation2", {{u"Color", u"#704214"}, {u"Amount", u"70"}}},
    {"Colorisation3", {{u"Color", u"#704214"}, {u"Amount", u"70"}}},
    {"HSL", {{u"Hue", u"40"}, {u"Saturation", u"-20"}, {u"Lightness", u"10"}}},
};

struct TBenchBlockFilter {
  TRef<TIniObject> Node;
  TRef<TObjectFilter> Filter;
};
TBenchBlockFilter MakeBenchFilter(const TBenchFilter& F) {
  TBenchBlockFilter M;
  M.Node = MakeRef<TIniObject>(TByteString::FromString(F.Name), TByteString::FromString("Filter"));
  for (const auto& [Key, Value] : F.Keys) TIniItem::SetString(M.Node->ForceItem(Key), Value);
  M.Filter = CreateFilter(M.Node.Get());
  return M;
}

// Row 0 the identity ramp.
void FillRamp(TSysBitmap& B) {
  uint8_t* P = B.ScanLine(0);
  for (int X = 0; X < 256; ++X, P += 4) P[0] = P[1] = P[2] = static_cast<uint8_t>(X);
}

// The identity cube: blue along x, green down each 32-row block, red from block to block.
void FillCube(TSysBitmap& B) {
  for (int Y = 0; Y < 1024; ++Y) {
    uint8_t* P = B.ScanLine(Y);
    for (int X = 0; X < 32; ++X, P += 4) {
      P[0] = static_cast<uint8_t>(X * 255 / 31);
      P[1] = static_cast<uint8_t>((Y % 32) * 255 / 31);
      P[2] = static_cast<uint8_t>((Y / 32) * 255 / 31);
    }
  }
}

void ReportMsPerBitmap(benchmark::State& State, double Seconds) {
  State.counters["ms_per_bitmap"] = State.iterations() ? Seconds * 1000 / static_cast<double>(State.iterations()) : 0;
}

}  // namespace colorfilterbench
}  // namespace

static void BM_ColorFilterLookup(benchmark::State& State) {
  using namespace colorfilterbench;
  Initialize();
  const TBenchFilter& F = Filters[State.range(0)];
  TBenchBlockFilter M = MakeBenchFilter(F);
  const bool PerChannel = M.Filter->GetKind() == fkChannel;
  TRef<TSysBitmap> B = PerChannel ? CreateSysBitmap(256, 32, PixelFormatA8R8G8B8) : CreateSysBitmap(32, 1024, PixelFormatA8R8G8B8);
  double Seconds = 0;
  for (auto _ : State) {
    const auto T0 = std::chrono::steady_clock::now();
    if (PerChannel) {
      FillRamp(*B);
      ApplyFilterChainToPixels(M.Filter.Get(), *B, 256, 1);
    } else {
      FillCube(*B);
      ApplyFilterChainToPixels(M.Filter.Get(), *B, 32, 1024);
    }
    benchmark::DoNotOptimize(B->ScanLine(B->Height() - 1)[0]);
    Seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();
  }
  State.SetLabel(F.Name);
  ReportMsPerBitmap(State, Seconds);
}
BENCHMARK(BM_ColorFilterLookup)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);

// Levels, HSL and Colorization in document order over the cube.
static void BM_LevelsHslColorizationChain(benchmark::State& State) {
  using namespace colorfilterbench;
  Initialize();
  TBenchBlockFilter Levels = MakeBenchFilter(Filters[0]);
  TBenchBlockFilter Hsl = MakeBenchFilter(Filters[6]);
  TBenchBlockFilter Color = MakeBenchFilter(Filters[3]);
  TRef<TObjectFilter> Chain = PrependFilter(Levels.Filter, nullptr);
  Chain = PrependFilter(Hsl.Filter, std::move(Chain));
  Chain = PrependFilter(Color.Filter, std::move(Chain));
  TRef<TSysBitmap> B = CreateSysBitmap(32, 1024, PixelFormatA8R8G8B8);
  double Seconds = 0;
  for (auto _ : State) {
    const auto T0 = std::chrono::steady_clock::now();
    FillCube(*B);
    ApplyFilterChainToPixels(Chain.Get(), *B, 32, 1024);
    benchmark::DoNotOptimize(B->ScanLine(1023)[0]);
    Seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();
  }
  ReportMsPerBitmap(State, Seconds);
  // The chain shares its members with the blocks' holders: cut it before they go.
  while (Chain) Chain = DetachFilterChainHead(Chain.Get());
}
BENCHMARK(BM_LevelsHslColorizationChain)->Unit(benchmark::kMicrosecond);

// The HSL filter against the imaging layer's HSL adjustment, the same shifts on the same cube.
static void BM_HslCube_vs_AdjustBitmapHSL(benchmark::State& State) {
  using namespace colorfilterbench;
  Initialize();
  TBenchBlockFilter Hsl = MakeBenchFilter(Filters[6]);
  TRef<TSysBitmap> Ours = CreateSysBitmap(32, 1024, PixelFormatA8R8G8B8);
  TRef<TSysBitmap> Ref = CreateSysBitmap(32, 1024, PixelFormatA8R8G8B8);
  RunAgainst(
      State,
      [&] {
        FillCube(*Ours);
        FillCube(*Ref);
      },
      [&] { ApplyFilterChainToPixels(Hsl.Filter.Get(), *Ours, 32, 1024); },
      [&] { AdjustBitmapHSL(*Ref, TRect{0, 0, 32, 1024}, nullptr, 40, -20, 10); });
}
BENCHMARK(BM_HslCube_vs_AdjustBitmapHSL)->UseManualTime()->Unit(benchmark::kMicrosecond);
