// Any bytes as a button theme text: loaded over the defaults, one state rendered (0 to 2 or a
// number outside them, by the length of the input: a render paints half a million pixels) and
// the nine-part margins of each asked for. Besides
// crashes and undefined behaviour it catches renders that are not the theme image's size.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/ByteString.h"
#include "foundation/FileStream.h"
#include "imaging/Imaging.h"
#include "objects/ButtonTheme.h"
#include "objects/Objects.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Initialized = [] {
    InitializeFileStreams();
    InitializeImaging();
    InitializeObjects();
    return true;
  }();
  (void)Initialized;
  if (Size > 65536) return 0;
  const TByteString Text = TByteString::FromBuffer(Data, static_cast<int32_t>(Size));
  auto G = MakeRef<TButtonGenerator>();
  G->LoadTheme(Text.ToUnicode());
  const int32_t States[4] = {0, 1, 2, 5};
  TRef<TImage> Image = G->Render(States[Size % 4]);
  if (!Image || Image->Params().Size.X != ThemeImageWidth + 2 || Image->Params().Size.Y != ThemeImageHeight + 2)
    std::abort();
  for (int32_t State : States) {
    const TRect M = G->GetStateMargins(State);
    if (M.Left != M.Top) std::abort();
  }
  return 0;
}
