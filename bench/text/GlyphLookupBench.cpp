// Glyph look-ups of a cached vector text: 5,000 glyphs under 20 font keys (250 glyphs each),
// one line pointing at every one of them in a shuffled order. GetGlyphInfo and
// GetGlyphOutline find each glyph by scanning the font list and then the font's glyphs in
// order; the reference finds the same (key, index) pairs in one hash map and does the same
// copying, so "ratio" shows what the scans cost against an index.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bench/support/RunAgainst.h"
#include "foundation/TextConv.h"
#include "text/CachedVectorText.h"
#include "text/GlyphCache.h"
#include "text/Text.h"

namespace glyphlookupbench {

constexpr int32_t kFonts = 20;
constexpr int32_t kGlyphsPerFont = 250;
constexpr float kCachedSize = 72;

// The key views the font's own key, which lives as long as the cache: finding a pair copies
// nothing.
struct TLookupKey {
  std::u16string_view Key;
  uint16_t Index;
  bool operator==(const TLookupKey&) const = default;
};

struct TLookupKeyHash {
  size_t operator()(const TLookupKey& K) const noexcept {
    return std::hash<std::u16string_view>()(K.Key) * 31 + K.Index;
  }
};

using TLookupMap = std::unordered_map<TLookupKey, TGlyphData*, TLookupKeyHash>;

// The glyph cache filled with squares, the text pointing at each glyph once at 36 points, and
// the hash map of the same glyphs.
struct TLookupFixture {
  TRef<TCachedVectorText> Text = MakeRef<TCachedVectorText>(1);
  TLookupMap Map;
  std::vector<const TGlyphPointer*> Pointers;

  TLookupFixture() {
    static const bool Started = (InitializeText(), true);
    (void)Started;
    GlyphFontCache->Clear();
    std::vector<TLookupKey> Order;
    for (int32_t F = 0; F < kFonts; ++F) {
      TRef<TGlyphCache> Font = MakeRef<TGlyphCache>();
      Font->Key = u"Bench Face " + FromUtf8(std::to_string(F)) + u":";
      GlyphFontCache->Add(Font.Get());
      for (int32_t G = 0; G < kGlyphsPerFont; ++G) {
        TGlyphInfo Info;
        const auto Index = static_cast<uint16_t>(3 + G * 7);
        Info.GlyphID = {Font->Key, Index, kCachedSize};
        Info.LeftBearing = 2;
        Info.BlackWidth = 30;
        Info.RightBearing = 3;
        Info.Advance = 35;
        Info.Ascent = 60;
        Info.Descent = 15;
        Info.Height = 75;
        TPath Path;
        PathAddRect(Path, 2, -50, 30, 50);
        int32_t Pos = -1;
        TGlyphData* Data = Font->AddGlyph(Info, Path, Pos);
        Map.emplace(TLookupKey{Font->Key, Index}, Data);
        Order.push_back({Font->Key, Index});
      }
    }
    std::shuffle(Order.begin(), Order.end(), std::mt19937(55));
    TGlyphLine* Line = Text->GetLine(0);
    int32_t X = 0;
    for (const TLookupKey& K : Order) {
      Pointers.push_back(Line->AddGlyph(std::u16string(K.Key), K.Index, X, kCachedSize / 2));
      X += 18;
    }
  }
  ~TLookupFixture() { GlyphFontCache->Clear(); }

  TGlyphData* Lookup(const TGlyphPointer* P) const {
    const auto It = Map.find({P->Key, P->Index});
    return It == Map.end() ? nullptr : It->second;
  }
};

void BM_CachedGlyphInfo(benchmark::State& State) {
  TLookupFixture Fix;
  const auto N = static_cast<int32_t>(Fix.Pointers.size());
  RunAgainst(
      State, [] {},
      [&] {
        TVectorGlyphInfo Info;
        for (int32_t G = 0; G < N; ++G) {
          Fix.Text->GetGlyphInfo(Info, 0, G);
          benchmark::DoNotOptimize(Info);
        }
      },
      [&] {
        TVectorGlyphInfo Info;
        for (int32_t G = 0; G < N; ++G) {
          const TGlyphPointer* P = Fix.Pointers[static_cast<size_t>(G)];
          TEnterGuard Guard(*GlyphCacheLock);
          Info.X = P->X;
          if (const TGlyphData* D = Fix.Lookup(P)) {
            Info.LeftBearing = D->Info.LeftBearing;
            Info.BlackWidth = D->Info.BlackWidth;
            Info.RightBearing = D->Info.RightBearing;
            Info.Advance = D->Info.Advance;
            Info.Ascent = D->Info.Ascent;
            Info.Descent = D->Info.Descent;
            Info.Height = D->Info.Height;
          }
          benchmark::DoNotOptimize(Info);
        }
      });
  State.counters["glyphs"] = N;
}
BENCHMARK(BM_CachedGlyphInfo)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_CachedGlyphOutline(benchmark::State& State) {
  TLookupFixture Fix;
  const auto N = static_cast<int32_t>(Fix.Pointers.size());
  TPath Path;
  RunAgainst(
      State, [] {},
      [&] {
        for (int32_t G = 0; G < N; ++G) {
          Fix.Text->GetGlyphOutline(Path, 0, G);
          benchmark::DoNotOptimize(Path.Items.data());
        }
      },
      [&] {
        for (int32_t G = 0; G < N; ++G) {
          const TGlyphPointer* P = Fix.Pointers[static_cast<size_t>(G)];
          TEnterGuard Guard(*GlyphCacheLock);
          const TGlyphData* D = Fix.Lookup(P);
          if (!D) {
            Path.Count = 0;
            continue;
          }
          const float R = P->Size / D->Info.GlyphID.Size;
          const int32_t Count = D->Path.Count;
          if (Path.Items.size() < static_cast<size_t>(Count)) Path.Items.resize(static_cast<size_t>(Count));
          for (int32_t I = 0; I < Count; ++I) {
            const TPathItem& From = D->Path.Items[static_cast<size_t>(I)];
            Path.Items[static_cast<size_t>(I)] = {From.X * R, From.Y * R, From.Kind};
          }
          Path.Count = Count;
          benchmark::DoNotOptimize(Path.Items.data());
        }
      });
  State.counters["glyphs"] = N;
}
BENCHMARK(BM_CachedGlyphOutline)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace glyphlookupbench
