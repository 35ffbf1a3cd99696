/*
 * Provides a Windows-style file interface on Linux system calls. Paths pass through Native on the
 * way in, and results come back as a return value plus a last-error code that Succeed clears and
 * Fail fills from errno, so Fail has to run before anything else can change errno. File handles
 * are plain descriptors, while directory listings live in a locked table under numbers of their
 * own, so the two kinds must not be mixed. FileAPI hands out the one installed object and needs
 * SetFileAPI to have run first.
 */
#include "foundation/FileAPI.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/Assert.h"
#include "foundation/FileError.h"
#include "foundation/NativePath.h"
#include "foundation/Wildcard.h"

namespace {

std::string Native(const std::u16string& Path) { return PathToNative(Path); }

bool Fail(const std::string& Path = {}) {
  SetLastFileErrorFromErrno(errno, Path);
  return false;
}

bool Succeed() {
  SetLastFileError(ERROR_SUCCESS);
  return true;
}

int64_t Nanos(const statx_timestamp& T) { return T.tv_sec * 1000000000LL + T.tv_nsec; }

// The last part of a path, trailing slashes ignored.
std::string LastPart(const std::string& Path) {
  // Stops at one character so "/" survives, though its last part is then empty. For "/a/b//" End
  // is 4, the slash before it is at 2, and the result is "b".
  size_t End = Path.size();
  while (End > 1 && Path[End - 1] == '/') --End;
  const size_t Slash = Path.rfind('/', End - 1);
  return Slash == std::string::npos ? Path.substr(0, End) : Path.substr(Slash + 1, End - Slash - 1);
}

// What a directory entry or path says about itself. Path is relative to DirFd.
bool StatEntry(int DirFd, const std::string& Path, TFindData& Data) {
  struct statx Sx;
  // Links are not followed, so mode and times are those of the link itself. On failure errno is
  // left for the caller to report.
  if (::statx(DirFd, Path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &Sx) != 0) return false;
  uint32_t A = 0;
  const std::string Name = LastPart(Path);
  if (S_ISLNK(Sx.stx_mode)) {
    A |= FILE_ATTRIBUTE_REPARSE_POINT;
    struct stat Target;
    // A link to a folder gets both flags; a dangling link is no failure and keeps only the first.
    if (::fstatat(DirFd, Path.c_str(), &Target, 0) == 0 && S_ISDIR(Target.st_mode)) A |= FILE_ATTRIBUTE_DIRECTORY;
  } else if (S_ISDIR(Sx.stx_mode)) {
    A |= FILE_ATTRIBUTE_DIRECTORY;
    bool MountRoot = false;
    // The mask tells whether mount roots are reported at all. Where they are not, a folder on
    // another device than its parent counts as one.
    if (Sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) {
      MountRoot = (Sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    } else {
      struct stat Parent;
      MountRoot = ::fstatat(DirFd, (Path + "/..").c_str(), &Parent, 0) == 0 &&
                  (Parent.st_dev != makedev(Sx.stx_dev_major, Sx.stx_dev_minor));
    }
    // The root of the whole tree is no mount point inside any folder.
    struct stat Root;
    if (MountRoot && !(::stat("/", &Root) == 0 && Root.st_ino == Sx.stx_ino &&
                       Root.st_dev == makedev(Sx.stx_dev_major, Sx.stx_dev_minor)))
      A |= FILE_ATTRIBUTE_REPARSE_POINT;
  }
  // Only the owner's write bit counts, not whether this process may write.
  if (!(Sx.stx_mode & S_IWUSR)) A |= FILE_ATTRIBUTE_READONLY;
  if (!Name.empty() && Name[0] == '.' && Name != "." && Name != "..") A |= FILE_ATTRIBUTE_HIDDEN;
  if (A == 0) A = FILE_ATTRIBUTE_NORMAL;
  Data.Attributes = A;
  Data.Size = S_ISREG(Sx.stx_mode) ? static_cast<int64_t>(Sx.stx_size) : 0;
  Data.WriteTime = Nanos(Sx.stx_mtime);
  Data.AccessTime = Nanos(Sx.stx_atime);
  // Some file systems keep no birth time; the write time then stands in.
  Data.CreationTime = (Sx.stx_mask & STATX_BTIME) ? Nanos(Sx.stx_btime) : Data.WriteTime;
  return true;
}

bool HasWildcards(const std::u16string& Mask) { return Mask.find_first_of(u"*?") != std::u16string::npos; }

// An open listing.
struct TFindState {
  // Owned, and closed by the destructor; null when the listing is a single named entry.
  DIR* Dir = nullptr;
  std::u16string Mask;
  // Set when the mask named an existing entry exactly: that entry is the whole listing.
  bool Single = false;
  ~TFindState() {
    if (Dir) ::closedir(Dir);
  }
};

// Listings by handle. Never destroyed: listings may be closed while the process exits.
struct TFindTable {
  // Guards States and Next only; reading a directory happens outside it.
  std::mutex Lock;
  std::map<THandle, std::unique_ptr<TFindState>> States;
  THandle Next = 1;
};
TFindTable& Finds() {
  static TFindTable* Table = new TFindTable;
  return *Table;
}

// The next entry of State whose name matches; false at the end (errno 0) or on failure.
bool NextMatch(TFindState& State, TFindData& Data) {
  // A single-entry listing has nothing after its first result; errno 0 makes FindNextFile report
  // the plain end.
  if (!State.Dir) {
    errno = 0;
    return false;
  }
  const int Fd = ::dirfd(State.Dir);
  for (;;) {
    // readdir returns null both at the end and on failure, and only errno tells them apart. It is
    // cleared on every turn because a failed StatEntry may have left a code there.
    errno = 0;
    const dirent* E = ::readdir(State.Dir);
    if (!E) return false;
    const std::u16string Name = PathFromNative(E->d_name);
    if (!MatchesMask(Name, State.Mask)) continue;
    // An entry that went away between listing and asking is skipped.
    if (!StatEntry(Fd, E->d_name, Data)) continue;
    Data.Name = Name;
    return true;
  }
}

std::atomic<TFileAPI*> GlobalFileAPI{nullptr};

}  // namespace

std::u16string TFileAPI::GetModuleFileName(void* Module) {
  if (Module) {
    link_map* Map = nullptr;
    // The main program has an empty name here, so its own handle falls through to /proc/self/exe.
    if (::dlinfo(Module, RTLD_DI_LINKMAP, &Map) == 0 && Map && Map->l_name && *Map->l_name) {
      Succeed();
      return PathFromNative(Map->l_name);
    }
  }
  std::vector<char> Buf(4096);
  for (;;) {
    const ssize_t N = ::readlink("/proc/self/exe", Buf.data(), Buf.size());
    if (N < 0) {
      Fail();
      return {};
    }
    // readlink cuts a long path without notice and adds no terminator, so a completely filled
    // buffer is taken as cut and the call repeated with twice the room.
    if (static_cast<size_t>(N) < Buf.size()) {
      Succeed();
      return PathFromNative(std::string_view(Buf.data(), static_cast<size_t>(N)));
    }
    Buf.resize(Buf.size() * 2);
  }
}

std::u16string TFileAPI::GetCommandLine() {
  FILE* F = std::fopen("/proc/self/cmdline", "rb");
  if (!F) {
    Fail();
    return {};
  }
  std::string Raw;
  char Buf[4096];
  size_t N;
  while ((N = std::fread(Buf, 1, sizeof Buf, F)) > 0) Raw.append(Buf, N);
  std::fclose(F);
  std::string Line;
  size_t Start = 0;
  // The arguments are separated by zero bytes. The three arguments app, a b and an empty one come
  // out as app "a b" "".
  while (Start < Raw.size()) {
    size_t End = Raw.find('\0', Start);
    if (End == std::string::npos) End = Raw.size();
    const std::string Arg = Raw.substr(Start, End - Start);
    if (!Line.empty()) Line += ' ';
    if (Arg.empty() || Arg.find_first_of(" \t") != std::string::npos)
      Line += '"' + Arg + '"';
    else
      Line += Arg;
    Start = End + 1;
  }
  Succeed();
  return PathFromNative(Line);
}

std::u16string TFileAPI::GetCurrentDirectory() {
  std::vector<char> Buf(4096);
  while (!::getcwd(Buf.data(), Buf.size())) {
    if (errno != ERANGE) {
      Fail();
      return {};
    }
    Buf.resize(Buf.size() * 2);
  }
  Succeed();
  return PathFromNative(Buf.data());
}

bool TFileAPI::SetCurrentDirectory(const std::u16string& Path) {
  const std::string P = Native(Path);
  return ::chdir(P.c_str()) == 0 ? Succeed() : Fail(P);
}

THandle TFileAPI::FindFirstFile(const std::u16string& Path, TFindData& FindData) {
  const std::string P = Native(Path);
  const size_t Slash = P.rfind('/');
  const std::string Folder = Slash == std::string::npos ? "." : Slash == 0 ? "/" : P.substr(0, Slash);
  auto State = std::make_unique<TFindState>();
  State->Mask = PathFromNative(Slash == std::string::npos ? P : P.substr(Slash + 1));

  // A name without wildcards that exists as written is found without reading the folder.
  if (!State->Mask.empty() && !HasWildcards(State->Mask) && StatEntry(AT_FDCWD, P, FindData)) {
    FindData.Name = State->Mask;
    State->Single = true;
  } else {
    State->Dir = ::opendir(Folder.c_str());
    if (!State->Dir) {
      // A missing folder is a missing path, whatever is missing on the way to it.
      if (errno == ENOENT || errno == ENOTDIR)
        SetLastFileError(ERROR_PATH_NOT_FOUND);
      else
        Fail(Folder);
      return INVALID_HANDLE_VALUE;
    }
    // The first match is fetched before a handle exists, so a search without results leaves the
    // caller nothing to close; State closes the directory on return.
    if (!NextMatch(*State, FindData)) {
      if (errno != 0)
        Fail(Folder);
      else
        SetLastFileError(ERROR_FILE_NOT_FOUND);
      return INVALID_HANDLE_VALUE;
    }
  }
  TFindTable& T = Finds();
  std::lock_guard<std::mutex> G(T.Lock);
  // Numbers are not reused, so a closed listing's handle cannot reach a later one.
  const THandle H = T.Next++;
  T.States.emplace(H, std::move(State));
  Succeed();
  return H;
}

bool TFileAPI::FindNextFile(THandle Handle, TFindData& FindData) {
  TFindState* State = nullptr;
  {
    TFindTable& T = Finds();
    std::lock_guard<std::mutex> G(T.Lock);
    auto It = T.States.find(Handle);
    // State is used after the lock is released, so no other thread may read or close this listing
    // until the call returns.
    if (It != T.States.end()) State = It->second.get();
  }
  if (!State) {
    SetLastFileError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (NextMatch(*State, FindData)) return Succeed();
  if (errno != 0) return Fail();
  SetLastFileError(ERROR_NO_MORE_FILES);
  return false;
}

bool TFileAPI::FindClose(THandle Handle) {
  std::unique_ptr<TFindState> State;
  {
    TFindTable& T = Finds();
    std::lock_guard<std::mutex> G(T.Lock);
    auto It = T.States.find(Handle);
    if (It == T.States.end()) {
      SetLastFileError(ERROR_INVALID_HANDLE);
      return false;
    }
    // Moved out of the table so that closedir runs after the lock is released.
    State = std::move(It->second);
    T.States.erase(It);
  }
  return Succeed();
}

uint32_t TFileAPI::GetFileAttributes(const std::u16string& Path) {
  const std::string P = Native(Path);
  TFindData Data;
  if (!StatEntry(AT_FDCWD, P, Data)) {
    Fail(P);
    return INVALID_FILE_ATTRIBUTES;
  }
  Succeed();
  return Data.Attributes;
}

bool TFileAPI::SetFileAttributes(const std::u16string& Path, uint32_t Attributes) {
  const std::string P = Native(Path);
  struct stat St;
  // stat follows links, as chmod does, so both work on the target.
  if (::stat(P.c_str(), &St) != 0) return Fail(P);
  mode_t Mode = St.st_mode & 07777;
  // Mode 0664 becomes 0444 when read-only; clearing the flag then gives 0644, because only the
  // owner's bit comes back. The other attribute flags are ignored.
  if (Attributes & FILE_ATTRIBUTE_READONLY)
    Mode &= ~(S_IWUSR | S_IWGRP | S_IWOTH);
  else
    Mode |= S_IWUSR;
  // Skipping a needless chmod lets the call succeed on files of another owner.
  if (Mode == (St.st_mode & 07777)) return Succeed();
  return ::chmod(P.c_str(), Mode) == 0 ? Succeed() : Fail(P);
}

bool TFileAPI::SetFileWriteTime(const std::u16string& Path, int64_t WriteTime) {
  const std::string P = Native(Path);
  int64_t Seconds = WriteTime / 1000000000, Nanos = WriteTime % 1000000000;
  // timespec wants nanoseconds from 0 to 999999999. Half a second before 1970 divides into 0 and
  // -500000000 and becomes -1 and 500000000.
  if (Nanos < 0) {
    Nanos += 1000000000;
    --Seconds;
  }
  const timespec Times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(Seconds), static_cast<long>(Nanos)}};
  return ::utimensat(AT_FDCWD, P.c_str(), Times, 0) == 0 ? Succeed() : Fail(P);
}

bool TFileAPI::CreateDirectory(const std::u16string& Path) {
  const std::string P = Native(Path);
  return ::mkdir(P.c_str(), 0777) == 0 ? Succeed() : Fail(P);
}

bool TFileAPI::RemoveDirectory(const std::u16string& Path) {
  const std::string P = Native(Path);
  return ::rmdir(P.c_str()) == 0 ? Succeed() : Fail(P);
}

THandle TFileAPI::CreateFile(const std::u16string& Path, uint32_t Access, uint32_t, uint32_t Creation) {
  const std::string P = Native(Path);
  // O_CLOEXEC keeps the descriptor out of programs this process starts.
  int Flags = O_CLOEXEC | O_NONBLOCK;
  const bool Reads = Access & GENERIC_READ, Writes = Access & GENERIC_WRITE;
  Flags |= Reads && Writes ? O_RDWR : Writes ? O_WRONLY : O_RDONLY;
  switch (Creation) {
    case CREATE_NEW: Flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: Flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: Flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: Flags |= O_TRUNC; break;
    default:
      SetLastFileError(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
  }
  // Opened without blocking (a pipe without a writer must not hang the open), then
  // switched back to ordinary blocking transfers.
  const int Fd = ::open(P.c_str(), Flags, 0666);
  if (Fd < 0) {
    Fail(P);
    if (Creation == CREATE_NEW && GetLastFileError() == ERROR_ALREADY_EXISTS) SetLastFileError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
  }
  struct stat St;
  // Linux opens a folder for reading without complaint, so folders are refused here, after the
  // open.
  if (::fstat(Fd, &St) != 0 || S_ISDIR(St.st_mode)) {
    ::close(Fd);
    SetLastFileError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  ::fcntl(Fd, F_SETFL, ::fcntl(Fd, F_GETFL) & ~O_NONBLOCK);
  Succeed();
  return Fd;
}

int64_t TFileAPI::GetFileSize(THandle Handle) {
  struct stat St;
  if (::fstat(static_cast<int>(Handle), &St) != 0) {
    Fail();
    return -1;
  }
  Succeed();
  return S_ISREG(St.st_mode) ? St.st_size : 0;
}

bool TFileAPI::CloseHandle(THandle Handle) {
  // The cast below could cut a larger number down to some other open descriptor.
  if (Handle < 0 || Handle > INT32_MAX) {
    SetLastFileError(ERROR_INVALID_HANDLE);
    return false;
  }
  // Linux releases the descriptor even when close reports an error: never retry.
  return ::close(static_cast<int>(Handle)) == 0 ? Succeed() : Fail();
}

namespace {

// Copies the regular file Old to New (created, never following into an existing New unless
// Replace) with its mode and times, then deletes Old. A failed copy leaves no New behind.
bool CopyAndDelete(const std::string& Old, const std::string& New, bool Replace) {
  const int In = ::open(Old.c_str(), O_RDONLY | O_CLOEXEC);
  if (In < 0) return Fail(Old);
  struct stat St;
  // Only regular files are copied across file systems; a folder or device keeps its place and the
  // move fails.
  if (::fstat(In, &St) != 0 || !S_ISREG(St.st_mode)) {
    ::close(In);
    SetLastFileError(ERROR_NOT_SAME_DEVICE);
    return false;
  }
  // O_EXCL makes an existing New, even a link, a failure when Replace is off.
  const int Out = ::open(New.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (Replace ? O_TRUNC : O_EXCL), St.st_mode & 07777);
  if (Out < 0) {
    Fail(New);
    ::close(In);
    return false;
  }
  std::vector<char> Buf(1 << 16);
  bool Ok = true;
  for (;;) {
    const ssize_t N = ::read(In, Buf.data(), Buf.size());
    if (N == 0) break;
    if (N < 0) {
      if (errno == EINTR) continue;
      Ok = Fail(Old);
      break;
    }
    for (ssize_t Done = 0; Ok && Done < N;) {
      const ssize_t W = ::write(Out, Buf.data() + Done, N - Done);
      if (W < 0 && errno == EINTR) continue;
      if (W <= 0) Ok = Fail(New);
      else Done += W;
    }
    if (!Ok) break;
  }
  // Mode and times come after the data: open narrowed the mode by the umask, and later writes
  // would move the write time again.
  if (Ok) {
    ::fchmod(Out, St.st_mode & 07777);
    const timespec Times[2] = {St.st_atim, St.st_mtim};
    ::futimens(Out, Times);
  }
  // Some file systems report a failed write only at close, so Old must not go before this has
  // succeeded.
  if (::close(Out) != 0 && Ok) Ok = Fail(New);
  ::close(In);
  if (!Ok) {
    const int32_t Code = GetLastFileError();
    ::unlink(New.c_str());
    SetLastFileError(Code);
    return false;
  }
  // If Old cannot be deleted, both files remain and the move reports failure.
  return ::unlink(Old.c_str()) == 0 ? Succeed() : Fail(Old);
}

}  // namespace

bool TFileAPI::MoveFileEx(const std::u16string& Old, const std::u16string& New, uint32_t Flags) {
  const std::string O = Native(Old), N = Native(New);
  const bool Replace = Flags & MOVEFILE_REPLACE_EXISTING;
  int Rc;
  if (Replace) {
    Rc = ::rename(O.c_str(), N.c_str());
  } else {
    Rc = ::renameat2(AT_FDCWD, O.c_str(), AT_FDCWD, N.c_str(), RENAME_NOREPLACE);
    if (Rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
      // The file system cannot refuse atomically: ask first.
      struct stat St;
      if (::lstat(N.c_str(), &St) == 0) {
        // Rc is still non-zero, so this code reaches Fail below.
        errno = EEXIST;
      } else {
        Rc = ::rename(O.c_str(), N.c_str());
      }
    }
  }
  if (Rc == 0) return Succeed();
  // rename cannot cross file systems; there the move becomes a copy and a delete, which is not
  // atomic.
  if (errno == EXDEV) return CopyAndDelete(O, N, Replace);
  return Fail(errno == ENOENT ? O : N);
}

bool TFileAPI::DeleteFile(const std::u16string& Path) {
  const std::string P = Native(Path);
  return ::unlink(P.c_str()) == 0 ? Succeed() : Fail(P);
}

int64_t TFileAPI::SeekHandle(THandle Handle, int64_t Distance, uint32_t Method) {
  const int Whence = Method == FILE_BEGIN ? SEEK_SET : Method == FILE_CURRENT ? SEEK_CUR : Method == FILE_END ? SEEK_END : -1;
  if (Whence < 0) {
    SetLastFileError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  const off_t R = ::lseek(static_cast<int>(Handle), Distance, Whence);
  if (R < 0) {
    Fail();
    return -1;
  }
  Succeed();
  return R;
}

bool TFileAPI::SetEndOfFile(THandle Handle) {
  const int Fd = static_cast<int>(Handle);
  const off_t Pos = ::lseek(Fd, 0, SEEK_CUR);
  if (Pos < 0) return Fail();
  // Cuts the file at the current position, or extends it with zero bytes when that lies past the
  // end.
  return ::ftruncate(Fd, Pos) == 0 ? Succeed() : Fail();
}

bool TFileAPI::ReadHandle(THandle Handle, void* Buffer, int32_t Count, int32_t& Done) {
  Done = 0;
  if (Count < 0) {
    SetLastFileError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // Repeats until Count bytes are in or the file ends, so true with Done below Count means the
  // end: 10 wanted with 6 left gives Done 6. After a failure Done still tells how much arrived.
  while (Done < Count) {
    const ssize_t N = ::read(static_cast<int>(Handle), static_cast<char*>(Buffer) + Done, Count - Done);
    if (N < 0) {
      if (errno == EINTR) continue;
      return Fail();
    }
    if (N == 0) break;
    Done += static_cast<int32_t>(N);
  }
  return Succeed();
}

bool TFileAPI::WriteHandle(THandle Handle, const void* Buffer, int32_t Count, int32_t& Done) {
  Done = 0;
  if (Count < 0) {
    SetLastFileError(ERROR_INVALID_PARAMETER);
    return false;
  }
  while (Done < Count) {
    const ssize_t N = ::write(static_cast<int>(Handle), static_cast<const char*>(Buffer) + Done, Count - Done);
    if (N < 0) {
      if (errno == EINTR) continue;
      return Fail();
    }
    // Without this exit a write that takes nothing would loop for ever.
    if (N == 0) {
      SetLastFileError(ERROR_DISK_FULL);
      return false;
    }
    Done += static_cast<int32_t>(N);
  }
  return Succeed();
}

bool IsDotName(std::u16string_view Name) { return Name.empty() || Name == u"." || Name == u".."; }

TFileAPI* FileAPI() {
  // The acquire pairs with the release in SetFileAPI, so the object is seen fully built.
  TFileAPI* Api = GlobalFileAPI.load(std::memory_order_acquire);
  VYK_ASSERT(Api != nullptr, "The file API is not installed: call InitializeFileStreams");
  return Api;
}

bool FileAPIInstalled() { return GlobalFileAPI.load(std::memory_order_acquire) != nullptr; }

void SetFileAPI(TRef<TFileAPI> Api) {
  TFileAPI* Old = GlobalFileAPI.exchange(Api.Detach(), std::memory_order_acq_rel);
  // Pointers handed out earlier by FileAPI are not counted, so a replacement must wait until no
  // thread still uses the old object.
  if (Old) Old->Free();
}
