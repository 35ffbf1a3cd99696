/*
 * Replaces %NAME% macros in paths, with values from registered macros, built-in folders and
 * environment variables, and makes relative paths absolute against the program's folder. The tests
 * set variables through scoped objects, because the results depend on the process environment, and
 * create real folders where a value must exist. Expanding puts in the value and leaves the rest of
 * the text alone; normalizing also resolves ".." and turns separators into "/".
 */
#include "foundation/PathMacros.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "foundation/FileUtils.h"
#include "foundation/PathText.h"
#include "foundation/SystemFolders.h"
#include "FileFixture.h"
#include "support/ScopedEnv.h"

namespace {
using PathMacrosTest = FileLayerTest;
}  // namespace

// A macro name works with or without its percent signs and in any letter case. The flag asks for a
// trailing separator. The text after the macro keeps its backslashes, so the expanded path can mix
// both kinds.
TEST_F(PathMacrosTest, TempResolves) {
  TScopedEnv Tmp("TMPDIR", Dir.Path().c_str());
  EXPECT_EQ(GetPathMacroValue(u"%TEMP%", false), Root());
  EXPECT_EQ(GetPathMacroValue(u"temp", true), Root() + u"/");
  std::u16string P = u"%Temp%\\show\\a.png";
  EXPECT_TRUE(ExpandPathMacros(P, false));
  EXPECT_EQ(P, Root() + u"\\show\\a.png");
}

// Relative entries in the XDG variables are skipped: XDG_DATA_HOME falls back to .local/share
// under HOME, and XDG_DATA_DIRS yields its first absolute entry, /usr/share. A name with a single
// percent sign gives an empty value.
TEST_F(PathMacrosTest, BuiltInValues) {
  TScopedEnv Config("XDG_CONFIG_HOME", "/xdg/config");
  TScopedEnv Data("XDG_DATA_HOME", "relative/is/ignored");
  TScopedEnv Home("HOME", "/home/someone");
  TScopedEnv Dirs("XDG_DATA_DIRS", "relative:/usr/share:/opt/share");
  // Variable names are case-sensitive on Linux, so both spellings have to be removed for the empty
  // result to be certain.
  TScopedEnv SystemRoot("SYSTEMROOT", nullptr);
  TScopedEnv SystemRootLower("SystemRoot", nullptr);
  struct TCase {
    const char16_t* Name;
    std::u16string Value;
  };
  const TCase Cases[] = {
      {u"%TARGETOS%", u"Win64"},
      {u"%EXENAME%", ExeName()},
      {u"%APPNAME%", u"test_foundation"},
      {u"%APPPATH%", RemoveTrailingBackslash(ExeDir())},
      {u"%APPDATA%", u"/xdg/config"},
      {u"%LOCALAPPDATA%", u"/home/someone/.local/share"},
      {u"%PROGRAMDATA%", u"/usr/share"},
      {u"%SYSTEMROOT%", u""},
      {u"%APPDATA", u""},
      {u"%", u""},
  };
  for (const TCase& C : Cases) EXPECT_EQ(ToUtf8(GetPathMacroValue(C.Name, false)), ToUtf8(C.Value)) << ToUtf8(C.Name);
  // The trailing separator is set on every value that has one, as asked.
  EXPECT_EQ(GetPathMacroValue(u"%TargetOS%", true), u"Win64/");
  EXPECT_EQ(GetPathMacroValue(u"appdata", true), u"/xdg/config/");
}

TEST_F(PathMacrosTest, ExpansionRules) {
  TScopedEnv Var("VYK_TEST_VAR", "env-value");
  TScopedEnv Mixed("VykMixedCase", "mixed");
  // The value is itself a macro, which lets the %loop% case below show that expansion makes one
  // pass and so cannot run in circles.
  ASSERT_TRUE(RegisterPathMacro(u"LOOP", u"%TARGETOS%", false));
  struct TCase {
    const char16_t* Text;
    bool OnlyAtStart;
    const char16_t* Expanded;
    bool Changed;
  };
  const TCase Cases[] = {
      {u"%VYK_UNDEFINED_MACRO%\\x", false, u"%VYK_UNDEFINED_MACRO%\\x", false},
      {u"a%VYK_UNDEFINED_MACRO%b%TARGETOS%", false, u"a%VYK_UNDEFINED_MACRO%bWin64", true},
      {u"%TARGETOS%\\%TARGETOS%", true, u"Win64\\%TARGETOS%", true},
      {u"x\\%TARGETOS%", true, u"x\\%TARGETOS%", false},
      {u"%VYK_TEST_VAR%", false, u"env-value", true},
      {u"%vyk_test_var%", false, u"env-value", true},  // then in upper case
      {u"%VykMixedCase%", false, u"mixed", true},
      {u"%loop%x", false, u"%TARGETOS%x", true},  // inserted values are not scanned again
      {u"50%", false, u"50%", false},
  };
  for (const TCase& C : Cases) {
    std::u16string T = C.Text;
    EXPECT_EQ(ExpandPathMacros(T, C.OnlyAtStart), C.Changed) << ToUtf8(C.Text);
    EXPECT_EQ(ToUtf8(T), ToUtf8(C.Expanded)) << ToUtf8(C.Text);
  }
  // The percent sign after 50 must not use up the one that opens VYK_TEST_VAR: "% of %" names no
  // variable, so its second sign has to count as an opening one again. Unknown names and leftover
  // signs stay as they are.
  EXPECT_EQ(ExpandEnvVars(u"50% of %VYK_TEST_VAR%-%NOT_THERE%%"), u"50% of env-value-%NOT_THERE%%");
  EXPECT_EQ(GetEnvVar(u"%VYK_TEST_VAR%"), u"env-value");
  EXPECT_EQ(GetEnvVar(u"VYK_TEST_VAR"), u"env-value");
  EXPECT_EQ(GetEnvVar(u"%VYK_TEST_VAR"), u"");
  EXPECT_EQ(GetEnvVar(u"%"), u"");
}

// Positions count from 1. In "a%Bc%d" the closing sign is character 5, so Pos becomes 6, where the
// next search goes on. A failed search leaves Pos one past the end, 7 here. The token comes back
// in lower case with its percent signs.
TEST_F(PathMacrosTest, FindPathMacroPositions) {
  int32_t Pos = 0;
  std::u16string Token;
  EXPECT_TRUE(FindPathMacro(u"a%Bc%d", Pos, Token, true, true));
  EXPECT_EQ(Token, u"%bc%");
  EXPECT_EQ(Pos, 6);
  EXPECT_FALSE(FindPathMacro(u"a%Bc%d", Pos, Token, false, true));
  EXPECT_EQ(Pos, 7);
  // Pos is set again because the failed search before left it past the end, where the next call
  // would fail for that reason alone.
  Pos = 1;
  EXPECT_FALSE(FindPathMacro(u"a%Bc%d", Pos, Token, false, false));  // not at the start
  Pos = 1;
  EXPECT_FALSE(FindPathMacro(u"%open", Pos, Token, false, true));
  EXPECT_EQ(Pos, 6);
}

TEST_F(PathMacrosTest, RegisteredMacros) {
  ::mkdir(Dir.File("media").c_str(), 0777);
  // With the last argument true the folder must exist. A refused macro leaves no entry behind, as
  // the lookup below shows.
  EXPECT_FALSE(RegisterPathMacro(u"MEDIA", Root() + u"/missing", true));
  EXPECT_EQ(FindRegisteredMacro(u"%MEDIA%", false), -1);
  EXPECT_FALSE(RegisterPathMacro(u"", Root(), false));
  ASSERT_TRUE(RegisterPathMacro(u"%Media%", Root() + u"\\media\\", true));
  std::u16string Value;
  ASSERT_TRUE(GetRegisteredMacro(u"media", Value));
  // The stored value has lost its trailing separator and uses "/", so joining it with the text
  // after the macro gives no doubled separator.
  EXPECT_EQ(Value, Root() + u"/media");
  std::u16string P = u"%MEDIA%\\a.png";
  EXPECT_TRUE(ExpandPathMacros(P, true));
  EXPECT_EQ(P, Root() + u"/media\\a.png");
  // Registering again replaces the value of the same entry.
  const int32_t Index = FindRegisteredMacro(u"MEDIA", false);
  ASSERT_TRUE(RegisterPathMacro(u"media", u"other", false));
  EXPECT_EQ(FindRegisteredMacro(u"%media%", false), Index);
  EXPECT_EQ(GetPathMacroValue(u"%MEDIA%", false), u"other");
}

TEST_F(PathMacrosTest, NormalizeAgainstTheProgramFolder) {
  EXPECT_EQ(NormalizePathTo(u"sub/file.txt"), ExeDir() + u"sub/file.txt");
  EXPECT_EQ(NormalizePathTo(u"%TARGETOS%\\lib"), ExeDir() + u"Win64/lib");
  // The ".." is applied to the program's folder itself, so the result lies in its parent.
  EXPECT_EQ(NormalizePathTo(u"..\\x"), ExtractParentPath(RemoveTrailingBackslash(ExeDir()), true) + u"x");
  EXPECT_EQ(NormalizePathTo(Root() + u"\\a"), Root() + u"/a");
  EXPECT_EQ(ExpandAppRelativePath(u"a\\b"), ExeDir() + u"a/b");
}

TEST_F(PathMacrosTest, LibPathNeedsTheDeveloperTree) {
  {
    const std::string None = Dir.File("none");
    TScopedEnv NoRoot("XQROOT", None.c_str());
    RegisterBuiltInPathMacros();
    EXPECT_EQ(FindRegisteredMacro(u"LIBPATH", false), -1);
  }
  ::mkdir(Dir.File("VykX").c_str(), 0777);
  ::mkdir(Dir.File("VykX/Common").c_str(), 0777);
  TScopedEnv XqRoot("XQROOT", Dir.Path().c_str());
  // The developer folders are looked for when this runs, so it has to be called again once XQROOT
  // and the folders are in place.
  RegisterBuiltInPathMacros();
  EXPECT_EQ(GetPathMacroValue(u"%LIBPATH%", false), Root() + u"/VykX/Common");
  // Main was not created above, so this folder is named from the root without having to exist.
  EXPECT_EQ(NormalizePathTo(MainDevFolder()), Root() + u"/VykX/Main/");
}

// TMPDIR comes first, but a folder that does not exist is passed over for TEMP. With the three
// variables unset the answer is /tmp.
TEST_F(PathMacrosTest, TempFolderChain) {
  ::mkdir(Dir.File("second").c_str(), 0777);
  {
    TScopedEnv A("TMPDIR", Dir.File("missing").c_str());
    TScopedEnv B("TEMP", Dir.File("second").c_str());
    EXPECT_EQ(GetTempFolder(true), Root() + u"/second/");
  }
  TScopedEnv A("TMPDIR", nullptr);
  TScopedEnv B("TEMP", nullptr);
  TScopedEnv C("TMP", nullptr);
  EXPECT_EQ(GetTempFolder(false), u"/tmp");
  EXPECT_EQ(GetAppDataFolder(7, false), u"");
}
