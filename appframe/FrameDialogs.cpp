/*
 * Opens file and folder dialogs through function pointers that start out null; while one is unset,
 * the owner window is 0 or the dialog asked for is nil.
 */
#include "appframe/FrameDialogs.h"

TDialogOwnerWindowFunc DialogOwnerWindowHook = nullptr;
TOpenDialogFactoryFunc OpenDialogFactory = nullptr;
TSaveDialogFactoryFunc SaveDialogFactory = nullptr;
TFolderDialogFactoryFunc FolderDialogFactory = nullptr;

TWindowHandle DialogOwnerWindow(TRefObject* Services, TRefObject* Control) {
  return DialogOwnerWindowHook ? DialogOwnerWindowHook(Services, Control) : 0;
}

void TFrameFormOpenDialog::Dispose() {
  Files = nullptr;
  TRefObject::Dispose();
}

bool TFrameFormOpenDialog::Execute() {
  Files->Clear();
  NotShown = false;
  // Accepting without a file counts as false, so true means that Files has an entry and FileName
  // holds the first; otherwise FileName is emptied.
  const bool Ok = DoExecute(Control) && Files->GetCount() > 0;
  FileName = Ok ? Files->Get(0) : std::u16string();
  return Ok;
}

TRef<TFrameFormOpenDialog> NewOpenDialog(TRefObject* Services) {
  return OpenDialogFactory ? OpenDialogFactory(Services) : nullptr;
}

TRef<TFrameFormSaveDialog> NewSaveDialog(TRefObject* Services) {
  return SaveDialogFactory ? SaveDialogFactory(Services) : nullptr;
}

TRef<TFrameFormFolderDialog> NewFolderDialog(TRefObject* Services) {
  return FolderDialogFactory ? FolderDialogFactory(Services) : nullptr;
}
