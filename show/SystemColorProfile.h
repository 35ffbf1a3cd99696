#pragma once
// Where the system keeps colour profiles: the display's profile (asked of the window backend
// and kept in a private file, since callers want a path) and the colour folder of the XDG
// data folders. Installed as the imaging layer's system-profile lookup.
#include <cstdint>
#include <string>

// ColorSpace 0: the path of the display's profile, empty when the display has none. Standard
// colour-space profiles have no files here: empty for any other ColorSpace.
std::u16string GetSystemColorProfilePath(int32_t ColorSpace);
// Removes the display profile's file written by this process (nothing when none was written);
// a later call of GetSystemColorProfilePath writes it again. At shutdown.
void RemoveDisplayColorProfile();
// True when Path exists; otherwise the colour folder joined with Path is tried, and Path
// becomes that file when it exists.
bool ResolveProfilePath(std::u16string& Path);
// The first existing "color/icc" folder under $XDG_DATA_HOME (else ~/.local/share), then
// under each of $XDG_DATA_DIRS (else /usr/local/share and /usr/share), with a trailing "/";
// empty when there is none. Asked once per process and kept.
std::u16string GetColorDirectory();
// The same search, made afresh.
std::u16string FindColorDirectory();
