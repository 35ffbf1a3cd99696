// The form services over an in-memory window (the abstract operations answer from fields),
// the screen of the headless backend with configured displays, and the form component.
#include "controls/FormServices.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "../appframe/AppFixture.h"
#include "FrameFixtures.h"
#include "appframe/Screen.h"
#include "controls/FormComponent.h"
#include "controls/StylesStore.h"
#include "foundation/ScopeGuard.h"

namespace form_services_test {

using framefix::TRecDevice;

// A window kept in fields.
class TMemServices : public TFormServices {
 public:
  using TFormServices::TFormServices;
  void GetCaption(std::u16string& T) override { T = Caption; }
  void SetCaption(const std::u16string& T) override { Caption = T; }
  // Options outside 0 to 4 read as false, and setting one stores nothing.
  bool GetOption(int32_t O) override { return O >= 0 && O < 5 && Options[O]; }
  void SetOption(int32_t O, bool V) override {
    // Counts each call, even one that changes nothing, so a test can tell a skipped set from a
    // repeated one.
    ++OptionSets;
    if (O >= 0 && O < 5) Options[O] = V;
  }
  void GetBounds(TRect& R) override { R = Bounds; }
  void SetBounds(const TRect& R) override {
    // Counted for the same reason: a window set to the bounds it already has looks unmoved but was
    // still touched.
    ++BoundsSets;
    Bounds = R;
  }
  bool IsActive() override { return false; }
  TMenuServices* GetMenuServices() override { return Menus.Get(); }
  // The modal run is a callback, so a test can look at the state while the window is modal, or
  // throw from inside it. Without a callback the result is 0.
  int32_t DoShowModal(TFormServices* Owner) override { return Modal ? Modal(Owner) : 0; }
  void Refresh() override {}
  bool ShowAsChildOf(TFormServices*) override { return false; }
  void Close(int32_t) override {}
  void GetRestoredBounds(TRect& R) override { R = Bounds; }
  bool IsKeyDown(int32_t) override { return false; }

  std::u16string Caption;
  bool Options[5] = {};
  int32_t OptionSets = 0;
  TRect Bounds{0, 0, 0, 0};
  int32_t BoundsSets = 0;
  TRef<TMenuServices> Menus;
  std::function<int32_t(TFormServices*)> Modal;
};

// Menu services that never show anything.
class TMemMenus : public TMenuServices {
 public:
  TMainMenuItem* AddMainMenuItem(const std::u16string&) override { return nullptr; }
  void ShowPopup(int32_t, int32_t, TMenuDesc*) override {}
};

// A menu description that counts its teardown.
class TCountedMenu : public TMenuDesc {
 public:
  // The counter belongs to the test, so it can still be read after the menu itself is gone.
  explicit TCountedMenu(int32_t* ADisposed) : Disposed(ADisposed) {}
  void Dispose() override {
    ++*Disposed;
    TMenuDesc::Dispose();
  }
  int32_t* Disposed;
};

// Got equals Want; both shown when not.
testing::AssertionResult SameBounds(const TRect& Got, const TRect& Want) {
  if (DrawSameRect(Got, Want)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "(" << Got.Left << ", " << Got.Top << ", " << Got.Right << ", " << Got.Bottom
                                     << ") instead of (" << Want.Left << ", " << Want.Top << ", " << Want.Right << ", "
                                     << Want.Bottom << ")";
}

// Runs each test on the headless window backend. Tests set displays there, and the screen, the
// services and the controls then work from them.
class FormServices : public TAppTest {
 protected:
  void SetUp() override {
    TAppTest::SetUp();
    framefix::StartControls();
    Api = HeadlessWndAPI();
    // A fatal failure here skips the test body, but TearDown still runs, which is why TearDown
    // checks Api before using it.
    ASSERT_NE(Api, nullptr);
  }
  void TearDown() override {
    // The root control goes first, then the deferred handlers, while the application set up by the
    // base class still exists. The base teardown must stay last.
    RootCtl = nullptr;
    FreeDeferredHandlers();
    if (Api) {
      // Takes the configured displays away again and lets the screen notice, so they do not carry
      // over into the next test.
      Api->SetDisplays({});
      GetScreen()->UpdateMonitors();
    }
    TAppTest::TearDown();
  }
  // A display is given as its bounds followed by its work area. Setting it on the backend is not
  // enough: the screen has to read the monitors again before the services see the change.
  void SetDisplays(std::vector<TDisplayInfo> D) {
    Api->SetDisplays(std::move(D));
    GetScreen()->UpdateMonitors();
  }
  // A root control on a fresh root frame (it takes over the frame's reference).
  TRef<TFrameControl> MakeRoot() { return MakeRef<TFrameControl>(TDrawFrame::CreateRoot(Dev.Get()).Detach()); }

  THeadlessWndAPI* Api = nullptr;
  TRef<TRecDevice> Dev = MakeRef<TRecDevice>();
  // Declared after Dev, so it is destroyed before the device its frame was created on.
  TRef<TFrameControl> RootCtl;
};

// The margins are taken off both sides. For 1920 x 1040 they are 288 and 104, which leaves right
// 1920 - 288 = 1632 and bottom 1040 - 104 = 936. On the second display the margin is added to its
// left edge: 1920 + 288 = 2208.
TEST_F(FormServices, DefaultBoundsTakeFifteenAndTenPercentOffTheWorkArea) {
  struct TCase {
    TRect WorkArea, Expected;
  } Cases[] = {
      {{0, 0, 1920, 1040}, {288, 104, 1632, 936}},
      {{1920, 0, 3840, 1080}, {2208, 108, 3552, 972}},
      // 1930 x 0.15 = 289.5 and 1085 x 0.1 = 108.5: halves to even.
      {{0, 0, 1930, 1085}, {290, 108, 1640, 977}},
      {{0, 0, 1950, 1075}, {292, 108, 1658, 967}},
  };
  for (const TCase& C : Cases) {
    // Bounds and work area are the same here, so this test does not show which of the two is used.
    SetDisplays({{C.WorkArea, C.WorkArea}});
    auto S = MakeRef<TMemServices>(2);
    S->SetDefaultBounds();
    EXPECT_TRUE(SameBounds(S->Bounds, C.Expected));
  }
}

// The window is 51 x 31, so halves arise. Centred in -1920 to 0 its left edge is -960 - 25.5 =
// -985.5, which truncates to -985 where rounding down would give -986. The size is kept, so the
// right edge is -985 + 51 = -934.
TEST_F(FormServices, CenteringTruncatesTowardZero) {
  // The work area is 40 lower than the display, which shows that the empty-area case uses the work
  // area: (1040 - 50) / 2 = 495, where the full height would give 515.
  SetDisplays({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}});
  struct TCase {
    const char* Name;
    TRect Window, Area, Expected;
  } Cases[] = {
      {"left of the origin: -985.5 gives -985", {0, 0, 51, 31}, {-1920, 0, 0, 1080}, {-985, 524, -934, 555}},
      {"right of the origin: 934.5 gives 934", {10, 10, 61, 41}, {0, 0, 1920, 1080}, {934, 524, 985, 555}},
      {"an empty area centres on the screen", {10, 10, 110, 60}, {5, 5, 5, 100}, {910, 495, 1010, 545}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto S = MakeRef<TMemServices>(2);
    S->Bounds = C.Window;
    S->CenterInRect(C.Area);
    EXPECT_TRUE(SameBounds(S->Bounds, C.Expected));
  }
}

// A box without a window to open over is centred on the monitor the player plays on (the
// primary's work area until it is set, and again when that monitor is gone).
TEST_F(FormServices, CentredOnScreenMeansOnTheHomeMonitor) {
  SetDisplays({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}, {{1920, 0, 3200, 1024}, {1920, 0, 3200, 984}}});
  struct TCase {
    // Index 2 names no monitor and must give the same result as the primary. On monitor 1 the box
    // lands at 1920 + (1280 - 200) / 2 = 2460 and (984 - 100) / 2 = 442.
    int32_t Home;
    TRect Expected;  // a 200 x 100 box
  } Cases[] = {{0, {860, 470, 1060, 570}}, {1, {2460, 442, 2660, 542}}, {2, {860, 470, 1060, 570}}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Home);
    GetScreen()->SetHomeMonitor(C.Home);
    auto S = MakeRef<TMemServices>(2);
    S->Bounds = {0, 0, 200, 100};
    S->CenterOnOwner(nullptr);
    EXPECT_TRUE(SameBounds(S->Bounds, C.Expected));
  }
  // The home monitor is kept by the screen, not by the fixture, so it is put back by hand.
  GetScreen()->SetHomeMonitor(0);
}

// The monitor with the largest overlap is chosen, and the first one wins a tie. A window from 1820
// to 2020 has 100 on either side of 1920, so it goes to the first and shifts left to 1720. One
// from 1800 to 2400 has 120 on the first and 480 on the second, so it is centred there at 1920 +
// (1920 - 600) / 2 = 2580.
TEST_F(FormServices, FitToMonitor) {
  // Work areas (0, 0, 1920, 1040) and (1920, 0, 3840, 1080).
  SetDisplays({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}, {{1920, 0, 3840, 1080}, {1920, 0, 3840, 1080}}});
  struct TCase {
    const char* Name;
    TRect Window;
    bool Center;
    TRect Expected;
    // How often the bounds are set. Zero means the window was left alone, which equal bounds by
    // themselves would not prove. In the wide case 2200 does not fit into 1920, so the left edge
    // is (1920 - 2200) / 2 = -140.
    int32_t Sets;
  } Cases[] = {
      {"on one monitor: never moved", {100, 100, 500, 400}, true, {100, 100, 500, 400}, 0},
      {"on the second monitor: never moved", {2000, 50, 3000, 1050}, true, {2000, 50, 3000, 1050}, 0},
      {"sticking out on the left", {-50, 10, 150, 110}, false, {0, 10, 200, 110}, 1},
      {"wider than the monitor: centred, and moved up", {-100, 900, 2100, 1200}, false, {-140, 740, 2060, 1040}, 1},
      {"wider and already centred: nothing", {-140, 100, 2060, 300}, false, {-140, 100, 2060, 300}, 0},
      {"equal overlaps: the first monitor", {1820, 100, 2020, 300}, false, {1720, 100, 1920, 300}, 1},
      {"equal overlaps, centred: in the first", {1820, 100, 2020, 300}, true, {860, 420, 1060, 620}, 1},
      {"mostly on the second, centred there", {1800, 0, 2400, 100}, true, {2580, 490, 3180, 590}, 1},
      {"no overlap: centred on the screen", {5000, 5000, 5100, 5100}, false, {910, 470, 1010, 570}, 1},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto S = MakeRef<TMemServices>(2);
    S->Bounds = C.Window;
    S->FitToMonitor(C.Center);
    EXPECT_TRUE(SameBounds(S->Bounds, C.Expected));
    EXPECT_EQ(S->BoundsSets, C.Sets);
  }
}

TEST_F(FormServices, SizesAndPositions) {
  auto S = MakeRef<TMemServices>(2);
  S->Bounds = {10, 10, 120, 110};
  // Moving keeps the size of 110 x 100, and the SetSize below keeps the top left corner.
  S->SetPosition(-5, 7);
  EXPECT_TRUE(SameBounds(S->Bounds, {-5, 7, 105, 107}));
  S->SetSize(40, 30);
  EXPECT_TRUE(SameBounds(S->Bounds, {-5, 7, 35, 37}));
  RootCtl = MakeRoot();
  RootCtl->SetSize(30, 20);
  S->SetRootControl(RootCtl.Get());
  // The client is 30 x 20 and should become 100 x 50, so the window grows by 70 and 30: from 40 x
  // 30 to 110 x 60.
  S->SetClientSize(100, 50);
  EXPECT_TRUE(SameBounds(S->Bounds, {-5, 7, 105, 67})) << "widened by the difference to the client";
  // Filled with other values first, to show that null services clear the rectangle and do not just
  // leave it.
  TRect R{1, 2, 3, 4};
  TFormServices::GetFormBounds(nullptr, R);
  EXPECT_TRUE(SameBounds(R, {0, 0, 0, 0}));
  TFormServices::GetFormBounds(S.Get(), R);
  EXPECT_TRUE(SameBounds(R, S->Bounds));
  S->SetRootControl(nullptr);
}

TEST_F(FormServices, FullScreenChangesOnlyWhenItDiffers) {
  auto S = MakeRef<TMemServices>(1);
  // The option is already false, so no set may reach the window. The second SetFullScreen(true)
  // below is skipped in the same way.
  S->SetFullScreen(false);
  EXPECT_EQ(S->OptionSets, 0);
  S->SetFullScreen(true);
  S->SetFullScreen(true);
  EXPECT_EQ(S->OptionSets, 1);
  EXPECT_TRUE(S->GetFullScreen());
  S->Show();
  EXPECT_TRUE(S->GetVisible());
}

TEST_F(FormServices, ShowModalRestoresTheOwnerAndTheCount) {
  auto Owner = MakeRef<TMemServices>(1);
  auto Earlier = MakeRef<TMemServices>(2);
  auto S = MakeRef<TMemServices>(3);
  // An owner from before the call, so the test can tell restoring the previous one from merely
  // clearing it.
  S->ModalOwner = Earlier.Get();
  bool SeenBusy = false;
  // Runs inside ShowModal, the one moment when the new owner is in place and its count is raised.
  // The 7 must come out as ShowModal's result.
  S->Modal = [&](TFormServices* O) {
    EXPECT_EQ(O, Owner.Get());
    EXPECT_EQ(S->ModalOwner, Owner.Get());
    EXPECT_EQ(Owner->ModalCount, 1);
    SeenBusy = Owner->IsBusy();
    return 7;
  };
  EXPECT_FALSE(Owner->IsBusy());
  EXPECT_EQ(TFormServices::ShowModal(S.Get(), Owner.Get()), 7);
  EXPECT_TRUE(SeenBusy);
  EXPECT_EQ(Owner->ModalCount, 0);
  EXPECT_EQ(S->ModalOwner, Earlier.Get());

  // The same clean-up must happen when the run throws. The return type is written out because a
  // body that only throws would be deduced as void.
  S->Modal = [&](TFormServices*) -> int32_t { throw std::runtime_error("the run failed"); };
  EXPECT_THROW(TFormServices::ShowModal(S.Get(), Owner.Get()), std::runtime_error);
  EXPECT_EQ(Owner->ModalCount, 0);
  EXPECT_EQ(S->ModalOwner, Earlier.Get());
  S->ModalOwner = nullptr;
}

TEST_F(FormServices, PopupMenuGoesToTheMenuServicesOrReleasesAHandedOverMenu) {
  auto S = MakeRef<TMemServices>(1);
  int32_t Disposed = 0;
  struct TCase {
    const char* Name;
    bool WithMenus;
    bool FreeMenu;
    bool Shown;
    // The loop is not run in this test, so a popup request stays pending and a count of 0 means
    // the menu is still held.
    int32_t DisposedNow;  // released before the loop ever runs
  } Cases[] = {
      {"no menu services, handed over: released", false, true, false, 1},
      {"no menu services, kept: the caller's", false, false, false, 0},
      {"menu services, handed over: the request holds it", true, true, true, 0},
      {"menu services, kept: the request adds a reference", true, false, true, 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Disposed = 0;
    S->Menus = C.WithMenus ? MakeRef<TMemMenus>() : nullptr;
    auto* Menu = new TCountedMenu(&Disposed);
    Menu->AddItem(u"Open", u"open");
    EXPECT_EQ(TFormServices::PopupMenu(S.Get(), Menu, 10, 20, C.FreeMenu), C.Shown);
    EXPECT_EQ(Disposed, C.DisposedNow);
    EXPECT_EQ(S->IsBusy(), C.WithMenus) << "a pending popup keeps the window busy";
    // A menu that was not handed over is still the test's to free, whether or not a request holds
    // a reference of its own.
    if (!C.FreeMenu) Menu->Free();
    // Dropping the menu services also ends the pending request, as the IsBusy check after the loop
    // shows.
    S->Menus = nullptr;
  }
  EXPECT_FALSE(TFormServices::PopupMenu(nullptr, nullptr, 0, 0, true));
  EXPECT_FALSE(S->IsBusy());
}

TEST_F(FormServices, AllocationThroughTheHook) {
  // Statics, because the hook's lambda captures nothing and has to pass its arguments out some
  // other way.
  static uint8_t GotKind = 0;
  static uint32_t GotColour = 0;
  static bool AnswerNil = false;
  const TAllocFormFunc Saved = AllocFormFunc;
  const uint8_t SavedPalette = CurrentPalette;
  // Put back on every path, a failed assertion's too, so later tests of the process see them.
  TScopeGuard Restore(
      [&] {
        CurrentPalette = SavedPalette;
        AllocFormFunc = Saved;
      },
      "AllocationThroughTheHook");
  // The two ways to fail have their own messages: no hook set, and a hook that answers nullptr.
  AllocFormFunc = nullptr;
  EXPECT_EQ(AssertTextOf([] { AllocFormServices(2, false); }), u"AllocFormFunc not Assigned");
  AllocFormFunc = [](uint8_t Kind, uint32_t Colour) -> TFormServices* {
    GotKind = Kind;
    GotColour = Colour;
    return AnswerNil ? nullptr : new TMemServices(Kind);
  };
  AnswerNil = true;
  EXPECT_EQ(AssertTextOf([] { AllocFormServices(2, false); }), u"FormServices not Allocated");
  AnswerNil = false;

  SetDisplays({{{0, 0, 1920, 1040}, {0, 0, 1920, 1040}}});
  ASSERT_EQ(CurrentPalette, 1) << "dark to start with";
  const uint32_t Dark = GetStylesStore(1)->PaletteColor(0);
  const uint32_t Light = GetStylesStore(0)->PaletteColor(0);
  // With equal colours the checks below could not tell which palette was handed to the hook.
  ASSERT_NE(Dark, Light);
  // Services from elsewhere may still be alive, so the counts are taken relative to this number,
  // and FirstInstance is expected just when it is 0.
  const int32_t Before = FormServicesCount();
  TRef<TFormServices> A(AllocFormServices(4, true));
  EXPECT_EQ(GotKind, 4);
  EXPECT_EQ(GotColour, Dark);
  EXPECT_EQ(A->Kind, 4);
  EXPECT_EQ(A->FirstInstance, Before == 0 ? 1 : 0);
  TRect R;
  A->GetBounds(R);
  EXPECT_TRUE(SameBounds(R, {288, 104, 1632, 936})) << "the default bounds";

  // The palette is read when services are allocated, so the change affects B while A keeps what it
  // was given.
  CurrentPalette = 0;
  TRef<TFormServices> B(AllocFormServices(2, false));
  EXPECT_EQ(GotColour, Light);
  EXPECT_EQ(B->FirstInstance, 0) << "another services object lives";
  B->GetBounds(R);
  // Allocated without default bounds, so the zero rectangle the window started with is still
  // there.
  EXPECT_TRUE(SameBounds(R, {0, 0, 0, 0}));
  EXPECT_EQ(FormServicesCount(), Before + 2);
  A = nullptr;
  B = nullptr;
  EXPECT_EQ(FormServicesCount(), Before);
}

TEST_F(FormServices, TheRootTagLeadsControlsToTheirServices) {
  RootCtl = MakeRoot();
  auto* Box = new TFrameControl(RootCtl->CreateChildFrame());
  // Two levels below the root, so the lookup has to climb the tree to find the tag.
  auto* Deep = new TFrameControl(Box->CreateChildFrame());
  auto S = MakeRef<TMemServices>(1);
  EXPECT_EQ(GetFormServices(Deep), nullptr) << "no tag on the root yet";
  EXPECT_EQ(GetFormServices(nullptr), nullptr);
  S->SetRootControl(RootCtl.Get());
  EXPECT_EQ(GetFormServices(Deep), S.Get());
  EXPECT_EQ(GetFormServices(RootCtl.Get()), S.Get());

  // A tree of its own has no services.
  TRef<TFrameControl> Other = MakeRoot();
  auto* Elsewhere = new TFrameControl(Other->CreateChildFrame());
  EXPECT_EQ(GetFormServices(Elsewhere), nullptr);

  // The tag moves with the root control.
  S->SetRootControl(Other.Get());
  EXPECT_EQ(GetFormServices(Deep), nullptr);
  EXPECT_EQ(GetFormServices(Elsewhere), S.Get());
  // Moving to another root must take the tag off the old one, or Deep would still lead to services
  // that have left.
  EXPECT_EQ(RootCtl->GetTagList()->Count(), 0);
  S->SetRootControl(nullptr);
  EXPECT_EQ(S->RootTag, nullptr);
  EXPECT_EQ(GetFormServices(Elsewhere), nullptr);

  // The root control goes first: the services forget the tag and the control.
  S->SetRootControl(Other.Get());
  // This releases the whole second tree, so Elsewhere must not be used after it.
  Other = nullptr;
  EXPECT_EQ(S->RootTag, nullptr);
  EXPECT_EQ(S->RootControl, nullptr) << "no pointer to the released control is kept";

  // The services go first: the root control no longer leads to them.
  S->SetRootControl(RootCtl.Get());
  // The opposite order of destruction: the services have to take their tag off a root control that
  // lives on.
  S = nullptr;
  EXPECT_EQ(GetFormServices(Deep), nullptr);
  EXPECT_EQ(RootCtl->GetTagList()->Count(), 0);
}

// A page that builds one control of its own.
class TPage : public TFormComponent {
 public:
  TPage(TFrameControl* AOwner, bool AFollowOwner, bool AFail) : TFormComponent(AOwner, AFollowOwner), Fail(AFail) {}
  void CreateContent() override {
    new TFrameControl(CreateChildFrame());
    // Thrown after the child has been made, so a failing page leaves half-built content for Create
    // to release.
    if (Fail) throw std::runtime_error("no content");
  }
  bool Fail;
};

TEST_F(FormServices, AFormComponentFollowsItsOwnerKeepingItsMargins) {
  RootCtl = MakeRoot();
  RootCtl->SetSize(100, 80);
  auto S = MakeRef<TMemServices>(1);
  S->SetRootControl(RootCtl.Get());

  // The flags stand for following the owner, creating the content and becoming the active child.
  // The last argument goes on to TPage's constructor as AFail.
  TPage* Page = TFormComponent::Create<TPage>(RootCtl.Get(), true, true, true, false);
  EXPECT_EQ(Page->ChildCount, 1) << "the page's own CreateContent ran";
  EXPECT_EQ(RootCtl->ActiveChild, Page);
  EXPECT_EQ(Page->FormServices, S.Get());
  EXPECT_EQ(Page->Owner, RootCtl.Get());
  EXPECT_TRUE(SameBounds(Page->GetBoundsRect(), {0, 0, 100, 80})) << "fitted at once";

  // Assigning the margins moves nothing yet. They take effect when the owner's size changes next.
  Page->Margins = {5, 6, 7, 8};
  struct TStep {
    int32_t W, H;
    // Left and top are the margins, right and bottom the owner's size less the margins: 200 - 7 =
    // 193 and 100 - 8 = 92. At 10 x 10 the right edge would be 3, left of 5, so the page becomes
    // empty at (5, 6) instead of getting a negative size.
    TRect Expected;
  } Steps[] = {{200, 100, {5, 6, 193, 92}}, {300, 50, {5, 6, 293, 42}}, {10, 10, {5, 6, 5, 6}}};
  for (const TStep& St : Steps) {
    RootCtl->SetSize(St.W, St.H);
    EXPECT_TRUE(SameBounds(Page->GetBoundsRect(), St.Expected)) << St.W << " x " << St.H;
  }
  Page->SetFollowOwner(false);
  RootCtl->SetSize(400, 400);
  EXPECT_TRUE(SameBounds(Page->GetBoundsRect(), {5, 6, 5, 6})) << "no longer following";

  // Made without following, content or activation.
  auto* Plain = TFormComponent::Create(RootCtl.Get(), false, false, false);
  EXPECT_EQ(Plain->Width, 0);
  EXPECT_EQ(RootCtl->ActiveChild, Page);
  // Turning following on fits the component at once, without waiting for the owner to change size.
  Plain->SetFollowOwner(true);
  EXPECT_TRUE(SameBounds(Plain->GetBoundsRect(), {0, 0, 400, 400}));

  // Content that cannot be made: the page is released again and the error passes on.
  const int32_t Children = RootCtl->ChildCount;
  EXPECT_THROW(TFormComponent::Create<TPage>(RootCtl.Get(), true, true, true, true), std::runtime_error);
  // The failed page was already a child of the root when its content threw, so an equal count
  // shows it was taken out again.
  EXPECT_EQ(RootCtl->ChildCount, Children);
  RootCtl->SetSize(50, 50);  // nothing follows a released page
  S->SetRootControl(nullptr);
}

}  // namespace form_services_test
