#pragma once
// File-name masks as listings understand them: "*" any run of characters, "?" exactly one,
// letters compared without regard to case, and "*.*" matching every name (also names
// without a dot).
#include <string_view>

bool MatchesMask(std::u16string_view Name, std::u16string_view Mask);
