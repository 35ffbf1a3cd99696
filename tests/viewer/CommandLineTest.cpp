#include "viewer/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Ref.h"
#include "foundation/StringList.h"

namespace {

// A storage filled from a text, with its tokens.
struct TParsedText {
  TRef<TStringList> Tokens{new TStringList};
  TRef<TCommandsStorage> Storage{new TCommandsStorage(251)};
  explicit TParsedText(std::u16string_view Text) { ParseCommandLine(Text, *Tokens, *Storage); }
  std::vector<std::u16string> Values(std::u16string_view Name) {
    std::vector<std::u16string> Result;
    if (TCommand* C = FindCommand(*Storage, Name))
      for (int32_t I = 0; I < C->Count(); ++I) Result.push_back(C->Item(I)->Text);
    return Result;
  }
};

using TValues = std::vector<std::u16string>;

TEST(CommandLine, StartPositionTable) {
  struct TCase {
    std::u16string Text;
    int32_t Position;
    bool IsTime;
  };
  const TCase Cases[] = {
      {u"prog -slide 3", 2, false}, {u"prog -time 0", 0, true},     {u"prog -time 5000", 4999, true},
      {u"prog -slide x", 0, false}, {u"prog -slide -4", 0, false},  {u"prog -SLIDE 1 -time 9", 0, false},
      {u"prog -slide -time 7", 6, true}, {u"prog", 0, false},        {u"prog -time", 0, false},
  };
  for (const TCase& C : Cases) {
    TParsedText P(C.Text);
    bool IsTime = !C.IsTime;
    EXPECT_EQ(GetStartPosition(*P.Storage, IsTime), C.Position) << std::string(C.Text.begin(), C.Text.end());
    EXPECT_EQ(IsTime, C.IsTime) << std::string(C.Text.begin(), C.Text.end());
  }
  TParsedText P(u"prog -slide 3");
  EXPECT_EQ(P.Values(u"slide"), TValues{u"3"});
  EXPECT_EQ(FindCommand(*P.Storage, u"slide")->Item(0)->AsInteger(-1), 3);
  EXPECT_EQ(FindCommand(*P.Storage, u"slide")->Item(1), nullptr);
}

TEST(CommandLine, GroupingOfTokens) {
  TParsedText P(u"/usr/bin/prog first second -LOG -log -display 2 -display 3 -cover");
  // The program path and plain tokens before the first option belong to the empty name.
  EXPECT_EQ(P.Values(u""), (TValues{u"/usr/bin/prog", u"first", u"second"}));
  // Option names are lower case; an option given twice collects both values.
  EXPECT_NE(FindCommand(*P.Storage, u"log"), nullptr);
  EXPECT_EQ(FindCommand(*P.Storage, u"LOG"), nullptr);
  EXPECT_EQ(FindCommand(*P.Storage, u"log")->Count(), 0);
  EXPECT_EQ(P.Values(u"display"), (TValues{u"2", u"3"}));
  EXPECT_NE(FindCommand(*P.Storage, u"cover"), nullptr);
  std::u16string Value = u"stale";
  EXPECT_TRUE(GetCommandParam(*P.Storage, u"DISPLAY", 1, Value));
  EXPECT_EQ(Value, u"3");
  EXPECT_FALSE(GetCommandParam(*P.Storage, u"display", 2, Value));
  EXPECT_EQ(Value, u"");
  EXPECT_FALSE(GetCommandParam(*P.Storage, u"cover", 0, Value));
}

// The value of "-filename" and "-exename" is the next token whatever it begins with; any other
// option's next token starting with "-" is an option of its own.
TEST(CommandLine, FilenameAndExenameTakeATokenStartingWithADash) {
  TParsedText P(u"prog -FILENAME \"-dash show/Project.vyk\" -exename -x.vykav -log -slide -2 -cover");
  EXPECT_EQ(P.Values(u"filename"), TValues{u"-dash show/Project.vyk"});
  EXPECT_EQ(P.Values(u"exename"), TValues{u"-x.vykav"});
  EXPECT_EQ(FindCommand(*P.Storage, u"dash show/project.vyk"), nullptr);
  EXPECT_EQ(FindCommand(*P.Storage, u"x.vykav"), nullptr);
  EXPECT_NE(FindCommand(*P.Storage, u"log"), nullptr) << "the token after the value is an option again";
  EXPECT_EQ(P.Values(u"slide"), TValues{});
  EXPECT_NE(FindCommand(*P.Storage, u"2"), nullptr);
  EXPECT_NE(FindCommand(*P.Storage, u"cover"), nullptr);
}

TEST(CommandLine, QuotesInActionTexts) {
  TParsedText P(u"prog -filename \"/shows/my show.pts\" ab\"c\"d \"\" \"\"\"\" -x\ty");
  EXPECT_EQ(P.Values(u"filename"), (TValues{u"/shows/my show.pts", u"abcd"}));
  // A token of quotes only stays in the token list, empty, and is no value.
  EXPECT_EQ(P.Tokens->GetCount(), 8);
  EXPECT_EQ(P.Tokens->Get(4), u"");
  EXPECT_EQ(P.Tokens->Get(5), u"");
  EXPECT_EQ(P.Values(u"x"), TValues{u"y"});
  // An unterminated quote runs to the end of the text.
  TParsedText Open(u"-filename \"a b");
  EXPECT_EQ(Open.Values(u"filename"), TValues{u"a b"});
}

TEST(CommandLine, ProcessArguments) {
  const char* Argv[] = {"/opt/player", "-filename", "/shows/a \"b\" c.pts", "-LOG", "/s", "-slide", "4"};
  InitializeCommandLine(7, Argv);
  std::u16string Value;
  EXPECT_TRUE(GetCommandParam(u"filename", 0, Value));
  EXPECT_EQ(Value, u"/shows/a \"b\" c.pts");
  EXPECT_TRUE(HasCommandLineToken(u"/s"));
  EXPECT_FALSE(HasCommandLineToken(u"/S"));
  EXPECT_TRUE(HasCommandLineToken(u"-LOG"));
  EXPECT_FALSE(HasCommandLineToken(u"-log"));
  EXPECT_NE(FindCommand(ProcessCommands(), u"log"), nullptr);
  EXPECT_TRUE(GetCommandParam(u"", 0, Value));
  EXPECT_EQ(Value, u"/opt/player");
  bool IsTime = true;
  EXPECT_EQ(GetStartPosition(ProcessCommands(), IsTime), 3);
  EXPECT_FALSE(IsTime);
  FinalizeCommandLine();
  EXPECT_FALSE(HasCommandLineToken(u"/s"));
  EXPECT_FALSE(GetCommandParam(u"filename", 0, Value));

  // An argument's bytes are kept as a file name keeps them (a Latin-1 folder's name).
  const char* Latin1[] = {"/opt/player", "/shows/Caf\xE9/a.vykav"};
  InitializeCommandLine(2, Latin1);
  EXPECT_EQ(ProcessCommandTokens().Get(1), u"/shows/Caf\xDCE9/a.vykav");
  FinalizeCommandLine();
}

}  // namespace
