// Any bytes as a caption with text macros, expanded through an owner whose answers are
// further pieces of the same bytes (so values hold macros too). Expansion must end, and an
// empty result is never returned.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/UTF8.h"
#include "text/MacroParser.h"

namespace macroparser_fuzz {
// Answers each call with the next piece of the input, of a length the input gives.
struct TPieceOwner {
  std::u16string Source;
  size_t Cursor = 0;
  void Answer(const std::u16string&, int32_t Number, std::u16string& Value) {
    if (Source.empty()) return;
    const size_t Length = (static_cast<size_t>(Source[Cursor % Source.size()]) + static_cast<size_t>(Number & 7)) % 40;
    for (size_t I = 0; I < Length; ++I) Value += Source[(Cursor + I) % Source.size()];
    Cursor += Length + 1;
  }
};
}  // namespace macroparser_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > (1 << 16)) return 0;
  const std::u16string Text = UTF8BufToWideReplace(Data, static_cast<int32_t>(Size), 0, static_cast<int32_t>(Size));
  macroparser_fuzz::TPieceOwner Owner;
  Owner.Source = Text;
  TRef<TMTParser> Parser = MakeRef<TMTParser>();
  Parser->OnMacro = MakeMethod<&macroparser_fuzz::TPieceOwner::Answer>(&Owner);
  std::u16string Result;
  Parser->Expand(Result, Text);
  if (Result.empty()) std::abort();
  std::u16string Plain = Text;
  Parser->ExpandPlain(Plain, u"<%SlideIndex%>");
  Parser->ExpandMainImage(Plain);
  (void)MacroImageNumber(Text);
  return 0;
}
