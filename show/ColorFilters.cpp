/*
 * Loads the settings of colour filters from their Node into fields and applies those fields to the
 * pixels of a lookup bitmap. LoadParams has to run before ProcessPixels, which does not read Node
 * itself. LookupArea limits the area first, then ForEachLookupPixel walks it. The linear and
 * levels kinds finish by copying row 0 down; the colorisation and HSL kinds leave the rows beyond
 * RowCount alone. The parameter descriptions come from four cached tables shared between threads
 * under TablesLock, emptied when the language changes and built again on demand.
 */
#include "show/ColorFilters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <mutex>
#include <numbers>

#include "foundation/IniFile.h"
#include "imaging/Colors.h"
#include "imaging/CustomNavBar.h"
#include "imaging/PixelFormat.h"
#include "imaging/SysBitmap.h"
#include "show/CalcFunc.h"
#include "show/FilterChain.h"
#include "show/Local.h"

namespace {
namespace colorfilters_impl {

// Clamps the area a filter is asked to transform to the bitmap; false when the bitmap is not
// a 32-bit lookup bitmap or nothing remains.
bool LookupArea(const TSysBitmap& Bitmap, int32_t& Width, int32_t& RowCount) {
  // The pixel loops step 4 bytes at a time, so another pixel format has to be turned away before
  // they start.
  if (Bitmap.PixelFormat() != PixelFormatA8R8G8B8) return false;
  Width = std::clamp(Width, 0, Bitmap.Width());
  RowCount = std::clamp(RowCount, 0, Bitmap.Height());
  // Width and RowCount are changed in place, and callers must loop over the clamped values. A
  // RowCount of 0 still passes: no pixel is transformed, but the per-channel kinds go on to copy
  // row 0 down.
  return Width > 0;
}

// Rows RowCount .. Height - 1 receive a copy of row 0.
void CopyFirstRowDown(TSysBitmap& Bitmap, int32_t Width, int32_t RowCount) {
  const size_t Bytes = static_cast<size_t>(Width) * 4;
  // Starting at 1 or later keeps row 0 from being copied onto itself, which memcpy does not allow.
  for (int32_t Y = std::max(RowCount, 1); Y < Bitmap.Height(); ++Y)
    std::memcpy(Bitmap.ScanLine(Y), Bitmap.ScanLine(0), Bytes);
}

// Calls Fn(pixel bytes) for each pixel of the area, then sets its alpha to 255.
template <class TFn>
void ForEachLookupPixel(TSysBitmap& Bitmap, int32_t Width, int32_t RowCount, TFn Fn) {
  for (int32_t Y = 0; Y < RowCount; ++Y) {
    uint8_t* P = Bitmap.ScanLine(Y);
    for (int32_t X = 0; X < Width; ++X, P += 4) {
      Fn(P);
      P[3] = 255;
    }
  }
}

int32_t ReadInt(const TObjectFilter& Filter, std::u16string_view Key, int32_t Default) {
  return TIniItem::GetInt(TIniList::FindItem(Filter.Node, Key), Default);
}

// Nearest integer, ties to even.
int32_t RoundEven(double X) { return static_cast<int32_t>(std::nearbyint(X)); }

// Truncates a channel value toward zero into 0 .. 255 (NaN gives 0).
uint8_t ChannelOf(float V) {
  // The negated comparison is also true for NaN. Both tests must come before the cast, because
  // converting NaN or an out-of-range float to an integer is undefined.
  if (!(V >= 0.0f)) return 0;
  if (V >= 255.0f) return 255;
  return static_cast<uint8_t>(V);
}

// The four cached parameter tables and the language they were built in.
enum : int { ptLevels = 0, ptBrightContrast = 1, ptColorization = 2, ptHSL = 3, ptCount = 4 };
// Guards the language and the tables below. Hold it only for short reads and writes, not across a
// translation.
std::mutex TablesLock;
bool TablesLanguageKnown = false;
std::u16string TablesLanguage;
// An empty array means that the table has not been built for the current language.
TFilterParamInfoArray Tables[ptCount];

TFilterParamInfoArray BuildTable(int Which) {
  struct TRow {
    const char16_t* Name;
    const char16_t* Caption;
    uint8_t Kind;
    double Minimum, Maximum, Default;
  };
  static const TRow Levels[] = {{u"Min", u"Min", fpkInt, 0, 255, 0},
                                {u"Med", u"Med", fpkInt, -100, 100, 0},
                                {u"Max", u"Max", fpkInt, 0, 255, 255}};
  static const TRow BrightContrast[] = {{u"Bright", u"Brightness", fpkInt, -100, 100, 0},
                                        {u"Contrast", u"Contrast", fpkInt, -100, 100, 0}};
  static const TRow Colorization[] = {{u"Color", u"Color", fpkColor, 0, 100, 0},
                                      {u"Amount", u"Amount", fpkInt, 0, 100, 100}};
  static const TRow HSL[] = {{u"Hue", u"Hue", fpkInt, -180, 180, 0},
                             {u"Saturation", u"Saturation", fpkInt, -100, 100, 0},
                             {u"Lightness", u"Lightness", fpkInt, -100, 100, 0}};
  struct TTable {
    const TRow* Rows;
    size_t Count;
  };
  // Which indexes this array, so its order must follow the pt constants above.
  static const TTable All[ptCount] = {{Levels, std::size(Levels)},
                                      {BrightContrast, std::size(BrightContrast)},
                                      {Colorization, std::size(Colorization)},
                                      {HSL, std::size(HSL)}};
  TFilterParamInfoArray Result(All[Which].Count);
  for (size_t I = 0; I < All[Which].Count; ++I) {
    const TRow& R = All[Which].Rows[I];
    InitFilterParamInfo(Result[I], R.Name, R.Caption, R.Kind, R.Minimum, R.Maximum, R.Default);
  }
  return Result;
}

// Returns a copy, so the caller can go on using it after another thread has emptied the cache. The
// language check comes first, or a table in the previous language could be returned.
TFilterParamInfoArray ParamTable(int Which) {
  RefreshFilterParamTables();
  {
    const std::lock_guard<std::mutex> Guard(TablesLock);
    if (!Tables[Which].empty()) return Tables[Which];
  }
  // Built outside the lock: the translations go through the translator hook.
  TFilterParamInfoArray Built = BuildTable(Which);
  const std::lock_guard<std::mutex> Guard(TablesLock);
  // Another thread may have stored its table while this one was building. The stored one stays,
  // and this caller returns its own copy.
  if (Tables[Which].empty()) Tables[Which] = Built;
  return Built;
}

// The count is taken from the same table that GetParamInfos returns, so the two agree when a row
// is added.
int32_t ParamCountOf(int Which) { return static_cast<int32_t>(ParamTable(Which).size()); }

}  // namespace colorfilters_impl
}  // namespace

void RefreshFilterParamTables() {
  using namespace colorfilters_impl;
  // Asked before the lock is taken, because this call too goes through the translator.
  const std::u16string Language = TranslateText(u"", u"", u"");
  const std::lock_guard<std::mutex> Guard(TablesLock);
  // The flag tells the first call apart from a language whose text happens to equal the initial
  // TablesLanguage.
  if (TablesLanguageKnown && Language == TablesLanguage) return;
  TablesLanguageKnown = true;
  TablesLanguage = Language;
  for (TFilterParamInfoArray& T : Tables) T.clear();
}

// ---- TLinearGenerator and its kinds ----

bool TLinearGenerator::LoadParams() {
  // The defaults 1 and 0 leave a channel unchanged. With k = 2 and d = -0.5 the offset is -127.5,
  // and level 100 becomes 72.5, stored as 72.
  const auto K = static_cast<float>(TIniItem::GetFloat(TIniList::FindItem(Node, u"k"), 1.0));
  const auto D = static_cast<float>(TIniItem::GetFloat(TIniList::FindItem(Node, u"d"), 0.0) * 255);
  for (int C = 0; C < 3; ++C) {
    Gain[C] = K;
    Offset[C] = D;
  }
  return true;
}

void TLinearGenerator::ProcessPixels(TSysBitmap& Bitmap, int32_t Width, int32_t RowCount) {
  using namespace colorfilters_impl;
  if (!LookupArea(Bitmap, Width, RowCount)) return;
  ForEachLookupPixel(Bitmap, Width, RowCount, [this](uint8_t* P) {
    for (int C = 0; C < 3; ++C) P[C] = ChannelOf(static_cast<float>(P[C]) * Gain[C] + Offset[C]);
  });
  CopyFirstRowDown(Bitmap, Width, RowCount);
}

bool TBrightContrastGenerator::LoadParams() {
  using namespace colorfilters_impl;
  const int32_t B = std::clamp(ReadInt(*this, u"bright", 0), -100, 100);
  const int32_t C = std::clamp(ReadInt(*this, u"contrast", 0), -100, 100);
  // Contrast is the slope of a line given by its angle. Contrast 0 gives pi / 4 and gain 1,
  // contrast 50 gives pi / 8 and gain about 2.414, and contrast -100 gives pi / 2 and gain 0.
  const auto Angle = static_cast<float>((100 - C) * std::numbers::pi * 0.0025);
  float G = 10000.0f;
  // Only contrast 100 gives an angle this small; it keeps the gain 10000 and avoids dividing by
  // the tangent of zero.
  if (std::fabs(Angle) > 0.001f) {
    G = static_cast<float>(1.0 / std::tan(static_cast<double>(Angle)));
    // Near pi / 2 rounding can turn the tangent negative, which would invert the picture slightly;
    // such a gain becomes 0.
    if (!(G > 0.0f)) G = 0.0f;
    else if (!(G < 10000.0f)) G = 10000.0f;
  }
  // The second term keeps level 127.5 in place when brightness is 0. Brightness is multiplied by
  // the gain as well: brightness 20 with contrast 50 gives 48.3 - 180.3 = -132.0, so level 100
  // becomes 241.4 - 132.0, stored as 109.
  const float O = (static_cast<float>(B) / 255.0f * G + (1.0f - G) * 0.5f) * 255.0f;
  for (int I = 0; I < 3; ++I) {
    Gain[I] = G;
    Offset[I] = O;
  }
  return true;
}

int32_t TBrightContrastGenerator::GetParamCount() {
  return colorfilters_impl::ParamCountOf(colorfilters_impl::ptBrightContrast);
}

TFilterParamInfoArray TBrightContrastGenerator::GetParamInfos() {
  return colorfilters_impl::ParamTable(colorfilters_impl::ptBrightContrast);
}

// Reads no key, so it cannot be adjusted from the block. Level 100 becomes -100 + 255 = 155, and
// whole numbers lose nothing in the truncation.
bool TInvertColor::LoadParams() {
  for (int C = 0; C < 3; ++C) {
    Gain[C] = -1.0f;
    Offset[C] = 255.0f;
  }
  return true;
}

// ---- TLevelsGenerator ----

bool TLevelsGenerator::LoadParams() {
  using namespace colorfilters_impl;
  InMin = static_cast<uint8_t>(std::clamp(ReadInt(*this, u"Min", 0), 0, 255));
  const int32_t M = std::clamp(ReadInt(*this, u"Med", 0), -100, 100);
  const int32_t Max = std::clamp(ReadInt(*this, u"Max", 255), 0, 255);
  // Equal points would divide by zero. Scale 1 makes a threshold instead: a level one above InMin
  // already gives 1 and so full output.
  const double S = InMin == Max ? 1.0 : 1.0 / (Max - InMin);
  // Med 0 gives gamma 1, Med 50 gives 50 / 150 = 0.33 (lighter) and Med -50 gives 150 / 50 = 3
  // (darker). Med -100 would divide by zero and takes the upper limit directly; Med 100 gives 0,
  // which the clamp raises to 0.1.
  const double G = M == -100 ? 10.0 : static_cast<double>(100 - M) / (100 + M);
  const float Limited = std::clamp(static_cast<float>(G), 0.1f, 10.0f);
  for (int C = 0; C < 3; ++C) {
    Scale[C] = S;
    Gamma[C] = Limited;
    OutMin[C] = 0;
    OutMax[C] = 255;
  }
  return true;
}

void TLevelsGenerator::ProcessPixels(TSysBitmap& Bitmap, int32_t Width, int32_t RowCount) {
  using namespace colorfilters_impl;
  if (!LookupArea(Bitmap, Width, RowCount)) return;
  ForEachLookupPixel(Bitmap, Width, RowCount, [this](uint8_t* P) {
    for (int C = 0; C < 3; ++C) {
      // With Min 50, Max 200 and gamma 1, level 125 gives 75 / 150 = 0.5 and is stored as 127.
      // Levels below Min count as 0, and levels above Max pass 1 and are cut to OutMax below.
      const double G = Power(std::max(P[C] - InMin, 0) * Scale[C], Gamma[C]);
      const double Out = OutMin[C] + static_cast<double>(OutMax[C] - OutMin[C]) * G;
      // Min above Max gives a negative scale, and a fractional gamma of a negative base is
      // NaN: it counts as below OutMin.
      if (!(std::trunc(Out) >= OutMin[C])) P[C] = OutMin[C];
      else if (std::trunc(Out) > OutMax[C]) P[C] = OutMax[C];
      else P[C] = static_cast<uint8_t>(Out);
    }
  });
  CopyFirstRowDown(Bitmap, Width, RowCount);
}

int32_t TLevelsGenerator::GetParamCount() { return colorfilters_impl::ParamCountOf(colorfilters_impl::ptLevels); }

TFilterParamInfoArray TLevelsGenerator::GetParamInfos() {
  return colorfilters_impl::ParamTable(colorfilters_impl::ptLevels);
}

// ---- The colorisation kinds ----

bool TColorizationGenerator::LoadParams() {
  using namespace colorfilters_impl;
  const int32_t A = std::clamp(ReadInt(*this, u"Amount", 100), 0, 100);
  Amount = static_cast<float>(A * 0.01);
  const uint32_t ARGB = ByteStrToARGB(TIniItem::GetBytes(TIniList::FindItem(Node, u"Color")));
  // The lowest byte is blue, so Color has the same channel order as the pixel bytes. The top byte
  // of the colour is not used.
  Color[0] = static_cast<uint8_t>(ARGB);
  Color[1] = static_cast<uint8_t>(ARGB >> 8);
  Color[2] = static_cast<uint8_t>(ARGB >> 16);
  return true;
}

// Amount 100 gives 256, which makes the mix reach its target exactly; 50 gives 128, and 0 leaves
// the pixel's colour as it was.
int32_t TColorizationGenerator::AmountFactor() const {
  return colorfilters_impl::RoundEven(static_cast<double>(Amount * 256.0f));
}

void TColorizationGenerator::ProcessPixels(TSysBitmap& Bitmap, int32_t Width, int32_t RowCount) {
  using namespace colorfilters_impl;
  if (!LookupArea(Bitmap, Width, RowCount)) return;
  const int32_t K = AmountFactor();
  ForEachLookupPixel(Bitmap, Width, RowCount, [this, K](uint8_t* P) {
    // Computed before the loop below overwrites P, because all three channels must use the luma of
    // the original pixel.
    const int32_t Luma = (13933 * P[2] + 46871 * P[1] + 7471 * P[0]) >> 16;
    for (int C = 0; C < 3; ++C) {
      const int32_t V = P[C];
      // A colour byte of 128 gives the luma itself. With colour 64, luma 120, channel 100 and K
      // 128 the target is 60 and the result 100 - 20 = 80. The target can pass 255 (colour 255
      // with luma 200 gives 398), hence the cap on the result.
      const int32_t Target = Color[C] * Luma / 128;
      P[C] = static_cast<uint8_t>(std::min(V + K * (Target - V) / 256, 255));
    }
  });
}

void TColorMultiply::ProcessPixels(TSysBitmap& Bitmap, int32_t Width, int32_t RowCount) {
  using namespace colorfilters_impl;
  if (!LookupArea(Bitmap, Width, RowCount)) return;
  const int32_t K = AmountFactor();
  ForEachLookupPixel(Bitmap, Width, RowCount, [this, K](uint8_t* P) {
    for (int C = 0; C < 3; ++C) {
      const int32_t V = P[C];
      // The target is at most V, so this kind can only darken or keep a channel; even colour 255
      // turns 200 into 199.
      const int32_t Target = (Color[C] * V) >> 8;
      // The shift rounds down where the division in the other two kinds rounds toward zero: a
      // difference of -1 with K 128 lowers the channel by 1 here and by 0 there.
      P[C] = static_cast<uint8_t>(std::min(V + ((K * (Target - V)) >> 8), 255));
    }
  });
}

void TDoubleColorMultiply::ProcessPixels(TSysBitmap& Bitmap, int32_t Width, int32_t RowCount) {
  using namespace colorfilters_impl;
  if (!LookupArea(Bitmap, Width, RowCount)) return;
  const int32_t K = AmountFactor();
  ForEachLookupPixel(Bitmap, Width, RowCount, [this, K](uint8_t* P) {
    for (int C = 0; C < 3; ++C) {
      const int32_t V = P[C];
      // Capped before mixing, which changes the result: colour 255 with level 200 gives 398, cut
      // to 255, and K 128 then gives 227. Without this cap the same pixel would reach 255 at half
      // the amount.
      const int32_t Target = std::min((Color[C] * V) >> 7, 255);
      P[C] = static_cast<uint8_t>(std::min(V + K * (Target - V) / 256, 255));
    }
  });
}

// The luma mixes all three channels, so one row of levels cannot describe the result. The two
// multiplying kinds inherit this answer although they treat each channel on its own.
uint8_t TColorizationGenerator::GetKind() { return Disabled ? CombineFilterKinds(this) : static_cast<uint8_t>(fkMixing); }

int32_t TColorizationGenerator::GetParamCount() {
  return colorfilters_impl::ParamCountOf(colorfilters_impl::ptColorization);
}

TFilterParamInfoArray TColorizationGenerator::GetParamInfos() {
  return colorfilters_impl::ParamTable(colorfilters_impl::ptColorization);
}

std::u16string TColorizationGenerator::GetCaption() {
  const std::u16string Preset = TIniItem::GetString(TIniList::FindItem(Node, u"Preset"));
  if (Preset.empty()) return Caption;
  return Caption + u": " + TranslateText(u"ColorCorrect", Preset, Preset);
}

// When the base answers 0 the preset stays. Otherwise the loop removes each "Preset" item,
// duplicates included, and GetCaption falls back to the plain Caption.
int32_t TColorizationGenerator::SetParamValue(int32_t Index, std::u16string_view Text) {
  if (TObjectFilter::SetParamValue(Index, Text) == 0) return 0;
  // The colour no longer matches a preset.
  while (TIniItem* Preset = TIniList::FindItem(Node, u"Preset")) TIniList::RemoveAt(Node, Preset->Index());
  return 2;
}

// ---- THSLGenerator ----

bool THSLGenerator::LoadParams() {
  using namespace colorfilters_impl;
  const int32_t Hue = std::clamp(ReadInt(*this, u"Hue", 0), -180, 180);
  const int32_t Saturation = std::clamp(ReadInt(*this, u"Saturation", 0), -100, 100);
  const int32_t Lightness = std::clamp(ReadInt(*this, u"Lightness", 0), -100, 100);
  // The hue circle has 256 steps here, so 90 degrees become 64 and -180 become -128.
  HueShift = RoundEven(Hue / 360.0 * 256);
  // 100 percent becomes 256, more than the whole scale, so the extreme settings push any value to
  // its limit.
  SaturationShift = RoundEven(Saturation * 2.56);
  LightnessShift = RoundEven(Lightness * 2.56);
  return true;
}

void THSLGenerator::ProcessPixels(TSysBitmap& Bitmap, int32_t Width, int32_t RowCount) {
  using namespace colorfilters_impl;
  if (!LookupArea(Bitmap, Width, RowCount)) return;
  ForEachLookupPixel(Bitmap, Width, RowCount, [this](uint8_t* P) {
    int32_t H, S, L;
    // The pixel stores blue first, while the conversion takes red, green, blue; the write-back
    // below reverses the order again.
    RGBToHSL(P[2], P[1], P[0], H, S, L);
    H += HueShift;
    // Hue wraps round where the other two are clamped: 200 + 128 = 328 becomes 72. One correction
    // is enough because the shift is at most 128 either way.
    if (H < 0) H += 256;
    else if (H >= 256) H -= 256;
    S = std::clamp(S + SaturationShift, 0, 255);
    L = std::clamp(L + LightnessShift, 0, 255);
    int32_t R, G, B;
    HSLToRGB(H, S, L, R, G, B);
    P[0] = static_cast<uint8_t>(B);
    P[1] = static_cast<uint8_t>(G);
    P[2] = static_cast<uint8_t>(R);
  });
}

uint8_t THSLGenerator::GetKind() { return Disabled ? CombineFilterKinds(this) : static_cast<uint8_t>(fkMixing); }

int32_t THSLGenerator::GetParamCount() { return colorfilters_impl::ParamCountOf(colorfilters_impl::ptHSL); }

TFilterParamInfoArray THSLGenerator::GetParamInfos() { return colorfilters_impl::ParamTable(colorfilters_impl::ptHSL); }

std::u16string THSLGenerator::GetCaption() { return Caption; }

// TLinearGenerator gets no name of its own; only its two derived kinds are registered.
void InitializeColorFilters() {
  RegisterFilterClass(&NewObjectFilter<TLevelsGenerator>, u"Levels");
  RegisterFilterClass(&NewObjectFilter<TColorizationGenerator>, u"Colorization");
  RegisterFilterClass(&NewObjectFilter<TBrightContrastGenerator>, u"BrightContrast");
  RegisterFilterClass(&NewObjectFilter<THSLGenerator>, u"HSL");
  RegisterFilterClass(&NewObjectFilter<TColorMultiply>, u"Colorisation2");
  RegisterFilterClass(&NewObjectFilter<TDoubleColorMultiply>, u"Colorisation3");
  RegisterFilterClass(&NewObjectFilter<TInvertColor>, u"Invert");
}
