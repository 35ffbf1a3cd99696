#pragma once
// Pop-up scenes for the tests: the headless screen of two monitors (the first one's work area
// 40 pixels short of its bottom), a shown host window whose form component holds an anchor
// control, and helpers that click and type into the host window.
#include <gtest/gtest.h>

#include "ServiceFormFixtures.h"
#include "appframe/Screen.h"
#include "appframe/wnd/VirtualKeys.h"
#include "appframe/wnd/WndMessages.h"
#include "controls/FormComponent.h"
#include "controls/PopupForm.h"

namespace framefix {

// Public, so that the lambdas of case tables reach it.
class TPopupTest : public TServicesTest {
 public:
  void SetUp() override {
    TServicesTest::SetUp();
    Headless->SetDisplays({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}, {{1920, 0, 3840, 1080}, {1920, 0, 3840, 1080}}});
    GetScreen()->UpdateMonitors();
  }
  void TearDown() override {
    Headless->SetDisplays({});
    GetScreen()->UpdateMonitors();
    TServicesTest::TearDown();
  }
  // A host window at Bounds whose form component holds a 100 x 20 anchor at (10, 10).
  void MakeHost(TRect Bounds = {100, 100, 600, 400}) {
    Host = Shown(2, Bounds);
    Component = TFormComponent::Create<TFormComponent>(Host->RootControl, true, true, true);
    Anchor = AddFill(Component, {10, 10, 110, 30}, 0xFF808080);
    Anchor->TabStop = 1;
    Anchor->SetFocus();
  }
  // Moves the host window so that its anchor's top-left lies at screen (X, Y).
  void PutAnchorAt(int32_t X, int32_t Y) {
    TRect R;
    Host->GetBounds(R);
    Host->SetBounds({X - 10, Y - 10, X - 10 + (R.Right - R.Left), Y - 10 + (R.Bottom - R.Top)});
    Pump();
  }
  static TRect BoundsOf(TFormServices* S) {
    TRect R;
    S->GetBounds(R);
    return R;
  }
  TWindowHandle HostWindow() { return WindowOf(Host); }
  // A key pressed and released in the host window (the owner's key entry passes it on).
  void Key(uint16_t K) {
    ASSERT_TRUE(Headless->SimulateInput(HostWindow(), wmKeyDown, K, 1));
    ASSERT_TRUE(Headless->SimulateInput(HostWindow(), wmKeyUp, K, 1));
    Pump();
  }
  // Characters typed in the host window.
  void Type(std::u16string_view Text) {
    for (char16_t C : Text) ASSERT_TRUE(Headless->SimulateInput(HostWindow(), wmChar, C, 1));
    Pump();
  }
  // A left click at client point (X, Y) of the window of S.
  void ClickIn(TDrawFormServices* S, int32_t X, int32_t Y) {
    const TWindowHandle W = WindowOf(S);
    PointAt(S->Form, X, Y);
    ASSERT_TRUE(Headless->SimulateInput(W, wmMouseMove, 0, MousePos(X, Y)));
    ASSERT_TRUE(Headless->SimulateClick(W, wmLButtonDown, mkLButton, MousePos(X, Y)));
    ASSERT_TRUE(Headless->SimulateInput(W, wmLButtonUp, 0, MousePos(X, Y)));
    Pump();
  }

  TDrawFormServices* Host = nullptr;
  TFormComponent* Component = nullptr;
  TFillControl* Anchor = nullptr;
};

}  // namespace framefix
