#pragma once
// Conversions between UTF-16 text and bytes in Windows code pages (over iconv), and the
// process-wide default ("ANSI") code page that code page 0 stands for.
//
// Linux has no system ANSI code page. The default is set once at start-up by
// InitializeAnsiCodePage(): the number in the environment variable VYK_ANSI_CODEPAGE when it
// names a code page this system can convert (for example 1251), else 1252. It is read on
// first use when start-up did not set it.
//
// Conversions never raise: a byte sequence the code page does not define becomes U+FFFD, a
// character it cannot represent becomes '?', and an unknown code page gives an empty result.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/DynArrays.h"

constexpr int CP_ACP = 0;       // the default code page
constexpr int CP_UTF16LE = 1200;
constexpr int CP_UTF8 = 65001;
constexpr int DefaultAnsiCodePageFallback = 1252;

// Sets the default code page from VYK_ANSI_CODEPAGE (or 1252) and returns it.
int InitializeAnsiCodePage();
// The code page that code page 0 stands for.
int DefaultAnsiCodePage();
// Replaces the default; false (and no change) when CodePage cannot serve as one.
bool SetDefaultAnsiCodePage(int CodePage);
// True when text in CodePage can be converted (0 counts as the default).
bool IsCodePageSupported(int CodePage);

// Bytes[Offset, Offset + Count) in CodePage to UTF-16 (range clamped to Len).
std::u16string CodePageToWide(const uint8_t* Bytes, int32_t Len, int32_t Offset, int32_t Count, int CodePage);
std::u16string CodePageToWide(const TByteDynArray& Bytes, int32_t Offset, int32_t Count, int CodePage);
// The first Count code units of S, or a 1-based part of it, in CodePage.
TByteDynArray WideToCodePage(std::u16string_view S, int32_t Count, int CodePage);
TByteDynArray WideToCodePagePart(std::u16string_view S, int32_t Start, int32_t Count, int CodePage);
// The same with the default code page, for 8-bit strings.
std::string WideToAnsi(std::u16string_view S);
std::u16string AnsiToWide(std::string_view A);

// Text that came without a byte-order mark: bytes that hold non-ASCII characters and form
// valid UTF-8 are decoded as UTF-8 (files re-saved as UTF-8 on Linux usually carry no mark,
// and no Windows code page gives such bytes a meaning); anything else is taken in CodePage.
std::u16string UnmarkedTextToWide(const uint8_t* Bytes, int32_t Len, int32_t Offset, int32_t Count, int CodePage);
