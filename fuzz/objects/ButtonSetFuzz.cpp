// Any bytes as a button set's "btn.ini": read, then each state produced at a few widths, as a
// button set and as a theme (nine-patch scaling), with and without a colour shift. The part
// loader answers an image of exactly the set's normal size when that size is small, a wrong
// size or nothing otherwise, so the composition runs over every rectangle the text can name.
// Besides crashes and undefined behaviour (a copy outside either bitmap among them) it catches
// results of another size than asked and requests that hang.
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>

#include "foundation/FileStream.h"
#include "foundation/StringStream.h"
#include "imaging/DirectBitmap.h"
#include "imaging/Imaging.h"
#include "imaging/SysImage.h"
#include "imaging/loaders/DecodeLimits.h"
#include "objects/ButtonBitmaps.h"
#include "objects/ButtonProducer.h"
#include "objects/Objects.h"

namespace {
namespace buttonsetfuzz {

struct TFuzzParts {
  TButtonProducer* Producer = nullptr;
  TRef<TImage> Load(const std::u16string& Name) {
    if (!Name.empty() && Name[0] == u'x') return nullptr;
    int32_t W = Producer->Ini.NormalWidth, H = Producer->Ini.NormalHeight;
    if (W < 1 || H < 1 || W > 300 || H > 100) W = H = 7;
    if (!Name.empty() && Name[0] == u'w') ++W;
    auto B = MakeRef<TDirectBitmap>(W, H, PixelFormatA8R8G8B8);
    for (int32_t Y = 0; Y < H; ++Y)
      for (int32_t X = 0; X < W; ++X)
        B->Rows32()[Y][X] = {static_cast<uint8_t>(X), static_cast<uint8_t>(Y), static_cast<uint8_t>(X ^ Y),
                             static_cast<uint8_t>(255 - X)};
    return SysImageFromBitmap(B.Detach(), true, Name);
  }
};

}  // namespace buttonsetfuzz
}  // namespace

using namespace buttonsetfuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Initialized = [] {
    InitializeFileStreams();
    InitializeImaging();
    InitializeObjects();
    return true;
  }();
  (void)Initialized;
  if (Size > 65536) return 0;
  auto Stream = MakeRef<TStringStream>(std::string(reinterpret_cast<const char*>(Data), Size));
  auto P = MakeRef<TButtonProducer>();
  TFuzzParts Parts{P.Get()};
  P->LoadImage = MakeMethod<&TFuzzParts::Load>(&Parts);
  P->LoadFromIni(Stream.Get(), u"fuzzset");
  for (int32_t State : {0, 1, 2})
    for (int32_t Width : {1, 23, 301})
      for (bool IsTheme : {false, true}) {
        TRef<TImage> Image = P->Produce(State, IsTheme, Width, IsTheme ? 90 : 0, 0, 0);
        if (!Image) {
          // Only a size no bitmap may have is refused.
          if (DecodeSizeAllowed(Width, P->Ini.NormalHeight)) std::abort();
          continue;
        }
        if (Image->Params().FileName.starts_with(u"Button: ") &&
            (Image->Params().Size.X != Width || Image->Params().Size.Y != P->Ini.NormalHeight))
          std::abort();
      }
  // Each input starts from an empty part cache.
  std::lock_guard Guard(ButtonBitmapsLock());
  ButtonBitmaps()->ClearImages();
  return 0;
}
