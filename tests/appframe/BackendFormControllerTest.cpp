// The form controller over the headless backend: the window made on demand, setters carried
// out and read back, styles, full screen, close actions, the modal loop, and the window
// procedure turning window and input events into form updates and input events.
#include "appframe/BackendFormController.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

#include "AppFixture.h"
#include "appframe/FormStyles.h"
#include "appframe/ModalLoop.h"
#include "appframe/MouseCursor.h"
#include "appframe/PlatformMouseCursor.h"
#include "appframe/ProgramIcon.h"
#include "appframe/Screen.h"
#include "appframe/wnd/VirtualKeys.h"
#include "appframe/wnd/headless/HeadlessWndAPI.h"
#include "foundation/ResourceStream.h"
#include "imaging/IconFixtures.h"
#include "imaging/Imaging.h"
#include "support/LinesLog.h"

namespace {
namespace backendformtest {

bool FormSameRect(const TRect& A, const TRect& B) {
  return A.Left == B.Left && A.Top == B.Top && A.Right == B.Right && A.Bottom == B.Bottom;
}

// Records the events of a form; OnEvent runs for each.
class TFormLog : public TEventHandler {
 public:
  std::vector<int32_t> Codes;
  std::vector<int32_t> MouseActions;
  std::function<void(int32_t Code, void* Data)> OnEvent;
  void HandleEvent(TRefObject*, int32_t Code, void* Data) override {
    Codes.push_back(Code);
    if (Code == feMouse) MouseActions.push_back(static_cast<TFormMouseData*>(Data)->Action);
    if (OnEvent) OnEvent(Code, Data);
  }
  void Listen(TXqForm* Form) {
    for (int32_t C = 0; C <= 23; ++C) Form->Events()->AddHandler(C, this);
  }
  int32_t Count(int32_t Code) const {
    int32_t N = 0;
    for (int32_t C : Codes) N += C == Code;
    return N;
  }
};

// A client over a string that records its events.
class TLineClient : public TTextInputClient {
 public:
  std::u16string Text;
  std::vector<uint8_t> Events;
  bool ReplaceText(const std::u16string& T, int32_t Start, int32_t Length) override {
    Text.replace(static_cast<size_t>(Start), static_cast<size_t>(Length), T);
    return true;
  }
  void GetText(std::u16string& T, int32_t Start, int32_t Length) override {
    T = Text.substr(static_cast<size_t>(Start), static_cast<size_t>(Length));
  }
  int32_t GetTextLength() override { return static_cast<int32_t>(Text.size()); }
  bool OnEvent(TTextInputClient* Client, uint8_t Event, intptr_t) {
    Events.push_back(Event);
    if (Event == tceKeyOffered) Client->KeyTaken = true;
    return false;
  }
};

class BackendFormTest : public TAppTest {
 protected:
  void SetUp() override {
    TAppTest::SetUp();
    Api = HeadlessWndAPI();
    Api->SetDisplays({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}});
    Api->SetFrameMetrics({4, 4, 23});
    Api->SetBorders({4, 27, 4, 4});
    GetScreen()->UpdateMonitors();
    ResetWheelAccumulator();
    ClearFormControllerFactory();
    InitializeForms();
    Form = TXqForm::Create();
    Log1 = new TFormLog();
    Log1->Listen(Form);
  }
  void TearDown() override {
    Log1->OnEvent = nullptr;
    while (FirstForm()) FirstForm()->Free();
    Log1->Free();
    FinalizeForms();
    ClearDefaultFormColor();
    Api->SetDisplays({});
    GetScreen()->UpdateMonitors();
    TAppTest::TearDown();
  }
  TBackendFormController* Ctl(TXqForm* F) { return static_cast<TBackendFormController*>(F->Controller()); }
  void Pump() { App->ProcessMessages(); }
  TWindowHandle ShowForm(TXqForm* F) {
    F->SetVisible(true);
    Pump();
    return Ctl(F)->ExistingHandle();
  }
  THeadlessWndAPI* Api = nullptr;
  TXqForm* Form = nullptr;
  TFormLog* Log1 = nullptr;
};

}  // namespace backendformtest
}  // namespace

using namespace backendformtest;

TEST_F(BackendFormTest, DefaultBoundsAndColour) {
  EXPECT_TRUE(FormSameRect(Form->BoundsRect(), {241, 123, 241 + 1437, 123 + 794}));
  EXPECT_EQ(Form->Color(), 0xFFF0F0F0u);
  EXPECT_EQ(Ctl(Form)->ExistingHandle(), 0u);  // no window until one is needed
  EXPECT_EQ(FindFormByHandle(Form->Controller()->Handle()), Form);
}

TEST_F(BackendFormTest, SettersOnAWindowStoreWhatTheWindowReports) {
  const TWindowHandle W = ShowForm(Form);
  ASSERT_NE(W, 0u);
  EXPECT_TRUE(Form->Visible());
  EXPECT_TRUE(Form->Active());
  Log1->Codes.clear();
  Form->SetCaption(u"Title");
  EXPECT_EQ(Form->Caption(), u"Title");
  EXPECT_EQ(Api->GetWindowText(W), u"Title");
  EXPECT_EQ(Log1->Codes, std::vector<int32_t>{feCaption});
  Form->SetBoundsRect({10, 20, 410, 320});
  EXPECT_TRUE(FormSameRect(Form->BoundsRect(), {10, 20, 410, 320}));
  EXPECT_TRUE(FormSameRect(Api->GetWindowBounds(W), {10, 20, 410, 320}));
  EXPECT_TRUE(FormSameRect(Form->GetClientRect(), {0, 0, 392, 269}));
  EXPECT_EQ(Form->Controller()->ClientOrigin().Y, 27);
  Pump();  // the backend's own events repeat what is stored: nothing changes
  Log1->Codes.clear();
  Pump();
  Form->SetVisible(false);
  EXPECT_FALSE(Form->Visible());
  EXPECT_EQ(Log1->Codes.front(), feVisible);
  EXPECT_FALSE(Form->Controller()->SetVisible(false));
  Form->Controller()->SetZOrder(3);
  EXPECT_EQ(Form->ZOrder(), 1);  // read back as always-on-top
  EXPECT_TRUE(Api->WindowStyle(W) & wsTopmost);
}

TEST_F(BackendFormTest, StyleTableAndRestyling) {
  const uint32_t Expected[7] = {wsBorderless, wsResizable, wsResizable | wsUtility, wsUtility, wsBorderless, 0, 0};
  for (uint8_t S = 0; S < 7; ++S) EXPECT_EQ(FormStyles(S, 0, false, false), Expected[S]) << int(S);
  EXPECT_EQ(FormStyles(1, 1, true, true), wsResizable | wsTopmost | wsSkipTaskbar | wsPopupMenu);
  // An owned window is a box of its owner, a pop-up excepted.
  EXPECT_EQ(FormStyles(6, 0, true, false), wsSkipTaskbar | wsDialog);
  EXPECT_EQ(AssertTextOf([] { FormStyles(7, 0, false, false); }), u"Invalid form border style");
  EXPECT_EQ(EffectiveBorderIcons(5, 15), 11);
  EXPECT_EQ(EffectiveBorderIcons(6, 15), 9);
  EXPECT_EQ(EffectiveBorderIcons(4, 15), 0);

  const TWindowHandle W = ShowForm(Form);
  EXPECT_EQ(Api->WindowStyle(W), wsResizable | wsSkipTaskbar | wsDialog);
  Form->SetBorderStyle(0);  // in place
  EXPECT_EQ(Ctl(Form)->ExistingHandle(), W);
  EXPECT_EQ(Api->WindowStyle(W) & (wsBorderless | wsResizable), wsBorderless);
  Log1->Codes.clear();
  Form->SetBorderStyle(3);  // a tool window is made anew
  EXPECT_NE(Ctl(Form)->ExistingHandle(), W);
  EXPECT_EQ(Log1->Count(feBorderStyle), 2);  // stored, then announced once more
  // Flag 8 makes a window with a taskbar entry and keeps caption and bounds.
  Form->SetCaption(u"Kept");
  Form->SetBoundsRect({5, 6, 305, 206});
  const TWindowHandle Before = Ctl(Form)->ExistingHandle();
  Form->SetFlag8(true);
  const TWindowHandle After = Ctl(Form)->ExistingHandle();
  EXPECT_NE(After, Before);
  EXPECT_EQ(Api->WindowStyle(After) & (wsSkipTaskbar | wsDialog), 0u);
  EXPECT_EQ(Api->GetWindowText(After), u"Kept");
  EXPECT_TRUE(FormSameRect(Api->GetWindowBounds(After), {5, 6, 305, 206}));
  EXPECT_TRUE(Api->IsWindowVisible(After));
}

TEST_F(BackendFormTest, FullScreenAndBack) {
  ShowForm(Form);
  Form->SetBoundsRect({100, 100, 500, 400});
  Form->SetFullScreen(true);
  EXPECT_TRUE(Form->IsFullScreen());
  EXPECT_EQ(Form->BorderStyle(), 0);
  EXPECT_EQ(Form->WindowState(), wsbMaximized);
  EXPECT_TRUE(FormSameRect(Form->BoundsRect(), {0, 0, 1920, 1080}));
  EXPECT_TRUE(Api->IsFullScreenWindow(Ctl(Form)->ExistingHandle()));
  Pump();  // the window's own events keep the maximized bit and the monitor's bounds
  Api->SimulateUserBounds(Ctl(Form)->ExistingHandle(), {0, 0, 1920, 1080});
  Pump();
  EXPECT_EQ(Form->WindowState(), wsbMaximized);
  EXPECT_TRUE(FormSameRect(Form->BoundsRect(), {0, 0, 1920, 1080}));
  Form->SetFullScreen(false);
  Pump();
  EXPECT_FALSE(Form->IsFullScreen());
  EXPECT_EQ(Form->BorderStyle(), 1);
  EXPECT_EQ(Form->WindowState(), 0);
  EXPECT_TRUE(FormSameRect(Form->BoundsRect(), {100, 100, 500, 400}));

  Form->SetWindowState(wsbMaximized);
  Form->SetFullScreen(true);
  Form->SetFullScreen(false);
  Pump();
  EXPECT_EQ(Form->WindowState(), wsbMaximized);
  // A window manager may report the window as no longer maximized while it is in full screen
  // (openbox does): it comes back maximized all the same.
  const TWindowHandle W = Ctl(Form)->ExistingHandle();
  Form->SetFullScreen(true);
  Pump();
  Api->SimulateUserState(W, TWindowState::Normal);
  Pump();
  EXPECT_EQ(Form->WindowState(), wsbMaximized);
  Form->SetFullScreen(false);
  Pump();
  EXPECT_EQ(Form->WindowState(), wsbMaximized);
  EXPECT_EQ(Api->GetWindowState(W), TWindowState::Maximized);

  // Off every monitor nothing changes, the flag included.
  Form->SetWindowState(0);
  Form->SetBoundsRect({5000, 5000, 5100, 5100});
  Form->SetFullScreen(true);
  EXPECT_FALSE(Form->IsFullScreen());
  EXPECT_EQ(Form->BorderStyle(), 1);
  EXPECT_TRUE(FormSameRect(Form->BoundsRect(), {5000, 5000, 5100, 5100}));
}

// In full screen, bounds that hold the full-screen monitor and more spread the window over
// them (the desktop's monitors together); bounds within the monitor are only stored, as the
// window to come back to is. A window made while the form is spread spreads as it is made.
TEST_F(BackendFormTest, FullScreenSpreadsOverTheBoundsThatHoldItsMonitor) {
  Api->SetDisplays({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}, {{1920, 0, 3200, 1024}, {1920, 0, 3200, 1024}}});
  GetScreen()->UpdateMonitors();
  const TRect Desk{0, 0, 3200, 1080};
  const TWindowHandle W = ShowForm(Form);
  Form->SetBoundsRect({100, 100, 500, 400});
  Form->SetFullScreen(true);
  Form->SetBoundsRect({10, 10, 900, 900});  // inside the monitor: stored, nothing spreads
  EXPECT_TRUE(FormSameRect(Api->GetWindowBounds(W), {0, 0, 1920, 1080}));
  Form->SetBoundsRect(Desk);
  Pump();
  EXPECT_TRUE(Form->IsFullScreen());
  EXPECT_TRUE(FormSameRect(Api->GetWindowBounds(W), Desk));
  EXPECT_TRUE(FormSameRect(Form->BoundsRect(), Desk));
  EXPECT_TRUE(FormSameRect(Form->GetClientRect(), {0, 0, 3200, 1080}));
  Form->SetFullScreen(false);
  Pump();
  EXPECT_TRUE(FormSameRect(Form->BoundsRect(), {100, 100, 500, 400}));
  EXPECT_TRUE(FormSameRect(Api->GetWindowBounds(W), {100, 100, 500, 400}));
  // The next full screen covers one monitor again.
  Form->SetFullScreen(true);
  Pump();
  EXPECT_TRUE(FormSameRect(Api->GetWindowBounds(W), {0, 0, 1920, 1080}));
  Form->SetFullScreen(false);

  TXqForm* Later = TXqForm::Create();
  Later->SetBoundsRect({100, 100, 500, 400});
  Later->SetFullScreen(true);
  Later->SetBoundsRect(Desk);
  EXPECT_EQ(Ctl(Later)->ExistingHandle(), 0u);
  const TWindowHandle LaterWindow = ShowForm(Later);
  EXPECT_TRUE(Api->IsFullScreenWindow(LaterWindow));
  EXPECT_TRUE(FormSameRect(Api->GetWindowBounds(LaterWindow), Desk));
  EXPECT_TRUE(FormSameRect(Later->BoundsRect(), Desk));
}

// A form that starts in full screen (the show's own setting) gets a window in full screen that
// was never maximized: a compositor gives a maximized window the work area, not the monitor.
// Leaving full screen, the window takes the placement the form had before.
TEST_F(BackendFormTest, AFullScreenStartIsNeverMaximizedAndComesBackAsItWas) {
  struct TCase {
    uint8_t Before;
    TWindowState After;
  };
  for (const TCase C : {TCase{0, TWindowState::Normal}, TCase{wsbMaximized, TWindowState::Maximized}}) {
    SCOPED_TRACE(int(C.Before));
    auto* F = TXqForm::Create();
    F->SetBoundsRect({100, 100, 500, 400});
    F->SetWindowState(C.Before);
    F->SetFullScreen(true);
    ASSERT_EQ(Ctl(F)->ExistingHandle(), 0u);
    const TWindowHandle W = ShowForm(F);
    EXPECT_TRUE(Api->IsFullScreenWindow(W));
    EXPECT_EQ(Api->GetWindowState(W), TWindowState::Normal) << "maximized on its way to full screen";
    EXPECT_TRUE(Api->IsWindowVisible(W));
    EXPECT_EQ(Api->GetFocusWindow(), W);
    EXPECT_EQ(F->WindowState(), wsbMaximized);
    EXPECT_TRUE(FormSameRect(F->BoundsRect(), {0, 0, 1920, 1080}));
    // Hidden and shown again (a box's owner, a minimized show), it is still not maximized.
    F->SetVisible(false);
    F->SetVisible(true);
    Pump();
    EXPECT_EQ(Api->GetWindowState(W), TWindowState::Normal);
    F->SetFullScreen(false);  // Alt+Enter
    Pump();
    EXPECT_FALSE(Api->IsFullScreenWindow(W));
    EXPECT_EQ(Api->GetWindowState(W), C.After);
    EXPECT_EQ(F->WindowState(), C.Before);
    if (C.Before == 0) {
      EXPECT_TRUE(FormSameRect(F->BoundsRect(), {100, 100, 500, 400}));
    }
    F->Free();
  }
}

// On an output of scale 2 a GL window's drawable has twice its size: the form's client area and
// its input positions are in those pixels (a show draws at the output's pixels and hits what
// it drew), its bounds on the desktop stay logical. A software window stays at scale 1.
TEST_F(BackendFormTest, AGLWindowOnAScaledOutputWorksInTheOutputsPixels) {
  Api->SetPixelScale(2);
  struct TCase {
    TPresentation Kind;
    int32_t Scale;
  };
  for (const TCase C : {TCase{TPresentation::GL, 2}, TCase{TPresentation::Software, 1}}) {
    SCOPED_TRACE(C.Scale);
    auto* F = TXqForm::Create();
    TRef<TFormLog> Log(new TFormLog());
    Log->Listen(F);
    Ctl(F)->SetPresentation(C.Kind);
    F->SetBorderStyle(0);
    F->SetBoundsRect({100, 50, 740, 410});
    const TWindowHandle W = ShowForm(F);
    EXPECT_EQ(Ctl(F)->PixelScale(), C.Scale);
    EXPECT_TRUE(FormSameRect(F->BoundsRect(), {100, 50, 740, 410}));
    EXPECT_TRUE(FormSameRect(F->GetClientRect(), {0, 0, 640 * C.Scale, 360 * C.Scale}));
    EXPECT_EQ(F->ClientSize().X, 640 * C.Scale);
    Api->SimulateInput(W, wmLButtonDown, mkLButton, (20 << 16) | 10);
    Api->SimulateInput(W, wmLButtonUp, 0, (20 << 16) | 10);
    Api->SimulateInput(W, wmMouseWheel, static_cast<intptr_t>(120 << 16), (30 << 16) | 15);
    Pump();
    EXPECT_EQ(F->MouseData()->X, 10 * C.Scale);
    EXPECT_EQ(F->MouseData()->Y, 20 * C.Scale);
    ASSERT_NE(F->WheelData(), nullptr);
    EXPECT_EQ(F->WheelData()->X, 15 * C.Scale);
    EXPECT_EQ(F->WheelData()->Y, 30 * C.Scale);
    // A client point and its screen point stay the client area's origin apart, and a point
    // of the drawn area is over the form.
    const TPoint P = F->ClientToScreen({300 * C.Scale, 100 * C.Scale});
    EXPECT_EQ(F->Controller()->ScreenToClient(P).X, 300 * C.Scale);
    EXPECT_TRUE(F->Controller()->IsPointOver(P));
    // Moved to an output of scale 1, it announces the new client size.
    Log->Codes.clear();
    Api->SetPixelScale(1);
    Api->SimulateUserBounds(W, {100, 50, 740, 410});
    Api->SimulateInput(W, wmSize, 0, 0);
    Pump();
    EXPECT_EQ(F->ClientSize().X, 640);
    EXPECT_EQ(Log->Count(feResized) > 0, C.Scale != 1);
    Api->SetPixelScale(2);
    F->Events()->RemoveAllOf(Log.Get());
    F->Free();
  }
  Api->SetPixelScale(1);
}

// A form's handlers that follow the window's client size (a drawing surface does) find the
// full-screen window's when the form's bounds change, and the window's again on the way back.
TEST_F(BackendFormTest, ResizedSeesTheClientOfTheFullScreenWindow) {
  struct TClientForm : TXqForm {
    std::vector<TRect> Clients;
    void Resized() override { Clients.push_back(Controller()->GetClientRect()); }
  };
  auto* F = CreateForm<TClientForm>();
  ShowForm(F);
  F->SetBoundsRect({100, 100, 500, 400});
  F->Clients.clear();
  F->SetFullScreen(true);
  ASSERT_FALSE(F->Clients.empty());
  EXPECT_TRUE(FormSameRect(F->Clients.back(), {0, 0, 1920, 1080}));
  Pump();
  EXPECT_TRUE(FormSameRect(F->Clients.back(), {0, 0, 1920, 1080}));
  F->SetFullScreen(false);
  Pump();
  EXPECT_TRUE(FormSameRect(F->Clients.back(), {0, 0, 392, 269})) << "the window less its borders";
}

TEST_F(BackendFormTest, CloseActions) {
  struct TActionForm : TXqForm {
    int32_t Action = 2;
    void CloseQuery(int32_t& A) override { A = Action; }
  };
  auto* F = CreateForm<TActionForm>();
  ShowForm(F);
  F->Action = 0;
  F->Close();
  EXPECT_TRUE(F->Visible());
  F->Action = 9;
  EXPECT_EQ(AssertTextOf([&] { F->Close(); }), u"Invalid close action");
  F->Action = 2;
  const int32_t Before = FormCount();
  F->Close();
  EXPECT_FALSE(F->Visible());
  EXPECT_EQ(FormCount(), Before);  // freed only once the posted call runs
  Pump();
  EXPECT_EQ(FormCount(), Before - 1);

  // A form freed before its posted call: the call is cancelled.
  auto* G = CreateForm<TActionForm>();
  ShowForm(G);
  G->Close();
  G->Free();
  Pump();
  EXPECT_EQ(FormCount(), Before - 1);
  // The window manager's close request: action 1 hides, and the log says who asked (the
  // program's own closes above said nothing).
  EXPECT_FALSE(Log->Has(u"window manager"));
  const TWindowHandle W = ShowForm(Form);
  Form->SetCaption(u"Main Road");
  Api->SimulateClose(W);
  Pump();
  EXPECT_FALSE(Form->Visible());
  EXPECT_TRUE(Api->IsWindow(W));
  EXPECT_EQ(Log->Count(u"The window manager asked to close the window \"Main Road\""), 1);
}

// An X11 window manager frames a window once it maps it, and whenever the frame changes (full
// screen and back, a theme), and tells it only as a property, without a window event: the
// form's stored bounds then lack the frame. A client area set as such keeps its size and
// place whatever frame comes; the form's handlers follow the client area even when a size
// asked from the stale bounds shrinks it while the outer size stays; and full screen gives
// back the client area it took, round trip after round trip.
TEST_F(BackendFormTest, AFrameTheWindowManagerAddsLaterTakesNothingFromTheClient) {
  struct TClientForm : TXqForm {
    std::vector<TPoint> Clients;
    void Resized() override { Clients.push_back(ClientSize()); }
  };
  auto* F = CreateForm<TClientForm>();
  const TWindowHandle W = ShowForm(F);
  const TRect Client{320, 180, 1600, 900};
  Api->SimulateFrameChange(W, {0, 0, 0, 0});  // mapped, not framed yet
  F->SetClientBounds(Client);
  Pump();
  EXPECT_TRUE(FormSameRect(Api->GetClientBounds(W), Client));
  EXPECT_TRUE(FormSameRect(F->FrameExtents(), {0, 0, 0, 0}));

  Api->SimulateFrameChange(W, {1, 22, 1, 5});  // the frame comes
  EXPECT_TRUE(FormSameRect(F->FrameExtents(), {1, 22, 1, 5})) << "read from the window, not the stored bounds";
  EXPECT_TRUE(FormSameRect(Api->GetClientBounds(W), Client));
  EXPECT_EQ(F->Width(), 1280) << "the stored bounds lack the frame";

  // The stale outer bounds asked again: the client shrinks by the frame, and though the
  // outer size the window reports is the one stored, the form hears of the resize.
  F->Clients.clear();
  F->SetBoundsRect(F->BoundsRect());
  Pump();
  ASSERT_FALSE(F->Clients.empty());
  EXPECT_EQ(F->Clients.back().X, 1278);
  EXPECT_EQ(F->Clients.back().Y, 693);

  // Full screen and back, twice, the frame changing without an event each time in between.
  F->SetClientBounds(Client);
  Pump();
  const TRect Frames[] = {{5, 24, 5, 5}, {1, 22, 1, 5}};
  for (const TRect& Frame : Frames) {
    Api->SimulateFrameChange(W, Frame);
    F->SetFullScreen(true);
    Pump();
    EXPECT_TRUE(FormSameRect(Api->GetClientBounds(W), {0, 0, 1920, 1080}));
    F->SetFullScreen(false);
    Pump();
    EXPECT_TRUE(FormSameRect(Api->GetClientBounds(W), Client)) << "frame " << Frame.Left << ", " << Frame.Top;
    EXPECT_EQ(F->ClientSize().X, 1280);
    EXPECT_EQ(F->ClientSize().Y, 720);
    ASSERT_FALSE(F->Clients.empty());
    EXPECT_EQ(F->Clients.back().X, 1280);
    EXPECT_EQ(F->Clients.back().Y, 720);
  }

  // Without a window the client area becomes the bounds.
  auto* G = CreateForm<TClientForm>();
  G->SetClientBounds({10, 20, 110, 220});
  EXPECT_TRUE(FormSameRect(G->BoundsRect(), {10, 20, 110, 220}));
}

// Steps run as posted calls inside a child's modal loop.
struct TModalSteps {
  THeadlessWndAPI* Api;
  TXqForm* Owner;
  TXqForm* Child;
  TWindowHandle OwnerW;
  TFormLog* OwnerLog;
  bool ThirdStayedHidden = false;
  TWindowHandle ModalParent = 0;
  int32_t KeysSeen = -1;
  size_t MouseSeen = 99;
  int32_t Flashes = 0;
  void First(TRefObject*, int32_t, TRefObject*) {
    ModalParent = Api->WindowOwner(Child->Controller()->ExistingHandle());
    TXqForm* Third = TXqForm::Create();
    Third->ShowModal(Owner);  // the owner has a modal child already: returns at once
    ThirdStayedHidden = !Third->Visible();
    Third->Free();
    OwnerLog->MouseActions.clear();
    Api->SimulateClick(OwnerW, wmLButtonDown, mkLButton, 0);
    Api->SimulateInput(OwnerW, wmKeyDown, 'A', 1);
    Application()->PostCall(MakeMethod<&TModalSteps::Second>(this), nullptr, 0, nullptr);
  }
  void Second(TRefObject*, int32_t, TRefObject*) {
    KeysSeen = OwnerLog->Count(feKey);
    MouseSeen = OwnerLog->MouseActions.size();
    Flashes = Api->FlashCount(Child->Controller()->ExistingHandle());
    Child->SetVisible(false);
  }
};

TEST_F(BackendFormTest, ModalChildBlocksTheOwnersInput) {
  const TWindowHandle OwnerW = ShowForm(Form);
  TXqForm* Child = TXqForm::Create();
  TModalSteps Steps{Api, Form, Child, OwnerW, Log1};
  App->PostCall(MakeMethod<&TModalSteps::First>(&Steps), nullptr, 0, nullptr);
  Child->ShowModal(Form);
  EXPECT_FALSE(Child->Visible());
  EXPECT_EQ(Steps.ModalParent, OwnerW);
  EXPECT_TRUE(Steps.ThirdStayedHidden);
  EXPECT_EQ(Steps.KeysSeen, 0);
  EXPECT_EQ(Steps.MouseSeen, 0u);
  EXPECT_GE(Steps.Flashes, 1);  // the click activated and flashed the child
  EXPECT_EQ(Form->Controller()->ModalChild(), nullptr);
  EXPECT_EQ(Api->GetFocusWindow(), OwnerW);
  EXPECT_EQ(Api->WindowOwner(Child->Controller()->ExistingHandle()), 0u);
  EXPECT_FALSE(Api->IsModalWindow(Child->Controller()->ExistingHandle()));
  // Afterwards the owner takes input again.
  Api->SimulateInput(OwnerW, wmKeyDown, 'A', 1);
  Pump();
  EXPECT_EQ(Log1->Count(feKey), 1);
  Child->Free();
}

// A box closed by its answer, from inside its modal loop: the owner's activation and a key
// typed at once after the box went (both taken while the box's loop still runs) are the
// owner's again, as they were not while the box was open.
struct TCloseInLoop {
  THeadlessWndAPI* Api;
  TXqForm* Child;
  TWindowHandle OwnerW;
  TXqForm* Owner = nullptr;  // closed at once after the box went, when given
  bool OwnerShownInLoop = false;
  // Once the box has shown.
  void Shown(TRefObject*, int32_t, TRefObject*) {
    Application()->PostCall(MakeMethod<&TCloseInLoop::Close>(this), nullptr, 0, nullptr);
  }
  void Close(TRefObject*, int32_t, TRefObject*) {
    Child->SetVisible(false);
    Api->SimulateInput(OwnerW, wmKeyDown, 'B', 0);
    if (!Owner) return;
    Owner->Close();  // as a key that closes the show does, typed at once after the box's Esc
    OwnerShownInLoop = Owner->Visible();
  }
};

TEST_F(BackendFormTest, TheOwnerIsActiveAndTakesKeysOnceItsBoxClosed) {
  const TWindowHandle OwnerW = ShowForm(Form);
  ASSERT_TRUE(Form->Active());
  TXqForm* Child = TXqForm::Create();
  TCloseInLoop Steps{Api, Child, OwnerW};
  Log1->Codes.clear();
  App->PostCall(MakeMethod<&TCloseInLoop::Shown>(&Steps), nullptr, 0, nullptr);
  Child->ShowModal(Form);
  EXPECT_TRUE(Form->Active());
  EXPECT_EQ(Log1->Count(feDeactivated), 1) << "the box took the focus";
  EXPECT_EQ(Log1->Count(feActivated), 1) << "the owner has it again";
  EXPECT_EQ(Log1->Count(feKey), 1) << "the key typed after the box closed";
  EXPECT_EQ(Api->GetFocusWindow(), OwnerW);

  // The owner's close asked then comes once the box's loop has ended (not inside it: a form
  // freed by its close would be gone under the loop), and is not lost.
  TCloseInLoop Closing{Api, Child, OwnerW, Form};
  App->PostCall(MakeMethod<&TCloseInLoop::Shown>(&Closing), nullptr, 0, nullptr);
  Child->ShowModal(Form);
  EXPECT_TRUE(Closing.OwnerShownInLoop);
  EXPECT_FALSE(Form->Visible()) << "the close asked right after the box went";
  Child->Free();
}

// A box maps as its owner's while the owner is on screen; while the owner is hidden or
// minimized (the box would go out of sight with it) as a box of no window. Modal either way,
// neither once it closed.
struct TBoxOwnerSeen {
  THeadlessWndAPI* Api;
  TXqForm* Child;
  TWindowHandle Owner = 99;
  bool Modal = false;
  void Look(TRefObject*, int32_t, TRefObject*) {
    const TWindowHandle W = Child->Controller()->ExistingHandle();
    Owner = Api->WindowOwner(W);
    Modal = Api->IsModalWindow(W);
    Child->SetVisible(false);
  }
};

TEST_F(BackendFormTest, ABoxBelongsToItsOwnerWhileTheOwnerIsOnScreen) {
  const TWindowHandle OwnerW = ShowForm(Form);
  struct TCase {
    const char* What;
    std::function<void()> Prepare;
    bool Owned;
  };
  const TCase Cases[] = {
      {"shown", [] {}, true},
      {"minimized", [&] { Form->SetWindowState(wsbMinimized); }, false},
      {"restored", [&] { Form->SetWindowState(0); }, true},
      {"hidden", [&] { Form->SetVisible(false); }, false},
  };
  for (const TCase& C : Cases) {
    C.Prepare();
    Pump();
    TXqForm* Child = TXqForm::Create();
    TBoxOwnerSeen Seen{Api, Child};
    App->PostCall(MakeMethod<&TBoxOwnerSeen::Look>(&Seen), nullptr, 0, nullptr);
    Child->ShowModal(Form);
    EXPECT_EQ(Seen.Owner, C.Owned ? OwnerW : 0u) << C.What;
    EXPECT_TRUE(Seen.Modal) << C.What;
    const TWindowHandle W = Child->Controller()->ExistingHandle();
    EXPECT_EQ(Api->WindowOwner(W), 0u) << C.What;
    EXPECT_FALSE(Api->IsModalWindow(W)) << C.What;
    EXPECT_TRUE(Api->WindowStyle(W) & wsDialog) << C.What;
    Child->Free();
  }
}

// Modal loops nested in one another: each lists its form while it runs and turns the modal
// turns; closing the modal forms closes the innermost as its close button would, while one
// that still has a modal child waits for it.
struct TNestedModal {
  TXqForm* Child = nullptr;
  TXqForm* Inner = nullptr;
  int32_t Turns = 0;
  std::vector<TXqForm*> Listed;
  bool ChildWaited = false;
  // A turn of the innermost loop closes the modal forms.
  void Turn() {
    ++Turns;
    if (ModalForms().size() == 2 && Listed.empty()) Listed = ModalForms();
    EXPECT_TRUE(CloseModalForms());
  }
  void InChild(TRefObject*, int32_t, TRefObject*) {
    Inner->ShowModal(Child);
    ChildWaited = Child->Visible();
  }
};

TEST_F(BackendFormTest, ModalLoopsListTheirFormsRunTheModalTurnsAndCloseFromTheInside) {
  ShowForm(Form);
  TXqForm* Child = TXqForm::Create();
  TXqForm* Inner = TXqForm::Create();
  TNestedModal Nested;
  Nested.Child = Child;
  Nested.Inner = Inner;
  const TModalTurn Turn = MakeMethod<&TNestedModal::Turn>(&Nested);
  AddModalTurn(Turn);
  App->PostCall(MakeMethod<&TNestedModal::InChild>(&Nested), nullptr, 0, nullptr);
  Child->ShowModal(Form);
  RemoveModalTurn(Turn);
  EXPECT_EQ(Nested.Listed, (std::vector<TXqForm*>{Child, Inner}));
  EXPECT_TRUE(Nested.ChildWaited) << "the child had a modal child when the first close came";
  EXPECT_FALSE(Inner->Visible());
  EXPECT_FALSE(Child->Visible());
  EXPECT_GE(Nested.Turns, 1);
  EXPECT_TRUE(ModalForms().empty());
  EXPECT_FALSE(CloseModalForms());
  Inner->Free();
  Child->Free();
}

TEST_F(BackendFormTest, ModalLoopEndsOnAnExceptionAndRestoresTheOwner) {
  const TWindowHandle OwnerW = ShowForm(Form);
  TXqForm* Child = TXqForm::Create();
  struct TFailOnShow : TEventHandler {
    void HandleEvent(TRefObject*, int32_t, void*) override { throw std::runtime_error("failed"); }
  };
  auto* H = new TFailOnShow();
  Child->Events()->AddHandler(feVisible, H);
  EXPECT_THROW(Child->ShowModal(Form), std::runtime_error);
  EXPECT_EQ(Form->Controller()->ModalChild(), nullptr);
  EXPECT_EQ(Api->GetFocusWindow(), OwnerW);
  Api->SimulateInput(OwnerW, wmKeyDown, 'B', 0);
  Pump();
  EXPECT_EQ(Log1->Count(feKey), 1);
  H->Free();
  Child->Free();
}

TEST_F(BackendFormTest, ProgressDarkTitleAndLayered) {
  EXPECT_FALSE(Form->Controller()->SetTaskbarProgress(4, 0.5f));
  EXPECT_EQ(Ctl(Form)->ProgressFlag(), 0);
  EXPECT_FALSE(Form->Controller()->SetTaskbarProgress(1, 0.5f));
  EXPECT_EQ(Ctl(Form)->ProgressFlag(), 2);
  EXPECT_FALSE(Form->Controller()->UpdateLayered(nullptr, 1, 1, 255));
  EXPECT_NE(Ctl(Form)->ExistingHandle(), 0u);  // made the window
  const int32_t Asked = Api->DarkTitleRequests();
  EXPECT_EQ(Asked, 0);  // (240, 240, 240) is light
  ClearDefaultFormColor();
  SetDefaultFormColor(0x00807F7C);  // mean (124 + 127 + 128) / 3 = 126
  TXqForm* Dark = TXqForm::Create();
  Dark->Controller()->Handle();
  EXPECT_EQ(Api->DarkTitleRequests(), 1);
  EXPECT_FALSE(Ctl(Dark)->DarkTitleBar());
  ClearDefaultFormColor();
  SetDefaultFormColor(0x00807F7F);  // mean 127
  TXqForm* Edge = TXqForm::Create();
  Edge->Controller()->Handle();
  EXPECT_EQ(Api->DarkTitleRequests(), 2);
  ClearDefaultFormColor();
  SetDefaultFormColor(0x00808080);  // mean 128
  TXqForm* Light = TXqForm::Create();
  Light->Controller()->Handle();
  EXPECT_EQ(Api->DarkTitleRequests(), 2);
  ClearDefaultFormColor();
}

TEST_F(BackendFormTest, InputClientHook) {
  auto* A = new TLineClient();
  auto* B = new TLineClient();
  A->Callback = MakeMethod<&TLineClient::OnEvent>(A);
  TFormController* C = Form->Controller();
  C->SetInputClient(A);
  EXPECT_EQ(C->SavedClientCallback(), MakeMethod<&TLineClient::OnEvent>(A));
  C->SetInputClient(A);  // attached already: nothing
  EXPECT_EQ(C->SavedClientCallback(), MakeMethod<&TLineClient::OnEvent>(A));
  A->Callback = MakeMethod<&TLineClient::OnEvent>(B);  // someone else replaced it
  EXPECT_EQ(AssertTextOf([&] { C->SetInputClient(B); }), u"Invalid InputClient handler");
  C->SetInputClient(nullptr);
  A->Callback = MakeMethod<&TLineClient::OnEvent>(A);
  C->SetInputClient(A);
  A->Callback = nullptr;
  EXPECT_EQ(AssertTextOf([&] { C->SetInputClient(nullptr); }), u"Invalid InputClient handler");
  A->Free();
  B->Free();
}

TEST_F(BackendFormTest, WindowEventsBecomeFormUpdates) {
  const TWindowHandle W = ShowForm(Form);
  TXqForm* Other = TXqForm::Create();
  const TWindowHandle OW = ShowForm(Other);
  Pump();
  EXPECT_FALSE(Form->Active());
  Log1->Codes.clear();
  Api->SimulateFocus(W);
  Pump();
  EXPECT_TRUE(Form->Active());
  Api->SimulateFocus(OW);
  Pump();
  EXPECT_EQ(Log1->Codes, (std::vector<int32_t>{feActivated, feDeactivated}));

  Form->SetBoundsRect({0, 0, 400, 300});
  Log1->Codes.clear();
  Api->SimulateUserBounds(W, {50, 60, 450, 360});
  Pump();
  EXPECT_EQ(Log1->Codes, std::vector<int32_t>{feMoved});
  EXPECT_EQ(Form->BoundsRect().Left, 50);

  Log1->Codes.clear();
  Log1->OnEvent = [](int32_t Code, void* Data) {
    if (Code == feAdjustBounds) static_cast<TAdjustBoundsData*>(Data)->Rect.Right += 100;
  };
  Api->SimulateUserBounds(W, {50, 60, 550, 360});
  Pump();
  Log1->OnEvent = nullptr;
  ASSERT_GE(Log1->Codes.size(), 2u);
  EXPECT_EQ(Log1->Codes[0], feAdjustBounds);
  EXPECT_EQ(Log1->Codes[1], feResized);
  EXPECT_EQ(Form->Width(), 600);
  EXPECT_EQ(Api->GetWindowBounds(W).Right, 650);

  // A drag of the left edge moves and resizes at once (the move reported first): the new
  // size is offered to the adjustment all the same, before the form takes it.
  Log1->Codes.clear();
  Log1->OnEvent = [](int32_t Code, void* Data) {
    if (Code == feAdjustBounds) static_cast<TAdjustBoundsData*>(Data)->Rect.Left -= 30;
  };
  Api->SimulateUserBounds(W, {80, 60, 650, 360});
  Pump();
  Log1->OnEvent = nullptr;
  ASSERT_FALSE(Log1->Codes.empty());
  EXPECT_EQ(Log1->Codes[0], feAdjustBounds);
  EXPECT_EQ(Form->BoundsRect().Left, 50);
  EXPECT_EQ(Form->Width(), 600);
  EXPECT_EQ(Api->GetWindowBounds(W).Left, 50);

  std::vector<uint8_t> States;
  Log1->OnEvent = [&](int32_t Code, void*) {
    if (Code == feWindowState) States.push_back(Form->WindowState());
  };
  Api->SimulateUserState(W, TWindowState::Minimized);
  Pump();
  Api->SimulateUserState(W, TWindowState::Maximized);
  Pump();
  Form->SetWindowState(wsbMinimized | wsbMaximized);
  Pump();
  Log1->OnEvent = nullptr;
  EXPECT_EQ(States, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(Form->WindowState(), 3);
}

TEST_F(BackendFormTest, MouseCaptureDoubleClickAndWheel) {
  const TWindowHandle W = ShowForm(Form);
  Log1->Codes.clear();
  auto Mouse = [&](uint32_t Msg, uintptr_t Keys) {
    Api->SimulateInput(W, Msg, static_cast<intptr_t>(Keys), (20 << 16) | 10);
    Pump();
  };
  Mouse(wmLButtonDown, mkLButton);
  EXPECT_TRUE(Form->HasMouseCapture());
  EXPECT_EQ(FormCaptureWindow, W);
  Mouse(wmRButtonDown, mkLButton | mkRButton);
  Mouse(wmLButtonUp, mkRButton);
  EXPECT_TRUE(Form->HasMouseCapture());
  Mouse(wmRButtonUp, 0);
  EXPECT_FALSE(Form->HasMouseCapture());
  EXPECT_EQ(FormCaptureWindow, 0u);
  EXPECT_EQ(Log1->Count(feCapture), 2);
  EXPECT_EQ(Form->MouseData()->X, 10);
  EXPECT_EQ(Form->MouseData()->Y, 20);

  Log1->MouseActions.clear();
  Mouse(wmLButtonDblClk, mkLButton);
  EXPECT_EQ(Log1->MouseActions, (std::vector<int32_t>{1, 3}));
  Mouse(wmLButtonUp, 0);

  Log1->Codes.clear();
  for (int I = 0; I < 3; ++I) Api->SimulateInput(W, wmMouseWheel, static_cast<intptr_t>(40 << 16), 0);
  Pump();
  EXPECT_EQ(Log1->Codes, std::vector<int32_t>{feWheel});
  EXPECT_EQ(Form->WheelData()->Wheel.VerticalSteps, 1);

  // Losing the focus while holding the capture lets it go.
  Mouse(wmLButtonDown, mkLButton);
  ASSERT_TRUE(Form->HasMouseCapture());
  Api->SimulateFocus(0);
  Pump();
  EXPECT_FALSE(Form->HasMouseCapture());
  EXPECT_EQ(FormCaptureWindow, 0u);
}

TEST_F(BackendFormTest, KeysAndTheInputClient) {
  const TWindowHandle W = ShowForm(Form);
  Log1->OnEvent = [](int32_t Code, void* Data) {
    auto* K = static_cast<TKeybordData*>(Data);
    if (Code == feKey && K->Kind == kkDown && K->Key == 'X') K->Key = 0;
  };
  Api->SimulateInput(W, wmKeyDown, 'X', 1);
  Api->SimulateInput(W, wmChar, 'x', 1);
  Pump();
  EXPECT_EQ(Log1->Count(feKey), 1);  // the consumed key's character is not reported

  auto* Client = new TLineClient();
  Client->Callback = MakeMethod<&TLineClient::OnEvent>(Client);
  Form->Controller()->SetInputClient(Client);
  Log1->OnEvent = [Client](int32_t Code, void* Data) {
    auto* K = static_cast<TKeybordData*>(Data);
    if (Code == feKey && K->Kind == kkDown) TTextInputClient::HandleKey(Client, K->Key, K->Shift);
  };
  Log1->Codes.clear();
  Api->SimulateInput(W, wmKeyDown, 'Q', 1);
  Api->SimulateInput(W, wmChar, 'q', 1);
  Pump();
  Log1->OnEvent = nullptr;
  EXPECT_EQ(Client->Text, u"q");
  EXPECT_EQ(Log1->Count(feKey), 1);  // the key down only
  EXPECT_EQ(Client->Events, (std::vector<uint8_t>{tceKeyInputBegins, tceKeyOffered, tceKeyInputEnds,
                                                   tceKeyInputBegins, tceSelectionChanged, tceKeyInputEnds}));
  Form->Controller()->SetInputClient(nullptr);
  Client->Free();
}

TEST_F(BackendFormTest, ShowDoesNotActivate) {
  for (uint8_t Style : {uint8_t(1), uint8_t(4)}) {
    TXqForm* P = TXqForm::Create();
    P->SetBorderStyle(Style);
    P->Show(nullptr);
    Pump();
    const TWindowHandle W = Ctl(P)->ExistingHandle();
    EXPECT_TRUE(P->Visible());
    EXPECT_TRUE(P->PopupShown());
    EXPECT_FALSE(P->Active()) << int(Style);
    Api->SimulateClick(W, wmLButtonDown, mkLButton, 0);
    Api->SimulateInput(W, wmLButtonUp, 0, 0);
    Pump();
    EXPECT_FALSE(P->Active()) << int(Style);
    EXPECT_TRUE(Api->WindowStyle(W) & wsPopupMenu);
    EXPECT_EQ((Api->WindowStyle(W) & wsTopmost) != 0, Style == 4);
    P->SetVisible(false);
    P->SetVisible(true);  // shown the usual way: a normal window that takes the focus
    Pump();
    EXPECT_NE(Ctl(P)->ExistingHandle(), W);
    EXPECT_TRUE(P->Active()) << int(Style);
    P->Free();
  }
}

TEST_F(BackendFormTest, TextInputRunsWhileAFieldHasTheKeyboardBesideItsCaretLine) {
  // The field has the focus before its window exists (a box's edit): text input starts as the
  // window shows, before its activation is handled, so that the keys typed at once are the
  // field's.
  TImeParams P;
  P.HasPosition = true;
  P.Position = {30, 40};
  P.Height = 16;
  Form->Controller()->SetImeParams(P);
  EXPECT_EQ(Api->TextInputWindow(), 0u);
  Form->SetVisible(true);
  const TWindowHandle W = Ctl(Form)->ExistingHandle();
  EXPECT_EQ(Api->TextInputWindow(), W);
  Pump();
  ASSERT_EQ(Api->GetFocusWindow(), W);
  EXPECT_EQ(Api->TextInputWindow(), W);
  // The caret's whole line, so that the input method's window opens below the field.
  EXPECT_TRUE(FormSameRect(Api->TextInputRect(), {30, 40, 31, 56}));
  // An unchanged position is not passed on again; gaining the focus passes it on again.
  Api->SetTextInputRect(W, {0, 0, 1, 1});
  Form->Controller()->SetImeParams(P);
  EXPECT_EQ(Api->TextInputRect().Left, 0);
  Api->SimulateFocus(0);
  Pump();
  EXPECT_EQ(Api->TextInputWindow(), 0u) << "the window lost the keyboard";
  Api->SimulateFocus(W);
  Pump();
  EXPECT_EQ(Api->TextInputWindow(), W);
  EXPECT_TRUE(FormSameRect(Api->TextInputRect(), {30, 40, 31, 56}));
  // The field gives up the keyboard: text input stops; it takes it again, and its window closes.
  P.HasPosition = false;
  Form->Controller()->SetImeParams(P);
  EXPECT_EQ(Api->TextInputWindow(), 0u);
  P.HasPosition = true;
  Form->Controller()->SetImeParams(P);
  EXPECT_EQ(Api->TextInputWindow(), W);
  Form->SetVisible(false);
  EXPECT_EQ(Api->TextInputWindow(), 0u) << "the closed box kept text input";
  EXPECT_EQ(Form->Controller()->IsKeyDown(vkShift), 0);
  Api->SetKeyState(vkShift, true);
  EXPECT_EQ(Form->Controller()->IsKeyDown(vkShift), 0x8001);
}

namespace {
namespace backendformtest {
// Hooks on a form's controller: the pre-hook may take a message from the form.
struct TKeyHooks {
  int32_t Pre = 0;
  int32_t Post = 0;
  bool Swallow = false;
  void PreHook(TWindowHandle, TMessage& M, bool& Handled) {
    if (M.Msg != wmKeyDown) return;
    ++Pre;
    Handled = Swallow;
  }
  void PostHook(TWindowHandle, TMessage& M) { Post += M.Msg == wmKeyDown; }
};
}  // namespace backendformtest
}  // namespace

TEST_F(BackendFormTest, HooksRunAroundTheOwnHandlingAndExceptionsAreShown) {
  const TWindowHandle W = ShowForm(Form);
  TKeyHooks Hooks;
  HookManager()->AddPreHook(Form->Controller(), MakeMethod<&TKeyHooks::PreHook>(&Hooks));
  HookManager()->AddPostHook(Form->Controller(), MakeMethod<&TKeyHooks::PostHook>(&Hooks));
  Api->SimulateInput(W, wmKeyDown, 'A', 1);
  Pump();
  Hooks.Swallow = true;
  Api->SimulateInput(W, wmKeyDown, 'B', 1);
  Pump();
  EXPECT_EQ(Hooks.Pre, 2);
  EXPECT_EQ(Hooks.Post, 2);
  EXPECT_EQ(Log1->Count(feKey), 1);  // the swallowed key never reached the form
  Hooks.Swallow = false;
  // An exception of a handler is shown, and the next message is handled as usual.
  Log1->OnEvent = [](int32_t Code, void* Data) {
    if (Code == feKey && static_cast<TKeybordData*>(Data)->Key == 'C') throw std::runtime_error("handler failed");
  };
  Api->SimulateInput(W, wmKeyDown, 'C', 1);
  Api->SimulateInput(W, wmKeyDown, 'D', 1);
  Pump();
  Log1->OnEvent = nullptr;
  EXPECT_EQ(Log1->Count(feKey), 3);
  EXPECT_EQ(Form->KeyData()->Key, 'D');
  EXPECT_EQ(Hooks.Post, 4);
  HookManager()->RemovePreHook(Form->Controller(), MakeMethod<&TKeyHooks::PreHook>(&Hooks));
  HookManager()->RemovePostHook(Form->Controller(), MakeMethod<&TKeyHooks::PostHook>(&Hooks));
}

// The program's "MAINICON": no icon while the program has none; once compiled in, every form
// window shows its entry chosen for 64 pixels (the 128-pixel one halved), also a window made
// anew, and an icon resource that is no icon file is logged and shows nothing.
TEST_F(BackendFormTest, WindowsShowTheProgramIcon) {
  InitializeImaging();
  const TWindowHandle Plain = ShowForm(Form);
  EXPECT_EQ(Api->WindowIcon(Plain), nullptr);

  static const std::string IconBytes =
      IcoFile({{16, 16, IconDib(16, 16, 0xFF0000FF)}, {128, 128, IconDib(128, 128, 0xFF20C040)}});
  static const TResourceEntry Table[] = {
      {"MAINICON", reinterpret_cast<const uint8_t*>(IconBytes.data()), IconBytes.size()}};
  RegisterResourceTable(Table, 1);
  TXqForm* Second = TXqForm::Create();
  const TWindowHandle W = ShowForm(Second);
  const THeadlessWndAPI::TWindowIcon* Icon = Api->WindowIcon(W);
  ASSERT_NE(Icon, nullptr);
  EXPECT_EQ(Icon->Width, ProgramIconSide);
  EXPECT_EQ(Icon->Height, ProgramIconSide);
  ASSERT_EQ(Icon->Pixels.size(), 64u * 64u);
  for (uint32_t P : {Icon->Pixels.front(), Icon->Pixels[64 * 32 + 31], Icon->Pixels.back()})
    EXPECT_EQ(P, 0xFF20C040u);
  Second->SetFlag8(true);  // a window made anew shows it too
  const TWindowHandle Again = Ctl(Second)->ExistingHandle();
  ASSERT_NE(Again, W);
  ASSERT_NE(Api->WindowIcon(Again), nullptr);
  EXPECT_EQ(Api->WindowIcon(Again)->Width, ProgramIconSide);
  Second->Free();
}

TEST(ProgramIcon, AResourceThatIsNoIconFileGivesNoIcon) {
  TLinesLog* Log = InstallLinesLog();
  InitializeImaging();
  TProgramIcon Icon;
  // What the other tests of this process compiled in, or nothing: the reader never fails on it.
  const bool Had = LoadProgramIcon(Icon);
  EXPECT_EQ(Had, !Icon.Pixels.empty());
  if (Had) GTEST_SKIP() << "a readable MAINICON is already registered in this process";
  static const std::string Broken = "not an icon file";
  static const TResourceEntry Table[] = {
      {"MAINICON", reinterpret_cast<const uint8_t*>(Broken.data()), Broken.size()}};
  RegisterResourceTable(Table, 1);
  EXPECT_FALSE(LoadProgramIcon(Icon));
  EXPECT_EQ(Icon.Width, 0);
  EXPECT_TRUE(Icon.Pixels.empty());
  EXPECT_TRUE(Log->Has(u"MAINICON"));
}

namespace {
namespace backendformtest {
// Counts the form's repaint requests.
struct TPaintedForm : TXqForm {
  int32_t Invalidated = 0;
  TRect Last{};
  void Invalidate(const TRect& Rect) override {
    ++Invalidated;
    Last = Rect;
  }
};
struct TPaintCounter {
  int32_t Calls = 0;
  void Paint(TBackendFormController*, TWindowHandle, TMessage&, bool& Handled) {
    ++Calls;
    Handled = true;
  }
};
}  // namespace backendformtest
}  // namespace

// An exposed window repaints through the paint handler, else through the form's Invalidate
// of the client rectangle; the pointer entering shows the form's cursor; at the pointer's
// position the point is over the form only when the form's window is under the pointer.
TEST_F(BackendFormTest, ExposurePointerCursorAndPointOver) {
  InitializePlatformMouseCursor();
  auto* F = CreateForm<TPaintedForm>();
  const TWindowHandle W = ShowForm(F);
  Pump();
  const int32_t Before = F->Invalidated;
  Api->SimulateInput(W, wmPaint, 0, 0);
  Pump();
  EXPECT_EQ(F->Invalidated, Before + 1);
  EXPECT_TRUE(FormSameRect(F->Last, F->GetClientRect()));
  TPaintCounter Painter;
  Ctl(F)->PaintHandler = MakeMethod<&TPaintCounter::Paint>(&Painter);
  Api->SimulateInput(W, wmPaint, 0, 0);
  Pump();
  EXPECT_EQ(Painter.Calls, 1);
  EXPECT_EQ(F->Invalidated, Before + 1);
  Ctl(F)->PaintHandler = nullptr;

  F->SetCursor(crHand);
  Api->SetCursor(CursorHandle(crArrow));
  Api->SimulateInput(W, wmSetCursor, static_cast<intptr_t>(W), 1);
  Pump();
  EXPECT_EQ(Api->GetCursor(), CursorHandle(crHand));

  const TRect B = Api->GetWindowBounds(W);
  const TPoint Inside{B.Left + 20, B.Top + 40};
  Api->SetCursorPos(Inside);
  const TWindowHandle Other = ShowForm(Form);
  Api->SetPointerWindow(Other);
  EXPECT_FALSE(F->Controller()->IsPointOver(Inside));
  EXPECT_TRUE(F->Controller()->IsPointOver({Inside.X + 1, Inside.Y}));  // not the pointer: the bounds decide
  Api->SetPointerWindow(W, {16, 13});
  EXPECT_TRUE(F->Controller()->IsPointOver(Inside));
  EXPECT_FALSE(F->Controller()->IsPointOver({B.Right + 5, B.Top}));
  FinalizePlatformMouseCursor();
}
