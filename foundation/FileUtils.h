#pragma once
// Files and folders by name through the file API: the executable's own path, existence
// tests, the current folder, creating and deleting folder trees, forced deletion, and
// environment variables.
#include <string>

// The executable's full path (from the process's own executable link) and its folder with a
// trailing "/". Read on first use.
const std::u16string& ExeName();
const std::u16string& ExeDir();

// P exists and is not a folder / is a folder (a link counts as what it points to).
bool FileExists(const std::u16string& P);
bool DirExists(const std::u16string& P);
// The current folder, with or without a trailing "/".
std::u16string CurrentDir(bool WithBackslash);
bool ChangeCurrentDir(const std::u16string& P);

// Creates P with every missing parent; true when P is a folder afterwards. False for "".
bool ForceDirs(const std::u16string& P);
// Deletes the folder P with everything in it, read-only entries included. Symbolic links and
// mount points inside are removed themselves, never entered; a P that is one is only
// removed. False at the first entry that cannot be deleted.
bool DeleteDirTree(const std::u16string& P);
// Deletes the file P, once more with its read-only attribute cleared when that fails;
// raises EFileAccessError ("<code> <P>") when it still cannot be deleted.
void ForceDeleteFile(const std::u16string& P);

// Text with every %NAME% of a defined environment variable replaced by its value (the
// name as written, else in upper case); other percent signs stay.
std::u16string ExpandEnvVars(const std::u16string& Text);
// The value of a variable given as NAME or %NAME%; empty when it is not defined.
std::u16string GetEnvVar(const std::u16string& Name);
