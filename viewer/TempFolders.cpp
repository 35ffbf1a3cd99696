#include "viewer/TempFolders.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "foundation/FileError.h"
#include "foundation/FileUtils.h"
#include "foundation/FolderList.h"
#include "foundation/Guid.h"
#include "foundation/Log.h"
#include "foundation/NativePath.h"
#include "foundation/SystemFolders.h"
#include "foundation/TextConv.h"

const char16_t* const TempRootName = u"OSTREL_TEMP_ROOT1";

namespace {

// The root with its trailing "/"; empty until GetTempRoot made it.
std::u16string TempRootPath;
// The folders handed out (paths without a trailing "/") and their held lock descriptors.
std::map<std::u16string, int> TempRegistry;

int DefaultTempLockOpener(const std::string& Path) {
  const int Fd = open(Path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (Fd < 0) return -1;
  if (flock(Fd, LOCK_EX | LOCK_NB) != 0) {
    close(Fd);
    return -1;
  }
  return Fd;
}

TTempLockOpener TempLockOpener = DefaultTempLockOpener;

[[noreturn]] void TempFail(int32_t Code, const std::u16string& Message) {
  GetLog()->Log(u"Temporary folders: " + Message);
  throw EFileError(Code, Message);
}

// A new, empty, closed lock file at LockPath: it marks a folder that could not be deleted for
// a later clean-up.
void TempMarkAgain(const std::string& LockPath) {
  const int Fd = open(LockPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (Fd >= 0) close(Fd);
}

// True when the lock held through Fd is still the file at LockPath. A clean-up of another run
// may open a new lock file before its maker locks it, take the lock, and delete the file and
// its folder; the maker then gets its lock on a file no longer there.
bool TempLockStillNamed(int Fd, const std::string& LockPath) {
  struct stat Held, Named;
  return fstat(Fd, &Held) == 0 && lstat(LockPath.c_str(), &Named) == 0 && Held.st_dev == Named.st_dev &&
         Held.st_ino == Named.st_ino;
}

// A real folder (not a link to one) at Path.
bool TempIsRealDir(const std::string& Path) {
  struct stat St;
  return lstat(Path.c_str(), &St) == 0 && S_ISDIR(St.st_mode);
}

// Deletes the folders of Root whose lock no process holds, with their lock files.
void TempCleanStale(const std::u16string& Root) {
  std::vector<std::u16string> Locks;
  try {
    EnumFolderFiles(Root, u"*.lock", [&](int32_t, TFileParams& P, bool&) {
      if (!P.IsDir) Locks.push_back(P.Name);
      return true;
    });
  } catch (const EFileError&) {
    return;
  }
  for (const std::u16string& Name : Locks) {
    if (Name.size() <= 5 || Name.compare(Name.size() - 5, 5, u".lock") != 0) continue;
    const std::string LockPath = PathToNative(Root + Name);
    const int Fd = open(LockPath.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (Fd < 0) continue;
    // A running player holds the lock of each of its folders.
    if (flock(Fd, LOCK_EX | LOCK_NB) != 0) {
      close(Fd);
      continue;
    }
    if (unlink(LockPath.c_str()) != 0) {
      close(Fd);
      continue;
    }
    const std::string Folder = LockPath.substr(0, LockPath.size() - 5);
    struct stat St;
    if (lstat(Folder.c_str(), &St) == 0 && !DeleteDirTree(PathFromNative(Folder))) TempMarkAgain(LockPath);
    close(Fd);
  }
}

// The root for this user: in the runtime folder, which only the user can enter, else a
// folder of the user's own in the shared temporary folder.
std::u16string TempRootCandidate() {
  const char* Runtime = std::getenv("XDG_RUNTIME_DIR");
  if (Runtime && Runtime[0] == '/' && TempIsRealDir(Runtime)) {
    std::u16string Base = PathFromNative(Runtime);
    if (Base.back() != u'/') Base += u'/';
    return Base + TempRootName;
  }
  return GetTempFolder(true) + TempRootName + u"-" + FromUtf8(std::to_string(geteuid()));
}

}  // namespace

std::u16string GetTempRoot() {
  if (!TempRootPath.empty()) return TempRootPath;
  const std::u16string Root = TempRootCandidate();
  const std::string Path = PathToNative(Root);
  // Whoever may rename entries of the folder that holds the root could swap the root for a
  // link after the checks below: that folder must be the user's own or the system's, and
  // sticky where others may write to it (as the shared temporary folder is).
  struct stat Parent;
  const std::string ParentPath = Path.substr(0, Path.rfind('/') + 1);
  if (stat(ParentPath.c_str(), &Parent) != 0 || (Parent.st_uid != geteuid() && Parent.st_uid != 0) ||
      ((Parent.st_mode & 022) != 0 && (Parent.st_mode & S_ISVTX) == 0))
    TempFail(ERROR_ACCESS_DENIED, u"VendorTemp Create Error: " + Root);
  if (mkdir(Path.c_str(), 0700) != 0 && errno != EEXIST) TempFail(ERROR_ACCESS_DENIED, u"VendorTemp Create Error: " + Root);
  // Frames sent to the printer wait here: the root must be the user's own, closed to others,
  // and no link that could lead elsewhere.
  struct stat St;
  if (lstat(Path.c_str(), &St) != 0 || !S_ISDIR(St.st_mode) || St.st_uid != geteuid() || (St.st_mode & 077) != 0)
    TempFail(ERROR_ACCESS_DENIED, u"VendorTemp Create Error: " + Root);
  TempCleanStale(Root + u"/");
  if (!TempIsRealDir(Path)) TempFail(ERROR_PATH_NOT_FOUND, u"Temp Path not Found");
  TempRootPath = Root + u"/";
  return TempRootPath;
}

std::u16string NewTempFolder(bool TrailingSlash) {
  const std::u16string Root = GetTempRoot();
  for (int Attempt = 0; Attempt < MaxTempFolderAttempts; ++Attempt) {
    TGuid G;
    NewGuid(G);
    const std::u16string Text = GuidToStr(G);
    const std::u16string Folder = Root + u"[" + Text.substr(1, Text.size() - 2) + u"]";
    const std::string Path = PathToNative(Folder);
    if (mkdir(Path.c_str(), 0700) != 0) continue;
    int Fd = TempLockOpener(Path + ".lock");
    if (Fd >= 0 && !TempLockStillNamed(Fd, Path + ".lock")) {
      GetLog()->Log(u"Temporary folders: the lock of " + Folder + u" was taken away; another name is tried");
      close(Fd);
      Fd = -1;
    }
    if (Fd < 0) {
      // A folder without a lock file would never be cleaned up: it goes at once.
      DeleteDirTree(Folder);
      unlink((Path + ".lock").c_str());
      continue;
    }
    TempRegistry[Folder] = Fd;
    return TrailingSlash ? Folder + u"/" : Folder;
  }
  TempFail(ERROR_GEN_FAILURE, u"Temp Folder Create Error: no folder with a lock after " +
                                  FromUtf8(std::to_string(MaxTempFolderAttempts)) + u" attempts in " + Root);
}

bool ReleaseTempFolder(const std::u16string& Folder) {
  std::u16string Key = Folder;
  while (Key.size() > 1 && Key.back() == u'/') Key.pop_back();
  const std::string Path = PathToNative(Key);
  const std::string LockPath = Path + ".lock";
  const auto It = TempRegistry.find(Key);
  if (It != TempRegistry.end()) {
    const int Fd = It->second;
    TempRegistry.erase(It);
    const bool Deleted = unlink(LockPath.c_str()) == 0 || errno == ENOENT;
    if (Fd >= 0) close(Fd);
    if (!Deleted) return false;
  }
  if (!TempIsRealDir(Path)) return false;
  if (DeleteDirTree(Key)) return true;
  TempMarkAgain(LockPath);
  return false;
}

void ReleaseAllTempFolders() {
  std::vector<std::u16string> Folders;
  for (const auto& [Folder, Fd] : TempRegistry) Folders.push_back(Folder);
  for (const std::u16string& Folder : Folders) ReleaseTempFolder(Folder);
  TempRegistry.clear();
  TempRootPath.clear();
}

void SetTempLockOpener(TTempLockOpener Opener) { TempLockOpener = Opener ? Opener : DefaultTempLockOpener; }
