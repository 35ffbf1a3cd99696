#include "foundation/Wildcard.h"

#include <cstdint>
#include <vector>

#include "foundation/CaseFoldStub.h"

namespace {

// Code points of a folded copy of S; a surrogate pair is one character.
std::vector<uint32_t> FoldedChars(std::u16string_view S) {
  const std::u16string F = StubFoldCase(S);
  std::vector<uint32_t> R;
  R.reserve(F.size());
  for (size_t I = 0; I < F.size(); ++I) {
    uint32_t C = F[I];
    if (C >= 0xD800 && C <= 0xDBFF && I + 1 < F.size() && F[I + 1] >= 0xDC00 && F[I + 1] <= 0xDFFF) {
      C = 0x10000 + ((C - 0xD800) << 10) + (F[I + 1] - 0xDC00);
      ++I;
    }
    R.push_back(C);
  }
  return R;
}

}  // namespace

bool MatchesMask(std::u16string_view Name, std::u16string_view Mask) {
  if (Mask == u"*" || Mask == u"*.*") return true;
  const std::vector<uint32_t> N = FoldedChars(Name), M = FoldedChars(Mask);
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
