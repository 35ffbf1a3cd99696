// Menu descriptions (selection during the click event, deep copies, recursive handlers),
// popup requests through the menu services (the two posted events and the references they
// hold), building menu objects from descriptions, the menu objects themselves (row texts,
// command ids, images) and PopupMenu driven by the test chooser.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "AppFixture.h"
#include "DrawFixtures.h"
#include "appframe/BackendMenuServices.h"
#include "appframe/MenuDesc.h"
#include "appframe/MenuServices.h"
#include "appframe/XqMenu.h"
#include "imaging/Imaging.h"
#include "imaging/PixelFormat.h"

namespace menutest {

// Records what the click event shows, optionally running Extra inside the handler.
class TClickRecorder : public TEventHandler {
 public:
  // Data is cast without a check, so this handler may only be added for events that pass the
  // description. The selection has to be copied here because it is reset once the event is over.
  // Extra runs last, so what a nested selection records comes after the entry of the outer one.
  void HandleEvent(TRefObject* Sender, int32_t Code, void* Data) override {
    auto* D = static_cast<TMenuDesc*>(Data);
    Senders.push_back(Sender);
    Codes.push_back(Code);
    Commands.push_back(D->SelectedCommand());
    // Lets a test see whether a native menu was still open when the handler ran.
    ModalCounts.push_back(NativeModalCount.load());
    if (Extra) Extra(D);
  }
  std::vector<TRefObject*> Senders;
  std::vector<int32_t> Codes;
  std::vector<int32_t> Commands;
  std::vector<int32_t> ModalCounts;
  std::function<void(TMenuDesc*)> Extra;
};

// Counts the destruction event (code 0) of the descriptions it watches.
class TDestroyWatch : public TEventHandler {
 public:
  // Looks at the code alone and leaves the dying description untouched. The watch has to be added
  // with mdeDestroying as its code, as the tests do through AddHandlerAs.
  void HandleEvent(TRefObject*, int32_t Code, void*) override {
    if (Code == mdeDestroying) ++Destroyed;
  }
  int32_t Destroyed = 0;
};

// The two separators make index and command id drift apart: index 1 is command 2, index 4 is
// command 4 and index 8 is command 7. Passing false as the third argument makes a disabled
// command.
TRef<TMenuDesc> EditMenu() {
  TRef<TMenuDesc> D(new TMenuDesc(u"EditContextMenu"));
  D->AddCommand(u"Undo", 1, false)->AddCommand(u"Redo", 2, false)->AddSeparator();
  D->AddCommand(u"Cut", 3)->AddCommand(u"Copy", 4)->AddCommand(u"Paste", 5)->AddCommand(u"Delete", 6);
  D->AddSeparator()->AddCommand(u"Select All", 7);
  return D;
}

TEST(MenuDesc, SelectedCommandIsSetOnlyDuringTheClickAndRestoredAfterNestedAndRaisingHandlers) {
  TRef<TMenuDesc> D = EditMenu();
  TRef<TClickRecorder> H(new TClickRecorder);
  D->AddHandler(H.Get(), false, 77);
  EXPECT_EQ(D->SelectedCommand(), -1);
  // The argument is an item index, not a command id. Index 4 is Copy, whose command happens to be
  // 4 as well.
  D->SelectAndFire(4);
  ASSERT_EQ(H->Commands.size(), 1u);
  EXPECT_EQ(H->Commands[0], 4);
  EXPECT_EQ(H->Codes[0], 77);
  EXPECT_EQ(H->Senders[0], D.Get());
  EXPECT_EQ(D->SelectedCommand(), -1);
  EXPECT_EQ(D->SelectedIndex, -1);

  // A nested selection from inside the handler gives the outer selection back.
  int32_t AfterNested = 0;
  // The nested call enters this same handler again, now with index 8. The test on index 3 ends the
  // recursion there; without it the handler would call itself without end.
  H->Extra = [&](TMenuDesc* M) {
    if (M->SelectedIndex != 3) return;
    M->SelectAndFire(8);
    AfterNested = M->SelectedCommand();
  };
  D->SelectAndFire(3);
  EXPECT_EQ(AfterNested, 3);
  EXPECT_EQ(D->SelectedIndex, -1);

  // A raising handler still restores it.
  H->Extra = [](TMenuDesc*) { throw std::runtime_error("handler failed"); };
  // The exception passes through to the caller, and the count of 1 below shows that no reference
  // taken for the event is left behind.
  EXPECT_THROW(D->SelectAndFire(5), std::runtime_error);
  EXPECT_EQ(D->SelectedIndex, -1);
  EXPECT_EQ(D->RefCount(), 1);
  // Out of range selections answer -1.
  D->SelectedIndex = 99;
  // The menu has nine items, so index 99 must be caught before the item is looked up.
  EXPECT_EQ(D->SelectedCommand(), -1);
  D->SelectedIndex = -1;
}

// No room is set aside before the first item. That item brings 16 places, and the 17th doubles
// them to 32.
TEST(MenuDesc, ItemsGrowFromSixteenAndDouble) {
  TRef<TMenuDesc> D(new TMenuDesc);
  EXPECT_EQ(D->Capacity(), 0);
  D->AddItem(u"First", u"first");
  EXPECT_EQ(D->Capacity(), 16);
  EXPECT_EQ(D->Item(0).Identifier.View(), "first");
  for (int I = 1; I < 17; ++I) D->AddSeparator();
  EXPECT_EQ(D->Count(), 17);
  EXPECT_EQ(D->Capacity(), 32);
  D->Clear();
  EXPECT_EQ(D->Count(), 0);
}

TEST(MenuDesc, AssignCopiesNestedSubMenusIndependentlyWithTheirNames) {
  TRef<TMenuDesc> Src(new TMenuDesc(u"Top"));
  Src->DefaultIndex = 1;
  Src->AddCommand(u"One", 1)->AddCommand(u"More", 2);
  // Last() means the item added most recently, so each of these lines must directly follow the
  // AddCommand it belongs to.
  Src->Last().SubMenu = new TMenuDesc(u"Level1");
  Src->Last().SubMenu->AddCommand(u"Deeper", 3);
  Src->Last().SubMenu->Last().SubMenu = new TMenuDesc(u"Level2");
  Src->Last().SubMenu->Last().SubMenu->AddCommand(u"Deepest", 4);
  Src->Item(0).ShortCut = {'O', ssCtrl, 15};
  Src->Item(0).Options = mioChecked;
  TRef<TClickRecorder> H(new TClickRecorder);
  Src->AddHandler(H.Get(), true, 1);

  TRef<TMenuDesc> Copy(new TMenuDesc(u"Copy"));
  Copy->Assign(*Src);
  Src.Reset();  // the copy owns nothing of the source
  ASSERT_EQ(Copy->Count(), 2);
  // Only nested menus bring their names along; the target keeps its own. The DefaultIndex of 1 set
  // on the source is not taken over either.
  EXPECT_EQ(Copy->Name, u"Copy");
  EXPECT_EQ(Copy->DefaultIndex, -1);
  EXPECT_EQ(Copy->Item(0).ShortCut.Key, 'O');
  EXPECT_EQ(Copy->Item(0).Options, mioChecked);
  TMenuDesc* L1 = Copy->Item(1).SubMenu;
  ASSERT_NE(L1, nullptr);
  EXPECT_EQ(L1->Name, u"Level1");
  ASSERT_NE(L1->Item(0).SubMenu, nullptr);
  EXPECT_EQ(L1->Item(0).SubMenu->Name, u"Level2");
  EXPECT_EQ(L1->Item(0).SubMenu->Item(0).Caption, u"Deepest");
  // Handlers are not copied.
  L1->Item(0).SubMenu->SelectAndFire(0);
  // The recorder was added to the whole source tree, so a handler copied along with Level2 would
  // have recorded command 4 here.
  EXPECT_TRUE(H->Commands.empty());
}

TEST(MenuDesc, RecursiveAddHandlerReachesEverySubMenuWithTheHandlerCode) {
  TRef<TMenuDesc> D(new TMenuDesc);
  D->AddCommand(u"A", 1)->AddCommand(u"B", 2);
  D->Last().SubMenu = new TMenuDesc;
  D->Last().SubMenu->AddCommand(u"C", 3)->AddCommand(u"D", 4);
  D->Last().SubMenu->Last().SubMenu = new TMenuDesc;
  D->Last().SubMenu->Last().SubMenu->AddCommand(u"E", 5);
  TRef<TClickRecorder> Flat(new TClickRecorder);
  TRef<TClickRecorder> Deep(new TClickRecorder);
  // The sub-menus are built before this call, which the recursive handler relies on to reach them.
  // A null handler is accepted and does not break the chain.
  D->AddHandler(Flat.Get(), false, 10)->AddHandler(Deep.Get(), true, 20)->AddHandler(nullptr, true, 30);
  // Each sub-menu fires its own handlers, innermost first, which gives 5 and then 3. The flat
  // handler sits on the top menu alone and hears neither, as the event does not travel up to the
  // parent.
  D->Item(1).SubMenu->Item(1).SubMenu->SelectAndFire(0);
  D->Item(1).SubMenu->SelectAndFire(0);
  EXPECT_TRUE(Flat->Commands.empty());
  EXPECT_EQ(Deep->Commands, (std::vector<int32_t>{5, 3}));
  EXPECT_EQ(Deep->Codes, (std::vector<int32_t>{20, 20}));
}

// ---------------------------------------------------------------------------------------------
// Popup requests

// Services whose popup chooses an item of the description and records what it saw.
class TProbeServices : public TMenuServices {
 public:
  TMainMenuItem* AddMainMenuItem(const std::u16string&) override { return nullptr; }
  // Runs inside the first posted event. The state is read before SelectAndFire, and the selection
  // is fired directly, so the click handlers have finished before Probe is posted.
  void ShowPopup(int32_t X, int32_t Y, TMenuDesc* Menu) override {
    ++Shown;
    Point = {X, Y};
    PendingDuringShow = IsPopupPending();
    RefsDuringShow = Menu->RefCount();
    Menu->SelectAndFire(0);
    // Runs after this event, before the second one.
    Application()->PostCall(MakeMethod<&TProbeServices::Probe>(this), nullptr, 0, nullptr);
  }
  // Reads the count through a bare pointer, which works only while something still holds the menu.
  // In the hand-over case that is the request's second event.
  void Probe(TRefObject*, int32_t, TRefObject*) { RefsBetween = Watched ? Watched->RefCount() : -1; }
  int32_t Shown = 0;
  TPoint Point{};
  bool PendingDuringShow = false;
  int32_t RefsDuringShow = 0;
  int32_t RefsBetween = 0;
  // Not a counted reference, because holding one would change the very counts the tests compare.
  TMenuDesc* Watched = nullptr;
};

class MenuPopupRequests : public TAppTest {
 protected:
  // Several passes give calls posted during an earlier pass, such as Probe, their turn too.
  void Pump() {
    for (int I = 0; I < 5; ++I) App->ProcessMessages();
  }
};

TEST_F(MenuPopupRequests, NilOrEmptyDescriptionsDoNothing) {
  TRef<TProbeServices> S(new TProbeServices);
  S->Popup(1, 2, nullptr, false);
  TRef<TMenuDesc> Empty(new TMenuDesc);
  S->Popup(1, 2, Empty.Get(), false);
  EXPECT_FALSE(S->IsPopupPending());
  EXPECT_EQ(S->PopupEventId, 0);
  Pump();
  EXPECT_EQ(S->Shown, 0);
  EXPECT_EQ(Empty->RefCount(), 1);
  // A reference handed over with a request that is dropped is released.
  RefAddRef(Empty.Get());
  // The extra reference makes the count 2. The fourth argument hands one over, and the dropped
  // request must give it back, leaving 1.
  S->Popup(1, 2, Empty.Get(), true);
  EXPECT_EQ(Empty->RefCount(), 1);
}

TEST_F(MenuPopupRequests, TheMenuOutlivesTheFirstEventAndIsReleasedAfterTheSecond) {
  // Without hand-over the caller keeps its reference and the request takes another, so the count
  // is 2. With hand-over the request has the only one, so the count is 1.
  for (bool HandOver : {false, true}) {
    SCOPED_TRACE(HandOver);
    TRef<TProbeServices> S(new TProbeServices);
    TRef<TMenuDesc> D = EditMenu();
    TRef<TClickRecorder> H(new TClickRecorder);
    TRef<TDestroyWatch> W(new TDestroyWatch);
    D->AddHandler(H.Get(), false, 13);
    D->AddHandlerAs(mdeDestroying, mdeDestroying, W.Get());
    S->Watched = D.Get();
    // Detach leaves D empty, so Watched has to be set before this line, and D may be used
    // afterwards only when nothing was handed over.
    TMenuDesc* Raw = HandOver ? D.Detach() : D.Get();
    S->Popup(100, 200, Raw, HandOver);
    EXPECT_TRUE(S->IsPopupPending());
    EXPECT_NE(S->PopupEventId, 0);
    Pump();
    EXPECT_EQ(S->Shown, 1);
    EXPECT_EQ(S->Point.X, 100);
    EXPECT_EQ(S->Point.Y, 200);
    EXPECT_TRUE(S->PendingDuringShow);
    EXPECT_FALSE(S->IsPopupPending());
    EXPECT_EQ(H->Commands, (std::vector<int32_t>{1}));
    // Between the events the second one holds the menu.
    EXPECT_EQ(S->RefsDuringShow, HandOver ? 1 : 2);
    EXPECT_EQ(S->RefsBetween, HandOver ? 1 : 2);
    if (HandOver) {
      // The request held the last reference, so its release after the second event destroys the
      // menu, exactly once.
      EXPECT_EQ(W->Destroyed, 1);
    } else {
      EXPECT_EQ(W->Destroyed, 0);
      EXPECT_EQ(D->RefCount(), 1);
    }
  }
}

TEST_F(MenuPopupRequests, ServicesDisposedWithARequestInFlightLeakNothing) {
  TRef<TDestroyWatch> W(new TDestroyWatch);
  int32_t Shown = 0;
  {
    TRef<TProbeServices> S(new TProbeServices);
    TRef<TMenuDesc> D = EditMenu();
    D->AddHandlerAs(mdeDestroying, mdeDestroying, W.Get());
    // Two requests are made without pumping in between, and the services go away at the end of the
    // block, before the messages are processed. The watch sits on the first menu only, so one
    // destruction is the full count expected.
    S->Popup(0, 0, D.Detach(), true);
    S->Popup(0, 0, EditMenu().Detach(), true);
    Shown = S->Shown;
  }
  Pump();
  EXPECT_EQ(Shown, 0);
  EXPECT_EQ(W->Destroyed, 1);
}

TEST_F(MenuPopupRequests, MainMenuItemsLeaveTheListInOrderAndUpdatesWaitForTheLock) {
  class TCountingServices : public TProbeServices {
   public:
    void UpdateMainMenu() override { ++Updates; }
    int32_t Updates = 0;
  };
  class TModelItem : public TMainMenuItem {
   public:
    void Update() override {}
    void UpdateSubMenu() override {}
  };
  TRef<TCountingServices> S(new TCountingServices);
  std::vector<TModelItem*> Items;
  for (int I = 0; I < 3; ++I) {
    // Each item starts with the reference from new and gets a second one below: one for the list
    // and one for the test.
    Items.push_back(new TModelItem);
    RefAddRef(Items.back());
    S->InsertMainMenuItem(Items.back());
  }
  S->UpdateLock = 1;
  const int32_t Before = S->Updates;
  Items[0]->Free();  // the caller's reference; the list keeps one
  EXPECT_EQ(S->MainMenuItems.size(), 3u);
  // Takes the item off the list and renumbers the others, but does not release the list's
  // reference. Items[0] therefore lives on with a count of 1 until the last line of the test.
  // Under the lock the update is only marked as pending.
  S->RemoveMainMenuItem(0);
  EXPECT_TRUE(S->UpdatePending);
  EXPECT_EQ(S->Updates, Before);
  ASSERT_EQ(S->MainMenuItems.size(), 2u);
  EXPECT_EQ(S->MainMenuItems[0]->Index, 0);
  EXPECT_EQ(S->MainMenuItems[1]->Index, 1);
  S->UpdateLock = 0;
  // An item whose Index lies fails on disposal.
  Items[1]->Index = 1;
  // Items[1] sits at 0 now: an Index of 1 names another item.
  EXPECT_EQ(AssertTextOf([&] { Items[1]->Dispose(); }), u"Invalid TMainMenuItem.Index");
  // The index must match the item's place in the list again before the item is really disposed of,
  // or the same assertion would fail.
  Items[1]->Index = 0;
  Items[1]->Free();  // the caller's reference; the list keeps one
  Items[2]->Free();
  ASSERT_EQ(S->MainMenuItems.size(), 2u);
  S.Reset();  // releases the items still listed
  // The services are gone by now, so the item must not refer to them when the next line disposes
  // of it.
  Items[0]->Owner = nullptr;
  Items[0]->Free();
}

// ---------------------------------------------------------------------------------------------
// Menu objects and building

class MenuObjects : public testing::Test {
 protected:
  // Finalizing first drops what an earlier test left, so every test starts with a fresh id table.
  // The tests that expect ids from 1 upwards depend on it.
  void SetUp() override {
    FinalizeXqMenus();
    InitializeXqMenus();
    InitializeImaging();
  }
  // A chooser may capture locals of the test by reference, and those no longer exist here, so it
  // is removed.
  void TearDown() override {
    SetMenuChooser(nullptr);
    FinalizeXqMenus();
  }
};

// Records the changes a menu tree reports.
class TChangeRecorder : public TXqMenuHelper {
 public:
  using TXqMenuHelper::TXqMenuHelper;
  // Keeps bare item pointers. Removed items may already be destroyed when the list is read, so the
  // entries are good for comparing addresses only.
  void ItemChanged(TXqMenu*, TXqMenuItem* Item, int32_t Kind) override { Changes.push_back({Item, Kind}); }
  std::vector<std::pair<TXqMenuItem*, int32_t>> Changes;
};

TEST_F(MenuObjects, RowTextsHiddenItemsAndRadioSeparators) {
  TRef<TXqMenu> M(new TXqMenu);
  TXqMenuItem* Copy = M->Add();
  Copy->SetCaption(u"Copy");
  Copy->ShortCut = {'C', ssCtrl, 15};
  TXqMenuItem* Plain = M->Add();
  Plain->SetCaption(u"Paste");
  // Ctrl without a key makes no shortcut text, so the row has no tab either.
  Plain->ShortCut = {0, ssCtrl, 15};
  TXqMenuItem* Hidden = M->Add();
  Hidden->SetCaption(u"Secret");
  Hidden->SetFlags(mifHidden);
  TXqMenuItem* Sep = M->Add();
  Sep->SetCaption(u"-");
  Sep->SetFlags(mifRadio);
  EXPECT_EQ(Copy->Text(), u"Copy\tCtrl+C");
  EXPECT_EQ(Plain->Text(), u"Paste");
  M->Rebuild();
  // Four items give three rows because the hidden one is skipped. The separator is item 3 but row
  // 2, so row positions must not be used as item positions.
  ASSERT_EQ(M->Rows().size(), 3u);
  EXPECT_EQ(M->Rows()[0].Text, u"Copy\tCtrl+C");
  EXPECT_EQ(M->Rows()[0].CommandId, Copy->CommandId());
  EXPECT_TRUE(M->Rows()[2].Separator);
  EXPECT_TRUE(M->Rows()[2].Radio);
  TMenuRowInfo Row;
  // A false answer is what keeps the item out of the rows. It still holds its command id, whose
  // bit stays set, so showing it later needs no new id.
  EXPECT_FALSE(Hidden->PrepareItemInfo(Row));
  EXPECT_NE(Hidden->CommandId(), 0);
  EXPECT_TRUE(MenuCommandIds()->GetBit(Hidden->CommandId()));
}

TEST_F(MenuObjects, CommandIdsGrowReuseLowestFirstAndSkipReservedRanges) {
  TRef<TXqMenu> M(new TXqMenu);
  // Id 0 is not handed out, so 255 items fill a table of 256. The next item makes the table double
  // to 512.
  for (int I = 1; I <= 255; ++I) EXPECT_EQ(M->Add()->CommandId(), I);
  EXPECT_EQ(MenuCommandIds()->Size(), 256);
  EXPECT_EQ(M->Add()->CommandId(), 256);
  EXPECT_EQ(MenuCommandIds()->Size(), 512);
  // Delete takes a position. Position 9 goes first, so position 4 is not shifted by it and ids 10
  // and 5 become free. They come back lowest first, not in the order they were freed.
  M->Delete(9);  // id 10
  M->Delete(4);  // id 5
  EXPECT_EQ(M->Add()->CommandId(), 5);
  EXPECT_EQ(M->Add()->CommandId(), 10);
  // Both ends of the range are reserved. Holding 1100 takes two doublings, from 512 to 1024 to
  // 2048. Ids 1 to 256 are in use, so 257 is next; the loop takes 258 to 299, and the item after
  // it jumps to 1101.
  ReserveMenuCommandIds(300, 1100);
  EXPECT_EQ(MenuCommandIds()->Size(), 2048);
  EXPECT_EQ(M->Add()->CommandId(), 257);
  for (int I = 258; I < 300; ++I) M->Add();
  EXPECT_EQ(M->Add()->CommandId(), 1101);
}

TEST_F(MenuObjects, FindItemByCommandSearchesDepthFirstAndChangesWaitForTheLock) {
  TRef<TXqMenu> M(new TXqMenu);
  M->Add()->SetCaption(u"Top");
  TXqMenuItem* Parent = M->Add();
  Parent->SetSubMenu(new TXqMenu);
  TXqMenuItem* Mid = Parent->SubMenu()->Add();
  Mid->SetSubMenu(new TXqMenu);
  TXqMenuItem* Deep = Mid->SubMenu()->Add();
  TXqMenuItem* Found = nullptr;
  EXPECT_TRUE(M->FindItemByCommand(Deep->CommandId(), Found));
  EXPECT_EQ(Found, Deep);
  // A search without a hit also clears the result, so no item from an earlier search is left in
  // it.
  EXPECT_FALSE(M->FindItemByCommand(60000, Found));
  EXPECT_EQ(Found, nullptr);

  class TMenuChangeCounter : public TXqMenuHelper {
   public:
    using TXqMenuHelper::TXqMenuHelper;
    void MenuChanged(TXqMenu*) override { ++Count; }
    int32_t Count = 0;
  };
  TRef<TMenuChangeCounter> H(new TMenuChangeCounter(M.Get()));
  M->SetHelperOfTree(H.Get(), true);
  // While the lock is set a change is only remembered in ChangePending. After it is cleared, the
  // next real change is reported once, and setting the same value again reports nothing.
  M->UpdateLock = 1;
  M->SetVisible(false);
  EXPECT_TRUE(M->ChangePending);
  EXPECT_EQ(H->Count, 0);
  M->UpdateLock = 0;
  M->SetVisible(true);
  EXPECT_EQ(H->Count, 1);
  M->SetVisible(true);
  EXPECT_EQ(H->Count, 1);
  // H is declared after M and so is destroyed first; the tree lets go of it while both still
  // exist.
  M->ClearHelperOfTree();
}

TEST_F(MenuObjects, ItemImagesArePremultiplied) {
  // Half-transparent, fully transparent with leftover colour, and opaque. The second must come out
  // as zeros, because its colour is scaled by an alpha of 0.
  const uint32_t Pixels[] = {0x80C86432, 0x000A141E, 0xFF112233};  // ARGB
  TRef<TImage> Img = drawfix::MakeDrawImage(3, 1, PixelFormatA8R8G8B8, [&](int32_t X, int32_t) { return Pixels[X]; });
  TRef<TXqMenu> M(new TXqMenu);
  TXqMenuItem* I = M->Add();
  // The test gives up its reference to the item.
  I->SetImage(Img.Detach());
  TSysBitmap* B = I->GetItemBitmap();
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(B->PixelFormat(), PixelFormatA8R8G8B8);
  const uint8_t* P = B->ScanLine(0);
  // Bytes B, G, R, A.
  EXPECT_EQ((std::vector<int>{P[0], P[1], P[2], P[3]}), (std::vector<int>{25, 50, 100, 128}));
  EXPECT_EQ((std::vector<int>{P[4], P[5], P[6], P[7]}), (std::vector<int>{0, 0, 0, 0}));
  // The opaque pixel 0x33, 0x22, 0x11 comes out one lower in each colour. This fits scaling by
  // alpha / 256 rounded down: 51 * 255 / 256 gives 50, and in the first pixel 200 * 128 / 256
  // gives 100. Alpha itself is kept.
  EXPECT_EQ((std::vector<int>{P[8], P[9], P[10], P[11]}), (std::vector<int>{0x32, 0x21, 0x10, 0xFF}));
  // The second call returns the same bitmap, so it is kept and not converted again.
  EXPECT_EQ(I->GetItemBitmap(), B);
}

TEST_F(MenuObjects, BuildingFromDescriptions) {
  TRef<TBackendMenuServices> S(new TBackendMenuServices(nullptr, nullptr));
  TRef<TMenuDesc> D(new TMenuDesc);
  D->AddCommand(u"Open", 1)->AddSeparator()->AddSeparator()->AddCommand(u"Empty", 2)->AddCommand(u"Radio", 3);
  // Item 1 is a separator. It is given a shortcut and made the default so that the checks below
  // can show that neither reaches the built item.
  D->Item(1).ShortCut = {'X', ssCtrl, 15};
  D->DefaultIndex = 1;
  D->Item(3).SubMenu = new TMenuDesc;  // empty: a plain item
  D->Item(4).Options = mioRadio | mioChecked;
  D->Item(4).ShortCut = {'R', ssAlt, 15};
  D->AddCommand(u"More", 4, false);
  D->Last().SubMenu = new TMenuDesc;
  D->Last().SubMenu->AddCommand(u"Inner", 5);
  TRef<TXqMenu> N(new TXqMenu);
  BuildNativeMenu(S.Get(), N.Get(), D.Get());
  ASSERT_EQ(N->Count(), 6);
  EXPECT_EQ(N->Source, D.Get());
  for (int I : {1, 2}) {
    EXPECT_TRUE(N->GetItem(I)->IsSeparator());
    EXPECT_EQ(N->GetItem(I)->ShortCut.Key, 0);
    EXPECT_EQ(N->GetItem(I)->Flags(), 0);
  }
  EXPECT_EQ(N->GetItem(3)->SubMenu(), nullptr);
  EXPECT_EQ(N->GetItem(4)->Flags(), mifRadio | mifChecked);
  EXPECT_EQ(N->GetItem(4)->ShortCut.Key, 'R');
  ASSERT_NE(N->GetItem(5)->SubMenu(), nullptr);
  EXPECT_EQ(N->GetItem(5)->Flags(), mifDisabled);
  EXPECT_EQ(N->GetItem(5)->SubMenu()->GetItem(0)->Caption(), u"Inner");

  // A changed description: items reused by position, only real changes notified, surplus
  // released from the end.
  std::vector<TXqMenuItem*> Before;
  for (int I = 0; I < N->Count(); ++I) Before.push_back(N->GetItem(I));
  TRef<TChangeRecorder> Rec(new TChangeRecorder(N.Get()));
  // Attached after the first build, so only the differences made by the second one are recorded.
  N->SetHelperOfTree(Rec.Get(), true);
  TRef<TMenuDesc> D2(new TMenuDesc);
  D2->AddCommand(u"Open", 1)->AddCommand(u"Close", 9)->AddSeparator()->AddCommand(u"Empty", 2, false);
  D2->Item(0).ShortCut = {'O', ssCtrl, 15};
  BuildNativeMenu(S.Get(), N.Get(), D2.Get());
  ASSERT_EQ(N->Count(), 4);
  for (int I = 0; I < 4; ++I) EXPECT_EQ(N->GetItem(I), Before[static_cast<size_t>(I)]);
  // Item 0 gets its new shortcut, yet the expected list has no entry for it: of the differences
  // here, caption, flags and removals are reported. Items 5 and 4 go in that order because the
  // surplus is removed from the end.
  EXPECT_EQ(N->GetItem(0)->ShortCut.Key, 'O');
  const std::vector<std::pair<TXqMenuItem*, int32_t>> Expected = {
      {Before[1], mikChanged},  // caption "-" -> "Close"
      {Before[3], mikChanged},  // flags: disabled
      {Before[5], mikRemoved},
      {Before[4], mikRemoved},
  };
  // (the released sub-menu's own item reports its removal too)
  std::vector<std::pair<TXqMenuItem*, int32_t>> Top;
  // Compares addresses without following them, since Before still lists the two items that were
  // removed.
  for (const auto& C : Rec->Changes)
    if (std::find(Before.begin(), Before.end(), C.first) != Before.end()) Top.push_back(C);
  EXPECT_EQ(Top, Expected);
  N->ClearHelperOfTree();
}

TEST_F(MenuObjects, PopupMenuWithTheChooserClicksTheItemOnceAfterClosing) {
  TRef<TXqMenu> M(new TXqMenu);
  M->Add()->SetCaption(u"Top");
  TXqMenuItem* Parent = M->Add();
  Parent->SetCaption(u"Sub");
  Parent->SetSubMenu(new TXqMenu);
  TXqMenu* Sub = Parent->SubMenu();
  Sub->Add()->SetCaption(u"First");
  int32_t Clicks = 0, ModalAtClick = -1;
  struct TClickSink {
    int32_t* Clicks;
    int32_t* Modal;
    void Click(TRefObject*) {
      ++*Clicks;
      *Modal = NativeModalCount.load();
    }
  } Sink{&Clicks, &ModalAtClick};
  // The sub-menu's OnPopup adds the item that is then chosen.
  struct TLazy {
    TXqMenu* Sub;
    TClickSink* Sink;
    // Runs when the sub-menu opens, before its rows are handed to the chooser. That is why the
    // second list of rows already contains Late.
    void Popup(TRefObject*) {
      TXqMenuItem* Late = Sub->Add();
      Late->SetCaption(u"Late");
      Late->OnClick = MakeMethod<&TClickSink::Click>(Sink);
    }
  } Lazy{Sub, &Sink};
  Sub->OnPopup = MakeMethod<&TLazy::Popup>(&Lazy);
  std::vector<std::vector<std::u16string>> Seen;
  std::vector<int32_t> ModalDuring;
  // Called once for each level opened, and the answer is a row index. Row 1 is Sub on level 0,
  // which opens the sub-menu, and Late on level 1, which ends the choice.
  SetMenuChooser([&](int32_t Level, const std::vector<TMenuRowInfo>& Rows) {
    std::vector<std::u16string> Texts;
    for (const auto& R : Rows) Texts.push_back(R.Text);
    Seen.push_back(Texts);
    ModalDuring.push_back(NativeModalCount.load());
    return Level == 0 ? 1 : 1;
  });
  TXqMenuItem* Got = PopupMenu(M.Get(), 10, 10, false);
  ASSERT_NE(Got, nullptr);
  EXPECT_EQ(Got->Caption(), u"Late");
  EXPECT_EQ(Clicks, 1);
  EXPECT_EQ(ModalAtClick, 0);
  // The count is 1 on both levels, so an open sub-menu does not add to it. It is back at 0 before
  // the click runs.
  EXPECT_EQ(ModalDuring, (std::vector<int32_t>{1, 1}));
  ASSERT_EQ(Seen.size(), 2u);
  EXPECT_EQ(Seen[1], (std::vector<std::u16string>{u"First", u"Late"}));
  // Helpers are attached at most for the duration of the popup; afterwards neither menu has one.
  EXPECT_EQ(M->Helper(), nullptr);
  EXPECT_EQ(Sub->Helper(), nullptr);

  // A negative answer closes the menu without a choice: the result is null, no click runs and the
  // modal count still returns to 0.
  SetMenuChooser([](int32_t, const std::vector<TMenuRowInfo>&) { return -1; });
  EXPECT_EQ(PopupMenu(M.Get(), 10, 10, false), nullptr);
  EXPECT_EQ(Clicks, 1);
  EXPECT_EQ(NativeModalCount.load(), 0);
}

class MenuServicesChain : public TAppTest {
 protected:
  // The application is set up before the menus, and TearDown undoes this in reverse order.
  void SetUp() override {
    TAppTest::SetUp();
    FinalizeXqMenus();
    InitializeXqMenus();
  }
  void TearDown() override {
    SetMenuChooser(nullptr);
    FinalizeXqMenus();
    TAppTest::TearDown();
  }
};

TEST_F(MenuServicesChain, APopupRequestReachesTheHandlerOfTheSubMenuItemChosen) {
  TRef<TBackendMenuServices> S(new TBackendMenuServices(nullptr, nullptr));
  TRef<TMenuDesc> D = EditMenu();
  D->AddCommand(u"More", 0);
  D->Last().SubMenu = new TMenuDesc(u"more");
  D->Last().SubMenu->AddCommand(u"Inner", 42);
  TRef<TClickRecorder> H(new TClickRecorder);
  // Must be recursive and come after the sub-menu is attached: Inner fires the handlers of its own
  // description, not those of D.
  D->AddHandler(H.Get(), true, 13);
  SetMenuChooser([](int32_t Level, const std::vector<TMenuRowInfo>& Rows) {
    // Level 0 picks the last row, which is More, and level 1 picks its first row, Inner with
    // command 42.
    return Level == 0 ? static_cast<int32_t>(Rows.size()) - 1 : 0;
  });
  S->Popup(5, 5, D.Get(), false);
  for (int I = 0; I < 5; ++I) App->ProcessMessages();
  EXPECT_EQ(H->Commands, (std::vector<int32_t>{42}));
  // The handler ran after the native menu had closed, so it could open a window or another menu
  // itself.
  EXPECT_EQ(H->ModalCounts, (std::vector<int32_t>{0}));
  EXPECT_EQ(D->RefCount(), 1);
}

}  // namespace menutest
