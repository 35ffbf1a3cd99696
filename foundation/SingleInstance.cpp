#include "foundation/SingleInstance.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/FileUtils.h"
#include "foundation/NativePath.h"
#include "foundation/NumberText.h"
#include "foundation/PJWHash.h"
#include "foundation/PathText.h"
#include "foundation/SystemFolders.h"

namespace {

std::mutex Lock;
bool Initialized = false;
int LockFd = -1;  // the open lock file, kept for the life of the process
bool Held = false;
std::string LockPath;   // where LockFd was opened
pid_t LockOwner = 0;    // the process that took the lock (a child after fork does not hold it)
bool ReleaseRegistered = false;

// Opens the lock file without following a link planted in its place, and only when it is a
// plain file of this user: the lock must not be shared with, or taken over by, another user.
int OpenLockFile(const std::string& Path) {
  const int Fd = open(Path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (Fd < 0) return -1;
  struct stat St;
  if (fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode) || St.st_uid != geteuid()) {
    close(Fd);
    return -1;
  }
  return Fd;
}

bool TryLock(int Fd) {
  int Rc;
  do Rc = flock(Fd, LOCK_EX | LOCK_NB);
  while (Rc != 0 && errno == EINTR);
  return Rc == 0;
}

// Fd is the file found at Path now. The copy holding the lock removes the file as it ends;
// a copy that opened it before that holds a file no longer at the path, whose lock tells
// nothing about the copies that open the path later.
bool LockFileAtPath(int Fd, const std::string& Path) {
  struct stat Open, AtPath;
  return fstat(Fd, &Open) == 0 && lstat(Path.c_str(), &AtPath) == 0 && Open.st_dev == AtPath.st_dev &&
         Open.st_ino == AtPath.st_ino;
}

// The last copy to end leaves no file behind: the holder removes it while it still holds the
// lock, so that every copy that takes the lock afterwards sees the file gone from the path.
void ReleaseLockLocked() {
  if (!Held || LockFd < 0 || getpid() != LockOwner) return;
  if (LockFileAtPath(LockFd, LockPath)) unlink(LockPath.c_str());
  close(LockFd);
  LockFd = -1;
  Held = false;
}

void ReleaseLockAtExit() {
  std::lock_guard<std::mutex> G(Lock);
  ReleaseLockLocked();
}

// Takes the lock on the file at LockPath, through LockFd when it is open: the file opened
// anew while the one held open is no longer at the path (a bounded number of times: each
// retry follows another copy's end). Keeps the file open when another copy holds it.
void TakeLock() {
  for (int Attempt = 0; Attempt < 8; ++Attempt) {
    if (LockFd < 0) LockFd = OpenLockFile(LockPath);
    if (LockFd < 0) return;
    const bool Locked = TryLock(LockFd);
    if (LockFileAtPath(LockFd, LockPath)) {
      Held = Locked;
      break;
    }
    close(LockFd);
    LockFd = -1;
  }
  if (!Held) return;
  LockOwner = getpid();
  if (!ReleaseRegistered) ReleaseRegistered = std::atexit(ReleaseLockAtExit) == 0;
}

void InitializeLocked() {
  if (Initialized) return;
  Initialized = true;
  LockPath = PathToNative(InstanceLockPath());
  TakeLock();
}

}  // namespace

std::u16string InstanceMutexName(std::u16string_view ExePath) {
  const std::u16string Folder = ExtractParentPath(ExePath, false);
  const std::u16string Name = ExtractName(ExePath);
  return u"Instance_ID" + IntToStr(PJWHashWide(ExePath)) + IntToStr(PJWHashWide(Folder)) +
         IntToStr(PJWHashWide(Name)) + Name;
}

std::u16string InstanceLockPath() {
  const std::u16string Runtime = GetEnvVar(u"XDG_RUNTIME_DIR");
  // The XDG rules ignore a relative value.
  const std::u16string Folder = !Runtime.empty() && Runtime[0] == u'/' && DirExists(Runtime)
                                    ? Runtime
                                    : GetTempFolder(false);
  return JoinPath(Folder, InstanceMutexName(ExeName()) + u".lock");
}

void InitializeSingleInstance() {
  std::lock_guard<std::mutex> G(Lock);
  InitializeLocked();
}

void ReleaseSingleInstance() {
  std::lock_guard<std::mutex> G(Lock);
  ReleaseLockLocked();
}

bool OtherInstanceRunning() {
  std::lock_guard<std::mutex> G(Lock);
  InitializeLocked();
  if (LockFd < 0 || Held) return false;
  // The copy that held the lock may have ended since; then this one takes it over.
  TakeLock();
  return LockFd >= 0 && !Held;
}
