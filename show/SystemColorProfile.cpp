/*
 * Supplies colour profile paths. The display's ICC profile comes from the window layer as bytes,
 * so it is written once to a temporary file and that file's path is handed out until
 * RemoveDisplayColorProfile deletes it. DisplayLock guards the remembered answer. Other profile
 * names go through ResolveProfilePath, which tries the name as given and then the colour folder
 * found from the XDG data directories.
 */
#include "show/SystemColorProfile.h"

#include <fcntl.h>
#include <cerrno>
#include <unistd.h>

#include <mutex>
#include <vector>

#include "appframe/wnd/WndAPI.h"
#include "foundation/FileUtils.h"
#include "foundation/Log.h"
#include "foundation/NativePath.h"
#include "foundation/NumberText.h"
#include "foundation/PathText.h"
#include "foundation/SystemFolders.h"

namespace {
namespace syscolor_impl {

std::mutex DisplayLock;
// Kept apart from DisplayPath because an empty path is also an answer: after a missing profile or
// a failed write, the display is not asked again until RemoveDisplayColorProfile resets this.
bool DisplayAsked = false;
std::u16string DisplayPath;

// Writes Data to a new file only this user may read, in the temporary folder; its path, or
// empty when it cannot be written.
std::u16string WritePrivateProfile(const std::vector<uint8_t>& Data) {
  const std::u16string Folder = GetTempFolder(true);
  // Only a name already taken moves on to the next number, from "-0.icc" up to "-99.icc". Any
  // other error ends the search at once.
  for (int Attempt = 0; Attempt < 100; ++Attempt) {
    const std::u16string Path = Folder + u"vyk-display-" + IntToStr(getpid()) + u"-" + IntToStr(Attempt) + u".icc";
    const std::string Native = PathToNative(Path);
    // O_EXCL makes the call fail when the name exists, even as a symbolic link, so no existing
    // file is written to. Mode 0600 applies from the moment the file is created.
    const int Fd = open(Native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (Fd < 0) {
      if (errno == EEXIST) continue;
      break;
    }
    size_t Done = 0;
    // write may take only part of the data, so the loop continues from Done. An interrupted call
    // is repeated, and any other failure leaves Done short of the size.
    while (Done < Data.size()) {
      const ssize_t N = write(Fd, Data.data() + Done, Data.size() - Done);
      if (N < 0 && errno == EINTR) continue;
      if (N <= 0) break;
      Done += static_cast<size_t>(N);
    }
    // close stands first so that the descriptor is released even after a short write. Its own
    // failure counts as well, since a write error may be reported only there.
    const bool Ok = close(Fd) == 0 && Done == Data.size();
    if (Ok) return Path;
    unlink(Native.c_str());
    break;
  }
  GetLog()->Log(u"Display colour profile: no file could be written in " + Folder);
  return {};
}

std::u16string DisplayProfilePath() {
  // Held through the query and the write, so threads asking at the same time share one file.
  std::lock_guard<std::mutex> Hold(DisplayLock);
  if (!DisplayAsked) {
    DisplayAsked = true;
    std::vector<uint8_t> Data;
    if (TWndAPI* Api = WndAPI(); Api && Api->GetDisplayICCProfile(Data) && !Data.empty())
      DisplayPath = WritePrivateProfile(Data);
  }
  return DisplayPath;
}

}  // namespace syscolor_impl
}  // namespace

std::u16string GetSystemColorProfilePath(int32_t ColorSpace) {
  if (ColorSpace != 0) return {};
  std::u16string Path = syscolor_impl::DisplayProfilePath();
  // The file may have been deleted since it was written, so its presence is checked on every call.
  if (Path.empty() || !ResolveProfilePath(Path)) return {};
  return Path;
}

void RemoveDisplayColorProfile() {
  using namespace syscolor_impl;
  std::lock_guard<std::mutex> Hold(DisplayLock);
  // A file that is already gone counts as removed. Paths handed out earlier stop being usable
  // here, and the next request writes a new file.
  if (!DisplayPath.empty() && unlink(PathToNative(DisplayPath).c_str()) != 0 && errno != ENOENT)
    GetLog()->Log(u"Display colour profile: " + DisplayPath + u" could not be removed");
  DisplayPath.clear();
  DisplayAsked = false;
}

// Path is changed only when the file is found in the colour folder. On false it keeps the caller's
// text.
bool ResolveProfilePath(std::u16string& Path) {
  if (Path.empty()) return false;
  if (FileExists(Path)) return true;
  const std::u16string Folder = GetColorDirectory();
  if (Folder.empty()) return false;
  const std::u16string Joined = JoinPath(Folder, Path);
  if (!FileExists(Joined)) return false;
  Path = Joined;
  return true;
}

std::u16string FindColorDirectory() {
  std::vector<std::u16string> Roots;
  std::u16string Home = GetEnvVar(u"XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored like an unset one. With HOME "/home/u" the root becomes
  // "/home/u/.local/share", and it is searched before the shared directories.
  if (Home.empty() || Home[0] != u'/') {
    const std::u16string User = GetEnvVar(u"HOME");
    Home = User.empty() ? u"" : JoinPath(User, u".local/share");
  }
  if (!Home.empty()) Roots.push_back(Home);
  std::u16string Dirs = GetEnvVar(u"XDG_DATA_DIRS");
  if (Dirs.empty()) Dirs = u"/usr/local/share:/usr/share";
  size_t From = 0;
  for (;;) {
    const size_t Colon = Dirs.find(u':', From);
    const std::u16string One = Dirs.substr(From, Colon == std::u16string::npos ? std::u16string::npos : Colon - From);
    // Empty and relative entries are dropped: "/a::b:/c" adds "/a" and "/c".
    if (!One.empty() && One[0] == u'/') Roots.push_back(One);
    if (Colon == std::u16string::npos) break;
    From = Colon + 1;
  }
  for (const std::u16string& Root : Roots) {
    const std::u16string Folder = JoinPath(Root, u"color/icc");
    if (DirExists(Folder)) return AddTrailingBackslash(Folder);
  }
  return {};
}

std::u16string GetColorDirectory() {
  // Searched once per process, so a colour folder or variable that changes later is not noticed.
  static const std::u16string Folder = FindColorDirectory();
  return Folder;
}
