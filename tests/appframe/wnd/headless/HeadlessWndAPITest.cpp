/*
 * Exercises a window backend that needs no display, then the choice of backend that
 * InitializePlatform makes. Messages posted or simulated wait in one queue until PeekMessage or
 * GetMessage takes them, and DispatchMessage hands them to the window's procedure; DestroyWindow
 * instead calls that procedure directly with wmDestroy. The window tests each own a backend. The
 * platform tests share the single installed one, so each has to finalize what it initialized
 * before the next can start.
 */
#include "appframe/wnd/headless/HeadlessWndAPI.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "appframe/wnd/Platform.h"
#include "appframe/wnd/PlatformError.h"
#include "foundation/Ref.h"
#include "support/LinesLog.h"
#include "support/ScopedEnv.h"

namespace {

// Records the messages its window receives.
struct TRecorder {
  std::vector<uint32_t> Msgs;
  intptr_t Proc(TWindowHandle, uint32_t Msg, intptr_t WParam, intptr_t) {
    Msgs.push_back(Msg);
    // Doubling WParam gives a result that can only come from this procedure, which lets a test
    // check that DispatchMessage passes the return value on.
    return WParam * 2;
  }
  TWndProc Method() { return MakeMethod<&TRecorder::Proc>(this); }
};

class Headless : public testing::Test {
 protected:
  TRef<THeadlessWndAPI> Api = MakeRef<THeadlessWndAPI>();
  TRecorder Rec;
  TWindowHandle NewWindow(int32_t X = 10, int32_t Y = 20, int32_t W = 300, int32_t H = 200) {
    TCreateWindowParams P;
    P.WindowName = u"Show";
    P.X = X;
    P.Y = Y;
    P.Width = W;
    P.Height = H;
    return Api->CreateWindow(P, Rec.Method());
  }
};

}  // namespace

TEST(ShowStates, IndexesMapToTheShowCommands) {
  // The index is not the command's number: index 1 gives 3 and index 7 gives 2. Two indexes, 1 and
  // 6, share scMaximize, so a command cannot be turned back into one index.
  const int32_t Expected[ShowStateCount] = {scHide,          scMaximize,        scMinimize, scRestore,
                                            scShow,          scShowDefault,     scMaximize, scShowMinimized,
                                            scShowMinNoActive, scShowNA, scShowNoActivate, scShowNormal};
  for (int32_t I = 0; I < ShowStateCount; ++I) EXPECT_EQ(ShowCommandOfState(I), Expected[I]) << "index " << I;
  // The commands keep the system's numbers.
  EXPECT_EQ(ShowCommandOfState(0), 0);
  EXPECT_EQ(ShowCommandOfState(1), 3);
  EXPECT_EQ(ShowCommandOfState(7), 2);
  EXPECT_EQ(ShowCommandOfState(11), 1);
  // The valid indexes are 0 to 11, and the values just outside either end give -1, which is no
  // command.
  EXPECT_EQ(ShowCommandOfState(-1), -1);
  EXPECT_EQ(ShowCommandOfState(12), -1);
}

TEST_F(Headless, ShowStatesChangeVisibilityAndPlacement) {
  // The steps run in order on one window, and each starts from what the last one left. Step two
  // shows the window with index 4, which names no placement, so it is still maximized from step
  // one. With Show false only the placement changes and the visibility stays as it was.
  const struct {
    int32_t Index;
    bool Show;
    bool Visible;
    TWindowState State;
  } Steps[] = {
      {1, false, false, TWindowState::Maximized},  // placement only: stays hidden
      {4, true, true, TWindowState::Maximized},    // show keeps the placement
      {2, true, true, TWindowState::Minimized},
      {3, true, true, TWindowState::Normal},
      {0, true, false, TWindowState::Normal},
      {7, false, false, TWindowState::Minimized},
      {11, true, true, TWindowState::Normal},
      {0, false, true, TWindowState::Normal},  // hiding by placement alone does nothing
  };
  const TWindowHandle W = NewWindow();
  EXPECT_FALSE(Api->IsWindowVisible(W));
  for (const auto& S : Steps) {
    EXPECT_TRUE(Api->ShowWindowState(W, S.Index, S.Show));
    EXPECT_EQ(Api->IsWindowVisible(W), S.Visible) << "index " << S.Index << " show " << S.Show;
    EXPECT_EQ(Api->GetWindowState(W), S.State) << "index " << S.Index << " show " << S.Show;
  }
  // An index past the table and an unknown window both fail.
  EXPECT_FALSE(Api->ShowWindowState(W, 12, true));
  EXPECT_FALSE(Api->ShowWindowState(W + 1, 4, true));
}

TEST_F(Headless, WindowsKeepTheirTextAndBounds) {
  const TWindowHandle W = NewWindow(10, 20, 300, 200);
  EXPECT_EQ(Api->GetWindowText(W), u"Show");
  EXPECT_TRUE(Api->SetWindowText(W, u"Ström"));
  EXPECT_EQ(Api->GetWindowText(W), u"Ström");
  const TRect R = Api->GetWindowBounds(W);
  EXPECT_EQ(R.Left, 10);
  EXPECT_EQ(R.Top, 20);
  EXPECT_EQ(R.Right, 310);
  EXPECT_EQ(R.Bottom, 220);
  // Index 2 minimizes.
  Api->ShowWindowState(W, 2, true);  // a minimized window gives the rectangle it returns to
  EXPECT_EQ(Api->GetWindowBounds(W).Right, 310);
  EXPECT_FALSE(Api->SetWindowText(W + 1, u"x"));
}

TEST_F(Headless, DestroyingAWindowTellsItAndDropsItsMessages) {
  const TWindowHandle W = NewWindow(), Other = NewWindow();
  EXPECT_TRUE(Api->PostMessage(W, wmUser + 1, 0, 0));
  EXPECT_TRUE(Api->PostMessage(Other, wmUser + 2, 0, 0));
  EXPECT_TRUE(Api->DestroyWindow(W));
  // Both windows share this recorder, so the single entry shows that W got wmDestroy during the
  // call and that its queued wmUser + 1 was never delivered.
  EXPECT_EQ(Rec.Msgs, (std::vector<uint32_t>{wmDestroy}));
  EXPECT_FALSE(Api->IsWindow(W));
  EXPECT_FALSE(Api->DestroyWindow(W));
  EXPECT_FALSE(Api->PostMessage(W, wmUser, 0, 0));
  EXPECT_FALSE(Api->PostMessage(0, wmUser, 0, 0));
  // What is left is the message for Other; destroying one window must not clear the messages of
  // another.
  EXPECT_EQ(Api->QueuedCount(), 1);
  // Handles count upwards: W's is free by now, yet the new window gets the one after Other. A
  // stale handle therefore never comes to name a different window.
  EXPECT_EQ(NewWindow(), Other + 1);  // handles are not reused
}

namespace {
// A backend whose window system refuses every new window.
class TRefusingWndAPI : public THeadlessWndAPI {
 protected:
  // CreateWindow reaches this hook on its way, so throwing here stands for a failure in the middle
  // of creation.
  void NativeCreate(TWindowHandle, TWindowRec&) override { throw EPlatformError(u"no more windows"); }
};
}  // namespace

TEST(HeadlessRefused, AWindowTheSystemRefusesLeavesNothingBehind) {
  auto Api = MakeRef<TRefusingWndAPI>();
  TRecorder Rec;
  EXPECT_THROW(Api->CreateWindow(TCreateWindowParams{}, Rec.Method()), EPlatformError);
  EXPECT_FALSE(Api->IsWindow(1));
  EXPECT_FALSE(Api->PostMessage(1, wmUser, 0, 0));
  EXPECT_FALSE(Api->DestroyWindow(1));
  EXPECT_EQ(Api->QueuedCount(), 0);
  // The procedure hears nothing, not even wmDestroy, since the window never came to exist.
  EXPECT_TRUE(Rec.Msgs.empty());
}

TEST_F(Headless, AWindowWhoseDestroyMessageRaisesGoesAllTheSame) {
  struct TRaising {
    intptr_t Proc(TWindowHandle, uint32_t Msg, intptr_t, intptr_t) {
      if (Msg == wmDestroy) throw EPlatformError(u"wmDestroy broke");
      return 0;
    }
  } Raising;
  const TWindowHandle W = Api->CreateWindow(TCreateWindowParams{}, MakeMethod<&TRaising::Proc>(&Raising));
  // The capture and a queued message are set up first, so the destruction has something to clean
  // up when the handler throws.
  Api->SetCaptureWindow(W);
  EXPECT_TRUE(Api->PostMessage(W, wmUser, 0, 0));
  // The caller still gets the exception, but the cleanup has to be complete by then: handle,
  // message and capture are all gone, and a second destroy finds no window.
  EXPECT_THROW(Api->DestroyWindow(W), EPlatformError);
  EXPECT_FALSE(Api->IsWindow(W));
  EXPECT_EQ(Api->QueuedCount(), 0) << "its queued message went with it";
  EXPECT_EQ(Api->GetCapture(), 0u);
  EXPECT_FALSE(Api->DestroyWindow(W));
}

TEST_F(Headless, ClosingByDefaultDestroysTheWindow) {
  const TWindowHandle W = NewWindow();
  EXPECT_EQ(Api->DefWindowProc(W, wmUser, 0, 0), 0);
  EXPECT_TRUE(Api->IsWindow(W));
  // The default answer to wmClose is to destroy the window, while another message such as wmUser
  // gives 0 and changes nothing.
  Api->DefWindowProc(W, wmClose, 0, 0);
  EXPECT_FALSE(Api->IsWindow(W));
}

TEST_F(Headless, PeekTakesTheFirstMessageOfARange) {
  const TWindowHandle W = NewWindow();
  // Mouse and user messages alternate, so a peek with a range has to pass over some that do not
  // match.
  for (uint32_t M : {uint32_t(wmUser), wmMouseFirst + 1u, wmUser + 1u, wmMouseFirst + 2u}) Api->PostMessage(W, M, 0, 0);
  TWndMsg M;
  EXPECT_TRUE(Api->PeekMessage(M, wmMouseFirst, wmMouseLast, false));
  EXPECT_EQ(M.Msg, wmMouseFirst + 1);
  // The peek above did not remove its message, so all four are still queued.
  EXPECT_EQ(Api->QueuedCount(), 4);
  EXPECT_TRUE(Api->PeekMessage(M, wmMouseFirst, wmMouseLast, true));
  // The two removing peeks take the mouse messages in the order they were posted; the user
  // messages around them keep their places.
  EXPECT_TRUE(Api->PeekMessage(M, wmMouseFirst, wmMouseLast, true));
  EXPECT_EQ(M.Msg, wmMouseFirst + 2);
  EXPECT_FALSE(Api->PeekMessage(M, wmMouseFirst, wmMouseLast, true));
  // A range of 0 to 0 means no filter, so the oldest message left comes out, the first one posted.
  EXPECT_TRUE(Api->PeekMessage(M, 0, 0, true));
  EXPECT_EQ(M.Msg, wmUser);
  EXPECT_EQ(Api->DispatchMessage(M), 0);
  // Dispatching works on the caller's copy, so the same message can be changed and sent again: 21
  // comes back as 42, and the recorder holds wmUser twice.
  M.WParam = 21;
  EXPECT_EQ(Api->DispatchMessage(M), 42);
  EXPECT_EQ(Rec.Msgs, (std::vector<uint32_t>{wmUser, wmUser}));
}

TEST_F(Headless, PostsFromAnotherThreadWakeAWaitingGetMessage) {
  const TWindowHandle W = NewWindow();
  std::thread Worker([&] {
    // The pause lets the main thread reach its wait in GetMessage first. Should it be slower, the
    // message is already queued and the checks hold just the same.
    SleepMs(30);
    Api->PostMessage(W, wmUser + 5, 7, 8);
    Api->PostQuitMessage(3);
  });
  TWndMsg M;
  EXPECT_TRUE(Api->GetMessage(M));
  EXPECT_EQ(M.Window, W);
  EXPECT_EQ(M.Msg, wmUser + 5u);
  EXPECT_EQ(M.WParam, 7);
  EXPECT_EQ(M.LParam, 8);
  // GetMessage returns false for the quit message, which is how a message loop ends, but still
  // fills M in: WParam carries the exit code 3.
  EXPECT_FALSE(Api->GetMessage(M));
  EXPECT_EQ(M.Msg, wmQuit);
  EXPECT_EQ(M.WParam, 3);
  Worker.join();
}

TEST_F(Headless, ClipboardChangesReachTheListeners) {
  const TWindowHandle A = NewWindow(), B = NewWindow();
  EXPECT_TRUE(Api->AddClipboardListener(A));
  // B is the newest window, so B + 1 names none.
  EXPECT_FALSE(Api->AddClipboardListener(B + 1));
  Api->SimulateClipboardUpdate();
  TWndMsg M;
  ASSERT_TRUE(Api->PeekMessage(M, 0, 0, true));
  EXPECT_EQ(M.Window, A);
  EXPECT_EQ(M.Msg, wmClipboardUpdate);
  // B never asked to listen, so A's message was the only one.
  EXPECT_FALSE(Api->PeekMessage(M, 0, 0, true));
  EXPECT_TRUE(Api->RemoveClipboardListener(A));
  EXPECT_FALSE(Api->RemoveClipboardListener(A));
  Api->SimulateClipboardUpdate();
  EXPECT_EQ(Api->QueuedCount(), 0);
}

// A change of the displays reaches every window but a message-only one, once however many
// reports come before it is taken; a window that took it hears of the next one.
TEST_F(Headless, ADisplayChangeReachesEveryWindowOnceUntilItIsTaken) {
  const TWindowHandle A = NewWindow(), B = NewWindow();
  TCreateWindowParams P;
  // A message-only window is left out of display reports, so its handle must not turn up in Told.
  P.Style = wsMessageOnly;
  Api->CreateWindow(P, Rec.Method());
  // Three changes in a row leave one waiting report for each window, not three.
  for (int I = 0; I < 3; ++I) Api->SimulateDisplayChange();
  TWndMsg M;
  std::vector<TWindowHandle> Told;
  // The loop looks without removing and stops when the head of the queue is not A's, which leaves
  // B's report waiting for the second half.
  while (Api->PeekMessage(M, 0, 0, false) && M.Window == A) {
    ASSERT_TRUE(Api->PeekMessage(M, 0, 0, true));
    Told.push_back(M.Window);
  }
  EXPECT_EQ(Told, std::vector<TWindowHandle>{A});
  Api->SimulateDisplayChange();  // A took its report; B's still waits
  while (Api->PeekMessage(M, 0, 0, true)) {
    EXPECT_EQ(M.Msg, wmDisplayChange);
    Told.push_back(M.Window);
  }
  // B's first report kept its place ahead of A's new one, and the last change added no second
  // report for B.
  EXPECT_EQ(Told, (std::vector<TWindowHandle>{A, B, A}));
}

TEST_F(Headless, AMessageBoxIsALogLine) {
  TLinesLog* Log = InstallLinesLog();
  // Nobody can answer without a display, so the call returns idOk at once instead of waiting.
  EXPECT_EQ(Api->MessageBox(0, u"Slide 3 is missing", u"Quorvane Player", mbIconError), idOk);
  EXPECT_TRUE(Log->Has(u"Message box \"Quorvane Player\": Slide 3 is missing"));
}

TEST_F(Headless, TheCaptureEndsWithItsWindow) {
  const TWindowHandle W = NewWindow();
  EXPECT_EQ(Api->GetCapture(), 0u);
  Api->SetCaptureWindow(W);
  EXPECT_EQ(Api->GetCapture(), W);
  Api->DestroyWindow(W);
  EXPECT_EQ(Api->GetCapture(), 0u);
}

TEST(Platform, InitializeInstallsTheKindAskedFor) {
  // The checks below mean something only if no earlier test left a backend installed.
  ASSERT_EQ(WndAPI(), nullptr);
  EXPECT_EQ(InitializePlatform(TPlatformKind::Headless), TPlatformKind::Headless);
  EXPECT_NE(HeadlessWndAPI(), nullptr);
  // Installed already: the call changes nothing.
  EXPECT_EQ(InitializePlatform(TPlatformKind::Sdl), TPlatformKind::Headless);
  FinalizePlatform();
  EXPECT_EQ(WndAPI(), nullptr);
  EXPECT_EQ(CurrentPlatformKind(), TPlatformKind::Auto);
}

TEST(Platform, AutoFallsBackToHeadlessWithoutADisplay) {
  TLinesLog* Log = InstallLinesLog();
  // A driver name that SDL does not know makes it fail on any machine, whether or not it has a
  // display.
  TScopedEnv NoDriver("SDL_VIDEODRIVER", "no-such-driver");
  EXPECT_EQ(InitializePlatform(TPlatformKind::Auto), TPlatformKind::Headless);
  EXPECT_TRUE(Log->Has(u"running without a display"));
  FinalizePlatform();
  // The same failure is an exception when Sdl is asked for by name; only Auto may fall back.
  EXPECT_THROW(InitializePlatform(TPlatformKind::Sdl), EPlatformError);
}

// Asked for no driver and finding no display, SDL falls back to a driver of its own that shows
// nothing: that is no display too. Asked for by name, such a driver is what the caller wants.
TEST(Platform, AutoTakesNoDriverThatShowsNothingUnasked) {
  TLinesLog* Log = InstallLinesLog();
  {
    // A null value leaves the variable unset, so SDL is given neither a display nor a driver name.
    TScopedEnv NoX("DISPLAY", nullptr), NoWayland("WAYLAND_DISPLAY", nullptr), NoDriver("SDL_VIDEODRIVER", nullptr);
    // The outcome depends on the machine, so both branches are valid. If SDL did start, its driver
    // must be one that shows something.
    if (InitializePlatform(TPlatformKind::Auto) == TPlatformKind::Sdl) {
      // A console display (kmsdrm) answered: a driver that shows something.
      const std::string Driver = WndAPI()->VideoDriverName();
      EXPECT_TRUE(Driver != "offscreen" && Driver != "dummy" && Driver != "evdev") << Driver;
    } else {
      EXPECT_TRUE(Log->Has(u"running without a display"));
    }
    FinalizePlatform();
  }
  TScopedEnv Offscreen("SDL_VIDEODRIVER", "offscreen");
  // Naming the driver in the environment counts as asking for it, so Auto accepts here what it
  // turns down above.
  EXPECT_EQ(InitializePlatform(TPlatformKind::Auto), TPlatformKind::Sdl);
  EXPECT_EQ(WndAPI()->VideoDriverName(), "offscreen");
  FinalizePlatform();
}

TEST(Platform, SdlOffscreenWindows) {
  ASSERT_EQ(InitializePlatform(TPlatformKind::Sdl), TPlatformKind::Sdl);
  TRecorder Rec;
  TCreateWindowParams P;
  P.WindowName = u"Show";
  P.Width = 320;
  P.Height = 240;
  const TWindowHandle W = WndAPI()->CreateWindow(P, Rec.Method());
  // Index 11 is scShowNormal, which makes the window visible in its normal placement.
  EXPECT_TRUE(WndAPI()->ShowWindowState(W, 11, true));
  EXPECT_TRUE(WndAPI()->IsWindowVisible(W));
  const TRect R = WndAPI()->GetWindowBounds(W);
  EXPECT_EQ(R.Right - R.Left, 320);
  EXPECT_EQ(R.Bottom - R.Top, 240);
  EXPECT_TRUE(WndAPI()->SetWindowText(W, u"Ström"));
  EXPECT_EQ(WndAPI()->GetWindowText(W), u"Ström");
  // The negative WParam checks that the sign survives the way through the queue.
  EXPECT_TRUE(WndAPI()->PostMessage(W, wmUser + 9, -5, 6));
  TWndMsg M;
  ASSERT_TRUE(WndAPI()->GetMessage(M));
  EXPECT_EQ(M.Window, W);
  EXPECT_EQ(M.Msg, wmUser + 9u);
  EXPECT_EQ(M.WParam, -5);
  EXPECT_EQ(M.LParam, 6);
  WndAPI()->DispatchMessage(M);
  EXPECT_TRUE(WndAPI()->DestroyWindow(W));
  // The order matches the headless backend: the posted message arrives when it is dispatched, and
  // wmDestroy comes from DestroyWindow itself with no further dispatch.
  EXPECT_EQ(Rec.Msgs, (std::vector<uint32_t>{wmUser + 9u, wmDestroy}));
  FinalizePlatform();
}
