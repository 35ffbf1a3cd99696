#include "viewer/ShowFileResolve.h"

#include "foundation/FileUtils.h"
#include "foundation/PathLookup.h"
#include "foundation/PathText.h"
#include "show/FileAccessor.h"
#include "show/MappedFileSource.h"
#include "show/ShowColorManagement.h"
#include "show/ShowLocator.h"
#include "viewer/WordLists.h"

namespace {

// The file of the packed show the loader holds open; empty when it holds none.
std::u16string HeldPackedShowFile() {
  TRef<TVykShowLocator> Show = CurrentShow();
  if (!Show || !Show->Accessor()) return {};
  auto* Packed = dynamic_cast<TPackedFileSource*>(Show->Accessor()->Source());
  if (!Packed || !Packed->Unpack()) return {};
  return Packed->Unpack()->FileName();
}

// Path as it is on disk, each part matched without regard to letter case; empty when missing.
std::u16string OnDiskNoCase(const std::u16string& Path) { return ResolvePathNoCase(u"", SlashPath(Path)); }

// Path itself when its extension is Ext, else Path with its extension replaced by Ext.
std::u16string WithExtension(std::u16string_view Path, std::u16string_view Ext) {
  if (HasExtIn(Path, {std::u16string(Ext)})) return std::u16string(Path);
  return ChangeExt(Path, Ext);
}

}  // namespace

std::u16string ResolveShowFile(std::u16string_view Path) {
  const std::u16string Held = HeldPackedShowFile();
  if (!Held.empty() && SamePath(Path, Held)) return std::u16string(Path);
  for (std::u16string_view Ext : {u"vykav", u"vkshow", u"exe"}) {
    const std::u16string Found = OnDiskNoCase(WithExtension(Path, Ext));
    if (!Found.empty() && FileExists(Found)) return Found;
  }
  const std::u16string Bundle = OnDiskNoCase(WithExtension(Path, u"app"));
  if (!Bundle.empty() && DirExists(Bundle)) {
    const std::u16string Data = ResolvePathNoCase(Bundle, u"Contents/Resources/slideshow.dat");
    if (!Data.empty() && FileExists(Data)) return Data;
  }
  return std::u16string(Path);
}
