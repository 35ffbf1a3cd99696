// The object-template vocabulary: texts of the three kinds and the node keys of property kinds.
#include <gtest/gtest.h>

#include <algorithm>

#include "show/TemplateIniUtils.h"

namespace {
namespace templateini_test {

// Checks the text tables of the template kinds by indexing them with their constants and by
// searching them for a text, where -1 means not found. The key lists of the property kinds differ
// from those tables: they are filled by an initialise call and emptied by a finalise call. The
// second test therefore finalises first, to start from empty lists whatever ran before it.
template <size_t N>
int IndexOfText(const std::array<std::u16string_view, N>& Texts, std::u16string_view Text) {
  const auto It = std::find(Texts.begin(), Texts.end(), Text);
  return It == Texts.end() ? -1 : static_cast<int>(It - Texts.begin());
}

}  // namespace templateini_test
}  // namespace

using namespace templateini_test;

TEST(TemplateIniUtils, KindTexts) {
  // The text does not follow the constant's name: vykVideo has MAINVIDEO and vykMainVideo has
  // VIDEO. The positions 7 and 8 are pinned as well.
  EXPECT_EQ(VYKObjectTypeTexts[vykVideo], u"MAINVIDEO");
  EXPECT_EQ(VYKObjectTypeTexts[vykMainVideo], u"VIDEO");
  EXPECT_EQ(IndexOfText(VYKObjectTypeTexts, u"MAINVIDEO"), 7);
  EXPECT_EQ(IndexOfText(VYKObjectTypeTexts, u"VIDEO"), 8);
  EXPECT_EQ(VYKObjectTypeTexts[vykUnknown], u"");
  EXPECT_EQ(VYKObjectTypeTexts[vykViewPort], u"VIEWPORT");
  EXPECT_EQ(TemplateKeyTypeTexts[ktAutoKey], u"AutoKey");
  EXPECT_EQ(PropertyTypeTexts[ptAutoMainImage], u"AutoMainImage");
  EXPECT_EQ(ImageKeys[0], u"ImageName");
  EXPECT_EQ(ImageKeys[2], u"FileName");
  EXPECT_EQ(PresetedMaskPrefixLower, u"presetedmask:");
}

TEST(TemplateIniUtils, NodeKeysOfPropertyKinds) {
  FinalizeTemplateIniUtils();
  EXPECT_TRUE(PropertyNodeKeys(ptFont).empty());
  InitializeTemplateIniUtils();
  EXPECT_EQ(PropertyNodeKeys(ptFont), (std::vector<std::u16string>{u"TextColor", u"TextColorHover", u"TextColorClick",
                                                                    u"FontName", u"FontStyle", u"TextAlign"}));
  EXPECT_TRUE(PropertyNodeKeys(ptAutoKey).empty());
  EXPECT_EQ(PropertyNodeKeys(ptZoom), (std::vector<std::u16string>{u"ScaleX", u"ScaleY"}));
  EXPECT_EQ(PropertyNodeKeys(ptShadow).size(), 7u);
  EXPECT_EQ(PropertyNodeKeys(ptAutoMainImage), (std::vector<std::u16string>{u"Picture"}));
  // A kind number without keys answers with an empty list.
  EXPECT_TRUE(PropertyNodeKeys(static_cast<TPropertyTypes>(11)).empty());
  // Initialising twice builds the same lists.
  InitializeTemplateIniUtils();
  EXPECT_EQ(PropertyNodeKeys(ptPan), (std::vector<std::u16string>{u"Position"}));
}
