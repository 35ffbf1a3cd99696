/*
 * Fills a TOverlayOptions from the "Main" section of an options file. A table gives each plain
 * option its key, kind, default and a store function; ReadOverlayOptions walks it, reads by kind
 * and lets the store function convert the value and put it in its field. The numbered button keys
 * don't fit the table, so a second pass over the section's own items collects them. The two code
 * functions translate a position number or a placement name into the same set of anchor codes.
 */
#include "viewer/OverlayOptions.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "foundation/CaseFolding.h"
#include "foundation/IniFile.h"

namespace {

enum TOverlayOptionKind { ookBool, ookInt, ookFloat, ookText };

// One option: its key in "Main", how it is read, its default and where it goes.
struct TOverlayOptionRow {
  std::u16string_view Key;
  TOverlayOptionKind Kind;
  // Used by the number kinds only; a text row's 0 is never read, since a missing text comes back
  // empty.
  double Default;
  // Gets both values, but only one carries the option: Text for ookText, Number for the other
  // kinds.
  void (*Store)(TOverlayOptions& O, double Number, const std::u16string& Text);
};

// Where a value read goes, by the kind of its field.
template <auto Field>
void StoreOverlayInt(TOverlayOptions& O, double V, const std::u16string&) {
  O.*Field = static_cast<int32_t>(V);  // read as an integer already
}
template <auto Field>
void StoreOverlayFloat(TOverlayOptions& O, double V, const std::u16string&) {
  O.*Field = static_cast<float>(V);
}
template <auto Field>
void StoreOverlayBool(TOverlayOptions& O, double V, const std::u16string&) {
  O.*Field = V != 0;
}
template <auto Field>
void StoreOverlayText(TOverlayOptions& O, double, const std::u16string& S) {
  O.*Field = S;
}
// A missing "opt_cp" arrives as an empty text, matches no name and so gives 8, the centre.
void StoreOverlayPlacement(TOverlayOptions& O, double, const std::u16string& S) { O.PanelPlacement = PlacementCode(S); }
// "opt_nav_hideinterval" in seconds, as milliseconds within 0 .. 2^31 - 1.
void StoreOverlayInterval(TOverlayOptions& O, double Seconds, const std::u16string&) {
  const double Ms = Seconds * 1000;
  // The cap is applied before the cast, because converting a double outside the target's range is
  // undefined. 2.5 seconds gives 2500, 0.0004 rounds to 0, and a negative or NaN value fails the
  // test and gives 0.
  O.HideIntervalMs = Ms > 0 ? static_cast<uint32_t>(std::min(std::nearbyint(Ms), 2147483647.0)) : 0;
}

// Each row's default is stored even when there is no options file, so it overrides the initialiser
// in TOverlayOptions; change the two together.
const TOverlayOptionRow OverlayOptionRows[] = {
    {u"opt_scr_width", ookInt, 1920, &StoreOverlayInt<&TOverlayOptions::DesignWidth>},
    {u"opt_scr_height", ookInt, 1080, &StoreOverlayInt<&TOverlayOptions::DesignHeight>},
    {u"opt_logo_fn", ookText, 0, &StoreOverlayText<&TOverlayOptions::LogoName>},
    {u"opt_logo", ookBool, 0, &StoreOverlayBool<&TOverlayOptions::Logo>},
    {u"opt_logo_pos", ookInt, 0, &StoreOverlayInt<&TOverlayOptions::LogoPosition>},
    {u"opt_logo_opacity", ookFloat, 100, &StoreOverlayFloat<&TOverlayOptions::LogoOpacity>},
    {u"opt_logo_offset", ookFloat, 0, &StoreOverlayFloat<&TOverlayOptions::LogoOffset>},
    {u"opt_logo_size", ookFloat, 10, &StoreOverlayFloat<&TOverlayOptions::LogoSize>},
    {u"opt_hidecursor", ookInt, 2, &StoreOverlayInt<&TOverlayOptions::HideCursor>},
    {u"opt_fcp", ookBool, 0, &StoreOverlayBool<&TOverlayOptions::PanelOn>},
    {u"opt_nav_inifile", ookText, 0, &StoreOverlayText<&TOverlayOptions::SkinName>},
    {u"opt_nav_showbg", ookBool, 0, &StoreOverlayBool<&TOverlayOptions::ShowBackground>},
    {u"opt_nav_hue", ookInt, 0, &StoreOverlayInt<&TOverlayOptions::PanelHue>},
    {u"opt_nav_viewscale", ookFloat, 10, &StoreOverlayFloat<&TOverlayOptions::PanelViewScale>},
    {u"opt_nav_usevideoscale", ookBool, 0, &StoreOverlayBool<&TOverlayOptions::UseVideoScale>},
    {u"opt_nav_offset", ookFloat, 0, &StoreOverlayFloat<&TOverlayOptions::PanelOffset>},
    {u"opt_cp", ookText, 0, &StoreOverlayPlacement},
    {u"opt_hidenavbar", ookBool, 0, &StoreOverlayBool<&TOverlayOptions::HideNavBar>},
    {u"opt_nav_hideinterval", ookFloat, 0, &StoreOverlayInterval},
    {u"opt_nav_hidefadeout", ookInt, 1000, &StoreOverlayInt<&TOverlayOptions::FadeOutTime>},
    {u"opt_nav_fadein", ookInt, 500, &StoreOverlayInt<&TOverlayOptions::FadeInTime>},
    {u"opt_nav_wndbottom", ookBool, 1, &StoreOverlayBool<&TOverlayOptions::WindowBottom>},
    {u"opt_nav_videoexit", ookBool, 1, &StoreOverlayBool<&TOverlayOptions::VideoExit>},
    {u"opt_scr_full", ookBool, 1, &StoreOverlayBool<&TOverlayOptions::FullScreen>},
    {u"opt_withoutborder", ookBool, 0, &StoreOverlayBool<&TOverlayOptions::WithoutBorder>},
};

constexpr std::u16string_view ButtonKeyPrefix = u"opt_newnavbutton";

// N of a key "opt_newnavbutton" + N (the prefix without case, N decimal without a leading
// zero, 1 .. Count); 0 for any other key.
int32_t ButtonKeyNumber(std::u16string_view Key, int32_t Count) {
  // The size test also turns away the bare prefix, so Digits below has at least one character.
  // "opt_newnavbuttons_count" starts with the prefix too, but its rest "s_count" fails the digit
  // test.
  if (Key.size() <= ButtonKeyPrefix.size() || !SameTextFolded(Key.substr(0, ButtonKeyPrefix.size()), ButtonKeyPrefix))
    return 0;
  const std::u16string_view Digits = Key.substr(ButtonKeyPrefix.size());
  // Ten digits give at most 9999999999, which N holds without overflow. Barring a leading zero
  // keeps "01" from naming the same button as "1".
  if (Digits.size() > 10 || Digits[0] == u'0') return 0;
  int64_t N = 0;
  for (char16_t C : Digits) {
    if (C < u'0' || C > u'9') return 0;
    N = N * 10 + (C - u'0');
  }
  // Compared while still 64 bits wide; a number that passes is no larger than Count and so fits
  // the narrower result.
  return N <= Count ? static_cast<int32_t>(N) : 0;
}

}  // namespace

int32_t LogoAnchorCode(int32_t Position) {
  // "opt_logo_pos" 0 .. 8 (4 the centre) to AnchorOffsets' codes (8: the centre).
  constexpr int32_t Codes[9] = {7, 1, 3, 5, 8, 0, 2, 4, 6};
  // The range test comes before the lookup, as Position is whatever number the show gives.
  // Position 5 gives code 0, the code PlacementCode returns for "Left-Top".
  return Position >= 0 && Position <= 8 ? Codes[Position] : 8;
}

int32_t PlacementCode(const std::u16string& Name) {
  constexpr std::u16string_view Names[] = {u"Left-Top",    u"Top",    u"Right-Top", u"Right", u"Right-Bottom",
                                           u"Bottom",      u"Left-Bottom", u"Left",  u"Center"};
  // The index in Names is the code itself, so the order of the names must not change: clockwise
  // from the left top corner, with the centre last.
  for (int32_t I = 0; I < 9; ++I)
    if (SameTextFolded(Name, Names[I])) return I;
  return 8;
}

TOverlayOptions ReadOverlayOptions(const TIniFile* Options) {
  TOverlayOptions O;
  // Runs without an options file as well; every row then stores its default or an empty text.
  for (const TOverlayOptionRow& Row : OverlayOptionRows) {
    double Number = Row.Default;
    std::u16string Text;
    if (Options) {
      switch (Row.Kind) {
        case ookBool: Number = Options->ReadBool(u"Main", Row.Key, Row.Default != 0) ? 1 : 0; break;
        case ookInt: Number = Options->ReadInteger(u"Main", Row.Key, static_cast<int32_t>(Row.Default)); break;
        case ookFloat: Number = Options->ReadFloat(u"Main", Row.Key, Row.Default); break;
        case ookText: Text = Options->ReadString(u"Main", Row.Key, u""); break;
      }
    }
    Row.Store(O, Number, Text);
  }
  // The button list: only the numbered keys the section has, in the order of their numbers,
  // so that a damaged count costs no more than the section's own lines.
  const int32_t Count = Options ? Options->ReadInteger(u"Main", u"opt_newnavbuttons_count", 0) : 0;
  const TIniSection* Main = Options ? Options->FindSection(u"Main") : nullptr;
  if (Count <= 0 || !Main) return O;
  // Keyed by number, so the order is numeric wherever the keys stand in the section: 10 comes
  // after 2. A repeated key keeps a single entry.
  std::map<int32_t, std::u16string> Found;
  for (int32_t I = 0; I < Main->Count(); ++I) {
    const TIniItem* Item = Main->Item(I);
    if (!Item || !Item->IsKeyItem()) continue;
    const int32_t N = ButtonKeyNumber(TIniItem::GetKey(Item), Count);
    // A key given twice counts with its last value, as a lookup of the key finds it.
    if (N > 0) Found[N] = TIniItem::GetString(TIniList::FindNumberedItem(Main, ButtonKeyPrefix, N));
  }
  // Gaps close up: with a count of 5 and only keys 1 and 3 present, Buttons gets two names, at
  // indexes 0 and 1.
  for (auto& [N, Name] : Found) O.Buttons.push_back(std::move(Name));
  return O;
}
