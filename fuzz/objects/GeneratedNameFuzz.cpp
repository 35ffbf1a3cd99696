// Any bytes (UTF-8) as an image name asked of a show's slide host: the resolver picks its
// generator by the prefix and makes the image from the fields the name carries (button
// themes and a loaded theme producer, shadows, text keys, masks of a picture or of nested
// names, preset masks, effect buffers and resources at a small view, sized-text cards). Every
// other name stands for a small picture. Inputs with a number of four digits or more are
// skipped so that each input runs quickly (the size limits are unit tests). Catches crashes,
// unbounded nesting, leaks and undefined behaviour.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/FileStream.h"
#include "foundation/TextConv.h"
#include "imaging/Imaging.h"
#include "imaging/PixelFormat.h"
#include "imaging/SysBitmap.h"
#include "objects/Objects.h"
#include "objects/VykSlideHost.h"
#include "show/FileAccessor.h"
#include "show/Show.h"

namespace {
namespace generatednamefuzz {

// A 24 x 16 picture of opaque colour bands for every name no generator makes.
TRef<TImage> Picture(void*, TFileSource*, const std::u16string& Name) {
  TRef<TSysBitmap> B = CreateSysBitmap(24, 16, PixelFormatA8R8G8B8);
  for (int32_t Y = 0; Y < 16; ++Y)
    for (int32_t X = 0; X < 24; ++X)
      B->Line32(Y)[X] = {static_cast<uint8_t>(X * 10), static_cast<uint8_t>(Y * 15), 90, 255};
  return ImageFromBitmapHook(B.Detach(), true, Name);
}

TPoint ViewSize(void*) { return {48, 27}; }
TIniSection* NoSection(void*, const std::u16string&) { return nullptr; }
TRef<TImage> Resource(void*, uint8_t Index) { return Index % 2 ? Picture(nullptr, nullptr, u"resource") : nullptr; }

// Whether some run of digits in Bytes is four digits or longer.
bool HasLongNumber(const uint8_t* Data, size_t Size) {
  size_t Run = 0;
  for (size_t I = 0; I < Size; ++I) {
    Run = Data[I] >= '0' && Data[I] <= '9' ? Run + 1 : 0;
    if (Run >= 4) return true;
  }
  return false;
}

}  // namespace generatednamefuzz
}  // namespace

using namespace generatednamefuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // One show for every input, as a show's host serves all its names: a theme producer loaded
  // once, and after the host's resolver a callback that makes every other name a picture.
  static TVykSlideHost* const Host = [] {
    InitializeFileStreams();
    InitializeImaging();
    InitializeShow();
    InitializeObjects();
    TFileAccessor* Accessor = MakeRef<TFileAccessor>(MakeRef<TRealFileSource>().Get()).Detach();
    TVykSlideHost* H = MakeRef<TVykSlideHost>(Accessor, true, u"Buttons\\", TGetViewSizeMethod(&ViewSize, nullptr),
                                              TFindSectionMethod(&NoSection, nullptr),
                                              TGetEffectResourceMethod(&Resource, nullptr))
                           .Detach();
    Accessor->Source()->AddImageCallback(TImageCallbackMethod(&Picture, nullptr)).Detach();
    H->GetButtonProducer(u"CustomBtn:{}")->LoadTheme(u"{}", Accessor);
    Accessor->Free();
    return H;
  }();
  if (Size > 4096 || HasLongNumber(Data, Size)) return 0;
  const std::u16string Name = FromUtf8(std::string_view(reinterpret_cast<const char*>(Data), Size));

  TRef<TImage> Image = Host->ResolveImageName(Name);
  if (Image) {
    if (Image->Params().Size.X < 1 || Image->Params().Size.Y < 1) std::abort();
    Image->GetBitmap();
  }
  if (Image && !IsGeneratedImageName(Name)) std::abort();
  return 0;
}
