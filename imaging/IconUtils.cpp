/*
 * Holds the current icon service and the helpers that get images from it. MakeIconImage asks
 * GetIconUtils for the service, which is created on demand, and its LoadIcon finds a named group
 * in the icons container and picks the entry for the size. CurrentLock guards which service is
 * installed, while each TDefIconUtils guards its own container with FLock. LoadIconFromLocation
 * takes a separate path through SplitIconLocation and LoadShellIcon, without the service.
 */
#include "imaging/IconUtils.h"

#include <utility>

#include "foundation/Assert.h"
#include "foundation/FileUtils.h"
#include "foundation/PathMacros.h"
#include "foundation/PathText.h"
#include "foundation/StringUtils.h"
#include "imaging/FrameworkServices.h"
#include "imaging/loaders/ResIconGroup.h"

namespace {

// The icon names of the stock kinds, by kind.
constexpr const char16_t* StockIconNames[] = {u"",     u"dlg_error", u"dlg_warning", u"dlg_question", u"dlg_information",
                                              u"file", u"folder"};

std::mutex CurrentLock;
TRef<TIconUtils> Current;

// The container at Name opened through the ReadFile hook, or nil.
TRef<TXqResSource> OpenIcons(const std::u16string& Name) {
  TRef<TStream> Stream = ReadFile(Name);
  if (!Stream) return nullptr;
  TRef<TXqResSource> Source = MakeRef<TXqResSource>(Name);
  if (!Source->Open(Stream.Detach(), true)) return nullptr;
  return Source;
}

}  // namespace

int32_t DefaultIconSize = 32;
std::u16string IconsFileName = u"..\\Common\\Resources\\icons.xqres";
const char16_t BuiltInIconsName[] = u"RES:icons.xqres";

std::u16string TIconUtils::StockIconLocation(uint8_t) { return {}; }

std::u16string TIconUtils::PathIconLocation(const std::u16string& Path) { return FileTypeIconLocation(Path); }

// TDefIconUtils does not override this method; the virtual call below reaches its FolderIconInfo.
bool TIconUtils::FolderIconLocation(const std::u16string& Path, std::u16string& Location) {
  std::u16string Info;
  return FolderIconInfo(Path, Location, Info);
}

bool TIconUtils::FolderIconInfo(const std::u16string&, std::u16string& Location, std::u16string& Info) {
  Location.clear();
  Info.clear();
  return false;
}

std::u16string TIconUtils::FileTypeIconLocation(const std::u16string&) { return {}; }

TRef<TImage> TIconUtils::LoadIcon(const std::u16string&, int32_t, int32_t) { return nullptr; }

// FLookedUp stays set, so Icons() gives nil from here on and does not reopen the container.
void TDefIconUtils::Dispose() {
  FIcons = nullptr;
  TIconUtils::Dispose();
}

std::u16string TDefIconUtils::StockIconLocation(uint8_t Kind) {
  // Kind indexes the name table directly, so the table needs an entry for each kind up to this
  // bound.
  VYK_ASSERT(Kind <= ditFolder, "Unknown TDlgIconType");
  return StockIconNames[Kind];
}

std::u16string TDefIconUtils::PathIconLocation(const std::u16string& Path) {
  return DirExists(Path) ? u"folder" : u"file";
}

bool TDefIconUtils::FolderIconInfo(const std::u16string& Path, std::u16string& Location, std::u16string& Info) {
  // An empty Path counts as a folder here, whereas PathIconLocation leaves that to DirExists.
  Location = Path.empty() || DirExists(Path) ? u"folder" : u"file";
  Info.clear();
  return true;
}

std::u16string TDefIconUtils::FileTypeIconLocation(const std::u16string&) { return u"file"; }

TXqResSource* TDefIconUtils::Icons() {
  if (!FLookedUp) {
    // Set before the attempts, so a failure is remembered too: later calls return nil without
    // trying again, and a changed IconsFileName no longer has an effect.
    FLookedUp = true;
    FIcons = OpenIcons(NormalizePathTo(IconsFileName));
    if (!FIcons) FIcons = OpenIcons(NormalizePathTo(ExpandRelativePath(MainDevFolder(), IconsFileName)));
    if (!FIcons) FIcons = OpenIcons(BuiltInIconsName);
  }
  return FIcons.Get();
}

TRef<TImage> TDefIconUtils::LoadIcon(const std::u16string& Location, int32_t Width, int32_t Height) {
  if (Location.empty()) return nullptr;
  // Taken before Icons(), which changes FLookedUp and FIcons without locking, and held until the
  // entry has been read from the shared container.
  std::lock_guard<std::mutex> Guard(FLock);
  TXqResSource* Source = Icons();
  if (!Source) return nullptr;
  TRef<TResIconGroup> Group = MakeRef<TResIconGroup>(Source, false);
  try {
    if (!Group->Load(Location)) return nullptr;
    return Group->BestEntry(Width, Height);
  } catch (const EStreamError&) {
    return nullptr;  // icon data cut short inside a record
  }
}

TIconUtils* GetIconUtils() {
  std::lock_guard<std::mutex> Guard(CurrentLock);
  if (!Current) Current = MakeRef<TDefIconUtils>();
  return Current.Get();
}

void SetIconUtils(TRef<TIconUtils> Utils) {
  // Declared before Guard, so it is destroyed after the lock is released. The old service can then
  // be disposed of without holding CurrentLock, which is not recursive.
  TRef<TIconUtils> Old;
  std::lock_guard<std::mutex> Guard(CurrentLock);
  Old = std::exchange(Current, std::move(Utils));
}

void MakeIconImage(TIconImageRec& Rec, const std::u16string& Location, int32_t Width, int32_t Height) {
  Rec = {};
  if (!Location.empty()) {
    int32_t W = Width, H = Height;
    // Multiplying first keeps the integer division exact for longer: 32 at 144 pixels per inch
    // gives 4608 / 96 = 48.
    if (W <= 0) W = DefaultIconSize * ScreenPixelsPerInch().X / 96;
    if (H <= 0) H = W;
    if (TIconUtils* Utils = GetIconUtils()) Rec.Image = Utils->LoadIcon(Location, W, H);
  }
  if (!Rec.Image) return;
  const TPoint Size = Rec.Image->Params().Size;
  // The layout size follows the caller's request even when the image differs: a 32 x 32 image
  // asked for with Width 20 and Height 0 is laid out 20 x 32.
  Rec.Width = Width > 0 ? Width : Size.X;
  Rec.Height = Height > 0 ? Height : Size.Y;
}

void SplitIconLocation(const std::u16string& Location, std::u16string& Path, int32_t& Index) {
  const size_t Comma = Location.rfind(u',');
  if (Comma == std::u16string::npos) {
    Path = Location;
    Index = 0;
  } else {
    Path = Location.substr(0, Comma);
    Index = StringToIntDef(std::u16string_view(Location).substr(Comma + 1), 0);
  }
  // A location such as ",5" leaves Path empty and still gives Index 5.
  if (!Path.empty()) NormalizePath(Path);
}

TRef<TImage> LoadShellIcon(const std::u16string&, int32_t, int32_t, int32_t) { return nullptr; }

TRef<TImage> LoadIconFromLocation(const std::u16string& Location, int32_t Width, int32_t Height) {
  std::u16string Path;
  int32_t Index = 0;
  SplitIconLocation(Location, Path, Index);
  return LoadShellIcon(Path, Index, Width, Height);
}
