#include "foundation/Wildcard.h"

#include <cstdint>
#include <vector>

#include "foundation/CaseFolding.h"
#include "foundation/UnicodeConverter.h"

namespace {

// The folded characters of S; a surrogate pair is one character.
std::vector<int32_t> FoldedChars(std::u16string_view S) {
  std::vector<int32_t> R;
  R.reserve(S.size());
  for (size_t I = 0; I < S.size(); ++I) {
    int32_t C = S[I];
    if (IsHighSurrogate(S[I]) && I + 1 < S.size() && IsLowSurrogate(S[I + 1])) {
      C = JoinSurrogates(S[I], S[I + 1]);
      ++I;
    }
    R.push_back(FoldCodePoint(C));
  }
  return R;
}

}  // namespace

bool MatchesMask(std::u16string_view Name, std::u16string_view Mask) {
  if (Mask == u"*" || Mask == u"*.*") return true;
  const std::vector<int32_t> N = FoldedChars(Name), M = FoldedChars(Mask);
  // Greedy matching that goes back to the last "*" on a mismatch: linear for usual masks.
  size_t I = 0, J = 0, StarJ = SIZE_MAX, StarI = 0;
  while (I < N.size()) {
    if (J < M.size() && (M[J] == '?' || (M[J] != '*' && M[J] == N[I]))) {
      ++I;
      ++J;
    } else if (J < M.size() && M[J] == '*') {
      StarJ = J++;
      StarI = I;
    } else if (StarJ != SIZE_MAX) {
      J = StarJ + 1;
      I = ++StarI;
    } else {
      return false;
    }
  }
  while (J < M.size() && M[J] == '*') ++J;
  return J == M.size();
}
