#include "show/ShowLocator.h"

#include <algorithm>

#include "foundation/Assert.h"
#include "foundation/CaseMapping.h"
#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "foundation/PathText.h"
#include "show/MappedFileSource.h"
#include "show/ShowColorManagement.h"
#include "show/ShowDiskPath.h"
#include "show/ShowPaths.h"
#include "show/StoreChain.h"
#include "show/VykUnpack.h"

namespace {
namespace showlocator_impl {

std::mutex FolderShowLock;
std::u16string FolderExeName;
std::u16string FolderProject;

// The folder of Path with a trailing "/" (empty when Path names no folder).
std::u16string FolderOf(const std::u16string& Path) { return ExtractParentPath(Path, true); }

// Reads "PathModifiers" into the process-wide list and the store chain.
void ApplyPathModifiers(TIniFile* Project) {
  const TIniSection* Section = Project->FindSection(u"PathModifiers");
  std::vector<std::u16string> Stores;
  if (Section) {
    TPathModifiersList List;
    // Every entry is made of items of the section, so more entries than items are empty ones.
    const int32_t Count = std::min(TIniItem::GetInt(TIniList::FindItem(Section, u"Count"), 0), Section->Count());
    for (int32_t I = 0; I < Count; ++I) {
      const std::u16string N = IntToStr(I);
      List.Add(TIniList::ReadItemString(Section, u"Env" + N, u""), TIniList::ReadItemString(Section, u"Path" + N, u""),
               TIniList::ReadItemString(Section, u"Def" + N, u"0") == u"1");
    }
    SetPathModifiers(List);
    const std::u16string StorePaths = TIniList::ReadItemString(Section, u"storepaths", u"");
    size_t From = 0;
    while (!StorePaths.empty()) {
      const size_t Bar = StorePaths.find(u'|', From);
      Stores.push_back(StorePaths.substr(From, Bar == std::u16string::npos ? std::u16string::npos : Bar - From));
      if (Bar == std::u16string::npos) break;
      From = Bar + 1;
    }
  }
  BuildStoreChain(Stores, 1);
}

// A show whose slide times or sections do not fit together is damaged: refused with the
// reason in the log (the source is built here, once, as the opener would build it next).
bool ShowLocatorDamaged(TVykShowLocator* Locator, const std::u16string& Name) {
  const std::u16string& Damage = Locator->GetSource()->DamageText();
  if (Damage.empty()) return false;
  GetLog()->Log(u"Show \"" + Name + u"\" refused as damaged: " + Damage);
  return true;
}

}  // namespace showlocator_impl
}  // namespace

// ---------------------------------------------------------------------------------------
// TVykShowLocator

TVykShowLocator::TVykShowLocator(TFileAccessor* Accessor, bool OwnsAccessor, const std::u16string& ProjectName)
    : FProjectName(ProjectName) {
  VYK_ASSERT(Accessor != nullptr, "TVykShowLocator.Create: no accessor");
  FAccessor = OwnsAccessor ? TRef<TFileAccessor>(Accessor) : ShareRef(Accessor);
  FProject = LoadProjectIni(Accessor, ProjectName, MaxProjectFileSize, &FProjectFound);
  FVersion = FProject ? FProject->ReadString(u"Main", u"VykVersion", u"") : u"";
  FMinorVersion = FProject ? FProject->ReadInteger(u"Main", u"minorversion", -1) : -1;
  if (FProject) {
    if (auto* Mapped = dynamic_cast<TMappedFileSource*>(Accessor->Source())) {
      Mapped->LoadFileMap(FProject->FindSection(u"FileMap"));
      Mapped->LoadRotationState(FProject->FindSection(u"RotationState"));
    }
  }
}

void TVykShowLocator::Dispose() {
  FSource = nullptr;
  FProject = nullptr;
  FAccessor = nullptr;
  TRefObject::Dispose();
}

TVykSource* TVykShowLocator::GetSource() {
  std::lock_guard<std::mutex> Hold(FSourceLock);
  if (!FSource && FProject) FSource = MakeRef<TVykSource>(FAccessor.Get(), FProject.Get(), false, FProjectLock.Get());
  return FSource.Get();
}

// ---------------------------------------------------------------------------------------
// Opening

std::u16string FolderShowExeName() {
  std::lock_guard<std::mutex> Hold(showlocator_impl::FolderShowLock);
  return showlocator_impl::FolderExeName;
}

std::u16string FolderShowProject() {
  std::lock_guard<std::mutex> Hold(showlocator_impl::FolderShowLock);
  return showlocator_impl::FolderProject;
}

void SetFolderShow(const std::u16string& ExeName, const std::u16string& Project) {
  std::lock_guard<std::mutex> Hold(showlocator_impl::FolderShowLock);
  showlocator_impl::FolderExeName = ExeName;
  showlocator_impl::FolderProject = Project;
}

TRef<TIniFile> LoadProjectIni(TFileAccessor* Accessor, const std::u16string& Name, int64_t Limit, bool* Found) {
  if (Found) *Found = false;
  if (!Accessor) return nullptr;
  try {
    // A packed project is inflated with the project's own cap, not the larger one of media.
    auto* Packed = dynamic_cast<TPackedFileSource*>(Accessor->Source());
    TRef<TStream> Stream = Packed ? Packed->OpenEntry(Name, Limit) : Accessor->OpenStream(Name);
    if (!Stream) return nullptr;
    if (Found) *Found = true;
    const int64_t Size = Stream->GetSize();
    if (Size > Limit) {
      GetLog()->Log(u"Project \"" + Name + u"\" refused: " + IntToStr(Size) + u" bytes is more than " +
                    IntToStr(Limit));
      return nullptr;
    }
    TRef<TIniFile> Ini = MakeRef<TIniFile>();
    if (!Ini->LoadFromStream(Stream.Get())) {
      GetLog()->Log(u"Project \"" + Name + u"\" not read: its text is cut short or its objects nest too deeply");
      return nullptr;
    }
    return Ini;
  } catch (const Exception& E) {
    GetLog()->Log(u"Project \"" + Name + u"\" not read: " + E.Message());
    return nullptr;
  }
}

TRef<TFileAccessor> CreateMappedFileAccessor() {
  TRef<TMappedFileSource> Source = MakeRef<TMappedFileSource>();
  return MakeRef<TFileAccessor>(Source.Get());
}

TRef<TFileAccessor> OpenPackedShow(const std::u16string& FileName, std::u16string& ErrorText) {
  TRef<TVykUnpack> Unpack;
  try {
    Unpack = MakeRef<TVykUnpack>(FileName);
  } catch (const Exception& E) {
    GetLog()->Log(u"Show \"" + FileName + u"\" not opened: " + E.Message());
    ErrorText = E.Message();
    return nullptr;
  }
  if (!Unpack->IsOpen()) {
    ErrorText = Unpack->ErrorText();
    return nullptr;
  }
  TRef<TPackedFileSource> Source = MakeRef<TPackedFileSource>(Unpack.Get(), false);
  ErrorText.clear();
  return MakeRef<TFileAccessor>(Source.Get());
}

TRef<TVykShowLocator> OpenShow(const std::u16string& FileName, std::u16string& ErrorText) {
  const std::u16string FolderExe = FolderShowExeName();
  const std::u16string FolderProject = FolderShowProject();
  if (!FolderProject.empty() && StrLower(FileName) == StrLower(FolderExe)) return OpenProject(FolderProject);
  TRef<TFileAccessor> Accessor = OpenPackedShow(FileName, ErrorText);
  if (!Accessor) return nullptr;
  Accessor->BaseFolder = showlocator_impl::FolderOf(FileName);
  TRef<TVykShowLocator> Locator = MakeRef<TVykShowLocator>(Accessor.Get(), false, std::u16string(PackedProjectName));
  if (!Locator->Project()) {
    // A project that is there but cannot be read makes the show a damaged one; a container
    // without a project is not a show.
    ErrorText = Locator->ProjectFound() ? std::u16string() : std::u16string(ShowOpenErrorText);
    return nullptr;
  }
  Locator->SetPacked(true);
  ApplyColorManagement(Locator.Get());
  if (showlocator_impl::ShowLocatorDamaged(Locator.Get(), FileName)) {
    ErrorText.clear();
    return nullptr;
  }
  return Locator;
}

TRef<TVykShowLocator> OpenProject(const std::u16string& ProjectFileName) {
  using namespace showlocator_impl;
  TRef<TFileAccessor> Accessor = CreateMappedFileAccessor();
  TRef<TVykShowLocator> Locator = MakeRef<TVykShowLocator>(Accessor.Get(), false, ProjectFileName);
  if (!Locator->Project()) return nullptr;
  // A show made elsewhere names a folder of another machine: its media then lie beside the
  // project file.
  std::u16string Base = FolderOf(Locator->Project()->ReadString(u"Main", u"opt_exefn", u""));
  if (Base.empty() || !ShowFolderOnDisk(Base)) Base = FolderOf(ProjectFileName);
  Accessor->BaseFolder = Base;
  // Relative media names that resolve nowhere else are looked for beside the project file,
  // wherever the process was started.
  if (auto* Mapped = dynamic_cast<TMappedFileSource*>(Accessor->Source())) {
    std::u16string ProjectFolder = FolderOf(ProjectFileName);
    if (PathRootLength(ProjectFolder) == 0)
      ProjectFolder = AddTrailingBackslash(ExpandRelativePath(CurrentDir(true), ProjectFolder));
    Mapped->SetProjectFolder(ProjectFolder);
  }
  ApplyPathModifiers(Locator->Project());
  ApplyColorManagement(Locator.Get());
  if (ShowLocatorDamaged(Locator.Get(), ProjectFileName)) return nullptr;
  return Locator;
}
