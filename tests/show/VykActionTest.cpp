// Command texts of show objects and the actions they give, as one table.
#include <gtest/gtest.h>

#include <string>

#include "show/VykAction.h"

TEST(VykAction, CommandsGiveTheirActions) {
  const struct {
    std::u16string Command;
    int32_t Type;
    int32_t Index;
    std::u16string Text;
  } Cases[] = {
      {u"NextSlide", 3, 0, u""},
      {u"prevslide", 2, 0, u""},
      {u"EXIT", 1, 0, u""},
      {u"help", 4, 0, u""},
      {u"pause", 5, 0, u""},
      {u"print", 6, 0, u""},
      {u"gotofirstslide", 7, 0, u""},
      {u"stop", 13, 0, u""},
      {u"closedialog", 16, 0, u""},
      {u"saveslide", 17, 0, u""},
      {u"changeprinter", 18, 0, u""},
      // Whole commands only.
      {u" nextslide", 0, 0, u""},
      {u"nextslide;", 0, 0, u""},
      {u"", 0, 0, u""},
      {u"gotoslide", 0, 0, u""},
      // Slides by number or by name; the argument keeps its letter case.
      {u"gotoslide(12)", 7, 12, u"12"},
      {u"GotoSlide(Intro)", 7, -1, u"Intro"},
      {u"gotoslide(-3)", 7, -3, u"-3"},
      {u"gotoslide()", 7, -1, u""},
      {u"gotoslide(", 7, -1, u""},
      // Quoted arguments: the characters next to the brackets go, whatever they are.
      {u"openwebsite(\"https://example.org/A\")", 8, 0, u"https://example.org/A"},
      {u"openwebsite(example.org)", 8, 0, u"xample.or"},
      {u"writeemail(\"me@example.org\")", 9, 0, u"me@example.org"},
      {u"runapp(\"C:\\Tools\\x.exe\")", 10, 0, u"C:\\Tools\\x.exe"},
      {u"runappandexit(\"x.exe\")", 11, 0, u"x.exe"},
      {u"runpresentation(\"b.exe\")", 12, 0, u"b.exe"},
      {u"runpresentationandreturn(\"b.exe\")", 14, 0, u"b.exe"},
      {u"opendialog(\"Menu\")", 15, 0, u"Menu"},
      // Shorter than the prefix and its quotes: nothing read outside the text.
      {u"runapp(", 10, 0, u""},
      {u"runapp(x", 10, 0, u""},
      {u"runapp(\"\")", 10, 0, u""},
      {u"opendialog(x)", 15, 0, u""},
  };
  for (const auto& C : Cases) {
    const TVykActionInfo A = ActionFromCommand(C.Command);
    const std::string Label(C.Command.begin(), C.Command.end());
    EXPECT_EQ(A.Type, C.Type) << Label;
    EXPECT_EQ(A.Index, C.Index) << Label;
    EXPECT_EQ(A.Text, C.Text) << Label;
  }
}

TEST(VykAction, CommandCodesAreTheModulesOwn) {
  std::u16string Arg = u"stale";
  EXPECT_EQ(ParseActionCommand(u"nextslide", Arg), 2);
  EXPECT_EQ(Arg, u"");
  EXPECT_EQ(ParseActionCommand(u"prevslide", Arg), 3);
  EXPECT_EQ(ParseActionCommand(u"print", Arg), 11);
  EXPECT_EQ(ParseActionCommand(u"runappandexit(\"a\")", Arg), 12);
  EXPECT_EQ(Arg, u"a");
  EXPECT_EQ(ParseActionCommand(u"unknown(\"a\")", Arg), 0);
  EXPECT_EQ(Arg, u"");

  TVykActionInfo Info;
  SetActionInfo(Info, 7, 4, u"four");
  EXPECT_EQ(Info.Type, 7);
  EXPECT_EQ(Info.Index, 4);
  EXPECT_EQ(Info.Text, u"four");
}
