#include "objects/GeneratedNameFields.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// The field as ASCII when every character may belong to a number and it is short enough to
// be one; else empty.
std::string GenNameNarrow(std::u16string_view Field) {
  if (Field.empty() || Field.size() > 400) return {};
  std::string Narrow;
  Narrow.reserve(Field.size());
  for (char16_t C : Field) {
    const bool Allowed = (C >= u'0' && C <= u'9') || C == u'.' || C == u'-' || C == u'+' || C == u'e' || C == u'E';
    if (!Allowed) return {};
    Narrow += static_cast<char>(C);
  }
  return Narrow;
}

}  // namespace

std::vector<std::u16string_view> GenNameSplitFields(std::u16string_view Rest, int32_t Count) {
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
    Pos = Colon + 1;
  }
  Fields.push_back(Rest.substr(Pos));
  return Fields;
}

std::u16string_view GenNameSkipBlanks(std::u16string_view Field) {
  std::size_t I = 0;
  while (I < Field.size() && Field[I] == u' ') ++I;
  return Field.substr(I);
}

double GenNameFloat(std::u16string_view Field, double Default) {
  const std::string Narrow = GenNameNarrow(Field);
  if (Narrow.empty()) return Default;
  const char* First = Narrow.data();
  const char* Last = First + Narrow.size();
  if (*First == '+') ++First;
  double V = 0;
  const auto [End, Error] = std::from_chars(First, Last, V, std::chars_format::general);
  if (Error != std::errc() || End != Last || !std::isfinite(V)) return Default;
  return V;
}

float GenNameSingle(std::u16string_view Field, float Default) {
  const double V = GenNameFloat(Field, Default);
  if (!(std::fabs(V) <= std::numeric_limits<float>::max())) return Default;
  return static_cast<float>(V);
}

int64_t GenNameInt(std::u16string_view Field, int64_t Min, int64_t Max, int64_t Default) {
  const std::string Narrow = GenNameNarrow(Field);
  if (Narrow.empty()) return Default;
  const char* First = Narrow.data();
  const char* Last = First + Narrow.size();
  if (*First == '+') ++First;
  int64_t V = 0;
  const auto [End, Error] = std::from_chars(First, Last, V);
  if (Error != std::errc() || End != Last || V < Min || V > Max) return Default;
  return V;
}
