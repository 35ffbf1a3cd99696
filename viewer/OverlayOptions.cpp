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
  double Default;
  void (*Store)(TOverlayOptions& O, double Number, const std::u16string& Text);
};

int32_t OverlayInt(double V) { return static_cast<int32_t>(V); }  // read as an integer already

// "opt_nav_hideinterval" in seconds, as milliseconds within 0 .. 2^31 - 1.
uint32_t OverlayIntervalMs(double Seconds) {
  const double Ms = Seconds * 1000;
  if (!(Ms > 0)) return 0;
  return static_cast<uint32_t>(std::min(std::nearbyint(Ms), 2147483647.0));
}

const TOverlayOptionRow OverlayOptionRows[] = {
    {u"opt_scr_width", ookInt, 1920, [](TOverlayOptions& O, double V, const std::u16string&) { O.DesignWidth = OverlayInt(V); }},
    {u"opt_scr_height", ookInt, 1080, [](TOverlayOptions& O, double V, const std::u16string&) { O.DesignHeight = OverlayInt(V); }},
    {u"opt_logo_fn", ookText, 0, [](TOverlayOptions& O, double, const std::u16string& S) { O.LogoName = S; }},
    {u"opt_logo", ookBool, 0, [](TOverlayOptions& O, double V, const std::u16string&) { O.Logo = V != 0; }},
    {u"opt_logo_pos", ookInt, 0, [](TOverlayOptions& O, double V, const std::u16string&) { O.LogoPosition = OverlayInt(V); }},
    {u"opt_logo_opacity", ookFloat, 100, [](TOverlayOptions& O, double V, const std::u16string&) { O.LogoOpacity = static_cast<float>(V); }},
    {u"opt_logo_offset", ookFloat, 0, [](TOverlayOptions& O, double V, const std::u16string&) { O.LogoOffset = static_cast<float>(V); }},
    {u"opt_logo_size", ookFloat, 10, [](TOverlayOptions& O, double V, const std::u16string&) { O.LogoSize = static_cast<float>(V); }},
    {u"opt_hidecursor", ookInt, 2, [](TOverlayOptions& O, double V, const std::u16string&) { O.HideCursor = OverlayInt(V); }},
    {u"opt_fcp", ookBool, 0, [](TOverlayOptions& O, double V, const std::u16string&) { O.PanelOn = V != 0; }},
    {u"opt_nav_inifile", ookText, 0, [](TOverlayOptions& O, double, const std::u16string& S) { O.SkinName = S; }},
    {u"opt_nav_showbg", ookBool, 0, [](TOverlayOptions& O, double V, const std::u16string&) { O.ShowBackground = V != 0; }},
    {u"opt_nav_hue", ookInt, 0, [](TOverlayOptions& O, double V, const std::u16string&) { O.PanelHue = OverlayInt(V); }},
    {u"opt_nav_viewscale", ookFloat, 10, [](TOverlayOptions& O, double V, const std::u16string&) { O.PanelViewScale = static_cast<float>(V); }},
    {u"opt_nav_usevideoscale", ookBool, 0, [](TOverlayOptions& O, double V, const std::u16string&) { O.UseVideoScale = V != 0; }},
    {u"opt_nav_offset", ookFloat, 0, [](TOverlayOptions& O, double V, const std::u16string&) { O.PanelOffset = static_cast<float>(V); }},
    {u"opt_cp", ookText, 0, [](TOverlayOptions& O, double, const std::u16string& S) { O.PanelPlacement = PlacementCode(S); }},
    {u"opt_hidenavbar", ookBool, 0, [](TOverlayOptions& O, double V, const std::u16string&) { O.HideNavBar = V != 0; }},
    {u"opt_nav_hideinterval", ookFloat, 0, [](TOverlayOptions& O, double V, const std::u16string&) { O.HideIntervalMs = OverlayIntervalMs(V); }},
    {u"opt_nav_hidefadeout", ookInt, 1000, [](TOverlayOptions& O, double V, const std::u16string&) { O.FadeOutTime = OverlayInt(V); }},
    {u"opt_nav_fadein", ookInt, 500, [](TOverlayOptions& O, double V, const std::u16string&) { O.FadeInTime = OverlayInt(V); }},
    {u"opt_nav_wndbottom", ookBool, 1, [](TOverlayOptions& O, double V, const std::u16string&) { O.WindowBottom = V != 0; }},
    {u"opt_nav_videoexit", ookBool, 1, [](TOverlayOptions& O, double V, const std::u16string&) { O.VideoExit = V != 0; }},
    {u"opt_scr_full", ookBool, 1, [](TOverlayOptions& O, double V, const std::u16string&) { O.FullScreen = V != 0; }},
    {u"opt_withoutborder", ookBool, 0, [](TOverlayOptions& O, double V, const std::u16string&) { O.WithoutBorder = V != 0; }},
};

constexpr std::u16string_view ButtonKeyPrefix = u"opt_newnavbutton";

// N of a key "opt_newnavbutton" + N (the prefix without case, N decimal without a leading
// zero, 1 .. Count); 0 for any other key.
int32_t ButtonKeyNumber(std::u16string_view Key, int32_t Count) {
  if (Key.size() <= ButtonKeyPrefix.size() || !SameTextFolded(Key.substr(0, ButtonKeyPrefix.size()), ButtonKeyPrefix))
    return 0;
  const std::u16string_view Digits = Key.substr(ButtonKeyPrefix.size());
  if (Digits.size() > 10 || Digits[0] == u'0') return 0;
  int64_t N = 0;
  for (char16_t C : Digits) {
    if (C < u'0' || C > u'9') return 0;
    N = N * 10 + (C - u'0');
  }
  return N <= Count ? static_cast<int32_t>(N) : 0;
}

}  // namespace

int32_t LogoAnchorCode(int32_t Position) {
  // "opt_logo_pos" 0 .. 8 (4 the centre) to AnchorOffsets' codes (8: the centre).
  constexpr int32_t Codes[9] = {7, 1, 3, 5, 8, 0, 2, 4, 6};
  return Position >= 0 && Position <= 8 ? Codes[Position] : 8;
}

int32_t PlacementCode(const std::u16string& Name) {
  constexpr std::u16string_view Names[] = {u"Left-Top",    u"Top",    u"Right-Top", u"Right", u"Right-Bottom",
                                           u"Bottom",      u"Left-Bottom", u"Left",  u"Center"};
  for (int32_t I = 0; I < 9; ++I)
    if (SameTextFolded(Name, Names[I])) return I;
  return 8;
}

TOverlayOptions ReadOverlayOptions(const TIniFile* Options) {
  TOverlayOptions O;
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
  std::map<int32_t, std::u16string> Found;
  for (int32_t I = 0; I < Main->Count(); ++I) {
    const TIniItem* Item = Main->Item(I);
    if (!Item || !Item->IsKeyItem()) continue;
    const int32_t N = ButtonKeyNumber(TIniItem::GetKey(Item), Count);
    // A key given twice counts with its last value, as a lookup of the key finds it.
    if (N > 0) Found[N] = TIniItem::GetString(TIniList::FindNumberedItem(Main, ButtonKeyPrefix, N));
  }
  for (auto& [N, Name] : Found) O.Buttons.push_back(std::move(Name));
  return O;
}
