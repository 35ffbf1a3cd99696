/*
 * Matches a path's extension against a word list and builds such lists from blank-separated text,
 * with NextListWord as the cursor that MakeExtList advances until it returns false.
 */
#include "viewer/WordLists.h"

#include "foundation/CaseFolding.h"
#include "foundation/PathText.h"

bool HasExtIn(std::u16string_view Path, const std::vector<std::u16string>& Words) {
  const int32_t Dot = ExtDotPos(Path);
  // substr throws when its start lies beyond the size; a start equal to the size gives an empty
  // extension, refused below.
  if (Dot > static_cast<int32_t>(Path.size())) return false;
  const std::u16string_view Ext = Path.substr(static_cast<size_t>(Dot));
  if (Ext.empty()) return false;
  for (const std::u16string& W : Words)
    if (SameTextFolded(Ext, W)) return true;
  return false;
}

std::u16string SlashesToBackslashes(std::u16string_view Text) {
  std::u16string R(Text);
  for (char16_t& C : R)
    if (C == u'/') C = u'\\';
  return R;
}

bool NextListWord(std::u16string_view Text, int32_t& Start, int32_t& Length) {
  const int64_t Size = static_cast<int64_t>(Text.size());
  // In "tif tiff" the first word gives Start 1 and Length 3, so the next scan begins at index 3,
  // the blank.
  int64_t I = Start > 0 ? int64_t{Start} - 1 + Length : 0;
  if (I < 0) I = 0;
  while (I < Size && Text[static_cast<size_t>(I)] < 33) ++I;
  if (I >= Size) {
    // Start still marks the last word, so callers must stop at the first false.
    Length = 0;
    return false;
  }
  int64_t End = I;
  while (End < Size && Text[static_cast<size_t>(End)] > 32) ++End;
  Start = static_cast<int32_t>(I + 1);
  Length = static_cast<int32_t>(End - I);
  return true;
}

std::vector<std::u16string> MakeExtList(std::u16string_view Words, std::u16string_view Prefix) {
  std::vector<std::u16string> List;
  int32_t Start = 0, Length = 0;
  while (NextListWord(Words, Start, Length))
    List.push_back(std::u16string(Prefix) + std::u16string(Words.substr(static_cast<size_t>(Start - 1), static_cast<size_t>(Length))));
  return List;
}
