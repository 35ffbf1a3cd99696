#pragma once
// TTextStore: the text of a one-line editor with its font, the laid-out element (made on
// demand, dropped on every change) and the font's line metrics. With a PasswordChar the element
// shows that character once per character of the text.
#include <cstdint>
#include <string>

#include "appframe/TextServices.h"
#include "controls/DrawFrames.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "imaging/FontParams.h"

class TTextStore : public TRefObject {
 public:
  // Services (the device that lays out and measures text) is required (asserted).
  TTextStore(TFrameDevice* AServices, const TFontParams& AFont);
  void Dispose() override;

  TFrameDevice* Services;  // not counted
  TFontParams Font;
  std::u16string Text;
  TRef<TTextElement> Element;  // made by GetTextElement
  int32_t Ascent = 0;
  int32_t LineHeight = 0;
  char16_t PasswordChar = 0;  // 0: the text itself is shown

  // The laid-out text (or password characters), made when missing.
  TTextElement* GetTextElement();
  // x of boundary P: 0 for an empty text or P below 0; P past the end counts as the end.
  int32_t CaretX(int32_t P);
  int32_t TextWidth();
  // Deletes |Count| characters from C (Start + Count when Count < 0, else Start), inserts
  // NewText at C and answers C + its length, the new caret.
  int32_t Replace(int32_t Start, int32_t Count, const std::u16string& NewText);
  // Only other colours: copied in place; else the element dropped and the metrics taken again.
  void SetFont(const TFontParams& Params);
  // The text and background colours of the font and of the element.
  void SetColors(TFColor Color, TFColor BkColor);
  // Drops the element (the text or how it is shown changed).
  void DropElement() { Element = nullptr; }
  // Ascent and LineHeight from Services for Font.
  void UpdateMetrics();
};
