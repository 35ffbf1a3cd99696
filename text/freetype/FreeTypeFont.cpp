/*
 * Turns a font request into an opened, sized FreeType face and answers questions about it:
 * metrics, coverage, shaping, glyph widths and outlines. A request becomes a TLogFont, fontconfig
 * resolves its name and style to a face file, OpenFace opens or shares that face, and ReadMetrics
 * fills the TFreeTypeFont that callers keep. Fonts of different pixel sizes share one
 * TFreeTypeFace, so every use that depends on the size takes the face's Lock and sets the size
 * first. LibraryLock guards the library handles and the caches, and StartFreeTypeLibrary must have
 * succeeded before fonts can be made.
 */
#include "text/freetype/FreeTypeFont.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

#include "appframe/wnd/SystemColors.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "foundation/TextConv.h"
#include "imaging/Path.h"

// A face opened once per file, index and synthetic styles, shared by the fonts of every size.
// FreeType faces are not thread-safe: Lock is held around setting the size and every load and
// shape.
class TFreeTypeFace {
 public:
  // Opened by OpenFace and closed by the destructor. Its glyph slot is overwritten by each load,
  // so a loaded glyph must be read before Lock is released.
  FT_Face Face = nullptr;
  // Built over the same Face, so it shapes at whatever size the face has at that moment.
  hb_font_t* HbFont = nullptr;
  // Applied to the outline in LoadGlyph; shaping does not look at it.
  bool Embolden = false;
  // 0 means unknown and makes the next Size call set the size again.
  int32_t CurrentSize = 0;  // the pixel size set last
  std::mutex Lock;
  ~TFreeTypeFace();
  // Sets the pixel size (under Lock); false when FreeType refuses it.
  bool Size(int32_t PixelSize);
};

namespace {
namespace freetypefont_impl {

// Not recursive. The code here never holds it together with a face's Lock, and a change should
// keep it that way, because closing a face takes it too.
std::mutex LibraryLock;  // FT_Init/New/Done_Face and the caches
FT_Library Library = nullptr;
// Tested before fontconfig calls made outside CreateFontFromLogFont, which tests Library instead.
bool FontconfigStarted = false;

// What is needed to open a matched face: the file and index, the synthetic styles fontconfig asks
// for, and the family actually matched, which may differ from the one requested.
struct TResolved {
  std::string File;
  int32_t Index = 0;
  bool Embolden = false;
  bool HasMatrix = false;
  FT_Matrix Matrix{0x10000, 0, 0, 0x10000};
  std::u16string Family;
};
// Keyed by folded name, bold and italic. Size is left out because the match is made without one.
// Only successful matches are stored, so a failed name is asked for again.
std::map<std::tuple<std::u16string, int32_t, bool>, TResolved> ResolveCache;
// Weak references: the fonts keep a face open, and the entry expires with the last of them. The
// matrix is part of the key because OpenFace sets it on the face itself.
std::map<std::tuple<std::string, int32_t, bool, FT_Fixed, FT_Fixed, FT_Fixed, FT_Fixed>, std::weak_ptr<TFreeTypeFace>>
    FaceCache;
// Every installed face in fontconfig's order of preference for "sans-serif", with its
// charset; read at the first FamilyCovering (nil before).
FcFontSet* PreferenceOrder = nullptr;
// Fonts made before, by (case-folded name, height, weight, italic, underline, strike-out).
std::map<std::tuple<std::u16string, int32_t, int32_t, uint8_t, uint8_t, uint8_t>, TRef<TFreeTypeFont>> FontCache;

// Makes cache keys that ignore the case of A to Z. Other letters stay as they are, so names
// differing only in the case of an accented letter get separate entries.
std::u16string FoldFace(std::u16string_view S) {
  std::u16string R(S);
  for (char16_t& C : R)
    if (C >= u'A' && C <= u'Z') C = static_cast<char16_t>(C - u'A' + u'a');
  return R;
}

// fontconfig's match for a family, weight and slant (with the system's substitution rules).
bool ResolveFace(std::u16string_view Name, bool Bold, bool Italic, TResolved& R) {
  FcPattern* P = FcPatternCreate();
  const std::string Utf8 = ToUtf8(Name);
  FcPatternAddString(P, FC_FAMILY, reinterpret_cast<const FcChar8*>(Utf8.c_str()));
  FcPatternAddInteger(P, FC_WEIGHT, Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(P, FC_SLANT, Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  // The configured rules must run before the match: they add the aliases and substitutes that let
  // an uninstalled family still find a face.
  FcConfigSubstitute(nullptr, P, FcMatchPattern);
  FcDefaultSubstitute(P);
  FcResult Result = FcResultNoMatch;
  FcPattern* M = FcFontMatch(nullptr, P, &Result);
  FcPatternDestroy(P);
  if (!M) return false;
  FcChar8* File = nullptr;
  FcChar8* Family = nullptr;
  int Index = 0;
  FcBool Embolden = FcFalse;
  FcMatrix* Mx = nullptr;
  // The strings and the matrix read below belong to M, so they are copied into R before M is
  // destroyed.
  bool Ok = FcPatternGetString(M, FC_FILE, 0, &File) == FcResultMatch;
  if (Ok) {
    R.File = reinterpret_cast<const char*>(File);
    FcPatternGetInteger(M, FC_INDEX, 0, &Index);
    R.Index = Index;
    if (FcPatternGetString(M, FC_FAMILY, 0, &Family) == FcResultMatch)
      R.Family = FromUtf8(reinterpret_cast<const char*>(Family));
    R.Embolden = FcPatternGetBool(M, FC_EMBOLDEN, 0, &Embolden) == FcResultMatch && Embolden;
    if (FcPatternGetMatrix(M, FC_MATRIX, 0, &Mx) == FcResultMatch && Mx) {
      // Converts fontconfig's doubles to 16.16 fixed point: a slant of 0.2 in xy becomes 13107.
      R.Matrix = {static_cast<FT_Fixed>(Mx->xx * 0x10000), static_cast<FT_Fixed>(Mx->xy * 0x10000),
                  static_cast<FT_Fixed>(Mx->yx * 0x10000), static_cast<FT_Fixed>(Mx->yy * 0x10000)};
      R.HasMatrix = R.Matrix.xx != 0x10000 || R.Matrix.xy != 0 || R.Matrix.yx != 0 || R.Matrix.yy != 0x10000;
    }
  }
  FcPatternDestroy(M);
  return Ok;
}

// Call with LibraryLock held. A face that is still alive is shared; an expired or new entry opens
// the file. Returns null, after logging, when FreeType cannot open it.
std::shared_ptr<TFreeTypeFace> OpenFace(const TResolved& R) {
  const auto Key = std::make_tuple(R.File, R.Index, R.Embolden, R.Matrix.xx, R.Matrix.xy, R.Matrix.yx, R.Matrix.yy);
  if (auto Found = FaceCache[Key].lock()) return Found;
  FT_Face Face = nullptr;
  if (FT_New_Face(Library, R.File.c_str(), R.Index, &Face) != 0) {
    GetLog()->Log(u"Font: cannot open " + FromUtf8(R.File));
    return nullptr;
  }
  auto F = std::make_shared<TFreeTypeFace>();
  F->Face = Face;
  F->Embolden = R.Embolden;
  if (R.HasMatrix) {
    FT_Matrix M = R.Matrix;
    // The transform stays on the face and applies to every later glyph load, so a synthetic slant
    // needs no work in LoadGlyph.
    FT_Set_Transform(Face, &M, nullptr);
  }
  // A face with only fixed strikes gets its first one here, and Size leaves it alone afterwards.
  if (!FT_IS_SCALABLE(Face) && Face->num_fixed_sizes > 0) FT_Select_Size(Face, 0);
  F->HbFont = hb_ft_font_create_referenced(Face);
  hb_ft_font_set_load_flags(F->HbFont, FT_LOAD_NO_HINTING);
  FaceCache[Key] = F;
  return F;
}

// Scales font units to whole pixels, halves away from zero: 1901 units in an em of 2048 at 12
// pixels give 11.14, so 11. An em of 0, as a bitmap face may have, gives 0.
int32_t RoundDiv(int64_t Value, int64_t Ppem, int64_t Units) {
  return Units > 0 ? static_cast<int32_t>(std::lround(static_cast<double>(Value) * Ppem / Units)) : 0;
}

// False when the face cannot take the font's pixel size.
bool ReadMetrics(TFreeTypeFont& F) {
  FT_Face Face = F.Face->Face;
  std::lock_guard Hold(F.Face->Lock);
  // The size must be set before the metrics are read, since the last branch for the ascent uses
  // the values of the face's current size.
  if (!F.Face->Size(F.PixelSize)) return false;
  const int64_t Em = Face->units_per_EM;
  const int64_t Ppem = F.PixelSize;
  auto* OS2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(Face, FT_SFNT_OS2));
  auto* Hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(Face, FT_SFNT_HHEA));
  auto* Post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(Face, FT_SFNT_POST));
  F.Scalable = FT_IS_SCALABLE(Face);
  F.FixedWidth = FT_IS_FIXED_WIDTH(Face);
  F.HasOS2 = OS2 && OS2->version != 0xFFFF;
  F.UnitsPerEm = static_cast<int32_t>(Em);
  // FreeType marks a missing OS/2 table with version 0xFFFF. The Windows ascent and descent come
  // first, then those of hhea, then the metrics of the selected size.
  if (OS2 && OS2->version != 0xFFFF) {
    F.AscentUnits = OS2->usWinAscent;
    F.Ascent = RoundDiv(OS2->usWinAscent, Ppem, Em);
    F.Descent = RoundDiv(OS2->usWinDescent, Ppem, Em);
  } else if (Hhea && Em > 0) {
    F.AscentUnits = Hhea->Ascender;
    F.Ascent = RoundDiv(Hhea->Ascender, Ppem, Em);
    // hhea stores the descender as a negative number, while Descent is kept as a distance below
    // the baseline.
    F.Descent = RoundDiv(-Hhea->Descender, Ppem, Em);
  } else if (Face->size) {
    // These values are in 1/64 pixel; adding 32 before the shift rounds to the nearest pixel, so
    // 736 (11.5 pixels) gives 12.
    F.Ascent = static_cast<int32_t>((Face->size->metrics.ascender + 32) >> 6);
    F.Descent = static_cast<int32_t>((-Face->size->metrics.descender + 32) >> 6);
  }
  if (Post && Em > 0) {
    F.HasPost = true;
    F.UnderlinePosition = RoundDiv(Post->underlinePosition, Ppem, Em);
    // A line is at least one pixel thick: 100 units in an em of 2048 at 9 pixels come to 0.44,
    // which rounds to 0 and is raised to 1.
    F.UnderlineSize = std::max(1, RoundDiv(Post->underlineThickness, Ppem, Em));
  }
  if (OS2 && OS2->version != 0xFFFF && Em > 0) {
    F.StrikeOutPosition = RoundDiv(OS2->yStrikeoutPosition, Ppem, Em);
    F.StrikeOutSize = std::max(1, RoundDiv(OS2->yStrikeoutSize, Ppem, Em));
  } else {
    // Without OS/2 the line sits a third of the ascent above the baseline, so an ascent of 12
    // gives 4, and takes the underline's thickness.
    F.StrikeOutPosition = F.Ascent / 3;
    F.StrikeOutSize = std::max(1, F.UnderlineSize);
  }
  return true;
}

// Collects FreeType's outline callbacks as path items. Points arrive in 1/64 pixel with y upward
// and leave in pixels with y downward from the origin: with X 10 and Y 20, the point (96, 640)
// becomes (11.5, 10).
struct TOutlineSink {
  std::vector<TPathItem>* Items;
  float X, Y;
  void Add(const FT_Vector* V, int32_t Kind) {
    Items->push_back({X + static_cast<float>(V->x) / 64.0f, Y - static_cast<float>(V->y) / 64.0f, Kind});
  }
};

// Each contour begins with a move, and no separate closing item is written. Like the callbacks
// below it returns 0, because any other value would stop the decomposition.
int SinkMoveTo(const FT_Vector* To, void* User) {
  static_cast<TOutlineSink*>(User)->Add(To, PathKindMove);
  return 0;
}
int SinkLineTo(const FT_Vector* To, void* User) {
  static_cast<TOutlineSink*>(User)->Add(To, PathKindLine);
  return 0;
}
// A quadratic segment is two items of the same kind, control point then end point; its start is
// the point before them.
int SinkConicTo(const FT_Vector* Control, const FT_Vector* To, void* User) {
  auto* S = static_cast<TOutlineSink*>(User);
  S->Add(Control, PathKindQuadratic);
  S->Add(To, PathKindQuadratic);
  return 0;
}
// A cubic segment is three items of the same kind: both control points, then the end point.
int SinkCubicTo(const FT_Vector* C1, const FT_Vector* C2, const FT_Vector* To, void* User) {
  auto* S = static_cast<TOutlineSink*>(User);
  S->Add(C1, PathKindCubic);
  S->Add(C2, PathKindCubic);
  S->Add(To, PathKindCubic);
  return 0;
}

// Loads a glyph unhinted with the face's synthetic bold; false when it cannot.
bool LoadGlyph(TFreeTypeFace& F, uint32_t Glyph) {
  // The caller holds the face's Lock and has set the size. Every load refills the slot, so the
  // emboldening below starts from the plain outline each time.
  if (FT_Load_Glyph(F.Face, Glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return false;
  FT_GlyphSlot Slot = F.Face->glyph;
  if (F.Embolden && Slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    // The strength fontconfig's synthetic bold uses elsewhere: 1/24 of the em.
    const FT_Pos Strength = FT_MulFix(F.Face->units_per_EM, F.Face->size->metrics.y_scale) / 24;
    // The em is measured in 1/64 pixel, so at 24 pixels it is 1536 and the strength is 64, one
    // whole pixel.
    FT_Outline_Embolden(&Slot->outline, Strength);
  }
  return true;
}

}  // namespace freetypefont_impl
}  // namespace

using namespace freetypefont_impl;

// Takes LibraryLock, so the last reference to a face must never be dropped while that lock is
// held: the thread would wait for itself.
TFreeTypeFace::~TFreeTypeFace() {
  if (HbFont) hb_font_destroy(HbFont);  // releases its reference to the face
  std::lock_guard Hold(LibraryLock);
  if (Face) FT_Done_Face(Face);
}

// Skips the call when the size is already set, which matters because fonts of several sizes take
// turns on one face. Strike-only faces always report success and keep their strike.
bool TFreeTypeFace::Size(int32_t PixelSize) {
  if (FT_IS_SCALABLE(Face) && PixelSize != CurrentSize) {
    if (FT_Set_Pixel_Sizes(Face, 0, static_cast<FT_UInt>(std::clamp(PixelSize, 1, MaxFontPixelHeight))) != 0) {
      CurrentSize = 0;  // whatever size the face kept, it is not this one
      return false;
    }
    CurrentSize = PixelSize;
    // HarfBuzz keeps its own scale and must be told of the new size, or it would go on shaping
    // with the old one.
    hb_ft_font_changed(HbFont);
  }
  return true;
}

// When set, MeasureTextExtent calls it in place of GetCharABC. It must accept a null font, which
// is passed on untested.
TCharABCFunc CharABCHook = nullptr;

// May be called repeatedly: parts already running are left as they are, so after a fontconfig
// failure a second call retries only fontconfig. After StopFreeTypeLibrary it starts fontconfig
// again and reuses the FreeType handle.
bool StartFreeTypeLibrary() {
  std::lock_guard Hold(LibraryLock);
  if (!Library && FT_Init_FreeType(&Library) != 0) {
    Library = nullptr;
    GetLog()->Log(u"Font: FreeType did not start");
    return false;
  }
  if (!FontconfigStarted) {
    if (!FcInit()) {
      GetLog()->Log(u"Font: fontconfig did not start");
      return false;
    }
    FontconfigStarted = true;
  }
  return true;
}

void StopFreeTypeLibrary() {
  // The fonts are released outside the lock: the last one of a face closes it under the lock.
  decltype(FontCache) Fonts;
  std::lock_guard Hold(LibraryLock);
  Fonts.swap(FontCache);
  // Clearing the fonts can run ~TFreeTypeFace, which takes this lock itself. It is taken again
  // below because the guard will release it on return.
  LibraryLock.unlock();
  Fonts.clear();
  LibraryLock.lock();
  ResolveCache.clear();
  FaceCache.clear();
  // Must happen before fontconfig is shut down, since the set is its data.
  if (PreferenceOrder) FcFontSetDestroy(PreferenceOrder);
  PreferenceOrder = nullptr;
  // Faces still held by fonts keep the FreeType library; it goes with the process.
  if (FontconfigStarted) FcFini();
  FontconfigStarted = false;
}

void GetScreenDPI(int32_t& X, int32_t& Y) { X = Y = TextDPI; }

// The finite test comes first, so that NaN, which is not <= 0 either, also gets the default size.
float FontPointSize(float Size) {
  if (!std::isfinite(Size)) return DefaultFontPointSize;
  return Size <= 0 ? DefaultFontPointSize : Size;
}

void MakeLogFont(TLogFont& LF, int32_t DPI, std::u16string_view Face, float Size, uint8_t Style) {
  if (Face.size() >= 32) Face = u"Arial";
  LF = {};
  // Clamped before the cast: a huge size in points would not fit the integer.
  const double Pixels = std::nearbyint(static_cast<double>(DPI) * FontPointSize(Size) / 72.0);  // ties to even
  LF.Height = -static_cast<int32_t>(std::clamp(Pixels, 1.0, static_cast<double>(MaxFontPixelHeight)));
  LF.Weight = (Style & TFontParams::Bold) ? 700 : 0;
  LF.Italic = (Style & TFontParams::Italic) ? 1 : 0;
  LF.Underline = (Style & TFontParams::Underline) ? 1 : 0;
  LF.StrikeOut = (Style & TFontParams::StrikeOut) ? 1 : 0;
  LF.FaceName = Face;
}

// The reverse of MakeLogFont, except that the pixel rounding stays: a height of -13 at 96 DPI
// reads back as 9.75 points. The name ends at its first NUL, and a DPI of 0 or less gives size 0.
void LogFontToFontParams(const TLogFont& LF, int32_t DPI, TFontParams& Font) {
  Font.Name = LF.FaceName.substr(0, LF.FaceName.find(u'\0'));
  Font.Size = DPI > 0 ? static_cast<float>(-LF.Height * 72.0 / DPI) : 0;
  Font.Style = static_cast<uint8_t>((LF.Weight >= 700 ? TFontParams::Bold : 0) | (LF.Italic ? TFontParams::Italic : 0) |
                                    (LF.Underline ? TFontParams::Underline : 0) |
                                    (LF.StrikeOut ? TFontParams::StrikeOut : 0));
}

// Works in three stages: look up or resolve and open under LibraryLock, read the metrics under the
// face's own Lock, then store the font under LibraryLock again. Returns null when the library is
// not started or any stage fails.
TRef<TFreeTypeFont> CreateFontFromLogFont(const TLogFont& LF) {
  const bool Bold = LF.Weight >= 700, Italic = LF.Italic != 0;
  std::shared_ptr<TFreeTypeFace> Face;
  TResolved R;
  const auto FontKey = std::make_tuple(FoldFace(LF.FaceName), LF.Height, LF.Weight, LF.Italic, LF.Underline, LF.StrikeOut);
  {
    std::lock_guard Hold(LibraryLock);
    if (!Library) return nullptr;
    // The key ignores case but the font's LogFont does not, so a cached font is returned only when
    // the name is spelled the same way.
    if (auto Made = FontCache.find(FontKey); Made != FontCache.end() && Made->second->LogFont.FaceName == LF.FaceName)
      return Made->second;
    const auto Key = std::make_tuple(FoldFace(LF.FaceName), Bold ? 1 : 0, Italic);
    auto It = ResolveCache.find(Key);
    if (It == ResolveCache.end()) {
      if (!ResolveFace(LF.FaceName, Bold, Italic, R)) {
        GetLog()->Log(u"Font: fontconfig matches no face for \"" + LF.FaceName + u"\"");
        return nullptr;
      }
      It = ResolveCache.emplace(Key, R).first;
    }
    // Copied, because the cache entry may be gone once the lock is released.
    R = It->second;
    Face = OpenFace(R);
  }
  if (!Face) return nullptr;
  auto F = MakeRef<TFreeTypeFont>();
  F->LogFont = LF;
  F->ResolvedName = R.Family;
  F->File = R.File;
  F->FaceIndex = R.Index;
  F->PixelSize = std::max(1, std::abs(LF.Height));
  F->Face = std::move(Face);
  if (!ReadMetrics(*F)) {
    GetLog()->Log(u"Font: \"" + R.Family + u"\" cannot be sized at " + IntToStr(F->PixelSize) + u" pixels");
    return nullptr;
  }
  // Declared after F, so the lock is released before F on return.
  std::lock_guard Hold(LibraryLock);
  if (Library) FontCache.emplace(FontKey, F);  // a font another thread made first stays
  return F;
}

// Size is in points and becomes a whole pixel height, so nearby sizes can end up as the same
// cached font.
TRef<TFreeTypeFont> CreateFontForDPI(std::u16string_view Face, int32_t DPI, float Size, uint8_t Style) {
  TLogFont LF;
  MakeLogFont(LF, DPI, Face, Size, Style);
  return CreateFontFromLogFont(LF);
}

TRef<TFreeTypeFont> CreateFontFromParams(const TFontParams& Font) {
  return CreateFontForDPI(Font.Name, TextDPI, Font.Size, Font.Style);
}

void GetSystemFontParams(TFontParams& Font) {
  TResolved R;
  {
    std::lock_guard Hold(LibraryLock);
    // Names a fixed family when fontconfig is not running or matches nothing, so Name is filled
    // either way.
    if (!FontconfigStarted || !ResolveFace(u"sans-serif", false, false, R)) R.Family = u"DejaVu Sans";
  }
  Font.Name = R.Family;
  Font.Size = 9;
  Font.Style = 0;
  Font.Color = TColorToFColor(SystemColor(TSystemColor::BtnText));
  Font.BkColor = TColorToFColor(SystemColor(TSystemColor::BtnFace));
  Font.Transparent = false;
}

// Scales the unit ascent without touching the face, so no lock is needed and trying many sizes, as
// TFontItem::MatchSize does, is cheap. A font without unit metrics answers with its fixed Ascent
// whatever the size.
int32_t TFreeTypeFont::AscentAt(int32_t Size) const {
  return UnitsPerEm > 0 && AscentUnits > 0 ? RoundDiv(AscentUnits, Size, UnitsPerEm) : Ascent;
}

// Finds the charset by file and index, not by family, so it describes exactly the face that was
// opened. False means that no charset was found; Pages is then empty.
bool FontCharSetPages(TFreeTypeFont* Font, std::vector<std::pair<uint32_t, std::array<uint32_t, 8>>>& Pages) {
  Pages.clear();
  if (!Font) return false;
  std::lock_guard Hold(LibraryLock);
  if (!FontconfigStarted) return false;
  FcPattern* P = FcPatternCreate();
  FcPatternAddString(P, FC_FILE, reinterpret_cast<const FcChar8*>(Font->File.c_str()));
  FcPatternAddInteger(P, FC_INDEX, Font->FaceIndex);
  FcObjectSet* Os = FcObjectSetBuild(FC_CHARSET, nullptr);
  FcFontSet* Set = FcFontList(nullptr, P, Os);
  FcObjectSetDestroy(Os);
  FcPatternDestroy(P);
  bool Found = false;
  FcCharSet* Chars = nullptr;
  if (Set && Set->nfont > 0 && FcPatternGetCharSet(Set->fonts[0], FC_CHARSET, 0, &Chars) == FcResultMatch) {
    Found = true;
    FcChar32 Map[FC_CHARSET_MAP_SIZE];
    FcChar32 Next = 0;
    for (FcChar32 Base = FcCharSetFirstPage(Chars, Map, &Next); Base != FC_CHARSET_DONE;
         Base = FcCharSetNextPage(Chars, Map, &Next)) {
      std::array<uint32_t, 8> Bits;
      for (int I = 0; I < 8; ++I) Bits[static_cast<size_t>(I)] = Map[I];
      // A page is 256 code points in eight words, lowest bit first: for Base 0x0400 the page is 4,
      // and bit 5 of word 1 stands for 0x0425.
      Pages.emplace_back(Base >> 8, Bits);
    }
  }
  if (Set) FcFontSetDestroy(Set);
  return Found;
}

// The family of the regular upright match for Name, or an empty string when fontconfig is not
// running or has no match.
std::u16string MatchedFamily(std::u16string_view Name) {
  TResolved R;
  std::lock_guard Hold(LibraryLock);
  if (!FontconfigStarted || !ResolveFace(Name, false, false, R)) return u"";
  return R.Family;
}

std::u16string FamilyCovering(uint32_t CodePoint) {
  std::lock_guard Hold(LibraryLock);
  if (!FontconfigStarted) return u"";
  if (!PreferenceOrder) {
    FcPattern* P = FcPatternCreate();
    FcPatternAddString(P, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcConfigSubstitute(nullptr, P, FcMatchPattern);
    FcDefaultSubstitute(P);
    FcResult Result = FcResultNoMatch;
    // Trimming is off, so faces that add no characters beyond earlier ones stay in the list.
    PreferenceOrder = FcFontSort(nullptr, P, FcFalse, nullptr, &Result);
    FcPatternDestroy(P);
    if (!PreferenceOrder) PreferenceOrder = FcFontSetCreate();  // none: not asked again
  }
  for (int I = 0; I < PreferenceOrder->nfont; ++I) {
    FcPattern* F = PreferenceOrder->fonts[I];
    FcBool Outline = FcFalse;
    FcCharSet* Chars = nullptr;
    // Passes over faces without outlines and those whose charset lacks the character; the first
    // face left in preference order decides.
    if (FcPatternGetBool(F, FC_OUTLINE, 0, &Outline) != FcResultMatch || !Outline ||
        FcPatternGetCharSet(F, FC_CHARSET, 0, &Chars) != FcResultMatch || !FcCharSetHasChar(Chars, CodePoint))
      continue;
    // The first of its family names that a font record can hold (fewer than 32 units).
    FcChar8* Family = nullptr;
    for (int N = 0; FcPatternGetString(F, FC_FAMILY, N, &Family) == FcResultMatch; ++N) {
      std::u16string Name = FromUtf8(reinterpret_cast<const char*>(Family));
      // MakeLogFont would turn a longer name into Arial. When none of a face's names fits, the
      // search goes on with the next face.
      if (!Name.empty() && Name.size() < 32) return Name;
    }
  }
  return u"";
}

std::vector<TShapedGlyph> TFreeTypeFont::Shape(std::u16string_view S, int32_t Direction) {
  std::vector<TShapedGlyph> Out;
  if (S.empty() || !Face) return Out;
  hb_buffer_t* Buf = hb_buffer_create();
  // Adding the text as UTF-16 makes each cluster a code unit index into S, which
  // TFontItem::CountCovered relies on to match units with glyphs.
  hb_buffer_add_utf16(Buf, reinterpret_cast<const uint16_t*>(S.data()), static_cast<int>(S.size()), 0,
                      static_cast<int>(S.size()));
  if (Direction == 1) hb_buffer_set_direction(Buf, HB_DIRECTION_LTR);
  if (Direction == 2) hb_buffer_set_direction(Buf, HB_DIRECTION_RTL);
  // Fills in only what is still unset, so a direction given above stays and any other value of
  // Direction leaves it to the text's script.
  hb_buffer_guess_segment_properties(Buf);
  hb_feature_t NoKern;
  // Turns kerning off for the whole text.
  hb_feature_from_string("-kern", -1, &NoKern);
  {
    std::lock_guard Hold(Face->Lock);
    // Another font may have left a different size on the shared face, so it is set again under the
    // same lock as the shaping.
    Face->Size(PixelSize);
    hb_shape(Face->HbFont, Buf, &NoKern, 1);
  }
  unsigned int N = 0;
  const hb_glyph_info_t* Info = hb_buffer_get_glyph_infos(Buf, &N);
  const hb_glyph_position_t* Pos = hb_buffer_get_glyph_positions(Buf, &N);
  Out.reserve(N);
  for (unsigned int I = 0; I < N; ++I)
    Out.push_back({Info[I].codepoint, Info[I].cluster, static_cast<int32_t>(std::lround(Pos[I].x_advance / 64.0)),
                   static_cast<float>(Pos[I].x_offset) / 64.0f, static_cast<float>(Pos[I].y_offset) / 64.0f});
  hb_buffer_destroy(Buf);
  return Out;
}

// Takes a single code unit, so characters outside the basic plane cannot be looked up here. 0 is
// the missing glyph and also the answer without a face.
uint32_t TFreeTypeFont::CharGlyph(char16_t C) {
  if (!Face) return 0;
  std::lock_guard Hold(Face->Lock);
  return FT_Get_Char_Index(Face->Face, C);
}

// The glyph is read with FABCLock released, so two threads may read the same one; they get equal
// values and the first stored stays. Past 4096 entries further glyphs are read anew on each call.
TABC TFreeTypeFont::GlyphABC(uint32_t Glyph) {
  TABC R;
  if (!Face) return R;
  {
    std::lock_guard Hold(FABCLock);
    if (auto It = FABCs.find(Glyph); It != FABCs.end()) return It->second;
  }
  R = ReadGlyphABC(Glyph);
  std::lock_guard Hold(FABCLock);
  if (FABCs.size() < 4096) FABCs.emplace(Glyph, R);
  return R;
}

// Needs a face, which GlyphABC has tested, and takes its Lock, so the caller must not hold it.
TABC TFreeTypeFont::ReadGlyphABC(uint32_t Glyph) {
  TABC R;
  std::lock_guard Hold(Face->Lock);
  Face->Size(PixelSize);
  if (!LoadGlyph(*Face, Glyph)) return R;
  FT_GlyphSlot Slot = Face->Face->glyph;
  // The regular advance: a synthetic bold shapes with it too.
  const int32_t Advance = static_cast<int32_t>(std::lround(static_cast<double>(Slot->linearHoriAdvance) / 65536.0));
  if (Slot->format == FT_GLYPH_FORMAT_OUTLINE && Slot->outline.n_points > 0) {
    FT_BBox Box;
    FT_Outline_Get_CBox(&Slot->outline, &Box);
    // Rounding outward keeps the whole outline inside B, and C makes the three add up to the
    // advance: xMin -40, xMax 500 and advance 8 give A -1, B 9 and C 0.
    R.A = static_cast<int32_t>(std::floor(Box.xMin / 64.0));
    R.B = static_cast<int32_t>(std::ceil(Box.xMax / 64.0)) - R.A;
    R.C = Advance - R.A - R.B;
  } else {
    // A glyph without an outline, such as a space, has its whole advance in C.
    R.C = Advance;
  }
  return R;
}

// Adds the glyph to Items with its origin at X, Y on the baseline. A glyph that has no outline
// format adds nothing and still succeeds.
bool TFreeTypeFont::AppendOutline(uint32_t Glyph, float X, float Y, std::vector<TPathItem>& Items) {
  if (!Face) return false;
  std::lock_guard Hold(Face->Lock);
  Face->Size(PixelSize);
  if (!LoadGlyph(*Face, Glyph)) return false;
  FT_GlyphSlot Slot = Face->Face->glyph;
  if (Slot->format != FT_GLYPH_FORMAT_OUTLINE) return true;
  static const FT_Outline_Funcs Funcs = {SinkMoveTo, SinkLineTo, SinkConicTo, SinkCubicTo, 0, 0};
  TOutlineSink Sink{&Items, X, Y};
  return FT_Outline_Decompose(&Slot->outline, &Funcs, &Sink) == 0;
}

void GetCharABC(TABC& ABC, TFreeTypeFont* Font, char16_t C) {
  ABC = {};
  if (Font) ABC = Font->GlyphABC(Font->CharGlyph(C));
}

// Without a font all values are zero, which is what GetFontMetricsOf yields when the font cannot
// be made.
void GetDCFontMetrics(TFontMetrics& Metrics, TFreeTypeFont* Font) {
  Metrics = {};
  if (!Font) return;
  Metrics.Ascent = Font->Ascent;
  Metrics.Descent = Font->Descent;
  Metrics.Height = Font->Ascent + Font->Descent;
}

void GetFontMetricsOf(TFontMetrics& Metrics, const TFontParams& Font) {
  TRef<TFreeTypeFont> F = CreateFontFromParams(Font);
  GetDCFontMetrics(Metrics, F.Get());
}

// Sums the shaped advances and widens the result where the first or last character reaches beyond
// them. Start is 1-based; a start outside the text or an empty range gives 0.
int32_t MeasureTextExtent(TFreeTypeFont* Font, std::u16string_view S, int32_t Start, int32_t Count, int32_t& L,
                          int32_t& R) {
  L = R = 0;
  const int64_t Len = static_cast<int64_t>(S.size());
  if (Start < 1 || Start > Len) return 0;
  // Cuts the range at the end of the text: 10 units with Start 8 and Count 100 leave 3.
  Count = static_cast<int32_t>(std::min<int64_t>(Count, Len - Start + 1));
  if (Count <= 0) return 0;
  TCharABCFunc ABCOf = CharABCHook ? CharABCHook : GetCharABC;
  TABC First, Last;
  ABCOf(First, Font, S[static_cast<size_t>(Start - 1)]);
  ABCOf(Last, Font, S[static_cast<size_t>(Start + Count - 2)]);
  L = First.A;
  R = Last.C;
  int32_t W = 0;
  if (Font) {
    for (const TShapedGlyph& G : Font->Shape(S.substr(static_cast<size_t>(Start - 1), static_cast<size_t>(Count))))
      W += G.Advance;
  }
  // Only overhangs count: advances of 30 with A -1 and C -2 give a width of 33, while positive
  // bearings are reported as 0 and change nothing.
  if (L < 0) W -= L; else L = 0;
  if (R < 0) W -= R; else R = 0;
  return W;
}

void GetTextLineMetrics(TTextLineMetrics& M, TFreeTypeFont* Font, std::u16string_view S, int32_t Start, int32_t Count) {
  M = {};
  M.Width = MeasureTextExtent(Font, S, Start, Count, M.LeftOverhang, M.RightOverhang);
  M.InnerWidth = M.Width - M.LeftOverhang - M.RightOverhang;
  TFontMetrics FM;
  GetDCFontMetrics(FM, Font);
  M.Height = FM.Height;
  M.Ascent = FM.Ascent;
  M.Descent = FM.Descent;
}

void GetFontTextLineMetrics(TTextLineMetrics& M, const TFontParams& Font, std::u16string_view S, int32_t Start,
                            int32_t Count) {
  TRef<TFreeTypeFont> F = CreateFontFromParams(Font);
  GetTextLineMetrics(M, F.Get(), S, Start, Count);
}

bool GetGlyphABCWidths(TFreeTypeFont* Font, const std::vector<uint32_t>& Glyphs, int32_t First, int32_t Count,
                       std::vector<TABC>& ABC) {
  ABC.clear();
  // First is 0-based here, unlike Start above. The sum is formed in size_t so that two large
  // values cannot overflow the int; a range outside Glyphs fails with ABC left empty.
  if (!Font || First < 0 || Count < 0 || static_cast<size_t>(First) + static_cast<size_t>(Count) > Glyphs.size())
    return false;
  for (int32_t I = 0; I < Count; ++I) ABC.push_back(Font->GlyphABC(Glyphs[static_cast<size_t>(First + I)]));
  return true;
}
