/*
 * Holds the parameters of a shadow, turns them into the image name and back, and works out how far
 * a working bitmap is halved. The setters drop both cached keys when a value changes, and
 * ShadowKey rebuilds its text on the next request. Code that writes a keyed field directly must
 * clear the keys itself.
 */
#include "objects/ShadowParams.h"

#include <cmath>

#include "foundation/NumberText.h"
#include "foundation/NameFields.h"
#include "objects/GeneratedNameFields.h"

namespace {

template <class T>
void ShadowParamsStore(TShadowParams& P, T& Field, const T& Value) {
  // An equal value keeps the cached keys, so repeated setting costs no rebuilding.
  if (Field == Value) return;
  Field = Value;
  P.Key.clear();
  P.NormalizedKey.clear();
}

}  // namespace

void TShadowParams::SetMipLevel(int32_t Value) { ShadowParamsStore(*this, MipLevel, Value); }
void TShadowParams::SetSize(float Value) { ShadowParamsStore(*this, Size, Value); }
void TShadowParams::SetCurvePreset(int32_t Value) { ShadowParamsStore(*this, CurvePreset, Value); }
void TShadowParams::SetTextSource(bool Value) { ShadowParamsStore(*this, TextSource, Value); }
void TShadowParams::SetFillAlpha(uint8_t Value) { ShadowParamsStore(*this, FillAlpha, Value); }
void TShadowParams::SetGradAlpha1(uint8_t Value) { ShadowParamsStore(*this, GradAlpha1, Value); }
void TShadowParams::SetGradAlpha2(uint8_t Value) { ShadowParamsStore(*this, GradAlpha2, Value); }
void TShadowParams::SetGradType(uint8_t Value) { ShadowParamsStore(*this, GradType, Value); }

void TShadowParams::SetMargins(float X, float Y) {
  if (MarginX == X && MarginY == Y) return;
  MarginX = X;
  MarginY = Y;
  Key.clear();
  NormalizedKey.clear();
}

void TShadowParams::SetRect(const TFloatRect& Value) {
  if (Rect.Left == Value.Left && Rect.Top == Value.Top && Rect.Right == Value.Right && Rect.Bottom == Value.Bottom)
    return;
  Rect = Value;
  Key.clear();
  NormalizedKey.clear();
}

// The field order is the one ParseShadowName reads by index, so both change together. The
// reference points into P and its text goes when a setter clears the key.
const std::u16string& ShadowKey(TShadowParams& P) {
  if (!P.Key.empty()) return P.Key;
  std::u16string K(ShadowNamePrefix);
  for (float V : {P.Rect.Left, P.Rect.Top, P.Rect.Right, P.Rect.Bottom, P.MarginX, P.MarginY})
    K += FloatToStrTrim(V, 2) + u":";
  K += IntToStr(P.FillAlpha) + u":" + FloatToStrTrim(P.Size, 2) + u":" + IntToStr(P.CurvePreset) + u":" +
       IntToStr(P.GradType) + u":" + IntToStr(P.GradAlpha1) + u":" + IntToStr(P.GradAlpha2) + u":" +
       IntToStr(P.MipLevel) + u":" + (P.TextSource ? u"1" : u"0");
  P.Key = std::move(K);
  return P.Key;
}

std::u16string ShadowImageName(TShadowParams& P) { return ShadowKey(P) + u":" + P.SourceName; }

// Fields past the end of a short name read as empty text. Key stays empty, so the next ShadowKey
// builds it from the parsed values.
TShadowParams ParseShadowName(std::u16string_view Name) {
  if (Name.starts_with(ShadowNamePrefix)) Name.remove_prefix(ShadowNamePrefix.size());
  const std::vector<std::u16string_view> F = SplitNameFields(Name, 15);
  auto Field = [&F](std::size_t I) { return I < F.size() ? F[I] : std::u16string_view(); };
  auto Float = [&Field](std::size_t I) { return GenNameSingle(Field(I), 0); };
  auto Int = [&Field](std::size_t I, int64_t Min, int64_t Max, int64_t Default) {
    return GenNameInt(Field(I), Min, Max, Default);
  };
  TShadowParams P;
  P.Rect = {Float(0), Float(1), Float(2), Float(3)};
  P.MarginX = Float(4);
  P.MarginY = Float(5);
  P.FillAlpha = static_cast<uint8_t>(Int(6, 0, 255, 255));
  P.Size = Float(7);
  P.CurvePreset = static_cast<int32_t>(Int(8, INT32_MIN, INT32_MAX, 0));
  P.GradType = static_cast<uint8_t>(Int(9, 0, 255, 8));
  P.GradAlpha1 = static_cast<uint8_t>(Int(10, 0, 255, 0));
  P.GradAlpha2 = static_cast<uint8_t>(Int(11, 0, 255, 0));
  P.MipLevel = static_cast<int32_t>(Int(12, INT32_MIN, INT32_MAX, 0));
  P.TextSource = Field(13) == u"1";
  P.SourceName = std::u16string(Field(14));
  return P;
}

// Halves W and H in place, first until the area fits, then until each side does, and returns 2 to
// the number of halvings: after three, 800 x 400 is 100 x 50 and the factor 8. Fractions are kept
// for the caller to round. The limit of 300 ends the loops for an infinite size, which halving
// never reduces.
double ShadowReduceSize(float& W, float& H) {
  int32_t Halvings = 0;
  while (W * H > ShadowMaxWorkPixels && Halvings < 300) {
    W /= 2;
    H /= 2;
    ++Halvings;
  }
  while ((W > ShadowMaxWorkSide || H > ShadowMaxWorkSide) && Halvings < 300) {
    W /= 2;
    H /= 2;
    ++Halvings;
  }
  return std::ldexp(1.0, Halvings);
}

// W and H are copies here, so the caller's sizes stay unreduced.
double ShadowDownsampleFactor(float W, float H) { return ShadowReduceSize(W, H); }
