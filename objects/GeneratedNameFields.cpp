/*
 * Reads single fields of a generated image name as numbers and falls back to the caller's default
 * when a field does not qualify. The single-precision reader builds on the double one and adds a
 * range check, while integers are parsed strictly on their own.
 */
#include "objects/GeneratedNameFields.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "foundation/NameFields.h"

std::u16string_view GenNameSkipBlanks(std::u16string_view Field) {
  std::size_t I = 0;
  while (I < Field.size() && Field[I] == u' ') ++I;
  return Field.substr(I);
}

double GenNameFloat(std::u16string_view Field, double Default) {
  double V = Default;
  return TryParseNameNumber(Field, V) ? V : Default;
}

float GenNameSingle(std::u16string_view Field, float Default) {
  const double V = GenNameFloat(Field, Default);
  // The negated comparison also catches NaN, which fails every ordering test; 1e39 is refused as
  // too large.
  if (!(std::fabs(V) <= std::numeric_limits<float>::max())) return Default;
  return static_cast<float>(V);
}

int64_t GenNameInt(std::u16string_view Field, int64_t Min, int64_t Max, int64_t Default) {
  if (Field.empty() || Field.size() > 64) return Default;
  std::string Narrow;
  for (char16_t C : Field) {
    if (!((C >= u'0' && C <= u'9') || C == u'-' || C == u'+')) return Default;
    Narrow += static_cast<char>(C);
  }
  const char* First = Narrow.data();
  const char* Last = First + Narrow.size();
  // std::from_chars accepts a minus sign but no plus sign, so a leading plus is stepped over.
  if (*First == '+') ++First;
  int64_t V = 0;
  const auto [End, Error] = std::from_chars(First, Last, V);
  // Stopping early is a failure too: "5-3" parses as 5 but leaves text behind, so it gives
  // Default.
  if (Error != std::errc() || End != Last || V < Min || V > Max) return Default;
  return V;
}
