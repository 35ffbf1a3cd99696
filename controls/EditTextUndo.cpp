/*
 * Records each change before it happens, while the editor still holds the old text and selection,
 * and later swaps recorded text with the editor's text to undo or redo. The first Count -
 * RedoCount items can be undone, the RedoCount after them redone. LastKind carries what the
 * previous report was into the next, which decides whether a change extends the last item or
 * starts a new one.
 */
#include "controls/EditTextUndo.h"

#include <algorithm>
#include <cstdlib>

#include "controls/FrameEditText.h"
#include "foundation/Assert.h"

TStdUndo::TStdUndo(TFrameEditText* AEdit) : Edit(AEdit) {
  VYK_ASSERT(Edit != nullptr, "xqStdFrameEdit: a history needs its editor");
}

void TStdUndo::DropRedoTail() {
  Count -= RedoCount;
  RedoCount = 0;
}

TStdUndoItem& TStdUndo::AppendItem() {
  if (Count >= static_cast<int32_t>(Items.size())) Items.resize(Items.empty() ? 4 : Items.size() * 2);
  TStdUndoItem& It = Items[static_cast<size_t>(Count++)];
  // The slot may still hold a dropped redo item. The reference returned is valid only until the
  // next append, which may move the array.
  It = TStdUndoItem{};
  return It;
}

void TStdUndo::SelectionChanged(int32_t NewCaret, int32_t NewAnchor) {
  // Reports that arrive while Undo is running must neither drop the redo items nor be recorded.
  if (Busy) return;
  DropRedoTail();
  // Selecting the one character left of a bare caret is taken as the start of a backspace;
  // BeforeChange then confirms it.
  LastKind = (NewCaret == NewAnchor + 1 && Edit->Caret == NewCaret && Edit->Anchor == NewCaret) ? ukBackspace : ukNone;
}

bool TStdUndo::BeforeChange(const std::u16string& NewText) {
  if (Busy) return true;
  DropRedoTail();
  const int32_t A = Edit->Anchor;
  const int32_t C = Edit->Caret;
  const int32_t M = std::min(A, C);
  TStdUndoItem* Last = Count > 0 ? &Items[static_cast<size_t>(Count - 1)] : nullptr;
  if (LastKind == ukChanged && A == C && Last && std::abs(Last->Pos) + Last->Len == M) {
    // Typing goes on: the last item covers the new characters too.
    Last->Len += static_cast<int32_t>(NewText.size());
  } else if (LastKind == ukBackspace && NewText.empty() && C == A + 1 && Last && Last->Len == 0 && Last->Pos == -C) {
    // Backspacing goes on: the one character about to go joins the front of the deleted text.
    // (The selection is checked again: the input method may have moved it since.)
    Last->Text.insert(0, 1, Edit->Text()[static_cast<size_t>(M)]);
    // Backspacing twice at the end of "abc" first records "c" with Pos -2; the second time the
    // caret is 2, so the item becomes "bc" with Pos -1.
    Last->Pos += 1;
  } else {
    const int32_t Hi = std::max(A, C);
    std::u16string Old = Edit->Text().substr(static_cast<size_t>(M), static_cast<size_t>(Hi - M));
    TStdUndoItem& It = AppendItem();
    It.Text = std::move(Old);
    It.Pos = A < C ? -M : M;
    It.Len = static_cast<int32_t>(NewText.size());
  }
  LastKind = ukChanged;
  return true;
}

bool TStdUndo::Undo(bool Redo) {
  if (Busy) return false;
  if (Redo) {
    if (RedoCount == 0) return false;
    --RedoCount;
  }
  // For redo the count was lowered above, so this picks the item undone last: of 3 items with 1
  // undone, redo takes index 2 and undo index 1.
  const int32_t I = Count - RedoCount - 1;
  // An item that no longer fits the text (changed behind the history's back) is refused.
  if (I < 0 || std::abs(Items[static_cast<size_t>(I)].Pos) > Edit->TextLength()) {
    if (Redo) ++RedoCount;
    return false;
  }
  ++Busy;
  try {
    TStdUndoItem& It = Items[static_cast<size_t>(I)];
    const int32_t P = std::abs(It.Pos);
    const std::u16string Old = It.Text;
    const std::u16string Replaced = Edit->Text().substr(static_cast<size_t>(P), static_cast<size_t>(It.Len));
    Edit->ReplaceRange(P, It.Len, Old);
    // The item now holds what it just removed, so the same code run again reverses the step.
    It.Text = Replaced;
    It.Len = static_cast<int32_t>(Old.size());
    const int32_t End = P + It.Len;
    if (It.Pos < 0)
      Edit->SetSelection(End, P);
    else
      Edit->SetSelection(P, End);
  } catch (...) {
    --Busy;
    throw;
  }
  --Busy;
  if (!Redo) ++RedoCount;
  // Typing after an undo or redo must start an item of its own.
  LastKind = ukNone;
  return true;
}

bool TStdUndo::CanUndo(bool Redo) {
  if (Busy) return false;
  if (Redo) return RedoCount > 0;
  return Count - RedoCount > 0;
}
