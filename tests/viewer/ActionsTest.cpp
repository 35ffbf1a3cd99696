// Application actions: the set's checks with their texts, shortcuts, Execute with its update
// handler and checkable actions, the menu click with the radio position, the registry's growth
// and the player's set.
#include <gtest/gtest.h>

#include <vector>

#include "appframe/MenuDesc.h"
#include "support/AssertText.h"
#include "viewer/Actions.h"

namespace actions_test {

// Records what the set's handlers are called with.
struct TActionLog {
  // Handler calls append here in order, so a test can check both which actions ran and how often.
  std::vector<int32_t> Executed;
  std::vector<int32_t> Positions;
  // No action can have index -1 because AddAction refuses it, so by default Update disables
  // nothing.
  int32_t DisableIndex = -1;
  void Execute(TActionsSet*, TAction* A) {
    Executed.push_back(A->Index);
    // The position is copied during the call because it is a field of the action itself, and a
    // later click on the same action can change it.
    Positions.push_back(A->RadioPosition);
  }
  // Assigns the flag both ways, so an action is enabled again at its next update once DisableIndex
  // no longer names it.
  void Update(TActionsSet*, TAction* A) { A->Disabled = A->Index == DisableIndex; }
};

TEST(Actions, AddingChecksIndexAndName) {
  TRef<TActionsSet> Set(new TActionsSet(nullptr, u"Test"));
  // A new set already holds one action, Unknown, at index 0.
  ASSERT_NE(Set->Unknown(), nullptr);
  EXPECT_EQ(Set->Unknown()->Name, "Unknown");
  EXPECT_EQ(Set->ActionByIndex(0), Set->Unknown());
  TAction* A = Set->AddAction(5, "a", u"MNU:A");
  EXPECT_EQ(Set->ActionByName("a"), A);
  EXPECT_EQ(ActionById(A->Id), A);
  EXPECT_EQ(A->ActionSet, Set.Get());
  // The name "b" is still free here, so only the index can cause the refusal; the next check
  // reverses this with a free index and a taken name.
  EXPECT_EQ(AssertTextOf([&] { Set->AddAction(5, "b", u""); }), u"Duplicate Action Index");
  EXPECT_EQ(AssertTextOf([&] { Set->AddAction(6, "a", u""); }), u"Duplicate Action ID");
  // Indexes run from 0 to 2097151 (2^21 - 1), so this is the first value past the end.
  EXPECT_EQ(AssertTextOf([&] { Set->AddAction(2097152, "c", u""); }), u"Action Index is Out of Range");
  EXPECT_EQ(AssertTextOf([&] { Set->AddAction(-1, "c", u""); }), u"Action Index is Out of Range");
  EXPECT_EQ(Set->ActionByName("b"), nullptr) << "a refused action is not kept";
  // The refused indexes did not enlarge the table: with 0 and 5 in use it still has 32 places.
  EXPECT_EQ(Set->IndexCapacity(), 32);
  TAction* Far = Set->AddAction(2097151, "far", u"");
  EXPECT_EQ(Set->ActionByIndex(2097151), Far);
  // The capacity follows the highest index, not the number of actions: three actions are held
  // here, yet index 2097151 needs 2097152 places.
  EXPECT_EQ(Set->IndexCapacity(), 2097152);
  // A set made under a parent is its child until it goes.
  {
    TRef<TActionsSet> Child(new TActionsSet(Set.Get(), u"Child"));
    EXPECT_EQ(Set->Children(), std::vector<TActionsSet*>{Child.Get()});
  }
  EXPECT_TRUE(Set->Children().empty());
  // A released action leaves the registry.
  const int32_t Id = A->Id;
  // Dropping the set's last reference releases its actions too, so A must not be used after this;
  // its id was copied beforehand for the lookup.
  Set = nullptr;
  EXPECT_EQ(ActionById(Id), nullptr);
}

TEST(Actions, ShortCutsKeepWhatParses) {
  TRef<TActionsSet> Set(new TActionsSet(nullptr, u"Test"));
  TAction* A = Set->AddAction(1, "a", u"");
  // Set by hand so that a false value afterwards can only come from SetShortCuts.
  Set->MenuBuilt = true;
  // Without a third argument the comma separates the entries; "Foo+" does not parse and is
  // dropped, leaving one shortcut.
  Set->SetShortCuts(A, u"Ctrl+Q,Foo+");
  ASSERT_EQ(A->ShortCuts.size(), 1u);
  TShortCut Expected;
  ASSERT_TRUE(TextToShortCut(u"Ctrl+Q", Expected));
  EXPECT_EQ(A->ShortCuts[0].Key, Expected.Key);
  EXPECT_EQ(A->ShortCuts[0].Modifiers, Expected.Modifiers);
  EXPECT_FALSE(Set->MenuBuilt) << "the list changed";
  Set->MenuBuilt = true;
  Set->SetShortCuts(A, u"Ctrl+Q");
  EXPECT_TRUE(Set->MenuBuilt) << "the same list";
  Set->SetShortCuts(A, u"Ctrl+Q;Alt+X", u';');
  EXPECT_EQ(A->ShortCuts.size(), 2u);
  EXPECT_FALSE(Set->MenuBuilt);
}

TEST(Actions, ExecuteAsksTheUpdateHandlerAndTogglesCheckables) {
  TRef<TActionsSet> Set(new TActionsSet(nullptr, u"Test"));
  TActionLog Log;
  Set->OnExecute = MakeMethod<&TActionLog::Execute>(&Log);
  Set->OnUpdate = MakeMethod<&TActionLog::Update>(&Log);
  TAction* Plain = Set->AddAction(1, "plain", u"");
  TAction* Check = Set->AddAction(2, "check", u"");
  Check->Checkable = true;
  EXPECT_TRUE(Set->Execute(Plain));
  EXPECT_TRUE(Set->Execute(Check));
  EXPECT_TRUE(Check->Checked);
  EXPECT_TRUE(Set->Execute(Check));
  EXPECT_FALSE(Check->Checked);
  // Plain's single run is the only entry, although Check was executed twice in between.
  EXPECT_EQ(Log.Executed, std::vector<int32_t>{1}) << "a checkable action only toggles";
  Log.DisableIndex = 1;
  // Execute consults Update first, which now disables index 1, so it returns false and the log
  // stays at one entry.
  EXPECT_FALSE(Set->Execute(Plain));
  EXPECT_EQ(Log.Executed.size(), 1u);
  EXPECT_FALSE(Set->Execute(nullptr));
}

// A click of a menu built from the actions' ids runs the clicked action; its radio position
// counts the directly preceding items of the same command.
TEST(Actions, AMenuClickRunsTheActionWithItsRadioPosition) {
  TRef<TActionsSet> Set = CreatePlayerActions(nullptr);
  TActionLog Log;
  Set->OnExecute = MakeMethod<&TActionLog::Execute>(&Log);
  TAction* Quit = Set->ActionByIndex(actMainMenuQuit);
  TAction* Radio = Set->AddAction(7, "radio", u"");
  Radio->RadioSize = 4;
  TRef<TMenuDesc> Menu(new TMenuDesc);
  Menu->AddCommand(u"Quit", Quit->Id);
  Menu->AddCommand(u"Other", Set->ActionByIndex(actMainMenuAbout)->Id);
  // Items 2 to 5 share one command id, so only their place in the menu tells them apart.
  for (int I = 0; I < 4; ++I) Menu->AddCommand(u"Radio", Radio->Id);
  Menu->AddCommand(u"Quit again", Quit->Id);
  Menu->AddHandler(Set.Get(), false, mdeClick);
  struct TCase {
    int32_t Item, Index, Position;
  } Cases[] = {{0, 1002, 0}, {6, 1002, 0}, {2, 7, 0}, {5, 7, 3}, {4, 7, 2}, {1, 1001, 0}};
  // Item 5 has items 4, 3 and 2 directly before it with the same command, which gives position 3;
  // item 6 repeats item 0's command, but other items lie between, so its position is 0.
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Item);
    Log.Executed.clear();
    Log.Positions.clear();
    Menu->SelectAndFire(C.Item);
    EXPECT_EQ(Log.Executed, std::vector<int32_t>{C.Index});
    EXPECT_EQ(Log.Positions, std::vector<int32_t>{C.Position});
  }
  // Without a group the preceding items do not count.
  Radio->RadioSize = 0;
  Log.Positions.clear();
  // The same item gave position 3 while RadioSize was 4.
  Menu->SelectAndFire(5);
  EXPECT_EQ(Log.Positions, std::vector<int32_t>{0});
}

TEST(Actions, ThePlayersSetAndTheRegistrysGrowth) {
  TRef<TActionsSet> Set = CreatePlayerActions(nullptr);
  EXPECT_EQ(Set->Name(), u"Actions");
  struct TCase {
    int32_t Index;
    const char* Name;
    const char16_t* Caption;
    size_t ShortCuts;
  } Cases[] = {{1000, "constMainMenuApp", u"MNU:QuorvanePlayer", 0},
               {1001, "constMainMenuAbout", u"MNU:About", 0},
               {1002, "constMainMenuQuit", u"MNU:Quit", 1}};
  for (const TCase& C : Cases) {
    TAction* A = Set->ActionByIndex(C.Index);
    ASSERT_NE(A, nullptr) << C.Index;
    EXPECT_EQ(A->Name, C.Name);
    EXPECT_EQ(A->Caption, C.Caption);
    EXPECT_EQ(A->ShortCuts.size(), C.ShortCuts);
  }
  // Seventy more actions: the registry holds them all, past its first 64 entries.
  std::vector<TAction*> Added;
  // Indexes 2000 to 2069 and names "n0" to "n69" are all distinct, as the set refuses duplicates
  // of either.
  for (int32_t I = 0; I < 70; ++I) Added.push_back(Set->AddAction(2000 + I, "n" + std::to_string(I), u""));
  // Seventy entries do not fit in 64, so at least one doubling is expected; the registry is not
  // tied to one set, hence a lower bound rather than an exact size.
  EXPECT_GE(ActionRegistryCapacity(), 128);
  // Looked up only after all the additions, so an entry lost while the registry grew would show.
  for (TAction* A : Added) EXPECT_EQ(ActionById(A->Id), A);
}

}  // namespace actions_test
