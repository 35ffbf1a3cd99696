// The shaped text element and the vectorizer against bare HarfBuzz and FreeType: laying out
// mixed lines (substitution, visual order, shaping, edges) against hb_shape of the same runs
// in the same faces; outlines filled by our rasterizer against FT_Outline_Render; the font
// service's rendering through the element against one face's shaping and outlines.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <hb-ft.h>
#include <hb.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/support/RunAgainst.h"
#include "imaging/Imaging.h"
#include "imaging/RasterHelper.h"
#include "text/Text.h"
#include "text/Vectorizer.h"
#include "text/freetype/FreeTypeFont.h"
#include "text/freetype/FreeTypeFontUtils.h"
#include "text/freetype/FreeTypeTextElement.h"

namespace layoutbench {

// Each benchmark calls this first, and the library may enter a benchmark function several times
// while it settles the iteration count, so the flag keeps the set-up and the exit handler to one
// run per process.
void StartLayout() {
  static bool Done = false;
  if (Done) return;
  Done = true;
  InitializeImaging();
  InitializeText();
  InitializeFreeTypeText();
  // Shuts down in the reverse of the start order, the FreeType part before the text part it was
  // started after.
  std::atexit([] {
    FinalizeFreeTypeText();
    FinalizeText();
  });
}

TFontParams ArialPt(float Size) { return MakeFontParams(u"Arial", Size, 0, BlackTextColor, WhiteTextColor, true); }

// The lines mix scripts and directions, so one line can break into several runs with different
// faces. An emoji takes two UTF-16 units, and lengths here count units, not characters.
const std::u16string MixedLines[] = {
    u"The quick brown fox jumps over the lazy dog",
    u"Latin with \u0926\u0947\u0935\u0928\u093E\u0917\u0930\u0940 letters in it",
    u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD and some Latin",
    u"\u6C49\u5B57\u548C\u5047\u540D\u3068\u6F22\u5B57 CJK",
    u"Rockets \U0001F680 and faces \U0001F600 in a line",
    // Linear A and Tangut: no face of the fallback list has them; unassigned: no face at all.
    u"Linear A \U00010600\U00010601, Tangut \U00017000\U00017001, unassigned \u0378\u0379"};

// A face of our fonts opened bare, with a HarfBuzz font over it.
struct TBareFace {
  FT_Face Face = nullptr;
  hb_font_t* Font = nullptr;
};

struct TBareFaces {
  FT_Library Lib = nullptr;
  // Keyed by file, face index and pixel size, so runs sharing a face at one size share one entry.
  // Map nodes stay put when others are added, which keeps the references from Get valid.
  std::map<std::pair<std::string, int32_t>, TBareFace> Faces;
  TBareFaces() { FT_Init_FreeType(&Lib); }
  // The HarfBuzz font holds a reference to its face and goes first; the library goes last, because
  // closing it also frees the faces still open in it.
  ~TBareFaces() {
    for (auto& [Key, F] : Faces) {
      hb_font_destroy(F.Font);
      FT_Done_Face(F.Face);
    }
    FT_Done_FreeType(Lib);
  }
  TBareFace& Get(TFreeTypeFont* F) {
    // The look-up inserts an empty entry for a new key, and its null Face is what triggers the
    // opening below.
    TBareFace& B = Faces[{F->File + "#" + std::to_string(F->FaceIndex), F->PixelSize}];
    if (!B.Face) {
      FT_New_Face(Lib, F->File.c_str(), F->FaceIndex, &B.Face);
      FT_Set_Pixel_Sizes(B.Face, 0, static_cast<FT_UInt>(F->PixelSize));
      B.Font = hb_ft_font_create_referenced(B.Face);
      hb_ft_font_set_load_flags(B.Font, FT_LOAD_NO_HINTING);
    }
    return B;
  }
};

// One run of a laid-out line, for the bare reference.
struct TBareRun {
  // Borrowed from TBareFaces, which must outlive the runs.
  hb_font_t* Font;
  std::u16string Text;
  bool RightToLeft;
};

// Shapes each run in a fresh buffer and returns the glyph total, which gives the caller a result
// to keep alive.
int32_t BareShape(const std::vector<TBareRun>& Runs) {
  int32_t Glyphs = 0;
  hb_feature_t NoKern;
  // Turns kerning off over the whole run; -1 says the string ends at its null.
  hb_feature_from_string("-kern", -1, &NoKern);
  for (const TBareRun& R : Runs) {
    hb_buffer_t* B = hb_buffer_create();
    hb_buffer_add_utf16(B, reinterpret_cast<const uint16_t*>(R.Text.data()), static_cast<int>(R.Text.size()), 0,
                        static_cast<int>(R.Text.size()));
    // Set before the guess, which fills in only what is still unset: script and language are
    // guessed, the run's direction stays.
    hb_buffer_set_direction(B, R.RightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_guess_segment_properties(B);
    hb_shape(R.Font, B, &NoKern, 1);
    Glyphs += static_cast<int32_t>(hb_buffer_get_length(B));
    hb_buffer_destroy(B);
  }
  return Glyphs;
}

// An untimed pass lays out each line and records its runs with their resolved faces. The reference
// then only shapes those runs, while ours repeats the whole layout, so the ratio includes finding
// faces and ordering runs.
void BM_LayoutMixedLinesAgainstHbShape(benchmark::State& State) {
  StartLayout();
  TBareFaces Bare;
  std::vector<TBareRun> Runs;
  int64_t GlyphsPerPass = 0;
  for (const std::u16string& Line : MixedLines) {
    auto E = MakeRef<TFreeTypeTextElement>(ArialPt(12), 0);
    E->InsertText(1, Line, 1, static_cast<int32_t>(Line.size()));
    GlyphsPerPass += E->GetGlyphCount();
    for (const TTextRun& R : E->Runs()) {
      TRef<TFreeTypeFont> F = CreateFontFromParams(R.Font);
      // Odd embedding levels run right to left: level 1 is Hebrew in a right-to-left line, level 2
      // a number inside it.
      Runs.push_back({Bare.Get(F.Get()).Font, Line.substr(static_cast<size_t>(R.Start), static_cast<size_t>(R.Count)),
                      (R.Level & 1) != 0});
    }
  }
  RunAgainst(
      State, [] {},
      [&] {
        for (const std::u16string& Line : MixedLines) {
          auto E = MakeRef<TFreeTypeTextElement>(ArialPt(12), 0);
          E->InsertText(1, Line, 1, static_cast<int32_t>(Line.size()));
          benchmark::DoNotOptimize(E->GetGlyphCount());
        }
      },
      [&] { benchmark::DoNotOptimize(BareShape(Runs)); });
  // Glyphs of one pass times the passes; the rate counter divides that by the measured time, which
  // is ours alone.
  State.counters["glyphs/s"] =
      benchmark::Counter(static_cast<double>(GlyphsPerPass * State.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LayoutMixedLinesAgainstHbShape)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_OutlinesAgainstFtOutlineRender(benchmark::State& State) {
  StartLayout();
  TRef<TVectorizer> V = GetVectorizer();
  const TFontParams Font = ArialPt(72);
  TRef<TTextElementEx> E = V->CreateTextElement(Font, u"Quartz glyphs", 1, 13);
  std::vector<TGlyphID> Ids;
  for (int32_t I = 0; I < E->GetGlyphCount(); ++I) {
    TGlyphInfo Info;
    E->GetGlyphInfo(I, Info);
    Ids.push_back(Info.GlyphID);
  }
  TRef<TFreeTypeFont> F = CreateFontFromParams(Font);
  TBareFaces Bare;
  FT_Face Face = Bare.Get(F.Get()).Face;
  constexpr int32_t Size = 128;
  std::vector<uint8_t> Gray(static_cast<size_t>(Size * Size));
  auto Helper = MakeRef<TRasterHelper>();
  // Puts the glyph origin 16 pixels from the left and 100 from the top, with y growing downwards.
  Helper->OnTransformPoint = [](void*, TRasterHelper&, const TPathItem& P) { return TFloatPoint{P.X + 16, P.Y + 100}; };
  RunAgainst(
      State, [] {},
      [&] {
        for (const TGlyphID& Id : Ids) {
          TPath P;
          V->GetGlyphOutline(Id, P);
          Helper->BeginPaintColor(Size, Size, 0);
          Helper->Color = 0xFF000000u;
          Helper->DrawPath(P, false);
          benchmark::DoNotOptimize(Helper->EndPaint());
        }
      },
      [&] {
        for (const TGlyphID& Id : Ids) {
          // Loading afresh resets the outline in the face's slot, so the shift below does not add
          // up over iterations. Embedded bitmaps are refused because only an outline can be
          // filled.
          if (FT_Load_Glyph(Face, Id.Index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) continue;
          // FreeType draws into the bitmap without clearing it, so the previous glyph would show
          // through.
          std::fill(Gray.begin(), Gray.end(), 0);
          FT_Bitmap Target{};
          Target.rows = Size;
          Target.width = Size;
          Target.pitch = Size;
          Target.buffer = Gray.data();
          Target.num_grays = 256;
          Target.pixel_mode = FT_PIXEL_MODE_GRAY;
          // The same origin as ours in 26.6 units with y growing upwards: 128 - 100 = 28 pixels
          // above the bottom, 28 * 64 = 1792.
          FT_Outline_Translate(&Face->glyph->outline, 16 * 64, 28 * 64);
          FT_Outline_Get_Bitmap(Bare.Lib, &Face->glyph->outline, &Target);
          benchmark::DoNotOptimize(Gray.data());
        }
      });
}
BENCHMARK(BM_OutlinesAgainstFtOutlineRender)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The single-face path: one font's shaping and outlines, filled at once.
TRef<TDirectBitmap> RenderOneFace(TFreeTypeFont* F, const std::u16string& Line) {
  std::vector<TPathItem> Items;
  // Starts one pixel in, leaving a left margin.
  float Pen = 1;
  for (const TShapedGlyph& G : F->Shape(Line)) {
    // Offsets from shaping grow upwards and the bitmap downwards, hence the subtraction from the
    // ascent, which is the baseline's row.
    F->AppendOutline(G.Index, Pen + G.XOffset, static_cast<float>(F->Ascent) - G.YOffset, Items);
    Pen += static_cast<float>(G.Advance);
  }
  TPath P;
  P.Items = std::move(Items);
  // Counted from P.Items, since Items has been moved from.
  P.Count = static_cast<int32_t>(P.Items.size());
  auto Helper = MakeRef<TRasterHelper>();
  // Pen already includes the left margin: advances adding up to 100 leave it at 101, giving a
  // bitmap 103 wide.
  Helper->BeginPaintColor(static_cast<int32_t>(Pen) + 2, F->Ascent + F->Descent, 0);
  Helper->Color = 0xFF000000u;
  Helper->DrawPath(P, false);
  return Helper->EndPaint();
}

void BM_RenderThroughElementAgainstOneFace(benchmark::State& State) {
  StartLayout();
  const TFontParams Font = ArialPt(static_cast<float>(State.range(0)));
  const std::u16string Line = u"The quick brown fox jumps over the lazy dog while it rains 12";
  // Made outside the timing, so the reference pays for no font look-up, while RenderText starts
  // from the parameters on each call.
  TRef<TFreeTypeFont> F = CreateFontFromParams(Font);
  RunAgainst(
      State, [] {},
      [&] {
        TPoint O;
        benchmark::DoNotOptimize(TextFontUtils()->RenderText(Font, Line, 1, static_cast<int32_t>(Line.size()), O));
      },
      [&] { benchmark::DoNotOptimize(RenderOneFace(F.Get(), Line)); });
}
BENCHMARK(BM_RenderThroughElementAgainstOneFace)->Arg(12)->Arg(48)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace layoutbench
