#pragma once
// The player's own texts in the user's language: the system language's English name, the
// built-in language text (a resource, one section per language) and the lookup installed as
// the show model's translation hook.
#include <cstdint>
#include <string>
#include <string_view>

// The English name of a system language by its primary and sublanguage identifiers; Default
// when the primary language is not known.
std::u16string LanguageNameOf(uint16_t Primary, uint16_t Sub, std::u16string_view Default);
// LanguageNameOf the system locale.
std::u16string SystemLanguageName(std::u16string_view Default);
// The lookup: Section:Key in the current language's section, then in "English"; not found, a
// "MNU" key gives Key itself and anything else Default.
std::u16string Translate(std::u16string_view Section, std::u16string_view Key, std::u16string_view Default);
// Sets LanguageName to SystemLanguageName("English"), reads the language text (Text, or the
// built-in one when empty) and installs Translate as the translation hook. Start-up, before
// other threads run; tests call it again with their own text.
void InitializeTranslation(std::u16string_view Text = {});
