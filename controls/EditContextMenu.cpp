/*
 * Builds the one shared edit menu and releases it: a repeated initialise keeps the existing
 * object, and finalising resets the pointer, so a later initialise builds the menu afresh.
 */
#include "controls/EditContextMenu.h"

#include "appframe/MenuDesc.h"

TMenuDesc* EditContextMenu = nullptr;

void InitializeEditContextMenu() {
  if (EditContextMenu) return;
  EditContextMenu = new TMenuDesc();
  EditContextMenu->AddCommand(u"Undo", ecmUndo)
      ->AddCommand(u"Redo", ecmRedo)
      ->AddSeparator()
      ->AddCommand(u"Cut", ecmCut)
      ->AddCommand(u"Copy", ecmCopy)
      ->AddCommand(u"Paste", ecmPaste)
      ->AddCommand(u"Delete", ecmDelete)
      ->AddSeparator()
      ->AddCommand(u"Select All", ecmSelectAll);
}

void FinalizeEditContextMenu() { FreeAndNil(EditContextMenu); }
