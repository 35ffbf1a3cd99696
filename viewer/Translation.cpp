/*
 * Gives the player its texts in the user's language. InitializeTranslation runs first: it turns
 * the system locale into an English language name through a fixed table, loads a document with one
 * section per language and hooks Translate into the show model. Translate then reads two shared
 * section pointers, the current language's first and English as the fallback. The pointers and the
 * document are globals without a lock, so loading must be over before another thread asks for a
 * text.
 */
#include "viewer/Translation.h"

#include <string>

#include "foundation/IniFile.h"
#include "foundation/OSVersion.h"
#include "foundation/ResourceStream.h"
#include "foundation/StringStream.h"
#include "foundation/UTF8.h"
#include "show/Local.h"

namespace {

// One language of the name table: its plain name and the names of some sublanguages.
struct TLanguageRow {
  uint16_t Primary;
  std::u16string_view Name;
  // A sublanguage missing here falls back to Name, so the list holds just those with a name of
  // their own.
  std::initializer_list<std::pair<uint16_t, std::u16string_view>> Subs;
};

// The English names of the system languages, by Windows primary and sublanguage id.
const TLanguageRow LanguageRows[] = {
    {0x01, u"Arabic",
     {{1, u"Arabic (Saudi Arabia)"}, {2, u"Arabic (Iraq)"}, {3, u"Arabic (Egypt)"}, {4, u"Arabic (Libya)"},
      {5, u"Arabic (Algeria)"}, {6, u"Arabic (Morocco)"}, {7, u"Arabic (Tunisia)"}, {8, u"Arabic (Oman)"},
      {9, u"Arabic (Yemen)"}, {10, u"Arabic (Syria)"}, {11, u"Arabic (Jordan)"}, {12, u"Arabic (Lebanon)"},
      {13, u"Arabic (Kuwait)"}, {14, u"Arabic (U.A.E)"}, {15, u"Arabic (Bahrain)"}, {16, u"Arabic (Qatar)"}}},
    {0x02, u"Bulgarian", {}},
    {0x03, u"Catalan", {}},
    {0x04, u"Chinese",
     {{1, u"Chinese (Taiwan)"}, {2, u"Chinese (PR China)"}, {3, u"Chinese (Hong Kong)"}, {4, u"Chinese (Singapore)"}}},
    {0x05, u"Czech", {}},
    {0x06, u"Danish", {}},
    {0x07, u"German",
     {{2, u"German (Swiss)"}, {3, u"German (Austrian)"}, {4, u"German (Luxembourg)"}, {5, u"German (Liechtenstein)"}}},
    {0x08, u"Greek", {}},
    {0x09, u"English",
     {{1, u"English (USA)"}, {2, u"English (UK)"}, {3, u"English (Australian)"}, {4, u"English (Canadian)"},
      {5, u"English (New Zealand)"}, {6, u"English (Irish)"}, {7, u"English (South Africa)"},
      {8, u"English (Jamaica)"}, {9, u"English (Caribbean)"}, {10, u"English (Belize)"}, {11, u"English (Trinidad)"}}},
    {0x0A, u"Spanish", {}},
    {0x0B, u"Finnish", {}},
    {0x0C, u"French",
     {{2, u"French (Belgian)"}, {3, u"French (Canadian)"}, {4, u"French (Swiss)"}, {5, u"French (Luxembourg)"}}},
    {0x0D, u"Hebrew", {}},
    {0x0E, u"Hungarian", {}},
    {0x0F, u"Icelandic", {}},
    {0x10, u"Italian", {{2, u"Italian (Swiss)"}}},
    {0x11, u"Japanese", {}},
    {0x12, u"Korean", {}},
    {0x13, u"Dutch", {{2, u"Dutch (Belgian)"}}},
    {0x14, u"Norwegian", {}},
    {0x15, u"Polish", {}},
    {0x16, u"Portugese", {{1, u"Portugese (Brazilian)"}}},
    {0x18, u"Romanian", {}},
    {0x19, u"Russian", {}},
    {0x1A, u"Croatian", {{2, u"Serbian (Latin)"}, {3, u"Serbian (Cyrillic)"}}},
    {0x1B, u"Slovak", {}},
    {0x1C, u"Albanian", {}},
    {0x1D, u"Swedish", {}},
    {0x1E, u"Thai", {}},
    {0x1F, u"Turkish", {}},
    {0x21, u"Indonesian", {}},
    {0x22, u"Ukrainian", {}},
    {0x23, u"Belarusian", {}},
    {0x24, u"Slovenian", {}},
    {0x25, u"Estonian", {}},
    {0x26, u"Latvian", {}},
    {0x27, u"Lithuanian", {}},
    {0x29, u"Farsi", {}},
    {0x2A, u"Vietnamese", {}},
    {0x2D, u"Basque", {}},
    {0x36, u"Afrikaans", {}},
    {0x38, u"Faeroese", {}},
};

// The language text and its two sections in use; the sections belong to the document.
TRef<TIniFile> LanguageDocument;
// Both are nil until InitializeTranslation has run; Translate tests each before use, so a text
// asked for earlier gets its fallback.
TIniSection* EnglishSection = nullptr;
TIniSection* CurrentSection = nullptr;

}  // namespace

// The first row with the primary id decides. (0x07, 3) gives "German (Austrian)", (0x07, 1) has no
// sublanguage entry and gives "German", and (0x17, 1) has no row and gives Default.
std::u16string LanguageNameOf(uint16_t Primary, uint16_t Sub, std::u16string_view Default) {
  for (const TLanguageRow& Row : LanguageRows) {
    if (Row.Primary != Primary) continue;
    for (const auto& [Id, Name] : Row.Subs)
      if (Id == Sub) return std::u16string(Name);
    return std::u16string(Row.Name);
  }
  return std::u16string(Default);
}

std::u16string SystemLanguageName(std::u16string_view Default) {
  TSysLocale Locale;
  GetSysLocale(Locale);
  return LanguageNameOf(static_cast<uint16_t>(Locale.PrimaryLanguage), static_cast<uint16_t>(Locale.SubLanguage),
                        Default);
}

// Items are named Section:Key inside a language section; with an empty Section the name is Key
// alone, without the colon. A hit in the current language ends the search, so English fills just
// the gaps of a partial translation.
std::u16string Translate(std::u16string_view Section, std::u16string_view Key, std::u16string_view Default) {
  std::u16string Name = Section.empty() ? std::u16string(Key) : std::u16string(Section) + u":" + std::u16string(Key);
  const TIniItem* Item = CurrentSection ? TIniList::FindItem(CurrentSection, Name) : nullptr;
  if (!Item && EnglishSection) Item = TIniList::FindItem(EnglishSection, Name);
  if (Item) return TIniItem::GetString(Item);
  if (Section == u"MNU") return std::u16string(Key);
  return std::u16string(Default);
}

void InitializeTranslation(std::u16string_view Text) {
  LanguageName = SystemLanguageName(u"English");
  TRef<TIniFile> Document(new TIniFile);
  if (Text.empty()) {
    TRef<TResourceStream> Stream = LoadResourceStream(u"LANGUAGES");
    if (Stream) Document->LoadFromStream(Stream.Get());
  } else {
    // The UTF-8 byte order mark goes in front so that the text announces its encoding to the
    // document's reader.
    TRef<TStringStream> Stream(new TStringStream("\xEF\xBB\xBF" + WideToUTF8(Text)));
    Document->LoadFromStream(Stream.Get());
  }
  // The section pointers refer into the document being replaced, so they must be set again right
  // after it; the three assignments belong together.
  LanguageDocument = Document;
  EnglishSection = LanguageDocument->ForceSection(u"English");
  CurrentSection = LanguageDocument->FindSection(GetLanguageName());
  TranslatorHook = &Translate;
}
