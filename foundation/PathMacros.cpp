/*
 * Finds percent-sign tokens in a text and replaces them with values from built-in functions, the
 * registered table or the environment, in that order of precedence. Path normalisation builds on
 * this expansion, and registration with a folder check in turn builds on normalisation. The table
 * is shared and has no lock, so registration must finish before other threads read it.
 */
#include "foundation/PathMacros.h"

#include <utility>
#include <vector>

#include "foundation/CaseFolding.h"
#include "foundation/FileUtils.h"
#include "foundation/PathText.h"
#include "foundation/SystemFolders.h"

namespace {

using TMacroTable = std::vector<std::pair<std::u16string, std::u16string>>;
// Registered at start-up, read afterwards. Never destroyed.
TMacroTable& Macros() {
  static TMacroTable* T = new TMacroTable;
  return *T;
}

struct TBuiltInMacro {
  const char16_t* Name;  // folded
  std::u16string (*Value)();
};

// Names must be in folded form, because only the looked-up name is folded before the comparison.
// The functions run at every lookup, so values are not cached.
const TBuiltInMacro BuiltInMacros[] = {
    {u"%temp%", [] { return GetTempFolder(false); }},
    {u"%targetos%", [] { return std::u16string(u"Win64"); }},
    {u"%appname%", [] { return ChangeExt(ExtractName(ExeName()), u""); }},
    {u"%apppath%", [] { return ExtractParentPath(ExeName(), false); }},
    {u"%exename%", [] { return ExeName(); }},
    {u"%appdata%", [] { return GetAppDataFolder(2, false); }},
    {u"%localappdata%", [] { return GetAppDataFolder(1, false); }},
    {u"%programdata%", [] { return GetAppDataFolder(0, false); }},
};

}  // namespace

bool FindPathMacro(const std::u16string& Text, int32_t& Pos, std::u16string& Token, bool Folded, bool Search) {
  const int32_t PastEnd = static_cast<int32_t>(Text.size()) + 1;
  size_t Open;
  if (Search) {
    if (Pos < 2) Pos = 1;
    Open = Pos > PastEnd ? std::u16string::npos : Text.find(u'%', static_cast<size_t>(Pos - 1));
  } else {
    // A position after the first character finds nothing, which ends the caller's loop after one
    // token.
    Open = Pos <= 1 && !Text.empty() && Text[0] == u'%' ? 0 : std::u16string::npos;
  }
  const size_t Close = Open == std::u16string::npos ? Open : Text.find(u'%', Open + 1);
  if (Close == std::u16string::npos) {
    Pos = PastEnd;
    return false;
  }
  Token = Text.substr(Open, Close - Open + 1);
  if (Folded) Token = FoldCase(Token);
  // Close is 0-based and Pos is 1-based, hence + 2: in "a%X%b" Close is 3 and Pos becomes 5, the
  // "b".
  Pos = static_cast<int32_t>(Close) + 2;
  return true;
}

bool ExpandPathMacros(std::u16string& Text, bool OnlyAtStart) {
  bool Changed = false;
  int32_t Pos = 1;
  std::u16string Token;
  while (FindPathMacro(Text, Pos, Token, false, !OnlyAtStart)) {
    const std::u16string Value = GetPathMacroValue(Token, false);
    // A token without a value stays in the text, and the search goes on after its closing percent
    // sign.
    if (Value.empty()) continue;
    const size_t Start = static_cast<size_t>(Pos - 1) - Token.size();
    Text.replace(Start, Token.size(), Value);
    // Continues behind the inserted value, so a macro whose value contains its own name cannot
    // loop. With "foo" for "%X%" in "a%X%b", Start is 1 and Pos becomes 5, again the "b".
    Pos = static_cast<int32_t>(Start + Value.size()) + 1;
    Changed = true;
  }
  return Changed;
}

std::u16string GetPathMacroValue(const std::u16string& Name, bool TrailingBackslash) {
  // A lone "%" would count as both opening and closing, so it is refused here.
  if (Name.empty() || Name == u"%") return {};
  const bool Opens = Name.front() == u'%', Closes = Name.back() == u'%';
  // Recurses only once, since the wrapped name has both signs.
  if (!Opens && !Closes) return GetPathMacroValue(u"%" + Name + u"%", TrailingBackslash);
  std::u16string Value;
  bool Found = false;
  if (Opens && Closes) {
    const std::u16string Folded = FoldCase(Name);
    for (const TBuiltInMacro& M : BuiltInMacros) {
      if (Folded == M.Name) {
        Value = M.Value();
        Found = true;
        break;
      }
    }
  }
  // A built-in or registered macro counts as found even when its value is empty, and then hides an
  // environment variable of that name.
  if (!Found && !GetRegisteredMacro(Name, Value)) Value = GetEnvVar(Name);
  SetTrailingBackslash(Value, TrailingBackslash);
  return Value;
}

int32_t FindRegisteredMacro(const std::u16string& Name, bool Create) {
  std::u16string Key = Name;
  if (Key.empty() || Key.front() != u'%') Key.insert(Key.begin(), u'%');
  // The size test gives a lone "%" its second sign, so an empty name and "%" share the key "%%".
  if (Key.size() < 2 || Key.back() != u'%') Key += u'%';
  TMacroTable& T = Macros();
  for (size_t I = 0; I < T.size(); ++I)
    if (SameTextFolded(T[I].first, Key)) return static_cast<int32_t>(I);
  if (!Create) return -1;
  // Entries are only appended, so an index once returned stays valid.
  T.emplace_back(Key, std::u16string());
  return static_cast<int32_t>(T.size() - 1);
}

bool GetRegisteredMacro(const std::u16string& Name, std::u16string& Value) {
  const int32_t I = FindRegisteredMacro(Name, false);
  if (I < 0) return false;
  Value = Macros()[static_cast<size_t>(I)].second;
  return true;
}

bool RegisterPathMacro(const std::u16string& Name, const std::u16string& Value, bool CheckFolder) {
  if (Name.empty()) return false;
  std::u16string V = Value;
  if (CheckFolder) {
    // Macros in Value are expanded now, so later changes to them do not affect the stored folder.
    V = RemoveTrailingBackslash(NormalizePathTo(Value));
    if (!DirExists(V)) return false;
  }
  Macros()[static_cast<size_t>(FindRegisteredMacro(Name, true))].second = V;
  return true;
}

void NormalizePath(std::u16string& P) {
  P = SlashPath(P);
  // Must come before the path is made absolute: a leading "%TEMP%" would otherwise be taken for a
  // relative folder name.
  ExpandPathMacros(P, false);
  P = ExpandRelativePath(ExeDir(), P);
}

std::u16string NormalizePathTo(const std::u16string& P) {
  std::u16string R = P;
  NormalizePath(R);
  return R;
}

std::u16string ExpandAppRelativePath(const std::u16string& P) { return ExpandRelativePath(ExeDir(), P); }

// Returned unexpanded; the macro gets its value when the caller normalises the path.
std::u16string MainDevFolder() { return u"%XQROOT%/VykX/Main/"; }

void RegisterBuiltInPathMacros() { RegisterPathMacro(u"%LIBPATH%", u"%XQROOT%/VykX/Common", true); }
