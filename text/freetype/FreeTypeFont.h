#pragma once
// Fonts over FreeType, HarfBuzz and fontconfig: the font record (TLogFont), the font handle
// (TFreeTypeFont: a face resolved by fontconfig, opened at the record's pixel size) and the
// free functions that measure with it. Every point-to-pixel conversion uses TextDPI: shows
// are laid out at 96 dots per inch whatever the display's setting. Glyphs are unhinted and
// each advance is rounded to whole pixels; shaping runs without kerning.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "imaging/FontParams.h"
#include "text/FontUtils.h"

constexpr int32_t TextDPI = 96;

// What a font is asked for: pixel height (negative: the em height), weight (700 bold, 0 any),
// the italic, underline and strike-out flags and the face name (at most 31 code units).
struct TLogFont {
  int32_t Height = 0;
  int32_t Weight = 0;
  uint8_t Italic = 0;
  uint8_t Underline = 0;
  uint8_t StrikeOut = 0;
  std::u16string FaceName;
};

// A, B and C widths of a glyph: pen to ink, ink width, ink end to the next pen.
struct TABC {
  int32_t A = 0;
  int32_t B = 0;
  int32_t C = 0;
};

// One shaped glyph: its index, rounded advance and HarfBuzz offsets (pixels).
struct TShapedGlyph {
  uint32_t Index = 0;
  uint32_t Cluster = 0;
  int32_t Advance = 0;
  float XOffset = 0;
  float YOffset = 0;
};

class TFreeTypeFace;

// The font handle: a face at the record's pixel size with the metrics read from its tables.
class TFreeTypeFont : public TRefObject {
 public:
  TLogFont LogFont;
  std::u16string ResolvedName;  // the family fontconfig matched
  std::string File;             // the face's file and index in it
  int32_t FaceIndex = 0;
  int32_t PixelSize = 0;        // ppem
  int32_t Ascent = 0, Descent = 0;
  bool HasPost = false;
  bool HasOS2 = false;
  bool Scalable = true;     // the face has outlines
  bool FixedWidth = false;  // every glyph has the same advance
  int32_t AscentUnits = 0;  // the ascent in font units (0 for a bitmap face)
  int32_t UnitsPerEm = 0;
  int32_t UnderlinePosition = 0, UnderlineSize = 0;  // pixels up from the baseline; thickness
  int32_t StrikeOutPosition = 0, StrikeOutSize = 0;
  std::shared_ptr<TFreeTypeFace> Face;

  // The glyphs of S (UTF-16), shaped without kerning, left to right on the screen (a
  // right-to-left run's clusters descend). Direction: 0 as HarfBuzz guesses from the text, 1
  // left to right, 2 right to left.
  std::vector<TShapedGlyph> Shape(std::u16string_view S, int32_t Direction = 0);
  // The ascent this face has at another pixel size, scaled from its tables.
  int32_t AscentAt(int32_t PixelSize) const;
  // The glyph's ABC from its unhinted outline (no outline: A = B = 0, C = the advance); kept
  // once read, since laying a line out asks for every glyph's.
  TABC GlyphABC(uint32_t Glyph);
  // The glyph of a code unit in the face's cmap (0: none).
  uint32_t CharGlyph(char16_t C);
  // Appends the glyph's outline at pen (X, Y) (pixels, y down, Y the baseline) to Path items:
  // a move starts each contour, then lines, quadratic curves as two kind-2 items (control,
  // end) and cubic ones as three kind-3 items; false when the glyph cannot be loaded.
  bool AppendOutline(uint32_t Glyph, float X, float Y, std::vector<struct TPathItem>& Items);

 private:
  TABC ReadGlyphABC(uint32_t Glyph);
  std::mutex FABCLock;
  std::unordered_map<uint32_t, TABC> FABCs;
};

// The code points of the font's face as fontconfig knows them (its charset): each page of
// 256 code points that has any, as (page, 8 words of bits). False when fontconfig has none.
bool FontCharSetPages(TFreeTypeFont* Font, std::vector<std::pair<uint32_t, std::array<uint32_t, 8>>>& Pages);
// The family fontconfig matches for Name with no style ("" when none).
std::u16string MatchedFamily(std::u16string_view Name);
// The family of an installed outline face whose charset has CodePoint: the first such face in
// fontconfig's order of preference for "sans-serif" ("" when none has it). That order and the
// faces' charsets are read from fontconfig once; each answer then costs a look into them.
std::u16string FamilyCovering(uint32_t CodePoint);

// (96, 96).
void GetScreenDPI(int32_t& X, int32_t& Y);
// The largest pixel height a font is made at (FreeType's limit).
inline constexpr int32_t MaxFontPixelHeight = 65535;
// The point size of fonts whose size is 0 or below or not a finite number.
inline constexpr float DefaultFontPointSize = 8;
// The point size a font is made at: Size, or DefaultFontPointSize for a size of 0 or below or
// not a finite number. The one place this rule is applied.
float FontPointSize(float Size);
// Fills LF for the face at FontPointSize(Size) points on DPI: a face of 32 or more code units
// becomes "Arial"; Height = -(DPI * Size / 72) rounded half to even and kept within 1 ..
// MaxFontPixelHeight; weight 700 for bold, else 0.
void MakeLogFont(TLogFont& LF, int32_t DPI, std::u16string_view Face, float Size, uint8_t Style);
// Reads a record back: name, size -Height * 72 / DPI, style; the colours stay.
void LogFontToFontParams(const TLogFont& LF, int32_t DPI, TFontParams& Font);
// A font for the record (a face fontconfig does not know gives its best match); nil only when
// no face at all can be opened or FreeType refuses its size (logged).
TRef<TFreeTypeFont> CreateFontFromLogFont(const TLogFont& LF);
TRef<TFreeTypeFont> CreateFontForDPI(std::u16string_view Face, int32_t DPI, float Size, uint8_t Style);
TRef<TFreeTypeFont> CreateFontFromParams(const TFontParams& Font);
// The family fontconfig matches for "sans-serif" at 9 points, no style, button text on the
// button face, not transparent.
void GetSystemFontParams(TFontParams& Font);
// The ABC of the character's glyph; zeros without a font.
void GetCharABC(TABC& ABC, TFreeTypeFont* Font, char16_t C);
void GetDCFontMetrics(TFontMetrics& Metrics, TFreeTypeFont* Font);
void GetFontMetricsOf(TFontMetrics& Metrics, const TFontParams& Font);
// The width of Count characters from Start (1-based) plus the negative A of the first and C
// of the last, which are reported in L and R (else 0); 0 with L = R = 0 for an empty range.
int32_t MeasureTextExtent(TFreeTypeFont* Font, std::u16string_view S, int32_t Start, int32_t Count, int32_t& L,
                          int32_t& R);
void GetTextLineMetrics(TTextLineMetrics& M, TFreeTypeFont* Font, std::u16string_view S, int32_t Start, int32_t Count);
void GetFontTextLineMetrics(TTextLineMetrics& M, const TFontParams& Font, std::u16string_view S, int32_t Start,
                            int32_t Count);
// The ABCs of Count glyphs from Glyphs[First]; false when the range lies outside Glyphs.
bool GetGlyphABCWidths(TFreeTypeFont* Font, const std::vector<uint32_t>& Glyphs, int32_t First, int32_t Count,
                       std::vector<TABC>& ABC);

// The ABC source of MeasureTextExtent (tests replace it; nil: the font's own).
using TCharABCFunc = void (*)(TABC& ABC, TFreeTypeFont* Font, char16_t C);
extern TCharABCFunc CharABCHook;

// Starts FreeType and fontconfig (false when either fails) and ends them.
bool StartFreeTypeLibrary();
void StopFreeTypeLibrary();
