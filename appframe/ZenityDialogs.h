#pragma once
// The Linux frame-form dialogs: each translates its settings into a TOpenDialog or TSaveDialog
// (CommonDialogs.h), which the desktop's file chooser runs, modal for the owner form's window.
#include "appframe/FrameDialogs.h"

// Several files with fdoAllowMultiSelect; Files receives the chosen paths.
class TZenityOpenDialog : public TFrameFormOpenDialog {
 public:
  using TFrameFormOpenDialog::TFrameFormOpenDialog;
  bool DoExecute(TRefObject* Control) override;
};

// Asks before overwriting with fdoOverwritePrompt; FileName receives the choice.
class TZenitySaveDialog : public TFrameFormSaveDialog {
 public:
  using TFrameFormSaveDialog::TFrameFormSaveDialog;
  bool DoExecute(TRefObject* Control) override;
};

// Folder receives the chosen folder.
class TZenityFolderDialog : public TFrameFormFolderDialog {
 public:
  using TFrameFormFolderDialog::TFrameFormFolderDialog;
  bool DoExecute(TRefObject* Control) override;
};

// Installs the three dialogs as OpenDialogFactory, SaveDialogFactory and FolderDialogFactory.
void InitializeZenityDialogs();
