/*
 * Translates between POSIX errno values and the file API's codes, and keeps the calling thread's
 * last error. One table serves both directions, and its row order decides which entry wins when a
 * code or an errno appears twice. A failed call stores code and errno together; the exception
 * constructors that get no message then take their text from that pair or from a code alone.
 */
#include "foundation/FileError.h"

#include <sys/stat.h>

#include <cerrno>

namespace {

struct TErrnoCode {
  int Errno;
  int32_t Code;
};

// errno to file-API code. The first row of a code gives the text for that code.
constexpr TErrnoCode ErrnoCodes[] = {
    {ENOENT, ERROR_FILE_NOT_FOUND},
    {ENOENT, ERROR_PATH_NOT_FOUND},
    {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
    {EACCES, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_ACCESS_DENIED},
    {EISDIR, ERROR_ACCESS_DENIED},
    {EBADF, ERROR_INVALID_HANDLE},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EXDEV, ERROR_NOT_SAME_DEVICE},
    {EROFS, ERROR_WRITE_PROTECT},
    {EBUSY, ERROR_SHARING_VIOLATION},
    {ETXTBSY, ERROR_SHARING_VIOLATION},
    {EEXIST, ERROR_ALREADY_EXISTS},
    {EEXIST, ERROR_FILE_EXISTS},
    {EINVAL, ERROR_INVALID_PARAMETER},
    {ENOSPC, ERROR_DISK_FULL},
    {EDQUOT, ERROR_DISK_FULL},
    {EFBIG, ERROR_DISK_FULL},
    {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {EIO, ERROR_IO_DEVICE},
    {ELOOP, ERROR_CANT_RESOLVE_FILENAME},
};

struct TLastError {
  int32_t Code = ERROR_SUCCESS;
  int Errno = 0;
};
// Errno is kept beside Code because the table loses detail: EPERM and EACCES both become 5, yet
// the text must be that of the errno that occurred.
thread_local TLastError LastError;

// Rows are searched from the top, so 5 gives EACCES, not EPERM; 0 means no errno stands behind the
// code, as for ERROR_NO_MORE_FILES.
int ErrnoOf(int32_t Code) {
  for (const TErrnoCode& E : ErrnoCodes)
    if (E.Code == Code) return E.Errno;
  return 0;
}

bool IsFolder(const std::string& Path) {
  struct stat St;
  return ::stat(Path.c_str(), &St) == 0 && S_ISDIR(St.st_mode);
}

}  // namespace

int32_t GetLastFileError() { return LastError.Code; }

std::u16string LastFileErrorText() {
  return LastError.Errno ? SysErrorText(LastError.Errno) : FileErrorText(LastError.Code);
}

void SetLastFileError(int32_t Code) { LastError = {Code, ErrnoOf(Code)}; }

int32_t FileErrorCodeOf(int Errno) {
  if (Errno == 0) return ERROR_SUCCESS;
  for (const TErrnoCode& E : ErrnoCodes)
    if (E.Errno == Errno) return E.Code;
  return ERROR_GEN_FAILURE;
}

void SetLastFileErrorFromErrno(int Errno, const std::string& Path) {
  int32_t Code = FileErrorCodeOf(Errno);
  if (Errno == ENOENT && !Path.empty()) {
    // Missing last part (2) or a missing folder on the way (3).
    std::string Parent = Path;
    while (Parent.size() > 1 && Parent.back() == '/') Parent.pop_back();
    const size_t Slash = Parent.rfind('/');
    // "/a/b/" gives "/a", "/b" gives "/", and a bare "b" gives ".", the current folder.
    Parent = Slash == std::string::npos ? "." : Slash == 0 ? "/" : Parent.substr(0, Slash);
    if (!IsFolder(Parent)) Code = ERROR_PATH_NOT_FOUND;
  }
  // Errno stays ENOENT even when Code became 3, so the text is the same for both.
  LastError = {Code, Errno};
}

std::u16string FileErrorText(int32_t Code) {
  if (Code == ERROR_NO_MORE_FILES) return u"No more files";
  const int Errno = ErrnoOf(Code);
  return Errno ? SysErrorText(Errno) : std::u16string();
}

EFileError::EFileError() : Exception(LastFileErrorText()), OSCode(GetLastFileError()) {}

EFileError::EFileError(int32_t Code) : Exception(FileErrorText(Code)), OSCode(Code) {}

EFileError::EFileError(int32_t Code, std::u16string Message) : Exception(std::move(Message)), OSCode(Code) {}
