// Any bytes as a glyph-cache stream of a show. Reading either refuses with the stream's read
// error or gives glyphs whose counts the stream could hold and whose points are finite and of
// a kind the rasterizer knows.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "foundation/MemoryStream.h"
#include "foundation/Stream.h"
#include "text/GlyphCache.h"
#include "text/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Initialized = (InitializeText(), true);
  (void)Initialized;
  TRef<TMemoryStream> Stream = MakeRef<TMemoryStream>(std::vector<uint8_t>(Data, Data + Size));
  TRef<TGlyphCache> Cache = MakeRef<TGlyphCache>();
  try {
    Cache->LoadFromStream(Stream.Get());
  } catch (const EStreamReadError&) {
    if (!Cache->Glyphs.empty()) std::abort();
    return 0;
  }
  if (Cache->Glyphs.size() * 30 > Size) std::abort();
  for (const auto& G : Cache->Glyphs) {
    if (!std::isfinite(G->Info.GlyphID.Size) || G->Path.Count < 0 ||
        static_cast<size_t>(G->Path.Count) > G->Path.Items.size())
      std::abort();
    for (int32_t P = 0; P < G->Path.Count; ++P) {
      const TPathItem& Item = G->Path.Items[static_cast<size_t>(P)];
      const bool Known = Item.Kind == 0 || Item.Kind == 1 || Item.Kind == 2 || Item.Kind == 3 || Item.Kind == 9;
      if (!Known || !std::isfinite(Item.X) || !std::isfinite(Item.Y)) std::abort();
    }
  }
  return 0;
}
