/*
 * Converts byte text in a numbered code page to UTF-16 and back through iconv, and keeps the
 * process-wide default code page. A conversion clamps its range, resolves CP_ACP to that default
 * and looks up the charset. Plain ASCII is copied directly where the charset allows it; other text
 * goes through a TIconv opened for that one call. The default sits in GAnsiCodePage, filled on
 * first use from the environment or a fallback and replaceable through SetDefaultAnsiCodePage.
 */
#include "foundation/CodePages.h"

#include <errno.h>
#include <iconv.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "foundation/UTF8.h"

static_assert(std::endian::native == std::endian::little, "UTF-16 text is exchanged with iconv as UTF-16LE");

namespace {

struct TCodePageName {
  int CodePage;
  const char* Charset;
  bool AsciiCompatible;  // bytes 0x00-0x7F are ASCII and never part of a longer sequence
};

// Code pages with names of their own; any other number is tried as "CP<number>".
const TCodePageName CodePageNames[] = {
    {874, "CP874", true},         {932, "CP932", true},         {936, "CP936", true},
    {949, "CP949", true},         {950, "CP950", true},         {1200, "UTF-16LE", false},
    {1201, "UTF-16BE", false},    {1250, "CP1250", true},       {1251, "CP1251", true},
    {1252, "CP1252", true},       {1253, "CP1253", true},       {1254, "CP1254", true},
    {1255, "CP1255", true},       {1256, "CP1256", true},       {1257, "CP1257", true},
    {1258, "CP1258", true},       {20127, "ASCII", true},       {28591, "ISO-8859-1", true},
    {28592, "ISO-8859-2", true},  {28595, "ISO-8859-5", true},  {28597, "ISO-8859-7", true},
    {28605, "ISO-8859-15", true}, {65001, "UTF-8", true},
};

// 0 means not set yet, which makes DefaultAnsiCodePage run InitializeAnsiCodePage.
std::atomic<int> GAnsiCodePage{0};

int Resolve(int CodePage) { return CodePage == CP_ACP ? DefaultAnsiCodePage() : CodePage; }

std::string CharsetOf(int CodePage, bool& AsciiCompatible) {
  for (const auto& N : CodePageNames) {
    if (N.CodePage == CodePage) {
      AsciiCompatible = N.AsciiCompatible;
      return N.Charset;
    }
  }
  // An unlisted page such as 437 becomes "CP437" and counts as not ASCII-compatible: its text goes
  // through iconv even when it is plain ASCII, and CanBeDefault refuses it.
  AsciiCompatible = false;
  return "CP" + std::to_string(CodePage);
}

// One iconv conversion descriptor, closed on every path.
class TIconv {
 public:
  TIconv(const std::string& To, const std::string& From) : FCd(iconv_open(To.c_str(), From.c_str())) {}
  ~TIconv() {
    if (Ok()) iconv_close(FCd);
  }
  TIconv(const TIconv&) = delete;
  TIconv& operator=(const TIconv&) = delete;
  bool Ok() const { return FCd != reinterpret_cast<iconv_t>(-1); }

  // Converts In[0, InLen) into Out. An input sequence the source does not define (or one cut
  // off at the end) is skipped by Step(position) bytes and Replacement is written instead.
  template <class TStep>
  void Run(const char* In, size_t InLen, std::string& Out, std::string_view Replacement, TStep Step) {
    // Two output bytes per input byte cover a single-byte page going to UTF-16. Where more is
    // needed, iconv reports E2BIG and the buffer doubles.
    Out.resize(InLen * 2 + 16);
    char* Src = const_cast<char*>(In);
    size_t SrcLeft = InLen;
    size_t Used = 0;
    while (SrcLeft > 0) {
      // Taken anew each round, since a resize may move the buffer; Used is an offset and stays
      // valid.
      char* Dst = Out.data() + Used;
      size_t DstLeft = Out.size() - Used;
      const size_t R = iconv(FCd, &Src, &SrcLeft, &Dst, &DstLeft);
      // Saved at once, before a later call such as a resize can change errno.
      const int Err = errno;
      Used = Out.size() - DstLeft;
      if (R != static_cast<size_t>(-1)) break;
      if (Err == E2BIG) {
        Out.resize(Out.size() * 2);
        // iconv has already moved Src and SrcLeft past what it converted, so the next round
        // resumes there and repeats nothing.
        continue;
      }
      if (Err != EILSEQ && Err != EINVAL) break;
      // Replace the offending input and go on after it.
      if (Out.size() - Used < Replacement.size()) Out.resize(Out.size() * 2);
      std::memcpy(Out.data() + Used, Replacement.data(), Replacement.size());
      Used += Replacement.size();
      // The bound keeps SrcLeft, which is unsigned, from wrapping below zero.
      const size_t Skip = std::min(SrcLeft, Step(Src, SrcLeft));
      Src += Skip;
      SrcLeft -= Skip;
    }
    // Let a converter that holds back characters (combining sequences) write them out.
    for (;;) {
      char* Dst = Out.data() + Used;
      size_t DstLeft = Out.size() - Used;
      // A null input asks iconv to write what it still holds and return to its initial state. This
      // too can run out of room, hence the same doubling.
      const size_t R = iconv(FCd, nullptr, nullptr, &Dst, &DstLeft);
      const int Err = errno;
      Used = Out.size() - DstLeft;
      if (R == static_cast<size_t>(-1) && Err == E2BIG) {
        Out.resize(Out.size() * 2);
        continue;
      }
      break;
    }
    Out.resize(Used);
  }

 private:
  iconv_t FCd;
};

size_t SkipOneByte(const char*, size_t) { return 1; }

// Skips one unconvertible character of UTF-16LE input: a surrogate pair at once.
size_t SkipOneChar16(const char* P, size_t Left) {
  if (Left < 2) return Left;
  const auto* B = reinterpret_cast<const uint8_t*>(P);
  const char16_t C = static_cast<char16_t>(B[0] | (B[1] << 8));
  if (C >= 0xD800 && C <= 0xDBFF && Left >= 4) {
    const char16_t L = static_cast<char16_t>(B[2] | (B[3] << 8));
    // A whole pair gives one replacement: D83D DE00 becomes a single "?" in CP1252, where skipping
    // two bytes would leave DE00 to fail again. A high surrogate without its partner skips 2
    // bytes.
    if (L >= 0xDC00 && L <= 0xDFFF) return 4;
  }
  return 2;
}

bool ParseCodePageNumber(const char* Text, int& CodePage) {
  if (!Text || !*Text) return false;
  long V = 0;
  for (const char* P = Text; *P; ++P) {
    // V is tested before it grows, so it ends at 999999 at most and fits an int. Signs, spaces and
    // other non-digits reject the whole text.
    if (*P < '0' || *P > '9' || V > 99999) return false;
    V = V * 10 + (*P - '0');
  }
  CodePage = static_cast<int>(V);
  return true;
}

// A default code page must be a byte encoding that leaves ASCII as it is.
bool CanBeDefault(int CodePage) {
  // 0 must not become the default, because GAnsiCodePage uses it for "not set".
  if (CodePage <= 0) return false;
  bool Ascii;
  CharsetOf(CodePage, Ascii);
  return Ascii && IsCodePageSupported(CodePage);
}

}  // namespace

int InitializeAnsiCodePage() {
  int CodePage = 0;
  if (!ParseCodePageNumber(std::getenv("VYK_ANSI_CODEPAGE"), CodePage) || !CanBeDefault(CodePage)) {
    CodePage = DefaultAnsiCodePageFallback;
  }
  // Stored unconditionally, so a later call replaces a page chosen with SetDefaultAnsiCodePage.
  GAnsiCodePage.store(CodePage, std::memory_order_release);
  return CodePage;
}

int DefaultAnsiCodePage() {
  const int CodePage = GAnsiCodePage.load(std::memory_order_acquire);
  return CodePage != 0 ? CodePage : InitializeAnsiCodePage();
}

bool SetDefaultAnsiCodePage(int CodePage) {
  if (!CanBeDefault(CodePage)) return false;
  GAnsiCodePage.store(CodePage, std::memory_order_release);
  return true;
}

bool IsCodePageSupported(int CodePage) {
  CodePage = Resolve(CodePage);
  if (CodePage < 0) return false;
  bool Ascii;
  // Support is found by trying: the temporary descriptor is opened, tested and closed within this
  // statement.
  return TIconv("UTF-16LE", CharsetOf(CodePage, Ascii)).Ok();
}

std::u16string CodePageToWide(const uint8_t* Bytes, int32_t Len, int32_t Offset, int32_t Count, int CodePage) {
  ClampByteRange(Len, Offset, Count);
  if (Count == 0) return {};
  const uint8_t* P = Bytes + Offset;
  bool Ascii;
  const std::string Charset = CharsetOf(Resolve(CodePage), Ascii);
  if (Ascii) {
    int32_t I = 0;
    while (I < Count && P[I] < 0x80) ++I;
    // For pure ASCII, widening each byte is the whole conversion, and no descriptor is opened.
    if (I == Count) return std::u16string(P, P + Count);
  }
  TIconv Cd("UTF-16LE", Charset);
  if (!Cd.Ok()) return {};
  std::string Out;
  // The two bytes are U+FFFD in little-endian order. One is written for each byte skipped, so a
  // bad run of three bytes can give three of them.
  Cd.Run(reinterpret_cast<const char*>(P), Count, Out, std::string_view("\xFD\xFF", 2), SkipOneByte);
  std::u16string S(Out.size() / 2, u'\0');
  std::memcpy(S.data(), Out.data(), S.size() * 2);
  return S;
}

std::u16string CodePageToWide(const TByteDynArray& Bytes, int32_t Offset, int32_t Count, int CodePage) {
  return CodePageToWide(Bytes.data(), static_cast<int32_t>(Bytes.size()), Offset, Count, CodePage);
}

TByteDynArray WideToCodePage(std::u16string_view S, int32_t Count, int CodePage) {
  return WideToCodePagePart(S, 1, Count, CodePage);
}

TByteDynArray WideToCodePagePart(std::u16string_view S, int32_t Start, int32_t Count, int CodePage) {
  int32_t Off, N;
  ClampTextPart(static_cast<int32_t>(S.size()), Start, Count, Off, N);
  if (N == 0) return {};
  const char16_t* P = S.data() + Off;
  bool Ascii;
  const std::string Charset = CharsetOf(Resolve(CodePage), Ascii);
  if (Ascii) {
    int32_t I = 0;
    while (I < N && P[I] < 0x80) ++I;
    if (I == N) return TByteDynArray(P, P + N);
  }
  TIconv Cd(Charset, "UTF-16LE");
  // A charset iconv can't open gives an empty result, the same as empty input; IsCodePageSupported
  // tells the two apart beforehand.
  if (!Cd.Ok()) return {};
  std::string Out;
  Cd.Run(reinterpret_cast<const char*>(P), static_cast<size_t>(N) * 2, Out, "?", SkipOneChar16);
  return TByteDynArray(Out.begin(), Out.end());
}

std::string WideToAnsi(std::u16string_view S) {
  const TByteDynArray B = WideToCodePagePart(S, 1, INT32_MAX, CP_ACP);
  return std::string(B.begin(), B.end());
}

std::u16string AnsiToWide(std::string_view A) {
  return CodePageToWide(reinterpret_cast<const uint8_t*>(A.data()), static_cast<int32_t>(A.size()), 0,
                        static_cast<int32_t>(A.size()), CP_ACP);
}

std::u16string UnmarkedTextToWide(const uint8_t* Bytes, int32_t Len, int32_t Offset, int32_t Count, int CodePage) {
  ClampByteRange(Len, Offset, Count);
  bool Ascii;
  CharsetOf(Resolve(CodePage), Ascii);
  // One decoding pass: ASCII alone reads the same in UTF-8 as in an ASCII-compatible code page.
  std::u16string S;
  // UTF-8 is tried first, and the code page only when UTF8BufToWide returns false. Pages such as
  // 1200 skip the attempt: "A" in UTF-16LE is 41 00, which is also valid UTF-8 and would read as
  // two characters.
  if (Ascii && UTF8BufToWide(Bytes, Len, Offset, Count, S)) return S;
  return CodePageToWide(Bytes, Len, Offset, Count, CodePage);
}
