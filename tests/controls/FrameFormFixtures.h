#pragma once
// A fixture with the headless backend, the backend's draw forms, the app postman and the
// toolkit, where every timer is fired by hand against a clock the test moves, and a draw
// frame form that counts its paint passes.
#include <gtest/gtest.h>

#include <vector>

#include "../appframe/AppFixture.h"
#include "../appframe/FakeClock.h"
#include "FrameFixtures.h"
#include "appframe/AppPostman.h"
#include "appframe/BackendDrawForm.h"
#include "appframe/BackendMenuServices.h"
#include "appframe/MultiTimer.h"
#include "appframe/Screen.h"
#include "appframe/wnd/headless/HeadlessPixelStore.h"
#include "controls/DrawFrameForm.h"

namespace framefix {

// Counts its paint passes; everything else is the toolkit's.
class TCountingFrameForm : public TDrawFrameForm {
 public:
  using TDrawFrameForm::TDrawFrameForm;
  void Paint(TDevDrawSurface* S) override {
    ++Paints;
    TDrawFrameForm::Paint(S);
  }
  int32_t Paints = 0;
};

// A timer without a thread: the test fires it with DoTimer.
inline TRef<TCustomTimer> CreateHandFiredTimer() { return MakeRef<TCustomTimer>(1000); }

class TFrameFormTest : public TAppTest {
 protected:
  explicit TFrameFormTest(TPlatformKind Kind = TPlatformKind::Headless) : TAppTest(Kind) {}
  void SetUp() override {
    TAppTest::SetUp();
    InitializeImaging();
    InitializeFileStreams();
    ClearFormControllerFactory();
    InitializeForms();
    InitializeBackendDrawForm();
    InitializeBackendMenuServices();
    InitializeControls();
    InitializeAppPostman();
    FSavedTimerHook = CreateTimerHook;
    CreateTimerHook = CreateHandFiredTimer;
    Headless = HeadlessWndAPI();  // nil on another backend
    if (Headless) Headless->SetBorders({0, 0, 0, 0});
    // The screen's monitor list outlives a case: read it again from this case's backend.
    GetScreen()->UpdateMonitors();
  }
  void TearDown() override {
    Handlers.clear();
    FreeForms();
    FreeDeferredHandlers();
    FinalizeMultiTimer();
    CreateTimerHook = FSavedTimerHook;
    FinalizeAppPostman();
    FinalizeControls();
    FinalizeBackendMenuServices();
    FinalizeBackendDrawForm();
    DrawerFactoryHook = nullptr;
    FinalizeForms();
    ClearDefaultFormColor();
    TAppTest::TearDown();
  }
  // Frees every form, those that own others (a pop-up's shadow) first.
  virtual void FreeForms() {
    while (FirstForm()) FirstForm()->Free();
  }
  void Pump() {
    for (int I = 0; I < 5; ++I) App->ProcessMessages();
  }
  template <class T = TCountingFrameForm>
  T* ShownForm(TRect Bounds = {0, 0, 200, 100}, uint8_t DrawerKind = dkSoftware) {
    T* F = CreateForm<T>(DrawerKind);
    F->SetBoundsRect(Bounds);
    F->SetVisible(true);
    Pump();
    return F;
  }
  // A recording handler on a new top child frame of Parent at (X, Y).
  TRecHandler* Attach(TDrawFrame* Parent, int32_t X, int32_t Y, TRect Extent, uint32_t Colour = 0xFFFF0000) {
    TDrawFrame* Frame = TDrawFrame::InsertChild(Parent, Parent->ChildCount);
    Frame->SetPosition(X, Y);
    auto H = MakeRef<TRecHandler>(Extent);
    H->Colour = Colour;
    H->SetFrame(Frame);
    Handlers.push_back(H);
    return H.Get();
  }
  // Moves the clock by Ms and fires the global multi-timer (the mouse timers).
  void FireMultiTimer(uint32_t Ms) {
    Clock.Advance(Ms);
    if (TMultiTimer* M = GlobalMultiTimer()) M->Timer()->DoTimer();
  }
  // The presented pixel (X, Y) of the form's window as 0xRRGGBB; -1 when none.
  static int64_t Presented(TXqForm* F, int32_t X, int32_t Y) {
    std::vector<uint32_t> P;
    int32_t W = 0, H = 0;
    if (!HeadlessWindowFrame(F->Controller()->ExistingHandle(), P, W, H) || X >= W || Y >= H) return -1;
    return P[static_cast<size_t>(Y) * W + X] & 0xFFFFFF;
  }
  // The pointer rests over client point (X, Y) of F (no message is sent).
  void PointAt(TXqForm* F, int32_t X, int32_t Y) {
    Headless->SetCursorPos(F->ClientToScreen({X, Y}));
    Headless->SetPointerWindow(F->Controller()->ExistingHandle(), {X, Y});
  }
  // The pointer moves onto client point (X, Y) of F, reported as the window system would.
  void MoveTo(TXqForm* F, int32_t X, int32_t Y) {
    PointAt(F, X, Y);
    ASSERT_TRUE(Headless->SimulateInput(F->Controller()->ExistingHandle(), wmMouseMove, 0, MousePos(X, Y)));
    Pump();
  }
  static intptr_t MousePos(int32_t X, int32_t Y) { return (static_cast<intptr_t>(Y) << 16) | (X & 0xFFFF); }

  TFakeClock Clock;
  THeadlessWndAPI* Headless = nullptr;
  std::vector<TRef<TRecHandler>> Handlers;

 private:
  TCreateTimerProc FSavedTimerHook = nullptr;
};

}  // namespace framefix
