// The 3D panel on service forms of the headless backend: on the GL drawer it paints through
// the form's 3D screen in a view over its own rectangle (clipped by the surface), puts the
// screen's view back after, and turns an unheard press of button 1 into a click; an
// ancestor's move reaches its hook.
#include "viewer/Frame3DPanel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "controls/GLDrawerFixture.h"
#include "controls/ServiceFormFixtures.h"
#include "device3d/Screen3D.h"
#include "viewer/ViewerPictures.h"

namespace frame3d_panel_test {

// Records what its paint sees: the rectangle, the view it found, the view it set, the view
// after the paint; its OnPaint3D-less content is a quad over its whole view.
class TProbePanel : public TFrame3DPanel {
 public:
  using TFrame3DPanel::TFrame3DPanel;
  void Paint(TDrawSurface* S) override {
    ++Paints;
    TFrame3DPanel::Paint(S);
    if (T3DScreen* Screen = Get3DScreen()) Screen->GetViewInfo(After);
  }
  void Paint3D(T3DScreen* Screen, const TRect& Rect) override {
    Screen->GetViewInfo(Found);
    Rects.push_back(Rect);
    TFrame3DPanel::Paint3D(Screen, Rect);
  }
  void AncestorMoved() override { ++Moves; }

  int32_t Paints = 0, Moves = 0;
  std::vector<TRect> Rects;
  T3DViewInfo Found{}, Set{}, After{};
};

// Fills the panel's view (0, 0, w, h) in red, keeping the view it was given.
struct TRedContent {
  TProbePanel* Panel = nullptr;
  int32_t Calls = 0;
  void Paint3D(T3DScreen* Screen, const TRect& Rect) {
    ++Calls;
    Screen->GetViewInfo(Panel->Set);
    const auto W = static_cast<float>(Rect.Right - Rect.Left), H = static_cast<float>(Rect.Bottom - Rect.Top);
    const uint32_t C = 0xFFC01020;
    Screen->FillColoredQuad({0, 0, 0}, {W, 0, 0}, {0, H, 0}, {W, H, 0}, C, C, C, C);
  }
};

// Counts the events it hears.
class TEarHandler : public TEventHandler {
 public:
  void HandleEvent(TRefObject*, int32_t Code, void*) override { Codes.push_back(Code); }
  std::vector<int32_t> Codes;
};

class Frame3DPanel : public framefix::TServicesTest {
 protected:
  void SetUp() override {
    TServicesTest::SetUp();
    ASSERT_TRUE(GLTestContext());
    framefix::StartGLDrawer();
  }
  void TearDown() override {
    FreeForms();
    framefix::StopGLDrawer();
    TServicesTest::TearDown();
  }
  static scenegl_support::TImage Frame(TDrawFormServices* S) {
    scenegl_support::TImage I;
    HeadlessWindowFrame(WindowOf(S), I.Px, I.W, I.H);
    return I;
  }
  // A 300 x 200 window of the drawer selected, with a panel at Bounds painting red.
  TProbePanel* Scene(int32_t Drawer, const TRect& Bounds) {
    ServiceFormDrawerSelection = Drawer;
    Services = Shown(2, {0, 0, 300, 200});
    auto* P = TFormComponent::Create<TProbePanel>(Services->RootControl, false, true, false);
    P->SetBounds(Bounds);
    Content.Panel = P;
    P->OnPaint3D = MakeMethod<&TRedContent::Paint3D>(&Content);
    Services->Refresh();
    return P;
  }
  // Red inside R, the window's colour elsewhere, within 1.
  void ExpectRedIn(const scenegl_support::TImage& I, const TRect& R) {
    ASSERT_EQ(I.W, 300);
    ASSERT_EQ(I.H, 200);
    const uint32_t Back = 0xFF000000 | GetStylesStore(CurrentPalette)->PaletteColor(0);
    int32_t Wrong = 0;
    for (int32_t Y = 0; Y < I.H; ++Y)
      for (int32_t X = 0; X < I.W; ++X) {
        const bool In = X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom;
        const uint32_t Want = In ? 0xFFC01020u : Back, Got = I.At(X, Y);
        bool Near = true;
        for (int Shift = 0; Shift < 24; Shift += 8)
          if (std::abs(static_cast<int>((Want >> Shift) & 255) - static_cast<int>((Got >> Shift) & 255)) > 1)
            Near = false;
        if (!Near && ++Wrong <= 3) ADD_FAILURE() << "pixel (" << X << ", " << Y << ") " << std::hex << Got;
      }
    EXPECT_EQ(Wrong, 0);
  }
  TDrawFormServices* Services = nullptr;
  TRedContent Content;
};

TEST_F(Frame3DPanel, PaintsInAViewOverItsRectangleAndPutsTheViewBack) {
  TProbePanel* P = Scene(1, {40, 30, 240, 130});
  T3DScreen* Screen = P->Get3DScreen();
  ASSERT_NE(Screen, nullptr);
  auto* Drawer = dynamic_cast<TDev3DDrawer*>(Services->Form->Surface()->Drawer());
  ASSERT_NE(Drawer, nullptr);
  EXPECT_EQ(Screen, Drawer->Screen.Get());
  ASSERT_GE(P->Paints, 1);
  ASSERT_EQ(Content.Calls, static_cast<int32_t>(P->Rects.size()));
  ASSERT_FALSE(P->Rects.empty());
  EXPECT_TRUE(DrawSameRect(P->Rects.back(), {40, 30, 240, 130}));
  // The view: viewport = the rectangle, 2D area and size its extent, offsets 2 left / w and
  // 2 top / h.
  const T3DViewInfo& V = P->Set;
  EXPECT_TRUE(DrawSameRect(V.Viewport, {40, 30, 240, 130}));
  EXPECT_FLOAT_EQ(V.Area.Left, 0);
  EXPECT_FLOAT_EQ(V.Area.Top, 0);
  EXPECT_FLOAT_EQ(V.Area.Right, 200);
  EXPECT_FLOAT_EQ(V.Area.Bottom, 100);
  EXPECT_FLOAT_EQ(V.Size.X, 200);
  EXPECT_FLOAT_EQ(V.Size.Y, 100);
  EXPECT_DOUBLE_EQ(V.ShiftX, 2.0 * 40 / 200);
  EXPECT_DOUBLE_EQ(V.ShiftY, 2.0 * 30 / 100);
  // The view found before is the one in force after.
  EXPECT_TRUE(DrawSameRect(P->After.Viewport, P->Found.Viewport));
  EXPECT_FALSE(DrawSameRect(P->Found.Viewport, V.Viewport));
  EXPECT_EQ(P->After.Area.Right, P->Found.Area.Right);
  EXPECT_EQ(P->After.ShiftX, P->Found.ShiftX);
  EXPECT_EQ(P->After.ShiftY, P->Found.ShiftY);
  // The quad over the panel's view covers exactly the panel's pixels.
  const scenegl_support::TImage I = Frame(Services);
  viewer_pictures::WriteViewerFramePng(I, "frame3dpanel_inside");
  ExpectRedIn(I, {40, 30, 240, 130});
}

TEST_F(Frame3DPanel, APanelPartlyOutsideTheWindowPaintsOnlyItsClippedRectangle) {
  TProbePanel* P = Scene(1, {200, 120, 400, 320});
  ASSERT_FALSE(P->Rects.empty());
  EXPECT_TRUE(DrawSameRect(P->Rects.back(), {200, 120, 300, 200}));
  EXPECT_DOUBLE_EQ(P->Set.ShiftX, 2.0 * 200 / 100);
  EXPECT_DOUBLE_EQ(P->Set.ShiftY, 2.0 * 120 / 80);
  const scenegl_support::TImage I = Frame(Services);
  viewer_pictures::WriteViewerFramePng(I, "frame3dpanel_clipped");
  ExpectRedIn(I, {200, 120, 300, 200});

  // Wholly outside: no 3D paint at all.
  const size_t Before = P->Rects.size();
  P->SetBounds({310, 10, 400, 50});
  Services->Refresh();
  EXPECT_EQ(P->Rects.size(), Before);
}

TEST_F(Frame3DPanel, OnTheSoftwareDrawerThereIsNoScreenAndNo3DPaint) {
  TProbePanel* P = Scene(0, {40, 30, 240, 130});
  EXPECT_EQ(P->Get3DScreen(), nullptr);
  EXPECT_GE(P->Paints, 1);
  EXPECT_TRUE(P->Rects.empty());
  EXPECT_EQ(Content.Calls, 0);
}

TEST_F(Frame3DPanel, AnUnheardPressOfButton1IsAClickAndAnAncestorsMoveReachesTheHook) {
  ServiceFormDrawerSelection = 1;
  Services = Shown(2, {0, 0, 300, 200});
  TFrameControl* Box = AddFill(Services->RootControl, {10, 10, 290, 190}, 0xFF808080);
  auto* P = TFormComponent::Create<TProbePanel>(Box, false, true, false);
  P->SetBounds({0, 0, 100, 100});
  TRef<TEarHandler> Clicks(new TEarHandler);
  P->GetEvents()->AddHandler(fcnClick, Clicks.Get());

  struct TCase {
    uint8_t Kind;
    int32_t Button;
    bool Heard, Click;
  };
  const TCase Cases[] = {
      {mkDown, mbLeft, false, true},   {mkDown, mbLeft, true, false},  {mkUp, mbLeft, false, false},
      {mkDown, mbRight, false, false}, {mkDouble, mbLeft, false, false}, {mkMove, 0, false, false},
  };
  TRef<TEarHandler> Listener(new TEarHandler);
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << "kind " << int(C.Kind) << " button " << C.Button << " heard " << C.Heard);
    if (C.Heard) P->GetEvents()->AddHandler(fcnMouseInput, Listener.Get());
    Clicks->Codes.clear();
    TRef<TMouseData> M(new TMouseData);
    M->Kind = C.Kind;
    M->Button = C.Button;
    P->MouseInput(M.Get());
    EXPECT_EQ(Clicks->Codes.size(), C.Click ? 1u : 0u);
    if (C.Heard) P->GetEvents()->RemoveHandler(fcnMouseInput, Listener.Get());
  }

  // A move of the control above reaches the hook; one of a sibling, or the panel's own, not.
  Box->GetEvents()->AddHandler(fcnMoved, P);
  TFrameControl* Sibling = AddFill(Services->RootControl, {0, 0, 5, 5}, 0xFF808080);
  Sibling->GetEvents()->AddHandler(fcnMoved, P);
  Box->SetPosition(20, 20);
  EXPECT_EQ(P->Moves, 1);
  Sibling->SetPosition(1, 1);
  P->HandleEvent(P, fcnMoved, nullptr);
  EXPECT_EQ(P->Moves, 1);
}

}  // namespace frame3d_panel_test
