/*
 * Keeps a line of text and its laid-out element in step: edits and font changes drop the element,
 * and the next measurement makes it again from the current text, font and password character. Code
 * that writes Text or PasswordChar directly has to call DropElement itself.
 */
#include "controls/TextStore.h"

#include <algorithm>

#include "foundation/Assert.h"

TTextStore::TTextStore(TFrameDevice* AServices, const TFontParams& AFont) : Services(AServices), Font(AFont) {
  VYK_ASSERT(Services != nullptr, "xqStdFrameEdit: a text store needs drawing services");
  UpdateMetrics();
}

void TTextStore::Dispose() {
  Element = nullptr;
  TRefObject::Dispose();
}

void TTextStore::UpdateMetrics() {
  TSurfaceFontMetrics M;
  Services->GetFontMetrics(Font, M);
  Ascent = M.Ascent;
  LineHeight = M.LineHeight;
}

TTextElement* TTextStore::GetTextElement() {
  if (!Element) {
    TTextElementParams P;
    // One password character per UTF-16 unit, so a caret boundary means the same in Text and in
    // the element.
    P.Text = PasswordChar ? std::u16string(Text.size(), PasswordChar) : Text;
    P.Font = Font;
    P.Direction = tdLTREmbed;
    Element = Services->CreateTextElement(P);
  }
  return Element.Get();
}

int32_t TTextStore::CaretX(int32_t P) {
  if (Text.empty() || P <= 0) return 0;
  TTextElement* E = GetTextElement();
  if (!E) return 0;
  P = std::min(P, static_cast<int32_t>(Text.size()));
  return E->MeasureRangeCached(1, P);
}

int32_t TTextStore::TextWidth() {
  if (Text.empty()) return 0;
  TTextElement* E = GetTextElement();
  return E ? E->GetWidth() : 0;
}

int32_t TTextStore::Replace(int32_t Start, int32_t Count, const std::u16string& NewText) {
  DropElement();
  const int32_t Len = static_cast<int32_t>(Text.size());
  // A negative Count deletes backwards: in "abcd", Start 3 and Count -2 remove "bc" and put C at
  // 1.
  int32_t C = Count < 0 ? Start + Count : Start;
  int32_t N = Count < 0 ? -Count : Count;
  C = std::clamp(C, 0, Len);
  // C is clamped first, because the room left for N depends on it.
  N = std::clamp(N, 0, Len - C);
  Text.replace(static_cast<size_t>(C), static_cast<size_t>(N), NewText);
  return C + static_cast<int32_t>(NewText.size());
}

void TTextStore::SetFont(const TFontParams& Params) {
  if (FontParamsSameFont(Font, Params)) {
    FontParamsAssign(Font, Params, fpaColors);
    if (Element) Element->SetFontColors(Font);
    return;
  }
  DropElement();
  Font = Params;
  UpdateMetrics();
}

void TTextStore::SetColors(TFColor Color, TFColor BkColor) {
  Font.Color = Color;
  Font.BkColor = BkColor;
  if (Element) Element->SetFontColors(Font);
}
