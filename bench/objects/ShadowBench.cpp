// A shadow of a 1920 x 1080 picture with 20-pixel margins made by the shadow generator
// (source fetched, viewed, halved into the working bitmap, placed inside the margins, then
// blurred), against the shadow producer alone blurring the same reduced working image
// ("ratio": what the generator's own steps add).
#include <benchmark/benchmark.h>

#include "bench/support/RunAgainst.h"
#include "foundation/FileStream.h"
#include "imaging/Imaging.h"
#include "imaging/PixelFormat.h"
#include "imaging/SysBitmap.h"
#include "objects/Objects.h"
#include "objects/ShadowGenerator.h"
#include "show/FileAccessor.h"
#include "show/Show.h"

namespace {
namespace shadowbench {

TRef<TImage>& Picture() {
  static TRef<TImage> P;
  return P;
}

TRef<TImage> Serve(void*, TFileSource*, const std::u16string& Name) {
  return Name == u"picture.png" ? Picture() : nullptr;
}

void BM_ShadowOfFullHDImage_vs_ProducerAlone(benchmark::State& State) {
  static const bool Done = [] {
    InitializeFileStreams();
    InitializeImaging();
    InitializeShow();
    InitializeObjects();
    return true;
  }();
  (void)Done;
  // An opaque ellipse on a transparent ground.
  TRef<TSysBitmap> B = CreateSysBitmap(1920, 1080, PixelFormatA8R8G8B8);
  for (int32_t Y = 0; Y < 1080; ++Y)
    for (int32_t X = 0; X < 1920; ++X) {
      const double Dx = (X - 960) / 900.0, Dy = (Y - 540) / 500.0;
      B->Line32(Y)[X] = {200, 200, 200, static_cast<uint8_t>(Dx * Dx + Dy * Dy < 1 ? 255 : 0)};
    }
  Picture() = ImageFromBitmapHook(B.Detach(), true, u"picture.png");
  TRef<TFileAccessor> Accessor = MakeRef<TFileAccessor>(MakeRef<TRealFileSource>().Get());
  TRef<TCallbackHandle> Handle = Accessor->Source()->AddImageCallback(TImageCallbackMethod(Serve, nullptr));

  TShadowParams P;
  P.Rect = {0, 0, 1920, 1080};
  P.MarginX = P.MarginY = 20;
  P.SourceName = u"picture.png";
  P.Size = 16;
  TRef<TShadowGenerator> Generator = MakeRef<TShadowGenerator>(TResampleProgress());
  // The reference's input: the working image the generator blurs (980 x 560 at factor 2).
  TRef<TShadowGenerator> Stopped = MakeRef<TShadowGenerator>(
      TResampleProgress([](void*, TRefObject*, bool& Stop) { Stop = true; }, nullptr));
  TRef<TImage> Work = Stopped->MakeShadow(P, Accessor.Get());
  TRef<TShadowProducer> Producer = MakeRef<TShadowProducer>(TResampleProgress());
  Producer->SetBlur(8);
  Producer->SetColor(0xFFFFFFFFu);
  Producer->GetCurves().SetPreset(0);

  RunAgainst(
      State, [] {}, [&] { benchmark::DoNotOptimize(Generator->MakeShadow(P, Accessor.Get())); },
      [&] { benchmark::DoNotOptimize(Producer->MakeShadow(*Work)); });
  Picture() = nullptr;
}
BENCHMARK(BM_ShadowOfFullHDImage_vs_ProducerAlone)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace shadowbench
}  // namespace
