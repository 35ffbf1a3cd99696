// Any bytes as a text animation's parameter text: the transformer reads it, schedules a few
// glyphs on lines and words the first bytes choose, and is set to times across its range.
// Nothing may crash, hang or allocate beyond the bounds on groups and split levels, and every
// glyph's record stays a number.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "foundation/ByteString.h"
#include "text/TextTransformer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 2 || Size > (1 << 16)) return 0;
  // Byte 0: glyph count (0 .. 15) and a duration scale; byte 1: where lines and words break.
  const int32_t Glyphs = Data[0] & 15;
  const double Scale = (Data[0] >> 4) / 4.0;
  const uint8_t Breaks = Data[1];
  const TByteString Text = TByteString::FromBuffer(Data + 2, static_cast<int32_t>(Size - 2));
  TRef<TTextTransformer> T = CreateTextTransformer(Text, Scale);
  int32_t Line = 0;
  int32_t Word = 0;
  for (int32_t I = 0; I < Glyphs; ++I) {
    T->AddGlyph({static_cast<float>(8 + I), 16}, {I * 9, Line * 18}, Line, Word);
    const int Bit = (Breaks >> (I % 8)) & 1;
    Word += Bit + (I % 5 == 4 ? 1 : 0);  // empty words too
    Line += Bit && I % 3 == 0 ? 1 : 0;
  }
  T->Prepare();
  for (float Time : {-1.0f, 0.0f, 0.01f, 0.2f, 0.5f, 0.5f, 0.71f, 0.9f, 1.0f, 2.0f}) {
    T->SetTime(Time);
    for (int32_t I = 0; I < T->GlyphCount(); ++I)
      if (std::isnan(T->DrawParams(I).Opacity) || std::isnan(T->DrawParams(I).Position.X)) std::abort();
  }
  T->SetTimeRange(3, 7);
  T->SetTime(5);
  return 0;
}
