// The custom styles of a style section: one per class and scale in the section's list (the
// button style one per section), the lookup by class, and the plain size keys of "btn" and
// "spdbtn" with their defaults and their bound.
#include "controls/CustomStyles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "StyledFixtures.h"
#include "controls/ButtonStyle.h"
#include "controls/SpeedButtonStyle.h"
#include "foundation/Swallowed.h"
#include "support/LinesLog.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace custom_styles_test {

using styledfix::TStyledTree;
using styledfix::TextStore;

// Notes whether it was already in its item's list when Load ran, and when it goes.
class TProbeStyle : public TCustomStyle {
 public:
  using TCustomStyle::TCustomStyle;
  // The list pointer is checked first, so a section whose CustomStyles is still null counts as not
  // listed. IndexOf answers below 0 for a style it does not hold. The base Load is not called.
  void Load() override {
    ListedAtLoad = Item->CustomStyles && Item->CustomStyles->IndexOf(this) >= 0;
    ++Loads;
  }
  // The flag is set before the base Dispose, after which the object may no longer be touched. Gone
  // points to a variable of the test, which must therefore outlive the store.
  void Dispose() override {
    if (Gone) *Gone = true;
    TCustomStyle::Dispose();
  }
  bool ListedAtLoad = false;
  int32_t Loads = 0;
  bool* Gone = nullptr;
};

// What FindCustomStyle reports through the swallowed-exception hook while it runs.
std::vector<std::u16string> ReportsOf(const std::function<void()>& F) {
  // Static because the hook below is a lambda without captures and can reach no local of the call.
  // Each call points Sink at its own list, so calls must not nest.
  static std::vector<std::u16string>* Sink = nullptr;
  std::vector<std::u16string> Reports;
  Sink = &Reports;
  const TSwallowedExceptionProc Saved = SwallowedExceptionHook;
  SwallowedExceptionHook = [](const char*, const std::u16string& Text) { Sink->push_back(Text); };
  F();
  // Put back before Reports leaves the function: Sink would otherwise receive texts for a list
  // that is gone.
  SwallowedExceptionHook = Saved;
  return Reports;
}

TEST(CustomStyles, OneStylePerClassAndScaleListedInItsSectionAndReleasedWithIt) {
  auto Store = TextStore("[light_spdbtn]\ndef_w=20\n");
  bool Gone = false;
  {
    // 96 DPI gives scale 1 and 144 DPI gives 144 / 96 = 1.5. A and B therefore ask for the same
    // style, C for another.
    TStyledTree A(Store.Get(), 96), B(Store.Get(), 96), C(Store.Get(), 144);
    auto* Sa = GetControlStyle<TSpeedButtonStyle>(A.Root.Get(), "spdbtn");
    ASSERT_NE(Sa, nullptr);
    EXPECT_EQ(GetControlStyle<TSpeedButtonStyle>(B.Root.Get(), "spdbtn"), Sa) << "same DPI: shared";
    auto* Sc = GetControlStyle<TSpeedButtonStyle>(C.Root.Get(), "spdbtn");
    ASSERT_NE(Sc, nullptr);
    EXPECT_NE(Sc, Sa) << "another scale: a second style";
    EXPECT_EQ(Sa->Scale, 1.0f);
    EXPECT_EQ(Sc->Scale, 1.5f);
    // def_w=20 at scale 1.5 is 30.
    EXPECT_EQ(Sc->DefWidth, 30);

    TStyleItem* Item = Store->GetItem(TByteString::FromString("spdbtn"));
    EXPECT_EQ(Sa->Item, Item);
    EXPECT_EQ(Sa->Store, Store.Get());
    EXPECT_EQ(FindCustomStyle<TSpeedButtonStyle>(Item, 1.5f), Sc);
    EXPECT_EQ(FindCustomStyle<TSpeedButtonStyle>(Item, 1.25f), nullptr) << "the scale must match exactly";
    EXPECT_EQ(FindCustomStyle<TProbeStyle>(Item, 1.0f), nullptr) << "another class";
    EXPECT_EQ(FindCustomStyle<TCustomStyle>(Item, 1.0f), Sa) << "a base class finds its descendants";

    // States and views of the section at the style's scale.
    EXPECT_EQ(Sc->GetState(u"def"), Item->GetState(u"def", 1.5f));
    TRef<TStageView> V = Sa->GetView(u"def", 30, 20);
    ASSERT_NE(V, nullptr);
    EXPECT_EQ(V->Width, 30);
    TRef<TStageView> Held;
    // UpdateView answers whether it changed the held view: true from empty to 30x20, false when
    // asked for the same size again, true once the width becomes 31.
    EXPECT_TRUE(Sa->UpdateView(Held, u"def", 30, 20));
    EXPECT_EQ(Held, V) << "the shared view of that size";
    EXPECT_FALSE(Sa->UpdateView(Held, u"def", 30, 20));
    EXPECT_TRUE(Sa->UpdateView(Held, u"def", 31, 20));
    EXPECT_EQ(Held->Width, 31);

    // A registered style is listed before it loads; an unregistered one is the caller's.
    TProbeStyle* P = TCustomStyle::Create<TProbeStyle>(Item, 2.0f, true);
    // Create has already run Load here, so the pointer can be set afterwards; it is read in
    // Dispose alone.
    P->Gone = &Gone;
    EXPECT_TRUE(P->ListedAtLoad);
    EXPECT_EQ(P->Loads, 1);
    EXPECT_EQ(FindCustomStyle<TProbeStyle>(Item, 2.0f), P);
    // Own holds the unregistered style, which goes at the end of this block. Its Gone stays null,
    // so the flag can be raised by P and not by this one.
    TRef<TProbeStyle> Own(TCustomStyle::Create<TProbeStyle>(Item, 3.0f, false));
    EXPECT_FALSE(Own->ListedAtLoad);
    EXPECT_EQ(FindCustomStyle<TProbeStyle>(Item, 3.0f), nullptr);
    // Sa, Sc and P; the unregistered style is not counted.
    EXPECT_EQ(Item->CustomStyles->Count(), 3);

    // The button style is no custom style: one per section whatever the scale.
    TButtonStyle* Ba = TButtonStyle::Get(A.Root.Get());
    ASSERT_NE(Ba, nullptr);
    EXPECT_EQ(TButtonStyle::Get(C.Root.Get()), Ba);
    TStyleItem* BtnItem = Store->GetItem(TByteString::FromString("btn"));
    EXPECT_EQ(Ba->Item, BtnItem);
    EXPECT_EQ(BtnItem->CustomStyles->IndexOf(Ba), 0);
    // Starts out non-null, so that a null afterwards proves the lookup answered and did not merely
    // leave the variable alone.
    TButtonStyle* Found = Ba;
    // The button style sits in the same list but is not derived from TCustomStyle. The lookup
    // meets it, reports one swallowed exception and answers null instead of throwing to its
    // caller.
    const std::vector<std::u16string> Reports = ReportsOf([&] { Found = FindCustomStyle<TButtonStyle>(BtnItem, 1.0f); });
    EXPECT_EQ(Found, nullptr);
    ASSERT_EQ(Reports.size(), 1u);
    EXPECT_NE(Reports[0].find(u"Invalid CustomStyle Class"), std::u16string::npos) << std::string(Reports[0].begin(), Reports[0].end());
  }
  EXPECT_FALSE(Gone) << "the section keeps its styles while it lives";
  // The trees went with the block above, so this drops the test's own reference to the store and
  // its sections go, P among them.
  Store = nullptr;
  EXPECT_TRUE(Gone) << "and lets them go with it";
}

// The control sits on a bare root frame with no styles above it. Both lookups have to cope with a
// null from GetControlStyles and answer null themselves.
TEST(CustomStyles, AControlWithoutStylesGetsNone) {
  framefix::StartControls();
  auto Dev = MakeRef<framefix::TRecDevice>();
  auto C = MakeRef<TFrameControl>(TDrawFrame::CreateRoot(Dev.Get()).Detach());
  EXPECT_EQ(C->GetControlStyles(), nullptr);
  EXPECT_EQ(GetControlStyle<TSpeedButtonStyle>(C.Get(), "spdbtn"), nullptr);
  EXPECT_EQ(TButtonStyle::Get(C.Get()), nullptr);
  C = nullptr;
  FreeDeferredHandlers();
}

// What the keys give at scales 1 and 1.5, and whether the bound was logged.
struct TSizeCase {
  const char* Text;
  int32_t BtnDefWidth;
  TStyleMargins BtnMargins;  // unscaled
  // Index 0 holds the value at scale 1, index 1 at scale 1.5.
  int32_t SpdDefW[2], SpdDefH[2], SpdDropW[2];
  TStyleMargins SpdMargins[2];
  bool Logged;
};

TEST(StyleSizeKeys, DefaultsForMissingOrInvalidValuesAndTheBoundOfEveryKey) {
  // Halves go to the even neighbour: 29 * 1.5 = 43.5 gives 44, 27 * 1.5 = 40.5 gives 40, 5 * 1.5 =
  // 7.5 gives 8. Scaling comes before rounding: a margin of 3.5 is 4 at scale 1 but 5.25, so 5, at
  // 1.5. A margin left out at the end of the list takes the default 5, as an empty or unreadable
  // one does.
  const TSizeCase Cases[] = {
      {"[light_btn]\n[light_spdbtn]\n", 85, {5, 5, 5, 5}, {32, 48}, {32, 48}, {16, 24},
       {{5, 5, 5, 5}, {8, 8, 8, 8}}, false},
      {"[light_btn]\ndef_w=120\ncontent_marg=10,6,10,6\n[light_spdbtn]\ndef_w=29\ndef_h=27\ndrop_w=16\n"
       "content_marg=10,6,10,6\n",
       120, {10, 6, 10, 6}, {29, 44}, {27, 40}, {16, 24}, {{10, 6, 10, 6}, {15, 9, 15, 9}}, false},
      // Past the bound: held at it, also once scaled; below 0: 0; not numbers: the defaults.
      {"[light_btn]\ndef_w=100000\ncontent_marg=1,x,,-3\n[light_spdbtn]\ndef_w=5000\ndef_h=-1\ndrop_w=abc\n"
       "content_marg=3,3.5,1e9\n",
       4096, {1, 5, 5, 0}, {4096, 4096}, {0, 0}, {16, 24}, {{3, 4, 4096, 5}, {4, 5, 4096, 8}}, true},
      {"[light_btn]\ndef_w=99999999999999\ncontent_marg=nan,inf,4096,4097\n", 4096, {5, 5, 4096, 4096}, {32, 48},
       {32, 48}, {16, 24}, {{5, 5, 5, 5}, {8, 8, 8, 8}}, true},
  };
  for (const TSizeCase& C : Cases) {
    SCOPED_TRACE(C.Text);
    // Installed before the store is read and the styles are made, so that a message from either
    // step is caught.
    TLinesLog* Log = InstallLinesLog();
    auto Store = TextStore(C.Text);
    TStyledTree T1(Store.Get(), 96), T15(Store.Get(), 144);
    TButtonStyle* B = TButtonStyle::Get(T1.Root.Get());
    ASSERT_NE(B, nullptr);
    // The button style is checked once, outside the loop over the scales, because its section has
    // a single style with unscaled sizes.
    EXPECT_EQ(B->DefWidth, C.BtnDefWidth);
    EXPECT_EQ(B->ContentMargins.Left, C.BtnMargins.Left);
    EXPECT_EQ(B->ContentMargins.Top, C.BtnMargins.Top);
    EXPECT_EQ(B->ContentMargins.Right, C.BtnMargins.Right);
    EXPECT_EQ(B->ContentMargins.Bottom, C.BtnMargins.Bottom);
    TStyledTree* Trees[2] = {&T1, &T15};
    for (int I = 0; I < 2; ++I) {
      auto* S = GetControlStyle<TSpeedButtonStyle>(Trees[I]->Root.Get(), "spdbtn");
      ASSERT_NE(S, nullptr);
      EXPECT_EQ(S->DefWidth, C.SpdDefW[I]) << I;
      EXPECT_EQ(S->DefHeight, C.SpdDefH[I]) << I;
      EXPECT_EQ(S->DropWidth, C.SpdDropW[I]) << I;
      EXPECT_EQ(S->ContentMargins.Left, C.SpdMargins[I].Left) << I;
      EXPECT_EQ(S->ContentMargins.Top, C.SpdMargins[I].Top) << I;
      EXPECT_EQ(S->ContentMargins.Right, C.SpdMargins[I].Right) << I;
      EXPECT_EQ(S->ContentMargins.Bottom, C.SpdMargins[I].Bottom) << I;
      // The glyphs fit the bounded sizes.
      if (TImage* G = S->GetGlyph(0)) {
        EXPECT_LE(G->Params().Size.X, StyleSizeLimit);
        EXPECT_LE(G->Params().Size.Y, StyleSizeLimit);
      }
    }
    // Looked at last, when the button style and both speed button styles have read their keys.
    EXPECT_EQ(Log->Has(u"held to 0..4096"), C.Logged);
  }
}

// The styles come from a file found through XQROOT instead of from a text. Both sections exist but
// hold none of the size keys, so the numbers below are the defaults at scale 1.
TEST(StyleSizeKeys, AStylesFileUnderTheDeveloperRootWithoutTheKeysGivesTheDefaults) {
  framefix::StartControls();
  // Drops the stores loaded so far; otherwise GetStylesStore(0) could answer one read before
  // XQROOT pointed to the temporary folder.
  framefix::ReleaseStyles();
  TTempDir Root;
  std::filesystem::create_directories(Root.Path() + "/Src/Composite/Controls");
  Root.Write("Src/Composite/Controls/styles.txt",
             "[lightcolors]\nmin=#F0F0F0\nmax=#000000\n[light_btn]\nobject def\nfone=#E1E1E1\nend\n[light_spdbtn]\n");
  TScopedEnv Env("XQROOT", Root.Path().c_str());
  {
    TStyledTree T(GetStylesStore(0), 96);
    TButtonStyle* B = TButtonStyle::Get(T.Root.Get());
    ASSERT_NE(B, nullptr);
    EXPECT_EQ(B->DefWidth, 85);
    auto* S = GetControlStyle<TSpeedButtonStyle>(T.Root.Get(), "spdbtn");
    ASSERT_NE(S, nullptr);
    EXPECT_EQ(S->DefWidth, 32);
    EXPECT_EQ(S->DefHeight, 32);
    EXPECT_EQ(S->DropWidth, 16);
    for (const TStyleMargins& M : {B->ContentMargins, S->ContentMargins}) {
      EXPECT_EQ(M.Left, 5);
      EXPECT_EQ(M.Top, 5);
      EXPECT_EQ(M.Right, 5);
      EXPECT_EQ(M.Bottom, 5);
    }
    // The margins of 5 come off each side: 85 - 5 = 80 and 30 - 5 = 25.
    const TRect R = B->GetContentRect(T.Root.Get(), 85, 30);
    EXPECT_EQ(R.Left, 5);
    EXPECT_EQ(R.Top, 5);
    EXPECT_EQ(R.Right, 80);
    EXPECT_EQ(R.Bottom, 25);
    // The reverse way, from content to button: 40 + 5 + 5 = 50, and below 16 + 5 + 5 = 26.
    EXPECT_EQ(B->WidthFor(T.Root.Get(), 40), 50);
    EXPECT_EQ(B->HeightFor(T.Root.Get(), 16), 26);
  }
  // The tree is gone by now. The store made from the temporary file is dropped too, so that a
  // later test does not get it.
  framefix::ReleaseStyles();
}

}  // namespace custom_styles_test
