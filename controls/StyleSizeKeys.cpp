/*
 * Reads size values from a style section and forces them into one range before they can size a
 * bitmap. Both readers pass what they find through the same logging clamp, which compares the
 * value before and after holding it.
 */
#include "controls/StyleSizeKeys.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/CommaList.h"
#include "foundation/Log.h"

namespace {
namespace style_size_keys_impl {

// V held to the limit; a value outside is logged with the section and key it came from.
double HeldAndLogged(TIniSection* Section, std::u16string_view Key, double V) {
  const double Held = HoldStyleSize(V);
  if (Held != V)
    GetLog()->Log(u"Style size \"" + std::u16string(Key) + u"\" of [" + TIniItem::GetKey(Section) +
                  u"] held to 0..4096");
  return Held;
}

}  // namespace style_size_keys_impl
}  // namespace

using namespace style_size_keys_impl;

// NaN is tested first because clamp would hand it back unchanged.
double HoldStyleSize(double V) { return std::isnan(V) ? 0 : std::clamp(V, 0.0, double(StyleSizeLimit)); }

// Holding before the cast keeps the conversion in range; 2.5 gives 2 and 3.5 gives 4.
int32_t RoundStyleSize(double V) { return static_cast<int32_t>(std::nearbyint(HoldStyleSize(V))); }

int32_t ReadStyleSize(TIniSection* Section, std::u16string_view Key, int32_t Default) {
  const TIniItem* It = TIniList::FindItem(Section, Key);
  if (!It) return Default;
  const int64_t V = TIniItem::GetInt64(It, Default);
  return static_cast<int32_t>(HeldAndLogged(Section, Key, static_cast<double>(V)));
}

TStyleMargins ReadStyleMargins(TIniSection* Section, float Default) {
  TCommaList L;
  TIniItem::GetList(TIniList::FindItem(Section, u"content_marg"), L);
  float M[4];
  for (int32_t I = 0; I < 4; ++I) {
    // NaN marks a missing entry, so it and infinities become Default, while a finite 5000 is held
    // to 4096 and logged.
    const double V = L.GetFloat(I, NAN);
    M[I] = std::isfinite(V) ? static_cast<float>(HeldAndLogged(Section, u"content_marg", V)) : Default;
  }
  return {M[0], M[1], M[2], M[3]};
}
