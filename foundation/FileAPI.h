#pragma once
// TFileAPI: the one object every file-system call of the program goes through, over POSIX.
// Paths are native (UTF-16 here, their bytes at the system call: NativePath.h, lossless).
// Operations report failure by their result and leave a Windows-style code in the thread's
// last error (FileError.h); attributes are synthesised from lstat/stat. Replaceable (tests put
// in faulty ones).
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/Ref.h"
#include "foundation/RefObject.h"

using THandle = int64_t;
constexpr THandle INVALID_HANDLE_VALUE = -1;

// Access rights, creation dispositions and seek origins of CreateFile and SeekHandle.
// Share modes are accepted and have no meaning here.
constexpr uint32_t GENERIC_READ = 0x80000000u;
constexpr uint32_t GENERIC_WRITE = 0x40000000u;
constexpr uint32_t FILE_SHARE_READ = 1;
constexpr uint32_t FILE_SHARE_WRITE = 2;
constexpr uint32_t CREATE_NEW = 1;
constexpr uint32_t CREATE_ALWAYS = 2;
constexpr uint32_t OPEN_EXISTING = 3;
constexpr uint32_t OPEN_ALWAYS = 4;
constexpr uint32_t TRUNCATE_EXISTING = 5;
constexpr uint32_t FILE_BEGIN = 0;
constexpr uint32_t FILE_CURRENT = 1;
constexpr uint32_t FILE_END = 2;
constexpr uint32_t MOVEFILE_REPLACE_EXISTING = 1;

// Attributes: read-only when the owner may not write, hidden for names starting with a
// dot, a symbolic link or mount point carries REPARSE_POINT (a link to a folder also
// DIRECTORY), NORMAL when nothing else applies.
constexpr uint32_t FILE_ATTRIBUTE_READONLY = 1;
constexpr uint32_t FILE_ATTRIBUTE_HIDDEN = 2;
constexpr uint32_t FILE_ATTRIBUTE_DIRECTORY = 16;
constexpr uint32_t FILE_ATTRIBUTE_NORMAL = 128;
constexpr uint32_t FILE_ATTRIBUTE_REPARSE_POINT = 1024;
constexpr uint32_t INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

// One directory entry as a listing reports it. Times are nanoseconds since 1970-01-01 UTC;
// the creation time is the birth time where the file system keeps one, else the write time.
struct TFindData {
  std::u16string Name;
  uint32_t Attributes = 0;
  int64_t Size = 0;
  int64_t CreationTime = 0;
  int64_t AccessTime = 0;
  int64_t WriteTime = 0;
};

// True for the entries "." and ".." that a listing reports besides the real ones (and for an
// empty name).
bool IsDotName(std::u16string_view Name);

class TFileAPI : public TRefObject {
 public:
  // The path of a loaded module (a dlopen handle); nil: the program's own executable.
  virtual std::u16string GetModuleFileName(void* Module);
  // The process's arguments joined by blanks, those with blanks or empty in double quotes.
  virtual std::u16string GetCommandLine();
  virtual std::u16string GetCurrentDirectory();
  virtual bool SetCurrentDirectory(const std::u16string& Path);
  // Lists the entries of Path's folder whose names match Path's last part (a mask with
  // "*" and "?", compared without regard to case; "*.*" matches every name; "." and ".."
  // included). INVALID_HANDLE_VALUE when nothing matches: last error 2 when the folder
  // exists, 3 when it does not, 5 when it cannot be read.
  virtual THandle FindFirstFile(const std::u16string& Path, TFindData& FindData);
  // False at the end of the listing (last error 18) or on failure.
  virtual bool FindNextFile(THandle Handle, TFindData& FindData);
  virtual bool FindClose(THandle Handle);
  // INVALID_FILE_ATTRIBUTES when the path does not exist.
  virtual uint32_t GetFileAttributes(const std::u16string& Path);
  // Only FILE_ATTRIBUTE_READONLY has an effect: it takes the write bits away, its absence
  // gives the owner write access back.
  virtual bool SetFileAttributes(const std::u16string& Path, uint32_t Attributes);
  // Sets the last-write time (nanoseconds since 1970-01-01 UTC) of what Path names.
  virtual bool SetFileWriteTime(const std::u16string& Path, int64_t WriteTime);
  virtual bool CreateDirectory(const std::u16string& Path);
  virtual bool RemoveDirectory(const std::u16string& Path);
  // Opens a file (never a folder: last error 5) with the access and creation meanings of
  // the constants above; INVALID_HANDLE_VALUE on failure.
  virtual THandle CreateFile(const std::u16string& Path, uint32_t Access, uint32_t Share, uint32_t Creation);
  // -1 on failure.
  virtual int64_t GetFileSize(THandle Handle);
  virtual bool CloseHandle(THandle Handle);
  // Renames; across file systems a file is copied and the original deleted. An existing New
  // is replaced only with MOVEFILE_REPLACE_EXISTING (else last error 183).
  virtual bool MoveFileEx(const std::u16string& Old, const std::u16string& New, uint32_t Flags);
  // Deletes a file or a symbolic link (a folder gives last error 5).
  virtual bool DeleteFile(const std::u16string& Path);

  // The new position; -1 on failure.
  virtual int64_t SeekHandle(THandle Handle, int64_t Distance, uint32_t Method);
  // Ends the file at the current position.
  virtual bool SetEndOfFile(THandle Handle);
  // Reads until Count bytes arrived or the file ends; Done is the count read.
  virtual bool ReadHandle(THandle Handle, void* Buffer, int32_t Count, int32_t& Done);
  // Writes until all Count bytes are written; false when the system refuses the rest.
  virtual bool WriteHandle(THandle Handle, const void* Buffer, int32_t Count, int32_t& Done);
};

// The global file API. InitializeFileStreams (FileStream.h) installs the POSIX one; asking
// before that is an assertion failure.
TFileAPI* FileAPI();
bool FileAPIInstalled();
// Installs Api (taking over the reference) and releases the previous one.
void SetFileAPI(TRef<TFileAPI> Api);
