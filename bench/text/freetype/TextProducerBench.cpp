// The text producer on a ten-line, 72-point text at scale 1 — the whole-text render and the
// glyph split — against a bare FreeType program that loads the same glyph ids and rasterizes
// their outlines (FT_Outline_Render) at the same pen positions into one coverage buffer.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/RunAgainst.h"
#include "foundation/StringList.h"
#include "imaging/Imaging.h"
#include "text/Text.h"
#include "text/TextProducer.h"
#include "text/TxtBmpList.h"
#include "text/Vectorizer.h"
#include "text/freetype/FreeTypeFont.h"
#include "text/freetype/FreeTypeFontUtils.h"

namespace textproducerbench {

// Runs the module start-up once per process, since each benchmark builds its own TProducerBench.
// The exit handler finalizes the text modules in the reverse of their start order.
void StartProducer() {
  static bool Done = false;
  if (Done) return;
  Done = true;
  InitializeImaging();
  InitializeText();
  InitializeFreeTypeText();
  std::atexit([] {
    FinalizeFreeTypeText();
    FinalizeText();
  });
}

const char16_t* const TenLines[] = {
    u"The quick brown fox jumps over the lazy dog", u"Pack my box with five dozen liquor jugs",
    u"How vexingly quick daft zebras jump", u"Sphinx of black quartz, judge my vow",
    u"The five boxing wizards jump quickly", u"Jackdaws love my big sphinx of quartz",
    u"Bright vixens jump; dozy fowl quack", u"Quick zephyrs blow, vexing daft Jim",
    u"Waltz, bad nymph, for quick jigs vex", u"Glib jocks quiz nymph to vex dwarf"};

// One glyph for the reference: its id and where its pen lies on the canvas.
struct TPlacedGlyph {
  FT_UInt Index;
  int32_t PenX;
  int32_t Baseline;
};

// One coverage byte per pixel, W bytes to a row with no padding, top row first. Baseline changes
// with each glyph, because spans arrive with Y relative to the glyph's own baseline.
struct TCoverageBuffer {
  int32_t W = 0, H = 0, Baseline = 0;
  std::vector<uint8_t> A;
};

void BenchCoverageSpans(int Y, int Count, const FT_Span* Spans, void* User) {
  auto* C = static_cast<TCoverageBuffer*>(User);
  // FreeType's Y grows upward and rows grow downward: with Baseline 100, Y 0 lands in row 99 and Y
  // -1 in row 100.
  const int32_t Row = C->Baseline - 1 - Y;
  if (Row < 0 || Row >= C->H) return;
  uint8_t* P = C->A.data() + static_cast<size_t>(Row) * C->W;
  for (int I = 0; I < Count; ++I) {
    // Direct rendering has no target bitmap to clip to, so spans are cut to the row here. One
    // wholly outside gives X0 >= X1 and writes nothing.
    const int32_t X0 = std::max(0, static_cast<int32_t>(Spans[I].x));
    const int32_t X1 = std::min(C->W, Spans[I].x + static_cast<int32_t>(Spans[I].len));
    // Overlapping glyphs add up and stop at 255: 200 + 100 stores 255, where a plain byte sum
    // would wrap to 44.
    for (int32_t X = X0; X < X1; ++X) P[X] = static_cast<uint8_t>(std::min(255, P[X] + Spans[I].coverage));
  }
}

// The text, a producer over it, and the same glyphs opened bare.
struct TProducerBench {
  TRef<TVectorText> Text;
  TRef<TTextProducer> Producer;
  std::vector<TPlacedGlyph> Glyphs;
  int32_t W = 0, H = 0;
  FT_Library Lib = nullptr;
  FT_Face Face = nullptr;
  TCoverageBuffer Buffer;

  TProducerBench() {
    StartProducer();
    const TFontParams Font = MakeFontParams(u"Arial", 72, 0, BlackTextColor, WhiteTextColor, true);
    TRef<TStringList> Lines = MakeRef<TStringList>();
    for (const char16_t* L : TenLines) Lines->Add(L);
    Text = CreateVectorText(Font, *Lines);
    Producer = CreateTextProducer();
    Producer->SetVectorText(Text.Get(), false);
    const TFloatPoint Size = MeasureVectorText(Text.Get(), 1, 0);
    W = static_cast<int32_t>(Size.X);
    H = static_cast<int32_t>(Size.Y);
    // The producer's placement at scale 1: lines a font line apart below the margin, the
    // baseline the largest ascent down, pens the largest left overhang right.
    int32_t Top = Text->Metrics.Ascent, Left = 0;
    for (int32_t I = 0; I < Text->LineCount; ++I) {
      TLineMetrics M;
      Text->GetLineMetrics(I, M);
      Top = std::max(Top, M.Ascent);
      // Only a negative bearing widens the shift: -3 makes Left 3, while a positive one leaves it
      // alone.
      Left = std::max(Left, -M.LeftBearing);
    }
    TRef<TVectorizer> V = GetVectorizer();
    const int32_t LineHeight = Text->Metrics.Ascent + Text->Metrics.Descent;
    for (int32_t I = 0; I < Lines->GetCount(); ++I) {
      const std::u16string Line = Lines->Get(I);
      TRef<TTextElementEx> E = V->CreateTextElement(Font, Line, 1, static_cast<int32_t>(Line.size()));
      for (int32_t J = 0; J < E->GetGlyphCount(); ++J) {
        TGlyphInfo Info;
        E->GetGlyphInfo(J, Info);
        // The leading 1 is the margin. With LineHeight 110 and Top 87, the third line (I = 2) has
        // its baseline at 1 + 220 + 87 = 308.
        Glyphs.push_back({Info.GlyphID.Index, 1 + Left + Info.X, 1 + I * LineHeight + Top});
      }
    }
    TRef<TFreeTypeFont> F = CreateFontFromParams(Font);
    FT_Init_FreeType(&Lib);
    FT_New_Face(Lib, F->File.c_str(), F->FaceIndex, &Face);
    // 72 points at 96 dots per inch are 96 pixels; the width of 0 means the same as the height.
    FT_Set_Pixel_Sizes(Face, 0, 96);
    Buffer.W = W;
    Buffer.H = H;
  }
  ~TProducerBench() {
    // The face goes first, because closing the library also destroys the faces it still owns.
    FT_Done_Face(Face);
    FT_Done_FreeType(Lib);
  }
  // A copy would release the same FreeType handles twice.
  TProducerBench(const TProducerBench&) = delete;
  TProducerBench& operator=(const TProducerBench&) = delete;

  void Reference() {
    // Each pass starts from zero, or coverage would pile up from the last one. The size stays the
    // same, so later passes reuse the memory.
    Buffer.A.assign(static_cast<size_t>(W) * H, 0);
    for (const TPlacedGlyph& G : Glyphs) {
      // Loading refills the face's single glyph slot, so the shift below starts from an unmoved
      // outline every time. A glyph that fails to load is left out.
      if (FT_Load_Glyph(Face, G.Index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) continue;
      FT_Outline& Outline = Face->glyph->outline;
      // Outline units are 1/64 pixel, so a pen at 10 moves the outline by 640. The vertical place
      // is left to the span callback.
      FT_Outline_Translate(&Outline, G.PenX * 64, 0);
      // Must be set before the render call, which runs the callback that reads it.
      Buffer.Baseline = G.Baseline;
      FT_Raster_Params Params{};
      Params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT;
      Params.gray_spans = BenchCoverageSpans;
      Params.user = &Buffer;
      FT_Outline_Render(Lib, &Outline, &Params);
    }
    benchmark::DoNotOptimize(Buffer.A.data());
  }
};

void BM_WholeTextAgainstFreeType(benchmark::State& State) {
  TProducerBench B;
  RunAgainst(
      State, [] {},
      [&] {
        // The image reference is dropped at the end of the lambda, so its release belongs to the
        // measured work.
        TRef<TImage> Image = B.Producer->CreateBitmap(0xFFFFFFFF, 0x00FFFFFF, 1);
        benchmark::DoNotOptimize(Image.Get());
      },
      [&] { B.Reference(); });
  State.counters["pixels"] = static_cast<double>(B.W) * B.H;
}
BENCHMARK(BM_WholeTextAgainstFreeType)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_GlyphSplitAgainstFreeType(benchmark::State& State) {
  TProducerBench B;
  RunAgainst(
      State, [] {},
      [&] {
        TTxtBmpList List;
        B.Producer->CreateGlyphBitmaps(0xFFFFFFFF, 0x00FFFFFF, 1, false, false, {0, 0}, List);
        benchmark::DoNotOptimize(List.Count);
        // Clearing stays inside the measured body, and each run starts with a new list.
        TxtBmpListClear(List);
      },
      [&] { B.Reference(); });
}
BENCHMARK(BM_GlyphSplitAgainstFreeType)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace textproducerbench
