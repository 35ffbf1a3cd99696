#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "NavFixture.h"
#include "support/LinesLog.h"
#include "viewer/NavBar.h"

using namespace navfix;

namespace {

// The grid skin's bar on a 1280 x 720 area, with what it reports.
struct TGridHost : TPanelHost {
  std::vector<TRect> Dirty;
  std::vector<int32_t> Clicks;
  TNavBar* Grid = nullptr;

  void Start(const TGridSkin& Skin, const std::vector<std::u16string>& Buttons, bool ShowBackground = false,
             int32_t Hue = 0) {
    Panel->ShowBackground = ShowBackground;
    Panel->Hue = Hue;
    Load(Skin.Text(), u"skins\\grid\\skin.ini", Buttons, TRect{0, 0, 1280, 720});
    Grid = static_cast<TNavBar*>(Bar());
    ASSERT_NE(Grid, nullptr);
    Grid->OnImageChanged = MakeMethod<&TGridHost::Changed>(this);
    Grid->OnAction = MakeMethod<&TGridHost::Clicked>(this);
  }
  void Changed(TCustomNavBar*, const TRect& R) { Dirty.push_back(R); }
  void Clicked(TCustomNavBar*, int32_t I) { Clicks.push_back(I); }
};

TEST(GridNavBar, LayoutAndPixels) {
  for (bool Background : {false, true}) {
    TGridHost Host;
    Host.Start(TGridSkin(), {u"home", u"backward"}, Background);
    TNavBar& Bar = *Host.Grid;
    ASSERT_TRUE(Bar.Image);
    EXPECT_EQ(Bar.Image->Width(), 112);
    EXPECT_EQ(Bar.Image->Height(), 36);
    ASSERT_EQ(Bar.Objects->Count(), 2);
    EXPECT_EQ(Bar.Objects->Get(0)->X, 14);
    EXPECT_EQ(Bar.Objects->Get(0)->Y, 3);
    EXPECT_EQ(Bar.Objects->Get(1)->X, 56);
    EXPECT_EQ(Bar.Objects->Get(1)->Y, 3);
    // The first button's top-left pixel is red, the one before it is not.
    EXPECT_EQ(PixelAt(*Bar.Image, 22, 8), 0xFFFF0000u);
    EXPECT_NE(PixelAt(*Bar.Image, 21, 8), 0xFFFF0000u);
    const std::string Expected = PictureBytes(Background ? "grid_bg.raw" : "grid_nobg.raw");
    EXPECT_LE(MaxDifference(*Bar.Image, Expected), 1) << "background " << Background;
    if (!Background) {
      // Only slot backgrounds and buttons have alpha.
      EXPECT_EQ(PixelAt(*Bar.Image, 5, 5) >> 24, 0u);
      EXPECT_EQ(PixelAt(*Bar.Image, 13, 10) >> 24, 0u);
      EXPECT_EQ(PixelAt(*Bar.Image, 14, 3) >> 24, 128u);
    }
  }
}

TEST(GridNavBar, SlotCount) {
  struct TCase {
    int32_t Count;
    std::vector<std::u16string> Buttons;
    int32_t Slots;
    int32_t Width;
  };
  const TCase Cases[] = {{3, {u"home", u"backward", u"forward", u"print", u"help"}, 3, 154},
                         {5, {u"home", u"exit"}, 2, 112},
                         {0, {u"home", u"exit"}, 0, 28}};
  for (const TCase& C : Cases) {
    TGridHost Host;
    TGridSkin Skin;
    Skin.Count = C.Count;
    Host.Start(Skin, C.Buttons);
    EXPECT_EQ(Host.Grid->Objects->Count(), C.Slots) << C.Count;
    EXPECT_EQ(Host.Grid->Width, C.Width) << C.Count;
  }
}

TEST(GridNavBar, PressWithShift) {
  TGridHost Host;
  TGridSkin Skin;
  Skin.ShiftPressed = 2;
  Host.Start(Skin, {u"home", u"backward"});
  TNavBar& Bar = *Host.Grid;
  Host.Dirty.clear();
  Bar.MouseEvent(1, 0, 60, 10, 1);
  ASSERT_EQ(Host.Dirty.size(), 1u);
  EXPECT_EQ(RectOf(Host.Dirty[0]), (std::vector<int32_t>{56, 3, 98, 35}));
  // The pressed (blue) button moved 2 pixels right and down: (64, 8) becomes (66, 10).
  EXPECT_EQ(PixelAt(Bar.Image.Get()[0], 66, 10), 0xFF0000FFu);
  EXPECT_NE(PixelAt(Bar.Image.Get()[0], 65, 9), 0xFF0000FFu);
  EXPECT_EQ(PixelAt(Bar.Image.Get()[0], 89, 29), 0xFF0000FFu);
  // Released on it: the action of slot 1; the slot hovers again (green) at its place.
  Bar.MouseEvent(1, 0, 60, 10, 2);
  EXPECT_EQ(Host.Clicks, std::vector<int32_t>{1});
  EXPECT_EQ(PixelAt(Bar.Image.Get()[0], 64, 8), 0xFF00FF00u);
}

TEST(GridNavBar, MouseRules) {
  TGridHost Host;
  Host.Start(TGridSkin(), {u"home", u"backward"});
  TNavBar& Bar = *Host.Grid;
  // Released outside the pressed slot: no action.
  Bar.MouseEvent(1, 0, 20, 10, 1);
  Bar.MouseEvent(1, 16, 60, 10, 0);
  Bar.MouseEvent(1, 0, 60, 10, 2);
  EXPECT_TRUE(Host.Clicks.empty());
  EXPECT_EQ(Bar.Objects->Get(1)->State, 1);
  Bar.MouseEvent(1, 0, 20, 10, 1);
  Bar.MouseEvent(1, 0, 200, 10, 2);
  EXPECT_TRUE(Host.Clicks.empty());
  EXPECT_EQ(Bar.Objects->Get(0)->State, 0);
  // Released on it: its index.
  Bar.MouseEvent(1, 0, 20, 10, 1);
  Bar.MouseEvent(1, 0, 21, 11, 2);
  EXPECT_EQ(Host.Clicks, std::vector<int32_t>{0});
  // A move with the left button held and no press changes nothing.
  Bar.MouseEvent(1, 0, 200, 10, 0);
  Host.Dirty.clear();
  Bar.MouseEvent(1, 16, 20, 10, 0);
  EXPECT_EQ(Bar.Objects->Get(0)->State, 0);
  EXPECT_TRUE(Host.Dirty.empty());
  // A press with another button, or outside the bitmap, does nothing.
  Bar.MouseEvent(2, 0, 20, 10, 1);
  Bar.MouseEvent(1, 0, -1, 10, 1);
  EXPECT_FALSE(Bar.Pressing);
}

std::vector<uint32_t> PixelsOf(const TSysBitmap& B) {
  std::vector<uint32_t> V;
  for (int32_t Y = 0; Y < B.Height(); ++Y)
    for (int32_t X = 0; X < B.Width(); ++X) V.push_back(PixelAt(B, X, Y));
  return V;
}

TEST(GridNavBar, HueTouchesOnlyTheDirtyRectangle) {
  TGridHost Plain, Tinted;
  Plain.Start(TGridSkin(), {u"home", u"backward"}, true);
  Tinted.Start(TGridSkin(), {u"home", u"backward"}, true, 90);
  TNavBar& P = *Plain.Grid;
  TNavBar& T = *Tinted.Grid;
  // The first paint covered the whole bitmap: the coloured pixels are tinted.
  EXPECT_NE(PixelAt(*T.Image, 22, 8), PixelAt(*P.Image, 22, 8));
  EXPECT_NE(PixelAt(*T.Image, 5, 5), PixelAt(*P.Image, 5, 5));
  // Hovering the second slot repaints and tints its rectangle only: the pixels outside keep
  // the single tint they had (a second shift would change them again).
  const std::vector<uint32_t> Before = PixelsOf(*T.Image);
  Tinted.Dirty.clear();
  T.MouseEvent(1, 0, 60, 10, 0);
  P.MouseEvent(1, 0, 60, 10, 0);
  ASSERT_EQ(Tinted.Dirty.size(), 1u);
  const TRect D = Tinted.Dirty[0];
  EXPECT_EQ(RectOf(D), (std::vector<int32_t>{56, 3, 96, 33}));
  const std::vector<uint32_t> After = PixelsOf(*T.Image);
  int32_t ChangedInside = 0;
  for (int32_t Y = 0; Y < 36; ++Y)
    for (int32_t X = 0; X < 112; ++X) {
      const bool Changed = After[Y * 112 + X] != Before[Y * 112 + X];
      if (X >= D.Left && X < D.Right && Y >= D.Top && Y < D.Bottom) ChangedInside += Changed;
      else EXPECT_FALSE(Changed) << X << "," << Y;
    }
  EXPECT_GT(ChangedInside, 0);
  // Inside, the hovered (green) button is tinted too.
  EXPECT_EQ(PixelAt(*P.Image, 64, 8), 0xFF00FF00u);
  EXPECT_NE(PixelAt(*T.Image, 64, 8), 0xFF00FF00u);
}

TEST(GridNavBar, PlayPicturesAndUpdate) {
  TGridHost Host;
  Host.Start(TGridSkin(), {u"home", u"pause"});
  TNavBar& Bar = *Host.Grid;
  EXPECT_TRUE(Bar.Objects->Get(1)->HasPlay);
  EXPECT_EQ(PixelAt(*Bar.Image, 64, 8), 0xFFFF0000u);  // playing: the pause picture
  Host.Dirty.clear();
  Bar.Update(100);
  EXPECT_TRUE(Host.Dirty.empty());
  Host.Playing = false;
  Bar.Update(200);
  ASSERT_EQ(Host.Dirty.size(), 1u);
  EXPECT_EQ(RectOf(Host.Dirty[0]), (std::vector<int32_t>{56, 3, 96, 33}));
  EXPECT_EQ(PixelAt(*Bar.Image, 64, 8), 0xFFFF00FFu);  // paused: the play picture
  EXPECT_EQ(PixelAt(*Bar.Image, 22, 8), 0xFFFF0000u);
  Bar.Update(300);
  EXPECT_EQ(Host.Dirty.size(), 1u);
  Host.Playing = true;
  Bar.Update(400);
  EXPECT_EQ(Host.Dirty.size(), 2u);
  EXPECT_EQ(PixelAt(*Bar.Image, 64, 8), 0xFFFF0000u);
}

TEST(GridNavBar, GreyNormalButtons) {
  TGridHost Host;
  TGridSkin Skin;
  Skin.GrayNormal = true;
  Host.Start(Skin, {u"home", u"backward"});
  // Red (255, 0, 0) becomes its mean, 85, in both slots; the grey part is made once.
  EXPECT_EQ(PixelAt(*Host.Grid->Image, 22, 8), 0xFF555555u);
  EXPECT_EQ(PixelAt(*Host.Grid->Image, 64, 8), 0xFF555555u);
  EXPECT_EQ(Host.Grid->Objects->Get(0)->Button[0].Bitmap, Host.Grid->Objects->Get(1)->Button[0].Bitmap);
  // Hover is not grey.
  Host.Grid->MouseEvent(1, 0, 30, 10, 0);
  EXPECT_EQ(PixelAt(*Host.Grid->Image, 22, 8), 0xFF00FF00u);
}

TEST(GridNavBar, UnreadablePicturesPaintNothing) {
  TLinesLog* Log = InstallLinesLog();
  struct TCase {
    const char* File;
    std::u16string Line;
  };
  const TCase Cases[] = {{"missing.png", u"Navigation bar picture not found: skins\\grid\\missing.png"},
                         {"notapicture.png", u"Navigation bar picture cannot be read: skins\\grid\\notapicture.png"}};
  for (const TCase& C : Cases) {
    const char* File = C.File;
    TGridHost Host;
    TGridSkin Skin;
    Skin.ButtonFile = File;
    std::string Text = Skin.Text();
    for (std::size_t P; (P = Text.find("flnm_Texture=side.png")) != std::string::npos;)
      Text.replace(P, 21, std::string("flnm_Texture=") + File);
    Host.Panel->ShowBackground = true;
    Host.Load(Text, u"skins\\grid\\skin.ini", {u"home", u"backward"}, TRect{0, 0, 1280, 720});
    auto* Bar = static_cast<TNavBar*>(Host.Bar());
    ASSERT_NE(Bar, nullptr) << File;
    ASSERT_TRUE(Bar->Image) << File;
    // The picture is asked for once (the bar keeps what it got) and the refusal is logged once.
    const std::vector<std::u16string> Lines = Log->Lines();
    EXPECT_EQ(std::count(Lines.begin(), Lines.end(), C.Line), 1) << File;
    // The side cells and the buttons are transparent; the middle cell and the slot
    // backgrounds still paint, and no placeholder picture shows anywhere.
    EXPECT_EQ(PixelAt(*Bar->Image, 5, 5), 0u) << File;
    EXPECT_EQ(PixelAt(*Bar->Image, 105, 30), 0u) << File;
    const std::string Expected = PictureBytes("grid_bg.raw");
    EXPECT_EQ(PixelAt(*Bar->Image, 12, 1), 0xFFA00000u) << File;
    const auto Pixel = [&](int32_t X, int32_t Y) {
      const auto* B = reinterpret_cast<const uint8_t*>(Expected.data()) + (Y * 112 + X) * 4;
      return uint32_t{B[3]} << 24 | uint32_t{B[2]} << 16 | uint32_t{B[1]} << 8 | B[0];
    };
    // Where the button would be, the slot background over the tiled cell.
    for (int32_t Shift = 0; Shift < 32; Shift += 8)
      EXPECT_NEAR(PixelAt(*Bar->Image, 15, 4) >> Shift & 0xFF, Pixel(15, 4) >> Shift & 0xFF, 1) << File;
    EXPECT_NE(PixelAt(*Bar->Image, 22, 8), 0xFFFF0000u) << File;
    EXPECT_EQ(PixelAt(*Bar->Image, 22, 8) >> 24, 255u) << File;
  }
}

TEST(GridNavBar, GridWithoutRowsNeverPaints) {
  for (const char* Grid : {"ColsCount=3\nRowsCount=0\n", "ColsCount=0\nRowsCount=1\n"}) {
    TGridHost Host;
    std::string Text = TGridSkin().Text();
    Text.replace(Text.find("ColsCount=3\nRowsCount=1\n"), 24, Grid);
    Host.Load(Text, u"skins\\grid\\skin.ini", {u"home", u"backward"}, TRect{0, 0, 1280, 720});
    auto* Bar = static_cast<TNavBar*>(Host.Bar());
    ASSERT_NE(Bar, nullptr) << Grid;
    EXPECT_FALSE(Bar->Image) << Grid;
    Bar->MouseEvent(1, 0, 20, 10, 1);
    Bar->MouseEvent(1, 0, 20, 10, 2);
    Bar->Update(1000);
    EXPECT_EQ(Host.BarReports, 0) << Grid;
  }
}

}  // namespace
