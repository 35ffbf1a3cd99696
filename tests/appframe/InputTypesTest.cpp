// Key names, shortcut texts and the wheel record's owner claim.
#include "appframe/InputTypes.h"

#include <gtest/gtest.h>

// Where a code has two spellings, PreferShort picks one: 0x12 gives Alt when short and Menu when
// not. A code without a name comes back as # and upper-case hex padded to at least two digits, so
// 0 gives #00, 0x0F gives #0F and 256 gives #100.
TEST(KeyNames, NamesOfCodes) {
  const struct {
    int32_t Code;
    bool PreferShort;
    const char16_t* Name;
  } Cases[] = {
      {0x12, true, u"Alt"},       {0x12, false, u"Menu"},    {0xA6, true, u"#A6"},      {0xA6, false, u"#A6"},
      {8, false, u"BackSpace"},   {8, true, u"BkSpc"},       {96, false, u"Numpad0"},   {96, true, u"Num0"},
      {91, true, u"LWin"},        {33, false, u"PageUp"},    {191, false, u"QuestionMark"},
      {123, true, u"F12"},        {135, false, u"F24"},      {65, true, u"A"},          {48, false, u"0"},
      {21, false, u"Hangul"},     {25, false, u"Kanji"},     {27, true, u"Esc"},        {145, false, u"ScrollLock"},
      {0, false, u"#00"},         {256, false, u"#100"},     {0x0F, false, u"#0F"},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(KeyName(C.Code, C.PreferShort), C.Name) << C.Code << (C.PreferShort ? " short" : "");
}

// Both spellings of a key are read and case does not matter. The answer 0 is ambiguous: it stands
// for a text that cannot be read and is also the value of #0. For hex texts the value counts, not
// the number of digits, so #000000041 still gives 0x41.
TEST(KeyNames, CodesOfNames) {
  const struct {
    const char16_t* Text;
    uint16_t Code;
  } Cases[] = {
      {u"#A6", 0xA6},      {u"#a6", 0xA6},       {u"#0", 0},          {u"#FFFF", 0xFFFF},
      {u"", 0},            {u"#", 0},            {u"#G1", 0},         {u"#1G", 0},
      // Values beyond the 16-bit key field name no key (they must not wrap onto one).
      {u"#10041", 0},      {u"#FFFFFFFF41", 0},  {u"#000000041", 0x41},
      {u"kanji", 25},      {u"KANJI", 25},       {u"Hanja", 0},       {u"Kana", 0},
      {u"Hangul", 21},     {u"num0", 96},        {u"NUMPAD0", 96},    {u"Esc", 27},
      {u"escape", 27},     {u"BackSpace", 8},    {u"bkspc", 8},       {u"LWin", 91},
      {u"PageDown", 34},   {u"PgDn", 34},        {u"QuestionMark", 191}, {u"f1", 112},
      {u"z", 'Z'},         {u"7", '7'},          {u"Back_Space", 0},  {u"Nothing", 0},
  };
  for (const auto& C : Cases) EXPECT_EQ(KeyCode(C.Text), C.Code) << std::string(C.Text, C.Text + std::char_traits<char16_t>::length(C.Text));
}

// Runs both name forms through the reader, including codes that only have the # form. The loop
// starts at 1 because 0 is also the reader's answer for failure, so a match there would prove
// nothing.
TEST(KeyNames, EveryNamedCodeReadsBack) {
  for (int32_t Code = 1; Code <= 255; ++Code)
    for (bool Short : {false, true}) EXPECT_EQ(KeyCode(KeyName(Code, Short)), Code) << Code << " " << Short;
}

TEST(ShortCuts, TextToShortCut) {
  const struct {
    const char16_t* Text;
    bool Ok;
    uint16_t Key;
    uint8_t Modifiers;
  } Cases[] = {
      {u"ctrl+S", false, 0, 0},          // modifier words are case-sensitive
      {u"Ctrl+", false, 0, 0},           {u"Ctrl++", false, 0, 0},
      {u"Shift+A+B", false, 0, 0},       {u"", false, 0, 0},
      {u"+A", false, 0, 0},              {u"Ctrl++A", false, 0, 0},
      {u"Alt+F4", true, 115, ssAlt},     {u"Ctrl+Alt+Del", true, 46, ssCtrl | ssAlt},
      {u"Ctrl+#41", true, 'A', ssCtrl},  {u"A", true, 'A', 0},
      {u"Cmd+Shift+Alt+Ctrl+Esc", true, 27, ssCmd | ssShift | ssAlt | ssCtrl},
      {u"Ctrl+#10041", false, 0, ssCtrl},
  };
  for (const auto& C : Cases) {
    // Filled with ones so that a field the parser leaves unset shows up as a mismatch below.
    TShortCut S{1, 1, 1};
    EXPECT_EQ(TextToShortCut(C.Text, S), C.Ok) << std::u16string(C.Text).size();
    // Rows with Ok false stop here, so their Key and Modifiers columns are not compared and the
    // record's content after a failure is left open.
    if (!C.Ok) continue;
    EXPECT_EQ(S.Key, C.Key);
    EXPECT_EQ(S.Modifiers, C.Modifiers);
    EXPECT_EQ(S.Mask, 15);
  }
}

// The writer has a fixed modifier order (Cmd before Alt, Shift before Ctrl) and uses the short key
// names. Key 0 gives an empty text even with Ctrl set.
TEST(ShortCuts, ShortCutToText) {
  const struct {
    TShortCut ShortCut;
    const char16_t* Text;
  } Cases[] = {
      {{'S', ssCtrl | ssShift, 15}, u"Shift+Ctrl+S"},
      {{27, ssCtrl, 15}, u"Ctrl+Esc"},
      {{46, ssShift, 15}, u"Shift+Del"},
      {{0, ssCtrl, 15}, u""},
      {{91, ssCmd | ssAlt, 0}, u"Cmd+Alt+LWin"},
      {{0xA6, 0, 15}, u"#A6"},
  };
  for (const auto& C : Cases) EXPECT_EQ(ShortCutToText(C.ShortCut), C.Text);
  // What is written reads back.
  TShortCut S;
  ASSERT_TRUE(TextToShortCut(u"Ctrl+Shift+S", S));
  EXPECT_EQ(ShortCutToText(S), u"Shift+Ctrl+S");
  TShortCut Back;
  // The text may differ from the one typed, since the modifiers are reordered, so the round trip
  // compares the fields.
  ASSERT_TRUE(TextToShortCut(ShortCutToText(S), Back));
  EXPECT_EQ(Back.Key, S.Key);
  EXPECT_EQ(Back.Modifiers, S.Modifiers);
}

TEST(WheelRecord, TheFirstOwnerThatAsksTakesTheMovement) {
  int A = 0, B = 0;
  TWheelRecord W = MakeWheelRecord(-2, 1, nullptr);
  EXPECT_EQ(WheelSteps(W), -2);
  EXPECT_EQ(W.VerticalDelta, -2.0f);
  EXPECT_EQ(W.HorizontalDelta, 1.0f);
  // The first call with an owner stores &A in the record, so the calls below depend on this order:
  // B then gets zeros, while A can still ask for the horizontal part.
  EXPECT_EQ(WheelDeltaY(W, &A), -2.0f);
  EXPECT_EQ(W.Owner, &A);
  const TWheelDelta Other = WheelDelta(W, &B);
  EXPECT_EQ(Other.X, 0.0f);
  EXPECT_EQ(Other.Y, 0.0f);
  EXPECT_EQ(WheelDelta(W, &A).X, 1.0f);
  // Asking without an owner always gets the movement and claims nothing.
  TWheelRecord Free = MakeWheelRecord(3, 0, nullptr);
  EXPECT_EQ(WheelDeltaY(Free, nullptr), 3.0f);
  EXPECT_EQ(Free.Owner, nullptr);
  void* Slot = &A;
  // The slot already holds &A: another owner is refused, a null one is let through.
  EXPECT_FALSE(ClaimOwnerSlot(Slot, &B));
  EXPECT_TRUE(ClaimOwnerSlot(Slot, nullptr));
  // The mouse button bits are dropped and only the keyboard modifiers stay.
  EXPECT_EQ(KeyModifierBits(ssCtrl | ssLeft | ssMiddle | ssCmd), ssCtrl | ssCmd);
}
