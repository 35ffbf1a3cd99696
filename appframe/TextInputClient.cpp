/*
 * Carries text edits and typed keys between an edit control and the holder of its callback.
 * InsertText changes the text through ReplaceText and only then moves the selection, so the
 * selection event finds the new text in place. HandleKey passes the key in the client's fields,
 * not as event arguments.
 */
#include "appframe/TextInputClient.h"

#include <algorithm>
#include <cstdlib>

#include "appframe/wnd/VirtualKeys.h"

bool TTextInputClient::SetSelection(const TTextSelection& Selection) {
  // The ends are compared in order, so turning 2..5 into 5..2 is a change and is reported.
  if (Selection.Start == FSelection.Start && Selection.End == FSelection.End) return true;
  FSelection = Selection;
  if (Callback) Callback(this, tceSelectionChanged, 0);
  return true;
}

bool TTextInputClient::CallClient(TTextInputClient* Client, uint8_t Event) {
  return Client && Client->Callback && Client->Callback(Client, Event, 0);
}

void TTextInputClient::InsertText(TTextInputClient* Client, const std::u16string& Text) {
  if (!Client) return;
  const TTextSelection S = Client->FSelection;
  // With the selection 7..3, Start is 3 and Length 4; two inserted code units put the caret at 5.
  const int32_t Start = std::min(S.Start, S.End);
  const int32_t Length = std::abs(S.End - S.Start);
  if (!Client->ReplaceText(Text, Start, Length)) return;
  const int32_t Caret = Start + static_cast<int32_t>(Text.size());
  Client->SetSelection({Caret, Caret});
}

bool TTextInputClient::HandleKey(TTextInputClient* Client, int32_t Key, TShiftState Shift) {
  if (!Client || (Shift & ssCtrl)) return false;
  if (Key == vkTab || Key == vkReturn || Key == vkEscape) return false;
  if (EditCommandForKey(Key, Shift) != 0) return false;
  Client->Key = Key;
  Client->KeyShift = Shift;
  // Cleared for each offer, or an earlier key's answer would count again; the callback's own
  // result is ignored.
  Client->KeyTaken = false;
  if (!Client->Callback) return false;
  Client->Callback(Client, tceKeyOffered, 0);
  return Client->KeyTaken;
}

int32_t TTextInputClient::EditCommandForKey(int32_t Key, TShiftState Shift) {
  const bool Ctrl = Shift & ssCtrl;
  switch (Key) {
    case vkLeft: return Ctrl ? 11 : 1;
    case vkRight: return Ctrl ? 12 : 2;
    case vkUp: return 3;
    case vkDown: return 4;
    case vkHome: return Ctrl ? 7 : 5;
    case vkEnd: return Ctrl ? 8 : 6;
    case vkPrior: return 9;
    case vkNext: return 10;
    default: return 0;
  }
}

TTextInputCallback TTextInputClient::SwapClientCallback(TTextInputClient* Client, const TTextInputCallback& Callback) {
  if (!Client) return {};
  TTextInputCallback Previous = Client->Callback;
  Client->Callback = Callback;
  return Previous;
}
