#pragma once
// The system's file dialogs as objects: TSaveDialog (a file name to save to), TOpenDialog (files
// to open, or a folder). Execute runs the desktop's file chooser (zenity, see ZenityRunner.h)
// with the dialog's settings; RunDialog counts it as a native modal loop. The process's current
// directory is the same after Execute as before, whatever folder the user visited.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "appframe/wnd/WndAPI.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "foundation/StringList.h"

// The dialog option set: one bit per option, the bit numbers of the original dialog flags.
// Here the file chooser honours cdoOverwritePrompt and cdoAllowMultiSelect; the others are
// kept for callers that set them.
inline constexpr uint32_t
  cdoReadOnly = 1u << 0,
  cdoOverwritePrompt = 1u << 1,
  cdoHideReadOnly = 1u << 2,
  cdoNoChangeDir = 1u << 3,
  cdoShowHelp = 1u << 4,
  cdoNoValidate = 1u << 5,
  cdoAllowMultiSelect = 1u << 6,
  cdoExtensionDifferent = 1u << 7,
  cdoPathMustExist = 1u << 8,
  cdoFileMustExist = 1u << 9,
  cdoCreatePrompt = 1u << 10,
  cdoShareAware = 1u << 11,
  cdoNoReadOnlyReturn = 1u << 12,
  cdoNoTestFileCreate = 1u << 13,
  cdoNoNetworkButton = 1u << 14,
  cdoNoLongNames = 1u << 15,
  cdoNoDereferenceLinks = 1u << 16,
  cdoEnableIncludeNotify = 1u << 17,
  cdoEnableSizing = 1u << 18,
  cdoDontAddToRecent = 1u << 19,
  cdoForceShowHidden = 1u << 20;

// A modal system dialog.
class TCommonDialog : public TRefObject {
 public:
  // Owner: the window the dialog is modal for; 0: none (there is no application window here).
  explicit TCommonDialog(TWindowHandle Owner) : Owner(Owner) {}
  // True when the user confirmed.
  virtual bool Execute() = 0;

  TWindowHandle Owner;
  uint32_t Options = 0;
  // After Execute: the dialog never reached the user (the chooser is missing, was killed or
  // failed); false after a cancel or a choice.
  bool NotShown = false;
};

// The save dialog; the open dialog's base.
class TSaveDialog : public TCommonDialog {
 public:
  // Options cdoHideReadOnly and cdoEnableSizing.
  explicit TSaveDialog(TWindowHandle Owner);
  // Releases Files.
  void Dispose() override;
  // Files is cleared; on success it holds the chosen path(s) and FileName the first. A chosen
  // save name without extension gets DefaultExt.
  bool Execute() override;

  std::u16string InitialDir;
  std::u16string FileName;
  std::u16string DefaultExt;
  int32_t FilterIndex = 0;  // 1-based
  std::u16string Filter;
  TRef<TStringList> Files = MakeRef<TStringList>();

 protected:
  enum class TChooserKind : uint8_t { Open, Save, Folder };
  // Runs the file chooser for Kind with the current directory kept.
  bool ExecuteChooser(TChooserKind Kind);
};

// The open dialog: files (several with cdoAllowMultiSelect), or a folder with PickFolder.
class TOpenDialog : public TSaveDialog {
 public:
  using TSaveDialog::TSaveDialog;
  bool Execute() override;

  bool ShowPreview = false;  // the file chooser has no picture preview: ignored here
  bool PickFolder = false;
};

// Runs Dialog->Execute() with NativeModalCount raised (also when it throws).
bool RunDialog(TCommonDialog* Dialog);

// The file chooser's arguments for a dialog: the selection kind, the owner's X11 window (0:
// none), the options and settings as a TSaveDialog holds them.
struct TChooserRequest {
  bool Save = false;
  bool Folder = false;
  uint64_t OwnerXWindow = 0;
  uint32_t Options = 0;
  std::u16string FileName;
  std::u16string InitialDir;
  std::u16string Filter;
  int32_t FilterIndex = 0;
};
std::vector<std::string> ZenityFileSelectionArgs(const TChooserRequest& Request);
// One "--file-filter=<name> | <patterns>" per description of Filter, the one at FilterIndex
// first.
std::vector<std::string> ZenityFilterArgs(const std::u16string& Filter, int32_t FilterIndex);
// The paths of zenity's answer, one per line (UTF-8; empty lines skipped); with DefaultExt a path
// without extension gets it.
std::vector<std::u16string> ZenityAnswerPaths(std::string_view Output, const std::u16string& DefaultExt);
