/*
 * Exercises the styles store from its text to finished pixels: palette names and numbers become
 * colours, section and state names become cached states, and states and icons are rendered.
 * BuiltInStore and TextStore each build a private store, from the built-in resource or from a
 * literal, so those tests share no store. The StoreLoading tests go through GetStylesStore
 * instead, which keeps its stores between calls, and their fixture therefore releases them around
 * each test. The last test builds control styles on both palettes at two resolutions and compares
 * their colours with values written by a script.
 */
#include "controls/StylesStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "controls/ControlStyles.h"
#include "foundation/MemoryStream.h"
#include "foundation/ResourceStream.h"
#include "FrameFixtures.h"
#include "support/AssertText.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/ToolScript.h"

namespace styles_store_test {

TByteString Bytes(const std::string& S) { return TByteString::FromString(S); }

// A store of the built-in text.
TRef<TStylesStore> BuiltInStore(bool Dark) {
  // Comes before the resource is loaded and the store is built; TextStore keeps the same order.
  framefix::StartControls();
  TRef<TResourceStream> S = LoadResourceStream(u"STYLES");
  return MakeRef<TStylesStore>(S.Get(), Dark ? u"darkcolors" : u"lightcolors");
}

// A store of Text (UTF-8) in the light palette.
TRef<TStylesStore> TextStore(const std::string& Text) {
  framefix::StartControls();
  // Copying by iterators keeps zero bytes, which the garbage text contains from its first
  // character on.
  auto S = MakeRef<TMemoryStream>(std::vector<uint8_t>(Text.begin(), Text.end()));
  return MakeRef<TStylesStore>(S.Get(), u"lightcolors");
}

// Looks the object up directly in the parsed text, without GetState and its fallbacks, so a test
// can compare a state's Source by pointer with the object it should have come from.
TIniObject* StateObject(TStylesStore* S, std::u16string_view Section, std::u16string_view Name) {
  return TIniList::FindObject(S->Ini->FindSection(Section), Name);
}

TEST(StylesStore, StatesResolveThroughSectionsAliasesAndTheDefault) {
  auto Light = BuiltInStore(false);
  auto Dark = BuiltInStore(true);
  EXPECT_FALSE(Light->IsDark());
  EXPECT_TRUE(Dark->IsDark());

  // The same request ends in different places: the light palette finds "hot" in the section
  // light_btn, while the dark one falls back to the section "default".
  TStyleState* Hot = Light->GetState(Bytes("btn"), u"hot", 1);
  EXPECT_EQ(Hot->Source, StateObject(Light.Get(), u"light_btn", u"hot"));
  EXPECT_EQ(Hot->BackColour, 0xFFE5F1FBu);
  TStyleState* DarkHot = Dark->GetState(Bytes("btn"), u"hot", 1);
  EXPECT_EQ(DarkHot->Source, StateObject(Dark.Get(), u"default", u"hot"));

  EXPECT_EQ(Light->GetState(Bytes("radiobtn"), u"press", 1)->Source, StateObject(Light.Get(), u"radiobtn", u"hot"));
  EXPECT_EQ(Light->GetState(Bytes("spdbtn"), u"down", 1)->Source, StateObject(Light.Get(), u"light_btn", u"down"))
      << "an alias naming another section's state";
  EXPECT_EQ(Dark->GetState(Bytes("default"), u"dlg", 1)->BackColour, 0xFF2F2F2Fu);
  // An unknown section and, on the next line, a known section without the state both end at
  // DefState, so the caller still gets a usable state.
  EXPECT_EQ(Light->GetState(Bytes("nosuch"), u"nostate", 1)->Source, Light->DefState);
  EXPECT_EQ(Light->GetState(Bytes("scroll"), u"nostate", 1)->Source, Light->DefState);

  // ScrollDef through the palette: 0.18 of the light one, 0.3 of the dark one.
  EXPECT_EQ(Light->GetState(Bytes("scroll"), u"def", 1)->BackColour, 0xFFC8C8C8u);
  // The dark palette runs from 56 to 240 in each channel, so 0.3 gives 56 + rint(55.2) = 111,
  // which is 0x6F.
  EXPECT_EQ(Dark->GetState(Bytes("scroll"), u"def", 1)->BackColour, 0xFF6F6F6Fu);
  EXPECT_EQ(Light->ParseColor(Bytes("ScrollDef"), 0), 0xFFC8C8C8u);

  // The state's font carries its colours.
  EXPECT_EQ(Hot->Font.BkColor, (TFColor{0xFB, 0xF1, 0xE5}));
  // The bytes run blue, green, red: the back colour 0xFFE5F1FB appears above as FB, F1, E5, so
  // this text colour is red 0x00, green 0x78, blue 0xD7.
  EXPECT_EQ(Hot->Font.Color, (TFColor{0xD7, 0x78, 0x00}));
  EXPECT_TRUE(Hot->Font.Transparent);
}

TEST(StylesStore, StatesAreCachedPerScaleInTheStateObject) {
  auto S = BuiltInStore(false);
  TIniObject* Def = StateObject(S.Get(), u"default", u"def");
  // Scale 0 asks for the state's values alone, so no generator is made. The request for scale 1
  // then completes this same object, and the pointer taken here stays good.
  TStyleState* Zero = S->GetState(Bytes("default"), u"def", 0);
  EXPECT_EQ(Zero->Scale, 0);
  EXPECT_EQ(Zero->Generator.Get(), nullptr);
  TStyleState* One = S->GetState(Bytes("default"), u"def", 1);
  EXPECT_EQ(One, Zero) << "the scale-0 state is upgraded";
  EXPECT_EQ(One->Scale, 1);
  EXPECT_NE(One->Generator.Get(), nullptr);
  TStyleState* OneAndHalf = S->GetState(Bytes("default"), u"def", 1.5f);
  EXPECT_NE(OneAndHalf, One);
  EXPECT_EQ(S->GetState(Bytes("default"), u"def", 1.5f), OneAndHalf);
  EXPECT_EQ(S->GetState(Bytes("default"), u"def", 1), One);
  // Three scales were asked for but only two states exist, because scales 0 and 1 share one.
  EXPECT_EQ(S->States.size(), 2u);
  // The cache index is written back into the text's own object, one item per scale: %idx0 and %idx
  // both name the shared state 0, and %idx150 names the state for scale 1.5.
  EXPECT_EQ(TIniItem::GetInt(TIniList::FindItem(Def, u"%idx0"), -1), 0);
  EXPECT_EQ(TIniItem::GetInt(TIniList::FindItem(Def, u"%idx"), -1), 0);
  EXPECT_EQ(TIniItem::GetInt(TIniList::FindItem(Def, u"%idx150"), -1), 1);

  // An index the text itself holds counts only when it leads to a state of that object.
  auto T = TextStore("[default]\nobject def\n%idx=0\nfone=#102030\nend\nobject hot\n%idx=0\nend\n");
  // "def" has to be requested first: its state then takes index 0, and the 0 planted in "hot"
  // points at a state with another Source, which must be rejected.
  TStyleState* D = T->GetState(Bytes("default"), u"def", 1);
  EXPECT_EQ(D->BackColour, 0xFF102030u);
  TStyleState* H = T->GetState(Bytes("default"), u"hot", 1);
  EXPECT_NE(H, D);
  EXPECT_EQ(H->Source, StateObject(T.Get(), u"default", u"hot"));
}

TEST(StylesStore, PaletteNamesChainAndARingGivesTheDefault) {
  auto S = TextStore(
      "[lightcolors]\nmin=#000000\nmax=#FFFFFF\na=b\nb=#FF0000\nc=d\nd=c\nself=self\ne=0.5\nbig="
      "1000000000000000000000000000000000000000\n"
      "[default]\nobject def\nfone=a\ncolor=c\nend\n");
  EXPECT_EQ(S->ReadColor(Bytes("a"), 1), 0xFFFF0000u);
  EXPECT_EQ(S->ReadColor(Bytes("c"), 1), 1u) << "a ring of names";
  EXPECT_EQ(S->ReadColor(Bytes("self"), 7), 7u);
  // Halfway between 0 and 255 is 127.5, which rounds to the even 128, or 0x80.
  EXPECT_EQ(S->ReadColor(Bytes("e"), 1), 0xFF808080u);
  EXPECT_EQ(S->ReadColor(Bytes("nosuch"), 5), 5u);
  EXPECT_EQ(S->ReadColor(Bytes(""), 5), 5u);
  EXPECT_EQ(S->ParseColor(Bytes("0.25xyz"), 0), 0xFF404040u) << "only the number's prefix is read";
  // The number after the comma is a decimal alpha: 128 becomes the leading 0x80.
  EXPECT_EQ(S->ParseColor(Bytes("#00FF00,128"), 0), 0x8000FF00u);
  // The number exceeds the largest float (about 3.4e38) and reads as infinity. Both palette ends
  // are opaque, so the alpha difference is 0, and 0 x infinity would be NaN if it were not caught.
  EXPECT_EQ(S->ReadColor(Bytes("big"), 1), 0xFFFFFFFFu) << "clamped; alpha 0 x infinity counts as 0";
  TStyleState* D = S->GetState(Bytes("default"), u"def", 1);
  EXPECT_EQ(D->BackColour, 0xFFFF0000u);
  // The ring c, d leaves the state's text colour unresolved, so the store's own text colour stands
  // in.
  EXPECT_EQ(D->TextColour, S->TextColour);

  // The palette's ends can't be resolved from themselves, so they take the fixed defaults, white
  // for the minimum and black for the maximum.
  auto Ring = TextStore("[lightcolors]\nmin=min\nmax=max\n");
  EXPECT_EQ(Ring->MinColour, 0xFFFFFFFFu);
  EXPECT_EQ(Ring->MaxColour, 0xFF000000u);
}

// A colour passes through at most StyleNameChainLimit palette names: a longer chain, like a
// long ring, gives the default after that many lookups (a text may hold thousands of names,
// and every colour of the store is resolved through them).
TEST(StylesStore, LongChainsOfPaletteNamesGiveTheDefault) {
  // Writes Names links and one closing entry: for 63 these are n0=n1 to n62=n63 and then n63=End,
  // so a lookup from n0 passes 64 names.
  const auto Chain = [](int Names, const std::string& End) {
    std::string T = "[lightcolors]\n";
    for (int I = 0; I < Names; ++I) T += "n" + std::to_string(I) + "=n" + std::to_string(I + 1) + "\n";
    return TextStore(T + "n" + std::to_string(Names) + "=" + End + "\n");
  };
  const struct {
    int Names;
    const char* End;
    // A value of 1 is the default handed to both calls below, so it marks a chain that was given
    // up.
    uint32_t Want;
  } Cases[] = {
      {StyleNameChainLimit - 1, "#123456", 0xFF123456u},  // n0 .. n63: 64 names
      {StyleNameChainLimit, "#123456", 1u},               // 65 names
      {100000, "#123456", 1u},
      {100000, "n0", 1u},  // a ring of 100,001 names
  };
  for (const auto& C : Cases) {
    auto S = Chain(C.Names, C.End);
    EXPECT_EQ(S->ReadColor(Bytes("n0"), 1), C.Want) << C.Names << " " << C.End;
    EXPECT_EQ(S->ParseColor(Bytes("n0"), 1), C.Want) << C.Names << " " << C.End;
  }
}

TEST(StylesStore, PaletteColorRoundsHalfToEvenInSinglePrecisionAndClamps) {
  auto S = BuiltInStore(true);
  // 56 + rint(184 x -0.05) = 56 - 9.
  EXPECT_EQ(S->PaletteColor(-0.05f), 0xFF2F2F2Fu);
  EXPECT_EQ(S->PaletteColor(0), 0xFF383838u);
  EXPECT_EQ(S->PaletteColor(1), 0xFFF0F0F0u);
  EXPECT_EQ(S->PaletteColor(100), 0xFFFFFFFFu);
  EXPECT_EQ(S->PaletteColor(-100), 0xFF000000u);
  EXPECT_EQ(S->PaletteColor(INFINITY), 0xFFFFFFFFu);
  // NaN counts as position 0 and gives the minimum colour; it must not reach the conversion to an
  // integer.
  EXPECT_EQ(S->PaletteColor(NAN), 0xFF383838u);
  EXPECT_EQ(S->Ramp[0], S->PaletteColor(0));
  EXPECT_EQ(S->Ramp[255], S->PaletteColor(1));
}

// GetStylesStore reads its text once and keeps the result. Releasing before the test makes its
// XQROOT count, and releasing afterwards keeps its stores from reaching later tests. Pointers from
// GetStylesStore are not valid beyond that release.
class StoreLoading : public testing::Test {
 protected:
  void SetUp() override {
    framefix::StartControls();
    framefix::ReleaseStyles();
  }
  void TearDown() override { framefix::ReleaseStyles(); }
};

TEST_F(StoreLoading, AStylesFileUnderTheDeveloperRootReplacesTheBuiltInText) {
  TTempDir Root;
  // The folders in another letter case: found all the same.
  std::filesystem::create_directories(Root.Path() + "/src/composite/CONTROLS");
  Root.Write("src/composite/CONTROLS/Styles.txt", "[lightcolors]\nmin=#204060\nmax=#FFFFFF\n[darkcolors]\nmin=#000000\n");
  // Must be set before the first GetStylesStore call, which is when the text is looked for.
  TScopedEnv Env("XQROOT", Root.Path().c_str());
  TStylesStore* Light = GetStylesStore(0);
  ASSERT_NE(Light, nullptr);
  EXPECT_EQ(Light->MinColour, 0xFF204060u);
  EXPECT_EQ(GetStylesStore(0), Light) << "loaded once";
  EXPECT_EQ(GetStylesStore(1)->MinColour, 0xFF000000u);
  // Both palettes are loaded by now, so rewriting the file must change neither.
  Root.Write("src/composite/CONTROLS/Styles.txt", "[lightcolors]\nmin=#FF0000\n[darkcolors]\nmin=#FF0000\n");
  EXPECT_EQ(GetStylesStore(0)->MinColour, 0xFF204060u);
  EXPECT_EQ(GetStylesStore(1)->MinColour, 0xFF000000u);
  EXPECT_EQ(GetStylesStore(2), nullptr);
}

TEST_F(StoreLoading, WithoutAFileTheBuiltInTextIsUsedAndGarbageGivesTheDefaults) {
  TScopedEnv Env("XQROOT", "/nonexistent-xqroot");
  TStylesStore* Light = GetStylesStore(0);
  ASSERT_NE(Light, nullptr);
  EXPECT_EQ(Light->MinColour, 0xFFF0F0F0u);
  EXPECT_EQ(GetStylesStore(1)->MinColour, 0xFF383838u);

  std::string Garbage;
  // 7919 is odd, so its multiples run through all 256 byte values before repeating. The 4096 bytes
  // thus hold zeros, line ends and brackets, and are the same on every run.
  for (int I = 0; I < 4096; ++I) Garbage += static_cast<char>((I * 7919) & 0xFF);
  auto G = TextStore(Garbage);
  EXPECT_EQ(G->MinColour, 0xFFFFFFFFu);
  EXPECT_EQ(G->MaxColour, 0xFF000000u);
  TStyleState* D = G->GetState(Bytes("btn"), u"hot", 1);
  EXPECT_EQ(D->Source, G->DefState);
  EXPECT_EQ(D->BackColour, 0xFFFFFFFFu);
  EXPECT_EQ(D->TextColour, 0xFF000000u);
  EXPECT_EQ(G->RenderIcon(u"Arrow", 10, 10, 0xFF000000, 0).Get(), nullptr);
}

TEST(StylesStore, ExtremeValuesInTheTextRenderNothingOrSomethingButNeverFail) {
  // The maximum's alpha is 0, so positions in this palette vary the alpha as well as the colour.
  auto S = TextStore(
      "[lightcolors]\nmin=#000000\nmax=#FF0000,0\n"
      "[icons]\nobject X:vi\nsize=0.001,1e9\nobject l:vl\npath=M0,0 L1e30,1e30 L-1e30,5 Z\nscale=1e20,-1e20\nend\nend\n"
      "object Y:vi\nsize=1e-30,1e-30\nobject l:vl\npath=M0,0 L1,1 L0,1 Z\npos=1e38,-1e38\nend\nend\n"
      "[default]\nobject def\nframe=1e9\nround=-5\nend\nobject hot\nframe=nan\nround=1e30\nend\n"
      "object down\nframe=0.5\nround=0.000001\nend\nobject big\nframe=30\nround=30\nend\n"
      "object wide\nframe=1e9\nround=3\nend\n");
  // ("wide": a pen of a million pixels round a curved box once took the rasterizer seconds.)
  for (const char16_t* State : {u"def", u"hot", u"down", u"big", u"wide"}) {
    for (float Scale : {1.0f, 1.5f}) {
      TStyleState* St = S->GetState(Bytes("default"), State, Scale);
      // The last size has no width, yet GetStage must still return a stage. The image and hit
      // results are not compared: the calls only have to finish.
      for (auto [W, H] : std::vector<std::pair<int, int>>{{40, 21}, {1, 1}, {0, 5}}) {
        TRef<TStageView> V = St->GetStage(W, H);
        ASSERT_TRUE(V);
        V->GetImage();
        V->HitTest(0, 0);
        V->HitTest(W / 2, H / 2);
      }
    }
  }
  // The angles include ten full turns backwards and the largest 32-bit integer; a null icon is
  // acceptable here.
  for (const char16_t* Icon : {u"X", u"Y"})
    for (int Angle : {0, 90, -3600, 2147483647}) S->RenderIcon(Icon, 26, 26, 0xFF000000, Angle);
}

// The colour fields of the control styles against the numpy model.
TEST(ControlStyles, FieldsOfBothPalettesMatchTheModel) {
  const std::string Folder = ToolScriptOutput("control_styles.py");
  std::ifstream In(Folder + "/fields.txt");
  std::map<std::string, uint32_t> Want;
  for (std::string Line; std::getline(In, Line);) {
    const size_t Eq = Line.find('=');
    Want[Line.substr(0, Eq)] = static_cast<uint32_t>(std::stoul(Line.substr(Eq + 1), nullptr, 16));
  }
  // Fifteen fields for each of two palettes. Stopping here on a short or empty file keeps Want.at
  // below from throwing on a missing name.
  ASSERT_EQ(Want.size(), 30u);
  for (bool Dark : {false, true}) {
    auto Store = BuiltInStore(Dark);
    for (float Dpi : {96.0f, 144.0f}) {
      auto Dev = MakeRef<framefix::TRecDevice>();
      // Set before the control styles are built, since they take their scale from the device: 144
      // dpi gives 1.5. The colours must be the same at both resolutions.
      Dev->DpiX = Dev->DpiY = Dpi;
      auto CS = MakeRef<TControlStyles>(Store.Get(), Dev.Get());
      EXPECT_EQ(CS->ScaleX, Dpi / 96.0);
      EXPECT_EQ(CS->DefState->Scale, static_cast<float>(Dpi / 96.0));
      const std::string P = Dark ? "dark." : "light.";
      // DimFont's colour has three channels and is packed with alpha 0, so the script's value for
      // DimFontColor must carry alpha 0 too.
      const std::pair<const char*, uint32_t> Got[] = {
          {"DefBack", CS->DefBack},         {"TextBack", CS->TextBack},       {"SelBack", CS->SelBack},
          {"DefFrame", CS->DefFrame},       {"TextFrame", CS->TextFrame},     {"SelFrame", CS->SelFrame},
          {"Light3D", CS->Light3D},         {"HiLight3D", CS->HiLight3D},     {"Shadow3D", CS->Shadow3D},
          {"DkShadow3D", CS->DkShadow3D},   {"InfoBack", CS->InfoBack},       {"DlgBack", CS->DlgBack},
          {"ShadeColour", CS->ShadeColour}, {"AccentColour", CS->AccentColour},
          {"DimFontColor", FColorToARGB(CS->DimFont.Color, 0)}};
      for (const auto& [Name, Value] : Got)
        EXPECT_EQ(Value, Want.at(P + Name)) << P << Name << " at " << Dpi << " dpi";
      EXPECT_EQ(CS->DimTextFont.Color, CS->DimFont.Color);
      EXPECT_EQ(FColorToARGB(CS->DimFont.BkColor, 255), CS->DlgBack);
      EXPECT_EQ(CS->IsDark(), Dark);
    }
  }
}

}  // namespace styles_store_test
