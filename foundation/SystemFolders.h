#pragma once
// The system folders path macros and callers ask for: the application-data folders (XDG
// base directories) and the temporary folder.
#include <string>

// Kind 0: the shared data folder (first of $XDG_DATA_DIRS, else /usr/local/share);
// 1: the user's local data folder ($XDG_DATA_HOME, else ~/.local/share);
// 2: the user's settings folder ($XDG_CONFIG_HOME, else ~/.config); any other Kind: empty.
// Relative XDG values are ignored, as the XDG rules say.
std::u16string GetAppDataFolder(int Kind, bool TrailingBackslash);
// The first existing folder of $TMPDIR, $TEMP, $TMP and /tmp; else the folder "TEMP" in the
// program's folder, created when missing; else the program's folder.
std::u16string GetTempFolder(bool TrailingBackslash);
