/*
 * Finds shared, per-user and temporary folders from environment variables, with fixed fallbacks.
 * The application-data kinds accept absolute values alone, while the temporary folder is tested
 * for existence instead. Candidates are tried in order, and the one chosen passes through
 * WithTrailing on its way out.
 */
#include "foundation/SystemFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "foundation/FileUtils.h"
#include "foundation/NativePath.h"
#include "foundation/PathText.h"

namespace {

std::u16string Env(const char* Name) {
  const char* V = std::getenv(Name);
  // Callers test for empty text, so an unset variable needs no case of its own.
  return V ? PathFromNative(V) : std::u16string();
}

bool IsAbsolute(const std::u16string& P) { return !P.empty() && P[0] == u'/'; }

std::u16string HomeFolder() {
  std::u16string Home = Env("HOME");
  if (IsAbsolute(Home)) return Home;
  std::vector<char> Buf(16384);
  passwd Pw;
  passwd* Found = nullptr;
  // getpwuid_r returns 0 even when there is no entry, so Found is checked too. The strings of Pw
  // lie in Buf, so pw_dir is converted before Buf goes.
  if (::getpwuid_r(::getuid(), &Pw, Buf.data(), Buf.size(), &Found) == 0 && Found && Found->pw_dir)
    return PathFromNative(Found->pw_dir);
  return {};
}

// $Variable when it is absolute, else Fallback below the home folder.
std::u16string XdgHome(const char* Variable, const char16_t* Fallback) {
  const std::u16string V = Env(Variable);
  if (IsAbsolute(V)) return V;
  const std::u16string Home = HomeFolder();
  // Without a home folder the result stays empty rather than becoming a path built on nothing.
  return Home.empty() ? Home : JoinPath(Home, Fallback);
}

std::u16string FirstDataDir() {
  const std::u16string Dirs = Env("XDG_DATA_DIRS");
  size_t Start = 0;
  // For "data:/opt/share" the first pass cuts "data", which is not absolute, and Start 5 then
  // gives "/opt/share". An empty list makes one pass and falls through.
  while (Start <= Dirs.size()) {
    size_t End = Dirs.find(u':', Start);
    if (End == std::u16string::npos) End = Dirs.size();
    const std::u16string D = Dirs.substr(Start, End - Start);
    if (IsAbsolute(D)) return D;
    Start = End + 1;
  }
  return u"/usr/local/share";
}

std::u16string WithTrailing(std::u16string P, bool TrailingBackslash) {
  SetTrailingBackslash(P, TrailingBackslash);
  return P;
}

}  // namespace

std::u16string GetAppDataFolder(int Kind, bool TrailingBackslash) {
  switch (Kind) {
    case 0: return WithTrailing(FirstDataDir(), TrailingBackslash);
    case 1: return WithTrailing(XdgHome("XDG_DATA_HOME", u".local/share"), TrailingBackslash);
    case 2: return WithTrailing(XdgHome("XDG_CONFIG_HOME", u".config"), TrailingBackslash);
    default: return {};
  }
}

std::u16string GetTempFolder(bool TrailingBackslash) {
  for (const char* Name : {"TMPDIR", "TEMP", "TMP"}) {
    const std::u16string V = Env(Name);
    if (!V.empty() && DirExists(V)) return WithTrailing(V, TrailingBackslash);
  }
  if (DirExists(u"/tmp")) return WithTrailing(u"/tmp", TrailingBackslash);
  const std::u16string Own = JoinPath(ExeDir(), u"TEMP");
  if (ForceDirs(Own)) return WithTrailing(Own, TrailingBackslash);
  return WithTrailing(ExeDir(), TrailingBackslash);
}
