#include "show/ShowDiskPath.h"

#include <filesystem>
#include <system_error>

#include "foundation/FileAPI.h"
#include "foundation/FileUtils.h"
#include "foundation/PathLookup.h"
#include "foundation/TextConv.h"

namespace {
namespace showdiskpath_impl {

std::u16string Slashed(const std::u16string& Name) {
  std::u16string S = Name;
  for (char16_t& C : S)
    if (C == u'\\') C = u'/';
  return S;
}

bool ExistsExactly(const std::u16string& Path) {
  return FileAPI()->GetFileAttributes(Path) != INVALID_FILE_ATTRIBUTES;
}

std::filesystem::file_type TypeOf(const std::u16string& Path) {
  std::error_code Ec;
  return std::filesystem::status(std::filesystem::path(ToUtf8(Path)), Ec).type();
}

}  // namespace showdiskpath_impl
}  // namespace

using namespace showdiskpath_impl;

std::u16string ShowDiskPath(const std::u16string& Name) {
  if (Name.empty()) return {};
  const std::u16string S = Slashed(Name);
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
    return nullptr;
  }
}
