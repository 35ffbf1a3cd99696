/*
 * Turns the raw text of skin entries into strings and rectangles and holds sizes to limits.
 * SkinText fetches a value by section and key; SkinBoundsFromText cuts a bounds text with
 * SplitSkinList and hands the items to SkinItemsRect. Nothing is kept between calls, and a wrong
 * item count or an exceeded limit leaves as an exception.
 */
#include "viewer/NavSkin.h"

#include <algorithm>

#include "foundation/NumberText.h"
#include "foundation/StringUtils.h"

namespace {

constexpr int32_t SkinNumberLimit = 1 << 24;

int32_t SkinItemNumber(const std::u16string& Item) {
  return std::clamp(StringToIntDef(Item, 0), -SkinNumberLimit, SkinNumberLimit);
}

}  // namespace

std::vector<std::u16string> SplitSkinList(std::u16string_view Value) {
  std::vector<std::u16string> Items;
  if (Value.empty()) return Items;
  bool InQuotes = false;
  std::size_t Start = 0;
  // Runs one step past the end so that the last item is pushed too: "0,0,20," gives four items,
  // the last one empty.
  for (std::size_t I = 0; I <= Value.size(); ++I) {
    if (I < Value.size() && Value[I] == u'"') InQuotes = !InQuotes;
    if (I == Value.size() || (Value[I] == u',' && !InQuotes)) {
      Items.push_back(TrimSpaces(Value.substr(Start, I - Start)));
      Start = I + 1;
    }
  }
  return Items;
}

TRect SkinItemsRect(const std::vector<std::u16string>& Items) {
  int32_t V[4] = {0, 0, 0, 0};
  // Missing items stay 0 and those past the fourth are ignored; 10,20,30,40 gives (10, 20, 40,
  // 60).
  for (std::size_t I = 0; I < 4 && I < Items.size(); ++I) V[I] = SkinItemNumber(Items[I]);
  return TRect{V[0], V[1], V[0] + V[2], V[1] + V[3]};
}

std::u16string SkinText(const TIniFile& Ini, std::u16string_view Section, std::u16string_view Key,
                        std::u16string_view Default) {
  const TIniItem* Item = TIniList::FindItem(Ini.FindSection(Section), Key);
  return Item ? TIniItem::GetString(Item) : std::u16string(Default);
}

bool SkinHasKey(const TIniFile& Ini, std::u16string_view Section, std::u16string_view Key) {
  return TIniList::FindItem(Ini.FindSection(Section), Key) != nullptr;
}

TRect SkinBoundsFromText(std::u16string_view Text) {
  if (Text.empty()) return TRect{};
  const std::vector<std::u16string> Items = SplitSkinList(Text);
  // Only the count is checked here: "a,b,c,d" passes and gives zeros.
  if (Items.size() != 4)
    throw ENavSkinError(u"Bounds should contains 4 values. For example: BtnTextureNormalBounds=0,0,20,20. But VYK found only " +
                        IntToStr(static_cast<int64_t>(Items.size())) + u" values.");
  return SkinItemsRect(Items);
}

std::u16string SkinFilePath(std::u16string_view Folder, std::u16string_view Name) {
  // Adds no delimiter, so Folder must already end with its own.
  return std::u16string(Folder) + std::u16string(Name);
}

void CheckSkinLimit(int64_t Value, int64_t Limit) {
  if (Value < 0 || Value > Limit) throw ENavSkinTooLarge();
}
