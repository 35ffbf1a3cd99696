#pragma once
// Text localisation: every user-visible text of the player is a reference "Section:Key:Default"
// (sections such as "MNU:", "BTN:", "MSG:") that passes through TranslateRef. The dictionary
// lookup itself is a hook the viewer installs at start-up.
#include <functional>
#include <string>
#include <string_view>

#include "foundation/RefObject.h"
#include "foundation/SystemTime.h"

// The dictionary lookup (Section, Key, Default -> text): the current language, then
// "English", then Default.
using TTranslatorHook =
    std::function<std::u16string(std::u16string_view Section, std::u16string_view Key, std::u16string_view Default)>;
// Empty until the viewer installs its lookup, once, before other threads start; reading it
// takes no lock.
extern TTranslatorHook TranslatorHook;
// The current user-interface language, "English" until the viewer sets another.
extern std::u16string LanguageName;

// What a lookup answers when the dictionary has no text for the key.
inline constexpr std::u16string_view NoTranslationMark = u"-notranslation-";

// References of the size units.
inline constexpr std::u16string_view SizeByteRef = u"Common:Size_Byte:byte";
inline constexpr std::u16string_view SizeKBRef = u"Common:Size_KB:KB";
inline constexpr std::u16string_view SizeMBRef = u"Common:Size_MB:MB";
inline constexpr std::u16string_view SizeGBRef = u"Common:Size_GB:GB";

// The hook's answer when installed, else Default.
std::u16string TranslateText(std::u16string_view Section, std::u16string_view Key, std::u16string_view Default);
// TranslateText with the no-translation mark as default; the mark gives "?" Key "@" Section.
std::u16string TranslateOrMark(std::u16string_view Section, std::u16string_view Key);
// "S:K:D" through TranslateText, "S:K" through TranslateOrMark; any other text (no colon,
// three or more) unchanged.
std::u16string TranslateRef(std::u16string_view Text);
// LanguageName cut before its first "(" and the blanks before it: "Deutsch (Deutschland)"
// gives "Deutsch".
std::u16string GetLanguageName();

// Turns dates into text for folder names.
class TDateConverter : public TRefObject {
 public:
  explicit TDateConverter(std::u16string Text) : FText(std::move(Text)) {}
  // Text := FormatDate(Date, Mask).
  virtual void Convert(std::u16string& Text, const TSystemTime& Date, const std::u16string& Mask);
  const std::u16string& GetText() const { return FText; }

 private:
  std::u16string FText;
};
