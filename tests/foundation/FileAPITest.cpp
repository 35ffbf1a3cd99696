/*
 * Checks a file layer that offers Windows-style calls, attributes and error codes on top of a
 * POSIX file system. SetUp builds a small tree of files, folders and symbolic links for each test,
 * which works on it through FileAPI() and compares the outcome with stat, file contents or
 * GetLastFileError. Failing calls report through that last error, so it has to be read before
 * another call can replace it.
 */
#include "foundation/FileAPI.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <vector>

#include "foundation/FileError.h"
#include "FileFixture.h"
#include "support/Permissions.h"

namespace {

class FileAPITest : public FileLayerTest {
 protected:
  // Modes are set after the contents are written, as an ordinary user could not open a 0444 file
  // for writing afterwards. The relative link targets resolve against the folder of the link, so
  // filelink finds plain.txt whatever the current folder is.
  void SetUp() override {
    FileLayerTest::SetUp();
    Dir.Write("plain.txt", "plain");
    Dir.Write("locked.txt", "locked");
    ::chmod(Dir.File("locked.txt").c_str(), 0444);
    Dir.Write(".hidden", "");
    ::mkdir(Dir.File("sub").c_str(), 0777);
    ::mkdir(Dir.File("sub/inner").c_str(), 0777);
    Dir.Write("sub/inner/deep.txt", "deep");
    ::mkdir(Dir.File("lockedsub").c_str(), 0555);
    ::symlink("plain.txt", Dir.File("filelink").c_str());
    ::symlink(Dir.File("sub").c_str(), Dir.File("dirlink").c_str());
    ::symlink("nowhere", Dir.File("dangling").c_str());
  }
  void TearDown() override { ::chmod(Dir.File("lockedsub").c_str(), 0777); }
};

}  // namespace

TEST_F(FileAPITest, AttributesFromTheFileSystem) {
  struct TCase {
    std::string Name;
    uint32_t Attributes;
  };
  // NORMAL stands alone, for entries with no other attribute. A link is reported as itself and
  // gains the directory flag when its target is a folder, so the dangling link still has
  // attributes while a missing name has none.
  const TCase Cases[] = {
      {"plain.txt", FILE_ATTRIBUTE_NORMAL},
      {"locked.txt", FILE_ATTRIBUTE_READONLY},
      {".hidden", FILE_ATTRIBUTE_HIDDEN},
      {"sub", FILE_ATTRIBUTE_DIRECTORY},
      {"sub/", FILE_ATTRIBUTE_DIRECTORY},
      {"lockedsub", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY},
      {"filelink", FILE_ATTRIBUTE_REPARSE_POINT},
      {"dirlink", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY},
      {"dangling", FILE_ATTRIBUTE_REPARSE_POINT},
      {"missing", INVALID_FILE_ATTRIBUTES},
  };
  for (const TCase& C : Cases) EXPECT_EQ(FileAPI()->GetFileAttributes(Path(C.Name)), C.Attributes) << C.Name;
  // A mount point is a reparse point as well; the root of the tree is none.
  EXPECT_TRUE(FileAPI()->GetFileAttributes(u"/proc") & FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_FALSE(FileAPI()->GetFileAttributes(u"/") & FILE_ATTRIBUTE_REPARSE_POINT);
}

TEST_F(FileAPITest, ErrnoBecomesTheCodesCallersBranchOn) {
  // Root is not held back by permission bits, and the cases on locked.txt and lockedsub expect
  // them to refuse.
  TPermissionsEnforced Enforced;
  TFileAPI* Api = FileAPI();
  // Gives the handle back at once when the open succeeds; after a failure it makes no further
  // call, so the error code stays readable.
  auto Open = [&](const std::string& Name, uint32_t Access, uint32_t Creation) {
    const THandle H = Api->CreateFile(Path(Name), Access, FILE_SHARE_READ, Creation);
    if (H != INVALID_HANDLE_VALUE) Api->CloseHandle(H);
    return H != INVALID_HANDLE_VALUE;
  };
  // A valid handle makes the seek, read and write cases fail because of their arguments and not
  // the handle.
  const THandle Plain = Api->CreateFile(Path("plain.txt"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(Plain, INVALID_HANDLE_VALUE);
  char Buf[4];
  int32_t Done = 0;
  struct TCase {
    const char* What;
    std::function<bool()> Call;
    int32_t Code;
  };
  // Code 2 means the last name is missing, 3 that a folder on the way is missing or is not a
  // folder. An existing file gives 80 under CREATE_NEW, while making a folder or moving onto a
  // taken name gives 183. The handle 1 << 40 has its low 32 bits zero: cut down to an int
  // descriptor it would become 0, which is standard input.
  const std::vector<TCase> Cases = {
      {"missing file in an existing folder", [&] { return Open("missing.txt", GENERIC_READ, OPEN_EXISTING); }, 2},
      {"missing folder on the way", [&] { return Open("nofolder/x.txt", GENERIC_READ, OPEN_EXISTING); }, 3},
      {"a file used as a folder", [&] { return Open("plain.txt/x", GENERIC_READ, OPEN_EXISTING); }, 3},
      {"writing a read-only file", [&] { return Open("locked.txt", GENERIC_WRITE, OPEN_EXISTING); }, 5},
      {"creating in a read-only folder", [&] { return Open("lockedsub/new.txt", GENERIC_WRITE, CREATE_ALWAYS); }, 5},
      {"opening a folder as a file", [&] { return Open("sub", GENERIC_READ, OPEN_EXISTING); }, 5},
      {"creating a new file that exists", [&] { return Open("plain.txt", GENERIC_WRITE, CREATE_NEW); }, 80},
      {"deleting a folder as a file", [&] { return Api->DeleteFile(Path("sub")); }, 5},
      {"making a folder that exists", [&] { return Api->CreateDirectory(Path("sub")); }, 183},
      {"removing a folder that is not empty", [&] { return Api->RemoveDirectory(Path("sub")); }, 145},
      {"moving onto an existing name", [&] { return Api->MoveFileEx(Path("plain.txt"), Path("locked.txt"), 0); }, 183},
      {"reading a closed handle", [&] { return Api->GetFileSize(-1) != -1; }, 6},
      {"closing a handle no file can have", [&] { return Api->CloseHandle(int64_t{1} << 40); }, 6},
      {"closing a listing never opened", [&] { return Api->FindClose(12345678); }, 6},
      {"an unknown creation disposition", [&] { return Open("new.txt", GENERIC_WRITE, 99); }, 87},
      {"seeking from an unknown origin", [&] { return Api->SeekHandle(Plain, 0, 7) != -1; }, 87},
      {"reading a negative count", [&] { return Api->ReadHandle(Plain, Buf, -1, Done); }, 87},
      {"writing a negative count", [&] { return Api->WriteHandle(Plain, Buf, -1, Done); }, 87},
      {"setting the time of a missing file", [&] { return Api->SetFileWriteTime(Path("missing.txt"), 0); }, 2},
  };
  for (const TCase& C : Cases) {
    // Neighbouring cases expect the same code, so without the reset a call that set none could
    // pass on the code left by the one before.
    SetLastFileError(ERROR_SUCCESS);
    EXPECT_FALSE(C.Call()) << C.What;
    EXPECT_EQ(GetLastFileError(), C.Code) << C.What;
  }
  Api->CloseHandle(Plain);
  // The refused disposition 99 must not have created the file.
  EXPECT_EQ(Api->GetFileAttributes(Path("new.txt")), INVALID_FILE_ATTRIBUTES);
  // An errno without a code of its own is a general failure; the end of a listing has a text.
  EXPECT_EQ(FileErrorCodeOf(EDOM), ERROR_GEN_FAILURE);
  EXPECT_EQ(FileErrorText(ERROR_NO_MORE_FILES), u"No more files");
  EXPECT_EQ(FileErrorText(12345), u"");
  // The exception takes the code and the system's own text for the errno behind it.
  Open("missing.txt", GENERIC_READ, OPEN_EXISTING);
  const EFileError E;
  EXPECT_EQ(E.OSCode, 2);
  EXPECT_EQ(E.Message(), u"No such file or directory");
  // 5 is the layer's code and not an errno: on Linux errno 5 is an input/output error, while
  // permission denied is 13.
  EXPECT_EQ(EFileError(5).Message(), u"Permission denied");
}

TEST_F(FileAPITest, MoveReplacesOnlyWhenAsked) {
  TFileAPI* Api = FileAPI();
  ASSERT_TRUE(Api->MoveFileEx(Path("plain.txt"), Path("moved.txt"), 0));
  EXPECT_EQ(TTempDir::Read(Dir.File("moved.txt")), "plain");
  EXPECT_EQ(Api->GetFileAttributes(Path("plain.txt")), INVALID_FILE_ATTRIBUTES);
  Dir.Write("other.txt", "other");
  // moved.txt is there already from the first move, so this one needs the flag.
  ASSERT_TRUE(Api->MoveFileEx(Path("other.txt"), Path("moved.txt"), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(TTempDir::Read(Dir.File("moved.txt")), "other");
}

TEST_F(FileAPITest, MoveAcrossFileSystemsCopiesAndDeletes) {
  struct stat Here, Shm;
  // On a single device a rename would do and the copy would go untested. The device numbers are
  // compared last, once both stat calls have filled them in.
  if (::stat(Dir.Path().c_str(), &Here) != 0 || ::stat("/dev/shm", &Shm) != 0 || Here.st_dev == Shm.st_dev)
    GTEST_SKIP() << "no second file system to move to";
  const std::string Target = "/dev/shm/vyktest-move-" + std::to_string(::getpid());
  ::chmod(Dir.File("plain.txt").c_str(), 0640);
  ASSERT_TRUE(FileAPI()->MoveFileEx(Path("plain.txt"), FromUtf8(Target), 0));
  EXPECT_EQ(TTempDir::Read(Target), "plain");
  struct stat St;
  ASSERT_EQ(::stat(Target.c_str(), &St), 0);
  // 0640 differs from the 0644 a new file usually gets under the common umask 022, so a match
  // shows that the mode was copied.
  EXPECT_EQ(St.st_mode & 0777, 0640u);
  EXPECT_EQ(FileAPI()->GetFileAttributes(Path("plain.txt")), INVALID_FILE_ATTRIBUTES);
  ::unlink(Target.c_str());
}

TEST_F(FileAPITest, ListingMatchesMasksWithoutRegardToCase) {
  TFileAPI* Api = FileAPI();
  auto Names = [&](const std::string& Mask) {
    std::vector<std::string> R;
    TFindData D;
    const THandle H = Api->FindFirstFile(Path(Mask), D);
    if (H == INVALID_HANDLE_VALUE) return R;
    // FindFirstFile has already filled D with the first entry, hence the test at the end of the
    // loop.
    do R.push_back(ToUtf8(D.Name));
    while (Api->FindNextFile(H, D));
    EXPECT_EQ(GetLastFileError(), ERROR_NO_MORE_FILES);
    Api->FindClose(H);
    // The file system returns entries in no fixed order.
    std::sort(R.begin(), R.end());
    return R;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(Names("sub/*.*"), (V{".", "..", "inner"}));
  EXPECT_EQ(Names("*.TXT"), (V{"locked.txt", "plain.txt"}));
  EXPECT_EQ(Names("PLAIN.txt"), (V{"plain.txt"}));
  EXPECT_EQ(Names("sub/inner/deep.txt"), (V{"deep.txt"}));
  EXPECT_EQ(Names("*.jpg"), V{});
  // A mask without a match in an existing folder counts as a missing file; a folder that does not
  // exist, as below, is a missing path.
  EXPECT_EQ(GetLastFileError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Names("nofolder/*.*"), V{});
  EXPECT_EQ(GetLastFileError(), ERROR_PATH_NOT_FOUND);
  TFindData D;
  EXPECT_FALSE(Api->FindNextFile(12345678, D));
  EXPECT_EQ(GetLastFileError(), ERROR_INVALID_HANDLE);
}

TEST_F(FileAPITest, WriteTimesAreSetAndListedToTheNanosecond) {
  TFileAPI* Api = FileAPI();
  // Before 1970 the nanoseconds still count forward within their second.
  for (const int64_t Time : {int64_t{1700000000123456789}, int64_t{-1500000000}}) {
    ASSERT_TRUE(Api->SetFileWriteTime(Path("plain.txt"), Time)) << Time;
    struct stat St;
    ASSERT_EQ(::stat(Dir.File("plain.txt").c_str(), &St), 0);
    // -1500000000 is stored as second -2 plus 500000000 nanoseconds: -2000000000 + 500000000 gives
    // the value back.
    EXPECT_EQ(St.st_mtim.tv_sec * 1000000000LL + St.st_mtim.tv_nsec, Time);
    TFindData D;
    const THandle H = Api->FindFirstFile(Path("plain.txt"), D);
    ASSERT_NE(H, INVALID_HANDLE_VALUE);
    EXPECT_EQ(D.WriteTime, Time);
    Api->FindClose(H);
  }
}

TEST_F(FileAPITest, ReadOnlyAttributeTakesAndGivesWriteAccess) {
  TFileAPI* Api = FileAPI();
  ASSERT_TRUE(Api->SetFileAttributes(Path("plain.txt"), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(Api->GetFileAttributes(Path("plain.txt")), FILE_ATTRIBUTE_READONLY);
  // NORMAL clears the read-only state that SetUp gave this file through its mode.
  ASSERT_TRUE(Api->SetFileAttributes(Path("locked.txt"), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(Api->GetFileAttributes(Path("locked.txt")), FILE_ATTRIBUTE_NORMAL);
  EXPECT_FALSE(Api->SetFileAttributes(Path("missing"), FILE_ATTRIBUTE_NORMAL));
}

TEST_F(FileAPITest, ExecutableAndCurrentFolder) {
  const std::u16string Exe = FileAPI()->GetModuleFileName(nullptr);
  EXPECT_EQ(Exe.substr(Exe.rfind(u'/') + 1), u"test_foundation");
  EXPECT_NE(FileAPI()->GetCommandLine().find(u"test_foundation"), std::u16string::npos);
  // The current folder belongs to the whole process, so it is put back at the end. The checks made
  // after the change are EXPECTs, which carry on after a failure and so cannot skip that.
  const std::u16string Saved = FileAPI()->GetCurrentDirectory();
  ASSERT_TRUE(FileAPI()->SetCurrentDirectory(Path("sub")));
  EXPECT_EQ(FileAPI()->GetCurrentDirectory(), Path("sub"));
  EXPECT_FALSE(FileAPI()->SetCurrentDirectory(Path("missing")));
  EXPECT_EQ(GetLastFileError(), ERROR_FILE_NOT_FOUND);
  FileAPI()->SetCurrentDirectory(Saved);
}
