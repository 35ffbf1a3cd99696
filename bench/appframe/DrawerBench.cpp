// The software drawer over a 1920 x 1080 back buffer: "Mpix/s" of a fill at alpha 128, of
// BlendOpacity at 0.5 and of BlendAlpha, each with "ratio", its time over a plain memcpy of
// the same bytes; and the milliseconds of one full repaint of a 1920 x 1080 draw form on the
// headless backend (background fill, ten 512 x 512 images with alpha, two of them scaled,
// presented into the window's pixels).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "../support/RunAgainst.h"
#include "appframe/BackendDrawForm.h"
#include "appframe/PlatformApplication.h"
#include "appframe/wnd/Platform.h"
#include "imaging/Imaging.h"
#include "imaging/SysImage.h"

namespace {
namespace drawerbench_impl {

constexpr int32_t BenchW = 1920, BenchH = 1080;

class TBenchDrawer : public TSysDevDrawer {
 public:
  TRef<TSysBitmap> CreateBackBuffer(int32_t Width, int32_t Height) override {
    return CreateSysBitmap(Width, Height, PixelFormatR8G8B8);
  }
};

TRef<TSysBitmap> PatternBitmap(int32_t W, int32_t H, TPixelFormat* Format) {
  TRef<TSysBitmap> B = CreateSysBitmap(W, H, Format);
  for (int32_t Y = 0; Y < H; ++Y) {
    uint8_t* P = B->ScanLine(Y);
    for (int32_t I = 0; I < W * Format->BytesPerPixel; ++I) P[I] = static_cast<uint8_t>(I * 7 + Y * 13);
  }
  return B;
}

// The bytes of a 24-bit 1920 x 1080 buffer copied with memcpy, the reference of each blend.
struct TCopyReference {
  std::vector<uint8_t> From = std::vector<uint8_t>(std::size_t(BenchW) * BenchH * 3, 1);
  std::vector<uint8_t> To = std::vector<uint8_t>(std::size_t(BenchW) * BenchH * 3);
  void operator()() {
    std::memcpy(To.data(), From.data(), To.size());
    benchmark::DoNotOptimize(To.data());
  }
};

template <class TOp>
void RunBlend(benchmark::State& State, TOp&& Op) {
  InitializeImaging();
  TCopyReference Ref;
  RunAgainst(State, [] {}, Op, Ref);
  State.counters["Mpix/s"] =
      benchmark::Counter(double(BenchW) * BenchH * 1e-6 * double(State.iterations()), benchmark::Counter::kIsRate);
}

void BM_FillRectAlpha128(benchmark::State& State) {
  InitializeImaging();
  auto D = MakeRef<TBenchDrawer>();
  D->SetTarget(0, {0, 0, BenchW, BenchH});
  RunBlend(State, [&] { D->FillRect({0, 0, BenchW, BenchH}, 0x80306090); });
}
BENCHMARK(BM_FillRectAlpha128)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BlendOpacityHalf(benchmark::State& State) {
  InitializeImaging();
  auto D = MakeRef<TBenchDrawer>();
  D->SetTarget(0, {0, 0, BenchW, BenchH});
  TRef<TSysBitmap> Src = PatternBitmap(BenchW, BenchH, PixelFormatR8G8B8);
  RunBlend(State, [&] { BlendOpacity(*D->BackBuffer(), *Src, {0, 0, BenchW, BenchH}, 0, 0, 128); });
}
BENCHMARK(BM_BlendOpacityHalf)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BlendAlpha(benchmark::State& State) {
  InitializeImaging();
  auto D = MakeRef<TBenchDrawer>();
  D->SetTarget(0, {0, 0, BenchW, BenchH});
  TRef<TSysBitmap> Src = PatternBitmap(BenchW, BenchH, PixelFormatA8R8G8B8);
  RunBlend(State, [&] { BlendAlpha(*D->BackBuffer(), *Src, {0, 0, BenchW, BenchH}, 0, 0, 256); });
}
BENCHMARK(BM_BlendAlpha)->UseManualTime()->Unit(benchmark::kMillisecond);

// Ten 512 x 512 images with alpha over a filled background; images 3 and 7 scaled.
class TBenchForm : public TDrawForm {
 public:
  using TDrawForm::TDrawForm;
  std::vector<TRef<TImage>> Images;
  TDrawTransform Scaled[2];
  void Paint(TDevDrawSurface* S) override {
    S->FillRect({0, 0, BenchW, BenchH}, 0xFF406080);
    for (int32_t I = 0; I < 10; ++I) {
      const int32_t X = (I % 5) * 350, Y = (I / 5) * 500;
      if (I == 3 || I == 7) {
        TDrawTransform& T = Scaled[I == 7];
        T.OffsetX = static_cast<float>(X);
        T.OffsetY = static_cast<float>(Y);
        S->DrawImageRect(Images[I].Get(), {0, 0, BenchW, BenchH}, T);
      } else {
        S->DrawImage(Images[I].Get(), {0, 0, BenchW, BenchH}, X, Y);
      }
    }
  }
};

void BM_DrawFormFullRepaint(benchmark::State& State) {
  InitializeImaging();
  InitializePlatform(TPlatformKind::Headless);
  InitializeHookManager();
  InitializeApplication();
  CreateApplication();
  InitializeForms();
  InitializeBackendDrawForm();
  {
    auto* F = CreateForm<TBenchForm>(uint8_t(0));
    for (int32_t I = 0; I < 10; ++I)
      F->Images.push_back(SysImageFromBitmap(PatternBitmap(512, 512, PixelFormatA8R8G8B8).Detach(), true, u"bench"));
    for (int32_t K = 0; K < 2; ++K) {
      DrawTransformInit(F->Scaled[K]);
      DrawTransformSetAxes(F->Scaled[K], {K ? 0.75f : 1.5f, 0}, {0, K ? 0.75f : 1.5f});
    }
    F->SetBorderStyle(0);
    F->SetBoundsRect({0, 0, BenchW, BenchH});
    F->SetVisible(true);
    for (int I = 0; I < 5; ++I) PlatformApplication()->ProcessMessages();
    for (auto _ : State) F->Invalidate({});
    for (auto& T : F->Scaled) DrawTransformDone(T);
    F->Free();
  }
  FinalizeBackendDrawForm();
  FinalizeForms();
  PlatformApplication()->Finalize();
  FinalizeApplication();
  FinalizeHookManager();
  FinalizePlatform();
}
BENCHMARK(BM_DrawFormFullRepaint)->Unit(benchmark::kMillisecond);

}  // namespace drawerbench_impl
}  // namespace
