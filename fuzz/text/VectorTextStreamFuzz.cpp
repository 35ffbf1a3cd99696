// Any bytes as a vector-text stream of a show. Reading either refuses with the stream's read
// error, leaving the caller's text alone, or gives a text whose lines and glyphs the stream
// could hold and whose sizes and metrics are finite.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "foundation/MemoryStream.h"
#include "foundation/Stream.h"
#include "text/CachedVectorText.h"
#include "text/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Initialized = (InitializeText(), true);
  (void)Initialized;
  TRef<TMemoryStream> Stream = MakeRef<TMemoryStream>(std::vector<uint8_t>(Data, Data + Size));
  TRef<TCachedVectorText> Text;
  size_t Keys = 0;
  try {
    ReadCachedVectorText(Text, Stream.Get(), [&Keys](const std::u16string& Key) { Keys += Key.size(); });
  } catch (const EStreamReadError&) {
    if (Text) std::abort();
    return 0;
  }
  if (!Text || Text->LineCount < 0 || static_cast<size_t>(Text->LineCount) != Text->Lines.size()) std::abort();
  const TVectorFontMetrics& M = Text->Metrics;
  if (!std::isfinite(M.UnderlinePos) || !std::isfinite(M.UnderlineSize) || !std::isfinite(M.StrikeOutPos) ||
      !std::isfinite(M.StrikeOutSize))
    std::abort();
  size_t Glyphs = 0;
  for (int32_t L = 0; L < Text->LineCount; ++L) {
    const TGlyphLine* Line = Text->GetLine(L);
    Glyphs += Line->Glyphs.size();
    for (const TRef<TGlyphPointer>& P : Line->Glyphs)
      if (!std::isfinite(P->Size)) std::abort();
    TLineMetrics Metrics;
    Text->GetLineMetrics(L, Metrics);
  }
  if (28 + Text->Lines.size() * 4 + Glyphs * 14 + Keys * 2 > Size) std::abort();
  return 0;
}
