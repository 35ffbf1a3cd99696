/*
 * Turns a parsed style text into cached colours, fonts and box generators. GetStylesStore makes a
 * store on demand; GetItem maps a style name to a section once, and a state request then falls
 * from that section to the default one and to DefState before StateOf turns the object found into
 * a TStyleState for the scale. States holds those results, while their indexes are written as keys
 * into the parsed objects themselves, so States and Ini belong together. The constructor's order
 * counts: palette, then its two end colours, then the colours that may lie between them.
 */
#include "controls/StylesStore.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <string>

#include "appframe/TextServices.h"
#include "foundation/Assert.h"
#include "foundation/ByteStringUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/Log.h"
#include "foundation/PathLookup.h"
#include "foundation/PathMacros.h"
#include "foundation/ResourceStream.h"
#include "foundation/Stream.h"
#include "imaging/Colors.h"

// While this is nil, GetItem looks the name up in Ini unchanged.
TStyleSectionLookup StyleSectionLookupHook = nullptr;

namespace {

TStylesStore* GStores[2] = {nullptr, nullptr};
// Same index as GStores. True beside a nil store means that a load was begun and gave nothing, so
// it is not begun again.
bool GStoreTried[2] = {false, false};

// Bytes go in from the lowest up and the top one (alpha) is dropped: 0xFF112233 gives {0x33, 0x22,
// 0x11}.
TFColor StyleFColor(uint32_t C) {
  return TFColor{static_cast<uint8_t>(C), static_cast<uint8_t>(C >> 8), static_cast<uint8_t>(C >> 16)};
}

// The length of the number at the start of T (optional "-", digits, optional "." and
// digits); 0 when T does not start with one.
int32_t StyleNumberPrefix(std::string_view T) {
  size_t I = 0;
  if (I < T.size() && T[I] == '-') ++I;
  const size_t Digits = I;
  while (I < T.size() && T[I] >= '0' && T[I] <= '9') ++I;
  // A "-" with no digit after it is no number, so ResolveColor goes on to read the text as a
  // palette name.
  if (I == Digits) return 0;
  // A point counts only after a digit: "0.5x" gives 3 and "5." gives 2, but ".5" gives 0 and is
  // taken for a name.
  if (I < T.size() && T[I] == '.') {
    ++I;
    while (I < T.size() && T[I] >= '0' && T[I] <= '9') ++I;
  }
  return static_cast<int32_t>(I);
}

// The number as a single; beyond its range an infinity (the conversion itself would be
// undefined).
float StyleNumberValue(std::string_view T) {
  double D = 0;
  const auto R = std::from_chars(T.data(), T.data() + T.size(), D);
  // from_chars leaves D at 0 here, so the sign has to come from the text. T[0] exists because
  // ResolveColor passes a prefix of at least one character.
  if (R.ec == std::errc::result_out_of_range) D = (T[0] == '-') ? -HUGE_VAL : HUGE_VAL;
  if (D > FLT_MAX) return INFINITY;
  if (D < -FLT_MAX) return -INFINITY;
  return static_cast<float>(D);
}

// The mapped name replaces the asked one: a light text without [light_btn] serves "btn" from the
// default section, even if it has a [btn].
TIniSection* LightSectionLookup(TStylesStore* Store, const TByteString& Name) {
  std::u16string N = Name.ToUnicode();
  if (!Store->IsDark()) {
    if (Name.View() == "btn") N = u"light_btn";
    else if (Name.View() == "spdbtn") N = u"light_spdbtn";
  }
  TIniSection* S = Store->Ini->FindSection(N);
  return S ? S : Store->DefaultSection;
}

// Scale 1.25 gives "%idx125", 0 gives "%idx0" and exactly 1 the bare "%idx". Scales that round to
// the same percentage share a key and so a state: 1.251 is served by the state of 1.25.
std::u16string StateCacheKey(float Scale) {
  if (Scale == 1.0f) return u"%idx";
  const float P = Scale * 100.0f;
  // The clamp keeps the cast to int32_t defined for huge scales.
  const double N = std::isfinite(P) ? std::clamp<double>(std::nearbyint(P), -2147483647.0, 2147483647.0) : 0;
  const std::string S = "%idx" + std::to_string(static_cast<int32_t>(N));
  return std::u16string(S.begin(), S.end());
}

// Finds the style text: a "styles.txt" beside the program, then the one of a developer tree,
// then the built-in text.
TRef<TStream> OpenStyleText() {
  static const char16_t* const Candidates[] = {u"styles.txt", u"%XQROOT%\\Src\\Composite\\Controls\\styles.txt"};
  for (const char16_t* C : Candidates) {
    std::u16string P = NormalizePathTo(C);
    if (!FileExists(P)) P = ResolvePathNoCase(u"/", P);
    if (P.empty() || !FileExists(P)) continue;
    // A file that exists but gives no stream does not end the search: the next candidate is tried,
    // and after it the built-in text.
    if (TRef<TStream> S = ReadFile(P)) return S;
  }
  return TRef<TStream>(LoadResourceStream(u"STYLES").Detach());
}

}  // namespace

// Has to run before names are asked for: GetItem keeps the section it found, so a hook set later
// does not reach items already made.
void InstallStyleSectionLookup() { StyleSectionLookupHook = &LightSectionLookup; }

// ---- items ----

TStyleItem::TStyleItem(TStylesStore* AStore, const TByteString& AName, TIniSection* ASection)
    : Name(AName), Store(AStore), Section(ASection) {}

void TStyleItem::Dispose() {
  // The list holds one reference per custom style: they go with the section.
  if (CustomStyles) ClearListVar(CustomStyles);
  CustomStyles = nullptr;
  TRefObject::Dispose();
}

// The search leaves the section before it tries another state name: a section without "hot" gets
// the default section's "hot", not its own "def". DefState ends the chain, so StateOf is given an
// object even for an unknown state name.
TStyleState* TStyleItem::GetState(std::u16string_view StateName, float Scale) {
  TIniObject* R = Store->FindStateObject(Section, StateName);
  if (!R && Section != Store->DefaultSection) R = Store->FindStateObject(Store->DefaultSection, StateName);
  if (!R) R = Store->DefState;
  return Store->StateOf(R, Scale);
}

// ---- states ----

TStyleState::TStyleState(TStylesStore* AStore, float AScale, TIniObject* ASource)
    : Store(AStore), Scale(AScale), Source(ASource) {
  const auto Value = [this](std::u16string_view Key) { return TIniItem::GetBytes(TIniList::FindItem(Source, Key)); };
  TextColour = Store->ParseColor(Value(u"color"), Store->TextColour);
  BackColour = Store->ParseColor(Value(u"fone"), Store->BackColour);
  // An unset frame colour follows the text colour, which therefore must be read first.
  FrameColor = Store->ParseColor(Value(u"framecolor"), TextColour);
  Font = Store->DefaultFont;
  Font.Color = StyleFColor(TextColour);
  Font.BkColor = StyleFColor(BackColour);
  Font.Transparent = true;
  const TByteString T = Value(u"typ");
  // Anything that does not match "9patch", a missing key included, counts as a box.
  Typ = (!T.IsEmpty() && CompareTextBytes(T.Data(), 0, T.Length(),
                                          reinterpret_cast<const uint8_t*>("9patch"), 0, 6) == 0) ? 1 : 0;
}

void TStyleState::Dispose() {
  Generator = nullptr;
  TRefObject::Dispose();
}

void TStyleState::CreateGenerator() {
  VYK_ASSERT(Scale != 0, "TStyleState.Scale=0");
  VYK_ASSERT(Typ == 0, "TStyleState: only box states have a generator");
  const auto Num = [this](std::u16string_view Key) {
    const double D = TIniItem::GetFloat(TIniList::FindItem(Source, Key), 0);
    // A value that is not finite counts as 0 and larger ones are cut at a million, so the
    // generator gets finite sizes.
    return std::isfinite(D) ? static_cast<float>(std::clamp(D, -1e6, 1e6)) : 0.0f;
  };
  Generator = MakeRef<TBoxGenerator>(Scale, BackColour, FrameColor, Num(u"frame"), Num(u"round"));
}

// A box state made at scale 0 has no generator yet; asking it for a view runs into
// CreateGenerator's assertion. StateOf has to be called with a real scale first.
TRef<TStageView> TStyleState::GetStage(int32_t W, int32_t H) {
  if (!Generator) {
    if (Typ != 0) return nullptr;
    CreateGenerator();
  }
  return Generator->GetStageView(W, H);
}

bool TStyleState::UpdateView(TStyleState* State, TRef<TStageView>& View, int32_t W, int32_t H) {
  if (!State) {
    if (!View) return false;
    View = nullptr;
    return true;
  }
  // Views are compared as objects, so "unchanged" means that the generator answered with the view
  // already held. For a state without a box V is nil, which releases an earlier view and reports a
  // change.
  TRef<TStageView> V = State->GetStage(W, H);
  if (V == View) return false;
  View = std::move(V);
  return true;
}

// ---- store ----

TStylesStore::TStylesStore(TStream* Stream, std::u16string_view PaletteName) : Ini(MakeRef<TIniFile>()) {
  if (Stream) Ini->LoadFromStream(Stream);
  Palette = Ini->FindSection(PaletteName);
  if (!Palette) Palette = Ini->ForceSection(PaletteName);
  DefaultSection = Ini->FindSection(u"default");
  if (!DefaultSection) DefaultSection = Ini->ForceSection(u"default");
  DefState = TIniList::FindObject(DefaultSection, u"def");
  if (!DefState) DefState = new TIniObject(DefaultSection, u"def");  // held by the section alone
  if (TFontUtils* F = FontUtils()) F->GetDefaultFont(DefaultFont);
  // Both ends are still 0 while "min" is read, and "max" is still 0 while it is read itself, so a
  // palette position has nothing to lie between here. These keys need "#" colours, directly or
  // through names.
  MinColour = ReadColor(TByteString::FromString("min"), 0xFFFFFFFF);
  MaxColour = ReadColor(TByteString::FromString("max"), 0xFF000000);
  const auto DefValue = [this](std::u16string_view Key) { return TIniItem::GetBytes(TIniList::FindItem(DefState, Key)); };
  TextColour = ParseColor(DefValue(u"color"), MaxColour);
  BackColour = ParseColor(DefValue(u"fone"), MinColour);
  // Darkness is judged by the mean of min's channels, not by the palette's name: 0x202020 gives
  // 32, below 128, so dark.
  const uint32_t R = (MinColour >> 16) & 0xFF, G = (MinColour >> 8) & 0xFF, B = MinColour & 0xFF;
  FIsDark = (R + G + B) / 3 < 128 ? 1 : 0;
  for (int I = 0; I < 256; ++I) Ramp[I] = PaletteColor(static_cast<float>(I) * (1.0f / 255.0f));
}

// Items and states keep plain pointers to sections and objects of Ini, so they go before it.
void TStylesStore::Dispose() {
  Items.Clear();
  States.clear();
  IconRenderer = nullptr;
  Ini = nullptr;
  TRefObject::Dispose();
}

uint32_t TStylesStore::PaletteColor(float X) const {
  uint32_t Result = 0;
  for (int Shift = 0; Shift < 32; Shift += 8) {
    const auto Lo = static_cast<int32_t>((MinColour >> Shift) & 0xFF);
    const auto Hi = static_cast<int32_t>((MaxColour >> Shift) & 0xFF);
    float P = static_cast<float>(Hi - Lo) * X;
    // 0 x infinity: a position far beyond the palette over equal channels.
    if (std::isnan(P)) P = 0;
    const float V = std::clamp(static_cast<float>(Lo) + std::nearbyint(P), 0.0f, 255.0f);
    Result |= static_cast<uint32_t>(V) << Shift;
  }
  return Result;
}

uint32_t TStylesStore::ResolveColor(TByteString Text, uint32_t Default, int32_t NamesMet) const {
  // Every name met leads to one palette key. A chain that meets more names than the palette
  // has keys has met one of them again: the names form a ring. Longer chains than
  // StyleNameChainLimit are refused as well, so that a colour costs a bounded number of
  // lookups whatever the text holds; the chain is walked in a loop, which costs no stack.
  const int32_t MaxNames = Palette ? std::min(Palette->KeyCount(), StyleNameChainLimit) : 0;
  for (;;) {
    const std::string_view T = Text.View();
    if (T.empty()) return Default;
    if (T[0] == '#') return ByteStrToARGBDef(Text, Default);
    // Only the leading number counts; text after it is ignored. Numbers are tested before names,
    // so a palette key that starts with a digit cannot be reached from here.
    if (const int32_t N = StyleNumberPrefix(T)) return PaletteColor(StyleNumberValue(T.substr(0, static_cast<size_t>(N))));
    TIniItem* Item = TIniList::FindItemBytes(Palette, Text);
    if (!Item) return Default;
    // With a palette of just a = b and b = a, "a" counts a as 1, b as 2 and a again as 3, which is
    // over the 2 keys and gives Default.
    if (++NamesMet > MaxNames) {
      GetLog()->Log(u"Style colour \"" + Text.ToUnicode() +
                    u"\": its palette names form a ring or a chain too long: the default is used");
      return Default;
    }
    Text = Item->Value();
  }
}

uint32_t TStylesStore::ParseColor(const TByteString& Text, uint32_t Default) const {
  return ResolveColor(Text, Default, 0);
}

uint32_t TStylesStore::ReadColor(const TByteString& Key, uint32_t Default) const {
  if (Key.IsEmpty()) return Default;
  // The key is looked up before its form is tested, so a palette key that looks like a number
  // still wins here. That lookup is already one name met, hence the count of 1.
  if (TIniItem* Item = TIniList::FindItemBytes(Palette, Key)) return ResolveColor(Item->Value(), Default, 1);
  return ResolveColor(Key, Default, 0);
}

TStyleItem* TStylesStore::GetItem(const TByteString& Name) {
  if (auto* Found = static_cast<TStyleItem*>(Items.Find(Name, true))) return Found;
  TIniSection* S = nullptr;
  if (StyleSectionLookupHook) {
    S = StyleSectionLookupHook(this, Name);
  } else {
    S = Ini->FindSection(Name.ToUnicode());
  }
  if (!S) S = DefaultSection;
  auto* Item = new TStyleItem(this, Name, S);
  // Kept under the asked name even when the default section serves it, so an unknown name is
  // resolved once too.
  Items.Add(Name, Item);
  return Item;
}

TStyleState* TStylesStore::GetState(const TByteString& Section, std::u16string_view StateName, float Scale) {
  return GetItem(Section)->GetState(StateName, Scale);
}

TIniObject* TStylesStore::FindStateObject(TIniSection* Section, std::u16string_view Name) const {
  if (!Section) return nullptr;
  if (TIniItem* Alias = TIniList::FindItem(Section, Name)) {
    const std::u16string V = TIniItem::GetString(Alias);
    // A value with a dot is a path through the whole text; one without names an object of the
    // default section, not of Section. The target must be an object, so an alias to another key
    // gives nil, and so does a dangling one, even if Section has an object of that name.
    TIniItem* Target = V.find(u'.') != std::u16string::npos
                           ? TIniList::ItemByPath(Ini.Get(), V, u'.', false)
                           : TIniList::FindChildOfClass(DefaultSection, V, TIniItem::icObject);
    return (Target && Target->IsClass(TIniItem::icObject)) ? static_cast<TIniObject*>(Target) : nullptr;
  }
  return TIniList::FindObject(Section, Name);
}

TStyleState* TStylesStore::StateOf(TIniObject* R, float Scale) {
  // The cache index is kept in the state object itself. The text may hold such keys too, so
  // an index counts only when it leads to a state of this object.
  const auto Cached = [this, R](std::u16string_view Key) -> TStyleState* {
    TIniItem* It = TIniList::FindItem(R, Key);
    if (!It) return nullptr;
    const int32_t I = TIniItem::GetInt(It, -1);
    if (I < 0 || I >= static_cast<int32_t>(States.size())) return nullptr;
    TStyleState* S = States[static_cast<size_t>(I)].Get();
    return S->Source == R ? S : nullptr;
  };
  const std::u16string Key = StateCacheKey(Scale);
  if (TStyleState* S = Cached(Key)) return S;
  // The first real scale takes over a state made at scale 0 instead of adding one, so pointers
  // handed out earlier gain their generator. Requests for 0, 1.25 and 1.5 make state 0, reuse it
  // under "%idx125", then make state 1 under "%idx150".
  if (Scale > 0) {
    TStyleState* Zero = Cached(u"%idx0");
    if (Zero && Zero->Scale == 0) {
      Zero->Scale = Scale;
      if (Zero->Typ == 0) Zero->CreateGenerator();
      for (size_t I = 0; I < States.size(); ++I)
        if (States[I].Get() == Zero) TIniItem::SetInt(R->ForceItem(Key), static_cast<int32_t>(I));
      return Zero;
    }
  }
  TRef<TStyleState> S = MakeRef<TStyleState>(this, Scale, R);
  // A state of another type draws no box: it has no generator (asking it would assert).
  if (Scale > 0 && S->Typ == 0) S->CreateGenerator();
  const auto Index = static_cast<int32_t>(States.size());
  // The code only appends to States until Dispose clears it, which keeps the indexes stored in the
  // objects valid.
  States.push_back(S);
  TIniItem::SetInt(R->ForceItem(Key), Index);
  // The first state with a real scale also answers later requests at scale 0. Its own Scale is not
  // 0, so the takeover above leaves it alone.
  if (Scale > 0 && !Cached(u"%idx0")) TIniItem::SetInt(R->ForceItem(u"%idx0"), Index);
  return S.Get();
}

TRef<TImage> TStylesStore::RenderIcon(std::u16string_view Name, int32_t W, int32_t H, uint32_t Colour, int32_t Angle) {
  TIniObject* Obj = TIniList::FindObject(Ini->FindSection(u"icons"), Name);
  if (!Obj) return nullptr;
  // One renderer serves all icons and is loaded again on each call; colour names in an icon
  // resolve through this store's palette.
  if (!IconRenderer) {
    IconRenderer = MakeRef<TVectorIcon>();
    IconRenderer->ColourResolver = MakeMethod<&TStylesStore::ResolveIconColour>(this);
  }
  if (!IconRenderer->Load(Obj)) return nullptr;
  return IconRenderer->Render(W, H, Colour, Angle);
}

// ---- the stores ----

TStylesStore* GetStylesStore(int32_t Palette) {
  if (Palette != 0 && Palette != 1) return nullptr;
  if (GStoreTried[Palette]) return GStores[Palette];
  // Set before the load is tried, so a load that fails is not repeated by every control that asks;
  // ReleaseStylesStores clears it.
  GStoreTried[Palette] = true;
  TRef<TStream> S = OpenStyleText();
  if (!S) VYK_FAIL("\"styles.txt\" not found!");
  GStores[Palette] = new TStylesStore(S.Get(), Palette == 0 ? u"lightcolors" : u"darkcolors");
  return GStores[Palette];
}

// Items and states point back to their store without holding it, so whatever uses them has to be
// finished by now.
void ReleaseStylesStores() {
  for (int I = 0; I < 2; ++I) {
    FreeAndNil(GStores[I]);
    GStoreTried[I] = false;
  }
}
