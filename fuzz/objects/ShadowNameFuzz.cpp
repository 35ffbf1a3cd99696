// Any bytes (UTF-8) as a "Shadow: " image name: parsed, written back and parsed again (the
// second name must equal the first), and the shadow made with a generator whose source is a
// small picture any other name stands for, so every path of the working bitmap (sources with
// margins, views, halving, ramps, rectangles) runs with the sizes, blur and mip level a show
// could write. Catches crashes, unbounded allocations, leaks and undefined behaviour.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/FileStream.h"
#include "foundation/TextConv.h"
#include "imaging/Imaging.h"
#include "imaging/PixelFormat.h"
#include "imaging/SysBitmap.h"
#include "objects/Objects.h"
#include "objects/ShadowGenerator.h"
#include "objects/ShadowParams.h"
#include "show/FileAccessor.h"
#include "show/Show.h"

namespace {
namespace shadownamefuzz {

// A 64 x 40 picture: an opaque disc on a transparent ground, standing for every source name.
TRef<TImage> Picture(void*, TFileSource*, const std::u16string& Name) {
  if (Name.starts_with(ShadowNamePrefix)) return nullptr;
  TRef<TSysBitmap> B = CreateSysBitmap(64, 40, PixelFormatA8R8G8B8);
  for (int32_t Y = 0; Y < 40; ++Y)
    for (int32_t X = 0; X < 64; ++X)
      B->Line32(Y)[X] = {255, 255, 255, static_cast<uint8_t>((X - 32) * (X - 32) + (Y - 20) * (Y - 20) < 300 ? 255 : 0)};
  return ImageFromBitmapHook(B.Detach(), true, Name);
}

}  // namespace shadownamefuzz
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Initialized = [] {
    InitializeFileStreams();
    InitializeImaging();
    InitializeShow();
    InitializeObjects();
    return true;
  }();
  (void)Initialized;
  if (Size > 4096) return 0;
  const std::u16string Name =
      std::u16string(ShadowNamePrefix) + FromUtf8(std::string_view(reinterpret_cast<const char*>(Data), Size));
  TShadowParams P = ParseShadowName(Name);
  const std::u16string Written = ShadowImageName(P);
  TShadowParams Again = ParseShadowName(Written);
  if (ShadowImageName(Again) != Written) std::abort();

  TRef<TFileAccessor> Accessor = MakeRef<TFileAccessor>(MakeRef<TRealFileSource>().Get());
  TRef<TCallbackHandle> Handle =
      Accessor->Source()->AddImageCallback(TImageCallbackMethod(shadownamefuzz::Picture, nullptr));
  TRef<TShadowGenerator> Generator = MakeRef<TShadowGenerator>(TResampleProgress());
  TRef<TImage> Shadow = Generator->MakeShadow(P, Accessor.Get());
  if (Shadow && (Shadow->Params().Size.X < 1 || Shadow->Params().Size.Y < 1)) std::abort();
  return 0;
}
