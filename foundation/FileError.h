#pragma once
// File-system errors: the Windows-style error codes that callers branch on, the calling
// thread's last file-system error (set by the file API), and the EFileError family.
#include <cstdint>
#include <string>

#include "foundation/Exceptions.h"

// Error codes of the file API. The POSIX layer maps errno to these; the text of an error
// stays the system's own text for the errno it came from.
constexpr int32_t ERROR_SUCCESS = 0;
constexpr int32_t ERROR_FILE_NOT_FOUND = 2;  // the last part of a path is missing
constexpr int32_t ERROR_PATH_NOT_FOUND = 3;  // a folder on the way is missing
constexpr int32_t ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr int32_t ERROR_ACCESS_DENIED = 5;
constexpr int32_t ERROR_INVALID_HANDLE = 6;
constexpr int32_t ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr int32_t ERROR_NOT_SAME_DEVICE = 17;
constexpr int32_t ERROR_NO_MORE_FILES = 18;
constexpr int32_t ERROR_WRITE_PROTECT = 19;
constexpr int32_t ERROR_GEN_FAILURE = 31;
constexpr int32_t ERROR_SHARING_VIOLATION = 32;
constexpr int32_t ERROR_FILE_EXISTS = 80;
constexpr int32_t ERROR_INVALID_PARAMETER = 87;
constexpr int32_t ERROR_DISK_FULL = 112;
constexpr int32_t ERROR_DIR_NOT_EMPTY = 145;
constexpr int32_t ERROR_ALREADY_EXISTS = 183;
constexpr int32_t ERROR_FILENAME_EXCED_RANGE = 206;
constexpr int32_t ERROR_IO_DEVICE = 1117;
constexpr int32_t ERROR_CANT_RESOLVE_FILENAME = 1921;

// The calling thread's last file-system error code (ERROR_SUCCESS when none).
int32_t GetLastFileError();
// The system's text for the calling thread's last error.
std::u16string LastFileErrorText();
// Sets the last error to Code; its text is the system's text for the errno behind Code.
void SetLastFileError(int32_t Code);
// Sets the last error from a failed POSIX call's errno. ERRNO ENOENT gives
// ERROR_PATH_NOT_FOUND when Path's parent folder is missing, ERROR_FILE_NOT_FOUND otherwise.
void SetLastFileErrorFromErrno(int Errno, const std::string& Path = {});
// The code errno maps to (ENOENT as a missing last part).
int32_t FileErrorCodeOf(int Errno);
// The system's text for a code of the file API; empty when there is none.
std::u16string FileErrorText(int32_t Code);

// A file-system call failed: the error code and the system's text for it.
class EFileError : public Exception {
 public:
  // The calling thread's last file-system error and its text.
  EFileError();
  // Code with the system's text for it.
  explicit EFileError(int32_t Code);
  EFileError(int32_t Code, std::u16string Message);

  int32_t OSCode = 0;
};
// Raised as EFileOpenError(0, FileName): the message is the name of the file.
class EFileOpenError : public EFileError {
 public:
  using EFileError::EFileError;
};
class EFileSeekError : public EFileError {
 public:
  using EFileError::EFileError;
};
class EFileReadError : public EFileError {
 public:
  using EFileError::EFileError;
};
class EFileWriteError : public EFileError {
 public:
  using EFileError::EFileError;
};
class EFileAccessError : public EFileError {
 public:
  using EFileError::EFileError;
};
