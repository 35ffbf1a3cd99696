#include "foundation/PathNames.h"

#include "foundation/PathText.h"

std::u16string ExtractLastName(std::u16string_view Path) { return ExtractName(Path); }

std::u16string StripLastName(std::u16string_view Path, bool KeepSeparator) {
  if (Path.empty()) return {};
  // The last character is passed over, so a trailing separator belongs to the last name.
  const size_t S = Path.substr(0, Path.size() - 1).find_last_of(u"\\/");
  if (S == std::u16string_view::npos) return {};
  return std::u16string(Path.substr(0, KeepSeparator ? S + 1 : S));
}
