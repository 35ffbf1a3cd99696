#pragma once
// The change history of a one-line editor: TEditTextUndo is what the editor tells about its
// changes, TStdUndo keeps them as items that undo and redo themselves in turn, with typing and
// backspacing gathered into one item each.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/RefObject.h"

class TFrameEditText;

// What an editor reports to its history.
class TEditTextUndo : public TRefObject {
 public:
  // The selection is about to be replaced by NewText; false refuses the change.
  virtual bool BeforeChange(const std::u16string& NewText) = 0;
  // The selection is about to become (NewCaret, NewAnchor).
  virtual void SelectionChanged(int32_t NewCaret, int32_t NewAnchor) = 0;
  // Undoes the last change (Redo: redoes the last undone one); true when something was done.
  virtual bool Undo(bool Redo) = 0;
  virtual bool CanUndo(bool Redo) = 0;
};

// LastKind values of TStdUndo.
enum : uint8_t { ukNone = 0, ukChanged = 1, ukBackspace = 2 };

// One recorded change: Len characters at |Pos| replaced Text; Pos < 0 when the caret was at the
// end of the replaced range.
struct TStdUndoItem {
  int32_t Pos = 0;
  int32_t Len = 0;
  std::u16string Text;
};

class TStdUndo : public TEditTextUndo {
 public:
  // AEdit is required (asserted).
  explicit TStdUndo(TFrameEditText* AEdit);

  TFrameEditText* Edit;  // not counted: the editor owns the history
  std::vector<TStdUndoItem> Items;  // capacity grows by doubling from 4
  int32_t Count = 0;                // items in use
  int32_t RedoCount = 0;            // the last items, undone and ready for redo
  uint8_t LastKind = ukNone;
  int32_t Busy = 0;  // nesting of undo in progress

  bool BeforeChange(const std::u16string& NewText) override;
  void SelectionChanged(int32_t NewCaret, int32_t NewAnchor) override;
  bool Undo(bool Redo) override;
  bool CanUndo(bool Redo) override;

 private:
  void DropRedoTail();
  TStdUndoItem& AppendItem();
};
