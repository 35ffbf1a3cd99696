#pragma once
// The file-system boundary of the names a show gives: shows made on Windows write "\" and
// any letter case. Every existence test and every open of a show's disk file goes through
// here, and only regular files count (a FIFO or device named by a show must never block a
// loader).
#include <string>

#include "foundation/FileStream.h"
#include "foundation/Ref.h"

// Name with every "\" turned into "/".
std::u16string ForwardSlashes(std::u16string Name);
// The part of Name after its last "\" or "/" (all of it when it has none).
std::u16string LastNameComponent(const std::u16string& Name);
// Path begins with Prefix, compared without regard to case.
bool StartsWithNoCase(const std::u16string& Path, const std::u16string& Prefix);

// Name with "\" turned into "/"; when that exact path is missing, each component found
// without regard to case (foundation/PathLookup.h; relative names against the current
// folder, drive and network roots left unresolved). Empty when nothing is there.
std::u16string ShowDiskPath(const std::u16string& Name);
// ShowDiskPath when it names a regular file (a link counts as what it points to), else empty.
std::u16string ShowRegularFilePath(const std::u16string& Name);
// Name is an existing regular file.
bool ShowFileOnDisk(const std::u16string& Name);
// Name is an existing folder.
bool ShowFolderOnDisk(const std::u16string& Name);
// The regular file Name opened for reading; nil when there is none or it cannot be opened
// (never raises).
TRef<TFileStream> OpenShowDiskFile(const std::u16string& Name);
