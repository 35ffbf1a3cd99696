#include "foundation/SingleInstance.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/FileUtils.h"
#include "foundation/NumberText.h"
#include "foundation/PJWHash.h"
#include "foundation/PathText.h"
#include "foundation/SystemFolders.h"
#include "foundation/TextConv.h"

namespace {

std::mutex Lock;
bool Initialized = false;
int LockFd = -1;  // the open lock file, kept for the life of the process
bool Held = false;

// Opens the lock file without following a link planted in its place, and only when it is a
// plain file of this user: the lock must not be shared with, or taken over by, another user.
int OpenLockFile(const std::u16string& Path) {
  const int Fd = open(ToUtf8(Path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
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

void InitializeLocked() {
  if (Initialized) return;
  Initialized = true;
  LockFd = OpenLockFile(InstanceLockPath());
  Held = LockFd >= 0 && TryLock(LockFd);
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

bool OtherInstanceRunning() {
  std::lock_guard<std::mutex> G(Lock);
  InitializeLocked();
  if (LockFd < 0 || Held) return false;
  // The copy that held the lock may have ended since; then this one takes it over.
  Held = TryLock(LockFd);
  return !Held;
}
