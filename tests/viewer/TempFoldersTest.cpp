/*
 * Tests how a process makes, locks, cleans up and gives back its temporary folders under a root of
 * its own. The fixture points TMPDIR and XDG_RUNTIME_DIR at throwaway folders, so the root can be
 * built, damaged and inspected there. The tests rely on ReleaseAllTempFolders to forget the
 * current root as well as the folders: the next GetTempRoot or NewTempFolder then chooses the root
 * again and repeats its checks and clean-up. Results are read from the file system and from locks,
 * with a child process standing in for a second player and replaceable lock openers forcing
 * failures.
 */
#include "viewer/TempFolders.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "foundation/FileError.h"
#include "foundation/FileStream.h"
#include "foundation/TextConv.h"
#include "support/ChildProcess.h"
#include "support/LinesLog.h"
#include "support/Permissions.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace {

// Uses lstat, so a symbolic link counts by itself, even when its target is gone.
bool TfExists(const std::string& Path) {
  struct stat St;
  return lstat(Path.c_str(), &St) == 0;
}

// Gives -1 when nothing is there. The mask keeps the set-id and sticky bits, so a comparison with
// 0700 also rules those out.
int TfMode(const std::string& Path) {
  struct stat St;
  return lstat(Path.c_str(), &St) == 0 ? static_cast<int>(St.st_mode & 07777) : -1;
}

// Whether another open of Path could take its lock now (false: some process holds it).
bool TfLockFree(const std::string& Path) {
  // flock belongs to the open file, not to the process, so this second open is refused even when
  // the test process itself holds the lock. A file that cannot be opened also counts as not free.
  const int Fd = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (Fd < 0) return false;
  const bool Free = flock(Fd, LOCK_EX | LOCK_NB) == 0;
  // Closing also drops the lock if the probe just took it.
  close(Fd);
  return Free;
}

// The descriptors of this process open on Path, with whether each closes on exec.
std::vector<bool> TfOpenDescriptors(const std::string& Path) {
  std::vector<bool> CloseOnExec;
  DIR* D = opendir("/proc/self/fd");
  if (!D) return CloseOnExec;
  while (dirent* E = readdir(D)) {
    char Target[4096];
    const std::string Link = std::string("/proc/self/fd/") + E->d_name;
    const ssize_t N = readlink(Link.c_str(), Target, sizeof Target - 1);
    // readlink adds no terminating zero, hence the explicit length. The entries "." and ".." are
    // no links and fail here, and Path must be spelled as the kernel reports it.
    if (N <= 0 || std::string(Target, static_cast<size_t>(N)) != Path) continue;
    CloseOnExec.push_back((fcntl(std::atoi(E->d_name), F_GETFD) & FD_CLOEXEC) != 0);
  }
  closedir(D);
  return CloseOnExec;
}

// A folder that cannot be opened gives the same empty list as an empty one.
std::vector<std::string> TfEntries(const std::string& Folder) {
  std::vector<std::string> Names;
  if (DIR* D = opendir(Folder.c_str())) {
    while (dirent* E = readdir(D))
      if (std::string(E->d_name) != "." && std::string(E->d_name) != "..") Names.push_back(E->d_name);
    closedir(D);
  }
  return Names;
}

// The system temporary folder and the runtime folder point into folders of the test's own.
class TempFolders : public testing::Test {
 protected:
  void SetUp() override {
    Log = InstallLinesLog();
    InitializeFileStreams();
    ReleaseAllTempFolders();
  }
  // Runs before the fixture's members are destroyed, so the folders are released while the
  // variables still point at the test's own places.
  void TearDown() override {
    SetTempLockOpener(nullptr);
    ReleaseAllTempFolders();
  }
  std::string RuntimeRoot() const { return Runtime.Path() + "/OSTREL_TEMP_ROOT1"; }

  TLinesLog* Log = nullptr;
  // Declared before the two variables, whose initialisers need these paths; destruction goes the
  // other way round, variables first.
  TTempDir Tmp;
  TTempDir Runtime;
  TScopedEnv TmpDirEnv{"TMPDIR", Tmp.Path().c_str()};
  TScopedEnv RuntimeEnv{"XDG_RUNTIME_DIR", Runtime.Path().c_str()};
};

TEST_F(TempFolders, FoldersAreNamedByAGuidAndHeldByALockOfTheirOwn) {
  TPermissionsEnforced Enforced;
  const std::u16string Root = GetTempRoot();
  EXPECT_EQ(ToUtf8(Root), RuntimeRoot() + "/");
  EXPECT_EQ(TfMode(RuntimeRoot()), 0700);

  const std::string Plain = ToUtf8(NewTempFolder(false));
  const std::string Slashed = ToUtf8(NewTempFolder(true));
  // The root's path is escaped to match literally, so "/a.b" becomes "/a\.b". After it comes a
  // bracketed GUID in upper-case hex, grouped 8-4-4-4-12.
  const std::regex Named(std::regex_replace(RuntimeRoot(), std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                         R"(/\[[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\])");
  EXPECT_TRUE(std::regex_match(Plain, Named)) << Plain;
  ASSERT_EQ(Slashed.back(), '/');
  // The lock's name is built from the folder without its slash, and the pattern must match the
  // whole text, so the slash goes first.
  const std::string Second = Slashed.substr(0, Slashed.size() - 1);
  EXPECT_TRUE(std::regex_match(Second, Named)) << Slashed;
  EXPECT_NE(Plain, Second);

  for (const std::string& Folder : {Plain, Second}) {
    EXPECT_EQ(TfMode(Folder), 0700) << Folder;
    EXPECT_FALSE(TfLockFree(Folder + ".lock")) << "nobody holds the lock of " << Folder;
    // A program the player starts must not inherit the lock and keep it after the player ends.
    EXPECT_EQ(TfOpenDescriptors(Folder + ".lock"), std::vector<bool>{true}) << Folder;
  }

  // Released by the slashed name here and by the bare one below: the second call returns false
  // because the folder is already given back, not because of the spelling.
  EXPECT_TRUE(ReleaseTempFolder(FromUtf8(Slashed)));
  EXPECT_FALSE(TfExists(Second));
  EXPECT_FALSE(TfExists(Second + ".lock"));
  EXPECT_TRUE(TfOpenDescriptors(Second + ".lock").empty());
  EXPECT_FALSE(ReleaseTempFolder(FromUtf8(Second))) << "a folder released twice";

  ReleaseAllTempFolders();
  EXPECT_FALSE(TfExists(Plain));
  EXPECT_FALSE(TfExists(Plain + ".lock"));
  EXPECT_TRUE(TfExists(RuntimeRoot()));
}

TEST_F(TempFolders, WithoutARuntimeFolderTheRootIsTheUsersOwnInTheTemporaryFolder) {
  TPermissionsEnforced Enforced;
  // The user id keeps users apart in a shared temporary folder: id 1000 gets
  // "OSTREL_TEMP_ROOT1-1000".
  const std::string Own = Tmp.Path() + "/OSTREL_TEMP_ROOT1-" + std::to_string(geteuid());
  // The cast gives the list one element type; a bare nullptr beside string literals would not
  // compile.
  for (const char* Value : {static_cast<const char*>(nullptr), "", "relative/run", "/no/such/runtime/folder"}) {
    SCOPED_TRACE(Value ? Value : "(unset)");
    TScopedEnv Unset("XDG_RUNTIME_DIR", Value);
    ReleaseAllTempFolders();
    EXPECT_EQ(ToUtf8(GetTempRoot()), Own + "/");
    EXPECT_EQ(TfMode(Own), 0700);
    const std::string Folder = ToUtf8(NewTempFolder(false));
    EXPECT_EQ(Folder.rfind(Own + "/[", 0), 0u) << Folder;
  }
}

TEST_F(TempFolders, TheCleanUpDeletesOnlyWhatNoRunningProcessHolds) {
  TPermissionsEnforced Enforced;
  const std::string Root = RuntimeRoot();
  // The root is made by hand, so these leftovers are in place before GetTempRoot first sees it.
  ASSERT_EQ(mkdir(Root.c_str(), 0700), 0);
  const std::string Held = Root + "/[HELD]", Orphan = Root + "/[ORPHAN]", Stuck = Root + "/[STUCK]";
  ASSERT_EQ(mkdir(Held.c_str(), 0700), 0);
  const auto TfTouch = [](const std::string& Path) {
    const int Fd = open(Path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(Fd, 0) << Path;
    close(Fd);
  };
  TfTouch(Held + ".lock");
  TfTouch(Orphan + ".lock");
  // A folder that cannot be deleted: a file inside a sub-folder that cannot be listed.
  ASSERT_EQ(mkdir(Stuck.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((Stuck + "/sub").c_str(), 0700), 0);
  TfTouch(Stuck + "/sub/frame.bmp");
  // Mode 0300 allows entering and writing but not listing, so a recursive delete cannot find
  // frame.bmp and the sub-folder stays non-empty.
  ASSERT_EQ(chmod((Stuck + "/sub").c_str(), 0300), 0);
  TfTouch(Stuck + ".lock");

  // A second process holds the lock of one folder, as a running player does.
  TChildProcess Holder({access("/usr/bin/flock", X_OK) == 0 ? "/usr/bin/flock" : "/bin/flock", Held + ".lock", "sh", "-c", "echo held; exec cat"});
  // flock starts the shell after taking the lock, so reading this line proves the lock is held
  // before the clean-up runs. cat then keeps it held until its input ends.
  ASSERT_EQ(Holder.ReadLine(), "held");

  GetTempRoot();
  EXPECT_TRUE(TfExists(Held)) << "the folder of a running process was deleted";
  EXPECT_TRUE(TfExists(Held + ".lock"));
  EXPECT_FALSE(TfExists(Orphan + ".lock")) << "a lock without folder stays";
  EXPECT_TRUE(TfExists(Stuck + "/sub"));
  EXPECT_TRUE(TfExists(Stuck + ".lock")) << "a folder that could not be deleted lost its mark";
  EXPECT_TRUE(TfLockFree(Stuck + ".lock")) << "the new mark is left open";
  EXPECT_TRUE(TfOpenDescriptors(Stuck + ".lock").empty());

  // The next run, once the holder ended and the sub-folder can be emptied, deletes both.
  EXPECT_EQ(Holder.Wait(), 0);
  ASSERT_EQ(chmod((Stuck + "/sub").c_str(), 0700), 0);
  ReleaseAllTempFolders();
  GetTempRoot();
  // The message after << is evaluated on failure alone, so front() is not called on an empty list.
  EXPECT_TRUE(TfEntries(Root).empty()) << TfEntries(Root).front();
}

TEST_F(TempFolders, ARootThatIsNotTheUsersOwnClosedFolderIsNotUsed) {
  TPermissionsEnforced Enforced;
  const std::string Root = RuntimeRoot();
  const std::string Elsewhere = Tmp.Path() + "/elsewhere";
  ASSERT_EQ(mkdir(Elsewhere.c_str(), 0700), 0);
  struct TCase {
    const char* Name;
    void (*Make)(const std::string& Root, const std::string& Elsewhere);
  };
  const TCase Cases[] = {
      {"a symbolic link to a folder",
       [](const std::string& R, const std::string& E) { ASSERT_EQ(symlink(E.c_str(), R.c_str()), 0); }},
      {"a regular file",
       [](const std::string& R, const std::string&) {
         const int Fd = open(R.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
         ASSERT_GE(Fd, 0);
         close(Fd);
       }},
      {"a folder others may enter",
       [](const std::string& R, const std::string&) {
         ASSERT_EQ(mkdir(R.c_str(), 0700), 0);
         // mkdir's mode is cut by the umask, chmod's is not; under umask 077 a mkdir with 0711
         // would give 0700 and the case would test nothing.
         ASSERT_EQ(chmod(R.c_str(), 0711), 0);
       }},
      {"a folder the group may read",
       [](const std::string& R, const std::string&) {
         ASSERT_EQ(mkdir(R.c_str(), 0700), 0);
         ASSERT_EQ(chmod(R.c_str(), 0740), 0);
       }},
      // Others could rename the root and put a link in its place after the checks.
      {"a folder in a folder others may write to",
       [](const std::string& R, const std::string&) {
         // Changes the parent folder and is not undone by the loop, so this case has to stay last.
         ASSERT_EQ(chmod(R.substr(0, R.rfind('/')).c_str(), 0777), 0);
       }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    ReleaseAllTempFolders();
    C.Make(Root, Elsewhere);
    std::u16string Message;
    try {
      NewTempFolder(false);
    } catch (const EFileError& E) {
      Message = E.Message();
    }
    // Message stays empty if nothing is thrown, so a root wrongly accepted fails here.
    EXPECT_EQ(Message, u"VendorTemp Create Error: " + FromUtf8(Root));
    EXPECT_TRUE(Log->Has(u"Temporary folders: VendorTemp Create Error: " + FromUtf8(Root)));
    EXPECT_TRUE(TfEntries(Elsewhere).empty()) << "a folder was made through the link";
    // rmdir refuses a link or a regular file, which unlink then removes, clearing the name for the
    // next case.
    if (rmdir(Root.c_str()) != 0) unlink(Root.c_str());
  }
  // Sticky, as the shared temporary folder is: others cannot rename what is not theirs.
  ReleaseAllTempFolders();
  ASSERT_EQ(chmod(Runtime.Path().c_str(), 01777), 0);
  EXPECT_TRUE(TfExists(ToUtf8(NewTempFolder(false))));
  ASSERT_EQ(chmod(Runtime.Path().c_str(), 0700), 0);
}

// Shared by both openers, which are plain functions and cannot carry a counter of their own; reset
// before each case.
int TfFailingOpenerCalls = 0;
int TfFailingOpener(const std::string&) {
  ++TfFailingOpenerCalls;
  return -1;
}
// Takes the lock as the default does, but another run's clean-up deletes the lock file between
// the open and the lock: the lock then holds a file no longer there.
int TfLockLostOpener(const std::string& Path) {
  ++TfFailingOpenerCalls;
  const int Fd = open(Path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (Fd < 0) return -1;
  // The lock below still succeeds on the deleted file, so a valid descriptor comes back and the
  // caller has to notice that the name is gone.
  unlink(Path.c_str());
  if (flock(Fd, LOCK_EX | LOCK_NB) != 0) {
    close(Fd);
    return -1;
  }
  return Fd;
}

TEST_F(TempFolders, NoLockFileAfterSixteenNamesIsAFailureThatLeavesNoFolder) {
  struct TCase {
    const char* Name;
    TTempLockOpener Opener;
  };
  const TCase Cases[] = {
      {"the lock cannot be taken", &TfFailingOpener},
      {"the lock file is deleted before it is locked", &TfLockLostOpener},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    ReleaseAllTempFolders();
    // Settles the root while the default opener is in place, before the count starts.
    GetTempRoot();
    TfFailingOpenerCalls = 0;
    SetTempLockOpener(C.Opener);
    std::u16string Message;
    try {
      NewTempFolder(true);
    } catch (const EFileError& E) {
      Message = E.Message();
    }
    EXPECT_EQ(TfFailingOpenerCalls, MaxTempFolderAttempts);
    EXPECT_EQ(MaxTempFolderAttempts, 16);
    EXPECT_NE(Message.find(u"Temp Folder Create Error"), std::u16string::npos) << ToUtf8(Message);
    EXPECT_TRUE(Log->Has(u"Temporary folders: Temp Folder Create Error"));
    // Every failed attempt must take back its folder and lock file: one left behind by any of the
    // 16 shows up here.
    const std::vector<std::string> Left = TfEntries(RuntimeRoot());
    EXPECT_TRUE(Left.empty()) << Left.front();

    // The next attempt with a working opener succeeds.
    SetTempLockOpener(nullptr);
    EXPECT_TRUE(TfExists(ToUtf8(NewTempFolder(false))));
  }
  EXPECT_TRUE(Log->Has(u"Temporary folders: the lock of "));
}

}  // namespace
