// Composing a 1000 x 60 button from a button set (its nine parts cut from a 120 x 60 state
// image already in the part cache, no colour shift) against copying a bitmap of that size row
// by row into a new one ("ratio"): the composition's own share over the copy it amounts to.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "bench/support/RunAgainst.h"
#include "foundation/FileStream.h"
#include "foundation/StringStream.h"
#include "imaging/DirectBitmap.h"
#include "imaging/Imaging.h"
#include "imaging/SysImage.h"
#include "objects/ButtonProducer.h"
#include "objects/Objects.h"

namespace {
namespace buttonproducebench {

constexpr int32_t SetW = 120, SetH = 60, ButtonW = 1000;

struct TBenchParts {
  TRef<TImage> Image;
  TRef<TImage> Load(const std::u16string&) { return Image; }
};

TRef<TDirectBitmap> PatternBitmap(int32_t W, int32_t H) {
  auto B = MakeRef<TDirectBitmap>(W, H, PixelFormatA8R8G8B8);
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X)
      B->Rows32()[Y][X] = {static_cast<uint8_t>(X), static_cast<uint8_t>(Y), static_cast<uint8_t>(X + Y), 255};
  return B;
}

void BM_ButtonProduce_vs_RowCopy(benchmark::State& State) {
  static const bool Done = [] {
    InitializeFileStreams();
    InitializeImaging();
    InitializeObjects();
    return true;
  }();
  (void)Done;
  TBenchParts Parts;
  Parts.Image = SysImageFromBitmap(PatternBitmap(SetW, SetH).Detach(), true, u"set.png");
  const std::string Ini =
      "[NormalState]\nLeftTop=set.png,0,0,20,20\nTop=set.png,20,0,100,20\nRightTop=set.png,100,0,120,20\n"
      "Right=set.png,100,20,120,40\nRightBottom=set.png,100,40,120,60\nBottom=set.png,20,40,100,60\n"
      "LeftBottom=set.png,0,40,20,60\nLeft=set.png,0,20,20,40\nCenter=set.png,20,20,100,40\n";
  auto Producer = MakeRef<TButtonProducer>();
  Producer->LoadImage = MakeMethod<&TBenchParts::Load>(&Parts);
  auto Stream = MakeRef<TStringStream>(Ini);
  Producer->LoadFromIni(Stream.Get(), u"benchset");
  Producer->Produce(0, false, ButtonW, 0, 0, 0);  // the part is cached from here on
  TRef<TDirectBitmap> Source = PatternBitmap(ButtonW, SetH);
  RunAgainst(
      State, [] {},
      [&] { benchmark::DoNotOptimize(Producer->Produce(0, false, ButtonW, 0, 0, 0).Get()); },
      [&] {
        auto Copy = MakeRef<TDirectBitmap>(ButtonW, SetH, PixelFormatA8R8G8B8);
        for (int32_t Y = 0; Y < SetH; ++Y)
          std::copy(Source->Rows32()[Y].begin(), Source->Rows32()[Y].end(), Copy->Rows32()[Y].begin());
        benchmark::DoNotOptimize(Copy.Get());
      });
}

}  // namespace buttonproducebench
}  // namespace

BENCHMARK(buttonproducebench::BM_ButtonProduce_vs_RowCopy)->UseManualTime();
