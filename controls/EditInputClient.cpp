#include "controls/EditInputClient.h"

#include <algorithm>

#include "controls/FrameEditText.h"

bool TEditInputClient::SetSelection(const TTextSelection& Selection) {
  if (Edit) {
    const int32_t Len = Edit->TextLength();
    Edit->Caret = std::clamp(Selection.End, 0, Len);
    Edit->Anchor = std::clamp(Selection.Start, 0, Len);
    Edit->ScrollToCaret();
  }
  return TTextInputClient::SetSelection(Selection);
}

bool TEditInputClient::ReplaceText(const std::u16string& Text, int32_t Start, int32_t Length) {
  // The window hands typed characters here once the editor has offered their key, so a
  // read-only editor refuses them here as it does in its own character handling.
  if (!Edit || Edit->ReadOnly) return false;
  Edit->ReplaceRange(Start, Length, Text);
  return true;
}

void TEditInputClient::GetText(std::u16string& Text, int32_t Start, int32_t Length) {
  Text.clear();
  if (!Edit) return;
  const std::u16string& S = Edit->Text();
  const int32_t Len = static_cast<int32_t>(S.size());
  const int32_t From = std::clamp(Start, 0, Len);
  const int32_t Count = std::clamp(Length, 0, Len - From);
  Text = S.substr(static_cast<size_t>(From), static_cast<size_t>(Count));
}

int32_t TEditInputClient::GetTextLength() { return Edit ? Edit->TextLength() : 0; }
