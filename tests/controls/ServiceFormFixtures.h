#pragma once
// Service forms for the tests: a fixture that makes form services through the toolkit's
// allocation hook, and a control that fills its area and records its input.
#include <gtest/gtest.h>

#include <vector>

#include "FrameFormFixtures.h"
#include "controls/DrawFormServices.h"
#include "controls/FrameControls.h"
#include "controls/StylesStore.h"

namespace framefix {

// Fills its area in Colour; records the keys and the mouse it gets.
class TFillControl : public TFrameControl {
 public:
  TFillControl(TDrawFrame* AFrame, uint32_t AColour) : TFrameControl(AFrame), Colour(AColour) {}
  void Paint(TDrawSurface* S) override {
    ++Paints;
    S->FillRect({0, 0, Width, Height}, Colour);
  }
  void KeyInput(TKeyboardData* K) override {
    Keys.push_back(K->Key);
    TFrameControl::KeyInput(K);
  }
  void MouseInput(TMouseData* M) override {
    Mouse.push_back(M->Kind);
    if (OnMouse) OnMouse(M);
    TFrameControl::MouseInput(M);
  }
  uint32_t Colour;
  int32_t Paints = 0;
  std::vector<uint16_t> Keys;
  std::vector<uint8_t> Mouse;
  std::function<void(TMouseData*)> OnMouse;
};

class TServicesTest : public TFrameFormTest {
 protected:
  using TFrameFormTest::TFrameFormTest;
  void SetUp() override {
    TFrameFormTest::SetUp();
    ServiceFormDrawerSelection = 0;
    FSavedPalette = CurrentPalette;
  }
  void TearDown() override {
    ServiceFormDrawerSelection = 1;
    CurrentPalette = FSavedPalette;
    ShadowEnabled = true;
    BlockClicksWhilePopups = false;
    TFrameFormTest::TearDown();
  }
  // Service forms first: each lets its shadow go with it.
  void FreeForms() override {
    for (;;) {
      TXqForm* F = FirstForm();
      while (F && !dynamic_cast<TServiceForm*>(F)) F = NextForm(F);
      if (!F) break;
      F->Free();
    }
    TFrameFormTest::FreeForms();
  }
  // Services of Kind made through the allocation hook.
  TDrawFormServices* NewServices(uint8_t Kind) {
    TFormServices* S = AllocFormServices(Kind, false);
    auto* D = dynamic_cast<TDrawFormServices*>(S);
    EXPECT_NE(D, nullptr);
    return D;
  }
  // Services of Kind shown with Bounds.
  TDrawFormServices* Shown(uint8_t Kind, TRect Bounds) {
    TDrawFormServices* S = NewServices(Kind);
    S->SetBounds(Bounds);
    S->SetOption(0, true);
    Pump();
    return S;
  }
  // A control filling R of Parent's area.
  static TFillControl* AddFill(TFrameControl* Parent, TRect R, uint32_t Colour) {
    auto* C = new TFillControl(Parent->CreateChildFrame(), Colour);
    C->SetBounds(R);
    return C;
  }
  static TWindowHandle WindowOf(TDrawFormServices* S) { return S->Form->Controller()->ExistingHandle(); }

 private:
  uint8_t FSavedPalette = 1;  // tests switch the palette; the next test finds it as it was
};

}  // namespace framefix
