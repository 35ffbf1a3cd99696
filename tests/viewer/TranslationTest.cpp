// The player's texts: the language-name table, the system language from the environment, the
// built-in language text with its English fallback, and the hook the viewer installs.
#include <gtest/gtest.h>

#include <string>

#include "foundation/UTF8.h"
#include "show/Local.h"
#include "support/ScopedEnv.h"
#include "viewer/Translation.h"
#include "viewer/Viewer.h"

namespace translation_test {

TEST(Translation, LanguageNamesByPrimaryAndSublanguage) {
  struct TCase {
    uint16_t Primary, Sub;
    const char16_t* Name;
  } Cases[] = {
      {0x07, 2, u"German (Swiss)"},   {0x07, 1, u"German"},           {0x07, 9, u"German"},
      {0x13, 1, u"Dutch"},            {0x13, 2, u"Dutch (Belgian)"},  {0x16, 1, u"Portugese (Brazilian)"},
      {0x16, 2, u"Portugese"},        {0x1A, 2, u"Serbian (Latin)"},  {0x1A, 1, u"Croatian"},
      {0x1A, 3, u"Serbian (Cyrillic)"}, {0x01, 16, u"Arabic (Qatar)"}, {0x01, 17, u"Arabic"},
      {0x09, 1, u"English (USA)"},    {0x09, 12, u"English"},         {0x38, 1, u"Faeroese"},
      {0x39, 1, u"the default"},      {0x17, 1, u"the default"},      {0x00, 0, u"the default"},
  };
  for (const TCase& C : Cases)
    EXPECT_EQ(LanguageNameOf(C.Primary, C.Sub, u"the default"), C.Name) << C.Primary << "/" << C.Sub;
}

// The language of the environment for one case; afterwards the built-in text is loaded again
// and the hook and the language name are put back as they were.
class TranslationEnv : public testing::Test {
 protected:
  void TearDown() override {
    InitializeTranslation();
    TranslatorHook = FSavedHook;
    LanguageName = FSavedName;
  }
  TTranslatorHook FSavedHook = TranslatorHook;
  std::u16string FSavedName = LanguageName;
  TScopedEnv All{"LC_ALL", nullptr};
  TScopedEnv Messages{"LC_MESSAGES", nullptr};
};

TEST_F(TranslationEnv, AnUnknownLanguageReadsAsUsEnglish) {
  TScopedEnv Lang("LANG", "hi_IN.UTF-8");
  EXPECT_EQ(SystemLanguageName(u"English"), u"English (USA)");
  InitializeViewer();
  EXPECT_EQ(LanguageName, u"English (USA)");
  EXPECT_EQ(GetLanguageName(), u"English");
  EXPECT_EQ(TranslateRef(u"MNU:Quit"), u"Quit Quorvane Player");
}

// Swiss German: the section "German", which the built-in text lacks, so English comes; the
// lookup rules of keys, menu keys and message defaults.
TEST_F(TranslationEnv, SwissGermanFallsBackToTheBuiltInEnglish) {
  TScopedEnv Lang("LANG", "de_CH.UTF-8");
  InitializeViewer();
  EXPECT_EQ(LanguageName, u"German (Swiss)");
  EXPECT_EQ(GetLanguageName(), u"German");
  ASSERT_TRUE(TranslatorHook);
  struct TCase {
    const char16_t* Ref;
    const char16_t* Text;
  } Cases[] = {
      {u"BTN:OK:Ok", u"OK"},
      {u"BTN:VISIT_SITE:Visit Site", u"Visit Website"},
      {u"MSG:INVALID_PLAYER_VERSION:x", u"Quorvane Player is out of date. Download and install the new version."},
      {u"MSG:About:Quorvane Player", u"Quorvane Player application plays shows created in Quorvane Studio."},
      {u"mnu:about:x", u"About Quorvane Player"},
      {u"MNU:Nowhere:Default", u"Nowhere"},
      {u"mnu:Nowhere:Default", u"Default"},
      {u"MSG:Nowhere:The default", u"The default"},
  };
  for (const TCase& C : Cases) EXPECT_EQ(TranslateRef(C.Ref), C.Text) << WideToUTF8(C.Ref);
  EXPECT_EQ(Translate(u"", u"BTN:Ok", u"d"), u"OK") << "an empty section: the key alone";
}

// A language text with a German section: its values win, English fills the gaps.
TEST_F(TranslationEnv, TheCurrentLanguagesSectionWins) {
  TScopedEnv Lang("LANG", "de_DE.UTF-8");
  InitializeTranslation(
      u"[English]\nBTN:Ok = OK\nBTN:CLOSE = Close\n[German]\nBTN:Ok = Gut\nMSG:About = Über den Spieler\n");
  EXPECT_EQ(TranslateRef(u"BTN:OK:Ok"), u"Gut");
  EXPECT_EQ(TranslateRef(u"MSG:About:x"), u"Über den Spieler");
  EXPECT_EQ(TranslateRef(u"BTN:CLOSE:x"), u"Close");
  // Without an English section the lookup still answers.
  InitializeTranslation(u"[German]\nBTN:Ok = Gut\n");
  EXPECT_EQ(TranslateRef(u"BTN:CLOSE:Schliessen"), u"Schliessen");
}

}  // namespace translation_test
