/*
 * Looks up a file name's extension in a list by scanning the words from left to right.
 */
#include "show/FileExtList.h"

#include "foundation/CaseFolding.h"
#include "foundation/PathText.h"

int32_t FindFileExtInList(std::u16string_view FileName, std::u16string_view List) {
  const std::u16string Ext = ExtractExt(FileName);
  if (Ext.size() < 2) return -1;
  const std::u16string_view Bare = std::u16string_view(Ext).substr(1);
  int32_t Word = 0;
  size_t I = 0;
  while (I < List.size()) {
    while (I < List.size() && List[I] <= u' ') ++I;
    if (I >= List.size()) break;
    size_t J = I;
    while (J < List.size() && List[J] > u' ') ++J;
    // Whole words are compared: for a.TIFF in "tif tiff webp", tif fails and tiff answers 1.
    if (SameTextFolded(List.substr(I, J - I), Bare)) return Word;
    ++Word;
    I = J;
  }
  return -1;
}
