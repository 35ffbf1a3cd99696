// The overlay drawn on the headless GL device: the logo where it was placed (graded through
// its profile lookup when it has one), the panel's pictures in the view's pixels and the
// margins around the show's rectangle, dialogs centred over the show, and a frame for printing
// without the panel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "foundation/Ref.h"
#include "imaging/ColorProfile.h"
#include "objects/VykDialog.h"
#include "scene/Drawer3D.h"
#include "support/scene/DrawerGLFixture.h"
#include "viewer/OverlayFixture.h"
#include "viewer/RootItem.h"
#include "viewer/ViewerPictures.h"

namespace thirdslidedrawtest {

using overlayfix::GridSkin;
using overlayfix::TOverlayWorld;
using overlayfix::VideoSkin;
using scenegl_support::TImage;

constexpr int32_t W = 320, H = 180;
constexpr uint32_t Under = 0xFF000080u;  // the clear colour: what the slides left

class TOverlayDraw : public scenegl_support::TDrawerGLFixture {
 protected:
  void SetUp() override { OpenDrawer(W, H); }
  TRef<TThirdSlide> Make(const std::string& Main, TRootItem* Root = nullptr) {
    return World.Make("opt_scr_width=320\nopt_scr_height=180\n" + Main, {W, H}, false, Root);
  }
  // One frame of the overlay over the clear colour in View (nil: the whole screen, which is
  // then the show's rectangle); the drawer's view is the same after it.
  TImage DrawFrame(TThirdSlide& O, const char* Png, const T3DViewInfo* View = nullptr) {
    Screen->Clear(Under, true);
    EXPECT_TRUE(Drawer->DrawItem(&O, View ? *View : Full));
    T3DViewInfo After{};
    Screen->GetViewInfo(After);
    EXPECT_EQ(After.Viewport.Right, Full.Viewport.Right);
    EXPECT_EQ(After.Area.Bottom, Full.Area.Bottom);
    EXPECT_EQ(After.Size.X, Full.Size.X);
    EXPECT_FALSE(O.IsChanged()) << "both change flags cleared";
    TImage I = ImageOf(*Frame());
    viewer_pictures::WriteViewerFramePng(I, Png);
    return I;
  }
  static bool Near(uint32_t A, uint32_t B, int Tolerance = 3) {
    for (int Shift = 0; Shift < 24; Shift += 8)
      if (std::abs(static_cast<int>((A >> Shift) & 255) - static_cast<int>((B >> Shift) & 255)) > Tolerance)
        return false;
    return true;
  }
  // Pixels of R, one pixel in from its edges, that are not near Color.
  static int Misses(const TImage& I, const TRect& R, uint32_t Color) {
    int N = 0;
    for (int32_t Y = R.Top + 1; Y < R.Bottom - 1; ++Y)
      for (int32_t X = R.Left + 1; X < R.Right - 1; ++X) N += !Near(I.At(X, Y), Color);
    return N;
  }
  static int Area(const TRect& R) { return (R.Right - R.Left - 2) * (R.Bottom - R.Top - 2); }

  TOverlayWorld World;
};

TEST_F(TOverlayDraw, LogoDrawsWhereItWasPlacedAndGradedThroughItsProfile) {
  // 400 x 200 at 50 % of a 180 high design: halved to 200 x 100, drawn in (0, 0, 180, 90).
  TRef<TThirdSlide> O = Make("opt_logo=1\nopt_logo_fn=logos\\logo400.png\nopt_logo_pos=5\nopt_logo_size=50\n");
  ASSERT_EQ(O->LogoIndex, 0);
  TImage F = DrawFrame(*O, "overlay-logo");
  EXPECT_EQ(Misses(F, {0, 0, 180, 90}, 0xFFFF0000u), 0);
  EXPECT_EQ(Misses(F, {0, 90, W, H}, Under), 0);
  EXPECT_EQ(Misses(F, {180, 0, W, 90}, Under), 0);

  // The lookup made from the picture's own profile grades it: a transform swapping red and blue.
  struct TSwap : TColorTransform {
    TSwap(TColorProfile* S, TColorProfile* D) : TColorTransform(S, D) {}
    void Transform(TSysBitmap& B) override {
      for (int32_t Y = 0; Y < B.Height(); ++Y)
        for (int32_t X = 0; X < B.Width(); ++X) std::swap(B.ScanLine(Y)[3 * X], B.ScanLine(Y)[3 * X + 2]);
    }
  };
  const TCreateColorTransformFunc Saved = CreateColorTransformHook;
  const bool WasOff = ColorManagementOff();
  CreateColorTransformHook = [](TColorProfile* S, TColorProfile* D) {
    return S ? TRef<TColorTransform>(new TSwap(S, D)) : TRef<TColorTransform>();
  };
  for (bool Off : {false, true}) {
    SCOPED_TRACE(Off ? "colour management off" : "on");
    SetColorManagementOff(Off);
    // 40 x 20 red with a profile, at 50 %: drawn in (0, 0, 180, 90).
    TRef<TThirdSlide> G = Make("opt_logo=1\nopt_logo_fn=logos\\graded.png\nopt_logo_pos=5\nopt_logo_size=50\n");
    F = DrawFrame(*G, Off ? "overlay-logo-plain" : "overlay-logo-graded");
    EXPECT_EQ(Misses(F, {0, 0, 180, 90}, Off ? 0xFFFF0000u : 0xFF0000FFu), 0);
    EXPECT_EQ(G->LogoGrade != nullptr, !Off);
  }
  SetColorManagementOff(WasOff);
  CreateColorTransformHook = Saved;
}

TEST_F(TOverlayDraw, TheLogoSitsAtTheEdgesOfThePartOfTheShowThatIsSeen) {
  // 400 x 200 at 20 % of a 180 high design: a 72 x 36 logo in design pixels. The show's
  // rectangle fills the screen, or covers it at 1.25 and at 2 times the design size, reaching
  // past the screen on every side or past its sides and bottom: the logo keeps to the screen's
  // edges, at the show's scale.
  struct TCase {
    const char* Name;
    int Position;  // "opt_logo_pos"
    TFloatRect Area;
    TRect Want;  // in screen pixels
  };
  const TFloatRect Fit{0, 0, W, H}, Cover{-40, -22.5f, 360, 202.5f}, Wide{-160, 0, 480, 360};
  const TCase Cases[] = {
      {"left-top, fitted", 5, Fit, {0, 0, 72, 36}},
      {"right-bottom, fitted", 7, Fit, {248, 144, 320, 180}},
      {"left-top, covering", 5, Cover, {0, 0, 90, 45}},
      {"right-bottom, covering", 7, Cover, {230, 135, 320, 180}},
      {"top, covering", 1, Cover, {115, 0, 205, 45}},
      {"right-bottom, covering past the sides and bottom", 7, Wide, {176, 108, 320, 180}},
      {"left, covering past the sides and bottom", 0, Wide, {0, 54, 144, 126}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRef<TThirdSlide> O = Make("opt_logo=1\nopt_logo_fn=logos\\logo400.png\nopt_logo_size=20\nopt_logo_pos=" +
                               std::to_string(C.Position) + "\n");
    ASSERT_EQ(O->LogoIndex, 0);
    T3DViewInfo V = Full;
    V.Area = C.Area;
    const std::string Png = "overlay-logo-seen-" + std::to_string(&C - Cases);
    const TImage F = DrawFrame(*O, Png.c_str(), &V);
    EXPECT_EQ(Misses(F, C.Want, 0xFFFF0000u), 0);
    // Nothing of it beyond its rectangle: the strips along its inner edges are the slides'.
    const TRect Around[] = {{C.Want.Left - 4, C.Want.Top, C.Want.Left - 1, C.Want.Bottom},
                            {C.Want.Right + 1, C.Want.Top, C.Want.Right + 4, C.Want.Bottom},
                            {C.Want.Left, C.Want.Top - 4, C.Want.Right, C.Want.Top - 1},
                            {C.Want.Left, C.Want.Bottom + 1, C.Want.Right, C.Want.Bottom + 4}};
    for (const TRect& A : Around) {
      if (A.Left >= 0 && A.Top >= 0 && A.Right <= W && A.Bottom <= H) {
        EXPECT_EQ(Misses(F, A, Under), 0);
      }
    }
  }
}

TEST_F(TOverlayDraw, PanelPicturesAndMarginsUnlessPrinting) {
  // The video bar with its exit picture, at the bottom of the view; the root item's hider
  // colour fills the margins around the show's rectangle (the view's area).
  TRef<TRootItem> Root = MakeRef<TRootItem>(true);
  Root->HiderColor[0] = 200;
  Root->HiderColor[1] = 100;
  Root->HiderColor[2] = 50;
  const uint32_t Hider = 0xFFC86432u;
  TRef<TThirdSlide> O = Make("opt_fcp=1\nopt_cp=Bottom\nopt_nav_inifile=" + VideoSkin + "\n", Root.Get());
  ASSERT_EQ(O->BarIndex, 0);
  ASSERT_EQ(O->ExitIndex, 1);
  const TRect Bar = overlayfix::EntryRect(O->Images[0]), Exit = overlayfix::EntryRect(O->Images[1]);
  ASSERT_GT(Bar.Right - Bar.Left, 2);
  ASSERT_GT(Exit.Right - Exit.Left, 2);
  EXPECT_EQ(Bar.Bottom, H) << "at the view's bottom edge";
  EXPECT_EQ(Exit.Right, W) << "in the view's top right corner";

  TImage F = DrawFrame(*O, "overlay-panel");
  const int BarMisses = Misses(F, Bar, Under), ExitMisses = Misses(F, Exit, Under);
  EXPECT_GT(BarMisses, Area(Bar) / 2) << "the bar is drawn";
  EXPECT_GT(ExitMisses, Area(Exit) / 4) << "the exit picture is drawn";
  EXPECT_EQ(Misses(F, {0, 0, Exit.Left, Bar.Top}, Under), 0) << "no margins: the show's rectangle is the view";

  // The show's rectangle the middle half of the view's height: the bands above and below it
  // take the hider colour, and the panel's pictures stay where the panel put them, one to one
  // in the view's pixels, over the bands.
  T3DViewInfo Middle = Full;
  Middle.Area = {0, H / 4.0f, static_cast<float>(W), H * 3 / 4.0f};
  F = DrawFrame(*O, "overlay-panel-margins", &Middle);
  EXPECT_EQ(Misses(F, {0, H / 4, W, H * 3 / 4}, Under), 0) << "the show's rectangle";
  EXPECT_EQ(Misses(F, {0, 0, Exit.Left, H / 4}, Hider), 0) << "the band above it";
  EXPECT_EQ(Misses(F, {0, H * 3 / 4, Bar.Left, H}, Hider), 0) << "the band below it";
  EXPECT_EQ(Misses(F, {0, H * 3 / 4, W, Bar.Top}, Hider), 0) << "the band below it, above the bar";
  EXPECT_GT(Misses(F, Bar, Hider), Area(Bar) / 2) << "the bar over the band";
  EXPECT_GT(Misses(F, Exit, Hider), Area(Exit) / 4) << "the exit picture over the band";

  // A frame for printing: neither bar nor exit picture, and the margins of the whole view.
  O->HideNavigation = true;
  F = DrawFrame(*O, "overlay-print", &Middle);
  EXPECT_EQ(Misses(F, {0, H * 3 / 4, W, H}, Hider), 0);
  EXPECT_EQ(Misses(F, {0, 0, W, H / 4}, Hider), 0);
  O->HideNavigation = false;
  F = DrawFrame(*O, "overlay-panel-again");
  EXPECT_EQ(Misses(F, Bar, Under), BarMisses);
}

TEST_F(TOverlayDraw, DialogsDrawCentredAndStartTheirFade) {
  TRef<TThirdSlide> O = Make("");
  TRef<TVykDialog> D = World.Dialog(u"B");
  ASSERT_NE(D, nullptr);
  O->ShowDialog(D);
  D->Fade = 100;
  EXPECT_FALSE(D->Drawn);
  // The 64 x 64 dialog fitted into the middle of the view (180 x 180 from x = 70), its white
  // 32 x 32 box at its centre, as the pointer is mapped into it.
  TImage F = DrawFrame(*O, "overlay-dialog");
  EXPECT_TRUE(D->Drawn);
  const TRect Box{W / 2 - 45, H / 2 - 45, W / 2 + 45, H / 2 + 45};
  EXPECT_EQ(Misses(F, Box, 0xFFFFFFFFu), 0);
  EXPECT_EQ(Misses(F, {0, 0, Box.Left - 1, H}, Under), 0);
  EXPECT_EQ(Misses(F, {Box.Right + 1, 0, W, H}, Under), 0);
  EXPECT_EQ(Misses(F, {Box.Left - 1, 0, Box.Right + 1, Box.Top - 1}, Under), 0);
  TVykActionInfo Action;
  TVykObject* Hit = nullptr;
  bool Handled = false;
  O->MouseEvent(0, Box.Left + 2, Box.Top + 2, 0, 0, Action, Hit, Handled);
  EXPECT_EQ(Hit, D->GetChild(0));
  O->MouseEvent(0, Box.Left - 3, Box.Top + 2, 0, 0, Action, Hit, Handled);
  EXPECT_EQ(Hit, nullptr);
}

// A dialog whose drawing fails.
class TFailingDialog : public TVykDialog {
 public:
  static TRef<TFailingDialog> Make(TSlideProducer* Producer) {
    TRef<TFailingDialog> D(new TFailingDialog);
    D->InitRoot(Producer->Host, 0, Producer);
    D->SetSize({64, 64});
    D->Name = u"failing";
    return D;
  }
  void Draw(T3DDrawer*) override { throw std::runtime_error("the dialog cannot be drawn"); }
};

TEST_F(TOverlayDraw, ViewIsRestoredWhenDrawingFails) {
  TRef<TThirdSlide> O = Make("opt_logo=1\nopt_logo_fn=logos\\logo400.png\n");
  World.Dialog(u"B");
  O->ShowDialog(TFailingDialog::Make(World.Shows.back()->Producer.Get()));
  Screen->Clear(Under, true);
  Drawer->View = Full;
  Screen->SetViewInfo(Full);
  EXPECT_THROW(O->Draw(Drawer.Get()), std::runtime_error);
  T3DViewInfo After{};
  Screen->GetViewInfo(After);
  EXPECT_EQ(After.Viewport.Right, Full.Viewport.Right);
  EXPECT_EQ(After.Area.Right, Full.Area.Right);
  EXPECT_EQ(After.Size.X, Full.Size.X);
  EXPECT_EQ(After.Origin.X, Full.Origin.X);
  EXPECT_EQ(Drawer->GetCurrentView().Size.X, Full.Size.X);
}

}  // namespace thirdslidedrawtest
