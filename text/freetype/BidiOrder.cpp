#include "text/freetype/BidiOrder.h"

#include <fribidi.h>

#include <algorithm>

void BidiVisualOrder(std::u16string_view Text, int32_t Direction, std::vector<int32_t>& Visual,
                     std::vector<uint8_t>& Levels) {
  Visual.assign(Text.size(), 0);
  Levels.assign(Text.size(), 0);
  if (Text.empty()) return;
  // Without a right-to-left character (none lies below U+0590, nor does any explicit
  // embedding or isolate) and without a right-to-left direction, the line is its logical
  // order at level 0; FriBidi is not needed.
  if (Direction != 2 && Direction != 4 &&
      std::all_of(Text.begin(), Text.end(), [](char16_t C) { return C < 0x0590; })) {
    for (size_t I = 0; I < Text.size(); ++I) Visual[I] = static_cast<int32_t>(I);
    return;
  }
  static constexpr FriBidiChar Prefixes[] = {0, 0x202A, 0x202B, 0x202D, 0x202E};
  // Code points, each with the index of its first unit (-1: the prefix).
  std::vector<FriBidiChar> Points;
  std::vector<int32_t> FirstUnit;
  Points.reserve(Text.size() + 1);
  if (Direction >= 1 && Direction <= 4) {
    Points.push_back(Prefixes[Direction]);
    FirstUnit.push_back(-1);
  }
  for (size_t I = 0; I < Text.size(); ++I) {
    const char16_t C = Text[I];
    FirstUnit.push_back(static_cast<int32_t>(I));
    if (C >= 0xD800 && C <= 0xDBFF && I + 1 < Text.size() && Text[I + 1] >= 0xDC00 && Text[I + 1] <= 0xDFFF) {
      Points.push_back(0x10000 + ((static_cast<FriBidiChar>(C) - 0xD800) << 10) + (Text[I + 1] - 0xDC00));
      ++I;
    } else {
      Points.push_back(C);
    }
  }
  const auto N = static_cast<FriBidiStrIndex>(Points.size());
  std::vector<FriBidiCharType> Types(Points.size());
  std::vector<FriBidiBracketType> Brackets(Points.size());
  std::vector<FriBidiLevel> Level(Points.size());
  std::vector<FriBidiStrIndex> Map(Points.size());
  fribidi_get_bidi_types(Points.data(), N, Types.data());
  fribidi_get_bracket_types(Points.data(), N, Types.data(), Brackets.data());
  FriBidiParType Base = FRIBIDI_PAR_LTR;
  if (!fribidi_get_par_embedding_levels_ex(Types.data(), Brackets.data(), N, &Base, Level.data())) {
    // Not expected; logical order then.
    for (size_t I = 0; I < Text.size(); ++I) Visual[I] = static_cast<int32_t>(I);
    return;
  }
  for (FriBidiStrIndex I = 0; I < N; ++I) Map[static_cast<size_t>(I)] = I;
  const FriBidiLevel Reordered = fribidi_reorder_line(FRIBIDI_FLAGS_DEFAULT, Types.data(), N, 0, Base, Level.data(), nullptr, Map.data());
  if (Reordered == 0)  // failed: logical order
    for (FriBidiStrIndex I = 0; I < N; ++I) Map[static_cast<size_t>(I)] = I;
  // Map[v] is the code point shown at visual position v; units get positions in that order.
  int32_t Position = 0;
  for (FriBidiStrIndex V = 0; V < N; ++V) {
    const size_t P = static_cast<size_t>(Map[static_cast<size_t>(V)]);
    const int32_t Unit = FirstUnit[P];
    if (Unit < 0) continue;
    const size_t End = P + 1 < FirstUnit.size() ? static_cast<size_t>(FirstUnit[P + 1]) : Text.size();
    for (size_t U = static_cast<size_t>(Unit); U < End; ++U) {
      Visual[U] = Position++;
      Levels[U] = static_cast<uint8_t>(Level[P]);
    }
  }
}
