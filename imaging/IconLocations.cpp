/*
 * Finds icon locations as text, from a folder's desktop.ini or from registry default values, and
 * loads no images. For folders, GetFolderIcon gives the parsed file, which can go to
 * GetDesktopIniIcon and GetDesktopIniLocalizedName; both accept its nil result. For file types, a
 * cache shared between threads is searched before the registry. A missing registry or key reads as
 * an empty text, which the type lookup takes as the signal to try its next source.
 */
#include "imaging/IconLocations.h"

#include <mutex>
#include <unordered_map>

#include "foundation/CaseFolding.h"
#include "foundation/FileAPI.h"
#include "foundation/FolderList.h"
#include "foundation/PathLookup.h"
#include "imaging/FrameworkServices.h"

namespace {

// Windows marks customised folders read-only or system; only the first exists here.
constexpr uint32_t FileAttributeSystem = 4;
constexpr char16_t ShellClassInfo[] = u".ShellClassInfo";

// The default value of the key Path under Root; empty when there is no registry or the key
// cannot be opened.
std::u16string ReadDefaultValue(TRegistryRoot Root, const std::u16string& Path) {
  TRef<TRegistry> Registry = NewRegistry();
  if (!Registry || !Registry->OpenKey(Root, Path, 0)) return {};
  std::u16string Value = Registry->ReadStringDef(u"", u"");
  Registry->CloseKey();
  return Value;
}

// The DefaultIcon location of the folded type Key under Root with Prefix.
std::u16string LookUpTypeIcon(TRegistryRoot Root, const std::u16string& Prefix, const std::u16string& Key) {
  // A type whose default value names a class takes that class's icon: ".mp3" with the value
  // "mp3file" leads to "mp3file\DefaultIcon". Without a class, ".mp3\DefaultIcon" is read instead.
  std::u16string Class = ReadDefaultValue(Root, Prefix + Key);
  if (Class.empty()) Class = Key;
  return ReadDefaultValue(Root, Prefix + Class + u"\\DefaultIcon");
}

// The location with its path unquoted and, when it names no folder, placed in the system folder.
std::u16string QualifyIconPath(const std::u16string& Location) {
  // The last comma starts the index, so "shell32.dll,4" becomes
  // "%SystemRoot%\system32\shell32.dll,4". Without a comma, substr takes the whole text and Rest
  // stays empty.
  const size_t Comma = Location.rfind(u',');
  std::u16string Path = Location.substr(0, Comma);
  const std::u16string Rest = Comma == std::u16string::npos ? std::u16string() : Location.substr(Comma);
  // The length check keeps a lone quote from counting as both the opening and the closing one.
  if (Path.size() >= 2 && Path.front() == u'"' && Path.back() == u'"') Path = Path.substr(1, Path.size() - 2);
  if (Path.find(u'\\') == std::u16string::npos) Path = u"%SystemRoot%\\system32\\" + Path;
  return Path + Rest;
}

struct TTypeIconCache {
  std::mutex Lock;
  std::unordered_map<std::u16string, std::u16string> Locations;  // by folded type
};

TTypeIconCache& TypeIconCache() {
  static TTypeIconCache Cache;
  return Cache;
}

}  // namespace

char16_t SystemDriveLetter() { return u'C'; }

TRef<TIniFile> GetFolderIcon(const std::u16string& Path) {
  uint16_t Attributes = 0;
  if (!GetPathAttributes(Path, Attributes) || !(Attributes & FILE_ATTRIBUTE_DIRECTORY) ||
      !(Attributes & (FILE_ATTRIBUTE_READONLY | FileAttributeSystem)))
    return nullptr;
  const std::u16string IniPath = ResolvePathNoCase(Path, u"desktop.ini");
  if (IniPath.empty()) return nullptr;
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  if (!Ini->LoadFromFile(IniPath)) return nullptr;
  return Ini;
}

std::u16string GetDesktopIniIcon(const TIniFile* Ini) {
  if (!Ini) return {};
  std::u16string Location = Ini->ReadString(ShellClassInfo, u"IconResource", u"");
  if (!Location.empty()) return Location;
  Location = Ini->ReadString(ShellClassInfo, u"IconFile", u"");
  if (!Location.empty()) {
    // "a.dll" with index "2" gives "a.dll,2", the same form IconResource has.
    const std::u16string Index = Ini->ReadString(ShellClassInfo, u"IconIndex", u"");
    return Index.empty() ? Location : Location + u"," + Index;
  }
  const std::u16string Clsid = Ini->ReadString(ShellClassInfo, u"CLSID", u"");
  if (Clsid.empty()) return {};
  return ReadDefaultValue(HKEY_CLASSES_ROOT, u"\\CLSID\\" + Clsid + u"\\DefaultIcon");
}

std::u16string GetDesktopIniLocalizedName(const TIniFile* Ini) {
  if (!Ini) return {};
  std::u16string Name = Ini->ReadString(ShellClassInfo, u"LocalizedResourceName", u"");
  if (!Name.empty() && Name[0] == u'@') return {};
  return Name;
}

std::u16string GetFileTypeIconLocation(const std::u16string& Text) {
  const std::u16string Key = FoldCase(Text);
  TTypeIconCache& Cache = TypeIconCache();
  {
    // Held only for the search. The registry is read without the lock, so two threads may look up
    // the same type at once.
    std::lock_guard<std::mutex> Guard(Cache.Lock);
    if (auto It = Cache.Locations.find(Key); It != Cache.Locations.end()) return It->second;
  }
  std::u16string Location = LookUpTypeIcon(HKEY_CLASSES_ROOT, u"\\", Key);
  if (Location.empty()) Location = LookUpTypeIcon(HKEY_LOCAL_MACHINE, u"\\SOFTWARE\\Classes\\", Key);
  // Returned before the cache is filled, so a type without an icon is looked up again on each
  // call.
  if (Location.size() <= 1) return Location;
  Location = QualifyIconPath(Location);
  std::lock_guard<std::mutex> Guard(Cache.Lock);
  // If another thread stored this type meanwhile, emplace leaves that entry in place.
  Cache.Locations.emplace(Key, Location);
  return Location;
}
