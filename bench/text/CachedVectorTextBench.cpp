// Glyph look-ups through a cached vector text: 5,000 glyphs under 20 font keys, each asked
// for its metrics (GetGlyphInfo) and outline (GetGlyphOutline) as a render does. The cache
// scans its fonts and glyphs in order; the reference finds the same (key, index) pairs in a
// hash map and copies the same metrics and points, showing what an index would save ("ratio").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/support/RunAgainst.h"
#include "foundation/Locks.h"
#include "text/CachedVectorText.h"
#include "text/GlyphCache.h"
#include "text/Text.h"

namespace cachedtextbench {

constexpr int32_t kFonts = 20;
constexpr int32_t kGlyphsPerFont = 250;
constexpr int32_t kLines = 50;
constexpr int32_t kGlyphsPerLine = 100;

std::u16string BenchFontKey(int32_t F) {
  return u"Font" + std::u16string(1, static_cast<char16_t>(u'A' + F)) + u":";
}

// Fills the glyph cache: every font holds indexes 0..249, each a square outline.
void FillBenchCache() {
  GlyphFontCache->SetOwner(u"");
  GlyphFontCache->Clear();
  TEnterGuard Guard(*GlyphCacheLock);
  for (int32_t F = 0; F < kFonts; ++F) {
    TRef<TGlyphCache> Font = MakeRef<TGlyphCache>();
    Font->Key = BenchFontKey(F);
    GlyphFontCache->Add(Font.Get());
    for (int32_t I = 0; I < kGlyphsPerFont; ++I) {
      TGlyphInfo Info;
      Info.GlyphID = {Font->Key, static_cast<uint16_t>(I), 72};
      Info.LeftBearing = 2;
      Info.BlackWidth = 30 + I % 7;
      Info.RightBearing = 3;
      Info.Advance = Info.LeftBearing + Info.BlackWidth + Info.RightBearing;
      Info.Ascent = 66;
      Info.Descent = 16;
      Info.Height = 82;
      TPath Path;
      PathAddRect(Path, 2, -50, static_cast<float>(Info.BlackWidth), 50);
      int32_t Pos = -1;
      Font->AddGlyph(Info, Path, Pos);
    }
  }
}

struct TPairHash {
  size_t operator()(const std::pair<std::u16string, uint16_t>& P) const {
    return std::hash<std::u16string>()(P.first) * 31 + P.second;
  }
};

void BM_CachedGlyphLookupsAgainstHashMap(benchmark::State& State) {
  InitializeText();
  FillBenchCache();
  // A text of 5,000 glyph pointers spread over every font and index, in a scattered order.
  TRef<TCachedVectorText> Text = MakeRef<TCachedVectorText>(kLines);
  Text->Metrics = {66, 16, -10, 5, 25, 5};
  uint32_t Seed = 12345;
  std::vector<std::pair<std::u16string, uint16_t>> Pairs;
  for (int32_t L = 0; L < kLines; ++L)
    for (int32_t G = 0; G < kGlyphsPerLine; ++G) {
      Seed = Seed * 1664525u + 1013904223u;
      const auto F = static_cast<int32_t>((Seed >> 8) % kFonts);
      const auto Index = static_cast<uint16_t>((Seed >> 16) % kGlyphsPerFont);
      Text->Lines[static_cast<size_t>(L)]->AddGlyph(BenchFontKey(F), Index, G * 40, 72);
      Pairs.emplace_back(BenchFontKey(F), Index);
    }
  std::unordered_map<std::pair<std::u16string, uint16_t>, TGlyphData*, TPairHash> Map;
  for (const TRef<TGlyphCache>& Font : GlyphFontCache->Fonts)
    for (const TRef<TGlyphData>& G : Font->Glyphs) Map[{Font->Key, G->Info.GlyphID.Index}] = G.Get();

  TPath Path;
  TVectorGlyphInfo Info;
  int64_t Sum = 0;
  RunAgainst(
      State, [] {},
      [&] {
        for (int32_t L = 0; L < kLines; ++L)
          for (int32_t G = 0; G < kGlyphsPerLine; ++G) {
            Text->GetGlyphInfo(Info, L, G);
            Text->GetGlyphOutline(Path, L, G);
            Sum += Info.Advance + Path.Count;
          }
      },
      [&] {
        for (const auto& P : Pairs) {
          const TGlyphData* D = Map.find(P)->second;
          Info.Advance = D->Info.Advance;
          Info.BlackWidth = D->Info.BlackWidth;
          const int32_t Count = D->Path.Count;
          if (Path.Items.size() < static_cast<size_t>(Count)) Path.Items.resize(static_cast<size_t>(Count));
          std::copy_n(D->Path.Items.begin(), Count, Path.Items.begin());
          Path.Count = Count;
          Sum += Info.Advance + Path.Count;
        }
      });
  benchmark::DoNotOptimize(Sum);
  Text.Reset();
  GlyphFontCache->Clear();
}
BENCHMARK(BM_CachedGlyphLookupsAgainstHashMap)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace cachedtextbench
