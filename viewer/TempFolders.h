#pragma once
// Private, uniquely named folders for files the player writes at run time (frames sent to the
// printer and the like). They live under one root that belongs to the user; each folder has a
// lock file beside it (the folder's path + ".lock") that this process holds locked for its
// whole life, so that a later run can tell folders left behind by an ended process (their lock
// is free) from those of a running one, and delete only the former. GUI thread only.
#include <string>

// The root folder's name: "OSTREL_TEMP_ROOT1".
extern const char16_t* const TempRootName;

// How many folder names NewTempFolder tries before it gives up.
constexpr int MaxTempFolderAttempts = 16;

// The root with a trailing "/": "$XDG_RUNTIME_DIR/OSTREL_TEMP_ROOT1" when that variable names a
// folder, else the temporary folder's "OSTREL_TEMP_ROOT1-<user id>"; made with mode 0700. The
// first call (and the first after ReleaseAllTempFolders) makes it and deletes the folders
// whose lock no process holds. Raises EFileError "VendorTemp Create Error: <path>" when the
// root cannot be made or is not a folder of the user's own that others cannot enter (a link
// counts as not a folder) or lies in a folder where another user could swap it for a link,
// "Temp Path not Found" when it is gone afterwards.
std::u16string GetTempRoot();

// Makes a new folder "<root>[<GUID>]" (the GUID's 36 upper-case characters with hyphens) with
// mode 0700 and its held lock file, registers it and answers its path ("/" appended with
// TrailingSlash). Raises EFileError (logged) when the root is not usable or no lock file could
// be made for MaxTempFolderAttempts names; every folder made for them is removed again.
std::u16string NewTempFolder(bool TrailingSlash);

// Releases Folder (with or without a trailing "/"): its lock is closed and the lock file
// deleted, then the folder with everything in it; it leaves the registry. When the folder
// cannot be deleted, a fresh closed lock file marks it for a later clean-up. True when the
// folder is gone; false when it was missing or could not be deleted.
bool ReleaseTempFolder(const std::u16string& Folder);

// Releases every registered folder; the next GetTempRoot looks at the root afresh.
void ReleaseAllTempFolders();

// Test seam: opens (creating) the lock file at Path and takes its lock; answers the open
// descriptor, or -1. Nil puts the default back.
using TTempLockOpener = int (*)(const std::string& Path);
void SetTempLockOpener(TTempLockOpener Opener);
