/*
 * Takes paths apart and joins them as plain text, accepting both Windows and Linux forms without
 * touching the disk. Most results come back with "/", whichever separator went in; the long-path
 * functions keep backslashes, since their prefix belongs to Windows. The cases go through a shared
 * table checker, which compares computed text with expected text and names the case that fails.
 */
#include "foundation/PathText.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/TextConv.h"

namespace {

// Holds the strings themselves, since Got is usually filled from a function's temporary result.
struct TTextCase {
  const char* What;
  std::u16string Got;
  std::u16string Expected;
};

// The calls under test have already run when this starts, as they fill the table. Both sides are
// turned into UTF-8 so that a failure prints readable text.
void Check(std::initializer_list<TTextCase> Cases) {
  for (const TTextCase& C : Cases) EXPECT_EQ(ToUtf8(C.Got), ToUtf8(C.Expected)) << C.What;
}

}  // namespace

// Names from shows carry "\", drives and shares; names on this system carry "/". Both work,
// and what comes back uses "/".
TEST(PathText, WindowsAndLinuxNames) {
  std::u16string Kept;
  // Even when asked for a separator, this leaves empty text empty, while AddTrailingBackslash
  // turns empty text into "/". Using the wrong one would turn "no folder" into the root.
  SetTrailingBackslash(Kept, true);
  Check({
      {"parent with separator", ExtractParentPath(u"C:\\a\\b\\", true), u"C:/a/"},
      {"parent of a drive root", ExtractParentPath(u"C:\\", false), u""},
      {"parent on a drive", ExtractParentPath(u"C:\\a", false), u"C:"},
      {"parent of a Linux folder", ExtractParentPath(u"/home/u/show/", false), u"/home/u"},
      {"parent below the root", ExtractParentPath(u"/x", false), u"/"},
      {"parent of a relative name", ExtractParentPath(u"media\\clip.mp4", false), u"media"},
      {"parent of a bare name", ExtractParentPath(u"name", true), u""},
      {"name with trailing separator", ExtractName(u"C:\\a\\b\\"), u"b"},
      {"name on Linux", ExtractName(u"/a/b.txt"), u"b.txt"},
      {"extension of a folder with a dot", ExtractExt(u"C:\\x.y\\file"), u""},
      {"extension of a Linux folder with a dot", ExtractExt(u"/home/v1.2/file"), u""},
      {"extension of a name ending in a dot", ExtractExt(u"name."), u""},
      {"last extension", ExtractExt(u"archive.tar.gz"), u".gz"},
      {"change extension", ChangeExt(u"a.txt", u"log"), u"a.log"},
      {"change extension with its dot", ChangeExt(u"dir\\a.txt", u".bak"), u"dir/a.bak"},
      {"remove extension", ChangeExt(u"a.txt", u""), u"a"},
      {"add extension past a dotted folder", ChangeExt(u"/v1.2/file", u"png"), u"/v1.2/file.png"},
      {"drive root", ExtractRoot(u"C:\\x"), u"C:"},
      {"share root", ExtractRoot(u"\\\\srv\\share\\x"), u"//srv/share"},
      {"Linux root", ExtractRoot(u"/home/u"), u"/"},
      {"no root", ExtractRoot(u"x/y"), u""},
      {"join, both separators", JoinPath(u"C:\\a\\", u"\\b"), u"C:/a/b"},
      {"join, empty folder", JoinPath(u"", u"b"), u"b"},
      {"join a show name to a Linux folder", JoinPath(u"/home/u", u"x\\y"), u"/home/u/x/y"},
      {"join to the root", JoinPath(u"/", u"x"), u"/x"},
      {"join an empty name", JoinPath(u"a", u""), u"a"},
      {"add separator", AddTrailingBackslash(u"C:\\a"), u"C:/a/"},
      {"add separator to nothing", AddTrailingBackslash(u""), u"/"},
      {"remove separator", RemoveTrailingBackslash(u"/a/"), u"/a"},
      {"the root keeps its separator", RemoveTrailingBackslash(u"/"), u"/"},
      {"nothing stays nothing", Kept, u""},
  });
  // Positions count from 1, so the last dot of "archive.tar.gz" is at 12.
  EXPECT_EQ(ExtDotPos(u"archive.tar.gz"), 12);
  // Without an extension the result is one past the end: the text has 11 characters, and the dot
  // in the folder name does not count.
  EXPECT_EQ(ExtDotPos(u"C:\\x.y\\file"), 12);
  // Two separators, "srv", a separator and "share" make 2 + 3 + 1 + 5 = 11. The separator after
  // the share is not part of the root, just as "C:" counts 2 below.
  EXPECT_EQ(PathRootLength(u"\\\\srv\\share\\x"), 11);
  EXPECT_EQ(PathRootLength(u"C:\\x"), 2);
  // A drive needs a letter, so a digit before the colon gives no root.
  EXPECT_EQ(PathRootLength(u"1:\\x"), 0);
  // Without a share name there is no network root; the leading separator is the root here.
  EXPECT_EQ(PathRootLength(u"\\\\srv"), 1);
  EXPECT_EQ(PathRootLength(u"\\\\srv\\"), 1);
  // A root counts with or without its trailing separator, as the two drive forms show.
  for (const char16_t* P : {u"C:\\", u"C:", u"/", u"\\\\srv\\share\\"}) EXPECT_TRUE(IsRootPath(P)) << ToUtf8(P);
  for (const char16_t* P : {u"/a", u"C:\\a", u"", u"a"}) EXPECT_FALSE(IsRootPath(P)) << ToUtf8(P);
  EXPECT_EQ(PathDelimiterOf(u"/home"), u'/');
  EXPECT_EQ(PathDelimiterOf(u"Buttons\\Aqua"), u'\\');
  // Text without a separator to go by gets the backslash.
  EXPECT_EQ(PathDelimiterOf(u""), u'\\');
  // Letter case and the kind of separator are both ignored, even for names that Linux itself would
  // keep apart.
  EXPECT_TRUE(SamePath(u"C:\\A\\b", u"c:/a/B"));
  EXPECT_FALSE(SamePath(u"/a", u"/b"));
}

// The two functions are opposites: one applies a relative name to a base folder, the other finds
// the name that leads from the base to a target. From C:\a\b to C:\a\c\d.txt the common part is
// C:/a, so one step up leaves b and c/d.txt follows. Where base and target share no root, the
// target comes back whole. Case is ignored in the comparison, but the result keeps the target's
// spelling.
TEST(PathText, RelativeNamesResolveAgainstALinuxBase) {
  Check({
      {"two folders up", ExpandRelativePath(u"/home/u/show/", u"..\\..\\x"), u"/home/x"},
      {"down", ExpandRelativePath(u"/home/u/show/", u"x/y"), u"/home/u/show/x/y"},
      {"down, base without separator", ExpandRelativePath(u"/home/u/show", u"x\\y"), u"/home/u/show/x/y"},
      {"only up", ExpandRelativePath(u"/home/u/show/", u"..\\"), u"/home/u"},
      {"absolute Linux name", ExpandRelativePath(u"/home/u/", u"/abs/file"), u"/abs/file"},
      {"name on a drive", ExpandRelativePath(u"/home/u/", u"D:\\m.mp3"), u"D:/m.mp3"},
      {"Windows base", ExpandRelativePath(u"C:\\a\\b\\c\\", u"..\\..\\x"), u"C:/a/x"},
      {"empty base", ExpandRelativePath(u"", u"x\\y"), u"x/y"},
      // More steps up than the base has folders end at its root, not at the current folder.
      {"up past the root", ExpandRelativePath(u"/a/", u"../../../x"), u"/x"},
      {"up past a drive root", ExpandRelativePath(u"C:\\a", u"..\\..\\x"), u"C:/x"},
      {"sibling", RelativePath(u"C:\\a\\b", u"C:\\a\\c\\d.txt"), u"../c/d.txt"},
      {"other drive", RelativePath(u"C:\\a", u"D:\\x"), u"D:/x"},
      {"below the base", RelativePath(u"/home/u/show", u"/home/u/show/media/a.png"), u"media/a.png"},
      {"the base itself", RelativePath(u"/a/b/", u"/a/b"), u""},
      {"base without root", RelativePath(u"relative", u"/x"), u"/x"},
      {"letter case ignored", RelativePath(u"C:\\A\\B", u"c:\\a\\C\\d.txt"), u"../C/d.txt"},
  });
}

TEST(PathText, LongPathPrefix) {
  // The drive and its separator take 3 characters, so 244 more make 247, the longest path here
  // that goes without a prefix. One more character brings it in.
  const std::u16string Drive247 = u"C:\\" + std::u16string(244, u'a');
  const std::u16string Drive248 = Drive247 + u"b";
  // The server and share part is 15 characters long, which leaves 233 for the name. For a network
  // path the prefix with UNC takes the place of the two leading backslashes and is not simply put
  // before them.
  const std::u16string Share248 = u"\\\\server\\share\\" + std::u16string(248 - 15, u'c');
  // If these lengths were off, the table would still run but would no longer test the two sides of
  // the limit.
  ASSERT_EQ(Drive247.size(), 247u);
  ASSERT_EQ(Share248.size(), 248u);
  Check({
      {"247 characters", LongPathName(Drive247), Drive247},
      {"248 characters", LongPathName(Drive248), u"\\\\?\\" + Drive248},
      {"network path", LongPathName(Share248), u"\\\\?\\UNC\\server\\share\\" + std::u16string(233, u'c')},
      {"already prefixed", LongPathName(u"\\\\?\\" + Drive248), u"\\\\?\\" + Drive248},
      {"remove from a network path", RemoveLongPathPrefix(u"\\\\?\\UNC\\srv\\x"), u"\\\\srv\\x"},
      {"remove, lower-case unc", RemoveLongPathPrefix(u"\\\\?\\unc\\srv\\x"), u"\\\\srv\\x"},
      {"remove from a drive path", RemoveLongPathPrefix(u"\\\\?\\C:\\x"), u"C:\\x"},
      {"prefix alone", RemoveLongPathPrefix(u"\\\\?\\"), u"\\\\?\\"},
      {"no prefix", RemoveLongPathPrefix(u"C:\\x"), u"C:\\x"},
  });
}
