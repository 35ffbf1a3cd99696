#pragma once
// Finding a file named by a show when the exact name is missing: shows made on Windows name
// files in any letter case.
#include <string>

// The path of Name ("\" or "/" separated, relative to Folder, or starting at "/") on disk:
// part by part, the entry of that name when it exists, else the entry whose name matches
// without regard to case (the first in code-unit order when several do). Empty when a part
// has no match or Name has a drive or network root.
std::u16string ResolvePathNoCase(const std::u16string& Folder, const std::u16string& Name);
