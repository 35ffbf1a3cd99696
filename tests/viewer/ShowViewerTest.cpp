// The show viewer on a GL form of the headless backend: with a recording engine in place of
// the show engine for the viewer's own rules (paints and steps, deferred updates while paused,
// engine events, the accessor and project of an open, the order of disposal), and with the
// real engine playing a show written by make_testshow.py through the play loop, opening it again
// on a fresh form and letting the form go inside and before the loop.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "../controls/GLDrawerFixture.h"
#include "../controls/ServiceFormFixtures.h"
#include "RecordingEngine.h"
#include "device3d/Screen3D.h"
#include "foundation/FileStream.h"
#include "foundation/IniFile.h"
#include "foundation/ScopeGuard.h"
#include "foundation/TextConv.h"
#include "foundation/Tick.h"
#include "foundation/UTF8.h"
#include "imaging/Image.h"
#include "imaging/Imaging.h"
#include "imaging/SysImage.h"
#include "objects/Objects.h"
#include "show/FileAccessor.h"
#include "show/FileSource.h"
#include "show/Show.h"
#include "show/ShowTreeText.h"
#include "support/ToolScript.h"
#include "support/gl/GLTestHarness.h"
#include "viewer/EngineTypes.h"
#include "viewer/PlayAnimator.h"
#include "viewer/VykEngine.h"
#include "viewer/VykShowViewer.h"
#include "viewer/WindowPlacement.h"

namespace showviewer_test {

std::string ShowViewerRectText(const TRect& R) {
  return std::to_string(R.Left) + "," + std::to_string(R.Top) + "," + std::to_string(R.Right) + "," +
         std::to_string(R.Bottom);
}
std::string ShowViewerPointText(const TPoint& P) { return std::to_string(P.X) + "," + std::to_string(P.Y); }

using viewerfix::TRecordingShowEngine;

// A viewer whose open hook writes into the project copy.
class THookedViewer : public TVykShowViewer {
 public:
  using TVykShowViewer::TVykShowViewer;
  void BeforeOpen(TIniFile* Project) override {
    HookProject = Project;
    Project->WriteString(u"Main", u"hooked", u"1");
  }
  TIniFile* HookProject = nullptr;
};

// The headless backend with the GL engine, the toolkit's GL service forms and the show layers;
// engines are recording ones unless a test restores the real factory.
class ShowViewer : public framefix::TServicesTest {
 public:
  void SetUp() override {
    TServicesTest::SetUp();
    // The screen's monitor list outlives the backend: an earlier case may have left monitors
    // this backend does not have, which would place the form off every display.
    GetScreen()->UpdateMonitors();
    ASSERT_TRUE(GLTestContext());
    framefix::StartGLDrawer();
    InitializeShow();
    InitializeObjects();
    ServiceFormDrawerSelection = 1;
    FSavedFactory = SetShowEngineFactory([this](T3DScreen* Screen, bool Paused, bool OverlayFlag) {
      ScreensGiven.push_back(Screen);
      PausedGiven.push_back(Paused);
      OverlayFlagGiven.push_back(OverlayFlag);
      TRef<TRecordingShowEngine> E = MakeRef<TRecordingShowEngine>();
      Recorders.push_back(E.Get());
      return TRef<TShowEngine>(E.Detach());
    });
  }
  void TearDown() override {
    if (Viewer) FreeViewer();
    SetShowEngineFactory(std::move(FSavedFactory));
    FreeForms();
    FreeDeferredHandlers();
    App->ProcessAll();
    FinalizeObjects();
    framefix::StopGLDrawer();
    TServicesTest::TearDown();
  }
  // A shown GL form of W x H with a viewer filling it.
  template <class T = TVykShowViewer>
  T* MakeViewer(int32_t W = 320, int32_t H = 240, bool Show = true, bool WithEngine = false) {
    Services = NewServices(1);
    Services->SetBounds({0, 0, W, H});
    if (Show) Services->SetOption(foVisible, true);
    Pump();
    T* V = TFormComponent::Create<T>(Services->RootControl, true, false, false, TAnimatorClock{});
    Viewer = V;
    if (WithEngine) V->CreateEngine(nullptr);
    for (int I = 0; I < 4; ++I) Settle();
    return V;
  }
  void FreeViewer() {
    Viewer->Free();
    Viewer = nullptr;
    FreeDeferredHandlers();
  }
  // One turn of deferred updates: the form's repaint timer fires (the fixture's timers are
  // fired by hand) once the interval passed, the form paints what became invalid, the queue
  // runs.
  void Settle() {
    Clock.Advance(40);
    if (Services && Services->Form && Services->Form->RepaintTimer && Services->Form->RepaintTimer->Enabled())
      Services->Form->RepaintTimer->DoTimer();
    if (Services) Services->Refresh();
    Pump();
  }
  TRecordingShowEngine* Rec() { return Recorders.empty() ? nullptr : Recorders.back(); }
  // The viewer repainted by the form (not by the animator's tick).
  void Expose() {
    Viewer->Invalidate();
    Services->Refresh();
  }

  TDrawFormServices* Services = nullptr;
  TVykShowViewer* Viewer = nullptr;
  std::vector<TRecordingShowEngine*> Recorders;
  std::vector<T3DScreen*> ScreensGiven;
  std::vector<bool> PausedGiven, OverlayFlagGiven;

 private:
  TShowEngineFactory FSavedFactory;
};

TEST_F(ShowViewer, EngineIsMadeOnceWiredPausedAndOnTheFormsScreen) {
  MakeViewer();
  EXPECT_NE(Viewer->Get3DScreen(), nullptr) << "the form draws through GL";
  Viewer->PlayerMode = true;
  Viewer->CreateEngine(nullptr);
  Viewer->CreateEngine(nullptr);
  ASSERT_EQ(Recorders.size(), 1u);
  EXPECT_EQ(ScreensGiven[0], Viewer->Get3DScreen());
  EXPECT_TRUE(PausedGiven[0]);
  EXPECT_FALSE(OverlayFlagGiven[0]);
  EXPECT_TRUE(Rec()->PlayerMode);
  ASSERT_FALSE(Rec()->ViewRects.empty());
  EXPECT_EQ(ShowViewerRectText(Rec()->ViewRects.back()), "0,0,320,240");
  // Without an open in progress the overlay follows the view's size.
  ASSERT_FALSE(Rec()->OverlaySizes.empty());
  EXPECT_EQ(ShowViewerPointText(Rec()->OverlaySizes.back()), "320,240");
}


// What the viewer reported.
struct TShowViewerReports {
  std::vector<int64_t> Positions;
  bool Ended = false;
  void Position(int64_t P, int32_t, bool E) {
    Positions.push_back(P);
    Ended = Ended || E;
  }
};

TEST_F(ShowViewer, FirstTwoPaintsAskForUpdatesThenTicksStepAndOtherPaintsInvalidate) {
  MakeViewer(320, 240, true, true);
  EXPECT_EQ(Viewer->Width, 320);
  // The form painted the new viewer twice (the deferred update asks for the second paint);
  // neither reached the engine.
  EXPECT_EQ(Viewer->PaintCount, 2);
  EXPECT_TRUE(Rec()->Paints.empty());
  Settle();
  EXPECT_EQ(Viewer->PaintCount, 2) << "no further paint is asked for";

  Expose();
  EXPECT_EQ(Viewer->PaintCount, 3);
  ASSERT_EQ(Rec()->Paints, std::vector<bool>({true})) << "a repaint by the form marks the drawing changed";
  Viewer->Tick(0, false);
  EXPECT_EQ(Rec()->Paints, std::vector<bool>({true, false})) << "the tick runs a plain step";
  EXPECT_FALSE(Viewer->InTick);
  // The engine's repaint request (a paused engine that changed) repaints at once.
  Rec()->OnRepaint();
  EXPECT_EQ(Rec()->Paints, std::vector<bool>({true, false, true}));
  // However long it runs, the count never comes back below the first paints.
  Viewer->PaintCount = INT32_MAX;
  Viewer->Tick(0, false);
  EXPECT_EQ(Viewer->PaintCount, INT32_MAX);
  EXPECT_EQ(Rec()->Paints, std::vector<bool>({true, false, true, false}));
}

TEST_F(ShowViewer, PausedOverlayKeepsAnimatingThroughDeferredUpdatesUntilItIsStill) {
  MakeViewer(320, 240, true, true);
  Expose();
  const size_t Painted = Rec()->Paints.size();
  // A mouse move brings the navigation bar in: the overlay animates for three updates.
  Rec()->OverlaySteps = 3;
  Viewer->MouseEvent(0, 10, 10, 0, mkMove);
  for (int I = 0; I < 5; ++I) Settle();
  EXPECT_EQ(Rec()->OverlayUpdates, 3);
  // The change made by the mouse event and the first deferred one meet in one paint.
  const size_t Moving = Rec()->Paints.size();
  EXPECT_EQ(Moving, Painted + 2) << "the overlay's changes repainted";
  for (size_t I = Painted; I < Moving; ++I) EXPECT_TRUE(Rec()->Paints[I]);
  for (int I = 0; I < 5; ++I) Settle();
  EXPECT_EQ(Rec()->OverlayUpdates, 3) << "a still overlay asks for nothing more";
  EXPECT_EQ(Rec()->Paints.size(), Moving);

  // While playing the play loop moves the overlay: no deferred updates for it.
  Viewer->SetPaused(false);
  Rec()->OverlaySteps = 3;
  Viewer->UpdateOverlayState();
  EXPECT_EQ(Rec()->OverlayUpdates, 3);
  Viewer->SetPaused(true);
  Settle();
  EXPECT_EQ(Rec()->Pauses, std::vector<bool>({false, true}));
  EXPECT_FALSE(Viewer->Animator->Running);
}

TEST_F(ShowViewer, PausedSeekRepaintsOnceTheSlidesAreLoaded) {
  MakeViewer(320, 240, true, true);
  Expose();
  const size_t Painted = Rec()->Paints.size();
  Rec()->SlidesLoaded = false;
  Viewer->SetPosition(-1);
  EXPECT_TRUE(Rec()->Positions.empty()) << "a negative position is ignored";
  Viewer->SetPosition(5000);
  EXPECT_EQ(Rec()->Positions, std::vector<int64_t>({5000}));
  EXPECT_EQ(Viewer->Position, 5000);
  EXPECT_TRUE(Viewer->NeedsLoadCheck);
  for (int I = 0; I < 3; ++I) Settle();
  EXPECT_EQ(Rec()->Paints.size(), Painted) << "nothing to show while the slides load";
  EXPECT_TRUE(Viewer->NeedsLoadCheck) << "the check goes on";
  EXPECT_GT(Rec()->StrictAsked.size(), 2u);
  for (bool Strict : Rec()->StrictAsked) EXPECT_FALSE(Strict);

  Rec()->SlidesLoaded = true;
  Settle();
  EXPECT_FALSE(Viewer->NeedsLoadCheck);
  ASSERT_EQ(Rec()->Paints.size(), Painted + 1) << "the new picture is shown";
  EXPECT_TRUE(Rec()->Paints.back());
  Settle();
  EXPECT_EQ(Rec()->Paints.size(), Painted + 1);

  // Loaded already: no repaint is asked for by the seek itself; with a pause it goes on.
  Viewer->SetPositionAndPause(7000, false);
  EXPECT_EQ(Rec()->Positions, std::vector<int64_t>({5000, 7000}));
  EXPECT_FALSE(Viewer->NeedsLoadCheck);
  EXPECT_EQ(Rec()->Pauses, std::vector<bool>({false}));
  Viewer->SetPaused(true);
  Settle();
}

// One engine event and what the callbacks saw.
struct TShowViewerCalls {
  std::vector<TVykActionInfo> Actions;
  std::vector<TImage*> Images;
  void Action(const TVykActionInfo& A) { Actions.push_back(A); }
  void Image(TImage* I) { Images.push_back(I); }
};

TEST_F(ShowViewer, EngineEventsReachTheMainFormsCallbacks) {
  MakeViewer(320, 240, true, true);
  // Without callbacks the events are dropped.
  const int64_t Ints[2] = {vatNextSlide, 4};
  TRef<TVykEventData> Action = MakeRef<TVykEventData>(veAction, Ints, 1, new TStrValue(u"next"), true);
  Rec()->OnEvent(Action.Get());

  TShowViewerCalls Calls;
  Viewer->OnAction = MakeMethod<&TShowViewerCalls::Action>(&Calls);
  Viewer->OnImage = MakeMethod<&TShowViewerCalls::Image>(&Calls);
  Rec()->OnEvent(Action.Get());
  const int64_t GoTo[2] = {vatGotoSlide, 0};
  Rec()->OnEvent(MakeRef<TVykEventData>(veAction, GoTo, 1, nullptr, false).Get());
  ASSERT_EQ(Calls.Actions.size(), 2u);
  EXPECT_EQ(Calls.Actions[0].Type, vatNextSlide);
  EXPECT_EQ(Calls.Actions[0].Index, 4);
  EXPECT_EQ(Calls.Actions[0].Text, u"next");
  EXPECT_EQ(Calls.Actions[1].Type, vatGotoSlide);
  EXPECT_EQ(Calls.Actions[1].Index, 0);
  EXPECT_EQ(Calls.Actions[1].Text, u"");

  TRef<TDirectBitmap> Bitmap = NewArgbBitmap(4, 4);
  TRef<TImage> Picture = SysImageFromBitmap(Bitmap.Get(), false, u"frame");
  Rec()->OnEvent(MakeRef<TVykEventData>(veImage, nullptr, -1, ShareRef(Picture.Get()).Detach(), true).Get());
  ASSERT_EQ(Calls.Images.size(), 1u);
  EXPECT_EQ(Calls.Images[0], Picture.Get());

  // A window-size event ends the open in progress; other codes are ignored.
  Viewer->Opening = true;
  Rec()->OnEvent(MakeRef<TVykEventData>(99, Ints, 1, nullptr, false).Get());
  EXPECT_TRUE(Viewer->Opening);
  const int64_t Size[3] = {320, 240, swBorderless};
  const size_t Resized = Rec()->OverlaySizes.size();
  Rec()->OnEvent(MakeRef<TVykEventData>(veScreenMode, Size, 2, nullptr, false).Get());
  EXPECT_FALSE(Viewer->Opening);
  EXPECT_EQ(Rec()->OverlaySizes.size(), Resized + 1) << "the overlay takes the view size once the open is done";
  EXPECT_EQ(Calls.Actions.size(), 2u);
  EXPECT_EQ(Calls.Images.size(), 1u);
}

TEST_F(ShowViewer, FormIsShownAtTheFirstFrameAndPositionsAreKept) {
  MakeViewer(320, 240, false, true);
  EXPECT_FALSE(Services->GetVisible());
  Rec()->OnFirstFrame();
  EXPECT_TRUE(Services->GetVisible());
  Rec()->OnFirstFrame();
  EXPECT_TRUE(Services->GetVisible());

  TShowViewerReports Reports;
  Rec()->OnPosition(1500, 9000, false);
  EXPECT_EQ(Viewer->Position, 1500);
  EXPECT_EQ(Viewer->Duration, 9000);
  Viewer->OnPosition = MakeMethod<&TShowViewerReports::Position>(&Reports);
  Rec()->OnPosition(9000, 9000, true);
  EXPECT_EQ(Reports.Positions, std::vector<int64_t>({9000}));
  EXPECT_TRUE(Reports.Ended);
}

// Opens a show with the accessor Given while the process's default accessor is Default.
struct TShowViewerAccessorCase {
  const char* Name;
  bool GivenIsDefault;
};

TEST_F(ShowViewer, OpenShowGivesTheEngineAFreshOrClonedAccessorAndACopyOfTheProject) {
  auto* V = MakeViewer<THookedViewer>();
  TRef<TFileAccessor> SavedDefault = ShareRef(DefaultFileAccessor());
  // Put back also when an assertion below ends the case early: later cases read it.
  TScopeGuard RestoreDefault([&] { SetDefaultFileAccessor(SavedDefault); }, "ShowViewer default accessor");
  TRef<TFileAccessor> Default = MakeRef<TFileAccessor>(MakeRef<TRealFileSource>().Get());
  Default->BaseFolder = u"/shows/default/";
  SetDefaultFileAccessor(Default);
  TRef<TFileAccessor> Other = MakeRef<TFileAccessor>(MakeRef<TRealFileSource>().Get());
  Other->BaseFolder = u"/shows/other/";
  TRef<TIniFile> Project = ShowTreeOf(
      "[Main]\nopt_scr_full=0\nopt_scr_width=200\nopt_scr_height=150\n[Times]\nopt_slidescount=1\n");

  for (const TShowViewerAccessorCase& C : {TShowViewerAccessorCase{"default", true}, {"other", false}}) {
    SCOPED_TRACE(C.Name);
    TFileAccessor* Given = C.GivenIsDefault ? Default.Get() : Other.Get();
    V->OpenShow(Given, Project.Get(), 2500);
    ASSERT_EQ(Recorders.size(), 1u) << "one engine serves every open";
    TRecordingShowEngine* E = Rec();
    ASSERT_NE(E->Accessor, nullptr);
    EXPECT_NE(E->Accessor.Get(), Given) << "the engine gets its own accessor";
    EXPECT_EQ(E->Accessor->BaseFolder, Given->BaseFolder);
    if (C.GivenIsDefault)
      EXPECT_NE(E->Accessor->Source(), Given->Source()) << "a fresh default accessor has a source of its own";
    else
      EXPECT_EQ(E->Accessor->Source(), Given->Source()) << "a clone reads the same source";
    ASSERT_NE(E->Project, nullptr);
    EXPECT_NE(E->Project.Get(), Project.Get());
    EXPECT_EQ(V->HookProject, E->Project.Get()) << "the open hook gets the copy";
    EXPECT_EQ(E->Project->ReadInteger(u"Main", u"opt_scr_width", 0), 200);
    EXPECT_EQ(E->Project->ReadString(u"Main", u"hooked", u""), u"1");
    EXPECT_EQ(Project->ReadString(u"Main", u"hooked", u""), u"") << "the caller's project is untouched";
    EXPECT_TRUE(E->Flag);
    EXPECT_TRUE(E->HandOver);
    EXPECT_EQ(E->Time, 2500);
  }
  EXPECT_EQ(Rec()->Opens, 2);
  // The first open sized the form at once (its engine was new); a later one waits for the
  // engine's window-size event.
  EXPECT_TRUE(V->Opening);
}

TEST_F(ShowViewer, FirstOpenPlacesTheFormForTheShowsScreenMode) {
  MakeViewer(320, 240, true);
  TRef<TIniFile> Project = ShowTreeOf("[Main]\nopt_scr_full=0\nopt_scr_width=200\nopt_scr_height=150\n");
  TRef<TFileAccessor> Accessor = MakeRef<TFileAccessor>(MakeRef<TRealFileSource>().Get());
  Viewer->OpenShow(Accessor.Get(), Project.Get(), 0);
  EXPECT_FALSE(Viewer->Opening);
  const TRect Expected = PlacementRect(PlacementArea(), ScreenModeOfProject(Project.Get()), {0, 0});
  TRect Bounds;
  Services->GetBounds(Bounds);
  EXPECT_EQ(ShowViewerRectText(Bounds), ShowViewerRectText(Expected));
  EXPECT_EQ(Expected.Right - Expected.Left, 200);
  EXPECT_EQ(Expected.Bottom - Expected.Top, 150);
  // The engine's view follows the resized viewer.
  Settle();
  ASSERT_FALSE(Rec()->ViewRects.empty());
  EXPECT_EQ(ShowViewerRectText(Rec()->ViewRects.back()), "0,0,200,150");
}

TEST_F(ShowViewer, DisposingInsideATickPausesTheAnimatorBeforeTheEngineGoes) {
  MakeViewer(320, 240, true, true);
  TPlayAnimator* Animator = Viewer->Animator.Get();
  std::vector<bool> PausedWhenEngineWent;
  Rec()->OnDispose = [&] { PausedWhenEngineWent.push_back(Animator->Paused); };
  int32_t Ticks = 0;
  struct TFreeOnThirdTick {
    ShowViewer* Test;
    int32_t* Ticks;
    void Tick(double Time, bool Paused) {
      Test->Viewer->Tick(Time, Paused);
      if (++*Ticks == 3) Test->FreeViewer();
    }
  } Freer{this, &Ticks};
  Viewer->Animator->OnTick = MakeMethod<&TFreeOnThirdTick::Tick>(&Freer);
  Viewer->SetPaused(false);
  Pump();
  EXPECT_EQ(Ticks, 3) << "the loop ended with the turn that let the viewer go";
  EXPECT_EQ(Viewer, nullptr);
  EXPECT_EQ(PausedWhenEngineWent, std::vector<bool>({true}));
}

// The form goes while the play loop runs (the window closed from inside a tick): it takes the
// viewer with it, the loop ends with that turn, the engine goes after the animator paused, and
// the engine is left with no way back into the viewer.
TEST_F(ShowViewer, FormFreedInsideATickTakesTheViewerAndEndsTheLoop) {
  MakeViewer(320, 240, true, true);
  TPlayAnimator* Animator = Viewer->Animator.Get();
  TRecordingShowEngine* Engine = Rec();
  std::vector<bool> PausedWhenEngineWent;
  bool CallbacksCut = false;
  Engine->OnDispose = [&, Engine] {
    PausedWhenEngineWent.push_back(Animator->Paused);
    CallbacksCut = !(Engine->OnRepaint || Engine->OnFirstFrame || Engine->OnPosition || Engine->OnEvent);
  };
  struct TFreeFormOnThirdTick {
    ShowViewer* Test;
    int32_t Ticks = 0;
    void Tick(double Time, bool Paused) {
      Test->Viewer->Tick(Time, Paused);
      if (++Ticks == 3) {
        Test->Services->Form->Free();
        Test->Services = nullptr;
        Test->Viewer = nullptr;
      }
    }
  } Freer{this};
  Viewer->Animator->OnTick = MakeMethod<&TFreeFormOnThirdTick::Tick>(&Freer);
  Viewer->SetPaused(false);
  Pump();
  FreeDeferredHandlers();
  EXPECT_EQ(Freer.Ticks, 3) << "the loop ended with the turn that closed the form";
  EXPECT_EQ(PausedWhenEngineWent, std::vector<bool>({true}));
  EXPECT_TRUE(CallbacksCut) << "the engine had no way back into the viewer when it went";
}

// The viewer goes right after a resume, before the loop's event ran (the window closed at
// once): the animator lives until that event found it paused, and goes without complaint.
TEST_F(ShowViewer, FreedBeforeTheLoopsFirstTurnLetsTheAnimatorGoPaused) {
  MakeViewer(320, 240, true, true);
  Viewer->SetPaused(false);
  ASSERT_TRUE(Viewer->Animator->Running) << "the loop's event is posted";
  int32_t Ticks = 0;
  struct TCountTicks {
    int32_t* Ticks;
    void Tick(double, bool) { ++*Ticks; }
  } Counter{&Ticks};
  Viewer->Animator->OnTick = MakeMethod<&TCountTicks::Tick>(&Counter);
  FreeViewer();
  Pump();
  EXPECT_EQ(Ticks, 0) << "the loop does not run for a viewer that went";
  EXPECT_FALSE(Log->Has(u"TPlayAnimator")) << "the animator went paused and not running";
}

// What the main form's mouse, wheel and key callbacks saw.
struct TShowViewerInput {
  std::vector<std::vector<int32_t>> Mice;  // shift, x, y, button, action
  std::vector<std::vector<int32_t>> Wheels;  // x, y, steps, shift
  std::vector<uint16_t> Keys;
  bool EatKeys = false;
  void Mouse(uint8_t Shift, int32_t X, int32_t Y, int32_t Button, uint8_t Action) {
    Mice.push_back({Shift, X, Y, Button, Action});
  }
  void Wheel(int32_t X, int32_t Y, TWheelRecord& W, uint8_t Shift) { Wheels.push_back({X, Y, W.VerticalSteps, Shift}); }
  void Key(TKeyboardData* K) {
    Keys.push_back(K->Key);
    if (EatKeys) K->Key = 0;
  }
};

TEST_F(ShowViewer, RequestsAndQueriesGoToTheEngineOnlyWhenThereIsOne) {
  MakeViewer();
  // Without an engine nothing is asked and the answers are false.
  Viewer->ShowHelp();
  Viewer->CloseDialog();
  Viewer->RequestImage();
  Viewer->SetPaused(false);
  EXPECT_TRUE(Viewer->Paused);
  EXPECT_FALSE(Viewer->Animator->Running);
  EXPECT_FALSE(Viewer->MouseEvent(0, 1, 2, mbLeft, mkDown));
  EXPECT_FALSE(Viewer->IsHotObject() || Viewer->HasDialog() || Viewer->HasSlidesForTime());
  EXPECT_TRUE(Recorders.empty());

  Viewer->CreateEngine(nullptr);
  Viewer->ShowHelp();
  Viewer->CloseDialog();
  Viewer->RequestImage();
  EXPECT_EQ(Rec()->Requests, std::vector<int32_t>({vmShowHelp, vmCloseDialog, vmRenderImage}));
  Rec()->Hot = true;
  Rec()->Dialog = true;
  Rec()->SlidesForTime = true;
  EXPECT_TRUE(Viewer->IsHotObject() && Viewer->HasDialog() && Viewer->HasSlidesForTime());
  EXPECT_TRUE(Viewer->MouseEvent(ssCtrl, 10, 20, mbLeft, mkDown));
  TVykActionInfo Default;
  Default.Type = vatNextSlide;
  Rec()->Hot = false;
  EXPECT_FALSE(Viewer->MouseEventWithAction(0, 30, 40, mbRight, mkUp, Default));
  ASSERT_EQ(Rec()->Mice.size(), 2u);
  EXPECT_EQ(Rec()->Mice[0].Shift, ssCtrl);
  EXPECT_EQ(Rec()->Mice[0].X, 10);
  EXPECT_EQ(Rec()->Mice[0].Y, 20);
  EXPECT_EQ(Rec()->Mice[0].Button, mbLeft);
  EXPECT_EQ(Rec()->Mice[0].Action, mkDown);
  EXPECT_EQ(Rec()->Defaults[0].Type, vatNone) << "a plain mouse event carries no default action";
  EXPECT_EQ(Rec()->Mice[1].Button, mbRight);
  EXPECT_EQ(Rec()->Defaults[1].Type, vatNextSlide);
  // Pausing when paused asks nothing.
  Viewer->SetPaused(true);
  EXPECT_TRUE(Rec()->Pauses.empty());
}

TEST_F(ShowViewer, MouseWheelAndKeysReachTheMainForm) {
  MakeViewer(320, 240, true, true);
  TShowViewerInput In;
  // Without callbacks the input only takes the viewer's cursor.
  Viewer->Cursor = 7;
  TRef<TMouseData> M = MakeRef<TMouseData>();
  M->Kind = mkMove;
  M->Pos = {5, 6};
  Viewer->MouseInput(M.Get());
  EXPECT_EQ(M->Cursor, 7);

  Viewer->OnMouse = MakeMethod<&TShowViewerInput::Mouse>(&In);
  Viewer->OnWheel = MakeMethod<&TShowViewerInput::Wheel>(&In);
  Viewer->OnKey = MakeMethod<&TShowViewerInput::Key>(&In);
  M->Kind = mkDown;
  M->Button = mbLeft;
  M->Shift = ssShift;
  Viewer->MouseInput(M.Get());
  EXPECT_EQ(In.Mice, (std::vector<std::vector<int32_t>>{{ssShift, 5, 6, mbLeft, mkDown}}));
  TRef<TMouseData> W = MakeRef<TMouseData>();
  W->Kind = mkWheel;
  W->Pos = {8, 9};
  Viewer->MouseInput(W.Get());
  EXPECT_TRUE(In.Wheels.empty()) << "a wheel event without movement";
  W->WheelInfo.VerticalSteps = -2;
  W->Shift = ssCtrl;
  Viewer->MouseInput(W.Get());
  EXPECT_EQ(In.Wheels, (std::vector<std::vector<int32_t>>{{8, 9, -2, ssCtrl}}));
  EXPECT_EQ(In.Mice.size(), 1u) << "wheel events do not reach OnMouse";

  TRef<TKeyboardData> K = MakeRef<TKeyboardData>();
  K->Key = 39;
  K->Action = 1;
  Viewer->KeyInput(K.Get());
  EXPECT_EQ(K->Handled, 0) << "a key the main form left alone";
  In.EatKeys = true;
  Viewer->KeyInput(K.Get());
  EXPECT_EQ(K->Handled, 1) << "a key the main form cleared is handled";
  EXPECT_EQ(In.Keys, std::vector<uint16_t>({39, 39}));
}

// Runs the viewer's ticks for the animator and pauses the viewer once Done says so (or after
// 20 s, a failure).
struct TShowViewerTickDriver {
  TVykShowViewer* Viewer;
  TFakeClock* Clock;  // the fixture's tick count, moved on 16 ms a turn
  std::function<bool()> Done;
  int32_t Ticks = 0;
  // Wall time: the fixture's tick count is a fake clock.
  std::chrono::steady_clock::time_point Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool TimedOut = false;
  void Tick(double Time, bool Paused) {
    Clock->Advance(16);
    Viewer->Tick(Time, Paused);
    ++Ticks;
    TimedOut = std::chrono::steady_clock::now() > Deadline;
    if (TimedOut || Done()) Viewer->SetPaused(true);
  }
};

// Two slides of boxes, red then green, 600 ms each, played once.
const char* const ShowViewerTwoSlides =
    R"({"main": {"opt_scr_full": 0, "opt_scr_width": 320, "opt_scr_height": 180, "opt_repeat": "stop",)"
    R"( "opt_pausewheninactive": 0},)"
    R"( "slides": [{"duration": 600, "objects": [{"type": "Box", "keys": {"Size": "1920,1080",)"
    R"( "FitMode": "None", "Color1": "#FF0000"}}]},)"
    R"( {"duration": 600, "objects": [{"type": "Box", "keys": {"Size": "1920,1080", "FitMode": "None",)"
    R"( "Color1": "#00FF00"}}]}]})";

TEST_F(ShowViewer, RealEnginePlaysAShowThroughThePlayLoop) {
  SetShowEngineFactory({});
  const std::string Dir = ToolScriptOutput("make_testshow.py", {"--folder", "--json", ShowViewerTwoSlides});
  TRef<TIniFile> Project = MakeRef<TIniFile>();
  ASSERT_TRUE(Project->LoadFromFile(UTF8ToWide(Dir + "/show/Project.vyk")));
  MakeViewer(200, 100, true);
  TShowViewerReports Reports;
  Viewer->OnPosition = MakeMethod<&TShowViewerReports::Position>(&Reports);
  TRef<TFileAccessor> Accessor = MakeRef<TFileAccessor>(MakeRef<TRealFileSource>().Get());
  Accessor->BaseFolder = UTF8ToWide(Dir + "/show/");
  Viewer->OpenShow(Accessor.Get(), Project.Get(), 0);
  EXPECT_FALSE(Viewer->Opening) << "the show's window size was applied at once";
  ASSERT_NE(Viewer->Engine->Real(), nullptr);

  TShowViewerTickDriver Driver{Viewer, &Clock, [&] { return Reports.Ended; }};
  Viewer->Animator->OnTick = MakeMethod<&TShowViewerTickDriver::Tick>(&Driver);
  Viewer->SetPaused(false);
  EXPECT_TRUE(Viewer->Animator->Running);
  Pump();
  EXPECT_FALSE(Driver.TimedOut);
  EXPECT_FALSE(Viewer->Animator->Running) << "pausing from the tick ended the loop";
  EXPECT_GT(Driver.Ticks, 10);
  EXPECT_TRUE(Services->GetVisible()) << "the first frame showed the form";
  ASSERT_FALSE(Reports.Positions.empty());
  EXPECT_EQ(Reports.Positions.back(), 1200) << "played to the end of the second slide";
  EXPECT_EQ(Viewer->Position, 1200);
  EXPECT_EQ(Viewer->Duration, 1200);
  EXPECT_GT(Viewer->PaintCount, 2);
}

// The main form closes when the show reports its end: the real engine and its viewer go from
// inside the engine's own position event, dispatched inside the play loop.
TEST_F(ShowViewer, RealEngineGoesWithTheFormClosedAtTheShowsEnd) {
  SetShowEngineFactory({});
  const std::string Dir = ToolScriptOutput("make_testshow.py", {"--folder", "--json", ShowViewerTwoSlides});
  TRef<TIniFile> Project = MakeRef<TIniFile>();
  ASSERT_TRUE(Project->LoadFromFile(UTF8ToWide(Dir + "/show/Project.vyk")));
  MakeViewer(200, 100, true);
  struct TCloseAtEnd {
    ShowViewer* Test;
    int64_t Last = -1;
    void Position(int64_t P, int32_t, bool Ended) {
      Last = P;
      if (!Ended || !Test->Services) return;
      Test->Services->Form->Free();
      Test->Services = nullptr;
      Test->Viewer = nullptr;
    }
  } Closer{this};
  Viewer->OnPosition = MakeMethod<&TCloseAtEnd::Position>(&Closer);
  TRef<TFileAccessor> Accessor = MakeRef<TFileAccessor>(MakeRef<TRealFileSource>().Get());
  Accessor->BaseFolder = UTF8ToWide(Dir + "/show/");
  Viewer->OpenShow(Accessor.Get(), Project.Get(), 0);
  TShowViewerTickDriver Driver{Viewer, &Clock, [&] { return false; }};
  Viewer->Animator->OnTick = MakeMethod<&TShowViewerTickDriver::Tick>(&Driver);
  Viewer->SetPaused(false);
  Pump();
  FreeDeferredHandlers();
  EXPECT_FALSE(Driver.TimedOut);
  EXPECT_EQ(Viewer, nullptr) << "the form went at the end of the show";
  EXPECT_EQ(Closer.Last, 1200);
}

// The viewer's form going with the real engine: the application ends with its last form, a show
// opened again on a fresh form loads as the first did, and a form freed inside a tick or before
// the loop's event ran goes cleanly.
class ViewerReopen : public ShowViewer {
 public:
  void SetUp() override {
    ShowViewer::SetUp();
    SetShowEngineFactory({});
  }

  // A shown GL form with a viewer filling it and the show open in it; waits (10 s of wall time
  // at most, the fixture's clock moving 16 ms a turn) until the engine has the slides of its
  // time. False when they never came.
  bool OpenAndWait(const std::string& Dir) {
    TRef<TIniFile> Project = MakeRef<TIniFile>();
    EXPECT_TRUE(Project->LoadFromFile(UTF8ToWide(Dir + "/show/Project.vyk")));
    Services = NewServices(1);
    Services->SetBounds({0, 0, 200, 100});
    Services->SetOption(foVisible, true);
    Pump();
    Viewer = TFormComponent::Create<TVykShowViewer>(Services->RootControl, true, false, false, TAnimatorClock{});
    TRef<TFileAccessor> Accessor = MakeRef<TFileAccessor>(MakeRef<TRealFileSource>().Get());
    Accessor->BaseFolder = UTF8ToWide(Dir + "/show/");
    Viewer->OpenShow(Accessor.Get(), Project.Get(), 0);
    TVykEngine* Engine = Viewer->Engine ? Viewer->Engine->Real() : nullptr;
    EXPECT_NE(Engine, nullptr);
    if (!Engine) return false;
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto Ready = [Engine] { return Engine->AreSlidesReady() && Engine->HasSlidesForTime(); };
    while (!Ready() && std::chrono::steady_clock::now() < Deadline) {
      Clock.Advance(16);
      Pump();
      Viewer->Invalidate();
      Services->Refresh();
      SleepMs(2);
    }
    return Ready();
  }
  // The form goes, and the viewer and its engine with it.
  void CloseForm() {
    Services->Form->Free();
    Services = nullptr;
    Viewer = nullptr;
    FreeDeferredHandlers();
    App->ProcessAll();
  }

};

// The application ends with its last form, as the program does when its window closes; a form
// that stays (the program's main form) keeps it running, and a show opened again on a fresh form
// loads as the first did. Without it the second engine's loader could deliver nothing: the
// application's queue refuses posts once it is terminated.
TEST_F(ViewerReopen, AShowOpenedAgainOnAFreshFormGetsItsSlides) {
  const std::string Dir = ToolScriptOutput("make_testshow.py", {"--folder", "--json", ShowViewerTwoSlides});
  TDrawFormServices* Keeper = Shown(1, {0, 0, 50, 50});
  for (int Round = 0; Round < 3; ++Round) {
    ASSERT_TRUE(OpenAndWait(Dir)) << "round " << Round << ": the engine got no slides for its start";
    CloseForm();
    ASSERT_FALSE(App->Terminated()) << "round " << Round << ": the staying form keeps the application";
  }
  // The last form going ends the application: a show opened then gets nothing delivered.
  Keeper->Form->Free();
  Pump();
  EXPECT_TRUE(App->Terminated());
}

// Frees the viewer's form from inside the tick of turn FreeAt.
struct TViewerReopenFreer {
  TVykShowViewer* Viewer;
  TDrawFormServices* Services;
  TFakeClock* Clock;
  int32_t FreeAt;
  int32_t Ticks = 0;
  void Tick(double Time, bool Paused) {
    Clock->Advance(16);
    ++Ticks;
    Viewer->Tick(Time, Paused);
    if (Ticks == FreeAt) Services->Form->Free();
  }
};

TEST_F(ViewerReopen, AFormFreedInsideATickEndsTheLoopAfterThatTurn) {
  const std::string Dir = ToolScriptOutput("make_testshow.py", {"--folder", "--json", ShowViewerTwoSlides});
  Shown(1, {0, 0, 50, 50});
  ASSERT_TRUE(OpenAndWait(Dir));
  TRef<TPlayAnimator> Animator = Viewer->Animator;
  TViewerReopenFreer Freer{Viewer, Services, &Clock, 3};
  Animator->OnTick = MakeMethod<&TViewerReopenFreer::Tick>(&Freer);
  Viewer->SetPaused(false);
  Pump();
  EXPECT_EQ(Freer.Ticks, 3);
  EXPECT_TRUE(Animator->Stopped) << "the services' going reached the animator";
  EXPECT_EQ(Animator->FormServices, nullptr);
  EXPECT_TRUE(Animator->Paused);
  EXPECT_FALSE(Animator->Running);
  EXPECT_FALSE(App->Terminated());
  Services = nullptr;
  Viewer = nullptr;
}

// Playback asked for, and the form closed before the application ran the loop's event: the
// viewer and its animator go without a teardown failure, and the event runs no turn later.
TEST_F(ViewerReopen, AFormFreedBeforeTheLoopsEventRanGoesCleanly) {
  const std::string Dir = ToolScriptOutput("make_testshow.py", {"--folder", "--json", ShowViewerTwoSlides});
  Shown(1, {0, 0, 50, 50});
  ASSERT_TRUE(OpenAndWait(Dir));
  int32_t Ticks = 0;
  struct TCountTicks {
    int32_t* N;
    void Tick(double, bool) { ++*N; }
  } Counter{&Ticks};
  Viewer->Animator->OnTick = MakeMethod<&TCountTicks::Tick>(&Counter);
  Viewer->SetPaused(false);
  ASSERT_TRUE(Viewer->Animator->Running) << "the loop's event waits in the queue";
  EXPECT_NO_THROW(Services->Form->Free());
  Services = nullptr;
  Viewer = nullptr;
  Pump();
  EXPECT_FALSE(Log->Has(u"disposed while its loop runs"));
  EXPECT_EQ(Ticks, 0);
}

}  // namespace showviewer_test
