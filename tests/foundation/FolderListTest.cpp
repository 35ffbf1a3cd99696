/*
 * Exercises folder listing, masks, links, deletion, creation and case-blind path lookup on a real
 * directory tree. Tests build the tree with the fixture's Dir and plain POSIX calls, then go
 * through the program's functions with UTF-16 paths and check both the answer and what is left on
 * disk. Modes and links are set up directly, because much of what is tested is how POSIX
 * permissions and symbolic links appear through Windows-style attributes, codes and masks. Folders
 * made inaccessible are opened again once their checks are done.
 */
#include "foundation/FolderList.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/FileUtils.h"
#include "foundation/PathLookup.h"
#include "foundation/Wildcard.h"
#include "FileFixture.h"
#include "support/Permissions.h"

namespace {

using FolderListTest = FileLayerTest;

std::vector<std::string> Listed(const std::u16string& Folder, const std::u16string& Mask) {
  std::vector<std::string> Names;
  EnumFolderFiles(Folder, Mask, [&](int32_t, TFileParams& P, bool&) {
    Names.push_back(ToUtf8(P.Name));
    return true;
  });
  // The system gives entries in no fixed order. Sorting UTF-8 bytes puts capitals first: B.JPG,
  // README, a.jpg.
  std::sort(Names.begin(), Names.end());
  return Names;
}

}  // namespace

TEST(Wildcard, WindowsMaskMeanings) {
  struct TCase {
    const char16_t* Name;
    const char16_t* Mask;
    bool Matches;
  };
  // The mask has to cover the whole name, so *.jpg refuses a.jpg.txt, while *.* takes even a name
  // without a dot. For a*bc on abcbc the star must give up its first match: stopping at the first
  // bc would leave the second one over.
  const TCase Cases[] = {
      {u"a.jpg", u"*.*", true},        {u"README", u"*.*", true},      {u"a.jpg", u"*.JPG", true},
      {u"A.JPG", u"*.jpg", true},      {u"a.jpeg", u"*.jpg", false},   {u"a.jpg.txt", u"*.jpg", false},
      {u"a", u"?", true},              {u"ab", u"?", false},           {u"ab.c", u"a?.*", true},
      {u"x.tar.gz", u"*.gz", true},    {u"abcbc", u"a*bc", true},      {u"abd", u"a*c", false},
      {u"abc", u"a**c", true},         {u"a\U0001F600b", u"a?b", true},  // one character, two code units
      {u"name", u"NAME", true},        {u"name", u"nam", false},
      {u"\u00C4rger.txt", u"\u00E4*.TXT", true},    // letters beyond ASCII fold too
      {u"\u0130.txt", u"i.txt", false},              // no Turkic folding
  };
  for (const TCase& C : Cases)
    EXPECT_EQ(MatchesMask(C.Name, C.Mask), C.Matches) << ToUtf8(C.Name) << " / " << ToUtf8(C.Mask);
}

TEST_F(FolderListTest, ListingAndParams) {
  Dir.Write("a.jpg", "12345");
  Dir.Write("B.JPG", "");
  Dir.Write("archive.tar.gz", "");
  Dir.Write("README", "");
  ::mkdir(Dir.File("sub").c_str(), 0777);
  using V = std::vector<std::string>;
  // Folders are listed as well, but the entries . and .. are not.
  EXPECT_EQ(Listed(Root(), u"*.*"), (V{"B.JPG", "README", "a.jpg", "archive.tar.gz", "sub"}));
  EXPECT_EQ(Listed(Root(), u"*.jpg"), (V{"B.JPG", "a.jpg"}));
  EXPECT_EQ(EnumFolderFiles(Root(), u"*.png"), 0);
  EXPECT_EQ(EnumFolderFiles(Root(), u"*"), 5);
  // Stop on the first entry: it still counts.
  int Calls = 0;
  // The callback's result is ++Calls, 1 and so true: the entry is accepted although Stop is set.
  EXPECT_EQ(EnumFolderFiles(Root(), u"*.*", [&](int32_t, TFileParams&, bool& Stop) { Stop = true; return ++Calls; }), 1);
  EXPECT_EQ(Calls, 1);
  // Refused entries do not count; Index is the number accepted so far.
  std::vector<int32_t> Indexes;
  // Only the folder is refused, which leaves four of the five entries.
  EXPECT_EQ(EnumFolderFiles(Root(), u"*.*", [&](int32_t Index, TFileParams& P, bool&) {
              Indexes.push_back(Index);
              return !P.IsDir;
            }),
            4);
  EXPECT_EQ(std::count(Indexes.begin(), Indexes.end(), 4), 0);
  EXPECT_THROW(EnumFolderFiles(Root(), u"*.*", [](int32_t, TFileParams&, bool&) -> bool { throw std::runtime_error("x"); }),
               std::runtime_error);

  TFileParams P;
  ASSERT_TRUE(GetFileParams(Path("archive.tar.gz"), P));
  // ExtPos is the position of the last dot counted from 1: 12 here and 2 for a.jpg. A name without
  // a dot gives its length plus 1, so 4 for sub.
  EXPECT_EQ(P.ExtPos, 12);
  EXPECT_EQ(P.ShortName, u"archive.tar.gz");
  // The last part of the path may be a mask. This one fits only a.jpg, as archive.tar.gz has no
  // dot after its first letter, and Name returns the spelling on disk.
  ASSERT_TRUE(GetFileParams(Path("A.*"), P));
  EXPECT_EQ(P.Name, u"a.jpg");
  EXPECT_EQ(P.Size, 5);
  EXPECT_EQ(P.DiskSize, 5);
  EXPECT_EQ(P.ExtPos, 2);
  EXPECT_FALSE(P.IsDir);
  struct stat St;
  ::stat(Dir.File("a.jpg").c_str(), &St);
  tm Local{};
  ::localtime_r(&St.st_mtime, &Local);
  // Times are in the local zone, so the expected value goes through localtime_r; tm_year counts
  // from 1900.
  EXPECT_EQ(P.WriteTime.Year, Local.tm_year + 1900);
  EXPECT_EQ(P.WriteTime.Minute, Local.tm_min);
  EXPECT_EQ(P.WriteTime.Second, Local.tm_sec);
  ASSERT_TRUE(GetFileParams(Path("sub"), P));
  EXPECT_TRUE(P.IsDir);
  EXPECT_EQ(P.Size, 0);
  EXPECT_EQ(P.ExtPos, 4);
  EXPECT_FALSE(GetFileParams(Path("none.*"), P));
  uint16_t A = 0;
  EXPECT_TRUE(GetPathAttributes(Path("sub"), A));
  EXPECT_EQ(A, FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_TRUE(GetPathAttributes(Path("*.gz"), A));
  EXPECT_EQ(A, FILE_ATTRIBUTE_NORMAL);
  EXPECT_FALSE(GetPathAttributes(Path("none"), A));
}

TEST_F(FolderListTest, FolderErrorsCarryTheirCodes) {
  Dir.Write("file", "");
  ::mkdir(Dir.File("closed").c_str(), 0);
  TPermissionsEnforced Enforced;
  struct TCase {
    std::string Folder;
    int32_t Code;
  };
  // A plain file in place of a folder counts as not found, with that same message, and not as a
  // separate error. Only the folder of mode 0 yields code 5.
  for (const TCase& C : {TCase{"missing", 3}, TCase{"missing/deeper", 3}, TCase{"file", 3}, TCase{"closed", 5}}) {
    try {
      EnumFolderFiles(Path(C.Folder), u"*.*");
      ADD_FAILURE() << C.Folder << " was listed";
    } catch (const EFolderNotFound& E) {
      // Comparing the case's code inside each handler makes the wrong exception type fail, not
      // just a wrong number.
      EXPECT_EQ(C.Code, 3) << C.Folder;
      EXPECT_EQ(E.OSCode, 3);
      EXPECT_EQ(E.Message(), u"No such file or directory");
    } catch (const EFolderAccessDenied& E) {
      EXPECT_EQ(C.Code, 5) << C.Folder;
      EXPECT_EQ(E.OSCode, 5);
      EXPECT_EQ(E.Message(), u"Permission denied");
    }
  }
  ::chmod(Dir.File("closed").c_str(), 0777);
}

TEST_F(FolderListTest, LinkTargets) {
  ::mkdir(Dir.File("real").c_str(), 0777);
  ::symlink("real", Dir.File("relative").c_str());
  ::symlink(Dir.File("real").c_str(), Dir.File("absolute").c_str());
  std::u16string Target;
  // Starts as true to show that the call clears it for an ordinary link.
  bool IsMountPoint = true;
  ASSERT_TRUE(GetReparseTarget(Path("relative"), Target, IsMountPoint));
  // The link holds just "real"; the target is completed from the folder the link lies in.
  EXPECT_EQ(Target, Path("real"));
  EXPECT_FALSE(IsMountPoint);
  // With a trailing slash POSIX calls follow the link, so the slash has to go before the link
  // itself can be read.
  ASSERT_TRUE(GetReparseTarget(Path("absolute/"), Target, IsMountPoint));
  EXPECT_EQ(Target, Path("real"));
  EXPECT_FALSE(GetReparseTarget(Path("real"), Target, IsMountPoint));
  // A mount point has no target to return, so the result is false and only the flag tells it from
  // a plain folder.
  EXPECT_FALSE(GetReparseTarget(u"/proc", Target, IsMountPoint));
  EXPECT_TRUE(IsMountPoint);
}

TEST_F(FolderListTest, DeleteDirTreeKeepsWhatLinksPointTo) {
  // Outside the tree: a folder and a file that links inside the tree point to.
  ::mkdir(Dir.File("outside").c_str(), 0777);
  Dir.Write("outside/keep.txt", "keep");
  Dir.Write("outside.txt", "keep");
  ::mkdir(Dir.File("tree").c_str(), 0777);
  ::mkdir(Dir.File("tree/sub").c_str(), 0777);
  Dir.Write("tree/sub/locked.txt", "x");
  ::chmod(Dir.File("tree/sub/locked.txt").c_str(), 0444);
  ::mkdir(Dir.File("tree/sub/lockedsub").c_str(), 0777);
  Dir.Write("tree/sub/lockedsub/f", "x");
  ::chmod(Dir.File("tree/sub/lockedsub").c_str(), 0555);
  ::symlink(Dir.File("outside").c_str(), Dir.File("tree/sub/folderlink").c_str());
  ::symlink(Dir.File("outside.txt").c_str(), Dir.File("tree/filelink").c_str());
  ::symlink(Dir.File("outside").c_str(), Dir.File("treelink").c_str());

  TPermissionsEnforced Enforced;
  // Removing a file needs write permission on its folder, so lockedsub, with mode 0555, has to be
  // made writable before f can go. The links must be unlinked without being entered, or keep.txt
  // would be lost.
  EXPECT_TRUE(DeleteDirTree(Path("tree/")));
  EXPECT_FALSE(DirExists(Path("tree")));
  EXPECT_EQ(TTempDir::Read(Dir.File("outside/keep.txt")), "keep");
  EXPECT_EQ(TTempDir::Read(Dir.File("outside.txt")), "keep");
  // A link given itself is removed, not what it points to.
  EXPECT_TRUE(DeleteDirTree(Path("treelink")));
  EXPECT_EQ(FileAPI()->GetFileAttributes(Path("treelink")), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(TTempDir::Read(Dir.File("outside/keep.txt")), "keep");
  EXPECT_FALSE(DeleteDirTree(Path("missing")));
  EXPECT_FALSE(DeleteDirTree(Path("outside.txt")));
}

TEST_F(FolderListTest, DeleteDirTreeStopsAtWhatItCannotDelete) {
  ::mkdir(Dir.File("tree").c_str(), 0777);
  ::mkdir(Dir.File("tree/closed").c_str(), 0777);
  Dir.Write("tree/closed/f", "x");
  ::chmod(Dir.File("tree/closed").c_str(), 0);
  {
    TPermissionsEnforced Enforced;
    // Mode 0 forbids listing too, unlike the 0555 of the test before, and here the deletion gives
    // up and returns false.
    EXPECT_FALSE(DeleteDirTree(Path("tree")));
  }
  ::chmod(Dir.File("tree/closed").c_str(), 0777);
  // Readable only now that the folder's mode is restored; the file inside must have survived.
  EXPECT_EQ(TTempDir::Read(Dir.File("tree/closed/f")), "x");
}

TEST_F(FolderListTest, ForceDirsAndForceDeleteFile) {
  EXPECT_TRUE(ForceDirs(Path("a/b/c/")));
  EXPECT_TRUE(DirExists(Path("a/b/c")));
  EXPECT_TRUE(ForceDirs(Path("a\\b")));  // a show's separators
  EXPECT_FALSE(ForceDirs(u""));
  Dir.Write("file", "");
  // A plain file stands where a folder would be needed.
  EXPECT_FALSE(ForceDirs(Path("file/x")));
  // A drive root does not exist here and is never made as a folder of that name.
  const std::u16string Saved = CurrentDir(false);
  // Q: would be a relative name on POSIX, so a folder made by mistake would land in the current
  // folder. That is the temporary one for now; the setting belongs to the whole process and is put
  // back below.
  ASSERT_TRUE(ChangeCurrentDir(Root()));
  EXPECT_FALSE(ForceDirs(u"Q:\\x\\y"));
  EXPECT_FALSE(DirExists(u"Q:"));
  ChangeCurrentDir(Saved);

  Dir.Write("locked.txt", "x");
  ::chmod(Dir.File("locked.txt").c_str(), 0444);
  ForceDeleteFile(Path("locked.txt"));
  EXPECT_FALSE(FileExists(Path("locked.txt")));
  EXPECT_NO_THROW(ForceDeleteFile(Path("missing.txt")));

  ::mkdir(Dir.File("closed").c_str(), 0777);
  Dir.Write("closed/f.txt", "x");
  ::chmod(Dir.File("closed/f.txt").c_str(), 0444);
  ::chmod(Dir.File("closed").c_str(), 0555);
  {
    TPermissionsEnforced Enforced;
    try {
      // The file's read-only mode can be lifted, but its folder refuses the removal. The error
      // then carries the code and the path, and the file must get its read-only attribute back.
      ForceDeleteFile(Path("closed/f.txt"));
      ADD_FAILURE() << "deleted a file of a read-only folder";
    } catch (const EFileAccessError& E) {
      EXPECT_EQ(E.OSCode, 5);
      EXPECT_EQ(E.Message(), u"5 " + Path("closed/f.txt"));
    }
  }
  ::chmod(Dir.File("closed").c_str(), 0777);
  EXPECT_EQ(FileAPI()->GetFileAttributes(Path("closed/f.txt")), FILE_ATTRIBUTE_READONLY);  // put back
}

TEST_F(FolderListTest, ExistenceTests) {
  Dir.Write("f", "");
  ::mkdir(Dir.File("d").c_str(), 0777);
  ::symlink(Dir.File("d").c_str(), Dir.File("dl").c_str());
  struct TCase {
    std::string Name;
    bool File, Folder;
  };
  // The link dl counts as a folder because the tests follow it to d.
  for (const TCase& C : {TCase{"f", true, false}, TCase{"d", false, true}, TCase{"dl", false, true},
                         TCase{"none", false, false}}) {
    EXPECT_EQ(FileExists(Path(C.Name)), C.File) << C.Name;
    EXPECT_EQ(DirExists(Path(C.Name)), C.Folder) << C.Name;
  }
}

TEST_F(FolderListTest, NamesFromShowsFoundInAnyCase) {
  ::mkdir(Dir.File("Images").c_str(), 0777);
  Dir.Write("Images/Photo.JPG", "p");
  Dir.Write("Images/a.txt", "lower");
  // Differs from a.txt only in case, so this needs a file system that keeps the two apart.
  Dir.Write("Images/A.TXT", "upper");
  Dir.Write("Images/Über.png", "u");
  struct TCase {
    const char16_t* Name;
    std::u16string Found;
  };
  // Each part of the path is matched separately and the result has the spelling on disk. For a.Txt
  // neither file is exact, and A.TXT wins because A (0x41) sorts before a (0x61). A part that is
  // not found, or a drive letter, gives an empty result.
  const TCase Cases[] = {
      {u"images\\photo.jpg", Path("Images/Photo.JPG")},
      {u"./IMAGES//Photo.jpg", Path("Images/Photo.JPG")},
      {u"Images/Photo.JPG", Path("Images/Photo.JPG")},
      {u"Images/A.TXT", Path("Images/A.TXT")},  // the exact name first
      {u"images/a.Txt", Path("Images/A.TXT")},  // else the first in code-unit order
      {u"IMAGES/\u00FCBER.PNG", Path("Images/Über.png")},
      {u"images/photo.png", u""},
      {u"missing/photo.jpg", u""},
      {u"C:\\Images\\Photo.JPG", u""},
  };
  for (const TCase& C : Cases) EXPECT_EQ(ToUtf8(ResolvePathNoCase(Root(), C.Name)), ToUtf8(C.Found)) << ToUtf8(C.Name);
  // An absolute name is looked up from the root, and the folder passed first plays no part.
  EXPECT_EQ(ResolvePathNoCase(u"/ignored", Root() + u"/images/PHOTO.jpg"), Path("Images/Photo.JPG"));
}
