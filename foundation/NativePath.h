#pragma once
// File names between the system (bytes, UTF-8 by convention but not by rule) and the program
// (UTF-16), both ways without loss. Valid UTF-8 reads as its characters; each byte that is no
// part of valid UTF-8 (a folder unpacked from an old Windows archive holds Latin-1 or code-page
// bytes) reads as one unpaired low surrogate, U+DC80 + (byte - 0x80), and is written back as
// that byte. Every name the system gives (arguments, listings, the program's own path, the
// current folder, the environment) therefore opens again as it was. Text for people shows such
// a byte as "\xE9" (ReadablePath): an unpaired surrogate has no glyph and no UTF-8 form.
#include <string>
#include <string_view>

// The bytes the system knows Path by. An escaped byte becomes that byte; any other unpaired
// surrogate (never made by PathFromNative) becomes U+FFFD.
std::string PathToNative(std::u16string_view Path);
// The program's form of a name the system gave. Strict UTF-8: over-long forms, encoded
// surrogates, values above U+10FFFF and cut-off sequences are not characters, and each of
// their bytes is kept escaped.
std::u16string PathFromNative(std::string_view Bytes);
// Text with each escaped byte written "\xNN" (two upper-case hex digits), for messages, the
// log and standard error.
std::u16string ReadablePath(std::u16string_view Text);
