// The drawn popup menu on the headless backend, driven by input injected while its modal
// loop runs: highlighting under the pointer (as presented pixels), choosing by click and by
// keys, opening and closing sub-menus, closing by Esc and by a press outside, the first row
// selected, placement inside the work area, and the colours of a dark theme.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "AppFixture.h"
#include "DrawFixtures.h"
#include "appframe/TextServices.h"
#include "appframe/wnd/VirtualKeys.h"
#include "appframe/wnd/headless/HeadlessPixelStore.h"
#include "imaging/PixelFormat.h"
#include "appframe/BackendDrawForm.h"
#include "appframe/BackendFormController.h"
#include "appframe/BackendMenuServices.h"
#include "appframe/FormController.h"
#include "appframe/PopupMenuForm.h"
#include "appframe/Screen.h"
#include "imaging/Imaging.h"

namespace popupformtest {

// The form the popups belong to.
class TOwnerForm : public TDrawForm {
 public:
  using TDrawForm::TDrawForm;
  // The rectangle is far larger than the form, so the fill covers it at any size. The grey differs
  // from both LightBack and Selection, so an owner pixel cannot pass for a popup pixel.
  void Paint(TDevDrawSurface* S) override { S->FillRect({0, 0, 10000, 10000}, 0xFF808080); }
  void MouseEvent(TShiftState, int32_t, int32_t, int32_t, uint8_t Action) override {
    if (Action == 1) ++Presses;
  }
  int32_t Presses = 0;
};

// Records the command chosen.
class TChoice : public TEventHandler {
 public:
  void HandleEvent(TRefObject*, int32_t, void* Data) override {
    Commands.push_back(static_cast<TMenuDesc*>(Data)->SelectedCommand());
    // Noting the modal count at the moment of the call lets a test tell whether the choice was
    // reported inside the popup's loop or after it ended.
    ModalCounts.push_back(NativeModalCount.load());
  }
  std::vector<int32_t> Commands;
  std::vector<int32_t> ModalCounts;
};

// Steps run one per turn of the popup's loop, as posted calls.
class TScript {
 public:
  std::vector<std::function<void()>> Steps;
  void Start() { Post(); }
  // The next step is posted only once this one has returned, so a step can look at the effect of
  // the input its predecessor injected. One more call is posted after the last step, which finds
  // nothing left to do. The script must therefore live until that call has been handled.
  void Run(TRefObject*, int32_t, TRefObject*) {
    if (Next >= Steps.size()) return;
    auto S = Steps[Next++];
    S();
    Post();
  }
  size_t Next = 0;

 private:
  void Post() { Application()->PostCall(MakeMethod<&TScript::Run>(this), nullptr, 0, nullptr); }
};

// The open level Level of the popup, nil when none.
TPopupLevelForm* PopupLevel(int32_t Level) {
  // Popup levels are forms themselves, so the global form list is enough to find them, and a
  // closed level is noticed by its absence.
  for (TXqForm* F = FirstForm(); F; F = NextForm(F))
    if (auto* P = dynamic_cast<TPopupLevelForm*>(F); P && P->Level == Level) return P;
  return nullptr;
}

// The presented pixel (X, Y) of a form as 0xRRGGBB, -1 when none.
int64_t PresentedPixel(TXqForm* F, int32_t X, int32_t Y) {
  if (!F) return -1;
  std::vector<uint32_t> P;
  int32_t W = 0, H = 0;
  if (!HeadlessWindowFrame(F->Controller()->ExistingHandle(), P, W, H) || X >= W || Y >= H) return -1;
  // The mask drops the alpha byte. The result is 64 bits wide so that -1 stays distinct from any
  // colour.
  return P[static_cast<size_t>(Y) * W + X] & 0xFFFFFF;
}

// Packs a point as mouse messages carry it, with Y in the high word and X in the low one: (40, 60)
// becomes 60 * 65536 + 40 = 3932200. Masking X keeps a negative value from spilling into Y.
intptr_t PointParam(int32_t X, int32_t Y) { return (static_cast<intptr_t>(Y) << 16) | (X & 0xFFFF); }

// Counting separators, the rows are Undo 0, Redo 1, a separator 2, Cut 3, Copy 4, Paste 5, Delete
// 6, a separator 7 and Select All 8. Undo and Redo are disabled, so Cut is the first row that can
// be selected.
TRef<TMenuDesc> EditContextMenu() {
  TRef<TMenuDesc> D(new TMenuDesc(u"EditContextMenu"));
  D->AddCommand(u"Undo", 1, false)->AddCommand(u"Redo", 2, false)->AddSeparator();
  D->AddCommand(u"Cut", 3)->AddCommand(u"Copy", 4)->AddCommand(u"Paste", 5)->AddCommand(u"Delete", 6);
  D->AddSeparator()->AddCommand(u"Select All", 7);
  return D;
}

// Row middles of the edit menu (rows 20 pixels high, separators 9, a 1-pixel border).
constexpr int32_t CutY = 60;
constexpr int32_t CopyY = 80;

constexpr int64_t LightBack = 0xF0F0F0;
constexpr int64_t Selection = 0x0078D7;

class DrawnPopup : public TAppTest {
 protected:
  void SetUp() override {
    TAppTest::SetUp();
    InitializeImaging();
    ClearFormControllerFactory();
    InitializeForms();
    InitializeBackendDrawForm();
    FinalizeXqMenus();
    InitializeBackendMenuServices();
    Headless = HeadlessWndAPI();
    ASSERT_NE(Headless, nullptr);
    // Without borders a form's client area starts at its bounds, and with the owner at (0, 0) its
    // client points are screen points too.
    Headless->SetBorders({0, 0, 0, 0});
    Owner = CreateForm<TOwnerForm>(uint8_t(0));
    Owner->SetBoundsRect({0, 0, 400, 300});
    Owner->SetVisible(true);
    Pump();
    // The menu services are made for the window of a form, so the owner must be shown and have its
    // handle before the factory is called.
    OwnerW = Owner->Controller()->ExistingHandle();
    Services.Reset(MenuServicesFactory(OwnerW, nullptr));
    ASSERT_TRUE(Services);
  }
  // The services go before the forms they were made for, and the style hook is cleared because one
  // test installs its own. The loop relies on Free taking a form off the list, otherwise it would
  // not end.
  void TearDown() override {
    Services.Reset();
    MenuStyleHook = nullptr;
    while (FirstForm()) FirstForm()->Free();
    FinalizeBackendMenuServices();
    FinalizeBackendDrawForm();
    DrawerFactoryHook = nullptr;
    FinalizeForms();
    ClearDefaultFormColor();
    TAppTest::TearDown();
  }
  void Pump() {
    // Handling one message may post another, as a script does after a step, so a single round
    // might leave work behind.
    for (int I = 0; I < 5; ++I) App->ProcessMessages();
  }
  // Keys are sent to the owner's window and not to the popup's. The popup's loop has to pick them
  // up before they reach the form.
  void Key(uint16_t K) { Headless->SimulateInput(OwnerW, wmKeyDown, K, 1); }
  static void Move(TXqForm* F, int32_t X, int32_t Y) {
    HeadlessWndAPI()->SimulateInput(F->Controller()->ExistingHandle(), wmMouseMove, 0, PointParam(X, Y));
  }
  static void Press(TXqForm* F, int32_t X, int32_t Y) {
    HeadlessWndAPI()->SimulateInput(F->Controller()->ExistingHandle(), wmLButtonDown, mkLButton, PointParam(X, Y));
  }
  // Pops D up at (X, Y) with Script running in the popup's loop (ended by Alt if still open).
  void Run(TMenuDesc* D, TScript& Script, int32_t X = 50, int32_t Y = 40) {
    // ShowPopup returns only when the popup has closed, so a script that fails to close it would
    // hang the test. This extra last step sends Alt in that case.
    Script.Steps.push_back([this] {
      if (PopupLevel(0)) Key(vkMenu);
    });
    Script.Start();
    Services->ShowPopup(X, Y, D);
    EXPECT_EQ(NativeModalCount.load(), 0);
    EXPECT_EQ(PopupLevel(0), nullptr);
    // Runs what the script still has posted, including its empty last call, while the caller's
    // Script object exists.
    Pump();
  }

  THeadlessWndAPI* Headless = nullptr;
  TOwnerForm* Owner = nullptr;
  TWindowHandle OwnerW = 0;
  TRef<TMenuServices> Services;
};

TEST_F(DrawnPopup, APointerMoveHighlightsTheRowAndAClickChoosesIt) {
  TRef<TMenuDesc> D = EditContextMenu();
  TRef<TChoice> C(new TChoice);
  D->AddHandler(C.Get(), true, 13);
  int64_t Before = -1, After = -1, Other = -1;
  int32_t Modal = -1;
  TPoint Where{};
  TScript S;
  S.Steps = {[&] {
               TPopupLevelForm* L = PopupLevel(0);
               ASSERT_NE(L, nullptr);
               Modal = NativeModalCount.load();
               Where = {L->BoundsRect().Left, L->BoundsRect().Top};
               // The pixel is read before the move, so Before shows the row at rest and After,
               // taken a turn later, shows it highlighted.
               Before = PresentedPixel(L, 40, CutY);
               Move(L, 40, CutY);
             },
             [&] {
               After = PresentedPixel(PopupLevel(0), 40, CutY);
               Other = PresentedPixel(PopupLevel(0), 40, CopyY);
               // The click lands on Copy while Cut is highlighted, so the row pressed decides the
               // choice and not the row last hovered.
               Press(PopupLevel(0), 40, CopyY);
             }};
  Run(D.Get(), S, 50, 40);
  EXPECT_EQ(Modal, 1);
  EXPECT_EQ(Where.X, 50);
  EXPECT_EQ(Where.Y, 40);
  EXPECT_EQ(Before, LightBack);
  EXPECT_EQ(After, Selection);
  EXPECT_EQ(Other, LightBack);
  EXPECT_EQ(C->Commands, (std::vector<int32_t>{4}));
  // The loop counted 1 while the popup was open and 0 when the handler ran, so the command is
  // reported only after the modal loop is over.
  EXPECT_EQ(C->ModalCounts, (std::vector<int32_t>{0}));
}

TEST_F(DrawnPopup, DownDownEnterSkipsDisabledRowsAndChoosesCopy) {
  TRef<TMenuDesc> D = EditContextMenu();
  TRef<TChoice> C(new TChoice);
  D->AddHandler(C.Get(), true, 13);
  int32_t OwnerKeys = 0;
  struct TKeyCount : TEventHandler {
    int32_t* N;
    explicit TKeyCount(int32_t* N) : N(N) {}
    void HandleEvent(TRefObject*, int32_t, void*) override { ++*N; }
  };
  TRef<TKeyCount> K(new TKeyCount(&OwnerKeys));
  Owner->Events()->AddHandler(feKey, K.Get());
  TScript S;
  // The first Down passes Undo, Redo and the separator and lands on Cut, the second moves to Copy,
  // and Enter chooses command 4. If disabled rows were not skipped, Enter would meet Redo.
  S.Steps = {[&] {
    Key(vkDown);
    Key(vkDown);
    Key(vkReturn);
  }};
  Run(D.Get(), S);
  EXPECT_EQ(C->Commands, (std::vector<int32_t>{4}));
  EXPECT_EQ(OwnerKeys, 0);  // no form saw the keys
  // K ends with the test but the owner lives until TearDown, so the handler is taken off here.
  Owner->Events()->RemoveAllOf(K.Get());
}

TEST_F(DrawnPopup, RightOpensASubMenuLeftClosesItAndEscClosesThePopup) {
  TRef<TMenuDesc> D(new TMenuDesc);
  D->AddCommand(u"Open", 1)->AddCommand(u"More", 0);
  D->Last().SubMenu = new TMenuDesc;
  D->Last().SubMenu->AddCommand(u"Inner", 2)->AddCommand(u"Other", 3);
  TRef<TChoice> C(new TChoice);
  D->AddHandler(C.Get(), true, 13);
  bool SubOpened = false, SubClosed = false, ClosedByEsc = false;
  int32_t SubHot = -1;
  TRect Top{}, Sub{};
  TScript S;
  S.Steps = {[&] {
               Key(vkDown);
               Key(vkDown);
               Key(vkRight);
             },
             [&] {
               TPopupLevelForm* L1 = PopupLevel(1);
               SubOpened = L1 != nullptr;
               if (L1) {
                 SubHot = L1->Hot;
                 Sub = L1->BoundsRect();
               }
               Top = PopupLevel(0)->BoundsRect();
               Key(vkLeft);
             },
             [&] {
               SubClosed = PopupLevel(1) == nullptr && PopupLevel(0) != nullptr;
               Key(vkEscape);
             },
             [&] { ClosedByEsc = PopupLevel(0) == nullptr; }};
  Run(D.Get(), S);
  EXPECT_TRUE(SubOpened);
  // A sub-menu opened by key starts with its first row selected, so the keyboard can go on from
  // there.
  EXPECT_EQ(SubHot, 0);
  EXPECT_EQ(Sub.Left, Top.Right);  // beside its item, on the right
  EXPECT_TRUE(SubClosed);
  EXPECT_TRUE(C->Commands.empty());
  EXPECT_TRUE(ClosedByEsc);
}

TEST_F(DrawnPopup, HoveringASubMenuRowOpensItAndAClickThereChooses) {
  TRef<TMenuDesc> D(new TMenuDesc);
  D->AddCommand(u"Open", 1)->AddCommand(u"More", 0);
  D->Last().SubMenu = new TMenuDesc;
  D->Last().SubMenu->AddCommand(u"Inner", 2)->AddCommand(u"Other", 3);
  TRef<TChoice> C(new TChoice);
  D->AddHandler(C.Get(), true, 13);
  bool Opened = false, ClosedAgain = false, Reopened = false;
  TScript S;
  // With a 1-pixel border and rows of 20, "Open" covers 1 to 20 and "More" 21 to 40, so Y 10 hits
  // the first and Y 30 the second. The sub-menu has the same layout in its own window, where Y 30
  // is "Other".
  S.Steps = {[&] { Move(PopupLevel(0), 40, 30); },  // "More"
             [&] {
               Opened = PopupLevel(1) != nullptr;
               Move(PopupLevel(0), 40, 10);  // "Open": the sub-menu closes
             },
             [&] {
               ClosedAgain = PopupLevel(1) == nullptr;
               // A press on a row with a sub-menu opens it instead of choosing, so the popup stays
               // up for the next step.
               Press(PopupLevel(0), 40, 30);
             },
             [&] {
               Reopened = PopupLevel(1) != nullptr;
               if (Reopened) Press(PopupLevel(1), 40, 30);  // "Other"
             }};
  Run(D.Get(), S);
  EXPECT_TRUE(Opened);
  EXPECT_TRUE(ClosedAgain);
  EXPECT_TRUE(Reopened);
  EXPECT_EQ(C->Commands, (std::vector<int32_t>{3}));
}

TEST_F(DrawnPopup, APressOutsideClosesWithNothingChosenAndIsUsedUp) {
  TRef<TMenuDesc> D = EditContextMenu();
  TRef<TChoice> C(new TChoice);
  D->AddHandler(C.Get(), true, 13);
  bool Open = false;
  TScript S;
  S.Steps = {[&] {
    Open = PopupLevel(0) != nullptr;
    // The popup starts at Y 40 and is 160 high (seven rows of 20, two separators of 9, two border
    // pixels), so it ends at 200. Y 250 is below it but still inside the 300-pixel owner, which
    // would count the press if it were passed on.
    Headless->SimulateInput(OwnerW, wmLButtonDown, mkLButton, PointParam(300, 250));
  }};
  Run(D.Get(), S);
  EXPECT_TRUE(Open);
  EXPECT_TRUE(C->Commands.empty());
  EXPECT_EQ(Owner->Presses, 0);
}

TEST_F(DrawnPopup, SelectFirstHighlightsTheFirstEnabledRow) {
  TRef<TMenuDesc> D = EditContextMenu();
  TRef<TXqMenu> Native(new TXqMenu);
  // This test goes through a native menu and PopupMenu, because ShowPopup as used elsewhere here
  // takes no argument for selecting the first row. Run cannot be used, so the script is started
  // and drained by hand.
  BuildNativeMenu(static_cast<TBackendMenuServices*>(Services.Get()), Native.Get(), D.Get());
  int32_t Hot = -1;
  int64_t Pixel = -1;
  TScript S;
  S.Steps = {[&] {
               Hot = PopupLevel(0)->Hot;
               Pixel = PresentedPixel(PopupLevel(0), 40, CutY);
               Key(vkEscape);
             },
             [] {}};
  S.Start();
  // Esc chose nothing, hence the null result.
  EXPECT_EQ(PopupMenu(Native.Get(), 20, 20, true), nullptr);
  // Hot is a row index that counts disabled rows and separators, so Cut is 3.
  EXPECT_EQ(Hot, 3);
  EXPECT_EQ(Pixel, Selection);
  Pump();
}

TEST_F(DrawnPopup, APopupAtTheBottomRightCornerStaysInsideTheWorkArea) {
  Headless->SetDisplays({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}});
  // The screen object has to read the monitors again, since the displays were changed after
  // set-up.
  GetScreen()->UpdateMonitors();
  TRef<TMenuDesc> D = EditContextMenu();
  D->AddCommand(u"More", 0);
  D->Last().SubMenu = new TMenuDesc;
  D->Last().SubMenu->AddCommand(u"Inner", 9);
  TRect Top{}, Sub{};
  TScript S;
  S.Steps = {[&] {
               Top = PopupLevel(0)->BoundsRect();
               // With nothing selected yet, Up wraps round to the last row.
               Key(vkUp);  // the last row: "More"
               Key(vkRight);
             },
             [&] {
               if (PopupLevel(1)) Sub = PopupLevel(1)->BoundsRect();
               Key(vkMenu);
             }};
  Run(D.Get(), S, 1919, 1039);
  // Top starts out as an empty rectangle, which would satisfy the limit checks below; this one
  // proves that the popup was really measured.
  EXPECT_GT(Top.Right - Top.Left, 0);
  EXPECT_LE(Top.Right, 1920);
  EXPECT_LE(Top.Bottom, 1040);
  EXPECT_GE(Top.Left, 0);
  EXPECT_GE(Top.Top, 0);
  // No room on the right: the sub-menu opens on the left.
  EXPECT_EQ(Sub.Right, Top.Left);
  EXPECT_LE(Sub.Bottom, 1040);
}

bool DarkStyle(TRefObject*, TMenuStyleInfo& Info) {
  Info.DarkPalette = true;
  Info.Font.Color = {0xFF, 0xFF, 0xFF};
  Info.Font.BkColor = {30, 30, 30};
  Info.MidColor = {128, 128, 128};
  return true;
}

TEST_F(DrawnPopup, ADarkStyleGivesTheThemeColours) {
  MenuStyleHook = DarkStyle;
  // The hook supplies the colours, but a theme appears only when a style control is passed, here
  // the owner. The plain services below get none although the hook is still installed.
  TRef<TMenuServices> Dark(MenuServicesFactory(OwnerW, Owner));
  ASSERT_TRUE(Dark);
  auto* B = static_cast<TBackendMenuServices*>(Dark.Get());
  ASSERT_NE(B->Theme, nullptr);
  EXPECT_EQ(B->Theme->BarColor, (TFColor{30, 30, 30}));
  EXPECT_EQ(B->Theme->DisabledTextColor, (TFColor{128, 128, 128}));
  // Without a style control (or a dark palette) there is no theme.
  TRef<TMenuServices> Plain(MenuServicesFactory(OwnerW, nullptr));
  EXPECT_EQ(static_cast<TBackendMenuServices*>(Plain.Get())->Theme, nullptr);

  TRef<TMenuDesc> D = EditContextMenu();
  int64_t Back = -1, Selected = -1;
  TScript S;
  S.Steps = {[&] {
               Back = PresentedPixel(PopupLevel(0), 40, CutY);
               Move(PopupLevel(0), 40, CutY);
             },
             [&] {
               Selected = PresentedPixel(PopupLevel(0), 40, CutY);
               Key(vkEscape);
             }};
  // Run always shows the popup through Services, so this test repeats its closing step here and
  // calls Dark itself.
  S.Steps.push_back([this] {
    if (PopupLevel(0)) Key(vkMenu);
  });
  S.Start();
  Dark->ShowPopup(10, 10, D.Get());
  Pump();
  // The background is the style's BkColor, 30 in each channel or 0x1E, while the selection keeps
  // the colour it has without a theme.
  EXPECT_EQ(Back, 0x1E1E1E);
  EXPECT_EQ(Selected, Selection);
}

// Text services that lay every text out as one black block 6 pixels a character wide.
class TBlockText : public TImageTextElement {
 public:
  explicit TBlockText(int32_t Chars)
      : FImage(drawfix::MakeDrawImage(std::max(Chars, 1) * 6, 10, PixelFormatA8R8G8B8,
                                      [](int32_t, int32_t) { return 0xFF000000u; })) {}
  int32_t GetRunCount() override { return 1; }
  TImage* GetGlyphBitmap(int32_t, TPoint& Offset) override {
    Offset = {0, 0};
    return FImage.Get();
  }

 private:
  TRef<TImage> FImage;
};
class TBlockFontUtils : public TFontUtils {
 public:
  void GetDefaultFont(TFontParams& Font) override {
    Font.Name = u"Stand-in Sans";
    Font.Size = 9;
  }
  void SurfaceFontMetrics(const TFontParams&, TSurfaceFontMetrics& M) override { M = {16, 4, 20, 6}; }
  TRef<TImageTextElement> CreateImageTextElement(const TTextElementParams& P) override {
    // Keeps the texts asked for, so a test can check that a caption such as the shortcut was laid
    // out at all.
    Texts.push_back(P.Text);
    return TRef<TImageTextElement>(new TBlockText(static_cast<int32_t>(P.Text.size())));
  }
  std::vector<std::u16string> Texts;
};

TEST_F(DrawnPopup, WithTextServicesRowsFollowTheFontAndCaptionsAreDrawn) {
  auto* Utils = new TBlockFontUtils;
  SetFontUtils(Utils);
  TRef<TMenuDesc> D(new TMenuDesc);
  D->AddCommand(u"Copy", 1)->AddCommand(u"Select All", 2);
  D->Item(0).ShortCut = {'C', ssCtrl, 15};
  int32_t RowHeight = 0, Width = 0;
  int64_t Caption = -1, Gap = -1;
  TScript S;
  S.Steps = {[&] {
    TPopupLevelForm* L = PopupLevel(0);
    RowHeight = L->RowTops[1] - L->RowTops[0];
    Width = L->Width();
    const int32_t Mid = (L->RowTops[0] + L->RowTops[1]) / 2;
    // X is 2 pixels into the first letter's block, after the border, check column and gap. Mid -
    // 10 is the top of the 20-pixel line, and 2 more falls inside the 10-pixel-high block.
    Caption = PresentedPixel(L, 1 + 24 + 4 + 2, Mid - 10 + 2);
    // "Copy" is 4 * 6 = 24 pixels wide and ends at X 53, so X 57 lies just past it and must show
    // the background.
    Gap = PresentedPixel(L, 1 + 24 + 4 + 6 * 4 + 4, Mid - 10 + 2);
    Key(vkEscape);
  }};
  Run(D.Get(), S);
  // The sum below comes to 170. The caption and shortcut columns take their widest text
  // separately: "Select All" and "Ctrl+C" count together although they stand on different rows.
  EXPECT_EQ(RowHeight, 26);  // line height 20 and 6 pixels of space
  // Border, check column, gap, "Select All" (10 characters), shortcut gap, "Ctrl+C", arrow column, border.
  EXPECT_EQ(Width, 1 + 24 + 4 + 60 + 24 + 36 + 20 + 1);
  EXPECT_GE(Caption, 0);
  EXPECT_LE(Caption & 0xFF, 8);  // black text, within the blend's rounding
  EXPECT_LE((Caption >> 8) & 0xFF, 8);
  EXPECT_LE((Caption >> 16) & 0xFF, 8);
  EXPECT_EQ(Gap, LightBack);
  EXPECT_NE(std::find(Utils->Texts.begin(), Utils->Texts.end(), u"Ctrl+C"), Utils->Texts.end());
  // Clears the global font services so that later tests do not lay out text with the blocks; Utils
  // is read for the last time above.
  SetFontUtils(nullptr);
}

TEST_F(DrawnPopup, NoServicesForAWindowOfNoForm) {
  EXPECT_EQ(MenuServicesFactory(0, nullptr), nullptr);
  EXPECT_EQ(MenuServicesFactory(OwnerW + 1000, nullptr), nullptr);
}

}  // namespace popupformtest
