/*
 * Scans, trims, formats and converts UTF-16 text. The four public scanning functions are thin
 * forms of ScanRange, which asks a TSetTest about each character; that test turns U+0080..U+00FF
 * into code page bytes through tables built once per code page and shared under a lock. Both
 * decimal conversions rest on ParseInt32, and GUID parsing rests on the hexadecimal part readers.
 * Public positions are 1-based while the views are indexed from 0, hence the many subtractions of
 * 1.
 */
#include "foundation/StringUtils.h"

#include <array>
#include <memory>
#include <mutex>

#include "foundation/CodePages.h"

namespace {

// The single byte each of U+0080..U+00FF has in one code page (-1 when it has none).
struct TAnsiBytes {
  int CodePage;
  std::array<int16_t, 128> Bytes;
};

const TAnsiBytes& AnsiBytesFor(int CodePage) {
  static std::mutex Lock;
  // Each table sits behind its own pointer, so a returned reference stays valid when the vector
  // grows after the lock is gone. Tables are not removed.
  static std::vector<std::unique_ptr<TAnsiBytes>> Tables;
  std::lock_guard<std::mutex> Guard(Lock);
  for (const auto& T : Tables) {
    if (T->CodePage == CodePage) return *T;
  }
  auto T = std::make_unique<TAnsiBytes>();
  T->CodePage = CodePage;
  for (int C = 0x80; C < 0x100; ++C) {
    const char16_t Ch = static_cast<char16_t>(C);
    const TByteDynArray B = WideToCodePage(std::u16string_view(&Ch, 1), 1, CodePage);
    // Characters the code page lacks come back as '?'.
    T->Bytes[C - 0x80] = (B.size() == 1 && B[0] != '?') ? B[0] : -1;
  }
  Tables.push_back(std::move(T));
  return *Tables.back();
}

// Tests characters against a byte set in the default code page.
class TSetTest {
 public:
  // Only a reference to Set is kept, so the set must outlive the tester.
  explicit TSetTest(const TCharSet& Set) : FSet(Set) {}
  bool operator()(char16_t C) {
    if (C < 0x80) return FSet.Contains(C);
    if (C >= 0x100) return false;
    // The table is fetched at the first character that needs it, so plain ASCII text takes no
    // lock, and one scan keeps to one code page.
    if (!FAnsi) FAnsi = &AnsiBytesFor(DefaultAnsiCodePage());
    const int16_t B = FAnsi->Bytes[C - 0x80];
    // The sign is checked before the cast, which would turn -1 into a huge member number.
    return B >= 0 && FSet.Contains(static_cast<uint32_t>(B));
  }

 private:
  const TCharSet& FSet;
  const TAnsiBytes* FAnsi = nullptr;
};

inline int32_t Len(std::u16string_view S) { return static_cast<int32_t>(S.size()); }

// First position in From..To (forward) or To..From (backward) whose membership equals Want.
int32_t ScanRange(std::u16string_view S, const TCharSet& Set, int32_t From, int32_t To, bool Backward, bool Want) {
  // Want false skips members and Want true looks for them. Skipping spaces forward in "  ab" from
  // 1 gives 3. From and To are clamped first, so the not-found results below are relative to the
  // clamped range.
  TSetTest In(Set);
  if (From < 1) From = 1;
  if (To > Len(S)) To = Len(S);
  if (Backward) {
    for (int32_t I = To; I >= From; --I) {
      if (In(S[I - 1]) == Want) return I;
    }
    return From - 1;
  }
  for (int32_t I = From; I <= To; ++I) {
    if (In(S[I - 1]) == Want) return I;
  }
  return To + 1;
}

bool ParseInt32(std::u16string_view S, int32_t& V) {
  size_t I = 0;
  bool Negative = false;
  if (I < S.size() && (S[I] == u'+' || S[I] == u'-')) Negative = S[I++] == u'-';
  if (I == S.size()) return false;
  int64_t Acc = 0;
  for (; I < S.size(); ++I) {
    if (S[I] < u'0' || S[I] > u'9') return false;
    Acc = Acc * 10 + (S[I] - u'0');
    // Checking after each digit keeps Acc far from overflow. The limit is one above INT32_MAX so
    // that "-2147483648" passes; the unsigned "2147483648" is turned away after the loop. V is
    // untouched on failure.
    if (Acc > 2147483648LL) return false;
  }
  if (Negative) Acc = -Acc;
  if (Acc > INT32_MAX) return false;
  V = static_cast<int32_t>(Acc);
  return true;
}

}  // namespace

int32_t SkipChars(std::u16string_view S, const TCharSet& Set, int32_t Start) {
  return ScanRange(S, Set, Start, Len(S), false, false);
}

int32_t StrSkipCharsRange(std::u16string_view S, const TCharSet& Set, int32_t From, int32_t To, bool Backward) {
  return ScanRange(S, Set, From, To, Backward, false);
}

int32_t StrFindCharFrom(std::u16string_view S, const TCharSet& Set, int32_t From) {
  return ScanRange(S, Set, From, Len(S), false, true);
}

int32_t StrFindCharRange(std::u16string_view S, const TCharSet& Set, int32_t From, int32_t To, bool Backward) {
  return ScanRange(S, Set, From, To, Backward, true);
}

std::u16string TrimSpaces(std::u16string_view S) {
  const size_t First = S.find_first_not_of(u' ');
  if (First == std::u16string_view::npos) return {};
  // A character other than a space exists at this point, so the second search succeeds. "  ab "
  // has First 2 and last 3, which gives length 2.
  return std::u16string(S.substr(First, S.find_last_not_of(u' ') - First + 1));
}

std::u16string TrimRightBlanks(std::u16string_view S) {
  size_t N = S.size();
  while (N > 0 && S[N - 1] <= u' ') --N;
  return std::u16string(S.substr(0, N));
}

std::u16string LineBreaksAsLineFeeds(std::u16string_view S) {
  std::u16string R;
  R.reserve(S.size());
  for (size_t I = 0; I < S.size(); ++I) {
    // A CR directly before a LF is dropped and the LF is copied in the next round, so the pair
    // yields one line feed, while CR CR LF yields two.
    if (S[I] != u'\r') R += S[I];
    else if (I + 1 < S.size() && S[I + 1] == u'\n') continue;
    else R += u'\n';
  }
  return R;
}

std::u16string FormatPlaceholders(std::u16string_view Fmt, const std::vector<std::u16string>& Args) {
  std::u16string R(Fmt);
  size_t I = 0;
  while (I < R.size()) {
    if (R[I] != u'%') {
      ++I;
      continue;
    }
    size_t J = I + 1;
    uint64_t N = 0;
    while (J < R.size() && R[J] >= u'0' && R[J] <= u'9') {
      // N stops growing once it exceeds the number of arguments, so a long run of digits cannot
      // overflow it. With 2 arguments, "%12345" leaves N at 12, yet all the digits are consumed.
      if (N <= Args.size()) N = N * 10 + (R[J] - u'0');
      ++J;
    }
    const size_t Deleted = J - I;
    R.erase(I, Deleted);
    if (N >= 1 && N <= Args.size()) {
      R.insert(I, Args[N - 1]);
      // Stepping over the inserted text keeps a '%' inside an argument from being expanded again.
      I += Args[N - 1].size();
    } else {
      I += Deleted;
    }
  }
  return R;
}

int32_t StrToInt(std::u16string_view S) {
  int32_t V;
  if (!ParseInt32(S, V)) throw EConvertError(FormatPlaceholders(u"\"%1\" is not a valid integer value", {std::u16string(S)}));
  return V;
}

int32_t StringToIntDef(std::u16string_view S, int32_t Default) {
  int32_t V;
  return ParseInt32(S, V) ? V : Default;
}

bool HexPartToInt(std::u16string_view S, int32_t Start, int32_t Count, uint32_t& V) {
  V = 0;
  // The sum is formed in 64 bits so that a large Start and Count cannot wrap. A Count of 0 within
  // the text succeeds with V at 0.
  if (Start < 1 || Count < 0 || static_cast<int64_t>(Start) - 1 + Count > Len(S)) return false;
  for (int32_t I = Start - 1; I < Start - 1 + Count; ++I) {
    const char16_t C = S[I];
    uint32_t D;
    if (C >= u'0' && C <= u'9') D = C - u'0';
    else if (C >= u'A' && C <= u'F') D = C - u'A' + 10;
    else if (C >= u'a' && C <= u'f') D = C - u'a' + 10;
    else return false;
    // Each digit shifts the earlier ones up by four bits: "1F" gives 1, then 31. Eight digits fill
    // V.
    V = (V << 4) | D;
  }
  return true;
}

bool HexPartToWord(std::u16string_view S, int32_t Start, int32_t Count, uint16_t& W) {
  uint32_t V;
  if (!HexPartToInt(S, Start, Count, V)) return false;
  W = static_cast<uint16_t>(V);
  return true;
}

bool HexPartToByte(std::u16string_view S, int32_t Start, int32_t Count, uint8_t& B) {
  uint32_t V;
  if (!HexPartToInt(S, Start, Count, V)) return false;
  B = static_cast<uint8_t>(V);
  return true;
}

bool TryTextToGUID(std::u16string_view S, TGuid& G) {
  // These indexes are 0-based, whereas the part readers below take 1-based starts: the dash at
  // S[9] is followed by the group that starts at 11.
  if (S.size() != 38 || S[0] != u'{' || S[37] != u'}' || S[9] != u'-' || S[14] != u'-' || S[19] != u'-' ||
      S[24] != u'-') {
    return false;
  }
  if (!HexPartToInt(S, 2, 8, G.D1) || !HexPartToWord(S, 11, 4, G.D2) || !HexPartToWord(S, 16, 4, G.D3) ||
      !HexPartToByte(S, 21, 2, G.D4[0]) || !HexPartToByte(S, 23, 2, G.D4[1])) {
    return false;
  }
  for (int I = 0; I < 6; ++I) {
    // The last group supplies D4[2] to D4[7] from starts 26, 28 and so on up to 36, just before
    // the closing brace.
    if (!HexPartToByte(S, 26 + 2 * I, 2, G.D4[2 + I])) return false;
  }
  return true;
}
