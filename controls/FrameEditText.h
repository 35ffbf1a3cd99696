#pragma once
// TFrameEditText: the one-line text editor of the toolkit. It holds the text (in a TTextStore),
// the caret and the selection; takes keys, characters, the mouse, the clipboard, the window's
// input method and its context menu; scrolls sideways to keep the caret in view, blinks the
// caret while focused and records changes for undo and redo. GUI thread only.
#include <cstdint>
#include <string>

#include "appframe/DrawRect.h"
#include "appframe/FormController.h"
#include "appframe/InputTypes.h"
#include "controls/EditInputClient.h"
#include "controls/EditTextUndo.h"
#include "controls/FormServices.h"
#include "controls/FrameControls.h"
#include "controls/TextStore.h"
#include "imaging/Colors.h"

// Alignment values.
enum : uint8_t { etaLeft = 0, etaRight = 1, etaCenter = 2 };

class TFrameEditText : public TFrameControl {
 public:
  // Font from GetFont, the store, LineHeight, BackColor (TextBack with alpha 0), the input client.
  explicit TFrameEditText(TDrawFrame* Frame);
  // Stops blinking, releases store and history, detaches and releases the input client.
  void Dispose() override;

  int32_t LineHeight = 0;
  TTextStore* Store = nullptr;  // owned
  int32_t Anchor = 0;
  int32_t Caret = 0;
  TEditInputClient* InputClient = nullptr;  // owned
  uint8_t CaretShown = 0;
  uint8_t WasFocused = 0;
  uint32_t BlinkStart = 0;  // milliseconds
  int32_t ScrollOffset = 0;
  int32_t CaretScreenX = 0;
  TFColorA BackColor{};  // the background is filled only while its alpha is not 0
  TEditTextUndo* Undo = nullptr;  // owned; made on first change
  TRect Margins{0, 0, 0, 0};
  uint8_t ReadOnly = 0;
  uint8_t SelectAllGuard = 0;  // mouse moves leave the selection alone while set
  char16_t PasswordChar = 0;   // 0: none
  TImeParams ImeInfo;           // HasPosition: focused; Position in the form's client coordinates
  int32_t BlinkRequests = 0;
  int32_t BlinkBusy = 0;
  uint8_t Alignment = etaLeft;
  uint8_t NoUndo = 0;           // changes are not recorded, undo and redo refused
  uint8_t NotifySelection = 0;  // every selection change fires Changed too

  // ---- the text and the selection ----
  const std::u16string& Text() const { return Store->Text; }
  int32_t TextLength() const { return static_cast<int32_t>(Store->Text.size()); }
  bool HasSelection() const { return Caret != Anchor; }
  // Both clamped to 0..length; false when unchanged, else the history told (unless NoUndo),
  // stored, the input client told.
  bool SetSelection(int32_t NewCaret, int32_t NewAnchor);
  // Replaces the selection (unless the history refuses), puts both ends after the new text,
  // scrolls to the caret, fires Changed.
  void ReplaceSelection(const std::u16string& NewText);
  // Selects Start .. Start + Delta and replaces it with NewText.
  void ReplaceRange(int32_t Start, int32_t Delta, const std::u16string& NewText);
  // The caret to P (with ssShift in Flags the anchor stays), scrolled into view.
  void MoveCaret(uint8_t Flags, int32_t P);
  void SelectAll();
  // The selected text; empty with a PasswordChar.
  std::u16string GetSelText() const;
  // The whole text replaced (recorded), the caret at the end, the view at the start.
  void SetText(const std::u16string& S);
  // Below 32: none.
  void SetPasswordChar(char16_t C);
  // The history's Undo(Redo) when there is one and NoUndo is off; true when something was done.
  bool UndoRedo(bool Redo);
  void ScrollToCaret();
  // Pixels the text is moved right by the alignment.
  int32_t AlignmentOffset();
  // The boundary nearest to x (frame coordinates); halfway goes left, past the end the end.
  int32_t PositionFromX(int32_t X);
  // Whether the context menu's Command (ecm...) can act now.
  bool MenuCommandEnabled(int32_t Command);
  // Runs the context menu's Command; the menu ignores ReadOnly.
  void RunMenuCommand(int32_t Command);

  // ---- overrides ----
  void HandleEvent(TRefObject* Sender, int32_t Code, void* Data) override;
  void GetPaintExtent(TRect& Extent) override;
  void Paint(TDrawSurface* Surface) override;
  // A wheel event hits only while focused.
  int32_t HitTest(TMouseData* Mouse) override;
  void MouseInput(TMouseData* Mouse) override;
  // A width of 4 or less becomes 4.
  void ConstrainSize(int32_t& W, int32_t& H) override;
  void Resized() override;
  void FocusChanged() override;
  void ActiveChanged(bool Active) override;
  // Caret blink.
  void DoUpdate() override;
  void KeyInput(TKeyboardData* Key) override;
  // The new font into the store.
  void ParentStyleChanged(bool& Continue) override;
  // The text width while in a frame, else the current width.
  int32_t GetPreferredWidth() override;
  // The line height while in a frame, else 0.
  int32_t GetPreferredHeight(int32_t W) override;

 private:
  TEditTextUndo* GetUndo();
  void StartBlink();
  void StopBlink();
  void UpdateIme();
  bool HandleDeleteKey(TKeyboardData* Key);
  bool HandleShortcut(TKeyboardData* Key);
  void HandleCharacter(TKeyboardData* Key);
  void PopupContextMenu(TMouseData* Mouse);
  // The word boundary before (after) P; the start (end) of the text when the characters are
  // hidden, so that word moves tell nothing of where the hidden text has its blanks.
  int32_t WordStartBefore(int32_t P) const;
  int32_t WordEndAfter(int32_t P) const;
  // Hands InputClient to the form services of the window, which are remembered (their going is
  // watched) so that the client is taken back even once the editor has left the tree.
  void AttachInputClient();
  // Takes the client back when the remembered services still hold it.
  void DetachInputClient();

  TFormServices* ClientHost = nullptr;  // not counted; cleared when they go
};
