// Any bytes (UTF-8) as a "PresetedMask:" image name: parsed, written back and parsed again
// (the second name must equal the first), and the mask generated. Sizes are brought within
// 256 x 256 before generating so that each input runs quickly (the size limit itself is a
// unit test); everything else reaches the formulas as a show writes it. Catches crashes,
// NaN and overflow conversions, leaks and undefined behaviour.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/FileStream.h"
#include "foundation/TextConv.h"
#include "imaging/Imaging.h"
#include "objects/MaskGenerator.h"
#include "objects/MaskParams.h"
#include "objects/Objects.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Initialized = [] {
    InitializeFileStreams();
    InitializeImaging();
    InitializeObjects();
    return true;
  }();
  (void)Initialized;
  if (Size > 4096) return 0;
  const std::u16string Name =
      std::u16string(MaskNamePrefix) + FromUtf8(std::string_view(reinterpret_cast<const char*>(Data), Size));
  TMaskParams P = ParseMaskName(Name);
  const std::u16string Written = MaskImageName(P);
  if (MaskImageName(ParseMaskName(Written)) != Written) std::abort();
  if (P.Kind > 4) std::abort();

  // Sizes beyond the limit must be refused without allocating.
  if (P.Width > 256 || P.Height > 256) {
    TMaskParams Big = P;
    Big.Width = std::max(Big.Width, 1 << 20);
    Big.Height = std::max(Big.Height, 1 << 20);
    if (MakeRef<TMaskGenerator>(TResampleProgress())->Generate(Big)) std::abort();
  }
  P.Width = P.Width < 1 ? P.Width : std::min(P.Width, 256);
  P.Height = P.Height < 1 ? P.Height : std::min(P.Height, 256);
  TRef<TImage> Image = MakeRef<TMaskGenerator>(TResampleProgress())->Generate(P);
  if ((P.Width >= 1 && P.Height >= 1) != static_cast<bool>(Image)) std::abort();
  return 0;
}
