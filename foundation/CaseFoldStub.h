#pragma once
// STUB, to be removed when the Unicode case folding is merged: ASCII letters only.
#include <string>
#include <string_view>

inline std::u16string StubFoldCase(std::u16string_view S) {
  std::u16string R(S);
  for (char16_t& C : R)
    if (C >= u'A' && C <= u'Z') C = static_cast<char16_t>(C + 32);
  return R;
}
inline bool StubSameTextFolded(std::u16string_view A, std::u16string_view B) {
  return StubFoldCase(A) == StubFoldCase(B);
}
inline std::u16string StubStrUpper(std::u16string_view S) {
  std::u16string R(S);
  for (char16_t& C : R)
    if (C >= u'a' && C <= u'z') C = static_cast<char16_t>(C - 32);
  return R;
}
