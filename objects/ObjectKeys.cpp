// The keys every object kind shares, read by TVykObject::LoadProps from one table of key,
// reading and default. Missing keys and values that do not read take the default.
#include <array>
#include <cmath>
#include <string_view>

#include "foundation/IniFile.h"
#include "imaging/ColorProfile.h"
#include "imaging/CustomNavBar.h"
#include "objects/VykObject.h"

namespace objectkeys_impl {

// How a key's value is read.
enum TKeyReading : uint8_t {
  krBool,   // "1" or "0"
  krInt,    // a whole number
  krFloat,  // a number
  krFit,    // "None", "PlaceInto", "Cover", compared without case
  krPlace,  // "Absolute", "Percent", compared without case
};

constexpr std::u16string_view FitNames[] = {u"None", u"PlaceInto", u"Cover"};
constexpr std::u16string_view PlaceNames[] = {u"Absolute", u"Percent"};

// One shared key: where it goes and what it is without a readable value.
struct TCommonKey {
  std::u16string_view Key;
  TKeyReading Reading;
  double Default;
  void (*Store)(TVykObject& O, double V);
};

// ShadowEnable's default depends on the kind (texts have a shadow) and is read apart; so are
// "ShadowColor" and "Action", which are not numbers.
const TCommonKey CommonKeys[] = {
    {u"FitMode", krFit, 1, [](TVykObject& O, double V) { O.FitMode = static_cast<uint8_t>(V); }},
    {u"PosMode", krPlace, 1, [](TVykObject& O, double V) { O.PosMode = static_cast<uint8_t>(V); }},
    {u"CenterMode", krPlace, 1, [](TVykObject& O, double V) { O.CenterMode = static_cast<uint8_t>(V); }},
    {u"TranspForClick", krBool, 0, [](TVykObject& O, double V) { O.TranspForClick = V != 0; }},
    {u"TreeNode", krBool, 1, [](TVykObject& O, double V) { O.TreeNode = V != 0; }},
    {u"NestedOpacity", krBool, 0, [](TVykObject& O, double V) { O.NestedOpacity = V != 0; }},
    {u"NestedColorisation", krBool, 0, [](TVykObject& O, double V) { O.NestedColorisation = V != 0; }},
    {u"BlurMode", krInt, 0, [](TVykObject& O, double V) { O.BlurMode = static_cast<int32_t>(V); }},
    {u"ShadowSize", krFloat, 16, [](TVykObject& O, double V) { O.ShadowParams.Size = static_cast<float>(V); }},
    {u"ShadowOpacity", krFloat, 59, [](TVykObject& O, double V) { O.ShadowOpacity = static_cast<float>(V); }},
    {u"ShadowDistance", krFloat, 1.5, [](TVykObject& O, double V) { O.ShadowDistance = static_cast<float>(V); }},
    {u"ShadowAngle", krFloat, 45, [](TVykObject& O, double V) { O.ShadowAngle = V; }},
    {u"ShadowSpreadIndex", krInt, 0,
     [](TVykObject& O, double V) { O.ShadowParams.CurvePreset = static_cast<int32_t>(V); }},
    {u"3DShadow", krBool, 0, [](TVykObject& O, double V) { O.ShadowParams.AlongObjectAxes = V != 0; }},
    {u"ChildInvis", krBool, 0, [](TVykObject& O, double V) { O.ChildInvis = V != 0; }},
    // Back-face hiding above 1, front-face hiding for odd values.
    {u"HideMode", krInt, 0,
     [](TVykObject& O, double V) {
       O.HideWhenBack = V > 1;
       O.HideWhenFront = (static_cast<int32_t>(V) & 1) != 0;
     }},
};

double ReadCommonKey(const TIniItem* Item, const TCommonKey& K) {
  const int32_t D = static_cast<int32_t>(K.Default);
  switch (K.Reading) {
    case krBool:
      return TIniItem::GetBool(Item, K.Default != 0) ? 1 : 0;
    case krInt:
      return TIniItem::GetInt(Item, D);
    case krFloat: {
      const double V = TIniItem::GetFloat(Item, K.Default);
      return std::isfinite(V) ? V : K.Default;
    }
    case krFit:
      return TIniItem::GetIndexIn(Item, FitNames, 2, true, D);
    case krPlace:
      return TIniItem::GetIndexIn(Item, PlaceNames, 1, true, D);
  }
  return K.Default;
}

}  // namespace objectkeys_impl

void TVykObject::LoadProps(TVykObjectProps* Node) {
  using namespace objectkeys_impl;
  if (!Node) return;
  ObjectKey = Node->Guid;
  for (const TCommonKey& K : CommonKeys) K.Store(*this, ReadCommonKey(Node->FindItem(K.Key), K));
  ShadowEnable = TIniItem::GetBool(Node->FindItem(u"ShadowEnable"), Node->Kind == pot_Text);
  ShadowColor = ParseColorBytes(Node->FindItem(u"ShadowColor"), TFColor{0, 0, 0});
  // Colours are drawn in the output profile once colour management is on; a shadow that is
  // not drawn needs no conversion.
  ShadowColorOut = ShadowColor;
  if (!ColorManagementOff() && ShadowEnable) ConvertColor(GetOutputProfile(), ShadowColorOut, ShadowColor);
  Action = TIniItem::GetString(Node->FindItem(u"Action"));
}
