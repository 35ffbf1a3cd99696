/*
 * Adapts the frame-form file dialogs to the common dialogs. Each DoExecute copies its settings
 * into a fresh dialog owned by the window found for the control, runs it modally and copies the
 * answer back only on success, so a cancelled dialog leaves the previous choice in place.
 * InitializeZenityDialogs has to run before the factories are used.
 */
#include "appframe/ZenityDialogs.h"

#include "appframe/CommonDialogs.h"

namespace {

TRef<TFrameFormOpenDialog> MakeZenityOpenDialog(TRefObject* Services) {
  return MakeRef<TZenityOpenDialog>(Services);
}
TRef<TFrameFormSaveDialog> MakeZenitySaveDialog(TRefObject* Services) {
  return MakeRef<TZenitySaveDialog>(Services);
}
TRef<TFrameFormFolderDialog> MakeZenityFolderDialog(TRefObject* Services) {
  return MakeRef<TZenityFolderDialog>(Services);
}

}  // namespace

bool TZenityOpenDialog::DoExecute(TRefObject* ForControl) {
  auto Dialog = MakeRef<TOpenDialog>(DialogOwnerWindow(Services, ForControl));
  Dialog->Options = cdoNoChangeDir | cdoEnableSizing | (Options & fdoAllowMultiSelect ? cdoAllowMultiSelect : 0);
  Dialog->FileName = FileName;
  Dialog->InitialDir = InitialDir;
  Dialog->Filter = Filter;
  Dialog->FilterIndex = FilterIndex;
  const bool Ok = RunDialog(Dialog.Get());
  // Copied before the result is tested, so the caller can read it after a failed run too.
  NotShown = Dialog->NotShown;
  if (!Ok) return false;
  Files->AddStrings(*Dialog->Files);
  return true;
}

bool TZenitySaveDialog::DoExecute(TRefObject* ForControl) {
  auto Dialog = MakeRef<TSaveDialog>(DialogOwnerWindow(Services, ForControl));
  Dialog->Options = Options & fdoOverwritePrompt ? cdoOverwritePrompt : 0;
  Dialog->FileName = FileName;
  Dialog->InitialDir = InitialDir;
  Dialog->Filter = Filter;
  Dialog->FilterIndex = FilterIndex;
  Dialog->DefaultExt = DefaultExt;
  if (!RunDialog(Dialog.Get())) return false;
  FileName = Dialog->FileName;
  return true;
}

bool TZenityFolderDialog::DoExecute(TRefObject* ForControl) {
  auto Dialog = MakeRef<TOpenDialog>(DialogOwnerWindow(Services, ForControl));
  Dialog->Options = 0;
  Dialog->PickFolder = true;
  // The folder goes in as the starting directory but comes back in FileName.
  Dialog->InitialDir = Folder;
  if (!RunDialog(Dialog.Get())) return false;
  Folder = Dialog->FileName;
  return true;
}

void InitializeZenityDialogs() {
  OpenDialogFactory = MakeZenityOpenDialog;
  SaveDialogFactory = MakeZenitySaveDialog;
  FolderDialogFactory = MakeZenityFolderDialog;
}
