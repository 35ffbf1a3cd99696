#pragma once
// Path texts. Shows name files the Windows way, so every function here takes "\" and "/"
// alike as separators and knows drive ("C:") and network ("\\server\share") roots besides
// the "/" root; every path it gives back uses "/". "Backslash" in a name means the path
// separator. Positions are 1-based.
#include <cstdint>
#include <string>
#include <string_view>

bool IsPathDelimiter(char16_t C);
// "/" when P starts with "/", else "\" (also for an empty P): the separator to continue a
// name in the form it was given, such as a name inside a show.
char16_t PathDelimiterOf(std::u16string_view P);
// P with every "\" turned into "/".
std::u16string SlashPath(std::u16string_view P);

// P ending in one separator (an empty P gives "/").
std::u16string AddTrailingBackslash(std::u16string_view P);
// P without a last separator; a lone "/" (the root) stays.
std::u16string RemoveTrailingBackslash(std::u16string_view P);
// For a non-empty P: adds or removes the trailing separator as Present asks.
void SetTrailingBackslash(std::u16string& P, bool Present);

// 2 for a drive ("C:"), the length of "\\server\share" when both names are there, 1 for a
// path starting with a separator, else 0.
int32_t PathRootLength(std::u16string_view P);
std::u16string ExtractRoot(std::u16string_view P);
// True when P is its root alone or its root and one separator.
bool IsRootPath(std::u16string_view P);

// P up to its last separator before its last character (with that separator when asked);
// empty when there is none. The parent of "/x" is "/" either way.
std::u16string ExtractParentPath(std::u16string_view P, bool WithBackslash);
// The part after the last separator, a trailing separator ignored.
std::u16string ExtractName(std::u16string_view P);
// Position of the last "." after the last separator; Length(P) + 1 when there is none.
int32_t ExtDotPos(std::u16string_view P);
// The extension with its "."; empty when there is none or the "." is the last character.
std::u16string ExtractExt(std::u16string_view P);
// P without its extension, followed by Ext ("." put in between unless Ext is empty or
// starts with one; an empty Ext removes the extension).
std::u16string ChangeExt(std::u16string_view P, std::u16string_view Ext);
// Folder and Name with exactly one separator between them; an empty Folder gives Name.
std::u16string JoinPath(std::u16string_view Folder, std::u16string_view Name);
// Equal after case folding (separators of either kind equal).
bool SamePath(std::u16string_view A, std::u16string_view B);
// Target relative to the folder Base ("../" for each folder to go up), compared without
// regard to case; Target itself when Base has no root or the roots differ.
std::u16string RelativePath(std::u16string_view Base, std::u16string_view Target);
// P resolved against the folder Base: a P with a root stays; each leading "../" takes one
// folder off Base (never going above Base's root); the rest is joined to what is left.
std::u16string ExpandRelativePath(std::u16string_view Base, std::u16string_view P);

// The long-path form of a Windows path: unchanged up to 247 characters or with the prefix
// "\\?\" already; "\\server\..." becomes "\\?\UNC\server\..."; other paths get "\\?\" in
// front. Kept for names exchanged with Windows; never applied to calls on this system.
std::u16string LongPathName(std::u16string_view P);
// The reverse: "\\?\C:\x" gives "C:\x", "\\?\UNC\srv\x" gives "\\srv\x".
std::u16string RemoveLongPathPrefix(std::u16string_view P);
