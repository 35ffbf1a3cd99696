#pragma once
// The file and folder dialogs the rest of the program uses: an open dialog (one or several
// files), a save dialog and a folder dialog, each made for the form services of its owner form
// through a factory hook that the platform's dialog module installs (ZenityDialogs.h here) and
// run with Execute. Without an installed factory there is no dialog: the New… functions give
// nil.
#include <cstdint>
#include <string>

#include "appframe/wnd/WndAPI.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "foundation/StringList.h"

// The window a dialog of Services (or, without them, of the form holding Control) is modal
// for; the control toolkit installs this hook. Unset, or answering 0: the dialog has no owner.
using TDialogOwnerWindowFunc = TWindowHandle (*)(TRefObject* Services, TRefObject* Control);
extern TDialogOwnerWindowFunc DialogOwnerWindowHook;
// The hook's answer, 0 without a hook.
TWindowHandle DialogOwnerWindow(TRefObject* Services, TRefObject* Control);

// Option of the frame-form open dialog: several files may be chosen.
constexpr uint32_t fdoAllowMultiSelect = 1u << 0;
// Option of the frame-form save dialog: ask before overwriting an existing file.
constexpr uint32_t fdoOverwritePrompt = 1u << 0;

// Choosing files to open.
class TFrameFormOpenDialog : public TRefObject {
 public:
  explicit TFrameFormOpenDialog(TRefObject* Services) : Services(Services) {}
  // Releases Files.
  void Dispose() override;
  // Files is cleared; true when the user confirmed with at least one file. FileName is then
  // Files[0], else ''. NotShown tells a dialog that never reached the user from a cancel.
  bool Execute();
  // Runs the platform's dialog for Control's form; fills Files; true when confirmed.
  virtual bool DoExecute(TRefObject* Control) = 0;

  TRefObject* Services = nullptr;  // form services of the owner form, not owned (may be nil)
  TRefObject* Control = nullptr;   // a control of the owner form when Services is nil, not owned
  TRef<TStringList> Files = MakeRef<TStringList>();
  uint32_t Options = 0;
  std::u16string FileName;
  std::u16string InitialDir;
  // Descriptions and patterns alternating, separated by "|"; several patterns of one
  // description separated by ";".
  std::u16string Filter;
  int32_t FilterIndex = 0;  // 1-based; 0: none chosen
  // After Execute: no dialog was put before the user (the dialog program is missing or
  // failed); false after a cancel or a choice. DoExecute sets it.
  bool NotShown = false;
};

// Choosing a file name to save to.
class TFrameFormSaveDialog : public TRefObject {
 public:
  explicit TFrameFormSaveDialog(TRefObject* Services) : Services(Services) {}
  // True when the user confirmed; FileName then holds the choice (else it stays).
  bool Execute() { return DoExecute(Control); }
  virtual bool DoExecute(TRefObject* Control) = 0;

  TRefObject* Services = nullptr;
  TRefObject* Control = nullptr;
  std::u16string FileName;
  uint32_t Options = 0;
  std::u16string Filter;
  int32_t FilterIndex = 0;
  std::u16string InitialDir;
  std::u16string DefaultExt;  // given to a chosen name without extension
};

// Choosing a folder.
class TFrameFormFolderDialog : public TRefObject {
 public:
  explicit TFrameFormFolderDialog(TRefObject* Services) : Services(Services) {}
  // True when the user confirmed; Folder then holds the choice (else it stays).
  bool Execute() { return DoExecute(Control); }
  virtual bool DoExecute(TRefObject* Control) = 0;

  TRefObject* Services = nullptr;
  TRefObject* Control = nullptr;
  std::u16string Folder;  // in: the initial folder; out: the chosen one
};

// The factory hooks: a new dialog of the platform for the form services of the owner form.
using TOpenDialogFactoryFunc = TRef<TFrameFormOpenDialog> (*)(TRefObject* Services);
using TSaveDialogFactoryFunc = TRef<TFrameFormSaveDialog> (*)(TRefObject* Services);
using TFolderDialogFactoryFunc = TRef<TFrameFormFolderDialog> (*)(TRefObject* Services);
extern TOpenDialogFactoryFunc OpenDialogFactory;
extern TSaveDialogFactoryFunc SaveDialogFactory;
extern TFolderDialogFactoryFunc FolderDialogFactory;
// The factory's dialog; nil while no factory is installed.
TRef<TFrameFormOpenDialog> NewOpenDialog(TRefObject* Services);
TRef<TFrameFormSaveDialog> NewSaveDialog(TRefObject* Services);
TRef<TFrameFormFolderDialog> NewFolderDialog(TRefObject* Services);
