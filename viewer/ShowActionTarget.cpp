/*
 * Turns an action's text into a file name, a start position and flags saying whether that file is
 * a show. ResolveShowAction parses the text, then looks for the name as given, beside the current
 * show and, when ExeFn is known, through ExeFolderFallback. Existence and show checks go through
 * the probe passed in, and ShowActionErrorText words a failure from the flags left in the target.
 */
#include "viewer/ShowActionTarget.h"

#include "foundation/Log.h"
#include "foundation/Ref.h"
#include "foundation/NumberText.h"
#include "foundation/PathText.h"
#include "foundation/StringList.h"
#include "show/ShowDiskPath.h"
#include "show/VykUnpack.h"
#include "viewer/CommandLine.h"
#include "viewer/ShowFileResolve.h"

namespace {

class TDiskShowFileProbe final : public TShowFileProbe {
 public:
  bool Exists(const std::u16string& Name) override { return ShowFileOnDisk(Name); }
  std::u16string Resolve(const std::u16string& Name) override { return ResolveShowFile(Name); }
  bool IsPacked(const std::u16string& Name) override {
    // Only a regular file is opened: a FIFO or device named by a show would block the read.
    const std::u16string OnDisk = ShowRegularFilePath(Name);
    std::u16string Version;
    return !OnDisk.empty() && IsPackedShow(OnDisk, Version);
  }
};

// The name the resolved show file of Name exists under.
bool ShowTargetExists(TShowFileProbe& Probe, const std::u16string& Name) {
  // ResolveShowFile hands a name back unchanged when it finds nothing, so the resolved name still
  // has to be tested.
  return !Name.empty() && Probe.Exists(Probe.Resolve(Name));
}

// The "opt_exefn" fallbacks: FileName re-based from the folder of ExeFn onto ShowFolder, then
// FileName's own name in ShowFolder; the first whose show file exists, else empty.
std::u16string ExeFolderFallback(const std::u16string& FileName, const TShowActionContext& Context,
                                 TShowFileProbe& Probe) {
  const std::u16string MadeIn = ExtractParentPath(Context.ExeFn, false);
  // With ExeFn "D:\made\main.exe" and FileName "D:\made\sub\next.vykav", "sub\next.vykav" is
  // carried over to ShowFolder; the second try below drops "sub".
  const std::u16string Rebased = ExpandRelativePath(Context.ShowFolder, RelativePath(MadeIn, FileName));
  if (ShowTargetExists(Probe, Rebased)) return Rebased;
  const std::u16string Beside = JoinPath(Context.ShowFolder, ExtractName(FileName));
  if (ShowTargetExists(Probe, Beside)) return Beside;
  return {};
}

}  // namespace

TShowFileProbe& DiskShowFileProbe() {
  static TDiskShowFileProbe Probe;
  return Probe;
}

TShowActionTarget ResolveShowAction(std::u16string_view Text, const TShowActionContext& Context,
                                    TShowFileProbe& Probe) {
  TShowActionTarget Target;
  // Tested before any parsing: 32767 characters pass, 32768 return with FileName empty and only
  // Refused set.
  if (Text.size() > MaxShowActionText) {
    GetLog()->Log(u"Open show: action text of " + IntToStr(static_cast<int64_t>(Text.size())) +
                  u" characters refused (limit " + IntToStr(static_cast<int64_t>(MaxShowActionText)) + u")");
    Target.Refused = true;
    return Target;
  }
  TRef<TStringList> Tokens = MakeRef<TStringList>();
  TRef<TCommandsStorage> Storage = MakeRef<TCommandsStorage>();
  ParseCommandLine(Text, *Tokens, *Storage);
  std::u16string FileName;
  GetCommandParam(*Storage, u"", 0, FileName);
  Target.StartValue = GetStartPosition(*Storage, Target.StartIsTime);

  // Beside the current show when the name is not found as given.
  if (!FileName.empty() && !Probe.Exists(FileName) && PathRootLength(FileName) == 0 && !Context.ShowPath.empty()) {
    // Only the exact name is tried here; a name without its extension is left to the Resolve calls
    // below.
    const std::u16string Beside = JoinPath(ExtractParentPath(Context.ShowPath, false), FileName);
    if (Probe.Exists(Beside)) FileName = Beside;
  }
  if (!FileName.empty() && !Context.ExeFn.empty() && !Probe.Exists(Probe.Resolve(FileName))) {
    const std::u16string Fallback = ExeFolderFallback(FileName, Context, Probe);
    if (!Fallback.empty()) FileName = Fallback;
  }
  Target.FileName = FileName;
  if (FileName.empty()) return Target;
  // The open project counts by its path alone; the packed test, which opens the file, runs only
  // for other names.
  Target.IsShow = (!Context.ProjectPath.empty() && SamePath(FileName, Context.ProjectPath)) ||
                  Probe.IsPacked(Probe.Resolve(FileName));
  // Asked of the unresolved name: for "next" with only "next.vykav" on disk this is false, though
  // IsShow can be true.
  Target.Exists = Probe.Exists(FileName);
  return Target;
}

std::u16string ShowActionErrorText(const TShowActionTarget& Target, std::u16string_view Text) {
  if (Target.Refused) {
    // A refused target has no FileName, so the start of the raw text is shown instead.
    return std::u16string(ShowNotFoundText) + std::u16string(Text.substr(0, ShownRefusedTextLength)) + u"...";
  }
  return std::u16string(Target.Exists ? NotAShowText : ShowNotFoundText) + Target.FileName;
}
