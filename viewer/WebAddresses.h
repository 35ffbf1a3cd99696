#pragma once
// The maker's web addresses, in one place. This build has none: both are empty, and a button
// that would open an empty address only logs (OpenWebAddress, StartupServices.h).
#include <string_view>

// The maker's web site (the About box's first button).
inline constexpr std::u16string_view MakerWebSite = u"";
// The page where a newer player can be downloaded.
inline constexpr std::u16string_view MakerDownloadPage = u"";
