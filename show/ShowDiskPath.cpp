/*
 * Turns a name from a show into a path that exists on this disk, then narrows it by kind.
 * ShowDiskPath does the lookup, the file and folder tests build on it, and OpenShowDiskFile opens
 * only what passed the regular-file test, so the type is checked before the open.
 */
#include "show/ShowDiskPath.h"

#include <filesystem>
#include <system_error>

#include "foundation/CaseFolding.h"
#include "foundation/FileAPI.h"
#include "foundation/FileUtils.h"
#include "foundation/NativePath.h"
#include "foundation/PathLookup.h"

namespace {
namespace showdiskpath_impl {

bool ExistsExactly(const std::u16string& Path) {
  return FileAPI()->GetFileAttributes(Path) != INVALID_FILE_ATTRIBUTES;
}

std::filesystem::file_type TypeOf(const std::u16string& Path) {
  // The error code keeps status from throwing on a missing path; the type it then reports equals
  // neither regular nor directory.
  std::error_code Ec;
  return std::filesystem::status(std::filesystem::path(PathToNative(Path)), Ec).type();
}

}  // namespace showdiskpath_impl
}  // namespace

using namespace showdiskpath_impl;

std::u16string ForwardSlashes(std::u16string Name) {
  for (char16_t& C : Name)
    if (C == u'\\') C = u'/';
  return Name;
}

std::u16string LastNameComponent(const std::u16string& Name) {
  const size_t P = Name.find_last_of(u"\\/");
  return P == std::u16string::npos ? Name : Name.substr(P + 1);
}

bool StartsWithNoCase(const std::u16string& Path, const std::u16string& Prefix) {
  // No separator is required after the prefix: "C:/Showroom" starts with "c:/show".
  return Path.size() >= Prefix.size() && SameTextFolded(std::u16string_view(Path).substr(0, Prefix.size()), Prefix);
}

std::u16string ShowDiskPath(const std::u16string& Name) {
  if (Name.empty()) return {};
  const std::u16string S = ForwardSlashes(Name);
  // The exact spelling is tried first, so where "A.png" and "a.png" both exist the one the show
  // wrote is taken.
  if (ExistsExactly(S)) return S;
  return ResolvePathNoCase(CurrentDir(false), S);
}

std::u16string ShowRegularFilePath(const std::u16string& Name) {
  std::u16string P = ShowDiskPath(Name);
  if (P.empty() || TypeOf(P) != std::filesystem::file_type::regular) return {};
  return P;
}

bool ShowFileOnDisk(const std::u16string& Name) { return !ShowRegularFilePath(Name).empty(); }

bool ShowFolderOnDisk(const std::u16string& Name) {
  const std::u16string P = ShowDiskPath(Name);
  return !P.empty() && TypeOf(P) == std::filesystem::file_type::directory;
}

TRef<TFileStream> OpenShowDiskFile(const std::u16string& Name) {
  const std::u16string P = ShowRegularFilePath(Name);
  if (P.empty()) return nullptr;
  try {
    return MakeRef<TFileStream>(P, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  } catch (...) {
    // The file can vanish or be locked after the type test; whatever the open raises becomes nil.
    return nullptr;
  }
}
