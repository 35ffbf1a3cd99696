// The overlay above the slides: where the logo goes and how it is reduced, the option reader's
// bounds (logo size, button list), the dialog stack with its fades, the panel's auto-hide, and
// the routing of the pointer to the dialogs and the panel.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "appframe/FakeClock.h"
#include "foundation/Assert.h"
#include "foundation/StringList.h"
#include "foundation/UTF8.h"
#include "imaging/ColorProfile.h"
#include "objects/VykObject.h"
#include "support/LinesLog.h"
#include "viewer/Anchors.h"
#include "viewer/MouseMoveDetector.h"
#include "viewer/NavPanel.h"
#include "viewer/OverlayFixture.h"
#include "viewer/OverlayOptions.h"

namespace thirdslidetest {

using navfix::RectOf;
using overlayfix::EntryRect;
using overlayfix::GridSkin;
using overlayfix::TOverlayWorld;
using overlayfix::VideoSkin;

// ---- Overlay placement

TEST(OverlayPlacement, LogoGoesWhereItsPositionSays) {
  TOverlayWorld W;
  const struct {
    const char* Lines;
    std::vector<int32_t> Rect;
    int32_t Width = 400;  // of the picture uploaded
  } Cases[] = {
      {"opt_logo_pos=6\nopt_logo_offset=2\n", {1685, 11, 1901, 119}},
      {"opt_logo_pos=4\nopt_logo_offset=2\n", {852, 486, 1068, 594}},
      {"opt_logo_pos=9\n", {852, 486, 1068, 594}},
      {"opt_logo_pos=-1\n", {852, 486, 1068, 594}},
      {"", {0, 486, 216, 594}},  // 0: Left
      {"opt_logo_pos=3\nopt_logo_offset=10\n", {852, 918, 1068, 1026}},
      {"opt_logo_pos=8\nopt_logo_size=20\n", {0, 864, 432, 1080}},
      // In the design rectangle, whatever the view.
      {"opt_logo_pos=7\nopt_scr_width=800\nopt_scr_height=600\n", {680, 540, 800, 600}, 200},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Lines);
    TRef<TThirdSlide> O = W.Make(std::string("opt_logo=1\nopt_logo_fn=logos\\logo400.png\n") + C.Lines, {640, 480});
    ASSERT_EQ(O->LogoIndex, 0);
    ASSERT_EQ(O->Images.size(), 1u);
    EXPECT_EQ(RectOf(EntryRect(O->Images[0])), C.Rect);
    EXPECT_EQ(O->LogoImage->GetBitmap()->Width(), C.Width) << "halved while twice the target fits";
    EXPECT_FLOAT_EQ(O->Images[0].DrawParams.Opacity, 100);
  }
  TRef<TThirdSlide> O = W.Make("opt_logo=1\nopt_logo_fn=logos\\logo400.png\nopt_logo_opacity=40\n");
  EXPECT_FLOAT_EQ(O->Images[0].DrawParams.Opacity, 40);
  // Without "opt_logo" or a name there is no logo.
  EXPECT_EQ(W.Make("opt_logo_fn=logos\\logo400.png\n")->Images.size(), 0u);
  EXPECT_EQ(W.Make("opt_logo=1\n")->Images.size(), 0u);
}

TEST(OverlayPlacement, BigLogoIsHalvedBeforeUpload) {
  TOverlayWorld W;
  TRef<TThirdSlide> O = W.Make("opt_logo=1\nopt_logo_fn=logos\\LOGO4000.PNG\nopt_logo_pos=5\n");
  ASSERT_EQ(O->LogoIndex, 0);
  TBitmap* B = O->LogoImage->GetBitmap();
  EXPECT_EQ(B->Width(), 250);
  EXPECT_EQ(B->Height(), 125);
  EXPECT_EQ(RectOf(EntryRect(O->Images[0])), (std::vector<int32_t>{0, 0, 216, 108}));
  EXPECT_EQ(O->Images[0].Image.Get(), O->LogoImage.Get());
}

TEST(OverlayPlacement, LogoThatCannotBeShownIsLeftOut) {
  TOverlayWorld W;
  TLinesLog* Log = InstallLinesLog();
  const char* const Cases[] = {
      "opt_logo_fn=logos\\missing.png\n",
      "opt_logo_fn=logos\\notes.txt\n",
      // Targets of 0 or less: the halving would never end.
      "opt_logo_fn=logos\\logo4000.png\nopt_logo_size=0\n",
      "opt_logo_fn=logos\\logo4000.png\nopt_logo_size=-5\n",
      "opt_logo_fn=logos\\logo4000.png\nopt_scr_height=0\n",
      "opt_logo_fn=logos\\logo4000.png\nopt_scr_height=-1080\n",
      "opt_logo_fn=logos\\logo4000.png\nopt_logo_size=1e39\n",
  };
  for (const char* Lines : Cases) {
    SCOPED_TRACE(Lines);
    const size_t Before = Log->Lines().size();
    // The rest is built: the panel still gets its bar.
    TRef<TThirdSlide> O =
        W.Make(std::string("opt_logo=1\nopt_fcp=1\nopt_nav_inifile=") + GridSkin + "\n" + Lines, {640, 480});
    EXPECT_EQ(O->LogoIndex, -1);
    EXPECT_EQ(O->LogoImage, nullptr) << "no placeholder card";
    ASSERT_EQ(O->Images.size(), 1u);
    EXPECT_EQ(O->BarIndex, 0);
    EXPECT_EQ(Log->Lines().size(), Before + 1) << "one line says why";
  }
}

TEST(OverlayPlacement, ButtonListReadsOnlyTheKeysTheShowHas) {
  TOverlayWorld W;
  const struct {
    const char* Lines;
    std::vector<std::string> Buttons;
  } Cases[] = {
      {"opt_newnavbuttons_count=2147483647\nopt_newnavbutton3=exit\nopt_newnavbutton1=home\n", {"home", "exit"}},
      {"opt_newnavbuttons_count=2\nopt_newnavbutton3=exit\nopt_newnavbutton1=home\nopt_newnavbutton2=help\n",
       {"home", "help"}},
      // The key given twice counts with its last value; no leading zeros, no other prefixes.
      {"opt_newnavbuttons_count=5\nOPT_NEWNAVBUTTON2=a\nopt_newnavbutton2=b\nopt_newnavbutton02=c\n"
       "opt_newnavbutton=d\nopt_newnavbutton2x=e\nopt_newnavbutton-1=f\n",
       {"b"}},
      {"opt_newnavbuttons_count=0\nopt_newnavbutton1=home\n", {}},
      {"opt_newnavbuttons_count=-3\nopt_newnavbutton1=home\n", {}},
      {"opt_newnavbutton1=home\n", {}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Lines);
    TRef<TIniFile> Ini = ShowTreeOf(std::string("[Main]\n") + C.Lines);
    std::vector<std::string> Got;
    for (const std::u16string& B : ReadOverlayOptions(Ini.Get()).Buttons) Got.push_back(WideToUTF8(B));
    EXPECT_EQ(Got, C.Buttons);
    // The panel gets the same list.
    TRef<TThirdSlide> O = W.Make(std::string("opt_fcp=1\nopt_nav_inifile=") + GridSkin + "\n" + C.Lines, {640, 480});
    ASSERT_NE(O->NavPanel, nullptr);
    ASSERT_EQ(O->NavPanel->ButtonNames->GetCount(), static_cast<int32_t>(C.Buttons.size()));
    for (size_t I = 0; I < C.Buttons.size(); ++I)
      EXPECT_EQ(WideToUTF8(O->NavPanel->ButtonNames->Get(static_cast<int32_t>(I))), C.Buttons[I]);
  }
}

TEST(OverlayPlacement, ExtremeOptionsBuildAndResize) {
  TOverlayWorld W;
  TFakeClock Clock;
  const struct {
    const char* Lines;
    uint32_t IntervalMs;
    int32_t LogoWidth = 400;  // 0: no logo
  } Cases[] = {
      // Targets far below a pixel: the halving ends at 1 x 1.
      {"opt_scr_height=1\n", 0, 1},
      {"opt_logo_size=1e-30\n", 0, 1},
      {"opt_nav_viewscale=1e9\nopt_nav_usevideoscale=1\nopt_nav_hideinterval=1e12\n", 2147483647u},
      {"opt_nav_viewscale=-1e9\nopt_nav_usevideoscale=1\nopt_nav_hideinterval=-3\n", 0},
      {"opt_nav_offset=-1e30\nopt_logo_offset=1e30\nopt_nav_hideinterval=nan\n", 0},
      {"opt_nav_wndbottom=0\nopt_scr_width=2147483647\nopt_scr_height=-2147483648\nopt_nav_hideinterval=2.5\n",
       2500, 0},
      {"opt_nav_fadein=-2147483648\nopt_nav_hidefadeout=2147483647\nopt_hidenavbar=1\n", 0},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Lines);
    TRef<TThirdSlide> O = W.Make(std::string("opt_logo=1\nopt_logo_fn=logos\\logo400.png\nopt_fcp=1\nopt_nav_inifile=") +
                                     VideoSkin + "\n" + C.Lines,
                                 {640, 480});
    EXPECT_EQ(O->MouseDetector->IdleInterval, C.IntervalMs);
    if (C.LogoWidth == 0) EXPECT_EQ(O->LogoImage, nullptr);
    else EXPECT_EQ(O->LogoImage ? O->LogoImage->GetBitmap()->Width() : -1, C.LogoWidth);
    O->Resize({800, 600}, false, true);
    O->Resize({0, 0}, true, false);
    for (int I = 0; I < 3; ++I) {
      Clock.Advance(700);
      O->Tick(0);
    }
    EXPECT_GE(O->PanelOpacity, 0);
    EXPECT_LE(O->PanelOpacity, 100);
  }
}

TEST(OverlayPlacement, AnchoredRectStaysInsideInt32) {
  TFloatPoint A, B;
  AnchorOffsets(5, 2, A, B);
  EXPECT_EQ(RectOf(AnchoredRect(A, B, {0, 0, 1920, 1080}, 200, 50)), (std::vector<int32_t>{860, 1019, 1060, 1069}));
  // Offsets and areas a show may hold put the rectangle at the edge of Int32, never past it.
  const struct {
    float Offset;
    TRect Area;
  } Far[] = {{1e30f, {0, 0, 1920, 1080}},
             {-1e30f, {0, 0, 1920, 1080}},
             {std::numeric_limits<float>::infinity(), {0, 0, 1920, 1080}},
             {std::numeric_limits<float>::quiet_NaN(), {0, 0, 1920, 1080}},
             {2, {-2147483647, -2147483647, 2147483647, 2147483647}}};
  for (const auto& F : Far) {
    AnchorOffsets(4, F.Offset, A, B);
    const TRect R = AnchoredRect(A, B, F.Area, 200, 50);
    EXPECT_EQ(int64_t{R.Right} - R.Left, 200);
    EXPECT_EQ(int64_t{R.Bottom} - R.Top, 50);
  }
}

// A transform that swaps red and blue, made for any profile a picture brings.
class TSwapTransform : public TColorTransform {
 public:
  TSwapTransform(TColorProfile* S, TColorProfile* D) : TColorTransform(S, D) {}
  void Transform(TSysBitmap& Bitmap) override {
    for (int32_t Y = 0; Y < Bitmap.Height(); ++Y)
      for (int32_t X = 0; X < Bitmap.Width(); ++X) std::swap(Bitmap.ScanLine(Y)[3 * X], Bitmap.ScanLine(Y)[3 * X + 2]);
  }
};
TRef<TColorTransform> SwapFactory(TColorProfile* Source, TColorProfile* Destination) {
  if (!Source) return nullptr;
  return TRef<TColorTransform>(new TSwapTransform(Source, Destination));
}

TEST(OverlayPlacement, LogoLookupOnlyWithColourManagement) {
  TOverlayWorld W;
  const TCreateColorTransformFunc SavedHook = CreateColorTransformHook;
  const bool WasOff = ColorManagementOff();
  CreateColorTransformHook = &SwapFactory;
  const struct {
    const char* File;
    bool Off;
    bool Lookup;
  } Cases[] = {{"graded.png", false, true}, {"graded.png", true, false}, {"logo400.png", false, false}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string(C.File) + (C.Off ? " off" : " on"));
    SetColorManagementOff(C.Off);
    TRef<TThirdSlide> O = W.Make(std::string("opt_logo=1\nopt_logo_fn=logos\\") + C.File + "\n");
    ASSERT_EQ(O->LogoIndex, 0);
    ASSERT_EQ(O->LogoLookup != nullptr, C.Lookup);
    if (!O->LogoLookup) continue;
    EXPECT_EQ(O->LogoLookup->Width(), 32);
    EXPECT_EQ(O->LogoLookup->Height(), 1024);
    // The identity table passed through the transform: its first texel of full red is blue.
    const uint8_t* Row = O->LogoLookup->ScanLine(0);
    EXPECT_EQ(Row[0], 0);
  }
  SetColorManagementOff(WasOff);
  CreateColorTransformHook = SavedHook;
}

// ---- Dialog stack

class TDialogStack : public testing::Test {
 protected:
  TRef<TVykDialog> Shown(TThirdSlide& O, const std::u16string& Name) {
    TRef<TVykDialog> D = W.Dialog(Name);
    EXPECT_NE(D, nullptr);
    O.ShowDialog(D);
    // The fade starts once the dialog was drawn.
    D->Drawn = true;
    return D;
  }
  TFakeClock Clock;
  TOverlayWorld W;
};

TEST_F(TDialogStack, DialogFadesInAndOutIn200ms) {
  TRef<TThirdSlide> O = W.Make("");
  TRef<TVykDialog> A = W.Dialog(u"A");
  O->ShowDialog(A);
  ASSERT_EQ(O->LastDialog(), A.Get());
  EXPECT_TRUE(O->HasOpenDialog());
  EXPECT_TRUE(O->Changed);
  Clock.Advance(500);
  O->Tick(0);
  EXPECT_EQ(A->Fade, 0) << "not drawn yet: the fade waits";
  A->Drawn = true;
  const struct {
    float Fade;
    bool Changed;
  } In[] = {{0, false}, {50, true}, {100, true}, {100, false}};
  for (const auto& Step : In) {
    O->ChildChanged = false;
    O->Tick(0);
    EXPECT_FLOAT_EQ(A->Fade, Step.Fade);
    EXPECT_EQ(O->ChildChanged, Step.Changed);
    Clock.Advance(100);
  }
  // Showing it again starts its close; the new copy goes.
  TRef<TVykDialog> Again = W.Dialog(u"A");
  O->ShowDialog(Again);
  EXPECT_EQ(Again->RefCount(), 1) << "released by the overlay";
  EXPECT_TRUE(O->DialogClosing);
  ASSERT_EQ(O->Dialogs.size(), 1u);
  EXPECT_FALSE(O->HasOpenDialog()) << "a closing dialog is no longer open, while it fades out";
  // A show request while the close runs is dropped and its dialog released.
  TRef<TVykDialog> B = W.Dialog(u"B");
  O->ShowDialog(B);
  EXPECT_EQ(B->RefCount(), 1);
  EXPECT_EQ(O->Dialogs.size(), 1u);
  const std::vector<float> Out = {100, 50, 0};
  for (float Want : Out) {
    O->Tick(0);
    EXPECT_FLOAT_EQ(A->Fade, Want);
    Clock.Advance(100);
  }
  // Below 1: gone at the next tick, and a new dialog may come.
  O->Tick(0);
  EXPECT_TRUE(O->Dialogs.empty());
  EXPECT_FALSE(O->DialogClosing);
  O->ShowDialog(B);
  EXPECT_EQ(O->LastDialog(), B.Get());
}

// A paused show ticks the overlay only while a fade is pending. On a busy machine the fade's
// whole 200 ms can pass between the tick that starts it and the next look: the dialog still
// counts as fading until a tick has given it its full opacity, and not after that.
TEST_F(TDialogStack, AFadeWhoseTimePassedBetweenTicksIsPendingUntilATickEndsIt) {
  TRef<TThirdSlide> O = W.Make("");
  TRef<TVykDialog> A = Shown(*O, u"A");
  EXPECT_TRUE(O->DialogFadePending()) << "shown, its fade not begun";
  O->Tick(0);
  EXPECT_FLOAT_EQ(A->Fade, 0) << "the tick that starts the fade";
  Clock.Advance(500);
  EXPECT_TRUE(O->DialogFadePending()) << "its time ran out before any tick moved it on";
  O->Tick(0);
  EXPECT_FLOAT_EQ(A->Fade, 100);
  EXPECT_FALSE(O->DialogFadePending());
  // Closing the same way: pending until it is gone.
  O->CloseDialog(-1);
  O->Tick(0);
  Clock.Advance(500);
  EXPECT_TRUE(O->DialogFadePending());
  O->Tick(0);
  EXPECT_FLOAT_EQ(A->Fade, 0);
  O->Tick(0);
  EXPECT_TRUE(O->Dialogs.empty());
  EXPECT_FALSE(O->DialogFadePending());
}

TEST_F(TDialogStack, DismissRemovesLowerPausingDialogsAndClosesTheTopOne) {
  TRef<TThirdSlide> O = W.Make("");
  EXPECT_FALSE(O->IsBlocking());
  TRef<TVykDialog> A = Shown(*O, u"A"), B = Shown(*O, u"B"), C = Shown(*O, u"C");
  ASSERT_EQ(O->Dialogs.size(), 3u);
  EXPECT_TRUE(O->IsBlocking());
  int32_t Index = -2;
  EXPECT_EQ(O->FindDialog(u"B", Index), B.Get());
  EXPECT_EQ(Index, 1);
  EXPECT_EQ(O->FindDialog(u"Z", Index), nullptr);
  EXPECT_EQ(Index, -1);

  // [A pausing, B, C pausing]: A goes at once, C starts closing, B stays.
  O->DismissPausingDialogs();
  ASSERT_EQ(O->Dialogs.size(), 2u);
  EXPECT_EQ(O->Dialogs[0].Get(), B.Get());
  EXPECT_EQ(O->Dialogs[1].Get(), C.Get());
  EXPECT_EQ(A->RefCount(), 1);
  EXPECT_TRUE(O->DialogClosing);
  EXPECT_EQ(O->DialogFadeIndex, 1);
  EXPECT_TRUE(O->IsBlocking()) << "C pauses until it is gone";
  EXPECT_TRUE(O->HasOpenDialog()) << "B is open below the closing C";
  C->Fade = 0.5f;
  O->Tick(0);
  ASSERT_EQ(O->Dialogs.size(), 1u);
  EXPECT_FALSE(O->IsBlocking()) << "B does not pause";

  O->RemoveDialog(-1);
  EXPECT_TRUE(O->Dialogs.empty());
  EXPECT_THROW(O->RemoveDialog(-1), EAssertionFailed);
  EXPECT_THROW(O->RemoveDialog(0), EAssertionFailed);
  // Closing with an index outside the list closes the top one.
  Shown(*O, u"B");
  O->CloseDialog(7);
  EXPECT_EQ(O->DialogFadeIndex, 0);
  EXPECT_TRUE(O->DialogClosing);
}

TEST_F(TDialogStack, DialogsGoingWhileTheyFadeAreReleasedAndNotTouchedAgain) {
  TRef<TThirdSlide> O = W.Make("");
  // A goes half way through its fade in: the fade index points past the list and later ticks
  // leave the released dialog alone.
  TRef<TVykDialog> A = Shown(*O, u"A");
  O->Tick(0);
  Clock.Advance(100);
  O->Tick(0);
  ASSERT_FLOAT_EQ(A->Fade, 50);
  O->RemoveDialog(-1);
  EXPECT_EQ(A->RefCount(), 1) << "released by the overlay";
  Clock.Advance(100);
  O->Tick(0);
  EXPECT_FLOAT_EQ(A->Fade, 50);

  // The next dialog fades in from the start, and shown again while it fades in it closes.
  TRef<TVykDialog> B = Shown(*O, u"B");
  O->Tick(0);
  EXPECT_FLOAT_EQ(B->Fade, 0);
  Clock.Advance(100);
  O->Tick(0);
  O->ShowDialog(W.Dialog(u"B"));
  ASSERT_TRUE(O->DialogClosing);
  O->Tick(0);
  EXPECT_FLOAT_EQ(B->Fade, 100) << "the close starts from the full dialog";
  // The overlay going while B closes releases it.
  Clock.Advance(50);
  O->Tick(0);
  O->Dispose();
  EXPECT_EQ(B->RefCount(), 1);
  EXPECT_TRUE(O->Dialogs.empty());
}

// ---- Auto-hide

class TAutoHide : public testing::Test {
 protected:
  TRef<TThirdSlide> Make(const std::string& Lines) {
    // The grid bar sits at the bottom of a 640 x 480 view; the pointer moves well above it.
    TRef<TThirdSlide> O = W.Make("opt_fcp=1\nopt_cp=bottom\nopt_hidenavbar=1\nopt_nav_inifile=" + GridSkin + "\n" + Lines,
                                 {640, 480});
    EXPECT_NE(O->NavPanel, nullptr);
    EXPECT_EQ(O->BarIndex, 0);
    return O;
  }
  void Move(TThirdSlide& O, int32_t X, int32_t Y) {
    TVykActionInfo Action;
    TVykObject* Hit = nullptr;
    bool Handled = false;
    O.MouseEvent(0, X, Y, 0, 0, Action, Hit, Handled);
  }
  // The bar entry's opacity after one tick.
  float After(TThirdSlide& O, uint32_t Ms) {
    Clock.Advance(Ms);
    O.Tick(0);
    EXPECT_FLOAT_EQ(O.Images[O.BarIndex].DrawParams.Opacity, O.PanelOpacity);
    return O.PanelOpacity;
  }
  TFakeClock Clock;
  TOverlayWorld W;
};

TEST_F(TAutoHide, PanelFadesInOnAMoveAndOutAfterStillness) {
  TRef<TThirdSlide> O = Make("opt_nav_hideinterval=2\n");
  EXPECT_EQ(O->PanelOpacity, 0);
  EXPECT_TRUE(O->PanelHidden);
  EXPECT_EQ(After(*O, 10), 0);
  Move(*O, 10, 10);
  Move(*O, 13, 12);  // five pixels: jitter
  EXPECT_EQ(After(*O, 10), 0);
  Move(*O, 100, 10);
  O->Tick(0);  // the fade in starts
  EXPECT_FALSE(O->PanelHidden);
  EXPECT_EQ(After(*O, 250), 50);
  EXPECT_EQ(After(*O, 250), 100);
  EXPECT_EQ(After(*O, 1400), 100) << "still within the interval";
  // Two seconds after the move: the fade out over "opt_nav_hidefadeout" (1000 ms).
  After(*O, 101);
  EXPECT_TRUE(O->PanelHidden);
  EXPECT_FLOAT_EQ(After(*O, 400), 60);
  // Interrupted at 60: the fade in goes on from there and is full 200 ms later.
  Move(*O, 200, 10);
  O->Tick(0);
  EXPECT_FALSE(O->PanelHidden);
  EXPECT_FLOAT_EQ(After(*O, 0), 60);
  EXPECT_FLOAT_EQ(After(*O, 100), 80);
  EXPECT_FLOAT_EQ(After(*O, 100), 100);
}

TEST_F(TAutoHide, TimesComeFromTheShow) {
  TRef<TThirdSlide> O = Make("opt_nav_hideinterval=0\nopt_nav_fadein=100\nopt_nav_hidefadeout=400\n");
  Move(*O, 10, 10);
  Move(*O, 100, 10);
  O->Tick(0);
  EXPECT_FALSE(O->PanelHidden);
  EXPECT_FLOAT_EQ(After(*O, 0), 0);
  // With an interval of 0 the fade out starts as soon as the pointer stops: from the 1 % the
  // fade in reached, over "opt_nav_hidefadeout".
  After(*O, 1);
  EXPECT_TRUE(O->PanelHidden);
  EXPECT_FLOAT_EQ(After(*O, 0), 1);
  EXPECT_FLOAT_EQ(After(*O, 4), 0);
  // The fade in over "opt_nav_fadein".
  Move(*O, 300, 10);
  O->Tick(0);
  EXPECT_FALSE(O->PanelHidden);
  EXPECT_FLOAT_EQ(After(*O, 0), 0);
  Clock.Advance(50);
  Move(*O, 400, 10);  // still moving: awake
  EXPECT_FLOAT_EQ(After(*O, 0), 50);
}

TEST_F(TAutoHide, PanelStaysWhileThePointerIsOverIt) {
  TRef<TThirdSlide> O = Make("opt_nav_hideinterval=1\n");
  const TRect& Bar = O->BarRect;
  ASSERT_GT(Bar.Right, Bar.Left);
  Move(*O, 10, 10);
  Move(*O, (Bar.Left + Bar.Right) / 2, (Bar.Top + Bar.Bottom) / 2);
  EXPECT_EQ(O->NavPanelState(), 2);
  O->Tick(0);
  EXPECT_EQ(After(*O, 500), 100);
  for (int I = 0; I < 10; ++I) EXPECT_EQ(After(*O, 1000), 100);
  EXPECT_FALSE(O->PanelHidden);
  // Off the panel the interval runs again.
  Move(*O, 10, 10);
  EXPECT_EQ(O->NavPanelState(), 1);
  After(*O, 1001);
  EXPECT_TRUE(O->PanelHidden);
  EXPECT_EQ(O->NavPanelState(), 0);
  // Without auto-hide the panel is always there.
  TRef<TThirdSlide> Fixed = W.Make("opt_fcp=1\nopt_nav_inifile=" + GridSkin + "\n", {640, 480});
  EXPECT_EQ(Fixed->PanelOpacity, 100);
  Clock.Advance(10000);
  Fixed->Tick(0);
  EXPECT_EQ(Fixed->Images[Fixed->BarIndex].DrawParams.Opacity, 100);
}

// However long the overlay rests, a fade that ended stays over: neither the hidden panel nor a
// shown dialog fades again (nor keeps a paused show ticking) when a 32-bit count of the
// milliseconds since the fade would come round to it.
TEST_F(TAutoHide, ARestingOverlayStaysAsItIsAcrossTheWrapOfTheTick) {
  const uint64_t Rests[] = {(uint64_t{1} << 31) + 10, (uint64_t{1} << 32) - 100, (uint64_t{1} << 32) + 100,
                            uint64_t{5} << 32};
  for (const uint64_t Rest : Rests) {
    SCOPED_TRACE(Rest);
    TRef<TThirdSlide> O = Make("opt_nav_hideinterval=2\n");
    // The pointer wakes the panel and rests: it fades in, then out again.
    Move(*O, 10, 10);
    Move(*O, 100, 10);
    O->Tick(0);
    ASSERT_EQ(After(*O, 500), 100);
    After(*O, 1501);
    ASSERT_TRUE(O->PanelHidden);
    ASSERT_EQ(After(*O, 1000), 0);
    TRef<TVykDialog> D = W.Dialog(u"A");
    O->ShowDialog(D);
    D->Drawn = true;
    O->Tick(0);
    Clock.Advance(200);
    O->Tick(0);
    ASSERT_FLOAT_EQ(D->Fade, 100);
    ASSERT_FALSE(O->DialogFadePending());
    Clock.Pass(Rest);
    EXPECT_FALSE(O->DialogFadePending());
    EXPECT_FALSE(O->NavPanelFading());
    O->ChildChanged = false;
    O->Tick(0);
    EXPECT_FLOAT_EQ(D->Fade, 100);
    EXPECT_TRUE(O->PanelHidden);
    EXPECT_EQ(O->PanelOpacity, 0);
    EXPECT_FALSE(O->ChildChanged);
  }
}

// What a paused show asks of the panel: it keeps ticking the overlay while the pointer is awake
// or over the panel (NavPanelState) or while NavPanelFading holds, and rests otherwise.
TEST_F(TAutoHide, PanelCountsAsFadingUntilTheFadeForThePointersStateHasEnded) {
  TRef<TThirdSlide> O = Make("opt_nav_hideinterval=2\n");
  EXPECT_FALSE(O->NavPanelFading()) << "hidden, the pointer idle";
  Move(*O, 10, 10);
  Move(*O, 100, 10);
  EXPECT_TRUE(O->NavPanelFading()) << "awake, the fade in not begun";
  O->Tick(0);
  EXPECT_TRUE(O->NavPanelFading());
  // The fade's time is over, but only a tick gives the panel its final opacity.
  Clock.Advance(600);
  EXPECT_TRUE(O->NavPanelFading());
  EXPECT_EQ(After(*O, 0), 100);
  EXPECT_FALSE(O->NavPanelFading()) << "in, the pointer awake";
  EXPECT_EQ(O->NavPanelState(), 1);
  // Idle: the panel is no longer awake, yet the tick that starts its fade out is to come.
  Clock.Advance(1401);
  EXPECT_EQ(O->NavPanelState(), 0);
  EXPECT_TRUE(O->NavPanelFading());
  After(*O, 0);
  EXPECT_TRUE(O->PanelHidden);
  EXPECT_NEAR(After(*O, 999), 0.1, 1e-3);
  EXPECT_TRUE(O->NavPanelFading());
  EXPECT_EQ(After(*O, 1), 0);
  EXPECT_FALSE(O->NavPanelFading()) << "out, the pointer idle";
  // Over the panel the pointer counts as awake, however long it rests there.
  const TRect& Bar = O->BarRect;
  Move(*O, (Bar.Left + Bar.Right) / 2, (Bar.Top + Bar.Bottom) / 2);
  Clock.Advance(5000);
  EXPECT_EQ(O->NavPanelState(), 2);
  EXPECT_TRUE(O->NavPanelFading()) << "hidden under the pointer";
  O->Tick(0);
  EXPECT_EQ(After(*O, 500), 100);
  EXPECT_FALSE(O->NavPanelFading());
  // Without auto-hide, or without a panel, nothing fades.
  Clock.Advance(5000);
  TRef<TThirdSlide> Fixed = W.Make("opt_fcp=1\nopt_nav_inifile=" + GridSkin + "\n", {640, 480});
  TRef<TThirdSlide> NoPanel = W.Make("opt_hidenavbar=1\n", {640, 480});
  for (TThirdSlide* S : {Fixed.Get(), NoPanel.Get()}) {
    Move(*S, 10, 10);
    Move(*S, 100, 10);
    EXPECT_FALSE(S->NavPanelFading());
    S->Tick(0);
    Clock.Advance(5000);
    EXPECT_FALSE(S->NavPanelFading());
  }
}

// ---- Overlay input

class TOverlayInput : public testing::Test {
 protected:
  struct TResult {
    TVykActionInfo Action;
    TVykObject* Hit = nullptr;
    bool Handled = false;
  };
  TResult Event(TThirdSlide& O, int32_t X, int32_t Y, int32_t Kind, int32_t Button = 1) {
    TResult R;
    O.MouseEvent(0, X, Y, Button, Kind, R.Action, R.Hit, R.Handled);
    return R;
  }
  TFakeClock Clock;
  TOverlayWorld W;
};

TEST_F(TOverlayInput, DialogPointsAreMappedIntoDialogPixels) {
  // A 64 x 64 dialog fits a 1600 x 1000 view as 1000 x 1000: (800, 500) is its centre.
  TRef<TThirdSlide> O = W.Make("", {1600, 1000});
  TRef<TVykDialog> D = W.Dialog(u"A");
  O->ShowDialog(D);
  TVykObject* Box = D->GetChild(0);
  // The box covers dialog pixels 16 .. 48: view x 550 .. 1050, y 250 .. 750.
  const struct {
    int32_t X, Y;
    bool Hit;
  } Cases[] = {{800, 500, true},  {560, 260, true},  {1040, 740, true},          {540, 500, false},
               {800, 760, false}, {0, 0, false},     {2147483647, 2147483647, false},
               {-2147483647 - 1, 500, false}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::to_string(C.X) + "," + std::to_string(C.Y));
    const TResult R = Event(*O, C.X, C.Y, 0);
    EXPECT_EQ(R.Hit, C.Hit ? Box : nullptr);
    EXPECT_EQ(R.Handled, C.Hit);
  }
  // A view without area hits nothing (a minimised window).
  for (TPoint View : {TPoint{0, 0}, TPoint{0, 1000}, TPoint{1600, 0}}) {
    O->Resize(View, false, false);
    EXPECT_EQ(Event(*O, 0, 0, 0).Hit, nullptr);
    EXPECT_EQ(Event(*O, 2147483647, 2147483647, 1).Hit, nullptr);
  }
}

TEST_F(TOverlayInput, TopDialogHitStopsTheWalk) {
  TRef<TThirdSlide> O = W.Make("", {64, 64});
  TRef<TVykDialog> A = W.Dialog(u"A"), B = W.Dialog(u"B");
  O->ShowDialog(A);
  O->CloseDialog(-1);  // a close runs: B is dropped
  O->ShowDialog(B);
  ASSERT_EQ(O->Dialogs.size(), 1u);
  O->RemoveDialog(0);
  O->ShowDialog(A);
  O->ShowDialog(B);
  ASSERT_EQ(O->Dialogs.size(), 2u);
  const TResult Press = Event(*O, 32, 32, 1);
  EXPECT_EQ(Press.Hit, B->GetChild(0));
  EXPECT_TRUE(B->GetChild(0)->Pressed);
  EXPECT_FALSE(A->GetChild(0)->Pressed) << "the lower dialog never saw the press";
  // Outside both boxes nothing is hit, and the walk reaches the lower dialog.
  EXPECT_EQ(Event(*O, 2, 2, 1).Hit, nullptr);
  EXPECT_THROW(Event(*O, 32, 32, 5), EAssertionFailed);
  EXPECT_THROW(Event(*O, 32, 32, -1), EAssertionFailed);
}

TEST_F(TOverlayInput, PanelActionReplacesTheDialogs) {
  // The bar at the bottom of a 640 x 480 view, over a dialog whose box fills the view.
  TRef<TThirdSlide> O = W.Make("opt_fcp=1\nopt_cp=Bottom\nopt_nav_inifile=" + GridSkin + "\n", {640, 480});
  ASSERT_NE(O->NavPanel, nullptr);
  TRef<TVykDialog> D = W.Dialog(u"A", "Size=64,64\n");
  O->ShowDialog(D);
  const TRect& Bar = O->BarRect;
  const int32_t X = (Bar.Left + Bar.Right) / 2, Y = (Bar.Top + Bar.Bottom) / 2;
  EXPECT_EQ(O->NavPanelState(), 0) << "idle at the start";

  TResult R = Event(*O, 320, 100, 0);
  EXPECT_EQ(R.Hit, D->GetChild(0));
  EXPECT_TRUE(R.Handled);
  EXPECT_EQ(O->NavPanelState(), 0) << "the first position only";
  R = Event(*O, X, Y, 0);
  EXPECT_EQ(R.Hit, nullptr) << "the panel's action clears the dialog's hit";
  EXPECT_EQ(R.Action.Type, vatNavPanelEvent);
  EXPECT_TRUE(R.Handled);
  EXPECT_EQ(O->NavPanelState(), 2);

  // Kind 3 reaches the dialogs and the detector, not the panel.
  R = Event(*O, 320, 100, 3);
  EXPECT_EQ(R.Hit, D->GetChild(0));
  EXPECT_EQ(R.Action.Type, vatNone);
  EXPECT_EQ(O->NavPanelState(), 2) << "the panel still thinks the pointer is over it";
  R = Event(*O, 320, 100, 0);
  EXPECT_EQ(O->NavPanelState(), 1) << "awake, off the panel";
  Clock.Advance(10);
  EXPECT_EQ(O->NavPanelState(), 0) << "idle after the interval of 0 ms";
  Event(*O, 320, 300, 3);
  EXPECT_EQ(O->NavPanelState(), 1) << "the detector saw the move of kind 3";

  // Without a panel the state is 0.
  EXPECT_EQ(W.Make("")->NavPanelState(), 0);
  EXPECT_EQ(W.Make("opt_fcp=1\nopt_nav_inifile=" + GridSkin + "\n", {640, 480}, true)->NavPanelState(), 0);
  EXPECT_EQ(W.Make("opt_fcp=1\nopt_hidecursor=1\nopt_nav_inifile=" + GridSkin + "\n", {640, 480})->NavPanel,
            nullptr);
  EXPECT_NE(W.Make("opt_fcp=1\nopt_hidecursor=0\nopt_nav_inifile=" + GridSkin + "\n", {640, 480})->NavPanel,
            nullptr);
}

TEST_F(TOverlayInput, ResizeLaysThePanelOutAgainInTheNewView) {
  // The panel's area in view pixels: the whole view, or with "opt_nav_wndbottom" 0 the show's
  // rectangle (the 16:9 design fitted into the view and centred; covering it with Cover, cut
  // to the view).
  struct TCase {
    const char* Lines;
    bool FullScreen;
    bool Exit;
    bool Cover;
    std::vector<int32_t> Area;
  } const Cases[] = {
      {"", true, true, false, {0, 0, 800, 600}},
      {"", false, false, false, {0, 0, 800, 600}},
      {"opt_nav_videoexit=0\n", true, false, false, {0, 0, 800, 600}},
      {"opt_nav_wndbottom=0\n", false, false, false, {0, 75, 800, 525}},
      {"opt_nav_wndbottom=0\n", true, true, true, {0, 0, 800, 600}},
      {"opt_nav_wndbottom=0\nopt_scr_width=400\nopt_scr_height=600\n", false, false, false, {200, 0, 600, 600}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Lines) + (C.FullScreen ? "full" : "window") + (C.Cover ? ", cover" : ""));
    TRef<TThirdSlide> O =
        W.Make("opt_fcp=1\nopt_cp=Bottom\nopt_nav_inifile=" + VideoSkin + "\n" + C.Lines, {1280, 720});
    ASSERT_EQ(O->BarIndex, 0);
    if (std::string(C.Lines).empty()) {
      ASSERT_EQ(O->ExitIndex, 1) << "full screen by default";
    }
    O->Resize({800, 600}, C.Cover, C.FullScreen);
    EXPECT_EQ(O->ViewSize.X, 800);
    EXPECT_EQ(RectOf(O->NavPanel->Area), C.Area);
    ASSERT_NE(O->Images[0].Image, nullptr) << "the bar is there again";
    EXPECT_EQ(O->BarRect.Right - O->BarRect.Left, C.Area[2] - C.Area[0]) << "across the panel's area";
    EXPECT_EQ(O->BarRect.Bottom, C.Area[3]) << "at its bottom edge";
    EXPECT_EQ(RectOf(EntryRect(O->Images[0])), RectOf(O->BarRect)) << "drawn where the panel hit-tests it";
    if (O->ExitIndex != 999) EXPECT_EQ(O->Images[O->ExitIndex].Image != nullptr, C.Exit);
    else EXPECT_FALSE(C.Exit);
  }
  // The exit button is wanted at building only in full screen or without a border.
  const struct {
    const char* Lines;
    bool Exit;
  } Built[] = {{"opt_scr_full=0\n", false},
               {"opt_scr_full=0\nopt_withoutborder=1\n", true},
               {"opt_scr_full=1\nopt_nav_videoexit=0\n", false}};
  for (const auto& B : Built) {
    SCOPED_TRACE(B.Lines);
    TRef<TThirdSlide> O = W.Make("opt_fcp=1\nopt_nav_inifile=" + VideoSkin + "\n" + B.Lines, {1280, 720});
    EXPECT_EQ(O->ExitIndex != 999, B.Exit);
  }
}

TEST_F(TOverlayInput, BuildingNeedsOptionsWithAMainSection) {
  TRef<TIniFile> NoMain = ShowTreeOf("[Other]\na=1\n");
  EXPECT_THROW(CreateThirdSlide(W.Accessor.Get(), NoMain.Get(), 0, 1, {64, 64}, {}, {}, {}, {}, false, nullptr, nullptr),
               EAssertionFailed);
  EXPECT_THROW(CreateThirdSlide(nullptr, NoMain.Get(), 0, 1, {64, 64}, {}, {}, {}, {}, false, nullptr, nullptr),
               EAssertionFailed);
  EXPECT_THROW(CreateThirdSlide(W.Accessor.Get(), nullptr, 0, 1, {64, 64}, {}, {}, {}, {}, false, nullptr, nullptr),
               EAssertionFailed);
  // The defaults of an empty "Main".
  TRef<TThirdSlide> O = W.Make("", {640, 480});
  EXPECT_EQ(RectOf(O->DesignRect), (std::vector<int32_t>{0, 0, 1920, 1080}));
  EXPECT_EQ(O->NavPanel, nullptr) << "\"opt_fcp\" is off";
  EXPECT_FALSE(O->AutoHide);
  EXPECT_EQ(O->PanelOpacity, 100);
  EXPECT_TRUE(O->WindowBottom);
  EXPECT_EQ(O->FadeInTime, 500);
  EXPECT_EQ(O->FadeOutTime, 1000);
  EXPECT_EQ(O->BarIndex, 999);
  EXPECT_EQ(O->ExitIndex, 999);
  EXPECT_EQ(O->MouseDetector->IdleInterval, 0u);
  EXPECT_TRUE(O->MouseDetector->IsIdle());
  // The image list ignores indexes outside it.
  O->UpdateImage(3, nullptr, DefaultImageParams, {0, 0, 1, 1});
  O->ClearImage(-1);
  EXPECT_TRUE(O->Images.empty());
}

}  // namespace thirdslidetest
