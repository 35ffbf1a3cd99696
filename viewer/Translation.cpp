#include "viewer/Translation.h"

std::u16string LanguageNameOf(uint16_t, uint16_t, std::u16string_view Default) { return std::u16string(Default); }
std::u16string SystemLanguageName(std::u16string_view Default) { return std::u16string(Default); }
std::u16string Translate(std::u16string_view, std::u16string_view, std::u16string_view Default) {
  return std::u16string(Default);
}
void InitializeTranslation(std::u16string_view) {}
