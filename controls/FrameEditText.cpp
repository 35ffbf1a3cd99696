/*
 * Turns keys, characters, mouse events, menu choices and undo into edits of one line of text kept
 * in a TTextStore. Caret and Anchor are two positions in that text, and the span between them, in
 * either direction, is the selection. Moves go through SetSelection and edits through
 * ReplaceSelection; both end in ScrollToCaret, which works out the scroll offset and caret place
 * that Paint, the input method and mouse positioning rely on. Gaining the focus starts the caret
 * blink, lends the input client to the window's form services and selects everything; losing it
 * undoes the first two.
 */
#include "controls/FrameEditText.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "appframe/Clipboard.h"
#include "appframe/MenuDesc.h"
#include "appframe/MouseCursor.h"
#include "appframe/wnd/VirtualKeys.h"
#include "controls/DrawFormServices.h"
#include "controls/EditContextMenu.h"
#include "controls/EditWords.h"
#include "controls/FormServices.h"
#include "foundation/Ref.h"
#include "foundation/Tick.h"

namespace {
namespace edittext_impl {

// The handler code under which the editor hears that the services holding its client go.
constexpr int32_t EditHostGoneCode = 101;

// Half a blink period in milliseconds: the caret shows for this long, then hides as long.
constexpr int32_t EditCaretBlinkTime = 500;

// Cut to 32 bits the count wraps after about 49.7 days; DoUpdate subtracts unsigned values, so a
// blink that spans the wrap still gets the right elapsed time.
uint32_t EditNowMs() { return static_cast<uint32_t>(TickCount64()); }

// The ARGB form of a colour with alpha A.
uint32_t EditARGB(TFColor C, uint8_t A) { return FColorToARGB(C, A); }

TFColor InvertedColor(TFColor C) { return TFColor{static_cast<uint8_t>(255 - C.B), static_cast<uint8_t>(255 - C.G),
                                                  static_cast<uint8_t>(255 - C.R)}; }

// The drawn form services of C's window, which know its form; nil when there are none.
TDrawFormServices* EditFormServices(TFrameControl* C) { return dynamic_cast<TDrawFormServices*>(GetFormServices(C)); }

}  // namespace edittext_impl
}  // namespace

using namespace edittext_impl;

TFrameEditText::TFrameEditText(TDrawFrame* Frame) : TFrameControl(Frame) {
  TFontParams F;
  GetFont(F);
  Store = new TTextStore(Frame ? Frame->Device : nullptr, F);
  LineHeight = Store->LineHeight;
  // Alpha 0 leaves the background unfilled, but the colour still counts: Paint inverts it for the
  // caret bar.
  if (TControlStyles* S = GetControlStyles()) {
    const uint32_t C = S->TextBack;
    BackColor = TFColorA{static_cast<uint8_t>(C), static_cast<uint8_t>(C >> 8), static_cast<uint8_t>(C >> 16), 0};
  }
  // SetSelection and ReplaceSelection use the client without a null check, so it has to exist
  // before the first of them runs.
  InputClient = new TEditInputClient(this);
}

// BlinkRequests goes to 0 whatever its count, so that a late DoUpdate stops at its first test. The
// client is taken back from the form services and loses its pointer to the editor before it is
// released, and the store goes only after that.
void TFrameEditText::Dispose() {
  StopBlink();
  BlinkRequests = 0;
  if (InputClient) {
    DetachInputClient();
    InputClient->Edit = nullptr;
    FreeAndNil(InputClient);
  }
  FreeAndNil(Undo);
  FreeAndNil(Store);
  TFrameControl::Dispose();
}

// The history is made on first need. UndoRedo and MenuCommandEnabled read the field Undo instead,
// because without a history there is nothing to undo and none should be made for asking.
TEditTextUndo* TFrameEditText::GetUndo() {
  if (!Undo) Undo = new TStdUndo(this);
  return Undo;
}

// ---- the text and the selection ----

bool TFrameEditText::SetSelection(int32_t NewCaret, int32_t NewAnchor) {
  const int32_t Len = TextLength();
  NewCaret = std::clamp(NewCaret, 0, Len);
  NewAnchor = std::clamp(NewAnchor, 0, Len);
  // An unchanged selection returns before the scroll as well, which is why callers that must show
  // the caret call ScrollToCaret themselves.
  if (NewCaret == Caret && NewAnchor == Anchor) return false;
  // Told before the fields change, so the history can still read the old selection from the
  // editor.
  if (!NoUndo && Undo) Undo->SelectionChanged(NewCaret, NewAnchor);
  Caret = NewCaret;
  Anchor = NewAnchor;
  // The qualified name skips virtual dispatch: the base version runs even where TEditInputClient
  // overrides it.
  InputClient->TTextInputClient::SetSelection({Anchor, Caret});
  // The caret is drawn where the selection puts it, whoever set it (undo, the input method).
  ScrollToCaret();
  return true;
}

void TFrameEditText::ReplaceSelection(const std::u16string& NewText) {
  // Asked while the old text and selection are still in place; a refusal leaves both as they are
  // and fires no Changed.
  if (!NoUndo && !GetUndo()->BeforeChange(NewText)) return;
  // The length is signed. With Caret 5 and Anchor 2 the call passes start 5 and length -3, which
  // covers the characters 2 to 4.
  const int32_t P = Store->Replace(Caret, Anchor - Caret, NewText);
  // Set directly and not through SetSelection, so the history gets no SelectionChanged for a move
  // that belongs to the edit.
  Caret = P;
  Anchor = P;
  InputClient->TTextInputClient::SetSelection({Anchor, Caret});
  ScrollToCaret();
  // Comes last, when text, selection and scroll position agree: a handler may read or change the
  // editor, or let it go.
  Changed(nullptr);
}

// A negative Delta reaches to the left: Start 5 with Delta -1 puts the caret at 5 and the anchor
// at 4 and so removes the character at 4. SetSelection clamps both ends to the text.
void TFrameEditText::ReplaceRange(int32_t Start, int32_t Delta, const std::u16string& NewText) {
  SetSelection(Start, Start + Delta);
  ReplaceSelection(NewText);
}

void TFrameEditText::MoveCaret(uint8_t Flags, int32_t P) {
  const bool Moved = SetSelection(P, (Flags & ssShift) ? Anchor : P);
  // Needed although SetSelection scrolls too: a move that changes nothing, such as Right at the
  // end of the text, still shows the caret and restarts its blink.
  ScrollToCaret();
  if (Moved && NotifySelection) Changed(nullptr);
}

void TFrameEditText::SelectAll() {
  const bool Moved = SetSelection(TextLength(), 0);
  ScrollToCaret();
  if (Moved || NotifySelection) Changed(nullptr);
}

std::u16string TFrameEditText::GetSelText() const {
  // Hidden text must not leave through the clipboard, so copying gets an empty string.
  if (PasswordChar) return std::u16string();
  const int32_t A = std::min(Caret, Anchor);
  return Store->Text.substr(static_cast<size_t>(A), static_cast<size_t>(std::abs(Caret - Anchor)));
}

void TFrameEditText::SetText(const std::u16string& S) {
  ScrollOffset = 0;
  ReplaceRange(0, TextLength(), S);
  // After a successful replacement the caret is already there. When the history refused, the whole
  // old text is still selected, and this collapses the selection to its end.
  SetSelection(TextLength(), TextLength());
  // Without the focus this leaves ScrollOffset at 0, so the start of the text stays in view; with
  // the focus it scrolls on to the caret.
  ScrollToCaret();
}

void TFrameEditText::SetPasswordChar(char16_t C) {
  if (C < 32) C = 0;
  if (C == PasswordChar) return;
  PasswordChar = C;
  Store->PasswordChar = C;
  // The element was laid out with the former characters, whose widths differ, so it must go before
  // ScrollToCaret measures.
  Store->DropElement();
  ScrollToCaret();
}

bool TFrameEditText::UndoRedo(bool Redo) {
  if (!Undo || NoUndo) return false;
  // The history replaces the text, which fires Changed; a handler may let the editor (and with
  // it the history) go meanwhile, so both stay until the history is done.
  RefAddRef(this);
  // TRef takes over the reference added just before and adds none itself, so each pair is released
  // exactly once, the history before the editor.
  TRef<TFrameEditText> KeepEdit(this);
  RefAddRef(Undo);
  TRef<TEditTextUndo> KeepUndo(Undo);
  return KeepUndo->Undo(Redo);
}

int32_t TFrameEditText::AlignmentOffset() {
  if (Alignment == etaLeft) return 0;
  // The 1 is the pixel column kept for a caret behind the last character, as in ScrollToCaret.
  // Width 101 and a text of 40 leave 60: right alignment shifts by 60, centring by 30. A text that
  // is too wide gives 0.
  const int32_t Free = std::max(0, Width - Store->TextWidth() - 1);
  return Alignment == etaRight ? Free : Free / 2;
}

void TFrameEditText::ScrollToCaret() {
  if (Focused) {
    const int32_t X = std::max(0, Store->CaretX(Caret));
    // V is the visible width and Max the furthest useful offset. With Width 101 and a text of 300
    // they are 100 and 200. A caret at 250 needs an offset of at least 150; steps of 64 from 0
    // stop at 192, which shows the caret at 58 with text on both sides.
    const int32_t V = Width - 1;
    const int32_t Max = Store->TextWidth() - V;
    if (V < 1 || Max < 1) {
      ScrollOffset = 0;
    } else {
      // Pulls the view back when the text has become shorter than the old offset allows.
      ScrollOffset = std::min(ScrollOffset, Max);
      // A step no longer than V cannot carry the view past the caret to its other side.
      const int32_t Step = std::min(64, V);
      while (ScrollOffset > std::min(X, Max)) ScrollOffset = std::max(0, ScrollOffset - Step);
      while (ScrollOffset < std::min(Max, X - V)) ScrollOffset = std::min(Max, ScrollOffset + Step);
    }
    // Without the alignment shift, which Paint and UpdateIme add.
    CaretScreenX = X - ScrollOffset;
    // Shown at once with a fresh blink period, so the caret stays visible while the user types or
    // moves it.
    CaretShown = 1;
    BlinkStart = EditNowMs();
  } else {
    CaretShown = 0;
  }
  // WasFocused allows one more call after the focus is lost, which reports HasPosition as false;
  // later calls without the focus stay silent.
  if (Focused || WasFocused) UpdateIme();
  WasFocused = Focused;
  Invalidate();
}

void TFrameEditText::UpdateIme() {
  ImeInfo.HasPosition = Focused != 0;
  ImeInfo.Font = Store->Font;
  TDrawFormServices* S = EditFormServices(this);
  if (!S || !S->Form) return;
  // Both points are taken to the screen and subtracted, so it does not matter how deep the editor
  // is nested: a caret at screen x 520 in a form whose client area starts at 400 gives 120.
  const TPoint Screen = ClientToScreen(AlignmentOffset() + CaretScreenX, 0);
  const TPoint Origin = S->Form->ClientToScreen({0, 0});
  ImeInfo.Position = TPoint{Screen.X - Origin.X, Screen.Y - Origin.Y};
  ImeInfo.Height = LineHeight;
  if (S->Form->Controller()) S->Form->Controller()->SetImeParams(ImeInfo);
}

int32_t TFrameEditText::PositionFromX(int32_t X) {
  const int32_t Target = X - AlignmentOffset() + ScrollOffset;
  const int32_t Len = TextLength();
  int32_t Prev = 0;
  // Relies on caret positions that grow with P. With boundaries at 0, 10 and 18 a target of 15
  // gives 2 (3 away against 5), a target of 5 gives 0, and a negative target gives 0 too.
  for (int32_t P = 1; P <= Len; ++P) {
    const int32_t Cx = Store->CaretX(P);
    if (Cx >= Target) return (Cx - Target < Target - Prev) ? P : P - 1;
    Prev = Cx;
  }
  return Len;
}

// ---- blinking ----

void TFrameEditText::StartBlink() {
  ++BlinkRequests;
  RequestUpdate();
}

void TFrameEditText::StopBlink() {
  // Stops at 0, so an unmatched stop cannot swallow the next start. The running update chain ends
  // by itself once DoUpdate sees the count at 0.
  if (BlinkRequests > 0) --BlinkRequests;
}

void TFrameEditText::DoUpdate() {
  TFrameControl::DoUpdate();
  if (BlinkRequests <= 0) return;
  ++BlinkBusy;
  // One period is 1000 ms: 1250 ms after BlinkStart the remainder is 250 and the caret shows,
  // after 1700 ms it is 700 and the caret is hidden. The first test also keeps a blink time of 0
  // from dividing by zero.
  const bool Shown = EditCaretBlinkTime <= 0 ||
                     static_cast<int32_t>((EditNowMs() - BlinkStart) % (2 * EditCaretBlinkTime)) < EditCaretBlinkTime;
  // Repaints only when the state flips, although the update is asked for again each time.
  if (Shown != (CaretShown != 0)) {
    CaretShown = Shown ? 1 : 0;
    Invalidate();
  }
  --BlinkBusy;
  if (BlinkRequests > 0) RequestUpdate();
}

// ---- overrides ----

void TFrameEditText::AttachInputClient() {
  TFormServices* S = GetFormServices(this);
  // The editor may have moved to another window since the last focus; the old services must give
  // the client back first.
  if (S != ClientHost) DetachInputClient();
  if (!S) return;
  S->SetInputClient(InputClient);
  // An unchanged host already has the handler, so it is not added a second time. The event it
  // sends reaches HandleEvent, which clears ClientHost.
  if (!ClientHost && S->Events) {
    ClientHost = S;
    S->Events->AddHandlerAs(0, EditHostGoneCode, this);
  }
}

void TFrameEditText::DetachInputClient() {
  // Cleared before the calls below, so a nested call finds nothing left to detach.
  TFormServices* S = std::exchange(ClientHost, nullptr);
  if (!S) return;
  S->Events->RemoveHandler(0, this);
  // Another editor may have set its own client by now, and that one must stay.
  if (S->GetInputClient() == InputClient) S->SetInputClient(nullptr);
}

void TFrameEditText::FocusChanged() {
  TFrameControl::FocusChanged();
  if (Focused) {
    StartBlink();
    AttachInputClient();
    // Replaces the caret position that a mouse click set just before it asked for the focus.
    SelectAll();
  } else {
    StopBlink();
    DetachInputClient();
  }
  // On losing the focus this call hides the caret and tells the input method.
  ScrollToCaret();
}

void TFrameEditText::ActiveChanged(bool Active) { TFrameControl::ActiveChanged(Active); }

void TFrameEditText::GetPaintExtent(TRect& Extent) {
  TFrameControl::GetPaintExtent(Extent);
  // Paint clips the text to this same rectangle, so glyphs may reach into the margins; an extent
  // without them would miss those pixels.
  Extent = RectUnion(Extent, TRect{-Margins.Left, -Margins.Top, Width + Margins.Right, Height + Margins.Bottom});
}

void TFrameEditText::Paint(TDrawSurface* Surface) {
  if (!Frame) return;
  const TRect Area{-Margins.Left, -Margins.Top, Width + Margins.Right, Height + Margins.Bottom};
  // The alpha is only a switch: any value but 0 fills fully opaque.
  if (BackColor.A != 0) Surface->FillRect(TRect{0, 0, Width, Height}, EditARGB(TFColor{BackColor.B, BackColor.G, BackColor.R}, 255));
  if (Store->Text.empty() && !(Focused && CaretShown)) return;
  TTextElement* E = Store->Text.empty() ? nullptr : Store->GetTextElement();
  const int32_t Offset = AlignmentOffset();
  const TPoint Pen{Offset - ScrollOffset, 0};
  if (E) Surface->DrawTextElement(E, Pen, Area);
  // The selection survives the loss of the focus but is drawn only with it.
  if (!Focused) return;
  const TFontParams Saved = Store->Font;
  if (E && HasSelection()) {
    TFontParams Sel = Saved;
    if (TControlStyles* S = GetControlStyles()) {
      Sel.Color = S->SelFont.Color;
      Sel.BkColor = S->SelFont.BkColor;
    }
    const int32_t X1 = Pen.X + Store->CaretX(std::min(Caret, Anchor));
    const int32_t X2 = Pen.X + Store->CaretX(std::max(Caret, Anchor));
    const TRect R{X1, 0, X2, LineHeight};
    // The selected part is painted over the normal text: a filled bar, then the whole element
    // again in selection colours, clipped to the bar.
    Surface->FillRect(R, EditARGB(Sel.BkColor, 255));
    Sel.Transparent = true;
    E->SetFontColors(Sel);
    Surface->DrawTextElement(E, Pen, R);
    // The store reuses the element, so its colours must be put back, or the next paint would draw
    // all of the text as selected.
    E->SetFontColors(Saved);
  }
  if (CaretShown) {
    // At least one pixel at any scale. A caret 2 wide starts one pixel left of its position, so it
    // is centred on the character boundary.
    const int32_t W = std::max(1, ScaleX(1));
    const int32_t X = Offset + CaretScreenX - W / 2;
    const TRect R{X, 0, X + W, LineHeight};
    const TFColor Back{BackColor.B, BackColor.G, BackColor.R};
    Surface->FillRect(R, EditARGB(InvertedColor(Back), 255));
    // The part of a glyph under the caret is redrawn in inverted colours and stays readable on the
    // inverted bar.
    if (E) {
      TFontParams Inv = Saved;
      Inv.Color = InvertedColor(Saved.Color);
      Inv.BkColor = InvertedColor(Saved.BkColor);
      Inv.Transparent = true;
      E->SetFontColors(Inv);
      Surface->DrawTextElement(E, Pen, R);
      E->SetFontColors(Saved);
    }
  }
}

int32_t TFrameEditText::HitTest(TMouseData* Mouse) {
  if (Mouse->Kind == mkWheel && !Focused) return 0;
  // MouseInput compares CapturedHitCode with this 1 when dragging, so the two must change
  // together.
  return ContainsPoint(Mouse->Pos.X, Mouse->Pos.Y) ? 1 : 0;
}

void TFrameEditText::MouseInput(TMouseData* Mouse) {
  TFrameControl::MouseInput(Mouse);
  if (!IsEnabled()) return;
  Mouse->Cursor = crIBeam;
  const uint8_t Mods = Mouse->Shift & (ssShift | ssAlt | ssCtrl);
  switch (Mouse->Kind) {
    case mkDown:
      if (!Focused) {
        if (Mouse->Button == mbLeft && !(Mods & (ssShift | ssCtrl))) {
          const int32_t P = PositionFromX(Mouse->Pos.X);
          const bool Moved = SetSelection(P, P);
          ScrollToCaret();
          if (Moved && NotifySelection) Changed(nullptr);
          // Focusing selects the whole text; without the guard the slightest move before the
          // button is released would turn that into a drag selection.
          if (!Mouse->Captured) SelectAllGuard = 1;
        }
        SetFocus();
      } else if (Mouse->Button == mbLeft) {
        MoveCaret(Mods, PositionFromX(Mouse->Pos.X));
      }
      break;
    case mkMove:
      // Passing ssShift keeps the anchor where the button went down, so the drag extends the
      // selection.
      if (Mouse->Captured && Mouse->CapturedHitCode == 1 && !SelectAllGuard) MoveCaret(ssShift, PositionFromX(Mouse->Pos.X));
      break;
    case mkDouble:
      if (Mouse->Button == mbLeft) {
        // The first call moves the caret to the start of the word, and the second searches for the
        // end from there.
        MoveCaret(0, WordStartBefore(Caret));
        MoveCaret(ssShift, WordEndAfter(Caret));
      }
      break;
    case mkUp:
      if (Mouse->Captured && Mouse->Button == Mouse->CapturedButton) {
        SelectAllGuard = 0;
        if (Mouse->Button == mbRight) PopupContextMenu(Mouse);
      }
      break;
    default:
      break;
  }
}

int32_t TFrameEditText::WordStartBefore(int32_t P) const { return PasswordChar ? 0 : WordLeft(Text(), P); }

int32_t TFrameEditText::WordEndAfter(int32_t P) const { return PasswordChar ? TextLength() : WordRight(Text(), P); }

void TFrameEditText::PopupContextMenu(TMouseData* Mouse) {
  if (!EditContextMenu) return;
  TFormServices* S = GetFormServices(this);
  if (!S) return;
  TMenuDesc* M = new TMenuDesc();
  // Works on a copy, because the disabled flags set below hold for this editor at this moment
  // only.
  M->Assign(*EditContextMenu);
  for (int32_t I = 0; I < M->Count(); ++I) {
    TMenuItemDesc& It = M->Item(I);
    if (It.Caption != u"-") It.Disabled = !MenuCommandEnabled(It.CommandId);
  }
  M->AddHandler(this, true, EditMenuHandlerCode);
  TFormServices::PopupMenu(S, M, Mouse->ScreenPos.X, Mouse->ScreenPos.Y, true);
}

bool TFrameEditText::MenuCommandEnabled(int32_t Command) {
  switch (Command) {
    case ecmUndo: return Undo && Undo->CanUndo(false);
    case ecmRedo: return Undo && Undo->CanUndo(true);
    case ecmCut:
    case ecmCopy:
    case ecmDelete: return HasSelection();
    case ecmPaste: return Clipboard && Clipboard->IsText(std::u16string(), false);
    // Either direction of a full selection counts. An empty text has both ends at 0 and so
    // disables the command too.
    case ecmSelectAll: return !(std::min(Caret, Anchor) == 0 && std::max(Caret, Anchor) == TextLength());
    default: return true;
  }
}

void TFrameEditText::RunMenuCommand(int32_t Command) {
  switch (Command) {
    case ecmUndo: UndoRedo(false); break;
    case ecmRedo: UndoRedo(true); break;
    case ecmCut:
      if (HasSelection() && Clipboard) Clipboard->SetText(GetSelText());
      ReplaceSelection(std::u16string());
      break;
    case ecmCopy:
      if (HasSelection() && Clipboard) Clipboard->SetText(GetSelText());
      break;
    case ecmPaste:
      if (Clipboard) {
        std::u16string T;
        Clipboard->GetText(T);
        ReplaceSelection(T);
      }
      break;
    case ecmDelete: ReplaceSelection(std::u16string()); break;
    case ecmSelectAll: SelectAll(); break;
    default: break;
  }
}

void TFrameEditText::HandleEvent(TRefObject* Sender, int32_t Code, void* Data) {
  if (Code == EditHostGoneCode) {
    // Only the remembered host counts; news from an earlier one must not drop the current link.
    if (Sender == ClientHost) ClientHost = nullptr;
    return;
  }
  if (Code == EditMenuHandlerCode) {
    if (auto* M = dynamic_cast<TMenuDesc*>(Sender)) RunMenuCommand(M->SelectedCommand());
    return;
  }
  TFrameControl::HandleEvent(Sender, Code, Data);
}

void TFrameEditText::ConstrainSize(int32_t& W, int32_t& H) {
  TFrameControl::ConstrainSize(W, H);
  if (W <= 4) W = 4;
}

void TFrameEditText::Resized() {
  TFrameControl::Resized();
  ScrollToCaret();
}

void TFrameEditText::ParentStyleChanged(bool& Continue) {
  TFrameControl::ParentStyleChanged(Continue);
  TFontParams F;
  GetFont(F);
  Store->SetFont(F);
  // LineHeight is a copy of the store's value and must follow each SetFont.
  LineHeight = Store->LineHeight;
  ScrollToCaret();
}

int32_t TFrameEditText::GetPreferredWidth() { return Frame ? Store->TextWidth() : Width; }

int32_t TFrameEditText::GetPreferredHeight(int32_t W) {
  (void)W;
  return Frame ? LineHeight : 0;
}

// ---- keys ----

bool TFrameEditText::HandleDeleteKey(TKeyboardData* Key) {
  const uint8_t Mods = Key->Shift & (ssShift | ssAlt | ssCtrl);
  const bool Back = Key->Key == vkBack;
  if (Mods & ssCtrl) {
    // Taken as handled without an edit.
    if (Mods & ssShift) return true;
    if (!HasSelection()) {
      if (Back)
        ReplaceRange(Caret, WordStartBefore(Caret) - Caret, std::u16string());
      else
        ReplaceRange(Caret, WordEndAfter(Caret) - Caret, std::u16string());
    } else if (!Back) {
      ReplaceSelection(std::u16string());
    }
    return true;
  }
  if (!HasSelection()) {
    // With nothing selected Shift+Delete works like Backspace and removes the character before the
    // caret.
    if (Back || (Mods & ssShift)) {
      if (Caret > 0) ReplaceRange(Caret, -1, std::u16string());
    } else if (Caret < TextLength()) {
      ReplaceRange(Caret, 1, std::u16string());
    }
  } else {
    if (Clipboard) Clipboard->SetText(GetSelText());
    ReplaceSelection(std::u16string());
  }
  return true;
}

bool TFrameEditText::HandleShortcut(TKeyboardData* Key) {
  const uint8_t Mods = Key->Shift & (ssShift | ssAlt | ssCtrl);
  const uint16_t K = Key->Key;
  if (Mods == ssCtrl && K == 'A') {
    SelectAll();
    return true;
  }
  // When nothing could be undone the result is false, and the key stays unhandled for others.
  if ((Mods & ~ssShift) == ssCtrl && K == 'Z') return UndoRedo((Mods & ssShift) != 0);
  if (Mods == ssCtrl && K == 'Y') return UndoRedo(true);
  if (Clipboard) {
    if (Mods == ssCtrl && (K == vkInsert || K == 'C')) {
      if (HasSelection()) Clipboard->SetText(GetSelText());
      return true;
    }
    // Copying above works in a read-only editor, pasting does not; the paste keys then fall
    // through to the command table.
    if (((Mods == ssCtrl && K == 'V') || (Mods == ssShift && K == vkInsert)) && !ReadOnly) {
      std::u16string T;
      Clipboard->GetText(T);
      ReplaceSelection(T);
      return true;
    }
  }
  int32_t P = -1;
  switch (TTextInputClient::EditCommandForKey(K, Mods)) {
    // The result may be -1 here or one past the end in the next case; SetSelection clamps it.
    case 1: P = Caret - 1; break;
    case 2: P = Caret + 1; break;
    case 5:
    case 7: P = 0; break;
    case 6:
    case 8: P = TextLength(); break;
    case 11: P = WordStartBefore(Caret); break;
    case 12: P = WordEndAfter(Caret); break;
    default: return TTextInputClient::HandleKey(InputClient, K, Mods);
  }
  MoveCaret(Mods, P);
  return true;
}

void TFrameEditText::HandleCharacter(TKeyboardData* Key) {
  const uint8_t Mods = Key->Shift & (ssShift | ssAlt | ssCtrl);
  const char16_t C = Key->Key;
  // Compares for equality on purpose of the mask: Ctrl with Alt together, which AltGr gives on
  // Windows, matches neither this test nor the next, so such characters are typed.
  if (Mods == ssAlt) {
    Key->Handled = 1;
    if (C == vkBack) UndoRedo(false);
    return;
  }
  if (Mods == ssCtrl) {
    if (C == vkBack) {
      Key->Handled = 1;
      if (!HasSelection() && Caret > 0) ReplaceRange(Caret, -1, std::u16string());
    }
    return;
  }
  // Codes below 32, such as those of Enter or Escape, are not text and stay unhandled.
  if (!ReadOnly && C >= 32) {
    Key->Handled = 1;
    ReplaceSelection(std::u16string(1, C));
  }
}

void TFrameEditText::KeyInput(TKeyboardData* Key) {
  TFrameControl::KeyInput(Key);
  if (Key->Handled) return;
  const uint8_t Mods = Key->Shift & (ssShift | ssAlt | ssCtrl);
  switch (Key->Action) {
    case 0:
      if (Key->Key == vkBack && (Mods & ssAlt)) Key->Handled = 1;
      break;
    case 1:
      // Alt+Backspace is carried out when it arrives as a character, in HandleCharacter; acting
      // here as well would undo twice.
      if (Mods & ssAlt) break;
      if ((Key->Key == vkBack || Key->Key == vkDelete) && !ReadOnly) {
        if (HandleDeleteKey(Key)) Key->Handled = 1;
        break;
      }
      if (HandleShortcut(Key)) Key->Handled = 1;
      break;
    case 2: HandleCharacter(Key); break;
    default: break;
  }
}
