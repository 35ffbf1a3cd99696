// Any bytes as a shortcut text (UTF-8), as shows store them in their input mapping. Besides
// crashes and undefined behaviour it checks that a text that reads as a shortcut is written
// back as one that reads to the same key and modifiers, and that a key field never holds a
// value a text named beyond 16 bits.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "appframe/InputTypes.h"
#include "foundation/TextConv.h"

namespace {
void ShortCutFuzzCheck(bool Ok) {
  if (!Ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::u16string Text = FromUtf8(std::string_view(reinterpret_cast<const char*>(Data), Size));
  TShortCut S;
  if (!TextToShortCut(Text, S)) return 0;
  ShortCutFuzzCheck(S.Key != 0 && S.Mask == 15 && (S.Modifiers & ~0x0F) == 0);
  TShortCut Back;
  ShortCutFuzzCheck(TextToShortCut(ShortCutToText(S), Back));
  ShortCutFuzzCheck(Back.Key == S.Key && Back.Modifiers == S.Modifiers);
  ShortCutFuzzCheck(KeyCode(KeyName(S.Key, false)) == S.Key);
  return 0;
}
