#pragma once
// TEditInputClient: the text-input client of a one-line editor: the window's input method
// reads and replaces the editor's text and moves its selection through it.
#include <cstdint>
#include <string>

#include "appframe/TextInputClient.h"

class TFrameEditText;

class TEditInputClient : public TTextInputClient {
 public:
  explicit TEditInputClient(TFrameEditText* AEdit) : Edit(AEdit) {}
  TFrameEditText* Edit;  // not counted; cleared when the editor goes

  // The editor's Caret and Anchor (End and Start), then the inherited handling.
  bool SetSelection(const TTextSelection& Selection) override;
  // Replaces Length characters from Start; true. Refused (false) while the editor is ReadOnly.
  bool ReplaceText(const std::u16string& Text, int32_t Start, int32_t Length) override;
  void GetText(std::u16string& Text, int32_t Start, int32_t Length) override;
  int32_t GetTextLength() override;
};
