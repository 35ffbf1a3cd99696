// The toolkit's form services on the headless backend: the window kinds, closing, pop-ups and
// what closes them, the minimum size, the routing of keys, the options, the input client's
// brackets, painting with the palette's colour, and the hooks the toolkit installs.
#include "controls/DrawFormServices.h"

#include <gtest/gtest.h>

#include <utility>

#include "ServiceFormFixtures.h"
#include "appframe/BackendFormController.h"
#include "appframe/FrameDialogs.h"
#include "appframe/PopupMenuForm.h"
#include "appframe/DesktopHook.h"
#include "appframe/wnd/VirtualKeys.h"
#include "controls/StdControlHooks.h"
#include "controls/StyledCheckBox.h"
#include "controls/StyledRadioButton.h"
#include "imaging/PixelFormat.h"
#include "imaging/SysImage.h"

namespace draw_form_services_test {

using framefix::TFillControl;

class DrawFormServices : public framefix::TServicesTest {};

TEST_F(DrawFormServices, EachKindGivesItsWindowStyle) {
  struct TCase {
    uint8_t Kind;
    uint8_t BorderStyle, BorderIcons;
    bool Flag8;
    uint32_t WindowStyle;  // of the backend, shown normally
  };
  // Flag8 and wsSkipTaskbar are independent: kinds 5 and 6 have both, kinds 3 and 4 have the
  // taskbar flag without Flag8. Kind 9 differs from kind 1 by its minimize icon, yet both give the
  // same window style.
  const TCase Cases[] = {
      {1, 1, biSystemMenu | biMaximize, true, wsResizable},
      {2, 6, biSystemMenu | biMinimize | biMaximize, true, 0},
      {3, 6, biSystemMenu, false, wsSkipTaskbar},
      {4, 1, biSystemMenu | biMaximize, false, wsResizable | wsSkipTaskbar},
      {5, 4, biSystemMenu | biMinimize | biMaximize, true, wsBorderless | wsSkipTaskbar},
      {6, 4, biSystemMenu | biMinimize | biMaximize, true, wsBorderless | wsSkipTaskbar},
      {9, 1, biSystemMenu | biMinimize | biMaximize, true, wsResizable},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << "kind " << int(C.Kind));
    TDrawFormServices* S = NewServices(C.Kind);
    EXPECT_EQ(S->Kind, C.Kind);
    EXPECT_EQ(S->Form->BorderStyle(), C.BorderStyle);
    EXPECT_EQ(S->Form->BorderIcons(), C.BorderIcons);
    EXPECT_EQ(S->Form->Flag8(), C.Flag8);
    const TWindowHandle W = S->Form->Controller()->Handle();
    // The mask keeps the four flags the table speaks of; other bits of the style are not compared.
    EXPECT_EQ(Headless->WindowStyle(W) & (wsBorderless | wsResizable | wsUtility | wsSkipTaskbar), C.WindowStyle);
    EXPECT_EQ(S->RootControl, static_cast<TFrameControl*>(S->Form->RootControl));
    // The way back also has to work: a control of the tree finds the services of its window.
    EXPECT_EQ(GetFormServices(S->RootControl), S);
  }
}

// Main is made first and so is the first instance. The order of the steps matters: Other is
// hidden, then Main refuses to close, then Other's form is freed, so that closing Main removes the
// last form and ends the application.
TEST_F(DrawFormServices, TheFirstServicesFreeTheirFormOnCloseALaterOneHides) {
  TDrawFormServices* Main = Shown(2, {0, 0, 300, 200});
  TDrawFormServices* Other = Shown(2, {400, 0, 700, 200});
  ASSERT_TRUE(Main->FirstInstance);
  ASSERT_FALSE(Other->FirstInstance);
  Headless->SimulateClose(WindowOf(Other));
  Pump();
  EXPECT_FALSE(Other->GetOption(0));
  EXPECT_EQ(FormCount(), 2) << "a later window only hides";

  // Shows that the window stayed open because the query refused, not because the close request got
  // lost.
  bool Asked = false;
  struct TRefuse {
    bool* Asked;
    bool Query(TFormServices*) {
      *Asked = true;
      return false;
    }
  } Refuse{&Asked};
  Main->OnCloseQuery = MakeMethod<&TRefuse::Query>(&Refuse);
  Headless->SimulateClose(WindowOf(Main));
  Pump();
  EXPECT_TRUE(Asked);
  EXPECT_TRUE(Main->GetOption(0)) << "the close query kept it open";

  // The query has to go before the next close, which it would refuse again.
  Main->OnCloseQuery = {};
  Other->Form->Free();  // the other window goes for good; only the main one is left
  Headless->SimulateClose(WindowOf(Main));
  Pump();
  EXPECT_EQ(FormCount(), 0) << "the main window was freed with its services";
  EXPECT_TRUE(App->Terminating()) << "the application ends with its last draw form";
}

// A parent window with a control and a pop-up shown as its child.
struct TPopupScene {
  // Plain pointers that own nothing: a test that frees one of the windows must not use its
  // pointer, or that of a control in it, afterwards.
  TDrawFormServices* Parent;
  TFillControl* Control;
  TDrawFormServices* Popup;
};

class DrawFormServicesPopups : public framefix::TServicesTest {
 protected:
  // Builds the scene and checks the link from both ends: the parent lists the pop-up and the
  // pop-up names its parent. Closing a pop-up has to undo both, which the tests below look at.
  TPopupScene Scene() {
    TPopupScene S;
    S.Parent = Shown(2, {100, 100, 500, 400});
    // Fills the parent's whole client area, 500 - 100 = 400 by 400 - 100 = 300, so a press that is
    // routed at any point of the window reaches this control.
    S.Control = AddFill(S.Parent->RootControl, {0, 0, 400, 300}, 0xFF00FF00);
    S.Popup = NewServices(5);
    S.Popup->SetBounds({150, 150, 250, 250});
    EXPECT_TRUE(S.Popup->ShowAsChildOf(S.Parent));
    Pump();
    EXPECT_TRUE(S.Popup->GetOption(0));
    EXPECT_EQ(S.Parent->Popups, std::vector<TDrawFormServices*>{S.Popup});
    EXPECT_EQ(S.Popup->PopupParent, S.Parent);
    EXPECT_TRUE(S.Parent->GetOption(0));
    return S;
  }
};

// The control looks at the pop-up from inside its own mouse handler. That catches the order: the
// pop-up must already be hidden when the press arrives, not just after the pump.
TEST_F(DrawFormServicesPopups, APressAnywhereOnTheWindowClosesItsPopupsBeforeItIsRouted) {
  TPopupScene S = Scene();
  // Starts as true, so the check fails too if the handler never sees a press.
  bool PopupOpenAtPress = true;
  S.Control->OnMouse = [&](TMouseData* M) {
    if (M->Kind == mkDown) PopupOpenAtPress = S.Popup->GetOption(0);
  };
  const TWindowHandle W = WindowOf(S.Parent);
  // The point lies clear of the pop-up, whose left and top edges are 150 - 100 = 50 pixels in from
  // the parent's.
  PointAt(S.Parent->Form, 10, 10);
  ASSERT_TRUE(Headless->SimulateClick(W, wmLButtonDown, mkLButton, MousePos(10, 10)));
  Pump();
  ASSERT_FALSE(S.Control->Mouse.empty());
  EXPECT_FALSE(PopupOpenAtPress);
  EXPECT_FALSE(S.Popup->GetOption(0));
  EXPECT_TRUE(S.Parent->Popups.empty());
  EXPECT_EQ(S.Popup->PopupParent, nullptr);
}

// With BlockClicksWhilePopups on, the move is swallowed while the pop-up stays open, and the press
// closes the pop-up but is swallowed as well. Input reaches the control again from the next event
// on.
TEST_F(DrawFormServicesPopups, WithClicksBlockedAPressOnlyClosesThePopups) {
  BlockClicksWhilePopups = true;
  TPopupScene S = Scene();
  const TWindowHandle W = WindowOf(S.Parent);
  PointAt(S.Parent->Form, 10, 10);
  ASSERT_TRUE(Headless->SimulateInput(W, wmMouseMove, 0, MousePos(10, 10)));
  Pump();
  EXPECT_TRUE(S.Control->Mouse.empty()) << "nothing is routed while pop-ups are open";
  ASSERT_TRUE(Headless->SimulateClick(W, wmLButtonDown, mkLButton, MousePos(10, 10)));
  Pump();
  EXPECT_FALSE(S.Popup->GetOption(0));
  EXPECT_TRUE(S.Control->Mouse.empty()) << "the press that closed them goes no further";
  // The release belongs to the press that was swallowed. The check below needs just one of the two
  // events, the release or the move, to reach the control.
  ASSERT_TRUE(Headless->SimulateInput(W, wmLButtonUp, 0, MousePos(10, 10)));
  ASSERT_TRUE(Headless->SimulateInput(W, wmMouseMove, 0, MousePos(12, 10)));
  Pump();
  EXPECT_FALSE(S.Control->Mouse.empty()) << "with the pop-ups closed input flows again";
}

// Four ways for a pop-up to go, with the same end state: it is hidden, neither side keeps a link
// to the other, and no shadow is left. The parent stays visible except where it was itself hidden.
TEST_F(DrawFormServicesPopups, HidingAMovingOrClosingLeaveNoPopupListed) {
  struct TCase {
    const char* What;
    // A plain function pointer, so the lambdas of the table can capture nothing and are handed the
    // window system and the scene.
    void (*Act)(THeadlessWndAPI* Api, TPopupScene& S);
    bool ParentVisible;
  };
  const TCase Cases[] = {
      {"the pop-up hidden by its own code", [](THeadlessWndAPI*, TPopupScene& S) { S.Popup->SetOption(0, false); },
       true},
      {"the parent window moved", [](THeadlessWndAPI* Api, TPopupScene& S) {
         // Shifted by 30 and 20 with the size still 400 by 300, so the move alone is what closes
         // the pop-up.
         Api->SimulateUserBounds(WindowOf(S.Parent), {130, 120, 530, 420});
       },
       true},
      {"the parent window hidden", [](THeadlessWndAPI*, TPopupScene& S) { S.Parent->SetOption(0, false); },
       false},
      {"the pop-up closed", [](THeadlessWndAPI*, TPopupScene& S) { S.Popup->Close(3); }, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    // A new pair of windows for each case, because the action before has already parted the old
    // pair.
    TPopupScene S = Scene();
    C.Act(Headless, S);
    Pump();
    EXPECT_FALSE(S.Popup->GetOption(0));
    EXPECT_TRUE(S.Parent->Popups.empty());
    EXPECT_EQ(S.Popup->PopupParent, nullptr);
    EXPECT_EQ(S.Parent->GetOption(0), C.ParentVisible);
    EXPECT_EQ(S.Popup->Form->Shadow, nullptr);
    S.Popup->Free();
    S.Parent->Free();
  }
}

// The counterpart of the moved window in the test above: bounds are reported again, but they equal
// those given in Scene. A report without a change must not close the pop-ups.
TEST_F(DrawFormServicesPopups, APressOnTheTitleBarThatMovesNothingLeavesThemOpen) {
  TPopupScene S = Scene();
  // Non-client presses are not reported here: the window stays where it is.
  Headless->SimulateUserBounds(WindowOf(S.Parent), {100, 100, 500, 400});
  Pump();
  EXPECT_TRUE(S.Popup->GetOption(0));
  EXPECT_EQ(S.Parent->Popups.size(), 1u);
}

TEST_F(DrawFormServicesPopups, NoShadowWindowIsLeftWhenTheWindowSystemCannotPictureIt) {
  // Both counts are taken before Scene, since showing the pop-up is what asks for the layered
  // picture.
  const int32_t Forms = FormCount();
  const int32_t Requests = Headless->LayeredRequests();
  TPopupScene S = Scene();
  EXPECT_GT(Headless->LayeredRequests(), Requests) << "the shadow's picture was offered";
  EXPECT_EQ(S.Popup->Form->Shadow, nullptr);
  EXPECT_EQ(FormCount(), Forms + 2) << "the parent and the pop-up, no shadow window";
}

// Both trees have a focused control and each key is sent to the parent's window, so what decides
// is the routing and not the focus. The pop-up is tried enabled, disabled and hidden, then the
// parent disabled.
TEST_F(DrawFormServicesPopups, KeysGoToTheNewestPopupNotToTheWindowsOwnTree) {
  TPopupScene S = Scene();
  S.Control->TabStop = 1;
  S.Control->SetFocus();
  TFillControl* InPopup = AddFill(S.Popup->RootControl, {0, 0, 50, 50}, 0xFF0000FF);
  InPopup->SetFocus();
  const TWindowHandle W = WindowOf(S.Parent);
  ASSERT_TRUE(Headless->SimulateInput(W, wmKeyDown, 'A', 1));
  Pump();
  EXPECT_EQ(InPopup->Keys, std::vector<uint16_t>{'A'});
  EXPECT_TRUE(S.Control->Keys.empty());
  // Handing over a key brackets the updates of the pop-up's form; the bracket must be closed
  // again, or the form would stop painting.
  EXPECT_EQ(S.Popup->Form->UpdateLock, 0);

  // Disabled services drop the keys meant for them.
  S.Popup->SetEnabled(false);
  ASSERT_TRUE(Headless->SimulateInput(W, wmKeyDown, 'B', 1));
  Pump();
  EXPECT_EQ(InPopup->Keys, std::vector<uint16_t>{'A'});
  EXPECT_TRUE(S.Control->Keys.empty());

  S.Popup->SetOption(0, false);
  ASSERT_TRUE(Headless->SimulateInput(W, wmKeyDown, 'C', 1));
  Pump();
  EXPECT_EQ(S.Control->Keys, std::vector<uint16_t>{'C'}) << "with no pop-up the window's tree has the keys";
  // With no pop-up left the parent's own state counts, so 'D' reaches nobody and the list still
  // ends with 'C'.
  S.Parent->SetEnabled(false);
  ASSERT_TRUE(Headless->SimulateInput(W, wmKeyDown, 'D', 1));
  Pump();
  EXPECT_EQ(S.Control->Keys, std::vector<uint16_t>{'C'});
}

// Frees the services it is given on the first key it gets (a pop-up that goes on Enter).
class TFreeOnKey : public TFillControl {
 public:
  using TFillControl::TFillControl;
  // The key is noted first, because Free may take this control along and nothing of it may be used
  // afterwards. The exchange clears Victim before the call, so a second key cannot free the
  // services twice.
  void KeyInput(TKeyboardData* K) override {
    TFillControl::KeyInput(K);
    if (Victim) std::exchange(Victim, nullptr)->Free();
  }
  // Not owned; null makes the control an ordinary fill control.
  TDrawFormServices* Victim = nullptr;
};

// The pop-up goes in the middle of its own key handling. The parent must drop it from its list,
// close its update brackets and route the next key to its own tree.
TEST_F(DrawFormServicesPopups, APopupFreedByTheKeyItIsGivenLeavesItsParentWorking) {
  TPopupScene S = Scene();
  S.Control->TabStop = 1;
  S.Control->SetFocus();
  // It lives in the tree of the very pop-up it frees, so the caller still on the stack has to
  // survive the loss of that tree.
  auto* Closer = new TFreeOnKey(S.Popup->RootControl->CreateChildFrame(), 0xFF0000FF);
  Closer->SetBounds({0, 0, 50, 50});
  Closer->Victim = S.Popup;
  Closer->SetFocus();
  // Taken when both windows exist, so the pop-up's form accounts for the one that is missing
  // later.
  const int32_t Forms = FormCount();
  const TWindowHandle W = WindowOf(S.Parent);
  ASSERT_TRUE(Headless->SimulateInput(W, wmKeyDown, vkReturn, 1));
  Pump();
  EXPECT_EQ(FormCount(), Forms - 1) << "the pop-up's form went once its key bracket closed";
  EXPECT_TRUE(S.Parent->Popups.empty());
  EXPECT_EQ(S.Parent->Form->UpdateLock, 0);
  ASSERT_TRUE(Headless->SimulateInput(W, wmKeyDown, 'A', 1));
  Pump();
  EXPECT_EQ(S.Control->Keys, std::vector<uint16_t>{'A'}) << "the window's tree has the keys again";
}

// The window starts at 400 by 300 with a minimum of 300 by 200. When a drag asks for less, the
// edge that moved is set back to the minimum distance from the edge that stayed.
TEST_F(DrawFormServices, ASizeBelowTheMinimumKeepsTheEdgeThatDidNotMove) {
  struct TCase {
    const char* What;
    TRect Asked, Got;
  };
  // Left edge at 250 leaves a width of 500 - 250 = 250, below 300, so left becomes 500 - 300 =
  // 200. Top at 260 leaves 140, below 200, so top becomes 400 - 200 = 200. For the right and
  // bottom edges the origin stays: 100 + 300 = 400 and 100 + 200 = 300.
  const TCase Cases[] = {
      {"left edge dragged right", {250, 100, 500, 400}, {200, 100, 500, 400}},
      {"right edge dragged left", {100, 100, 350, 400}, {100, 100, 400, 400}},
      {"top edge dragged down", {100, 260, 500, 400}, {100, 200, 500, 400}},
      {"bottom edge dragged up", {100, 100, 500, 150}, {100, 100, 500, 300}},
      {"large enough", {120, 100, 500, 400}, {120, 100, 500, 400}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TDrawFormServices* S = Shown(2, {100, 100, 500, 400});
    S->SetMinSize(300, 200);
    Headless->SimulateUserBounds(WindowOf(S), C.Asked);
    Pump();
    TRect R;
    S->GetBounds(R);
    EXPECT_EQ(R.Left, C.Got.Left);
    EXPECT_EQ(R.Top, C.Got.Top);
    EXPECT_EQ(R.Right, C.Got.Right);
    EXPECT_EQ(R.Bottom, C.Got.Bottom);
    EXPECT_EQ(S->RootControl->Width, C.Got.Right - C.Got.Left) << "the root follows the client area";
    S->Free();
  }
}

TEST_F(DrawFormServices, OptionsCaptionBoundsAndCursorReachTheWindow) {
  TDrawFormServices* S = Shown(1, {10, 20, 330, 260});
  EXPECT_TRUE(S->GetOption(0));
  S->SetCaption(u"Quorvane");
  std::u16string Text;
  S->GetCaption(Text);
  EXPECT_EQ(Text, u"Quorvane");
  EXPECT_EQ(S->Form->Caption(), u"Quorvane");

  // Options 1 and 2 are separate states: turning 2 on must not make 1 read as on.
  S->SetOption(2, true);
  Pump();
  EXPECT_TRUE(S->GetOption(2));
  EXPECT_FALSE(S->GetOption(1));
  S->SetOption(2, false);
  Pump();
  EXPECT_FALSE(S->GetOption(2));

  Headless->SetDisplays({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}});
  // The monitor list is refreshed after the display changed and before option 3 is set, so that
  // full screen can take the new width of 1920.
  GetScreen()->UpdateMonitors();
  S->SetOption(3, true);
  Pump();
  EXPECT_TRUE(S->GetOption(3));
  EXPECT_EQ(S->RootControl->Width, S->Form->ClientSize().X) << "full screen resizes the root";
  EXPECT_EQ(S->RootControl->Width, 1920);
  S->SetOption(3, false);
  Pump();
  EXPECT_FALSE(S->GetOption(3));
  // Back to the width it was shown with, 330 - 10 = 320.
  EXPECT_EQ(S->RootControl->Width, 320);

  EXPECT_FALSE(S->GetOption(4)) << "the software drawer";
  S->SetCursor(4);
  EXPECT_EQ(S->Cursor, 4);
  EXPECT_EQ(S->Form->DefaultCursor, 4);

  // The stay in full screen has not replaced the bounds to restore: left and right are still those
  // given to Shown.
  TRect R;
  S->GetRestoredBounds(R);
  EXPECT_EQ(R.Left, 10);
  EXPECT_EQ(R.Right, 330);
  S->SetOption(0, false);
  EXPECT_FALSE(S->GetOption(0));
  EXPECT_FALSE(S->IsActive());
}

// ShowModal does not return until the dialog closes, so the closing call is posted beforehand and
// runs inside the modal loop. There it also reads the owner's ModalCount, which is 1 during the
// run and 0 after it.
TEST_F(DrawFormServices, AModalShowAnswersTheResultItWasClosedWith) {
  TDrawFormServices* Owner = Shown(2, {0, 0, 300, 200});
  TDrawFormServices* Dialog = NewServices(3);
  Dialog->SetBounds({50, 50, 250, 150});
  struct TCloser {
    TDrawFormServices* Dialog;
    TDrawFormServices* Owner;
    // A value no count can have, so a call that never ran is told apart from a count of 0.
    int32_t OwnerModalCount = -1;
    void Run(TRefObject*, int32_t, TRefObject*) {
      OwnerModalCount = Owner->ModalCount;
      Dialog->Close(7);
    }
  } Closer{Dialog, Owner};
  App->PostCall(MakeMethod<&TCloser::Run>(&Closer), nullptr, 0, nullptr);
  EXPECT_EQ(TFormServices::ShowModal(Dialog, Owner), 7);
  EXPECT_EQ(Closer.OwnerModalCount, 1);
  EXPECT_FALSE(Dialog->GetOption(0));
  EXPECT_EQ(Owner->ModalCount, 0);
}

// A client that counts how often its own callback was reached.
class TCountingClient : public TTextInputClient {
 public:
  // Sets its own callback at once. The services put theirs in its place while the client is set,
  // pass events on to this one and give it back when the client changes.
  TCountingClient() { Callback = MakeMethod<&TCountingClient::Own>(this); }
  bool ReplaceText(const std::u16string&, int32_t, int32_t) override { return true; }
  void GetText(std::u16string& T, int32_t, int32_t) override { T.clear(); }
  int32_t GetTextLength() override { return 0; }
  bool Own(TTextInputClient*, uint8_t, intptr_t) {
    ++Calls;
    return true;
  }
  int32_t Calls = 0;
};

// Each tceKeyInputBegins adds one to the form's update lock and each tceKeyInputEnds takes one
// off. The services count the open brackets themselves, so they can close them when the client
// changes halfway.
TEST_F(DrawFormServices, AnInputClientsKeyEventsBracketTheFormsUpdates) {
  TDrawFormServices* S = Shown(2, {0, 0, 300, 200});
  auto A = MakeRef<TCountingClient>();
  auto B = MakeRef<TCountingClient>();
  // Kept for the comparison below, since SetInputClient changes the Callback of the client it is
  // given.
  const TTextInputCallback AOwn = A->Callback;
  S->SetInputClient(A.Get());
  EXPECT_EQ(S->GetInputClient(), A.Get());
  EXPECT_EQ(S->Form->Controller()->InputClient(), A.Get());
  EXPECT_TRUE(TTextInputClient::CallClient(A.Get(), tceKeyInputBegins));
  EXPECT_EQ(S->Form->UpdateLock, 1);
  EXPECT_EQ(A->Calls, 1) << "the client's own callback is still reached";
  // A second begin with no end between them: the brackets nest, and both are still open when the
  // client changes.
  TTextInputClient::CallClient(A.Get(), tceKeyInputBegins);
  EXPECT_EQ(S->Form->UpdateLock, 2);

  // Another client: the open brackets close and A gets its own callback back, with no
  // assertion from the controller.
  S->SetInputClient(B.Get());
  EXPECT_EQ(S->Form->UpdateLock, 0);
  EXPECT_EQ(S->InputLocks, 0);
  EXPECT_TRUE(A->Callback == AOwn);
  EXPECT_EQ(S->Form->Controller()->InputClient(), B.Get());
  TTextInputClient::CallClient(B.Get(), tceKeyInputBegins);
  EXPECT_EQ(S->Form->UpdateLock, 1);
  TTextInputClient::CallClient(B.Get(), tceKeyInputEnds);
  TTextInputClient::CallClient(B.Get(), tceKeyInputEnds);  // one too many: nothing to close
  EXPECT_EQ(S->Form->UpdateLock, 0);
  // The surplus end must not upset the count shared by the frames either.
  EXPECT_EQ(FrameLockCount(), 0);
  // Detaches B before the test's local references go.
  S->SetInputClient(nullptr);
  EXPECT_EQ(S->GetInputClient(), nullptr);
  EXPECT_EQ(S->Form->Controller()->InputClient(), nullptr);
}

// First the picture after a full refresh, then a partial paint. The colours are compared without
// their top byte, since the palette's colour is masked to 24 bits.
TEST_F(DrawFormServices, AFormPaintsThePalettesColourAroundItsControls) {
  TDrawFormServices* S = Shown(2, {0, 0, 300, 200});
  const uint32_t Back = GetStylesStore(CurrentPalette)->PaletteColor(0) & 0xFFFFFF;
  EXPECT_EQ(S->Form->Color() & 0xFFFFFF, Back);
  TFillControl* C = AddFill(S->RootControl, {40, 30, 140, 90}, 0xFFC01020);
  TFillControl* D = AddFill(S->RootControl, {200, 100, 260, 160}, 0xFF1020C0);
  S->Refresh();
  // The right and bottom edges of a control are exclusive: in {40, 30, 140, 90} the first pixel
  // painted is 40,30 and the last 139,89, while 39,29 and 140,90 show the form's colour.
  EXPECT_EQ(Presented(S->Form, 39, 29), Back);
  EXPECT_EQ(Presented(S->Form, 40, 30), 0xC01020);
  EXPECT_EQ(Presented(S->Form, 139, 89), 0xC01020);
  EXPECT_EQ(Presented(S->Form, 140, 90), Back);
  EXPECT_EQ(Presented(S->Form, 230, 130), 0x1020C0);
  EXPECT_EQ(Presented(S->Form, 299, 199), Back);

  // Only C is invalidated: D keeps its pixels although its colour changed.
  const int32_t CPaints = C->Paints, DPaints = D->Paints;
  C->Colour = 0xFF20C010;
  D->Colour = 0xFFFFFFFF;
  S->Form->BeginUpdate();
  C->Invalidate();
  // Ending the update paints what was invalidated inside it, so no pump is needed before the
  // checks.
  S->Form->EndUpdate();
  EXPECT_EQ(C->Paints, CPaints + 1);
  EXPECT_EQ(D->Paints, DPaints);
  EXPECT_EQ(Presented(S->Form, 40, 30), 0x20C010);
  EXPECT_EQ(Presented(S->Form, 230, 130), 0x1020C0);
}

// Two windows of one palette get the same styles object, which points to the store of that
// palette; a child control gets it through its root.
TEST_F(DrawFormServices, RootControlsOfAPaletteShareTheirStyles) {
  TDrawFormServices* A = NewServices(2);
  TDrawFormServices* B = NewServices(2);
  auto* RA = static_cast<TRootControl*>(A->RootControl);
  auto* RB = static_cast<TRootControl*>(B->RootControl);
  EXPECT_EQ(RA->Palette, CurrentPalette);
  ASSERT_NE(RA->GetControlStyles(), nullptr);
  EXPECT_EQ(RA->GetControlStyles(), RB->GetControlStyles());
  EXPECT_EQ(RA->GetControlStyles()->Store, GetStylesStore(CurrentPalette));
  TFillControl* C = AddFill(RA, {0, 0, 10, 10}, 0);
  EXPECT_EQ(C->GetControlStyles(), RA->GetControlStyles()) << "the tree asks its root";
  TRect Extent{0, 0, 0, 0};
  // Given a real size first, so that the empty extent comes from the root painting nothing and not
  // from a root of size 0.
  RA->SetSize(100, 100);
  RA->GetPaintExtent(Extent);
  EXPECT_TRUE(DrawRectEmpty(Extent)) << "the root paints nothing of its own";
}

TEST_F(DrawFormServices, TheToolkitsHooksAnswerForControlsAndTheirWindows) {
  // Set before the window is made, as the root control takes the current palette when it is
  // created.
  CurrentPalette = 1;
  TDrawFormServices* S = Shown(2, {0, 0, 300, 200});
  TFillControl* C = AddFill(S->RootControl, {0, 0, 10, 10}, 0);
  TMenuStyleInfo Info;
  ASSERT_NE(MenuStyleHook, nullptr);
  ASSERT_TRUE(MenuStyleHook(C, Info));
  EXPECT_TRUE(Info.DarkPalette);
  const uint32_t Mid = GetStylesStore(1)->PaletteColor(0.5f);
  // The palette's colour keeps red in bits 16 to 23 and blue in the lowest byte; the style info
  // holds them as separate fields.
  EXPECT_EQ(Info.MidColor.R, (Mid >> 16) & 0xFF);
  EXPECT_EQ(Info.MidColor.B, Mid & 0xFF);
  // Without a control there are no styles to ask, so the hook answers false.
  EXPECT_FALSE(MenuStyleHook(nullptr, Info));

  // The menus of the window take the dark theme.
  TMenuServices* M = S->GetMenuServices();
  ASSERT_NE(M, nullptr);
  EXPECT_EQ(S->GetMenuServices(), M) << "made once";
  auto* BM = dynamic_cast<TBackendMenuServices*>(M);
  ASSERT_NE(BM, nullptr);
  ASSERT_NE(BM->Theme, nullptr);
  const TPopupColors Dark = PopupColorsOf(BM->Theme);
  TControlStyles* Styles = C->GetControlStyles();
  // FColorToARGB is given 0 for the alpha, so the menu's colours are masked to 24 bits before they
  // are compared.
  EXPECT_EQ(Dark.Back & 0xFFFFFF, FColorToARGB(Styles->Font.BkColor, 0)) << "the bar in the style font's back colour";
  EXPECT_EQ(Dark.Text & 0xFFFFFF, FColorToARGB(Styles->Font.Color, 0));
  EXPECT_EQ(Dark.DisabledText & 0xFFFFFF, Mid & 0xFFFFFF) << "disabled items in the palette's middle";
  // A null theme gives the standard colours, which shows that the window's theme really changes
  // something.
  EXPECT_NE(Dark.Back, PopupColorsOf(nullptr).Back);

  // Either the control or the services is enough to find the window; with neither the answer is 0,
  // no owner.
  EXPECT_EQ(DialogOwnerWindow(nullptr, C), WindowOf(S));
  EXPECT_EQ(DialogOwnerWindow(S, nullptr), WindowOf(S));
  EXPECT_EQ(DialogOwnerWindow(nullptr, nullptr), 0u);
}

// The default form colour is read after the services are made, because creating them is what sets
// it.
TEST_F(DrawFormServices, AllocatingSetsTheDefaultFormColourFromThePalette) {
  CurrentPalette = 0;
  TDrawFormServices* S = NewServices(2);
  const uint32_t Back = GetStylesStore(0)->PaletteColor(0);
  uint32_t Bgr = 0;
  ASSERT_TRUE(GetDefaultFormColor(Bgr));
  // The bytes go in from the lowest up, blue, green, red: a palette colour of 0x102030 would be
  // passed as 0x30, 0x20, 0x10.
  EXPECT_EQ(Bgr, FColorToTColor(TFColor{uint8_t(Back), uint8_t(Back >> 8), uint8_t(Back >> 16)}));
  EXPECT_EQ(S->Form->Color() & 0xFFFFFF, Back & 0xFFFFFF);
  EXPECT_EQ(static_cast<TRootControl*>(S->RootControl)->Palette, 0);
}

}  // namespace draw_form_services_test

namespace draw_form_services_test {

// Here the services go first and have to take their form with them, the reverse of closing the
// main window, where the form goes and takes the services. Keep stays, so the application still
// has a form.
TEST_F(DrawFormServices, ServicesFreedFirstTakeTheirFormAlong) {
  TDrawFormServices* Keep = Shown(2, {0, 0, 100, 100});
  TDrawFormServices* S = Shown(2, {0, 0, 100, 100});
  AddFill(S->RootControl, {0, 0, 10, 10}, 0);
  const int32_t Forms = FormCount();
  const int32_t Live = FormServicesCount();
  S->Free();
  EXPECT_EQ(FormCount(), Forms - 1);
  EXPECT_EQ(FormServicesCount(), Live - 1);
  EXPECT_TRUE(Keep->GetOption(0));
}

// Resizes the form that sends it its destruction.
class TResizeOnDestroying : public TEventHandler {
 public:
  // Registered on a form's events, so Sender can be cast to TXqForm. The resize is made while the
  // form is being destroyed, when its controls may be gone already.
  void HandleEvent(TRefObject* Sender, int32_t Code, void* Data) override {
    TEventHandler::HandleEvent(Sender, Code, Data);
    if (Code == feDestroying) {
      static_cast<TXqForm*>(Sender)->SetBoundsRect({0, 0, 333, 222});
      ++Resizes;
    }
  }
  int32_t Resizes = 0;
};

// The form is freed directly, not through its services. The resize sent from feDestroying must
// then not be passed on to a root control that no longer exists.
TEST_F(DrawFormServices, AWindowResizedWhileItGoesReachesNoFreedControl) {
  TDrawFormServices* Keep = Shown(2, {0, 0, 100, 100});
  TDrawFormServices* S = Shown(2, {100, 100, 500, 400});
  AddFill(S->RootControl, {0, 0, 10, 10}, 0);
  auto Resizer = MakeRef<TResizeOnDestroying>();
  S->Form->Events()->AddHandler(feDestroying, Resizer.Get());
  const int32_t Forms = FormCount();
  S->Form->Free();
  Pump();
  // The handler did run, and once: without this the test would also pass if no resize had been
  // tried.
  EXPECT_EQ(Resizer->Resizes, 1);
  EXPECT_EQ(FormCount(), Forms - 1);
  EXPECT_TRUE(Keep->GetOption(0));
}

TEST_F(DrawFormServices, KeyStateProgressAndLayeredContentGoToTheController) {
  TDrawFormServices* S = Shown(2, {0, 0, 100, 100});
  Headless->SetKeyState(vkShift, true);
  EXPECT_TRUE(S->IsKeyDown(vkShift));
  EXPECT_FALSE(S->IsKeyDown('Q'));
  S->SetTaskbarProgress(2, 30, 60);
  // Progress state 2 with 30 of 60 reaches the controller as flag 4.
  EXPECT_EQ(static_cast<TBackendFormController*>(S->Form->Controller())->ProgressFlag(), 4);
  S->SetTaskbarProgress(1, 5, 0);  // no maximum: no division
  const int32_t Requests = Headless->LayeredRequests();
  auto Picture = MakeRef<TDirectBitmap>(4, 3, PixelFormatA8R8G8B8);
  // Detach hands the test's reference to the picture over to the image, so Picture must not be
  // used after this.
  TRef<TImage> Image = SysImageFromBitmap(Picture.Detach(), true, u"layered");
  EXPECT_FALSE(S->UpdateLayered(Image.Get(), false, 0.5f)) << "the window system cannot";
  // The false above comes from the window system: the request was made, and it was refused there.
  EXPECT_EQ(Headless->LayeredRequests(), Requests + 1);
}

// The repaint happens inside the notification itself, so the count is compared with no pump
// between.
TEST_F(DrawFormServices, ADesktopSwitchRepaintsEveryWindow) {
  TDrawFormServices* S = Shown(2, {0, 0, 100, 100});
  TFillControl* C = AddFill(S->RootControl, {0, 0, 10, 10}, 0xFF102030);
  S->Refresh();
  const int32_t Paints = C->Paints;
  NotifyDesktopChange();
  EXPECT_EQ(C->Paints, Paints + 1);
}

// The hooks are installed when the test starts. Finalizing brings back what was there before them,
// which here is null for each of the five checked.
TEST_F(DrawFormServices, FinalizingPutsBackTheHooksItFound) {
  FinalizeControls();
  EXPECT_EQ(AllocFormFunc, nullptr);
  EXPECT_EQ(MenuStyleHook, nullptr);
  EXPECT_EQ(DialogOwnerWindowHook, nullptr);
  EXPECT_EQ(CreateCheckBoxFunc, nullptr);
  EXPECT_EQ(CreateRadioButtonFunc, nullptr);
  InitializeControls();
  EXPECT_EQ(AllocFormFunc, &CreateDrawFormServices);
  EXPECT_EQ(MenuStyleHook, &ControlMenuStyle);
  EXPECT_EQ(DialogOwnerWindowHook, &ControlDialogOwnerWindow);
  EXPECT_EQ(CreateCheckBoxFunc, &CreateStyledCheckBox);
  EXPECT_EQ(CreateRadioButtonFunc, &CreateStyledRadioButton);
  // If this second call saved the hooks again, it would save the toolkit's own, and the finalize
  // below would put ControlMenuStyle back instead of null.
  InitializeControls();  // once only: the hooks found stay the ones before
  FinalizeControls();
  EXPECT_EQ(MenuStyleHook, nullptr);
  // Leaves the hooks installed, as they were when the test began.
  InitializeControls();
}

}  // namespace draw_form_services_test
