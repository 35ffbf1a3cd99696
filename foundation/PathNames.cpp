#include "foundation/PathNames.h"

namespace {

inline bool IsSeparator(char16_t C) { return C == u'\\' || C == u'/'; }

// Position of the last separator before End; npos when there is none.
size_t LastSeparatorBefore(std::u16string_view P, size_t End) {
  while (End > 0) {
    if (IsSeparator(P[--End])) return End;
  }
  return std::u16string_view::npos;
}

}  // namespace

std::u16string ExtractLastName(std::u16string_view Path) {
  if (!Path.empty() && IsSeparator(Path.back())) Path.remove_suffix(1);
  const size_t S = LastSeparatorBefore(Path, Path.size());
  return std::u16string(S == std::u16string_view::npos ? Path : Path.substr(S + 1));
}

std::u16string StripLastName(std::u16string_view Path, bool KeepSeparator) {
  if (Path.empty()) return {};
  const size_t S = LastSeparatorBefore(Path, Path.size() - 1);
  if (S == std::u16string_view::npos) return {};
  return std::u16string(Path.substr(0, KeepSeparator ? S + 1 : S));
}
