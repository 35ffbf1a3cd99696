// The show a command line names by a plain argument, and the argument meant as a show that the
// rule does not take (named in the error rather than the player's own file).
#include "viewer/ShowArgument.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Ref.h"
#include "foundation/StringList.h"
#include "foundation/TextConv.h"

namespace showargument_test {

TEST(ShowArgument, TheShowAndTheArgumentNotTaken) {
  struct TCase {
    std::vector<std::u16string> Args;
    std::u16string Show, Refused;
    bool AsOption;
  } const Cases[] = {
      {{u"a.vykav"}, u"a.vykav", u"", false},
      {{u"B.VKSHOW", u"c.exe"}, u"B.VKSHOW", u"", false},
      {{u"show.dat"}, u"", u"show.dat", false},
      {{u"show.dat", u"a.vykav"}, u"a.vykav", u"show.dat", false},
      {{u"-dash.vykav"}, u"", u"-dash.vykav", true},
      {{u"./-dash.vykav"}, u"./-dash.vykav", u"", false},
      // Values of the options that take one, the screen saver's tokens and options are not meant
      // as shows.
      {{u"-slide", u"3", u"-icc", u"sRGB", u"-display", u"2", u"-time", u"50", u"/s", u"/S", u"-log", u"-nomouse"},
       u"", u"", false},
      {{u"-log", u"show.dat"}, u"", u"show.dat", false},
      {{u"-exename", u"-x.vykav", u"-filename", u"-y.vykav"}, u"", u"", false},
      {{}, u"", u"", false},
  };
  for (const TCase& C : Cases) {
    TRef<TStringList> Tokens(new TStringList);
    Tokens->Add(u"/opt/vykviewer");
    for (const std::u16string& A : C.Args) Tokens->Add(A);
    const TShowArgument A = FindShowArgument(*Tokens);
    std::string Line;
    for (const std::u16string& Arg : C.Args) Line += " " + ToUtf8(Arg);
    SCOPED_TRACE(Line);
    EXPECT_EQ(A.Show, C.Show);
    EXPECT_EQ(A.Refused, C.Refused);
    EXPECT_EQ(A.RefusedAsOption, C.AsOption);
  }
}

TEST(ShowArgument, TheRefusalSaysWhyAndNamesTheToken) {
  EXPECT_EQ(RefusedArgumentText({u"", u"show.dat", false}),
            u"Not a Show File (a show's name ends in .vykav, .vkshow or .exe)\r\"show.dat\"");
  EXPECT_EQ(RefusedArgumentText({u"", u"-dash.vykav", true}),
            u"Read as an Option, not as a Show File: write \"./-dash.vykav\" to open it\r\"-dash.vykav\"");
}

}  // namespace showargument_test
