/*
 * Turns text references into user-interface text. TranslateRef splits a reference at its colons
 * and passes the parts to TranslateText or TranslateOrMark, which both end in TranslatorHook, or
 * in the default while no hook is installed.
 */
#include "show/Local.h"

#include "foundation/DateText.h"

TTranslatorHook TranslatorHook;
std::u16string LanguageName = u"English";

std::u16string TranslateText(std::u16string_view Section, std::u16string_view Key, std::u16string_view Default) {
  if (TranslatorHook) return TranslatorHook(Section, Key, Default);
  return std::u16string(Default);
}

std::u16string TranslateOrMark(std::u16string_view Section, std::u16string_view Key) {
  std::u16string S = TranslateText(Section, Key, NoTranslationMark);
  // Without a hook the mark comes straight back, so key "Open" of section "BTN" gives "?Open@BTN".
  if (S == NoTranslationMark) {
    S = u"?";
    S.append(Key).append(u"@").append(Section);
  }
  return S;
}

std::u16string TranslateRef(std::u16string_view Text) {
  const size_t C1 = Text.find(u':');
  if (C1 == std::u16string_view::npos) return std::u16string(Text);
  const size_t C2 = Text.find(u':', C1 + 1);
  const std::u16string_view Section = Text.substr(0, C1);
  if (C2 == std::u16string_view::npos) return TranslateOrMark(Section, Text.substr(C1 + 1));
  // A third colon makes the split ambiguous, so "a:b:c:d" comes back whole.
  if (Text.find(u':', C2 + 1) != std::u16string_view::npos) return std::u16string(Text);
  return TranslateText(Section, Text.substr(C1 + 1, C2 - C1 - 1), Text.substr(C2 + 1));
}

std::u16string GetLanguageName() {
  const size_t P = LanguageName.find(u'(');
  if (P == std::u16string::npos) return LanguageName;
  size_t End = P;
  while (End > 0 && LanguageName[End - 1] <= u' ') --End;
  // A name that starts with "(" gives an empty text.
  return LanguageName.substr(0, End);
}

void TDateConverter::Convert(std::u16string& Text, const TSystemTime& Date, const std::u16string& Mask) {
  Text = FormatDate(Date, Mask);
}
