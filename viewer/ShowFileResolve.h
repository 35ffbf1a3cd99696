#pragma once
// Finds the show file that a path given without its usual extension names.
#include <string>
#include <string_view>

// Path unchanged when it is the packed show the loader holds; else the first existing sibling
// with the extension "vykav", "vkshow" or "exe"; else the ".app" bundle's
// "Contents/Resources/slideshow.dat"; else Path. Names are looked up without regard to letter
// case, and "\" separates like "/".
std::u16string ResolveShowFile(std::u16string_view Path);
