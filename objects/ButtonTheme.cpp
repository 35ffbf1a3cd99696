#include "objects/ButtonTheme.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "foundation/JSON.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "foundation/JSONReader.h"
#include "imaging/LinearGradient.h"
#include "imaging/Path.h"
#include "imaging/RasterHelper.h"
#include "imaging/SysImage.h"

namespace {
namespace button_theme_impl {

constexpr TFColorA ThemeGrey{128, 128, 128, 255};
// The largest corner radius painted, in pixels (four design heights). Curves are flattened
// in steps of about two pixels, so the work grows with the radius a theme text names; a
// radius beyond this only bends the shape outside the image further.
constexpr double ThemeMaxCornerPixels = 4.0 * ThemeImageHeight;

uint32_t ThemeARGB(TFColorA C) { return std::bit_cast<uint32_t>(C); }

// A number of the theme; one that is not finite counts as absent.
double ThemeNumber(TJSONItem* Item, double Default) {
  const double V = TJSONItem::GetFloat(Item, Default);
  return std::isfinite(V) ? V : Default;
}

TFColorA ThemeColorOf(TJSONItem* Item, TFColorA Default) {
  if (!Item) return Default;
  return ParseThemeColor(TJSONItem::GetText(Item));
}

// One state from its member, with the defaults of the theme text.
TButtonThemeState ReadThemeState(TJSONItem* Node) {
  TButtonThemeState S;
  TJSONItem* Border = TJSONItem::FindPath(Node, u"Border");
  S.Radius = ThemeNumber(TJSONItem::FindPath(Border, u"Radius"), 0);
  S.BorderWidth = ThemeNumber(TJSONItem::FindPath(Border, u"Width"), 0);
  S.BorderColor = ThemeColorOf(TJSONItem::FindPath(Border, u"Color"), TFColorA{0, 0, 0, 0});
  TJSONItem* Fill = TJSONItem::FindPath(Node, u"FillColor");
  // A kind past a byte is no kind a theme defines (filled as solid), not its low byte.
  const auto Kind = static_cast<int64_t>(TJSONItem::GetInt(TJSONItem::FindPath(Fill, u"FillType"), 0));
  S.FillType = Kind >= 0 && Kind <= 255 ? static_cast<uint8_t>(Kind) : uint8_t{255};
  S.Color1 = ThemeColorOf(TJSONItem::FindPath(Fill, u"Color1"), ThemeGrey);
  S.Color2 = ThemeColorOf(TJSONItem::FindPath(Fill, u"Color2"), ThemeGrey);
  S.Color3 = ThemeColorOf(TJSONItem::FindPath(Fill, u"Color3"), ThemeGrey);
  return S;
}

// X rounded to the nearest integer, halves to even, kept inside the 32-bit range.
int32_t ThemeRoundEven(double X) {
  if (!std::isfinite(X)) return 0;
  const double R = std::nearbyint(X);
  if (R >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (R <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(R);
}

}  // namespace button_theme_impl
}  // namespace

using namespace button_theme_impl;

TFColorA ParseThemeColor(const TByteString& Text) {
  auto Pair = [&](int32_t Start) { return static_cast<uint8_t>(Text.HexToInt(Start, 2)); };
  TFColorA C;
  C.A = Pair(0);
  C.B = Pair(2);
  C.G = Pair(4);
  C.R = Pair(6);
  return C;
}

TButtonGenerator::TButtonGenerator() {
  None.Radius = 0.1;
  None.BorderWidth = 0.05;
  None.BorderColor = ThemeGrey;
  None.FillType = ThemeFillSolid;
  None.Color1 = None.Color2 = None.Color3 = ThemeGrey;
  Hot = None;
  Pressed = None;
}

void TButtonGenerator::LoadTheme(const std::u16string& ThemeText) {
  TRef<TJSONItem> Root = ParseJSON(TByteString::FromUnicode(ThemeText));
  if (!Root) return;
  if (TJSONItem* NameItem = TJSONItem::FindPath(Root.Get(), u"Name")) Name = TJSONItem::GetString(NameItem);
  None = ReadThemeState(TJSONItem::ForcePath(Root.Get(), u"None"));
  Hot = ReadThemeState(TJSONItem::ForcePath(Root.Get(), u"Hot"));
  Pressed = ReadThemeState(TJSONItem::ForcePath(Root.Get(), u"Pressed"));
}

const TButtonThemeState& TButtonGenerator::StateOf(int32_t State) const {
  switch (State) {
    case 1: return Hot;
    case 2: return Pressed;
    default: return None;
  }
}

TRef<TImage> TButtonGenerator::Render(int32_t State) const {
  const TButtonThemeState& S = StateOf(State);
  constexpr float W = ThemeImageWidth, H = ThemeImageHeight;
  double Corner = 0.5 * H * S.Radius;
  if (std::fabs(Corner) > ThemeMaxCornerPixels) {
    GetLog()->LogOnce(u"Button theme: corner radius " + FloatToStrTrim(Corner, 2) + u" cut to " +
                      FloatToStrTrim(ThemeMaxCornerPixels, 0) + u" pixels");
    Corner = std::copysign(ThemeMaxCornerPixels, Corner);
  }
  const auto R = static_cast<float>(Corner);
  const auto B = static_cast<float>(0.25 * H * S.BorderWidth);
  TRef<TRasterHelper> Raster = MakeRef<TRasterHelper>();
  // Cleared to the border's own colour at alpha 0, so that anti-aliased edges blend towards it.
  Raster->BeginPaintColor(ThemeImageWidth + 2, ThemeImageHeight + 2, ThemeARGB(S.BorderColor) & 0x00FFFFFF);
  TPath Shape;
  if (R == 0) {
    PathAddRectFrame(Shape, 0, 0, W, H, B);
    Raster->Color = ThemeARGB(S.BorderColor);
    Raster->DrawPath(Shape, false);
    Shape.Count = 0;
    PathAddRect(Shape, B, B, W - 2 * B, H - 2 * B);
  } else {
    PathAddRoundRect(Shape, B / 2, B / 2, W - B, H - B, R);
  }
  TRef<TLinearGradient> Gradient;
  if (S.FillType >= ThemeFillVertical2 && S.FillType <= ThemeFillHorizontal3) {
    Gradient = MakeRef<TLinearGradient>();
    Gradient->AddStop(0.0f, ThemeARGB(S.Color1));
    Gradient->AddStop(1.0f, ThemeARGB(S.Color2));
    if (S.FillType == ThemeFillVertical3 || S.FillType == ThemeFillHorizontal3)
      Gradient->AddStop(0.5f, ThemeARGB(S.Color3));
    const bool Vertical = S.FillType <= ThemeFillVertical3;
    Gradient->SetLine({0, 0}, Vertical ? TFloatPoint{0, H} : TFloatPoint{W, 0});
    Gradient->Build(1.0f);
  }
  // Fill kinds the themes do not define fill with Color1, as a solid fill does.
  Raster->Color = ThemeARGB(S.Color1);
  Raster->Gradient = Gradient.Get();
  Raster->DrawPath(Shape, false);
  Raster->Gradient = nullptr;
  if (R != 0) {
    Raster->Color = ThemeARGB(S.BorderColor);
    Raster->StrokePath(Shape, B, true);
  }
  TRef<TDirectBitmap> Painted = Raster->EndPaint();
  TDirectBitmap* Bitmap = Painted.Detach();
  return ImageFromBitmapHook ? ImageFromBitmapHook(Bitmap, true, u"") : SysImageFromBitmap(Bitmap, true, u"");
}

TRect TButtonGenerator::GetStateMargins(int32_t State) const {
  const TButtonThemeState& S = StateOf(State);
  const int32_t M = ThemeRoundEven(ThemeImageHeight * (0.25 * S.BorderWidth + 0.5 * S.Radius));
  const auto Far = [](int32_t Size, int32_t M) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{Size} - M, INT32_MIN, INT32_MAX));
  };
  return {M, M, Far(ThemeImageWidth, M), Far(ThemeImageHeight, M)};
}
