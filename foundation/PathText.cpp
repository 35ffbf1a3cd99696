/*
 * Splits, joins and compares paths purely as text, without asking the file system. PathRootLength
 * decides how much of a path is root, and the parent, relative and expand functions use it as the
 * part they must not cut into. Path results mostly go through SlashPath on the way out; the two
 * long-path functions at the end keep the separators they are given and recognise only "\".
 */
#include "foundation/PathText.h"

#include <algorithm>

#include "foundation/CaseFolding.h"

namespace {

constexpr size_t NoPos = std::u16string_view::npos;

bool IsAsciiLetter(char16_t C) { return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z'); }

// Index of the last separator at or before Last; NoPos when there is none.
size_t LastDelimiter(std::u16string_view P, size_t Last) {
  if (P.empty()) return NoPos;
  for (size_t I = std::min(Last, P.size() - 1) + 1; I-- > 0;)
    if (IsPathDelimiter(P[I])) return I;
  return NoPos;
}

bool EndsWithDelimiter(std::u16string_view P) { return !P.empty() && IsPathDelimiter(P.back()); }

bool IsLoneRoot(std::u16string_view P) { return P.size() == 1 && IsPathDelimiter(P[0]); }

}  // namespace

bool IsPathDelimiter(char16_t C) { return C == u'/' || C == u'\\'; }

char16_t PathDelimiterOf(std::u16string_view P) { return !P.empty() && P[0] == u'/' ? u'/' : u'\\'; }

std::u16string SlashPath(std::u16string_view P) {
  std::u16string R(P);
  for (char16_t& C : R)
    if (C == u'\\') C = u'/';
  return R;
}

std::u16string AddTrailingBackslash(std::u16string_view P) {
  std::u16string R = SlashPath(P);
  if (!EndsWithDelimiter(R)) R += u'/';
  return R;
}

std::u16string RemoveTrailingBackslash(std::u16string_view P) {
  if (EndsWithDelimiter(P) && !IsLoneRoot(P)) P.remove_suffix(1);
  return SlashPath(P);
}

void SetTrailingBackslash(std::u16string& P, bool Present) {
  // Without this an empty path would turn into "/", the root.
  if (P.empty()) return;
  P = Present ? AddTrailingBackslash(P) : RemoveTrailingBackslash(P);
}

int32_t PathRootLength(std::u16string_view P) {
  // The separator after the drive is not counted: "C:/x" gives 2.
  if (P.size() >= 2 && P[1] == u':' && IsAsciiLetter(P[0])) return 2;
  if (P.size() > 4 && IsPathDelimiter(P[0]) && IsPathDelimiter(P[1])) {
    size_t ServerEnd = 2;
    while (ServerEnd < P.size() && !IsPathDelimiter(P[ServerEnd])) ++ServerEnd;
    // Both names must be non-empty: "//srv/share/x" gives 11, while "//srv/" falls through and
    // counts as a plain root of 1.
    if (ServerEnd > 2 && ServerEnd < P.size()) {
      size_t ShareEnd = ServerEnd + 1;
      while (ShareEnd < P.size() && !IsPathDelimiter(P[ShareEnd])) ++ShareEnd;
      if (ShareEnd > ServerEnd + 1) return static_cast<int32_t>(ShareEnd);
    }
  }
  return !P.empty() && IsPathDelimiter(P[0]) ? 1 : 0;
}

std::u16string ExtractRoot(std::u16string_view P) { return SlashPath(P.substr(0, PathRootLength(P))); }

bool IsRootPath(std::u16string_view P) {
  const size_t R = static_cast<size_t>(PathRootLength(P));
  return R > 0 && (P.size() == R || (P.size() == R + 1 && IsPathDelimiter(P[R])));
}

std::u16string ExtractParentPath(std::u16string_view P, bool WithBackslash) {
  if (P.size() < 2) return {};
  const size_t D = LastDelimiter(P, P.size() - 2);
  if (D == NoPos) return {};
  // A separator that is part of the root stays. In "C:/x" it lies just after the root, so it is
  // dropped and the result is "C:".
  if (!WithBackslash && D < static_cast<size_t>(PathRootLength(P))) return SlashPath(P.substr(0, D + 1));
  return SlashPath(P.substr(0, WithBackslash ? D + 1 : D));
}

std::u16string ExtractName(std::u16string_view P) {
  if (EndsWithDelimiter(P)) P.remove_suffix(1);
  const size_t D = LastDelimiter(P, P.size());
  return std::u16string(D == NoPos ? P : P.substr(D + 1));
}

int32_t ExtDotPos(std::u16string_view P) {
  for (size_t I = P.size(); I-- > 0;) {
    if (P[I] == u'.') return static_cast<int32_t>(I + 1);
    if (IsPathDelimiter(P[I])) break;
  }
  return static_cast<int32_t>(P.size() + 1);
}

std::u16string ExtractExt(std::u16string_view P) {
  const size_t Dot = static_cast<size_t>(ExtDotPos(P));
  // One test covers both cases: no dot gives size + 1, and a final dot, as in "a.", gives 2 for
  // size 2.
  if (Dot >= P.size()) return {};
  return std::u16string(P.substr(Dot - 1));
}

std::u16string ChangeExt(std::u16string_view P, std::u16string_view Ext) {
  // The position is 1-based, so one less is the number of characters before the dot, or the whole
  // length when there is none.
  std::u16string R = SlashPath(P.substr(0, static_cast<size_t>(ExtDotPos(P)) - 1));
  if (!Ext.empty() && Ext[0] != u'.') R += u'.';
  R += Ext;
  return R;
}

std::u16string JoinPath(std::u16string_view Folder, std::u16string_view Name) {
  if (Folder.empty()) return SlashPath(Name);
  const bool FolderEnds = EndsWithDelimiter(Folder);
  const bool NameStarts = !Name.empty() && IsPathDelimiter(Name[0]);
  std::u16string R(Folder);
  if (FolderEnds && NameStarts)
    Name.remove_prefix(1);
  else if (!FolderEnds && !NameStarts && !Name.empty())
    R += u'/';
  R += Name;
  return SlashPath(R);
}

bool SamePath(std::u16string_view A, std::u16string_view B) { return SameTextFolded(SlashPath(A), SlashPath(B)); }

std::u16string RelativePath(std::u16string_view Base, std::u16string_view Target) {
  const std::u16string B = FoldCase(AddTrailingBackslash(Base));
  const std::u16string T = FoldCase(SlashPath(Target));
  const size_t Root = static_cast<size_t>(PathRootLength(B));
  // Positions found in the folded copies are used to cut Target itself, so if folding changed a
  // length, Target is returned whole.
  if (Root == 0 || B.size() != Base.size() + (EndsWithDelimiter(Base) ? 0 : 1) || T.size() != Target.size() ||
      B.compare(0, Root, T, 0, PathRootLength(T)) != 0)
    return SlashPath(Target);
  // C: the number of characters up to and including the last separator both share.
  size_t C = Root, I = Root;
  // Base "C:/a/b" and Target "C:/a/c/d" share "c:/a/", so C ends at 5. The "b/" left in B adds one
  // "../", giving "../c/d".
  while (I < B.size() && I < T.size() && B[I] == T[I]) {
    if (B[I] == u'/') C = I + 1;
    ++I;
  }
  // Target may name a shared folder without its final separator. Base and Target both "C:/a" then
  // give an empty text instead of "../a"; C is now one past Target's end, hence the min below.
  if (I == T.size() && I < B.size() && B[I] == u'/') C = I + 1;
  std::u16string R;
  for (size_t K = C; K < B.size(); ++K)
    if (B[K] == u'/') R += u"../";
  return R + SlashPath(Target.substr(std::min(C, Target.size())));
}

std::u16string ExpandRelativePath(std::u16string_view Base, std::u16string_view P) {
  if (PathRootLength(P) > 0) return SlashPath(P);
  size_t I = 0, N = 0;
  while (I + 2 < P.size() && P[I] == u'.' && P[I + 1] == u'.' && IsPathDelimiter(P[I + 2])) {
    I += 3;
    ++N;
  }
  if (I < P.size() && IsPathDelimiter(P[I])) ++I;

  // Keep the first B characters of Base: N folders less, never less than its root.
  size_t B = Base.size();
  if (N > 0) {
    size_t J = EndsWithDelimiter(Base) ? Base.size() - 1 : Base.size();
    size_t Found = 0;
    // B stays 0 when Base has fewer than N separators to give up. For "C:/a/b" and "../x" the walk
    // stops at J = 5, leaving "C:/a/" and the result "C:/a/x".
    B = 0;
    while (J > 0) {
      if (IsPathDelimiter(Base[J - 1]) && ++Found == N) {
        B = J;
        break;
      }
      --J;
    }
    const size_t Root = static_cast<size_t>(PathRootLength(Base));
    if (Root > 0) {
      // The separator after the root is kept too, so too many "../" on "C:/a" stop at "C:/".
      const size_t Keep = Root < Base.size() && IsPathDelimiter(Base[Root]) ? Root + 1 : Root;
      if (B < Keep) B = Keep;
    }
  }
  if (I >= P.size()) return RemoveTrailingBackslash(Base.substr(0, B));
  return JoinPath(Base.substr(0, B), P.substr(I));
}

std::u16string LongPathName(std::u16string_view P) {
  constexpr std::u16string_view Prefix = u"\\\\?\\";
  if (P.size() <= 247 || P.substr(0, 4) == Prefix) return std::u16string(P);
  if (P.substr(0, 2) == u"\\\\") return u"\\\\?\\UNC" + std::u16string(P.substr(1));
  return std::u16string(Prefix) + std::u16string(P);
}

std::u16string RemoveLongPathPrefix(std::u16string_view P) {
  if (P.size() <= 4 || P.substr(0, 4) != u"\\\\?\\") return std::u16string(P);
  auto Is = [&](size_t I, char16_t Upper) { return P[I] == Upper || P[I] == Upper + 32; };
  // Starting at the "\" after UNC and adding one more restores the double separator of a network
  // path.
  if (P.size() > 8 && Is(4, u'U') && Is(5, u'N') && Is(6, u'C') && P[7] == u'\\') return u"\\" + std::u16string(P.substr(7));
  return std::u16string(P.substr(4));
}
