/*
 * Keeps one list of object-node keys per property kind, indexed by the kind's number. The lists
 * are empty until InitializeTemplateIniUtils fills them and empty again after
 * FinalizeTemplateIniUtils; lookups take no lock.
 */
#include "show/TemplateIniUtils.h"

#include <initializer_list>

namespace {
namespace templateini_impl {

std::array<std::vector<std::u16string>, PropertyTypeTexts.size()> NodeKeys;
const std::vector<std::u16string> NoKeys;

void SetKeys(TPropertyTypes Kind, std::initializer_list<std::u16string_view> Keys) {
  auto& List = NodeKeys[static_cast<size_t>(Kind)];
  // Clearing first lets a second initialisation replace the keys instead of doubling them.
  List.clear();
  for (std::u16string_view K : Keys) List.emplace_back(K);
}

}  // namespace templateini_impl
}  // namespace

void InitializeTemplateIniUtils() {
  using namespace templateini_impl;
  SetKeys(ptPan, {u"Position"});
  SetKeys(ptZoom, {u"ScaleX", u"ScaleY"});
  SetKeys(ptRotate, {u"Angle"});
  SetKeys(ptOpacity, {u"Opacity"});
  SetKeys(ptText, {u"Text"});
  SetKeys(ptFont, {u"TextColor", u"TextColorHover", u"TextColorClick", u"FontName", u"FontStyle", u"TextAlign"});
  SetKeys(ptShadow, {u"ShadowEnable", u"ShadowColor", u"ShadowOpacity", u"ShadowAngle", u"ShadowDistance",
                     u"ShadowSize", u"ShadowSpreadIndex"});
  SetKeys(ptAutoKey, {});
  SetKeys(ptAutoImage, {u"ImageName"});
  SetKeys(ptOpenImage, {u"ImageName"});
  SetKeys(ptAutoMainImage, {u"Picture"});
}

void FinalizeTemplateIniUtils() {
  // References handed out by PropertyNodeKeys still point at these vectors afterwards, but find
  // them empty.
  for (auto& List : templateini_impl::NodeKeys) {
    List.clear();
    List.shrink_to_fit();
  }
}

const std::vector<std::u16string>& PropertyNodeKeys(TPropertyTypes Kind) {
  using namespace templateini_impl;
  // The unsigned cast turns a negative kind into a large number, so -1 and 11 alike get the shared
  // empty list.
  if (static_cast<uint32_t>(Kind) >= NodeKeys.size()) return NoKeys;
  return NodeKeys[static_cast<size_t>(Kind)];
}
