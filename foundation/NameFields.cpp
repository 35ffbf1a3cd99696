/*
 * Cuts names into fields at colons and reads strict decimal numbers from text. The fields are
 * views into the caller's text, which must outlive them.
 */
#include "foundation/NameFields.h"

#include <charconv>
#include <cmath>
#include <string>

std::vector<std::u16string_view> SplitNameFields(std::u16string_view Rest, int32_t Count) {
  std::vector<std::u16string_view> Fields;
  if (Count < 1) return Fields;
  std::size_t Pos = 0;
  while (static_cast<int32_t>(Fields.size()) < Count - 1) {
    const std::size_t Colon = Rest.find(u':', Pos);
    if (Colon == std::u16string_view::npos) {
      Fields.push_back(Rest.substr(Pos));
      return Fields;
    }
    Fields.push_back(Rest.substr(Pos, Colon - Pos));
    // After a final colon Pos equals the length, where substr still gives an empty view: "a:" with
    // Count 2 yields "a" and "".
    Pos = Colon + 1;
  }
  Fields.push_back(Rest.substr(Pos));
  return Fields;
}

bool TryParseNameNumber(std::u16string_view S, double& Value) {
  if (S.empty() || S.size() > 64) return false;
  std::string Narrow;
  Narrow.reserve(S.size());
  for (char16_t C : S) {
    const bool Allowed = (C >= u'0' && C <= u'9') || C == u'.' || C == u'-' || C == u'+' || C == u'e' || C == u'E';
    if (!Allowed) return false;
    Narrow += static_cast<char>(C);
  }
  const char* First = Narrow.data();
  const char* Last = First + Narrow.size();
  // from_chars takes a leading minus but no plus.
  if (*First == '+') ++First;
  double V = 0;
  const auto [End, Error] = std::from_chars(First, Last, V, std::chars_format::general);
  // Leftover text refuses the number: "1.5.2" stops after 1.5.
  if (Error != std::errc() || End != Last || !std::isfinite(V)) return false;
  Value = V;
  return true;
}
