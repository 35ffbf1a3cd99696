// The readers of colours and parameters in style and navigation-bar texts on arbitrary text:
// colour texts, integer pairs, float triples and quadruples, font styles, sized texts and
// frame-duration lists. They must never crash, overflow or allocate beyond what the text
// asks for.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/IniFile.h"
#include "foundation/UTF8.h"
#include "imaging/Colors.h"
#include "imaging/CustomNavBar.h"
#include "imaging/ImageAnimationParams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1 || Size > 4096) return 0;
  const auto N = static_cast<int32_t>(Size) - 1;
  const TByteString Bytes = TByteString::FromBuffer(Data + 1, N);
  (void)ByteStrToARGBDef(Bytes, 0x12345678);

  auto Item = MakeRef<TIniItem>(TByteString::FromString("Key"), Bytes);
  (void)ParseIntPair(Item.Get(), {3, 4});
  (void)ParseFloat3(Item.Get(), {});
  (void)ParseFloat4(Item.Get(), {});
  (void)ParseColorValue(Item.Get(), 0xFF000000u);
  (void)ParseColorBytes(Item.Get(), {});
  (void)ParseFontStyleBits(Item.Get());

  int32_t W = -1, H = -1;
  std::u16string Rest;
  ParseSizedText(UTF8BufToWideReplace(Data + 1, N, 0, N), W, H, Rest);

  // The frame count comes from the first byte: what a sprite sheet's parameters give.
  TImageAnimationParams Params;
  Params.Count = Data[0];
  ParseFrameDurations(Bytes, Params);
  if (Params.Durations.size() != static_cast<size_t>(Params.Count)) __builtin_trap();
  return 0;
}
