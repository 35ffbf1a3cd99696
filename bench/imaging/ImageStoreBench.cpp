// Mip levels of an 8000 x 6000 image. MipChain: a fresh store over the image is asked for
// levels 1 to 13 in turn; "L<n>_ms" is the time each level took. The allocator is asked to
// keep freed memory and one untimed chain runs first, so that the first touch of fresh pages
// (slow on virtual machines) is not counted as the work. For the 24-bit image the
// first level is also made by a plain per-channel loop doing the same filter ("ref_L01_ms"),
// and "ratio" is our time over that (below 1: faster). LevelLockWait: one thread asks for the
// levels in turn while a second keeps asking the same store for level 0; "longest_wait_ms" is
// the longest the second thread waited on the store's level lock, "longest_level_ms" the
// longest level production of the first.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>

#include "imaging/Imaging.h"
#include "imaging/SysBitmapStore.h"

namespace image_store_bench {  // own scope: other files of the unity batch use the same helper names

namespace {

constexpr int32_t Width = 8000;
constexpr int32_t Height = 6000;
constexpr int32_t Levels = 13;  // level 13 is 1 x 1

using TClock = std::chrono::steady_clock;
double MsSince(TClock::time_point Start) {
  return std::chrono::duration<double, std::milli>(TClock::now() - Start).count();
}

void KeepFreedMemory() {
  static const bool Done = [] {
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    return true;
  }();
  (void)Done;
}

// The image, made once per format: smooth gradients with some noise.
TSysBitmap* Picture(TPixelFormat* Format) {
  static TRef<TSysBitmap> Pictures[2];
  TRef<TSysBitmap>& P = Pictures[Format == PixelFormatR8G8B8 ? 0 : 1];
  if (!P) {
    P = CreateSysBitmap(Width, Height, Format);
    std::mt19937 Random(11);
    const int32_t Bpp = P->GetBytesPerPixel();
    for (int32_t Y = 0; Y < Height; ++Y) {
      uint8_t* Row = P->ScanLine(Y);
      for (int32_t X = 0; X < Width; ++X) {
        uint8_t* Px = Row + static_cast<std::size_t>(X) * Bpp;
        Px[0] = static_cast<uint8_t>(X / 32 + Random() % 8);
        Px[1] = static_cast<uint8_t>(Y / 24);
        Px[2] = static_cast<uint8_t>((X + Y) / 56);
        if (Bpp == 4) Px[3] = static_cast<uint8_t>(X < Width / 2 ? 255 : Y / 24);
      }
    }
  }
  return P.Get();
}

TRef<TWrapperBitmapStore> StoreOver(TSysBitmap* Bitmap) {
  return MakeRef<TWrapperBitmapStore>(u"bench", Bitmap, false, nullptr);
}

// The halving filter as a plain loop: every tap of every channel clamped and weighted.
void PlainHalve24(const TSysBitmap& Src, TSysBitmap& Dst) {
  static const int W[3] = {1, 2, 1};
  for (int32_t Y = 0; Y < Dst.Height(); ++Y) {
    for (int32_t X = 0; X < Dst.Width(); ++X) {
      for (int C = 0; C < 3; ++C) {
        int Sum = 0;
        for (int J = -1; J <= 1; ++J)
          for (int I = -1; I <= 1; ++I) {
            const int32_t SX = std::clamp(2 * X + I, 0, Src.Width() - 1);
            const int32_t SY = std::clamp(2 * Y + J, 0, Src.Height() - 1);
            Sum += W[I + 1] * W[J + 1] * Src.ScanLine(SY)[SX * 3 + C];
          }
        Dst.ScanLine(Y)[X * 3 + C] = static_cast<uint8_t>(Sum / 16);
      }
    }
  }
}

std::string LevelName(int32_t Level) {
  char Name[16];
  std::snprintf(Name, sizeof Name, "L%02d_ms", Level);
  return Name;
}

void MipChain(benchmark::State& State, const char16_t* FormatName) {
  InitializeImaging();
  KeepFreedMemory();
  TPixelFormat* Format = FindPixelFormat(FormatName);
  TSysBitmap* Top = Picture(Format);
  double PerLevel[Levels + 1] = {};
  // One untimed chain first: the first touch of fresh memory (page faults) is not the work.
  StoreOver(Top)->GetLevelBitmap(Levels, nullptr, nullptr);
  for (auto _ : State) {
    auto Store = StoreOver(Top);
    for (int32_t Level = 1; Level <= Levels; ++Level) {
      const auto Start = TClock::now();
      benchmark::DoNotOptimize(Store->GetLevelBitmap(Level, nullptr, nullptr));
      PerLevel[Level] += MsSince(Start);
    }
  }
  const double Runs = static_cast<double>(State.iterations());
  for (int32_t Level = 1; Level <= Levels; ++Level) State.counters[LevelName(Level)] = PerLevel[Level] / Runs;
  if (Format == PixelFormatR8G8B8) {
    TRef<TSysBitmap> Half = CreateSysBitmap((Width + 1) / 2, (Height + 1) / 2, Format);
    const auto Start = TClock::now();
    PlainHalve24(*Top, *Half);
    const double Ref = MsSince(Start);
    State.counters["ref_L01_ms"] = Ref;
    State.counters["ratio"] = PerLevel[1] / Runs / Ref;
  }
}

void LevelLockWait(benchmark::State& State) {
  InitializeImaging();
  KeepFreedMemory();
  TSysBitmap* Top = Picture(PixelFormatR8G8B8);
  double LongestWait = 0, LongestLevel = 0;
  StoreOver(Top)->GetLevelBitmap(Levels, nullptr, nullptr);  // untimed, as above
  for (auto _ : State) {
    auto Store = StoreOver(Top);
    Store->GetLevelBitmap(0, nullptr, nullptr);
    std::atomic<bool> Done{false};
    std::thread Asker([&] {
      while (!Done.load()) {
        const auto Start = TClock::now();
        benchmark::DoNotOptimize(Store->GetLevelBitmap(0, nullptr, nullptr));
        LongestWait = std::max(LongestWait, MsSince(Start));
      }
    });
    for (int32_t Level = 1; Level <= Levels; ++Level) {
      const auto Start = TClock::now();
      Store->GetLevelBitmap(Level, nullptr, nullptr);
      LongestLevel = std::max(LongestLevel, MsSince(Start));
    }
    Done = true;
    Asker.join();
  }
  State.counters["longest_wait_ms"] = LongestWait;
  State.counters["longest_level_ms"] = LongestLevel;
}

}  // namespace

BENCHMARK_CAPTURE(MipChain, R8G8B8, u"R8G8B8")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(MipChain, A8R8G8B8, u"A8R8G8B8")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(LevelLockWait)->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace image_store_bench
