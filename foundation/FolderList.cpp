/*
 * Reads directory entries through the find calls of FileAPI() and turns each TFindData into a
 * TFileParams. EnumFolderFiles and GetFileParams both ask GetReparseTarget for the link's target
 * when the search fails with ERROR_ACCESS_DENIED, and search there once more. A handle that did
 * open goes straight into a TFindCloser, so that a return, an error or a throwing callback still
 * closes it.
 */
#include "foundation/FolderList.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

#include "foundation/FileAPI.h"
#include "foundation/NativePath.h"
#include "foundation/PathText.h"

namespace {

// Closes a listing on every path out.
class TFindCloser {
 public:
  explicit TFindCloser(THandle H) : FHandle(H) {}
  ~TFindCloser() { FileAPI()->FindClose(FHandle); }
  TFindCloser(const TFindCloser&) = delete;
  TFindCloser& operator=(const TFindCloser&) = delete;

 private:
  THandle FHandle;
};

void FillParams(const TFindData& Data, TFileParams& P) {
  P.Name = Data.Name;
  const size_t Dot = Data.Name.rfind(u'.');
  // rfind counts from 0 and ExtPos from 1: "a.txt" finds 1 and gives 2, while "README" has no dot
  // and gives 7.
  P.ExtPos = static_cast<int32_t>(Dot == std::u16string::npos ? Data.Name.size() + 1 : Dot + 1);
  P.ShortName = Data.Name;
  P.Attributes = static_cast<uint16_t>(Data.Attributes);
  P.IsDir = Data.Attributes & FILE_ATTRIBUTE_DIRECTORY;
  P.Size = P.IsDir ? 0 : Data.Size;
  P.DiskSize = P.Size;
  P.CreationTime = UnixNanosToLocalTime(Data.CreationTime);
  P.AccessTime = UnixNanosToLocalTime(Data.AccessTime);
  P.WriteTime = UnixNanosToLocalTime(Data.WriteTime);
}

// Raises the listing error for a missing or unreadable folder (OS code and system text).
[[noreturn]] void RaiseFolderError(int32_t Code) {
  if (Code == ERROR_PATH_NOT_FOUND) throw EFolderNotFound(Code);
  throw EFolderAccessDenied(Code);
}

int32_t Enumerate(const std::u16string& Folder, const std::u16string& Mask, const TEnumFileProc& Callback,
                  bool MayRetry) {
  TFileAPI* Api = FileAPI();
  TFindData Data;
  const THandle H = Api->FindFirstFile(JoinPath(Folder, Mask), Data);
  if (H == INVALID_HANDLE_VALUE) {
    const int32_t Code = GetLastFileError();
    if (Code == ERROR_FILE_NOT_FOUND) return 0;
    if (Code == ERROR_PATH_NOT_FOUND) RaiseFolderError(Code);
    if (Code == ERROR_ACCESS_DENIED) {
      std::u16string Target;
      bool IsMountPoint;
      // The retry passes false for MayRetry, so links that refer to each other cannot recurse
      // without end; a second refusal raises the error.
      if (MayRetry && GetReparseTarget(Folder, Target, IsMountPoint)) return Enumerate(Target, Mask, Callback, false);
      RaiseFolderError(Code);
    }
    throw EFolderError(Code, Folder);
  }
  TFindCloser Closer(H);
  int32_t Count = 0;
  bool Stop = false;
  do {
    // In a do-while, continue jumps to the condition, so the next entry is still fetched.
    if (IsDotName(Data.Name)) continue;
    TFileParams Params;
    FillParams(Data, Params);
    // The callback sees Count before this entry is added: accept, reject, accept gets the indexes
    // 0, 1, 1 and returns 2. An entry accepted while setting Stop still counts.
    if (!Callback || Callback(Count, Params, Stop)) ++Count;
  } while (!Stop && Api->FindNextFile(H, Data));
  // Only a loop ended by FindNextFile leaves an error code that tells a normal end from a failure;
  // after Stop there is none to examine.
  if (!Stop) {
    const int32_t Code = GetLastFileError();
    if (Code == ERROR_PATH_NOT_FOUND || Code == ERROR_ACCESS_DENIED) RaiseFolderError(Code);
    if (Code != ERROR_SUCCESS && Code != ERROR_NO_MORE_FILES) throw EFolderError();
  }
  return Count;
}

}  // namespace

int32_t EnumFolderFiles(const std::u16string& Folder, const std::u16string& Mask, const TEnumFileProc& Callback) {
  return Enumerate(Folder, Mask, Callback, true);
}

bool GetFileParams(const std::u16string& Path, TFileParams& Params) {
  TFileAPI* Api = FileAPI();
  TFindData Data;
  THandle H = Api->FindFirstFile(Path, Data);
  if (H == INVALID_HANDLE_VALUE && GetLastFileError() == ERROR_ACCESS_DENIED) {
    std::u16string Target;
    bool IsMountPoint;
    if (GetReparseTarget(Path, Target, IsMountPoint)) H = Api->FindFirstFile(Target, Data);
  }
  // Covers a failed first search and a failed retry alike; Params is still untouched here.
  if (H == INVALID_HANDLE_VALUE) return false;
  TFindCloser Closer(H);
  do {
    if (IsDotName(Data.Name)) continue;
    FillParams(Data, Params);
    return true;
  } while (Api->FindNextFile(H, Data));
  return false;
}

bool GetPathAttributes(const std::u16string& Path, uint16_t& Attributes) {
  TFileAPI* Api = FileAPI();
  const uint32_t A = Api->GetFileAttributes(Path);
  // Tested on all 32 bits, before the cast drops the upper half.
  if (A != INVALID_FILE_ATTRIBUTES) {
    Attributes = static_cast<uint16_t>(A);
    return true;
  }
  TFindData Data;
  const THandle H = Api->FindFirstFile(Path, Data);
  if (H == INVALID_HANDLE_VALUE) return false;
  TFindCloser Closer(H);
  Attributes = static_cast<uint16_t>(Data.Attributes);
  return true;
}

bool GetReparseTarget(const std::u16string& Path, std::u16string& Target, bool& IsMountPoint) {
  IsMountPoint = false;
  // Asked with a trailing separator, the system would answer for what the link points to.
  const std::u16string Link = RemoveTrailingBackslash(Path);
  const uint32_t A = FileAPI()->GetFileAttributes(Link);
  if (A == INVALID_FILE_ATTRIBUTES || !(A & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  const std::string P = PathToNative(Link);
  std::vector<char> Buf(4096);
  for (;;) {
    // readlink cuts a long target short without an error, so a completely filled buffer may hold
    // only part of it: 4096 bytes read means another try with 8192. It adds no terminating zero
    // either, hence the explicit length N.
    const ssize_t N = ::readlink(P.c_str(), Buf.data(), Buf.size());
    if (N < 0) {
      // EINVAL means that the path is no symbolic link, which for a folder marked as a reparse
      // point leaves a mount point.
      IsMountPoint = (A & FILE_ATTRIBUTE_DIRECTORY) && errno == EINVAL;
      return false;
    }
    if (static_cast<size_t>(N) < Buf.size()) {
      Target = PathFromNative(std::string_view(Buf.data(), static_cast<size_t>(N)));
      break;
    }
    Buf.resize(Buf.size() * 2);
  }
  if (!Target.empty() && Target[0] != u'/') Target = JoinPath(ExtractParentPath(Link, true), Target);
  return true;
}
