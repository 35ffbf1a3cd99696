#pragma once
// The vocabulary of object templates in the project tree: key kinds, property kinds and object
// kinds with their texts, and the object-node keys each property kind covers.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Kinds of template keys.
enum TTemplateKeyType : int32_t { ktKeyPoint, ktShadow, ktFont, ktText, ktImage, ktAutoKey };
inline constexpr std::array<std::u16string_view, 6> TemplateKeyTypeTexts = {u"KeyPoint", u"Shadow", u"Font",
                                                                              u"Text",     u"Image",  u"AutoKey"};

// Kinds of template properties.
enum TPropertyTypes : int32_t {
  ptPan,
  ptZoom,
  ptRotate,
  ptOpacity,
  ptText,
  ptFont,
  ptShadow,
  ptAutoKey,
  ptAutoImage,
  ptOpenImage,
  ptAutoMainImage
};
inline constexpr std::array<std::u16string_view, 11> PropertyTypeTexts = {
    u"Pan", u"Zoom", u"Rotate", u"Opacity", u"Text", u"Font", u"Shadow", u"AutoKey", u"AutoImage", u"OpenImage",
    u"AutoMainImage"};

// Kinds of slide objects. Value 7 is written "MAINVIDEO" and value 8 "VIDEO".
enum TVYKObjectTypes : int32_t {
  vykSlide,
  vykKeyPoint,
  vykText,
  vykButton,
  vykImage,
  vykBox,
  vykMainImage,
  vykVideo,
  vykMainVideo,
  vykViewPort,
  vykMask,
  vykUnknown
};
inline constexpr std::array<std::u16string_view, 12> VYKObjectTypeTexts = {
    u"SLIDE", u"KEYPOINT", u"TEXT",      u"BUTTON", u"IMAGE", u"BOX",
    u"MAINIMAGE", u"MAINVIDEO", u"VIDEO", u"VIEWPORT", u"MASK", u""};

// Keys that name an object's image file, in this order.
inline constexpr std::array<std::u16string_view, 3> ImageKeys = {u"ImageName", u"Picture", u"FileName"};
// The prefix of preset masks, in its two letter cases.
inline constexpr std::u16string_view PresetedMaskPrefix = u"PRESETEDMASK:";
inline constexpr std::u16string_view PresetedMaskPrefixLower = u"presetedmask:";

// Builds the node-key lists of the property kinds (start-up, before other threads run);
// FinalizeTemplateIniUtils releases them.
void InitializeTemplateIniUtils();
void FinalizeTemplateIniUtils();
// The object-node keys that a property kind covers (none for ptAutoKey, and none for any
// kind before InitializeTemplateIniUtils).
const std::vector<std::u16string>& PropertyNodeKeys(TPropertyTypes Kind);
