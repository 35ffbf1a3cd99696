#pragma once
// Where the icons of folders and file types live, as shows made on Windows record them: the
// "desktop.ini" of a customised folder and the DefaultIcon entries of file types in the
// registry (through the registry hook of imaging/FrameworkServices.h; this system has no
// registry, so those lookups come back empty unless a registry is installed).
#include <string>

#include "foundation/IniFile.h"
#include "foundation/Ref.h"

// The letter of the system drive: "C" (this system has no Windows folder to take it from).
char16_t SystemDriveLetter();

// The "desktop.ini" of a customised folder (a folder that is read-only), found without regard
// to letter case; nil for other paths, when the folder has none or it cannot be read.
TRef<TIniFile> GetFolderIcon(const std::u16string& Path);
// The icon location of a folder's "desktop.ini" (section ".ShellClassInfo"): IconResource;
// else IconFile, followed by a comma and IconIndex when that is given; else the DefaultIcon
// of its CLSID in the registry; else empty.
std::u16string GetDesktopIniIcon(const TIniFile* Ini);
// The display name a "desktop.ini" gives its folder: LocalizedResourceName unless it names a
// string resource of a program module ("@module,-id"), which this system cannot read: empty.
std::u16string GetDesktopIniLocalizedName(const TIniFile* Ini);

// The icon location of a file type (an extension such as ".mp3") from the registry: the
// type's class, then the class's DefaultIcon, under HKEY_CLASSES_ROOT and then under
// HKEY_LOCAL_MACHINE\SOFTWARE\Classes. A location of two characters or more is qualified
// (surrounding double quotes of its path removed; a path without a "\" placed in
// "%SystemRoot%\system32") and remembered for the type, letter case aside; shorter ones are
// returned as they are.
std::u16string GetFileTypeIconLocation(const std::u16string& Text);
