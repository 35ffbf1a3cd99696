#include "appframe/InputTypes.h"

#include <array>

#include "foundation/Assert.h"
#include "foundation/ByteStringUtils.h"
#include "foundation/CaseFolding.h"
#include "foundation/NumberText.h"

namespace {
namespace inputtypes {

constexpr int32_t KeyBucketCount = 127;

// One named key; the chains link key codes (0 ends a chain).
struct TKeyInfo {
  std::u16string DisplayName;
  std::u16string ShortName;
  uint8_t NextDisplay = 0;
  uint8_t NextShort = 0;
};

int32_t BucketOf(std::u16string_view Name) {
  return static_cast<int32_t>(HashUnicodeIgnoreCase(Name) % KeyBucketCount);
}

// "BACK_SPACE" -> "BackSpace": the first character stays, the rest is lower case, the first
// underscore goes and the character after it stays upper case.
std::u16string DisplayNameOf(const std::u16string& Identifier) {
  std::u16string Result;
  bool UnderscoreSeen = false, KeepNext = true;
  for (char16_t C : Identifier) {
    if (C == u'_' && !UnderscoreSeen) {
      UnderscoreSeen = true;
      KeepNext = true;
      continue;
    }
    Result += KeepNext ? C : (C >= u'A' && C <= u'Z' ? static_cast<char16_t>(C - u'A' + u'a') : C);
    KeepNext = false;
  }
  return Result;
}

class TKeyTable {
 public:
  TKeyTable();

  // Gives Code the names (1..255, else an assertion); its old names are no longer found.
  void Register(int32_t Code, const std::u16string& Identifier, const std::u16string& ShortName) {
    VYK_ASSERT(Code >= 1 && Code <= 255, "InputTypes: key code out of range");
    TKeyInfo& K = FKeys[static_cast<size_t>(Code)];
    if (!K.DisplayName.empty()) Unlink(FDisplayHeads[static_cast<size_t>(BucketOf(K.DisplayName))], Code, true);
    if (!K.ShortName.empty()) Unlink(FShortHeads[static_cast<size_t>(BucketOf(K.ShortName))], Code, false);
    K.DisplayName = DisplayNameOf(Identifier);
    K.ShortName = ShortName;
    // The chain is keyed by the display name, the text that KeyCode is asked for.
    uint8_t& DisplayHead = FDisplayHeads[static_cast<size_t>(BucketOf(K.DisplayName))];
    K.NextDisplay = DisplayHead;
    DisplayHead = static_cast<uint8_t>(Code);
    K.NextShort = 0;
    if (!ShortName.empty()) {
      uint8_t& ShortHead = FShortHeads[static_cast<size_t>(BucketOf(ShortName))];
      K.NextShort = ShortHead;
      ShortHead = static_cast<uint8_t>(Code);
    }
  }

  const TKeyInfo& Key(int32_t Code) const { return FKeys[static_cast<size_t>(Code)]; }

  // The code whose display name, then short name, is Name (any letter case); 0 when none.
  int32_t Find(std::u16string_view Name) const {
    const auto Bucket = static_cast<size_t>(BucketOf(Name));
    for (uint8_t C = FDisplayHeads[Bucket]; C != 0; C = FKeys[C].NextDisplay)
      if (SameTextFolded(FKeys[C].DisplayName, Name)) return C;
    for (uint8_t C = FShortHeads[Bucket]; C != 0; C = FKeys[C].NextShort)
      if (SameTextFolded(FKeys[C].ShortName, Name)) return C;
    return 0;
  }

 private:
  void Unlink(uint8_t& Head, int32_t Code, bool Display) {
    for (uint8_t* Link = &Head; *Link != 0;) {
      TKeyInfo& K = FKeys[*Link];
      uint8_t& Next = Display ? K.NextDisplay : K.NextShort;
      if (*Link == Code) {
        *Link = Next;
        return;
      }
      Link = &Next;
    }
  }

  std::array<TKeyInfo, 256> FKeys;
  std::array<uint8_t, KeyBucketCount> FDisplayHeads{};
  std::array<uint8_t, KeyBucketCount> FShortHeads{};
};

// The built-in names, registered in this order (a later name of a code replaces an earlier).
struct TKeyNameRow {
  uint8_t Code;
  const char16_t* Identifier;
  const char16_t* ShortName;
};
constexpr TKeyNameRow KeyNameRows[] = {
    {3, u"BREAK", u""},          {8, u"BACK_SPACE", u"BkSpc"},  {9, u"TAB", u""},
    {12, u"CLEAR", u""},         {13, u"ENTER", u""},           {16, u"SHIFT", u""},
    {17, u"CONTROL", u"Ctrl"},   {18, u"MENU", u"Alt"},         {19, u"PAUSE", u""},
    {20, u"CAPS_LOCK", u"Caps"}, {21, u"KANA", u""},            {21, u"HANGUL", u""},
    {23, u"JUNJA", u""},         {24, u"FINAL", u""},           {25, u"HANJA", u""},
    {25, u"KANJI", u""},         {28, u"CONVERT", u""},         {29, u"NONCONVERT", u""},
    {30, u"ACCEPT", u""},        {31, u"MODECHANGE", u""},      {27, u"ESCAPE", u"Esc"},
    {32, u"SPACE", u""},         {33, u"PAGE_UP", u"PgUp"},     {34, u"PAGE_DOWN", u"PgDn"},
    {35, u"END", u""},           {36, u"HOME", u""},            {37, u"LEFT", u""},
    {38, u"UP", u""},            {39, u"RIGHT", u""},           {40, u"DOWN", u""},
    {41, u"SELECT", u""},        {42, u"PRINT", u""},           {43, u"EXECUTE", u""},
    {44, u"SNAPSHOT", u"PrnScr"}, {45, u"INSERT", u"Ins"},      {46, u"DELETE", u"Del"},
    {47, u"HELP", u""},
    {96, u"NUMPAD0", u"Num0"},   {97, u"NUMPAD1", u"Num1"},     {98, u"NUMPAD2", u"Num2"},
    {99, u"NUMPAD3", u"Num3"},   {100, u"NUMPAD4", u"Num4"},    {101, u"NUMPAD5", u"Num5"},
    {102, u"NUMPAD6", u"Num6"},  {103, u"NUMPAD7", u"Num7"},    {104, u"NUMPAD8", u"Num8"},
    {105, u"NUMPAD9", u"Num9"},
    {106, u"MULTIPLY", u"Mul"},  {107, u"ADD", u""},            {108, u"SEPARATOR", u""},
    {109, u"SUBTRACT", u"Sub"},  {110, u"DECIMAL", u""},        {111, u"DIVIDE", u"Div"},
    {144, u"NUM_LOCK", u"Num"},  {145, u"SCROLL_LOCK", u"Scroll"},
    {91, u"L_WIN", u""},         {92, u"R_WIN", u""},           {93, u"APPS", u"Mnu"},
    {186, u"SEMICOLON", u""},    {187, u"PLUS", u""},           {188, u"COMMA", u""},
    {189, u"MINUS", u""},        {190, u"PERIOD", u""},         {191, u"QUESTION_MARK", u"Question"},
    {192, u"TILDE", u""},        {219, u"LEFT_BRACKET", u""},   {220, u"BACK_SLASH", u""},
    {221, u"RIGHT_BRACKET", u""}, {222, u"QUOTES", u""},
};

TKeyTable::TKeyTable() {
  for (const TKeyNameRow& R : KeyNameRows) Register(R.Code, R.Identifier, R.ShortName);
  for (char16_t C = u'0'; C <= u'9'; ++C) Register(C, std::u16string(1, C), {});
  for (char16_t C = u'A'; C <= u'Z'; ++C) Register(C, std::u16string(1, C), {});
  for (int32_t F = 1; F <= 24; ++F) {
    std::u16string Id = u"F";
    for (char C : std::to_string(F)) Id += static_cast<char16_t>(C);
    Register(111 + F, Id, {});
  }
}

// Built on first use (the GUI thread), kept for the run.
TKeyTable& KeyTable() {
  static TKeyTable Table;
  return Table;
}

int32_t HexDigit(char16_t C) {
  if (C >= u'0' && C <= u'9') return C - u'0';
  if (C >= u'A' && C <= u'F') return C - u'A' + 10;
  if (C >= u'a' && C <= u'f') return C - u'a' + 10;
  return -1;
}

// The modifier bit of a shortcut word (written exactly so), 0 for any other part.
uint8_t ModifierOfWord(std::u16string_view Word) {
  if (Word == u"Ctrl") return ssCtrl;
  if (Word == u"Alt") return ssAlt;
  if (Word == u"Shift") return ssShift;
  if (Word == u"Cmd") return ssCmd;
  return 0;
}

}  // namespace inputtypes
}  // namespace

TWheelRecord MakeWheelRecord(int32_t VerticalSteps, int32_t HorizontalSteps, void* Owner) {
  TWheelRecord R;
  R.Owner = Owner;
  R.VerticalSteps = VerticalSteps;
  R.HorizontalSteps = HorizontalSteps;
  R.HorizontalDelta = static_cast<float>(HorizontalSteps);
  R.VerticalDelta = static_cast<float>(VerticalSteps);
  return R;
}

bool ClaimOwnerSlot(void*& Slot, void* Owner) {
  if (!Slot) Slot = Owner;
  return Slot == Owner || Owner == nullptr;
}

TWheelDelta WheelDelta(TWheelRecord& Wheel, void* Owner) {
  if (!ClaimOwnerSlot(Wheel.Owner, Owner)) return {};
  return {Wheel.HorizontalDelta, Wheel.VerticalDelta};
}

float WheelDeltaY(TWheelRecord& Wheel, void* Owner) { return WheelDelta(Wheel, Owner).Y; }

std::u16string KeyName(int32_t Code, bool PreferShort) {
  using namespace inputtypes;
  if (Code >= 1 && Code <= 255) {
    const TKeyInfo& K = KeyTable().Key(Code);
    if (PreferShort && !K.ShortName.empty()) return K.ShortName;
    if (!K.DisplayName.empty()) return K.DisplayName;
  }
  return u"#" + IntToHexStr(static_cast<uint32_t>(Code), 2);
}

uint16_t KeyCode(const std::u16string& Text) {
  using namespace inputtypes;
  if (Text.empty()) return 0;
  if (Text[0] != u'#') return static_cast<uint16_t>(KeyTable().Find(Text));
  if (Text.size() == 1) return 0;
  // Texts come from shows: a value beyond the 16-bit key field is no key (it would wrap
  // onto another one), and the sum stops growing once it is beyond.
  uint32_t Value = 0;
  for (size_t I = 1; I < Text.size(); ++I) {
    const int32_t D = HexDigit(Text[I]);
    if (D < 0) return 0;
    if (Value <= 0xFFFF) Value = Value * 16 + static_cast<uint32_t>(D);
  }
  return Value <= 0xFFFF ? static_cast<uint16_t>(Value) : 0;
}

bool TextToShortCut(const std::u16string& Text, TShortCut& ShortCut) {
  using namespace inputtypes;
  ShortCut = {0, 0, 15};
  if (Text.empty()) return false;
  // The last "+" that is not the text's last character separates the key; a "+" at the end
  // belongs to the key's name.
  const size_t Last = Text.size() >= 2 ? Text.find_last_of(u'+', Text.size() - 2) : std::u16string::npos;
  if (Last != std::u16string::npos) {
    size_t Start = 0;
    for (;;) {
      const size_t End = Text.find(u'+', Start);
      const uint8_t Bit = ModifierOfWord(std::u16string_view(Text).substr(Start, End - Start));
      if (Bit == 0) return false;
      ShortCut.Modifiers |= Bit;
      if (End >= Last) break;
      Start = End + 1;
    }
  }
  ShortCut.Key = KeyCode(Last == std::u16string::npos ? Text : Text.substr(Last + 1));
  return ShortCut.Key != 0;
}

std::u16string ShortCutToText(const TShortCut& ShortCut) {
  if (ShortCut.Key == 0) return {};
  static constexpr struct {
    uint8_t Bit;
    const char16_t* Word;
  } Words[] = {{ssCmd, u"Cmd"}, {ssShift, u"Shift"}, {ssAlt, u"Alt"}, {ssCtrl, u"Ctrl"}};
  std::u16string S;
  for (const auto& W : Words)
    if (ShortCut.Modifiers & W.Bit) S += std::u16string(W.Word) + u"+";
  return S + KeyName(ShortCut.Key, true);
}
