// The translators from input messages to key, mouse and wheel reports, over the headless
// backend (which answers the key states the tests set).
#include "appframe/InputTranslation.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "appframe/wnd/Platform.h"
#include "appframe/wnd/VirtualKeys.h"
#include "appframe/wnd/headless/HeadlessWndAPI.h"
#include "foundation/CodePages.h"

namespace {
namespace inputtranslationtest {

// One call of the key callback. The defaulted comparison lets a test compare a whole sequence of
// reports at once.
struct TKeyReport {
  TShiftState Shift;
  uint16_t Key;
  int32_t Kind;
  friend bool operator==(const TKeyReport&, const TKeyReport&) = default;
};

// One call of the mouse callback, with the position as signed numbers, since a point can lie left
// of or above the window.
struct TMouseReport {
  TShiftState Shift;
  int32_t X, Y, Button, Action;
  friend bool operator==(const TMouseReport&, const TMouseReport&) = default;
};

// Records reports; consumes the key-downs of the keys in Consume.
struct TRecorder {
  std::vector<TKeyReport> Keys;
  std::vector<TMouseReport> Mouse;
  std::vector<int32_t> Steps;
  std::set<uint16_t> Consume;

  // Key is a reference, and setting it to 0 is how a handler consumes a key-down. The report is
  // stored first, so Keys still shows the real key.
  void OnKey(TShiftState Shift, uint16_t& Key, int32_t Kind) {
    Keys.push_back({Shift, Key, Kind});
    if (Kind == kkDown && Consume.count(Key)) Key = 0;
  }
  void OnMouse(TShiftState Shift, int32_t X, int32_t Y, int32_t Button, int32_t Action) {
    Mouse.push_back({Shift, X, Y, Button, Action});
  }
  // Only the steps matter to the wheel tests, so modifiers and position are dropped.
  void OnWheel(TShiftState, int32_t, int32_t, int32_t S) { Steps.push_back(S); }

  TKeyReportCallback KeyMethod() { return MakeMethod<&TRecorder::OnKey>(this); }
  TMouseReportCallback MouseMethod() { return MakeMethod<&TRecorder::OnMouse>(this); }
  TWheelReportCallback WheelMethod() { return MakeMethod<&TRecorder::OnWheel>(this); }
  // The characters reported.
  std::u16string Chars() const {
    // Leaves out key-downs and key-ups, whose Key is a key code and not a character.
    std::u16string S;
    for (const TKeyReport& K : Keys)
      if (K.Kind == kkChar) S += static_cast<char16_t>(K.Key);
    return S;
  }
};

// Builds the message Windows would send: with Alt held it is the system variant and carries the
// Alt bit. The 1 in the low bits is the repeat count.
TWndMsg KeyDownMsg(uint16_t Vk, bool Alt) {
  return {1, Alt ? wmSysKeyDown : wmKeyDown, Vk, static_cast<intptr_t>(1 | (Alt ? kfAltDown : 0u))};
}
TWndMsg KeyUpMsg(uint16_t Vk, bool Alt) {
  // Releasing Alt itself is a system key-up even though Alt no longer counts as held, so vkMenu
  // picks that message without the Alt bit. kfRepeat and kfUp mark a key that was down and is now
  // released.
  return {1, Alt || Vk == vkMenu ? wmSysKeyUp : wmKeyUp, Vk,
          static_cast<intptr_t>(1 | kfRepeat | kfUp | (Alt ? kfAltDown : 0u))};
}
TWndMsg CharMsg(char16_t C, bool Alt) {
  return {1, Alt ? wmSysChar : wmChar, C, static_cast<intptr_t>(1 | (Alt ? kfAltDown : 0u))};
}
// Y goes into the high 16 bits, X into the low ones. The casts through uint16_t keep a negative X
// from spilling into Y: (-7, 300) becomes 0x012CFFF9.
intptr_t Point(int32_t X, int32_t Y) {
  return static_cast<intptr_t>((static_cast<uint32_t>(static_cast<uint16_t>(Y)) << 16) | static_cast<uint16_t>(X));
}
// The movement sits in the high 16 bits and the held keys in the low ones. A movement of -130 is
// stored there as 0xFF7E.
TWndMsg WheelMsg(TWindowHandle W, int16_t Delta, uint16_t Keys = 0) {
  return {W, wmMouseWheel, static_cast<intptr_t>((static_cast<uint32_t>(static_cast<uint16_t>(Delta)) << 16) | Keys),
          Point(3, 4)};
}

class InputTranslation : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitializePlatform(TPlatformKind::Headless), TPlatformKind::Headless);
    // The default code page is global and decides what Alt codes with a leading 0 give. The tests
    // expect 1252, so the old value is kept for TearDown.
    FSavedCodePage = DefaultAnsiCodePage();
    ASSERT_TRUE(SetDefaultAnsiCodePage(1252));
    // The wheel's rest is shared by the whole process. Movement left over from an earlier test
    // would shift the steps counted here.
    ResetWheelAccumulator();
  }
  void TearDown() override {
    SetDefaultAnsiCodePage(FSavedCodePage);
    ResetWheelAccumulator();
    FinalizePlatform();
  }
  // Alt down, the keys (down and up, with their text when given), Alt up; the characters reported.
  std::u16string Compose(const std::vector<uint16_t>& Keys, const std::u16string& Text = {}) {
    TRecorder R;
    TKeyTranslationState S;
    const TKeyReportCallback CB = R.KeyMethod();
    // Pressing Alt starts the composition; S carries its progress from one message to the next.
    TranslateKeyMessage(KeyDownMsg(vkMenu, true), CB, S);
    for (size_t I = 0; I < Keys.size(); ++I) {
      TranslateKeyMessage(KeyDownMsg(Keys[I], true), CB, S);
      // The text arrives between key-down and key-up, as it does in a real message queue. Text may
      // be shorter than Keys; the remaining keys then send none.
      if (I < Text.size()) TranslateKeyMessage(CharMsg(Text[I], true), CB, S);
      TranslateKeyMessage(KeyUpMsg(Keys[I], true), CB, S);
    }
    // A composed character is reported when Alt is released, so this message completes the code.
    // Afterwards the state must be idle again, whether or not a character came out.
    TranslateKeyMessage(KeyUpMsg(vkMenu, false), CB, S);
    EXPECT_EQ(S.Mode, 0);
    return R.Chars();
  }

 private:
  int FSavedCodePage = 1252;
};

constexpr uint16_t Np(int D) { return static_cast<uint16_t>(vkNumpad0 + D); }

}  // namespace inputtranslationtest
}  // namespace

using inputtranslationtest::InputTranslation;
using inputtranslationtest::TKeyReport;
using inputtranslationtest::TMouseReport;
using inputtranslationtest::TRecorder;

TEST_F(InputTranslation, MouseMessagesGiveButtonsAndActions) {
  using inputtranslationtest::Point;
  // Left, right and middle are buttons 1, 4 and 5; actions 1, 2 and 3 are down, up and double
  // click. A double click gives two reports, first the down and then the double click, and a plain
  // move is 0, 0.
  const struct {
    uint32_t Msg;
    std::vector<std::pair<int32_t, int32_t>> Reports;  // button, action
  } Cases[] = {
      {wmMouseMove, {{0, 0}}},
      {wmLButtonDown, {{1, 1}}}, {wmLButtonUp, {{1, 2}}}, {wmLButtonDblClk, {{1, 1}, {1, 3}}},
      {wmRButtonDown, {{4, 1}}}, {wmRButtonUp, {{4, 2}}}, {wmRButtonDblClk, {{4, 1}, {4, 3}}},
      {wmMButtonDown, {{5, 1}}}, {wmMButtonUp, {{5, 2}}}, {wmMButtonDblClk, {{5, 1}, {5, 3}}},
  };
  for (const auto& C : Cases) {
    TRecorder R;
    // The same flags go with every message, so Shift and Left are expected even where another
    // button changed.
    EXPECT_TRUE(TranslateMouseMessage({1, C.Msg, mkShift | mkLButton, Point(-7, 300)}, R.MouseMethod()));
    std::vector<TMouseReport> Expected;
    for (auto [Button, Action] : C.Reports) Expected.push_back({ssShift | ssLeft, -7, 300, Button, Action});
    EXPECT_EQ(R.Mouse, Expected) << std::hex << C.Msg;
  }
  TRecorder R;
  EXPECT_FALSE(TranslateMouseMessage({1, wmMouseWheel, 0, 0}, R.MouseMethod()));
  EXPECT_FALSE(TranslateMouseMessage({1, wmKeyDown, 0, 0}, R.MouseMethod()));
  EXPECT_FALSE(TranslateMouseMessage({1, wmMouseMove + 0x0C, 0, 0}, R.MouseMethod()));  // an X button
  EXPECT_TRUE(R.Mouse.empty());
  // Alt and the Windows keys come from the key state; the other flags from the message.
  HeadlessWndAPI()->SetKeyState(vkMenu, true);
  // The message has flags for neither Alt nor the Windows key, so both must come from the key
  // state set here. The move below brings Ctrl, Right and Middle in its flags.
  HeadlessWndAPI()->SetKeyState(vkRWin, true);
  TranslateMouseMessage({1, wmMouseMove, mkControl | mkRButton | mkMButton, 0}, R.MouseMethod());
  EXPECT_EQ(R.Mouse.back().Shift, ssAlt | ssCmd | ssCtrl | ssRight | ssMiddle);
}

TEST_F(InputTranslation, WheelStepsShareOneAccumulator) {
  using inputtranslationtest::WheelMsg;
  // One step is 120 units. 200 gives one step and keeps 80, and 40 more makes the next. -130 gives
  // -1 and keeps -10; then 10 brings the sum to 0 without a report, and 120 gives +1.
  const struct {
    const char* Name;
    std::vector<int16_t> Deltas;
    std::vector<int32_t> Steps;
  } Cases[] = {
      {"three partial notches", {40, 40, 40}, {1}},
      {"the rest is kept", {200, 40}, {1, 1}},
      {"downwards, truncated", {-130}, {-1}},
      {"downwards keeps its rest", {-130, 10, 120}, {-1, 1}},
      {"several notches at once", {360}, {3}},
  };
  for (const auto& C : Cases) {
    ResetWheelAccumulator();
    TRecorder R;
    // A wheel message counts as handled even when the movement is too small for a step.
    for (int16_t D : C.Deltas) EXPECT_TRUE(TranslateWheelMessage(WheelMsg(1, D), R.WheelMethod())) << C.Name;
    EXPECT_EQ(R.Steps, C.Steps) << C.Name;
  }
  // Another window's movement adds to the same accumulator: the report comes on the second.
  ResetWheelAccumulator();
  TRecorder First, Second;
  TranslateWheelMessage(WheelMsg(1, 40), First.WheelMethod());
  // 40 from window 1 and 80 from window 2 make 120, and the step goes to the callback of the
  // message that completed it.
  TranslateWheelMessage(WheelMsg(2, 80), Second.WheelMethod());
  EXPECT_TRUE(First.Steps.empty());
  EXPECT_EQ(Second.Steps, std::vector<int32_t>{1});
  EXPECT_FALSE(TranslateWheelMessage({1, wmMouseMove, 0, 0}, First.WheelMethod()));
}

TEST_F(InputTranslation, ACharacterAfterAConsumedKeyDownIsDropped) {
  using inputtranslationtest::CharMsg;
  using inputtranslationtest::KeyDownMsg;
  using inputtranslationtest::KeyUpMsg;
  TRecorder R;
  R.Consume = {'A'};
  // One state has to serve the whole sequence, because a key-down leaves its mark there for the
  // character that follows.
  TKeyTranslationState S;
  const TKeyReportCallback CB = R.KeyMethod();
  EXPECT_TRUE(TranslateKeyMessage(KeyDownMsg('A', false), CB, S));
  EXPECT_TRUE(S.LastConsumed);
  EXPECT_TRUE(TranslateKeyMessage(CharMsg(u'a', false), CB, S));  // dropped
  // A key-down that is not consumed ends the rule from the earlier 'A', so the 'b' gets through.
  EXPECT_TRUE(TranslateKeyMessage(KeyDownMsg('B', false), CB, S));
  TranslateKeyMessage(CharMsg(u'b', false), CB, S);  // passes
  TranslateKeyMessage(KeyDownMsg('A', false), CB, S);
  TranslateKeyMessage(KeyUpMsg('A', false), CB, S);
  TranslateKeyMessage(CharMsg(u'c', false), CB, S);  // the key-up ended the rule
  EXPECT_EQ(R.Chars(), u"bc");
  // The consumed 'A' is still reported as a key-down. Only its character u'a' is missing from the
  // list.
  const std::vector<TKeyReport> Expected = {{0, 'A', kkDown}, {0, 'B', kkDown}, {0, u'b', kkChar},
                                            {0, 'A', kkDown}, {0, 'A', kkUp},   {0, u'c', kkChar}};
  EXPECT_EQ(R.Keys, Expected);
  EXPECT_FALSE(TranslateKeyMessage({1, wmMouseMove, 0, 0}, CB, S));
}

TEST_F(InputTranslation, KeyModifiersComeFromTheKeyStateAndTheAltBit) {
  using inputtranslationtest::KeyDownMsg;
  TRecorder R;
  TKeyTranslationState S;
  HeadlessWndAPI()->SetKeyState(vkShift, true);
  HeadlessWndAPI()->SetKeyState(vkControl, true);
  HeadlessWndAPI()->SetKeyState(vkLWin, true);
  HeadlessWndAPI()->SetKeyState(vkMenu, true);  // Alt counts only through the message's bit
  TranslateKeyMessage(KeyDownMsg('K', false), R.KeyMethod(), S);
  // The key state is the same for both messages. Only this one has the Alt bit, and only its
  // report may show ssAlt.
  TranslateKeyMessage(KeyDownMsg('K', true), R.KeyMethod(), S);
  ASSERT_EQ(R.Keys.size(), 2u);
  EXPECT_EQ(R.Keys[0].Shift, ssShift | ssCtrl | ssCmd);
  EXPECT_EQ(R.Keys[1].Shift, ssShift | ssCtrl | ssCmd | ssAlt);
}

TEST_F(InputTranslation, AltNumpadComposition) {
  using inputtranslationtest::Np;
  // The digits build a decimal number: 2, 3, 3 gives 233, which is é in code page 1252 and Θ in
  // 437. With Num Lock off the same keys send Insert for 0, Down for 2 and Next for 3. The seven
  // other keys spell 4567891, which is above 255 and gives nothing. The twelve nines would not
  // even fit into 32 bits.
  const struct {
    const char* Name;
    std::vector<uint16_t> Keys;
    std::u16string Chars;
  } Cases[] = {
      {"leading 0: the default code page", {Np(0), Np(2), Np(3), Np(3)}, u"\u00E9"},
      {"no leading 0: code page 437", {Np(2), Np(3), Np(3)}, u"\u0398"},
      {"control codes show their glyphs", {Np(1)}, u"\u263A"},
      {"the last glyph", {Np(3), Np(1)}, u"\u25BC"},
      {"code 32", {Np(3), Np(2)}, u" "},
      {"code page 437's byte 127 is its glyph", {Np(1), Np(2), Np(7)}, u"\u2302"},
      {"code page 1252's euro", {Np(0), Np(1), Np(2), Np(8)}, u"\u20AC"},
      {"0 alone", {Np(0)}, u""},
      {"beyond 255", {Np(2), Np(5), Np(6)}, u""},
      {"Num Lock off, leading 0", {vkInsert, vkDown, vkNext, vkNext}, u"\u00E9"},
      {"Num Lock off", {vkDown, vkNext, vkNext}, u"\u0398"},
      {"Num Lock off, the other keys", {vkLeft, vkClear, vkRight, vkHome, vkUp, vkPrior, vkEnd}, u""},
      {"Num Lock off: 65", {vkRight, vkClear}, u"A"},
      {"another key ends it", {Np(6), 'X', Np(5)}, u""},
      {"twelve digits", std::vector<uint16_t>(12, Np(9)), u""},
      {"Alt alone", {}, u""},
  };
  for (const auto& C : Cases) EXPECT_EQ(Compose(C.Keys), C.Chars) << C.Name;
}

TEST_F(InputTranslation, CompositionDropsTheKeypadTextAndIgnoresConsumedKeys) {
  using inputtranslationtest::CharMsg;
  using inputtranslationtest::KeyDownMsg;
  using inputtranslationtest::KeyUpMsg;
  using inputtranslationtest::Np;
  // The keypad digits' own text does not get through while composing.
  EXPECT_EQ(Compose({Np(2), Np(3), Np(3)}, u"233"), u"\u0398");

  // A key-down a handler consumes leaves the composition as it was.
  TRecorder R;
  // Q arrives between the digits 6 and 5. Since its key-down is consumed, the digits still join to
  // 65, the code of A. In the table above, an X that nobody consumed ended the composition.
  R.Consume = {'Q'};
  TKeyTranslationState S;
  const TKeyReportCallback CB = R.KeyMethod();
  TranslateKeyMessage(KeyDownMsg(vkMenu, true), CB, S);
  TranslateKeyMessage(KeyDownMsg(Np(6), true), CB, S);
  TranslateKeyMessage(KeyDownMsg('Q', true), CB, S);
  TranslateKeyMessage(KeyDownMsg(Np(5), true), CB, S);
  TranslateKeyMessage(KeyUpMsg(vkMenu, false), CB, S);
  EXPECT_EQ(R.Chars(), u"A");
  EXPECT_EQ(R.Keys.back(), (TKeyReport{0, u'A', kkChar}));

  // Text typed while Alt alone is held passes (no digits yet).
  TRecorder T;
  // A separate state, so nothing of the finished composition can affect this check.
  TKeyTranslationState S2;
  TranslateKeyMessage(KeyDownMsg(vkMenu, true), T.KeyMethod(), S2);
  TranslateKeyMessage(CharMsg(u'x', true), T.KeyMethod(), S2);
  EXPECT_EQ(T.Chars(), u"x");
}

TEST_F(InputTranslation, ShiftAltDoesNotCompose) {
  using inputtranslationtest::Np;
  HeadlessWndAPI()->SetKeyState(vkShift, true);
  EXPECT_EQ(Compose({Np(0), Np(2), Np(3), Np(3)}), u"");
  // Shift is released before Ctrl is pressed, so that each key alone is shown to prevent
  // composing. Without Ctrl, 6 and 5 would give A.
  HeadlessWndAPI()->SetKeyState(vkShift, false);
  HeadlessWndAPI()->SetKeyState(vkControl, true);
  EXPECT_EQ(Compose({Np(6), Np(5)}), u"");
}

TEST(ComposeAltCode, RangesAndCodePages) {
  // The flag says whether the digits began with 0. Codes outside 1 to 255 give 0, meaning no
  // character.
  EXPECT_EQ(ComposeAltCode(0, true), 0);
  EXPECT_EQ(ComposeAltCode(-5, false), 0);
  EXPECT_EQ(ComposeAltCode(256, false), 0);
  EXPECT_EQ(ComposeAltCode(23, false), 0x21A8);
  EXPECT_EQ(CharFromByte(0x263A, 437), 0x263A);  // from 256 up: unchanged
  // Bytes 0xC0 in code page 1251 and 0x80 in 866 are the same Cyrillic letter, so the result
  // depends on the page passed in.
  EXPECT_EQ(CharFromByte(0xC0, 1251), 0x0410);
  EXPECT_EQ(CharFromByte(0x80, 866), 0x0410);
  EXPECT_EQ(NumpadDigit(vkNumpad9), 9);
  EXPECT_EQ(NumpadDigit(vkPrior), 9);
  // The digit keys above the letters do not count as keypad digits; -1 marks such a key.
  EXPECT_EQ(NumpadDigit('5'), -1);
}
