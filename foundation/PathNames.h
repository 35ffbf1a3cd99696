#pragma once
// The last component of a name path whose separators are "\" or "/", as show files and text
// macros write them. Unlike the file-system path functions, the text keeps the separators
// it was given.
#include <string>
#include <string_view>

// The last component; one trailing separator is ignored. "a/b/" gives "b".
std::u16string ExtractLastName(std::u16string_view Path);
// Path without its last component (its last character is always passed over, so a trailing
// separator is ignored), with the separator before that component when KeepSeparator. A
// path without a separator gives an empty text. "a/b/c" gives "a/b/" or "a/b".
std::u16string StripLastName(std::u16string_view Path, bool KeepSeparator);
