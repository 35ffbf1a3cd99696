#pragma once
// Matching a file's extension against a list of extensions such as "tif tiff webp".
#include <cstdint>
#include <string_view>

// The 0-based position of FileName's extension (without its point) among the blank-separated
// words of List, compared without regard to case; -1 when the name has no extension or no
// word matches. Backslashes and slashes both end folder names.
int32_t FindFileExtInList(std::u16string_view FileName, std::u16string_view List);
