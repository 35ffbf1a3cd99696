// Icon locations of customised folders ("desktop.ini") and of file types (the registry's
// DefaultIcon entries, here from a registry the test installs).
#include "imaging/IconLocations.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "foundation/FileAPI.h"
#include "foundation/FileStream.h"
#include "foundation/TextConv.h"
#include "imaging/FrameworkServices.h"
#include "support/TempDir.h"

namespace {

// A registry of default values by root and path; every opened path is recorded.
struct TFakeKeys {
  // The value is the default value of the key. Paths are compared exactly, so letter case and the
  // leading backslash count.
  std::map<std::pair<TRegistryRoot, std::u16string>, std::u16string> Values;
  // Lets a test tell a remembered answer, which opens nothing, from a new lookup.
  std::vector<std::u16string> Opened;
};
// Global because RegistryFactory makes a new registry on each call; the contents and the record
// have to outlast these objects.
TFakeKeys Keys;

// Serves reads from Keys. OpenKey selects an entry, ReadStringDef returns its value and CloseKey
// drops the selection, so a read with no open key gives the caller's default.
class TFakeRegistry : public TRegistry {
 public:
  bool OpenKey(TRegistryRoot Root, std::u16string_view Path, uint8_t AccessKind) override {
    EXPECT_EQ(AccessKind, 0);
    // Recorded before the lookup, so paths that do not exist are listed too.
    Keys.Opened.emplace_back(Path);
    FOpen = Keys.Values.find({Root, std::u16string(Path)});
    return FOpen != Keys.Values.end();
  }
  std::u16string ReadStringDef(std::u16string_view Name, std::u16string_view Default) override {
    // An empty name asks for the default value of a key, the only one kept here.
    EXPECT_EQ(Name, u"");
    return FOpen != Keys.Values.end() ? FOpen->second : std::u16string(Default);
  }
  void CloseKey() override { FOpen = Keys.Values.end(); }
  // The key operations above serve every read.
  bool OpenKeyEx(THKey, std::u16string_view, uint32_t, THKey&) override { return false; }
  bool CloseKeyHandle(THKey) override { return false; }
  bool QueryValue(THKey, std::u16string_view, uint32_t&, uint8_t*, uint32_t&) override { return false; }

 private:
  // The end iterator means that no key is open. Keys.Values must not be replaced while a registry
  // object exists, as that would invalidate the iterator.
  decltype(Keys.Values)::iterator FOpen = Keys.Values.end();
};

class IconLocations : public testing::Test {
 protected:
  void SetUp() override {
    InitializeFileStreams();
    Keys = {};
    RegistryFactory = [] { return TRef<TRegistry>(new TFakeRegistry); };
  }
  void TearDown() override { RegistryFactory = FSaved; }

 private:
  // Initialised when the fixture is constructed, before SetUp installs the fake, so it holds the
  // factory to restore.
  TRegistryFactoryFunc FSaved = RegistryFactory;
};

// The lookup goes from the type to its class and on to the DefaultIcon of the class. Found
// locations are kept between calls, so a test that expects a lookup needs a type that was not
// resolved before.
TEST_F(IconLocations, FileTypeIconsAreQualifiedAndRemembered) {
  const std::u16string Images = u"%SystemRoot%\\system32\\imageres.dll,-2";
  // Only .a5 is registered under HKEY_LOCAL_MACHINE, so it is found only if the search goes on
  // there after HKEY_CLASSES_ROOT.
  Keys.Values = {
      {{HKEY_CLASSES_ROOT, u"\\.a1"}, u"a1file"},
      {{HKEY_CLASSES_ROOT, u"\\a1file\\DefaultIcon"}, Images},
      {{HKEY_CLASSES_ROOT, u"\\.a2"}, u"a2file"},
      {{HKEY_CLASSES_ROOT, u"\\a2file\\DefaultIcon"}, u"shell32.dll,4"},
      {{HKEY_CLASSES_ROOT, u"\\.a3"}, u"a3file"},
      {{HKEY_CLASSES_ROOT, u"\\a3file\\DefaultIcon"}, u"\"C:\\Program Files\\A3\\a3.exe\",0"},
      {{HKEY_CLASSES_ROOT, u"\\.a4"}, u""},  // no class: the type names its own DefaultIcon
      {{HKEY_CLASSES_ROOT, u"\\.a4\\DefaultIcon"}, u"\"C:\\a4.ico\""},
      {{HKEY_LOCAL_MACHINE, u"\\SOFTWARE\\Classes\\.a5"}, u"a5file"},
      {{HKEY_LOCAL_MACHINE, u"\\SOFTWARE\\Classes\\a5file\\DefaultIcon"}, u"a5.dll"},
      {{HKEY_CLASSES_ROOT, u"\\.a7"}, u"a7file"},
      {{HKEY_CLASSES_ROOT, u"\\a7file\\DefaultIcon"}, u"x"},
  };
  // A bare file name gets the system32 folder in front, a full path stays, quotes are dropped and
  // an index is kept. ".A2" finds the key "\.a2" only because the type is lowercased before the
  // lookup.
  struct {
    const char16_t* Type;
    std::u16string Location;
  } Cases[] = {
      {u".a1", Images},
      {u".A2", u"%SystemRoot%\\system32\\shell32.dll,4"},
      {u".a3", u"C:\\Program Files\\A3\\a3.exe,0"},
      {u".a4", u"C:\\a4.ico"},
      {u".a5", u"%SystemRoot%\\system32\\a5.dll"},
      {u".a7", u"x"},  // one character: returned as it is
      {u".none", u""},
  };
  for (const auto& C : Cases) EXPECT_EQ(GetFileTypeIconLocation(C.Type), C.Location) << ToUtf8(C.Type);

  // Found locations are remembered by type, letter case aside; the others are asked again.
  Keys.Opened.clear();
  for (const char16_t* Type : {u".A1", u".a2", u".a3", u".a4", u".A5"})
    EXPECT_FALSE(GetFileTypeIconLocation(Type).empty());
  // Five answers without one opened key: all came from memory.
  EXPECT_TRUE(Keys.Opened.empty());
  EXPECT_EQ(GetFileTypeIconLocation(u".a7"), u"x");
  // Exactly two keys, type and class: once HKEY_CLASSES_ROOT has answered, the other root is not
  // asked.
  EXPECT_EQ(Keys.Opened, (std::vector<std::u16string>{u"\\.a7", u"\\a7file\\DefaultIcon"}));
}

TEST_F(IconLocations, WithoutARegistryFileTypesHaveNoIcon) {
  // A null factory means that there is no registry; the lookup has to check for it before the
  // call. TearDown puts the saved one back.
  RegistryFactory = nullptr;
  EXPECT_EQ(GetFileTypeIconLocation(u".mp3"), u"");
}

TRef<TIniFile> IniOf(const std::string& Text) {
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  // Dir ends with this function, so the returned Ini has to hold its contents in memory.
  TTempDir Dir;
  EXPECT_TRUE(Ini->LoadFromFile(FromUtf8(Dir.Write("desktop.ini", Text))));
  return Ini;
}

TEST_F(IconLocations, DesktopIniGivesTheFolderIconAndName) {
  // The only class registered: {1234} resolves to an icon, {9999} does not.
  Keys.Values = {{{HKEY_CLASSES_ROOT, u"\\CLSID\\{1234}\\DefaultIcon"}, u"%SystemRoot%\\system32\\x.dll,-7"}};
  // IconResource wins over IconFile, and IconFile takes the IconIndex behind a comma, if there is
  // one. An index without a file is ignored and the CLSID is looked up instead. A name that starts
  // with "@" refers to a string resource and gives no text.
  struct {
    const char* Text;
    std::u16string Icon;
    std::u16string Name;
  } Cases[] = {
      {"[.ShellClassInfo]\r\nIconResource=C:\\r.dll,-5\r\nIconFile=f.ico\r\nIconIndex=2\r\n", u"C:\\r.dll,-5", u""},
      {"[.ShellClassInfo]\r\nIconFile=C:\\f.ico\r\nIconIndex=2\r\n", u"C:\\f.ico,2", u""},
      {"[.ShellClassInfo]\r\nIconFile=C:\\f.ico\r\n", u"C:\\f.ico", u""},
      {"[.ShellClassInfo]\r\nIconIndex=2\r\nCLSID={1234}\r\n", u"%SystemRoot%\\system32\\x.dll,-7", u""},
      {"[.ShellClassInfo]\r\nCLSID={9999}\r\n", u"", u""},
      {"[Other]\r\nIconFile=C:\\f.ico\r\n", u"", u""},
      {"[.ShellClassInfo]\r\nLocalizedResourceName=Holiday 2019\r\n", u"", u"Holiday 2019"},
      {"[.ShellClassInfo]\r\nLocalizedResourceName=@shell32.dll,5\r\n", u"", u""},
      {"[.ShellClassInfo]\r\nLocalizedResourceName=@%SystemRoot%\\system32\\shell32.dll,-21770\r\n", u"", u""},
  };
  for (const auto& C : Cases) {
    TRef<TIniFile> Ini = IniOf(C.Text);
    EXPECT_EQ(GetDesktopIniIcon(Ini.Get()), C.Icon) << C.Text;
    EXPECT_EQ(GetDesktopIniLocalizedName(Ini.Get()), C.Name) << C.Text;
  }
  // GetFolderIcon gives null for a folder without customisation, so both functions have to accept
  // null.
  EXPECT_EQ(GetDesktopIniIcon(nullptr), u"");
  EXPECT_EQ(GetDesktopIniLocalizedName(nullptr), u"");
}

TEST_F(IconLocations, OnlyReadOnlyFoldersAreCustomised) {
  TTempDir Dir;
  const std::string Ini = "[.ShellClassInfo]\r\nIconFile=C:\\f.ico\r\n";
  // Custom is read-only and has the file, Plain has the file but not the attribute, and Bare has
  // the attribute but no file. Only both together count.
  const std::u16string Custom = FromUtf8(Dir.Path() + "/custom");
  const std::u16string Plain = FromUtf8(Dir.Path() + "/plain");
  const std::u16string Bare = FromUtf8(Dir.Path() + "/bare");
  for (const std::u16string& F : {Custom, Plain, Bare}) ASSERT_TRUE(FileAPI()->CreateDirectory(F));
  // Written in other letter case on purpose: the file must be found even where file names are
  // case-sensitive.
  Dir.Write("custom/Desktop.INI", Ini);
  Dir.Write("plain/desktop.ini", Ini);
  for (const std::u16string& F : {Custom, Bare}) ASSERT_TRUE(FileAPI()->SetFileAttributes(F, FILE_ATTRIBUTE_READONLY));

  TRef<TIniFile> Found = GetFolderIcon(Custom);
  ASSERT_TRUE(Found);
  EXPECT_EQ(GetDesktopIniIcon(Found.Get()), u"C:\\f.ico");
  EXPECT_FALSE(GetFolderIcon(Plain));
  EXPECT_FALSE(GetFolderIcon(Bare));
  // The path of the file itself is not a folder and gives null, like a path that does not exist.
  EXPECT_FALSE(GetFolderIcon(FromUtf8(Dir.Path() + "/custom/Desktop.INI")));
  EXPECT_FALSE(GetFolderIcon(FromUtf8(Dir.Path() + "/missing")));
  EXPECT_EQ(SystemDriveLetter(), u'C');

  // Clears the attribute before Dir is destroyed, since Windows refuses to remove a read-only
  // folder.
  for (const std::u16string& F : {Custom, Bare}) FileAPI()->SetFileAttributes(F, 0);
}

}  // namespace
