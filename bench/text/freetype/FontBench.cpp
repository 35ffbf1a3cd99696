// The font service against bare HarfBuzz + FreeType and fontconfig: measuring and rendering a
// 60-character Latin line at 12 and 48 points, and making a font that was used before.
#include <benchmark/benchmark.h>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/RunAgainst.h"
#include "foundation/TextConv.h"
#include "imaging/Imaging.h"
#include "text/Text.h"
#include "text/freetype/FreeTypeFont.h"
#include "text/freetype/FreeTypeFontUtils.h"

namespace fontbench {

const std::u16string Line = u"The quick brown fox jumps over the lazy dog while it rains 12";

void Start() {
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

TFontParams ArialAt(float Size) { return MakeFontParams(u"Arial", Size, 0, BlackTextColor, WhiteTextColor, true); }

// The bare reference: one face at the same pixel size, hb_shape, then FT_Render_Glyph per
// glyph blended into one buffer (Render) or the advances summed (measure).
struct TBare {
  FT_Library Lib = nullptr;
  FT_Face Face = nullptr;
  hb_font_t* Font = nullptr;
  explicit TBare(int32_t Px) {
    TRef<TFreeTypeFont> F = CreateFontForDPI(u"Arial", TextDPI, 1, 0);
    FT_Init_FreeType(&Lib);
    FT_New_Face(Lib, F->File.c_str(), F->FaceIndex, &Face);
    FT_Set_Pixel_Sizes(Face, 0, static_cast<FT_UInt>(Px));
    Font = hb_ft_font_create_referenced(Face);
    hb_ft_font_set_load_flags(Font, FT_LOAD_NO_HINTING);
  }
  ~TBare() {
    hb_font_destroy(Font);
    FT_Done_Face(Face);
    FT_Done_FreeType(Lib);
  }
  int32_t Run(bool Render, std::vector<uint8_t>& Buffer, int32_t W, int32_t H, int32_t Baseline) {
    hb_buffer_t* B = hb_buffer_create();
    hb_buffer_add_utf16(B, reinterpret_cast<const uint16_t*>(Line.data()), 60, 0, 60);
    hb_buffer_guess_segment_properties(B);
    hb_feature_t NoKern;
    hb_feature_from_string("-kern", -1, &NoKern);
    hb_shape(Font, B, &NoKern, 1);
    unsigned N = 0;
    hb_glyph_info_t* Info = hb_buffer_get_glyph_infos(B, &N);
    hb_glyph_position_t* Pos = hb_buffer_get_glyph_positions(B, &N);
    int32_t Pen = 0;
    for (unsigned I = 0; I < N; ++I) {
      if (Render && FT_Load_Glyph(Face, Info[I].codepoint, FT_LOAD_NO_HINTING) == 0 &&
          FT_Render_Glyph(Face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
        const FT_Bitmap& G = Face->glyph->bitmap;
        for (unsigned Y = 0; Y < G.rows; ++Y)
          for (unsigned X = 0; X < G.width; ++X) {
            const int32_t Px = Pen + Face->glyph->bitmap_left + static_cast<int32_t>(X);
            const int32_t Py = Baseline - Face->glyph->bitmap_top + static_cast<int32_t>(Y);
            if (Px < 0 || Py < 0 || Px >= W || Py >= H) continue;
            uint8_t& D = Buffer[static_cast<size_t>(Py * W + Px)];
            D = static_cast<uint8_t>(D + ((255 - D) * G.buffer[Y * static_cast<unsigned>(G.pitch) + X]) / 255);
          }
      }
      Pen += (Pos[I].x_advance + 32) >> 6;
    }
    hb_buffer_destroy(B);
    return Pen;
  }
};

// Each benchmark times ours against the bare reference on the same line (ratio: our time over
// the reference's).
void BM_MeasureAgainstBare(benchmark::State& State) {
  Start();
  const TFontParams F = ArialAt(static_cast<float>(State.range(0)));
  TBare Bare(static_cast<int32_t>(State.range(0)) * 4 / 3);
  std::vector<uint8_t> None;
  RunAgainst(
      State, [] {}, [&] { benchmark::DoNotOptimize(TextFontUtils()->TextWidth(F, Line, 1, 60)); },
      [&] { benchmark::DoNotOptimize(Bare.Run(false, None, 0, 0, 0)); });
}
BENCHMARK(BM_MeasureAgainstBare)->Arg(12)->Arg(48)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_RenderAgainstBare(benchmark::State& State) {
  Start();
  const TFontParams F = ArialAt(static_cast<float>(State.range(0)));
  const int32_t Px = static_cast<int32_t>(State.range(0)) * 4 / 3;
  TBare Bare(Px);
  const int32_t W = Px * 40, H = Px * 2;
  RunAgainst(
      State, [] {},
      [&] {
        TPoint O;
        benchmark::DoNotOptimize(TextFontUtils()->RenderText(F, Line, 1, 60, O));
      },
      [&] {
        std::vector<uint8_t> Buffer(static_cast<size_t>(W * H));
        benchmark::DoNotOptimize(Bare.Run(true, Buffer, W, H, Px));
      });
}
BENCHMARK(BM_RenderAgainstBare)->Arg(12)->Arg(48)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Making a font that was used before, against one FcFontMatch of the same pattern (a fixed
// count of iterations: ours alone is timed, and it is hundreds of times faster).
void BM_CreateFontAgainstFcFontMatch(benchmark::State& State) {
  Start();
  const TFontParams F = ArialAt(12);
  CreateFontFromParams(F);
  RunAgainst(
      State, [] {}, [&] { benchmark::DoNotOptimize(CreateFontFromParams(F)); },
      [] {
        FcPattern* P = FcPatternCreate();
        FcPatternAddString(P, FC_FAMILY, reinterpret_cast<const FcChar8*>("Arial"));
        FcPatternAddInteger(P, FC_WEIGHT, FC_WEIGHT_REGULAR);
        FcPatternAddInteger(P, FC_SLANT, FC_SLANT_ROMAN);
        FcConfigSubstitute(nullptr, P, FcMatchPattern);
        FcDefaultSubstitute(P);
        FcResult R;
        FcPattern* M = FcFontMatch(nullptr, P, &R);
        benchmark::DoNotOptimize(M);
        if (M) FcPatternDestroy(M);
        FcPatternDestroy(P);
      });
}
BENCHMARK(BM_CreateFontAgainstFcFontMatch)->Iterations(20000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace fontbench
