#pragma once
// The font density a desktop sets in the X resource database (the text xrdb and the desktops'
// settings daemons keep in the root window's RESOURCE_MANAGER property): "Xft.dpi", which
// toolkits follow for the size of their windows' contents.
#include <string_view>

// What the resources say of the density.
enum class TXftDpi { Unset, Taken, Refused };

// The value of the last "Xft.dpi" line of Resources (resource lines "name: value"; "Xft*dpi"
// when no line names it so), a decimal number. Taken: Dpi holds it; Refused: the value is no
// number or lies outside XftDpiLowest .. XftDpiHighest (Dpi untouched); Unset: no such line.
TXftDpi XftDpiOfResources(std::string_view Resources, float& Dpi);

// The densities taken: a quarter to ten times the standard 96.
inline constexpr float XftDpiLowest = 24;
inline constexpr float XftDpiHighest = 960;
