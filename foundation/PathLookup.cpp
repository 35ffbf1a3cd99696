/*
 * Walks a path one part at a time, trying the exact name first and listing the folder only when
 * that is missing, so the usual case costs one attribute query per part.
 */
#include "foundation/PathLookup.h"

#include "foundation/CaseFolding.h"
#include "foundation/FileAPI.h"
#include "foundation/PathText.h"

namespace {

// The entry of Folder whose name equals Part without regard to case; empty when none does.
std::u16string FindEntryNoCase(const std::u16string& Folder, const std::u16string& Part) {
  TFileAPI* Api = FileAPI();
  TFindData Data;
  const THandle H = Api->FindFirstFile(JoinPath(Folder, u"*"), Data);
  if (H == INVALID_HANDLE_VALUE) return {};
  std::u16string Best;
  do {
    // Keeps the smallest match, so the result does not depend on listing order: of "a.png" and
    // "A.png", "A.png" wins.
    if (!IsDotName(Data.Name) && SameTextFolded(Data.Name, Part) &&
        (Best.empty() || Data.Name < Best))
      Best = Data.Name;
  } while (Api->FindNextFile(H, Data));
  Api->FindClose(H);
  return Best;
}

}  // namespace

std::u16string ResolvePathNoCase(const std::u16string& Folder, const std::u16string& Name) {
  const int32_t Root = PathRootLength(Name);
  std::u16string Current = Folder;
  if (Root > 0) {
    // Only a root of length 1, a single delimiter, can be mapped; Folder is then ignored.
    if (Root != 1) return {};
    Current = u"/";
  }
  size_t I = static_cast<size_t>(Root);
  while (I < Name.size()) {
    size_t End = I;
    while (End < Name.size() && !IsPathDelimiter(Name[End])) ++End;
    const std::u16string Part = Name.substr(I, End - I);
    I = End + 1;
    // Skips doubled and trailing delimiters; an empty Name thus yields Folder itself.
    if (Part.empty() || Part == u".") continue;
    const std::u16string Exact = JoinPath(Current, Part);
    // A ".." is joined without being checked or collapsed.
    if (Part == u".." || FileAPI()->GetFileAttributes(Exact) != INVALID_FILE_ATTRIBUTES) {
      Current = Exact;
      continue;
    }
    const std::u16string Found = FindEntryNoCase(Current, Part);
    if (Found.empty()) return {};
    Current = JoinPath(Current, Found);
  }
  return Current;
}
