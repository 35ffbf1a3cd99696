// Translation of text references with and without the viewer's dictionary hook, the language
// name, and the date converter.
#include <gtest/gtest.h>

#include "foundation/Ref.h"
#include "show/Local.h"

namespace {
namespace local_test {

// Installs a hook for one test and removes it again.
struct TScopedTranslator {
  explicit TScopedTranslator(TTranslatorHook Hook) { TranslatorHook = std::move(Hook); }
  // Sets the hook to null and does not restore an earlier one, so two of these must not be nested.
  ~TScopedTranslator() { TranslatorHook = nullptr; }
};

}  // namespace local_test
}  // namespace

using namespace local_test;

// A reference has two or three parts: section, key and an optional default. Without a default the
// mark "?KEY@MSG" is returned, while a trailing colon is an empty default and gives an empty text.
// One part, or more than three, comes back unchanged.
TEST(Local, ReferencesWithoutHook) {
  const struct {
    const char16_t* Text;
    const char16_t* Result;
  } Cases[] = {
      {u"MSG:KEY:Default", u"Default"},
      {u"MSG:KEY", u"?KEY@MSG"},
      {u"MSG:KEY:", u""},
      {u"plain", u"plain"},
      {u"a:b:c:d", u"a:b:c:d"},
      {u"a:b:c:d:e", u"a:b:c:d:e"},
      {u"", u""},
  };
  for (const auto& C : Cases) EXPECT_EQ(TranslateRef(C.Text), C.Result);
  EXPECT_EQ(TranslateText(u"S", u"K", u"D"), u"D");
}

TEST(Local, ReferencesThroughHook) {
  TScopedTranslator Scope([](std::u16string_view Section, std::u16string_view Key, std::u16string_view Default) {
    // Only this key is known and answers with its section; for the rest the default is handed
    // back.
    if (Key == u"Known") return u"[" + std::u16string(Section) + u"]";
    return std::u16string(Default);
  });
  EXPECT_EQ(TranslateRef(u"MSG:Known:Default"), u"[MSG]");
  EXPECT_EQ(TranslateRef(u"MSG:Other:Default"), u"Default");
  EXPECT_EQ(TranslateRef(u"BTN:Known"), u"[BTN]");
  // The dictionary answering with the no-translation mark.
  EXPECT_EQ(TranslateRef(u"BTN:Other"), u"?Other@BTN");
  EXPECT_EQ(TranslateOrMark(u"MNU", u"Known"), u"[MNU]");
  EXPECT_EQ(SizeKBRef, u"Common:Size_KB:KB");
  // The hook does not know this key, so the default inside the reference itself appears.
  EXPECT_EQ(TranslateRef(SizeGBRef), u"GB");
}

TEST(Local, LanguageName) {
  const std::u16string Saved = LanguageName;
  EXPECT_EQ(GetLanguageName(), u"English");
  const struct {
    const char16_t* Name;
    const char16_t* Result;
  } Cases[] = {{u"Deutsch (Deutschland)", u"Deutsch"},
               {u"English", u"English"},
               {u"Portugu\u00EAs\t \r(Brasil) (x)", u"Portugu\u00EAs"},
               {u"(none)", u""}};
  // The name ends at the first bracket, and blanks, tabs and returns before it are dropped;
  // "(none)" therefore leaves nothing.
  for (const auto& C : Cases) {
    LanguageName = C.Name;
    EXPECT_EQ(GetLanguageName(), C.Result);
  }
  // LanguageName is global, so the value found at the start is put back.
  LanguageName = Saved;
}

TEST(Local, DateConverterFormatsByMask) {
  auto Converter = MakeRef<TDateConverter>(u"unused");
  TSystemTime Date{};
  Date.Year = 2024;
  Date.Month = 3;
  Date.Day = 7;
  // The old content must be replaced, not added to. The mask pads month and day to two digits: 3
  // becomes "03".
  std::u16string Text = u"old";
  Converter->Convert(Text, Date, u"YYYY-MM-DD");
  EXPECT_EQ(Text, u"2024-03-07");
}
