// File names between the system's bytes and the program's UTF-16: every byte string comes back
// byte for byte, valid UTF-8 reads as its characters, and what is not UTF-8 reads as escapes
// that messages show as "\xNN". The file API lists, opens and makes such names.
#include "foundation/NativePath.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/FileAPI.h"
#include "foundation/FileStream.h"
#include "foundation/FileUtils.h"
#include "foundation/PathText.h"
#include "support/HexBytes.h"
#include "support/TempDir.h"

namespace nativepath_test {

TEST(NativePath, EveryNameComesBackByteForByte) {
  struct TCase {
    const char* What;
    std::string Bytes;
    std::u16string Program;
    const char* Readable;
  } const Cases[] = {
      {"ASCII", "Show 1.vykav", u"Show 1.vykav", "Show 1.vykav"},
      {"UTF-8", "Caf\xC3\xA9/\xE2\x82\xAC/\xF0\x9F\x98\x80", u"Caf\u00E9/\u20AC/\U0001F600", nullptr},
      {"Latin-1", "Caf\xE9", u"Caf\xDCE9", "Caf\\xE9"},
      {"a stray continuation byte", "a\x80z", u"a\xDC80z", "a\\x80z"},
      {"a cut-off sequence", "x\xE2\x82", u"x\xDCE2\xDC82", "x\\xE2\\x82"},
      {"an over-long form", "\xC0\xAF", u"\xDCC0\xDCAF", "\\xC0\\xAF"},
      {"an encoded surrogate", "\xED\xB3\xA9", u"\xDCED\xDCB3\xDCA9", "\\xED\\xB3\\xA9"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80", "\\xF4\\x90\\x80\\x80"},
      {"a lead byte 0xFF", "\xFF", u"\xDCFF", "\\xFF"},
      {"a byte before a valid character", "\xE9\xC3\xA9", u"\xDCE9\u00E9", nullptr},
      {"nothing", "", u"", ""},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    const std::u16string Program = PathFromNative(C.Bytes);
    EXPECT_EQ(Program, C.Program);
    EXPECT_EQ(BytesToHex(PathToNative(Program)), BytesToHex(C.Bytes));
    if (C.Readable) {
      EXPECT_EQ(ReadablePath(Program), PathFromNative(C.Readable));
    }
  }
  // A character outside the BMP whose low half looks like an escape stays a character.
  EXPECT_EQ(ReadablePath(u"\U0001F4E9"), u"\U0001F4E9");
  EXPECT_EQ(BytesToHex(PathToNative(u"\U0001F4E9")), "F0 9F 93 A9");
  // Surrogates no escape stands for are no bytes of a name: as everywhere else, U+FFFD.
  EXPECT_EQ(BytesToHex(PathToNative(u"\xD800|\xDC10")), "EF BF BD 7C EF BF BD");
}

// A folder unpacked from an old archive: its Latin-1 name is listed, entered, made and opened
// by the file API as the system has it.
TEST(NativePath, TheFileApiKeepsNamesThatAreNotUtf8) {
  InitializeFileStreams();
  TTempDir Dir;
  const std::string Folder = Dir.Path() + "/Caf\xE9";
  ASSERT_TRUE(FileAPI()->CreateDirectory(PathFromNative(Folder)));
  const std::u16string File = PathFromNative(Folder + "/Pr\xF6ject.vyk");
  {
    TFileStream Out(File, GENERIC_WRITE, 0, CREATE_ALWAYS);
    Out.WriteAnsiStr("text");
  }
  EXPECT_EQ(TTempDir::Read(Folder + "/Pr\xF6ject.vyk"), "text") << "the name on disk is the bytes";

  TFindData Found;
  const THandle H = FileAPI()->FindFirstFile(PathFromNative(Dir.Path() + "/*"), Found);
  ASSERT_NE(H, INVALID_HANDLE_VALUE);
  std::u16string Listed;
  do
    if (!IsDotName(Found.Name)) Listed = Found.Name;
  while (FileAPI()->FindNextFile(H, Found));
  FileAPI()->FindClose(H);
  EXPECT_EQ(Listed, u"Caf\xDCE9");
  EXPECT_TRUE(DirExists(JoinPath(PathFromNative(Dir.Path()), Listed)));
  EXPECT_TRUE(FileExists(JoinPath(JoinPath(PathFromNative(Dir.Path()), Listed), u"Pr\xDCF6ject.vyk")));

  const std::u16string Saved = CurrentDir(false);
  ASSERT_TRUE(ChangeCurrentDir(PathFromNative(Folder)));
  EXPECT_EQ(CurrentDir(false), PathFromNative(Folder)) << "the current folder reads back as it is";
  ChangeCurrentDir(Saved);
}

}  // namespace nativepath_test
