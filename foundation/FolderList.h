#pragma once
// Folder listing with a callback, the details of single entries, and the targets of
// symbolic links.
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/FileError.h"
#include "foundation/SystemTime.h"

// The details of one directory entry.
struct TFileParams {
  std::u16string Name;         // no folder part
  int32_t ExtPos = 0;          // 1-based position of the last "." of Name; Length + 1 when none
  std::u16string ShortName;    // this system has no short names: Name
  uint16_t Attributes = 0;     // the low 16 bits of the file attributes (FileAPI.h)
  bool IsDir = false;
  int64_t Size = 0;            // 0 for a folder
  int64_t DiskSize = 0;        // Size (no compressed files here); 0 for a folder
  TSystemTime CreationTime;    // local time
  TSystemTime AccessTime;
  TSystemTime WriteTime;
};

class EFolderError : public EFileError {
 public:
  using EFileError::EFileError;
};
class EFolderAccessDenied : public EFolderError {
 public:
  using EFolderError::EFolderError;
};
class EFolderNotFound : public EFolderError {
 public:
  using EFolderError::EFolderError;
};

// Called for each entry; Index is the number accepted so far. Returning true accepts the
// entry; setting Stop ends the listing.
using TEnumFileProc = std::function<bool(int32_t Index, TFileParams& Params, bool& Stop)>;

// Lists the entries of Folder that match Mask ("." and ".." skipped) and returns how many
// were accepted (every entry when there is no callback). A mask matching nothing gives 0; a
// missing folder raises EFolderNotFound, an unreadable one EFolderAccessDenied (after one
// retry through the folder's link target), other failures EFolderError. An exception of the
// callback ends the listing and passes on.
int32_t EnumFolderFiles(const std::u16string& Folder, const std::u16string& Mask, const TEnumFileProc& Callback = nullptr);
// The first entry matching Path (wildcards allowed) other than "." and "..".
bool GetFileParams(const std::u16string& Path, TFileParams& Params);
// The attributes of Path, else those of its first directory entry.
bool GetPathAttributes(const std::u16string& Path, uint16_t& Attributes);
// Where the symbolic link Path points to (resolved against the link's folder when the link
// is relative). A mount point sets IsMountPoint and has no target: false.
bool GetReparseTarget(const std::u16string& Path, std::u16string& Target, bool& IsMountPoint);
