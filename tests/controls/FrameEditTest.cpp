// The framed edit box without a window: its layout and child editor, the highlight fades of
// its parts (with a hand-moved clock), hover, press and click on the buttons, the focus and the
// editor's hover keeping the frame lit, and the disabled look.
#include "controls/FrameEdit.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "../appframe/FakeClock.h"
#include "ServiceFormFixtures.h"
#include "StyledFixtures.h"
#include "appframe/wnd/headless/HeadlessPixelStore.h"
#include "text/freetype/FontFixture.h"

namespace frame_edit_test {

using styledfix::TStyledTree;

// Counts one notification code of the controls it watches.
class TEditNotes : public TEventHandler {
 public:
  explicit TEditNotes(int32_t ACode) : Code(ACode) {}
  void HandleEvent(TRefObject* Sender, int32_t C, void* Data) override {
    (void)Sender, (void)Data;
    if (C == Code) ++Count;
  }
  int32_t Code;
  int32_t Count = 0;
};

class FrameEdits : public testing::Test {
 protected:
  void SetUp() override { fontfix::StartFonts(); }
  // A 100 x 24 edit at (10, 10) of the root with Kind buttons.
  TFrameEdit* AddEdit(int32_t Kind) {
    auto* E = new TFrameEdit(Tree.Root->CreateChildFrame());
    E->AutoHeight = 0;
    E->SetButtonKind(Kind);
    E->SetPosition(10, 10);
    E->SetSize(100, 24);
    return E;
  }
  // The fade step the name of part I's image carries.
  static std::u16string ImageName(TFrameEdit* E, int32_t I) {
    return E->PartImages[I] ? E->PartImages[I]->Params().FileName : u"(none)";
  }
  // Moves the clock on and runs the deferred updates, as the form's loop does.
  void Wait(uint32_t Ms) {
    Clock.Advance(Ms);
    Tree.Device->ProcessUpdates();
  }

  TFakeClock Clock;
  TRef<TStylesStore> Store = styledfix::BuiltInLightStore();
  TStyledTree Tree{Store.Get(), 96};
};

TEST_F(FrameEdits, TwoButtonsLayOutTheEditorAndTheParts) {
  TFrameEdit* E = AddEdit(2);
  ASSERT_NE(E->Style, nullptr);
  ASSERT_NE(E->Editor, nullptr);
  EXPECT_EQ(E->Layout.PartCount, 3);
  const TRect Text = E->Editor->GetBoundsRect();
  EXPECT_EQ((std::array<int32_t, 4>{Text.Left, Text.Top, Text.Right, Text.Bottom}),
            (std::array<int32_t, 4>{5, 4, 77, 20}));
  // Every part has its image at rest; a third slot appears and goes with the kind.
  EXPECT_EQ(ImageName(E, 0), u"DefEditTh:100,24,0,FT");
  EXPECT_EQ(ImageName(E, 1), u"DefEditTh:18,10,0,FT");
  EXPECT_EQ(ImageName(E, 2), u"DefEditTh:18,10,0,FT");
  E->SetButtonKind(1);
  EXPECT_EQ(ImageName(E, 1), u"DefEditTh:18,20,0,FT");
  EXPECT_EQ(E->PartImages[2], nullptr);
  EXPECT_EQ(E->Editor->GetBoundsRect().Right, 77);
  E->SetButtonKind(0);
  EXPECT_EQ(E->PartImages[1], nullptr);
  EXPECT_EQ(E->Editor->GetBoundsRect().Right, 95);

  // An unchanged state keeps the images.
  const uint64_t Frame = E->PartImages[0]->Serial();
  E->UpdateFrameImages(true);
  E->SetSize(100, 24);
  EXPECT_EQ(E->PartImages[0]->Serial(), Frame);

  // The text is the editor's; its changes are the box's.
  TRef<TEditNotes> Changes = MakeRef<TEditNotes>(fcnChanged);
  E->GetEvents()->AddHandler(fcnChanged, Changes.Get());
  E->SetText(u"hello");
  EXPECT_EQ(E->GetText(), u"hello");
  EXPECT_EQ(E->Editor->Text(), u"hello");
  EXPECT_GE(Changes->Count, 1);

  // An editor destroyed on its own leaves a box that still lays out, paints and answers.
  E->Editor->Free();
  EXPECT_EQ(E->Editor, nullptr);
  E->SetText(u"gone");
  EXPECT_EQ(E->GetText(), u"");
  E->SetSize(120, 24);
  E->SetEnabled(false);
  EXPECT_EQ(ImageName(E, 0), u"DefEditTh:120,24,0,FF");
}

TEST_F(FrameEdits, AutoHeightAndPreferredSizeComeFromTheStyle) {
  auto* E = new TFrameEdit(Tree.Root->CreateChildFrame());
  E->SetButtonKind(2);
  E->SetText(u"some text");
  const int32_t Line = E->Editor->GetPreferredHeight(0);
  const int32_t TextW = E->Editor->GetPreferredWidth();
  ASSERT_GT(Line, 0);
  ASSERT_GT(TextW, 0);
  E->SetSize(150, 100);
  EXPECT_EQ(E->Height, Line + 8);
  EXPECT_EQ(E->Width, 150);
  EXPECT_EQ(E->GetPreferredHeight(150), Line + 8);
  EXPECT_EQ(E->GetPreferredWidth(), TextW + 10 + Line + 2) << "the text, its margins and the button column";
  E->AutoHeight = 0;
  E->SetSize(150, 100);
  EXPECT_EQ(E->Height, 100);
}

TEST_F(FrameEdits, FadesRunOnTheClockAndTurnBackFromWhereTheyAre) {
  // A settled fade changes at once when the rest of the way is under a millisecond.
  TEditFade F;
  EXPECT_FALSE(FadeStart(F, false, 30)) << "already off";
  EXPECT_TRUE(FadeStart(F, true, 50));
  Clock.Advance(1);
  EXPECT_FLOAT_EQ(FadeValue(F), 0.02f);
  EXPECT_TRUE(FadeStart(F, false, 20)) << "0.4 ms back: settles off";
  EXPECT_FALSE(F.Active);
  EXPECT_EQ(FadeValue(F), 0.0f);

  // The frame of a box lights while the mouse is over its border: 50 ms on; off again after
  // 25 ms it goes back from 0.5 in 15 ms.
  TFrameEdit* E = AddEdit(2);
  Tree.Mouse(mkMove, 11, 11);
  EXPECT_EQ(E->HoverPart, 0);
  EXPECT_TRUE(E->Fades[0].Active);
  Wait(25);
  EXPECT_FLOAT_EQ(FadeValue(E->Fades[0]), 0.5f);
  Tree.Mouse(mkMove, 300, 150);
  EXPECT_EQ(E->HoverPart, -1);
  EXPECT_FALSE(E->Fades[0].On);
  EXPECT_FLOAT_EQ(FadeValue(E->Fades[0]), 0.5f);
  Wait(14);
  EXPECT_TRUE(E->Fades[0].Active);
  EXPECT_NEAR(FadeValue(E->Fades[0]), 1.0f / 30, 1e-6);
  Wait(1);
  EXPECT_FALSE(E->Fades[0].Active);
  EXPECT_EQ(ImageName(E, 0), u"DefEditTh:100,24,0,FT") << "the last step drawn without a paint";
  // Nothing runs, so nothing asks for another update.
  Wait(100);
  EXPECT_EQ(E->UpdateSlot, 0);
}

TEST_F(FrameEdits, ButtonsHoverPressAndClick) {
  TFrameEdit* E = AddEdit(2);
  TRef<TEditNotes> Clicks = MakeRef<TEditNotes>(fcnClick);
  E->GetEvents()->AddHandler(fcnClick, Clicks.Get());
  // Over the lower button (part 1: x 80..98, y 12..22 of the box).
  Tree.Mouse(mkMove, 10 + 85, 10 + 15);
  EXPECT_EQ(E->HoverPart, 1);
  EXPECT_TRUE(E->Fades[0].On);
  EXPECT_TRUE(E->Fades[1].On);
  EXPECT_FALSE(E->Fades[2].On);
  Wait(50);
  EXPECT_EQ(ImageName(E, 1), u"DefEditTh:18,10,256,FT");
  // Onto the upper one: part 1 fades out in 30 ms, part 2 in.
  Tree.Mouse(mkMove, 10 + 85, 10 + 5);
  EXPECT_EQ(E->HoverPart, 2);
  EXPECT_FALSE(E->Fades[1].On);
  Wait(30);
  EXPECT_FALSE(E->Fades[1].Active);
  EXPECT_TRUE(E->Fades[2].Active);
  Wait(20);
  EXPECT_EQ(ImageName(E, 1), u"DefEditTh:18,10,0,FT");
  EXPECT_EQ(ImageName(E, 2), u"DefEditTh:18,10,256,FT");
  // A left press there presses it and clicks; the release lets go.
  Tree.Press(10 + 85, 10 + 5);
  EXPECT_EQ(E->PressedPart, 2);
  EXPECT_EQ(Clicks->Count, 1);
  EXPECT_EQ(ImageName(E, 2), u"DefEditTh:18,10,256,TT");
  Tree.Release(10 + 85, 10 + 5);
  EXPECT_EQ(E->PressedPart, -1);
  EXPECT_EQ(ImageName(E, 2), u"DefEditTh:18,10,256,FT");
  // A move without the button held clears a press that lost its release.
  Tree.Press(10 + 85, 10 + 15);
  EXPECT_EQ(E->PressedPart, 1);
  EXPECT_EQ(Clicks->Count, 2);
  TRef<TMouseData> Loose = MakeRef<TMouseData>();
  Loose->Kind = mkMove;
  Loose->Pos = {85, 15};
  E->MouseInput(Loose.Get());
  EXPECT_EQ(E->PressedPart, -1);
  // The wheel reaches the box only while it is focused.
  TRef<TMouseData> Wheel = MakeRef<TMouseData>();
  Wheel->Kind = mkWheel;
  Wheel->Pos = {50, 12};
  EXPECT_EQ(E->HitTest(Wheel.Get()), 0);
  Wheel->Kind = mkMove;
  EXPECT_NE(E->HitTest(Wheel.Get()), 0);
  E->Editor->SetFocus();
  Wheel->Kind = mkWheel;
  EXPECT_NE(E->HitTest(Wheel.Get()), 0);
  Wheel->Pos = {150, 12};
  EXPECT_EQ(E->HitTest(Wheel.Get()), 0) << "outside";
}

TEST_F(FrameEdits, TheEditorsHoverAndTheFocusKeepTheFrameLit) {
  TFrameEdit* E = AddEdit(0);
  // Border, then onto the editor, then off: the frame stays lit until the mouse leaves both.
  Tree.Mouse(mkMove, 11, 11);
  EXPECT_TRUE(E->Fades[0].On);
  Tree.Mouse(mkMove, 10 + 30, 10 + 12);
  EXPECT_EQ(E->TextHover, 1);
  EXPECT_EQ(E->HoverPart, 0);
  EXPECT_TRUE(E->Fades[0].On);
  Wait(60);
  EXPECT_EQ(ImageName(E, 0), u"DefEditTh:100,24,256,FT");
  Tree.Mouse(mkMove, 10 + 40, 10 + 12);
  Wait(60);
  EXPECT_EQ(ImageName(E, 0), u"DefEditTh:100,24,256,FT") << "moving over the editor keeps it lit";
  // Back onto the border: the editor's leave comes first, the border's move right after it.
  Tree.Mouse(mkMove, 11, 11);
  EXPECT_EQ(E->TextHover, 0);
  EXPECT_EQ(E->HoverPart, 0);
  EXPECT_TRUE(E->Fades[0].On);
  EXPECT_FALSE(E->Fades[0].Active);
  Tree.Mouse(mkMove, 10 + 40, 10 + 12);
  Tree.Mouse(mkMove, 300, 150);
  EXPECT_EQ(E->TextHover, 0);
  EXPECT_FALSE(E->Fades[0].On);
  Wait(30);
  EXPECT_EQ(ImageName(E, 0), u"DefEditTh:100,24,0,FT");
  // The focus lights it too, and the mouse leaving does not put it out.
  E->Editor->SetFocus();
  EXPECT_TRUE(E->Focused);
  EXPECT_TRUE(E->Fades[0].On);
  Tree.Mouse(mkMove, 10 + 40, 10 + 12);
  Tree.Mouse(mkMove, 300, 150);
  EXPECT_TRUE(E->Fades[0].On);
  Tree.Root->SetFocused(false);
  EXPECT_FALSE(E->Fades[0].On);
}

TEST_F(FrameEdits, ADisabledBoxHasAReadOnlyDimmedEditor) {
  TFrameEdit* E = AddEdit(2);
  E->SetText(u"abc");
  const TFColor Normal = E->Editor->Store->Font.Color;
  const uint32_t Shadow = Tree.Root->Styles->Shadow3D;
  const TFColor Dim{static_cast<uint8_t>(Shadow), static_cast<uint8_t>(Shadow >> 8), static_cast<uint8_t>(Shadow >> 16)};
  ASSERT_FALSE(Normal == Dim);
  E->SetEnabled(false);
  EXPECT_EQ(E->Editor->ReadOnly, 1);
  EXPECT_TRUE(E->Editor->Store->Font.Color == Dim);
  TFontParams F;
  E->GetFont(F);
  EXPECT_TRUE(F.Color == Dim);
  EXPECT_EQ(ImageName(E, 0), u"DefEditTh:100,24,0,FF");
  EXPECT_EQ(ImageName(E, 1), u"DefEditTh:18,10,0,FF");
  // The mouse neither lights nor presses it.
  Tree.Press(10 + 85, 10 + 15);
  EXPECT_EQ(E->PressedPart, -1);
  EXPECT_FALSE(E->Fades[1].On);
  Tree.Release(10 + 85, 10 + 15);
  E->SetEnabled(true);
  EXPECT_EQ(E->Editor->ReadOnly, 0);
  EXPECT_TRUE(E->Editor->Store->Font.Color == Normal);
  EXPECT_EQ(ImageName(E, 0).back(), u'T');
}

// The box in a headless window, painted and presented.
class FrameEditWindow : public framefix::TServicesTest {
 protected:
  void SetUp() override {
    fontfix::StartFonts();
    TServicesTest::SetUp();
    Services = Shown(1, {100, 100, 400, 200});
  }
  // The presented window.
  std::vector<uint32_t> Frame(int32_t& W, int32_t& H) {
    Services->Refresh();
    Pump();
    std::vector<uint32_t> P;
    EXPECT_TRUE(HeadlessWindowFrame(WindowOf(Services), P, W, H));
    return P;
  }
  // The pixel of R in the presented window farthest from Back (summed channel distance), RGB:
  // where text is drawn, its full colour.
  uint32_t Farthest(const TRect& R, uint32_t Back) {
    int32_t W = 0, H = 0;
    const std::vector<uint32_t> P = Frame(W, H);
    uint32_t Best = Back & 0xFFFFFF;
    auto Dist = [&](uint32_t C) {
      int32_t D = 0;
      for (int Sh = 0; Sh < 24; Sh += 8) D += std::abs(static_cast<int32_t>((C >> Sh) & 0xFF) - static_cast<int32_t>((Back >> Sh) & 0xFF));
      return D;
    };
    for (int32_t Y = R.Top; Y < R.Bottom && Y < H; ++Y)
      for (int32_t X = R.Left; X < R.Right && X < W; ++X) {
        const uint32_t C = P[static_cast<size_t>(Y) * W + X] & 0xFFFFFF;
        if (Dist(C) > Dist(Best)) Best = C;
      }
    return Best;
  }
  // Each channel within Tol (glyph edges rarely cover a pixel fully).
  static bool NearColour(uint32_t A, uint32_t B, int32_t Tol) {
    for (int Sh = 0; Sh < 24; Sh += 8)
      if (std::abs(static_cast<int32_t>((A >> Sh) & 0xFF) - static_cast<int32_t>((B >> Sh) & 0xFF)) > Tol) return false;
    return true;
  }
  TDrawFormServices* Services = nullptr;
};

TEST_F(FrameEditWindow, PaintsItsPartsAndDimsTheTextWhenDisabled) {
  auto* E = new TFrameEdit(Services->RootControl->CreateChildFrame());
  E->AutoHeight = 0;
  E->SetButtonKind(2);
  E->SetBounds({10, 10, 110, 34});
  E->SetText(u"WWW");
  const TColorStyles& St = *E->Style->Styles;
  int32_t W = 0, H = 0;
  std::vector<uint32_t> P = Frame(W, H);
  ASSERT_GE(W, 120);
  auto Px = [&](int32_t X, int32_t Y) { return P[static_cast<size_t>(Y) * W + X] & 0xFFFFFF; };
  // The frame's line, the text background inside it; the lower button's light corner and the
  // middle of its arrow's first (3-pixel) line at (7, 4) of the 18 x 10 button.
  EXPECT_EQ(Px(10, 10), St.TextFrame & 0xFFFFFF);
  EXPECT_EQ(Px(109, 33), St.TextFrame & 0xFFFFFF);
  EXPECT_EQ(Px(12, 12), St.TextBack & 0xFFFFFF);
  EXPECT_EQ(Px(90, 22), St.Light3D & 0xFFFFFF);
  EXPECT_EQ(Px(98, 26), FColorToARGB(St.TextFont.Color, 0));
  EXPECT_EQ(Px(96, 27), St.DefBack & 0xFFFFFF) << "the second line is one pixel wide";
  EXPECT_EQ(Px(98, 27), FColorToARGB(St.TextFont.Color, 0));
  // The text in the font's colour; disabled, in Shadow3D.
  const TRect TextArea{15, 14, 87, 30};
  const uint32_t Ink = FColorToARGB(E->Font.Color, 0);
  const uint32_t Lit = Farthest(TextArea, St.TextBack);
  EXPECT_TRUE(NearColour(Lit, Ink, 8)) << std::hex << Lit << " " << Ink;
  E->SetEnabled(false);
  const uint32_t Dimmed = Farthest(TextArea, St.TextBack);
  EXPECT_TRUE(NearColour(Dimmed, St.Shadow3D, 8)) << std::hex << Dimmed << " " << St.Shadow3D;
  P = Frame(W, H);
  EXPECT_EQ(Px(10, 10), St.Shadow3D & 0xFFFFFF);
}

}  // namespace frame_edit_test
