// Word lists and the show file a path without its extension names: the sibling extensions in
// their order and any letter case, the ".app" bundle, and the packed show the loader holds.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "foundation/FileStream.h"
#include "foundation/UTF8.h"
#include "../show/ShowFixtures.h"
#include "show/ShowColorManagement.h"
#include "show/ShowLocator.h"
#include "support/TempDir.h"
#include "viewer/ShowFileResolve.h"
#include "viewer/WordLists.h"

namespace resolve_test {

TEST(WordLists, ExtensionsWordsAndPrefixedLists) {
  const std::vector<std::u16string> Words = {u"tif", u"tiff", u"webp", u"жпг"};
  struct TCase {
    const char16_t* Path;
    bool Has;
  } Cases[] = {
      {u"a.TIFF", true},        {u"dir/a.webp", true},   {u"a.tif", true},      {u"a.ЖПГ", true},
      {u"a.png", false},        {u"a", false},           {u"a.", false},        {u"x.tif\\name", false},
      {u"x.tif/name", false},   {u"", false},
  };
  for (const TCase& C : Cases) EXPECT_EQ(HasExtIn(C.Path, Words), C.Has) << WideToUTF8(C.Path);

  EXPECT_EQ(SlashesToBackslashes(u"a/b\\c/"), u"a\\b\\c\\");

  const std::u16string List = u"  tif  tiff\twebp\r\n";
  std::vector<std::u16string> Seen;
  std::vector<int32_t> Starts;
  int32_t Start = 0, Length = 0;
  while (NextListWord(List, Start, Length)) {
    Seen.push_back(List.substr(static_cast<size_t>(Start - 1), static_cast<size_t>(Length)));
    Starts.push_back(Start);
  }
  EXPECT_EQ(Seen, (std::vector<std::u16string>{u"tif", u"tiff", u"webp"}));
  EXPECT_EQ(Starts, (std::vector<int32_t>{3, 8, 13}));
  EXPECT_EQ(Length, 0) << "the end gives length 0";

  EXPECT_EQ(MakeExtList(u"tif tiff webp", u"."), (std::vector<std::u16string>{u".tif", u".tiff", u".webp"}));
  EXPECT_TRUE(MakeExtList(u"", u".").empty());
  EXPECT_TRUE(MakeExtList(u" \t ", u".").empty());
  std::u16string Many;
  for (int I = 0; I < 40; ++I) Many += u"w" + std::u16string(1, char16_t(u'a' + I % 26)) + u" ";
  EXPECT_EQ(MakeExtList(Many, u"*.").size(), 40u);
}

class ResolveShow : public testing::Test {
 protected:
  void SetUp() override { InitializeFileStreams(); }
  TTempDir Dir;
};

TEST_F(ResolveShow, SiblingsInOrderAnyCaseBundleAndUnchanged) {
  Dir.Write("x.vykav", "a");
  Dir.Write("x.exe", "b");
  Dir.Write("y.exe", "c");
  Dir.Write("z.VKSHOW", "d");
  Dir.Write("z", "plain");
  ASSERT_EQ(mkdir(Dir.File("Trip.APP").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(Dir.File("Trip.APP/Contents").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(Dir.File("Trip.APP/Contents/Resources").c_str(), 0700), 0);
  Dir.Write("Trip.APP/Contents/Resources/slideshow.dat", "e");
  ASSERT_EQ(mkdir(Dir.File("Empty.app").c_str(), 0700), 0);
  // Inner folders and file of a bundle in another case; a folder in the path in another case;
  // a folder that has a show's name is no show.
  ASSERT_EQ(mkdir(Dir.File("low.app").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(Dir.File("low.app/contents").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(Dir.File("low.app/contents/RESOURCES").c_str(), 0700), 0);
  Dir.Write("low.app/contents/RESOURCES/SlideShow.DAT", "f");
  ASSERT_EQ(mkdir(Dir.File("Shows").c_str(), 0700), 0);
  Dir.Write("Shows/a.vkshow", "g");
  ASSERT_EQ(mkdir(Dir.File("w.vykav").c_str(), 0700), 0);
  Dir.Write("w.exe", "h");
  struct TCase {
    std::string In, Out;
  } Cases[] = {
      {"x", "x.vykav"},
      {"x.exe", "x.vykav"},
      {"X.VYKAV", "x.vykav"},
      {"y", "y.exe"},
      {"z", "z.VKSHOW"},
      {"trip", "Trip.APP/Contents/Resources/slideshow.dat"},
      {"trip.app", "Trip.APP/Contents/Resources/slideshow.dat"},
      {"Empty", "Empty"},
      {"LOW", "low.app/contents/RESOURCES/SlideShow.DAT"},
      {"shows/A", "Shows/a.vkshow"},
      {"SHOWS/a.exe", "Shows/a.vkshow"},
      {"w", "w.exe"},
      {"nothing.vykav", "nothing.vykav"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.In);
    EXPECT_EQ(ResolveShowFile(U(Dir.File(C.In))), U(Dir.File(C.Out)));
  }
  // A Windows-style path of the show's folder finds the same file.
  std::string Back = Dir.File("x");
  for (char& Ch : Back)
    if (Ch == '/') Ch = '\\';
  const std::u16string Found = ResolveShowFile(U(Back));
  EXPECT_EQ(Found.substr(Found.size() - 7), u"x.vykav");
}

// The packed show the loader holds comes back as it is named, though a sibling would win.
TEST_F(ResolveShow, TheHeldPackedShowComesBackUnchanged) {
  const std::string Held = WriteShow(Dir, "held", {"--entry", "Project.vyk", "0", "[Main]\n"});
  Dir.Write("held.vykav", "sibling");
  std::u16string Error;
  TRef<TVykShowLocator> Show = OpenShow(U(Held), Error);
  ASSERT_TRUE(Show) << WideToUTF8(Error);
  EXPECT_EQ(ResolveShowFile(U(Dir.File("HELD"))), U(Dir.File("held.vykav"))) << "not held yet";
  SetCurrentShow(Show.Get());
  EXPECT_EQ(ResolveShowFile(U(Dir.File("HELD"))), U(Dir.File("HELD")));
  EXPECT_EQ(ResolveShowFile(U(Held)), U(Held));
  PopCurrentShow();
  EXPECT_EQ(ResolveShowFile(U(Held)), U(Dir.File("held.vykav")));
}

}  // namespace resolve_test
