#pragma once
// Blank-separated word lists such as the file-type list "tif tiff webp" (extensions without
// their point), and small path-text helpers of start-up.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// True when Path has an extension (after its last "." with no "\" or "/" behind it) equal,
// with full case folding, to one of Words.
bool HasExtIn(std::u16string_view Path, const std::vector<std::u16string>& Words);
// A copy of Text with every "/" replaced by "\".
std::u16string SlashesToBackslashes(std::u16string_view Text);
// The next word after the one ending at Start + Length (Start 1-based; begin with 0, 0):
// characters below 33 separate words. False, with Length 0, at the end of the text.
bool NextListWord(std::u16string_view Text, int32_t& Start, int32_t& Length);
// Prefix + word, for every word of Words in order.
std::vector<std::u16string> MakeExtList(std::u16string_view Words, std::u16string_view Prefix);
