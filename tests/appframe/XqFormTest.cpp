// Forms without a native window: the update table, batches, events, setters that store what
// the controller did not carry out, the modal-child rules and the base controller's input
// client hook.
#include "appframe/XqForm.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "appframe/FormController.h"
#include "foundation/Assert.h"
#include "support/AssertText.h"

namespace {
namespace xqformtest {

bool XqSameRect(const TRect& A, const TRect& B) {
  return A.Left == B.Left && A.Top == B.Top && A.Right == B.Right && A.Bottom == B.Bottom;
}

// A controller that never has a window: every setter leaves the change to the form.
class TWindowlessController : public TFormController {
 public:
  using TFormController::TFormController;
  // These count the calls that reach the controller, so a test can tell a request passed on from
  // one the form swallowed.
  int32_t Activates = 0;
  int32_t Flashes = 0;
  int32_t Closes = 0;
  // The rectangle is 100 wide and 200 high; the first test reads its left edge and height back
  // from a new form.
  void GetDefaultBounds(TRect& Rect) override { Rect = {10, 20, 110, 220}; }
  bool HasMouseCapture() override { return false; }
  // The form's top left corner serves as the client origin: with the default bounds, client point
  // 1,2 becomes screen point 11,22, and ScreenToClient takes the same offset off again.
  TPoint ClientToScreen(TPoint P) override { return {P.X + Form()->BoundsRect().Left, P.Y + Form()->BoundsRect().Top}; }
  TPoint ScreenToClient(TPoint P) override { return {P.X - Form()->BoundsRect().Left, P.Y - Form()->BoundsRect().Top}; }
  bool SetBoundsRect(const TRect&) override { return false; }
  bool SetCaption(const std::u16string&) override { return false; }
  bool SetCursor(int32_t) override { return false; }
  bool SetVisible(bool) override { return false; }
  bool SetFlag8(bool) override { return false; }
  bool SetZOrder(uint8_t) override { return false; }
  bool SetWindowState(uint8_t) override { return false; }
  bool SetBorderStyle(uint8_t) override { return false; }
  bool SetBorderIcons(uint8_t) override { return false; }
  void SetFullScreen(bool) override {}
  void Flash() override { ++Flashes; }
  void Activate() override { ++Activates; }
  void Close() override { ++Closes; }
  void CaptureMouse() override {}
  void ReleaseMouse() override {}
  void Invalidate() override {}
  void InvalidateRect(const TRect&) override {}
  TRect GetClientRect() override { return {0, 0, Form()->Width(), Form()->Height()}; }
  TPoint ClientOrigin() override { return {0, 0}; }
  TWindowHandle Handle() override { return 0; }
  bool IsFullScreen() override { return false; }
};

TFormController* MakeWindowless(TXqForm* Form) { return new TWindowlessController(Form); }
// The cast is unchecked, so it holds only for forms created with MakeWindowless.
TWindowlessController* WindowlessOf(TXqForm* Form) { return static_cast<TWindowlessController*>(Form->Controller()); }

// Records the codes it gets; OnEvent runs for each.
class TXqEventRecorder : public TEventHandler {
 public:
  std::vector<int32_t> Codes;
  std::function<void(int32_t Code, void* Data)> OnEvent;
  void HandleEvent(TRefObject*, int32_t Code, void* Data) override {
    // The code is stored before OnEvent runs, so a callback that looks at Codes finds its own
    // event there already.
    Codes.push_back(Code);
    if (OnEvent) OnEvent(Code, Data);
  }
  void Listen(TXqForm* Form) {
    // One recorder listens to every code from 0 to 23, which puts all of them into a single list
    // in the order they fire. An event numbered above 23 would go unnoticed.
    for (int32_t C = 0; C <= 23; ++C) Form->Events()->AddHandler(C, this);
  }
};

class XqFormTest : public testing::Test {
 protected:
  void SetUp() override {
    // The default colour is shared by all forms and taken when a form is created, so a leftover
    // from another test has to go first.
    ClearDefaultFormColor();
    Form = TXqForm::Create(&MakeWindowless);
    Rec = new TXqEventRecorder();
    // Listening starts after creation, so Codes holds nothing that was fired while the form was
    // being made.
    Rec->Listen(Form);
  }
  void TearDown() override {
    Rec->OnEvent = nullptr;  // it may capture the test's locals
    // Form is null when the test freed it itself. Otherwise freeing it fires feDestroying once
    // more, into a recorder that still exists.
    if (Form) Form->Free();
    Rec->Free();
  }
  TXqForm* Form = nullptr;
  TXqEventRecorder* Rec = nullptr;
};

}  // namespace xqformtest
}  // namespace

using namespace xqformtest;

TEST_F(XqFormTest, StartsWithTheControllersDefaultsAndJoinsTheList) {
  EXPECT_EQ(Form->BoundsRect().Left, 10);
  EXPECT_EQ(Form->Height(), 200);
  EXPECT_EQ(Form->BorderStyle(), 1);
  EXPECT_EQ(Form->BorderIcons(), 7);
  EXPECT_EQ(Form->Color(), 0xFFFFFFFFu);  // no default colour: opaque white
  TXqForm* Second = TXqForm::Create(&MakeWindowless);
  EXPECT_EQ(FormCount(), 2);
  // A new form goes to the head of the list, so the walk from FirstForm runs from newest to
  // oldest.
  EXPECT_EQ(FirstForm(), Second);
  EXPECT_EQ(NextForm(Second), Form);
  Second->Free();
  EXPECT_EQ(FormCount(), 1);
  EXPECT_EQ(FirstForm(), Form);
}

TEST_F(XqFormTest, ABatchStoresEverythingBeforeAnnouncingInOrder) {
  std::vector<TRect> Seen;
  // The bounds are copied at each event, because afterwards only the final rectangle could be
  // seen.
  Rec->OnEvent = [&](int32_t, void*) { Seen.push_back(Form->BoundsRect()); };
  TFormUpdate U[2];
  U[0].Kind = fuSize;
  U[0].Width = 300;
  U[0].Height = 50;
  U[1].Kind = fuPosition;
  U[1].X = -5;
  U[1].Y = 7;
  Form->ApplyUpdate(U, 2);
  EXPECT_EQ(Rec->Codes, (std::vector<int32_t>{feResized, feMoved}));
  ASSERT_EQ(Seen.size(), 2u);
  // Position -5,7 with size 300 by 50 gives right 295 and bottom 57. Had the size been announced
  // before the position was stored, the first copy would read 10,20,310,70.
  for (const TRect& R : Seen) EXPECT_TRUE(XqSameRect(R, {-5, 7, 295, 57}));
}

TEST_F(XqFormTest, SetBoundsRectWithoutWindowProposesThenAnnouncesSizeAndPosition) {
  Rec->OnEvent = [](int32_t Code, void* Data) {
    // The handler edits the proposed rectangle in place and the form stores the result: right 50
    // becomes 60.
    if (Code == feAdjustBounds) static_cast<TAdjustBoundsData*>(Data)->Rect.Right += 10;
  };
  Form->SetBoundsRect({0, 0, 50, 60});
  EXPECT_EQ(Rec->Codes, (std::vector<int32_t>{feAdjustBounds, feResized, feMoved}));
  EXPECT_TRUE(XqSameRect(Form->BoundsRect(), {0, 0, 60, 60}));
}

TEST_F(XqFormTest, SettersWithTheStoredValueFireNothing) {
  // Each setter gets the value a new form already holds, such as border style 1 and icons 7. If
  // one of those defaults changes, its entry here has to follow.
  const std::vector<std::function<void()>> Same = {
      [&] { Form->SetBoundsRect(Form->BoundsRect()); },
      [&] { Form->SetCaption(u""); },
      [&] { Form->SetCursor(0); },
      [&] { Form->SetVisible(false); },
      [&] { Form->SetFlag8(false); },
      [&] { Form->SetWindowState(0); },
      [&] { Form->SetBorderStyle(1); },
      [&] { Form->SetBorderIcons(7); },
  };
  for (const auto& F : Same) F();
  for (int32_t C : Rec->Codes) EXPECT_EQ(C, feAdjustBounds);  // the proposal only
  Form->SetCaption(u"x");
  Form->SetWindowState(2);
  Form->SetBorderStyle(4);
  EXPECT_EQ(Rec->Codes.back(), feBorderStyle);
  EXPECT_EQ(Form->Caption(), u"x");
  EXPECT_EQ(Form->WindowState(), 2);
}

TEST_F(XqFormTest, AnInvalidKindFailsTheWholeBatch) {
  // Changed accepts 3 and 13 in ChangedMapsKindsToEvents, yet a batch refuses both, so the two do
  // not share one range of kinds. 200 lies far outside either.
  for (uint8_t Bad : {uint8_t(3), uint8_t(13), uint8_t(200)}) {
    TFormUpdate U[2];
    // The valid update stands first on purpose: if kinds were checked while applying, the caption
    // would already be "new" when the bad one is met. The empty caption below shows that the whole
    // batch is checked before anything is stored.
    U[0].Kind = fuCaption;
    U[0].Caption = u"new";
    U[1].Kind = Bad;
    EXPECT_EQ(AssertTextOf([&] { Form->ApplyUpdate(U, 2); }), u"Invalid form update kind");
  }
  EXPECT_EQ(AssertTextOf([&] { Form->ApplyUpdate(nullptr, 0); }), u"Empty form update batch");
  EXPECT_EQ(Form->Caption(), u"");
  EXPECT_TRUE(Rec->Codes.empty());
}

TEST_F(XqFormTest, ChangedMapsKindsToEvents) {
  // Kind K fires event K + 1, from 0 giving 1 up to 13 giving 14. Changed only announces; no value
  // needs to differ for it to fire.
  for (int32_t K = 0; K <= 13; ++K) Form->Changed(K);
  std::vector<int32_t> Expected;
  for (int32_t K = 0; K <= 13; ++K) Expected.push_back(K + 1);
  EXPECT_EQ(Rec->Codes, Expected);
}

TEST_F(XqFormTest, ActivatingAFormWithAModalChildActivatesTheChild) {
  TXqForm* Child = TXqForm::Create(&MakeWindowless);
  // The owner's modal child is set while the child's modal loop runs; look at the owner then.
  TFormUpdate Activate;
  Activate.Kind = fuActivated;
  bool Checked = false;
  TXqEventRecorder* ChildRec = new TXqEventRecorder();
  ChildRec->OnEvent = [&](int32_t Code, void*) {
    // feVisible comes for hiding as well, so the test on Visible keeps the SetVisible(false) below
    // from running these checks a second time.
    if (Code != feVisible || !Child->Visible()) return;
    // The owner is told that it became active while its modal child is up: it stays inactive, and
    // the child is activated and flashed once instead.
    Form->ApplyUpdate(&Activate, 1);
    EXPECT_FALSE(Form->Active());
    EXPECT_EQ(WindowlessOf(Child)->Activates, 1);
    EXPECT_EQ(WindowlessOf(Child)->Flashes, 1);
    // Close, Show and ShowModal do nothing now.
    Form->Close();
    EXPECT_EQ(WindowlessOf(Form)->Closes, 0);
    Child->ShowModal(Form);
    // The expectations above sit in a callback and would pass silently if it never ran; the flag
    // proves that it did.
    Checked = true;
    Child->SetVisible(false);
  };
  ChildRec->Listen(Child);
  Child->ShowModal(Form);  // no application: the loop ends once hidden
  EXPECT_TRUE(Checked);
  EXPECT_EQ(Form->Controller()->ModalChild(), nullptr);
  EXPECT_EQ(WindowlessOf(Form)->Activates, 1);  // the owner is activated on the way out
  // The same update takes effect now, because the owner no longer has a modal child.
  Form->ApplyUpdate(&Activate, 1);
  EXPECT_TRUE(Form->Active());
  Form->Close();
  EXPECT_EQ(WindowlessOf(Form)->Closes, 1);
  ChildRec->Free();
  Child->Free();
}

TEST_F(XqFormTest, ShowOnAVisibleFormDoesNothing) {
  Form->SetVisible(true);
  Rec->Codes.clear();
  Form->Show(nullptr);
  // The call has to return at once: a modal loop entered here would run until the form is hidden,
  // and nothing hides it.
  Form->ShowModal(nullptr);
  EXPECT_FALSE(Form->PopupShown());
  EXPECT_TRUE(Rec->Codes.empty());
  Form->SetVisible(false);
  Form->Show(nullptr);
  EXPECT_TRUE(Form->Visible());
  // PopupShown is set by Show, not by SetVisible, and hiding the form clears it again.
  EXPECT_TRUE(Form->PopupShown());
  Form->SetVisible(false);
  EXPECT_FALSE(Form->PopupShown());
}

TEST_F(XqFormTest, AConsumedKeyReturnsZero) {
  Rec->OnEvent = [](int32_t Code, void* Data) {
    // A handler consumes a key by setting it to 0 in the event's record. KeyEvent returns that 0
    // and also writes it to the caller's variable, while 'R', which nobody touches, comes back
    // unchanged.
    if (Code == feKey && static_cast<TKeybordData*>(Data)->Key == 'Q') static_cast<TKeybordData*>(Data)->Key = 0;
  };
  uint16_t Key = 'Q';
  EXPECT_EQ(Form->KeyEvent(1, Key, ssShift), 0);
  EXPECT_EQ(Key, 0);
  Key = 'R';
  EXPECT_EQ(Form->KeyEvent(1, Key, 0), 'R');
  // The form keeps the record of the last key event, so the ssShift of the first call must not
  // linger.
  EXPECT_EQ(Form->KeyData()->Shift, 0);
}

TEST_F(XqFormTest, TheWheelRecordIsClaimedForTheHandlersOwner) {
  int Owner = 0;
  Rec->OnEvent = [&](int32_t Code, void* Data) {
    if (Code == feWheel) static_cast<TMouseWheelData*>(Data)->Wheel.Owner = &Owner;
  };
  TWheelRecord W = MakeWheelRecord(1, 0, nullptr);
  // The record came without an owner and the handler put one in, so the event counts as taken and
  // the owner is copied back to W.
  EXPECT_TRUE(Form->MouseWheelEvent(0, 3, 4, W));
  EXPECT_EQ(W.Owner, &Owner);
  EXPECT_EQ(Form->WheelData()->X, 3);
  int Other = 0;
  TWheelRecord Taken = MakeWheelRecord(1, 0, &Other);
  // A record that already has an owner is refused, and that owner stays, although the handler
  // would write its own.
  EXPECT_FALSE(Form->MouseWheelEvent(0, 3, 4, Taken));
  EXPECT_EQ(Taken.Owner, &Other);
}

TEST_F(XqFormTest, DestroyingFiresEventZeroWhileControllerAndEventsExist) {
  bool Alive = false;
  Rec->OnEvent = [&](int32_t Code, void*) {
    // The state is sampled inside the handler, since the form can no longer be asked once Free has
    // returned.
    if (Code == feDestroying) Alive = Form->Controller() != nullptr && Form->Events() != nullptr;
  };
  Form->Free();
  // Without this TearDown would free the form a second time.
  Form = nullptr;
  EXPECT_TRUE(Alive);
  EXPECT_EQ(Rec->Codes, std::vector<int32_t>{feDestroying});
}

TEST(XqFormFactory, FactoryRulesAndMissingController) {
  // The factory is a single shared setting and installing over an existing one is an assertion, so
  // the test clears it at both ends.
  ClearFormControllerFactory();
  EXPECT_EQ(AssertTextOf([] { TXqForm::Create(); }), u"No form controller factory");
  EXPECT_EQ(AssertTextOf([] { TXqForm::Create([](TXqForm*) -> TFormController* { return nullptr; }); }),
            u"The form has no controller");
  // Neither failed creation may leave a half-made form in the list.
  EXPECT_EQ(FormCount(), 0);
  SetFormControllerFactory(&MakeWindowless);
  EXPECT_EQ(AssertTextOf([] { SetFormControllerFactory(&MakeWindowless); }),
            u"A form controller factory is installed already");
  TXqForm* F = TXqForm::Create();
  EXPECT_NE(dynamic_cast<TWindowlessController*>(F->Controller()), nullptr);
  F->Free();
  ClearFormControllerFactory();
}

TEST(XqFormFactory, DefaultColourIsOpaqueAndWhiteWhenUnset) {
  uint32_t C = 0;
  ClearDefaultFormColor();
  EXPECT_FALSE(GetDefaultFormColor(C));
  // The colour is written even when the result is false: white, without the opaque top byte that a
  // form's own colour carries.
  EXPECT_EQ(C, 0xFFFFFFu);
  SetDefaultFormColor(0x00332211);  // blue 0x33, green 0x22, red 0x11
  EXPECT_TRUE(GetDefaultFormColor(C));
  TXqForm* F = TXqForm::Create(&MakeWindowless);
  // The default has blue in the high byte and the form's colour has red there, so 0x332211 turns
  // into 0x112233, with 0xFF added on top for opaque.
  EXPECT_EQ(F->Color(), 0xFF112233u);
  F->Free();
  ClearDefaultFormColor();
}
