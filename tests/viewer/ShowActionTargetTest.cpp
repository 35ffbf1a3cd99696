// The show an open-show action names: its start options, the name beside the current show,
// the folder fallbacks from where the show was made ("opt_exefn") to where it is now, what
// counts as a show, the two error texts and the bound on the text; then the same on disk,
// where names use "\" and any letter case and a FIFO is no show.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "foundation/FileStream.h"
#include "foundation/UTF8.h"
#include "support/TempDir.h"
#include "viewer/ShowActionTarget.h"

namespace showaction_test {

// Answers from a list of files, records every name it was asked about.
class TListProbe : public TShowFileProbe {
 public:
  TListProbe(std::set<std::u16string> AFiles, std::set<std::u16string> APacked)
      : Files(std::move(AFiles)), Packed(std::move(APacked)) {}
  bool Exists(const std::u16string& Name) override {
    Asked.push_back(Name);
    return Files.count(Name) > 0;
  }
  std::u16string Resolve(const std::u16string& Name) override { return Name; }
  bool IsPacked(const std::u16string& Name) override {
    Opened.push_back(Name);
    return Files.count(Name) > 0 && Packed.count(Name) > 0;
  }
  std::set<std::u16string> Files, Packed;
  std::vector<std::u16string> Asked, Opened;
};

struct TTargetCase {
  const char* Name;
  const char16_t* Text;
  const char16_t* ExeFn;
  const char16_t* FileName;  // expected
  bool IsShow;
  bool Exists;
  int32_t StartValue;
  bool StartIsTime;
};

TEST(ShowActionTarget, ResolvesTheNamedShow) {
  const std::set<std::u16string> Files{u"/shows/other.vykav", u"/shows/sub/deep.vykav", u"/shows/notes.txt",
                                       u"/elsewhere/abs.vykav", u"/shows/Project.vyk"};
  const std::set<std::u16string> Packed{u"/shows/other.vykav", u"/shows/sub/deep.vykav", u"/elsewhere/abs.vykav"};
  const TTargetCase Cases[] = {
      {"an absolute name that is there", u"/elsewhere/abs.vykav", u"", u"/elsewhere/abs.vykav", true, true, 0, false},
      {"a relative name beside the current show, with a slide", u"other.vykav -slide 3", u"", u"/shows/other.vykav",
       true, true, 2, false},
      {"a quoted name with a time", u"\"sub/deep.vykav\" -time 5000", u"", u"/shows/sub/deep.vykav", true, true,
       4999, true},
      {"re-based from the folder it was made in", u"C:\\Made\\sub\\deep.vykav", u"C:\\Made\\main.exe",
       u"/shows/sub/deep.vykav", true, true, 0, false},
      {"outside the folder it was made in: its own name beside the show", u"D:\\Other\\other.vykav",
       u"C:\\Made\\main.exe", u"/shows/other.vykav", true, true, 0, false},
      {"no fallback without opt_exefn", u"D:\\Other\\other.vykav", u"", u"D:\\Other\\other.vykav", false, false, 0,
       false},
      {"missing everywhere", u"C:\\Made\\gone.vykav", u"C:\\Made\\main.exe", u"C:\\Made\\gone.vykav", false, false, 0,
       false},
      {"a file that is no show", u"notes.txt", u"", u"/shows/notes.txt", false, true, 0, false},
      {"the open project, in another letter case", u"/SHOWS/project.VYK", u"", u"/SHOWS/project.VYK", true, false, 0,
       false},
      {"no file name at all", u"-slide 2", u"", u"", false, false, 1, false},
  };
  for (const TTargetCase& C : Cases) {
    TListProbe Probe(Files, Packed);
    TShowActionContext Context{u"/shows/main.vykav", u"/shows", u"/shows/Project.vyk", C.ExeFn};
    const TShowActionTarget T = ResolveShowAction(C.Text, Context, Probe);
    EXPECT_EQ(T.FileName, C.FileName) << C.Name;
    EXPECT_EQ(T.IsShow, C.IsShow) << C.Name;
    EXPECT_EQ(T.Exists, C.Exists) << C.Name;
    EXPECT_EQ(T.StartValue, C.StartValue) << C.Name;
    EXPECT_EQ(T.StartIsTime, C.StartIsTime) << C.Name;
    EXPECT_FALSE(T.Refused) << C.Name;
  }
}

TEST(ShowActionTarget, ErrorTextsAndTheBoundOnTheText) {
  TListProbe Probe({u"/shows/notes.txt"}, {});
  TShowActionContext Context{u"/shows/main.vykav", u"/shows", u"", u""};
  EXPECT_EQ(ShowActionErrorText(ResolveShowAction(u"notes.txt", Context, Probe), u"notes.txt"),
            u"Not a Quorvane Studio show or file corrupted:\r/shows/notes.txt");
  EXPECT_EQ(ShowActionErrorText(ResolveShowAction(u"gone.vykav", Context, Probe), u"gone.vykav"),
            u"Quorvane Studio show file not found:\rgone.vykav");

  // A text over the limit is refused before any name is looked at.
  Probe.Asked.clear();
  const std::u16string Long(MaxShowActionText + 1, u'a');
  const TShowActionTarget T = ResolveShowAction(Long, Context, Probe);
  EXPECT_TRUE(T.Refused);
  EXPECT_FALSE(T.IsShow);
  EXPECT_TRUE(Probe.Asked.empty());
  EXPECT_EQ(ShowActionErrorText(T, Long),
            u"Quorvane Studio show file not found:\r" + std::u16string(ShownRefusedTextLength, u'a') + u"...");
  // At the limit it is resolved.
  EXPECT_FALSE(ResolveShowAction(std::u16string(MaxShowActionText, u'a'), Context, Probe).Refused);
}

// On disk: a show name written the Windows way finds the file in another letter case; a
// FIFO counts as no file and no show.
TEST(ShowActionTarget, OnDisk) {
  InitializeFileStreams();
  TTempDir Dir;
  std::filesystem::create_directories(Dir.File("sub"));
  Dir.Write("sub/notes.txt", "just text");
  ASSERT_EQ(mkfifo(Dir.File("pipe.vykav").c_str(), 0600), 0);
  const std::u16string Folder = UTF8ToWide(Dir.Path());
  TShowActionContext Context{Folder + u"/main.vykav", Folder, u"", u""};

  TShowActionTarget T = ResolveShowAction(u"SUB\\NOTES.txt", Context, DiskShowFileProbe());
  EXPECT_EQ(T.FileName, Folder + u"/SUB/NOTES.txt");
  EXPECT_TRUE(T.Exists);
  EXPECT_FALSE(T.IsShow);

  T = ResolveShowAction(Folder + u"/pipe.vykav", Context, DiskShowFileProbe());
  EXPECT_FALSE(T.Exists);
  EXPECT_FALSE(T.IsShow);
}

}  // namespace showaction_test
