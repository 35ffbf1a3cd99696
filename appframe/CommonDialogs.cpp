/*
 * Runs file dialogs by starting zenity and reading its answer. ExecuteChooser copies the dialog's
 * settings into a TChooserRequest, ZenityFileSelectionArgs turns that into command-line arguments,
 * and ZenityAnswerPaths turns the output back into paths. The exit status separates a choice from
 * a cancel and from a failure, and NotShown records whether the user saw the chooser at all.
 */
#include "appframe/CommonDialogs.h"

#include "appframe/Application.h"
#include "appframe/ZenityRunner.h"
#include "foundation/FileAPI.h"
#include "foundation/Log.h"
#include "foundation/NativePath.h"
#include "foundation/PathText.h"
#include "foundation/TextConv.h"

namespace {

// The blank-trimmed parts of S between the separators Sep, empty parts dropped.
std::vector<std::u16string> DialogSplitPatterns(std::u16string_view S) {
  std::vector<std::u16string> Parts;
  std::size_t Start = 0;
  // "*.a; *.b;" gives "*.a" and "*.b": the blank is trimmed and the empty part after the last
  // semicolon is dropped.
  while (Start <= S.size()) {
    std::size_t End = S.find(u';', Start);
    if (End == std::u16string_view::npos) End = S.size();
    std::u16string_view Part = S.substr(Start, End - Start);
    while (!Part.empty() && Part.front() == u' ') Part.remove_prefix(1);
    while (!Part.empty() && Part.back() == u' ') Part.remove_suffix(1);
    if (!Part.empty()) Parts.emplace_back(Part);
    Start = End + 1;
  }
  return Parts;
}

// Puts the process's current directory back when it goes.
class TDialogDirectoryKeeper {
 public:
  TDialogDirectoryKeeper() : FDir(FileAPI()->GetCurrentDirectory()) {}
  ~TDialogDirectoryKeeper() {
    // An empty FDir means there is no directory to go back to. The directory is set only when it
    // has really changed, and a failure is only logged, since a destructor has no result to
    // return.
    if (!FDir.empty() && FileAPI()->GetCurrentDirectory() != FDir && !FileAPI()->SetCurrentDirectory(FDir))
      GetLog()->Log(u"File dialog: the current directory could not be restored to " + FDir);
  }
  TDialogDirectoryKeeper(const TDialogDirectoryKeeper&) = delete;
  TDialogDirectoryKeeper& operator=(const TDialogDirectoryKeeper&) = delete;

 private:
  std::u16string FDir;
};

// The X11 window behind Owner, 0 when there is none.
uint64_t DialogOwnerXWindow(TWindowHandle Owner) {
  return Owner && WndAPI() ? WndAPI()->GetX11Window(Owner) : 0;
}

}  // namespace

std::vector<std::string> ZenityFilterArgs(const std::u16string& Filter, int32_t FilterIndex) {
  std::vector<std::u16string> Parts;
  std::size_t Start = 0;
  // Parts alternate between description and patterns. "Text|*.txt;*.md|All|*" gives
  // "--file-filter=Text | *.txt *.md" and "--file-filter=All | *".
  while (Start <= Filter.size()) {
    std::size_t End = Filter.find(u'|', Start);
    if (End == std::u16string::npos) End = Filter.size();
    Parts.push_back(Filter.substr(Start, End - Start));
    Start = End + 1;
  }
  if (Filter.empty()) Parts.clear();
  std::vector<std::string> Args;
  // A trailing description without patterns is left out.
  for (std::size_t I = 0; I + 1 < Parts.size(); I += 2) {
    std::u16string Arg = u"--file-filter=" + Parts[I] + u" |";
    for (const std::u16string& P : DialogSplitPatterns(Parts[I + 1])) Arg += u" " + P;
    Args.push_back(ToUtf8(Arg));
  }
  // The chooser shows the first filter: the chosen one goes first.
  if (FilterIndex >= 2 && static_cast<std::size_t>(FilterIndex) <= Args.size()) {
    // With FilterIndex 3 the filters A, B, C, D become C, A, B, D. The string is copied out before
    // erase destroys it. An index below 2 or past the end leaves the order alone.
    std::string Chosen = Args[static_cast<std::size_t>(FilterIndex) - 1];
    Args.erase(Args.begin() + (FilterIndex - 1));
    Args.insert(Args.begin(), std::move(Chosen));
  }
  return Args;
}

std::vector<std::string> ZenityFileSelectionArgs(const TChooserRequest& R) {
  std::vector<std::string> Args{"--file-selection"};
  if (R.OwnerXWindow) {
    Args.push_back("--modal");
    Args.push_back("--attach=" + std::to_string(R.OwnerXWindow));
  }
  // The kinds exclude each other: Folder wins over Save, and several files can be chosen only when
  // opening.
  if (R.Folder) {
    Args.push_back("--directory");
  } else if (R.Save) {
    Args.push_back("--save");
    if (R.Options & cdoOverwritePrompt) Args.push_back("--confirm-overwrite");
  } else if (R.Options & cdoAllowMultiSelect) {
    Args.push_back("--multiple");
    // ZenityAnswerPaths splits at line feeds, so this separator and that method must change
    // together.
    Args.push_back("--separator=\n");
  }
  // InitialDir wins over the folder part of FileName. With no name left, the folder alone is
  // passed with a trailing separator, which makes the chooser open inside it rather than preselect
  // it.
  std::u16string Folder = R.InitialDir.empty() ? ExtractParentPath(R.FileName, false) : R.InitialDir;
  const std::u16string Name = ExtractName(R.FileName);
  if (!Name.empty())
    Args.push_back("--filename=" + PathToNative(Folder.empty() ? Name : JoinPath(SlashPath(Folder), Name)));
  else if (!Folder.empty())
    Args.push_back("--filename=" + PathToNative(AddTrailingBackslash(SlashPath(Folder))));
  for (std::string& F : ZenityFilterArgs(R.Filter, R.FilterIndex)) Args.push_back(std::move(F));
  return Args;
}

std::vector<std::u16string> ZenityAnswerPaths(std::string_view Output, const std::u16string& DefaultExt) {
  std::vector<std::u16string> Paths;
  std::size_t Start = 0;
  // The line feed that ends the output adds no further path, because the loop stops once Start
  // reaches the end.
  while (Start < Output.size()) {
    std::size_t End = Output.find('\n', Start);
    if (End == std::string_view::npos) End = Output.size();
    std::u16string Path = PathFromNative(Output.substr(Start, End - Start));
    if (!Path.empty() && Path.back() == u'\r') Path.pop_back();
    if (!Path.empty()) {
      // A path that already has an extension keeps it, even one other than DefaultExt.
      if (!DefaultExt.empty() && ExtractExt(Path).empty()) Path = ChangeExt(Path, DefaultExt);
      Paths.push_back(std::move(Path));
    }
    Start = End + 1;
  }
  return Paths;
}

TSaveDialog::TSaveDialog(TWindowHandle Owner) : TCommonDialog(Owner) { Options = cdoHideReadOnly | cdoEnableSizing; }

void TSaveDialog::Dispose() {
  Files = nullptr;
  TCommonDialog::Dispose();
}

bool TSaveDialog::Execute() { return ExecuteChooser(TChooserKind::Save); }

bool TOpenDialog::Execute() { return ExecuteChooser(PickFolder ? TChooserKind::Folder : TChooserKind::Open); }

bool TSaveDialog::ExecuteChooser(TChooserKind Kind) {
  // Declared first, so it is destroyed last and restores the directory on each way out of this
  // method.
  TDialogDirectoryKeeper KeepDirectory;
  // After a cancel or a failure the list is therefore empty, while FileName keeps its earlier
  // value until a choice succeeds.
  Files->Clear();
  TChooserRequest R;
  R.Save = Kind == TChooserKind::Save;
  R.Folder = Kind == TChooserKind::Folder;
  R.OwnerXWindow = DialogOwnerXWindow(Owner);
  R.Options = Options;
  R.FileName = FileName;
  R.InitialDir = InitialDir;
  R.Filter = Filter;
  R.FilterIndex = FilterIndex;
  // Only zenity's own cancel (status 1) or a choice means the user saw the chooser.
  NotShown = true;
  const TZenityRun Run = RunZenity(ZenityFileSelectionArgs(R));
  // Status is read as zenity's exit code only after Exited; the other outcomes return at once with
  // NotShown still true.
  switch (Run.Outcome) {
    case TZenityOutcome::Exited: break;
    case TZenityOutcome::NotFound:
    case TZenityOutcome::Terminated: return false;
    case TZenityOutcome::Failed:
      GetLog()->Log(u"File dialog: zenity failed (" + FromUtf8(std::to_string(Run.Status)) + u")");
      return false;
  }
  if (Run.Status == 1) {  // cancelled
    NotShown = false;
    return false;
  }
  if (Run.Status != 0) {
    GetLog()->Log(u"File dialog: zenity failed (" + FromUtf8(std::to_string(Run.Status)) + u")");
    return false;
  }
  NotShown = false;
  // DefaultExt applies to saving only, so the names of opened files and folders are returned
  // without an added extension.
  for (const std::u16string& Path : ZenityAnswerPaths(Run.Output, R.Save ? DefaultExt : std::u16string()))
    Files->Add(Path);
  // An exit status of 0 without a path is no choice: the result is false, though NotShown is
  // already false.
  if (Files->GetCount() == 0) return false;
  FileName = Files->Get(0);
  return true;
}

bool RunDialog(TCommonDialog* Dialog) {
  // Counting up and down by one, instead of setting a flag, lets one dialog run inside another.
  // The destructor lowers the count after Execute has returned or thrown.
  struct TModalCount {
    TModalCount() { ++NativeModalCount; }
    ~TModalCount() { --NativeModalCount; }
  } Counted;
  return Dialog->Execute();
}
