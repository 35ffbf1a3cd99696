#pragma once
// Standard UTF-8 <-> UTF-16 conversion for the boundary with the operating system and
// outside libraries (texts, exception messages; file names go through NativePath.h, which
// keeps bytes that are not UTF-8). Never throws: a bad sequence becomes U+FFFD. Show and
// project files use the system's own UTF-8 form instead.
#include <string>
#include <string_view>

// UTF-16 text (unpaired surrogates become U+FFFD) to standard UTF-8.
std::string ToUtf8(std::u16string_view Text);
// Standard UTF-8 (also accepts surrogates encoded as 3-byte sequences) to UTF-16.
std::u16string FromUtf8(std::string_view Text);
// ASCII/UTF-8 literal to UTF-16, for messages built in code.
inline std::u16string U16(std::string_view Text) { return FromUtf8(Text); }
