#pragma once
// Opening a show: a packed show (a file of its own or appended to the player) or a folder
// show (a project file whose media stay in their folders). Either way the result is a
// TVykShowLocator: the show's file accessor, its parsed project, the version keys and, built
// on first use, the show source.
//
// Reading the project tree changes it (items and lookup tables are made on first use), and
// one show is read by several threads (the slide loader, the GUI thread, the music threads).
// The project therefore has one lock, ProjectLock(), which the show source shares: every
// reader of the tree after the show is opened (the show source's own routines, the slide
// objects, the music model, the viewer) holds it around each use.
#include <cstdint>
#include <mutex>
#include <string>

#include "foundation/IniFile.h"
#include "foundation/Locks.h"
#include "foundation/Ref.h"
#include "show/FileAccessor.h"
#include "show/VykSource.h"

// The failure texts of an opening.
inline constexpr std::u16string_view ShowOpenErrorText = u"Executable SlideShow Open Error";
inline constexpr std::u16string_view ProjectLoadErrorText = u"Can`t Load .vyk File";
// The name of the project inside a packed show.
inline constexpr std::u16string_view PackedProjectName = u"Project.vyk";
// The largest project file read; a larger one is refused (logged).
inline constexpr int64_t MaxProjectFileSize = int64_t{256} << 20;

// An opened show.
class TVykShowLocator : public TRefObject {
 public:
  // Accessor is required (assertion). With OwnsAccessor the locator takes over the caller's
  // reference. Reads the project ProjectName through the accessor, its version keys, and
  // loads "FileMap" and "RotationState" into a mapped file source.
  TVykShowLocator(TFileAccessor* Accessor, bool OwnsAccessor, const std::u16string& ProjectName);
  void Dispose() override;

  // The show source over the accessor and the project, made on the first call; it shares
  // ProjectLock().
  TVykSource* GetSource();
  // The lock of the project tree (recursive): held around every read or change of Project()
  // once the show is opened, by every thread.
  TCriticalSection& ProjectLock() const { return *FProjectLock; }

  TFileAccessor* Accessor() const { return FAccessor.Get(); }
  // Nil when the project could not be read.
  TIniFile* Project() const { return FProject.Get(); }
  // The project was there to read (whether or not its text could be read).
  bool ProjectFound() const { return FProjectFound; }
  const std::u16string& ProjectName() const { return FProjectName; }
  // "Main" / "VykVersion" (empty when absent) and "minorversion" (-1 when absent).
  const std::u16string& Version() const { return FVersion; }
  int32_t MinorVersion() const { return FMinorVersion; }
  // The show came from a packed container.
  bool Packed() const { return FPacked; }
  void SetPacked(bool Value) { FPacked = Value; }

 private:
  TRef<TFileAccessor> FAccessor;
  TRef<TIniFile> FProject;
  TRef<TCriticalSection> FProjectLock = MakeRef<TCriticalSection>();
  std::u16string FProjectName;
  std::mutex FSourceLock;
  TRef<TVykSource> FSource;
  std::u16string FVersion;
  int32_t FMinorVersion = -1;
  bool FProjectFound = false;
  bool FPacked = false;
};

// A packed show by path, with colour management applied. The executable name an opened folder
// show declared reopens that show's project (ErrorText untouched). Nil with ErrorText = the
// container's text, ShowOpenErrorText when it holds no "Project.vyk", or empty when its
// project cannot be read or the show is damaged (see TVykSource::DamageText; logged).
TRef<TVykShowLocator> OpenShow(const std::u16string& FileName, std::u16string& ErrorText);
// The accessor of a packed show (its base folder not set); nil with the container's error text
// (possibly empty, or the message of an error raised while its directory was read).
TRef<TFileAccessor> OpenPackedShow(const std::u16string& FileName, std::u16string& ErrorText);
// A folder show by its project file, with colour management applied: the base folder from
// "opt_exefn" (the project's own folder when that folder is not here), the path modifiers and
// the store chain from "PathModifiers". Nil when the project cannot be read or the show is
// damaged (logged).
TRef<TVykShowLocator> OpenProject(const std::u16string& ProjectFileName);
// A new accessor over a new mapped file source.
TRef<TFileAccessor> CreateMappedFileAccessor();
// The project Name read through Accessor; nil when it cannot be opened or read, or when it
// holds more than Limit bytes (logged; a packed show's deflated project is refused as soon as
// its inflated text passes Limit), or when its text does not load (logged). Found, when given,
// tells whether the project opened at all.
TRef<TIniFile> LoadProjectIni(TFileAccessor* Accessor, const std::u16string& Name,
                              int64_t Limit = MaxProjectFileSize, bool* Found = nullptr);

// The executable name and the project path of the folder show the viewer opened last (both
// empty at start).
std::u16string FolderShowExeName();
std::u16string FolderShowProject();
void SetFolderShow(const std::u16string& ExeName, const std::u16string& Project);
