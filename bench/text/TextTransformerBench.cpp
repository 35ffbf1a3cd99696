// Setting the time of an animated 2,000-glyph text (40 lines of ten five-glyph words, style
// "ZoomRotate", line and word rules, in and out phases): one SetTime call per iteration, the
// time walking through the whole range so that glyphs appear, move and leave. The reference
// writes 2,000 neutral glyph records, the least a call has to do ("ratio").
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/RunAgainst.h"
#include "foundation/ByteString.h"
#include "text/TextTransformer.h"

namespace texttransformerbench {

constexpr int32_t kLines = 40;
constexpr int32_t kWordsPerLine = 10;
constexpr int32_t kGlyphsPerWord = 5;

TRef<TTextTransformer> MakeBenchText() {
  TRef<TTextTransformer> T = CreateTextTransformer(
      TByteString::FromString("{mod:3,in:{ord:6,dur:40,glstl:\"ZoomRotate\",wd:{g1:{dir:0,time:300}},"
                              "ln:{g1:{dir:2,time:200}}},out:{effstl:\".eq\",dur:30}}"),
      1);
  int32_t Word = 0;
  for (int32_t Line = 0; Line < kLines; ++Line) {
    for (int32_t W = 0; W < kWordsPerLine; ++W, ++Word)
      for (int32_t G = 0; G < kGlyphsPerWord; ++G)
        T->AddGlyph({11, 24}, {(W * (kGlyphsPerWord + 1) + G) * 12, Line * 28}, Line, Word);
    ++Word;  // the line break
  }
  T->Prepare();
  return T;
}

void BM_TextTransformerSetTime(benchmark::State& State) {
  TRef<TTextTransformer> T = MakeBenchText();
  const int32_t N = T->GlyphCount();
  std::vector<TGlyphDrawParams> Plain(static_cast<size_t>(N));
  std::vector<TPoint> Places(static_cast<size_t>(N));
  for (int32_t I = 0; I < N; ++I) Places[static_cast<size_t>(I)] = T->Glyph(I)->Pos;
  int32_t Step = 0;
  RunAgainst(
      State, [] {},
      [&] {
        Step = (Step + 1) % 1000;
        T->SetTime(static_cast<float>(Step) / 1000);
        benchmark::DoNotOptimize(T->DrawParams(N - 1));
      },
      [&] {
        for (int32_t I = 0; I < N; ++I)
          Plain[static_cast<size_t>(I)] = NeutralGlyphParams(1, Places[static_cast<size_t>(I)]);
        benchmark::DoNotOptimize(Plain.data());
        benchmark::ClobberMemory();
      });
  State.counters["glyphs"] = N;
}
BENCHMARK(BM_TextTransformerSetTime)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace texttransformerbench
