/*
 * Connects menu clicks to application commands. AddAction enters each action in a process-wide
 * registry, whose slot number is the id a menu reports; HandleEvent turns that id back into the
 * action, sets its radio position and hands it to Execute. A set owns its actions through
 * FActions, while the registry, index array, name map and chain hold bare pointers, which is why
 * the Dispose methods clear them. Parent and child sets are also linked by bare pointers.
 */
#include "viewer/Actions.h"

#include <algorithm>

#include "appframe/MenuDesc.h"
#include "foundation/Assert.h"

namespace {

// The process-wide registry: actions by id, not owned.
std::vector<TAction*> ActionRegistry;
// Only grows: a released action's slot turns null and isn't handed out again, so a stale id can't
// reach a newer action.
int32_t ActionRegistryUsed = 0;

int32_t RegisterAction(TAction* Action) {
  if (ActionRegistry.empty()) ActionRegistry.resize(64);
  // The vector's size is the capacity, not the number of actions: the 65th registration finds 64
  // slots used and doubles them to 128.
  if (ActionRegistryUsed == static_cast<int32_t>(ActionRegistry.size())) ActionRegistry.resize(ActionRegistry.size() * 2);
  ActionRegistry[static_cast<size_t>(ActionRegistryUsed)] = Action;
  return ActionRegistryUsed++;
}

}  // namespace

void TAction::Dispose() {
  if (Id >= 0 && Id < ActionRegistryUsed && ActionRegistry[static_cast<size_t>(Id)] == this)
    ActionRegistry[static_cast<size_t>(Id)] = nullptr;
  TRefObject::Dispose();
}

TAction* ActionById(int32_t Id) {
  if (Id < 0 || Id >= ActionRegistryUsed) return nullptr;
  return ActionRegistry[static_cast<size_t>(Id)];
}

int32_t ActionRegistryCapacity() { return static_cast<int32_t>(ActionRegistry.size()); }

TActionsSet::TActionsSet(TActionsSet* Parent, std::u16string Name) : FParent(Parent), FName(std::move(Name)) {
  // Must be non-empty before the first AddAction, whose doubling would never get beyond a capacity
  // of 0.
  FByIndex.resize(32);
  if (FParent) FParent->FChildren.push_back(this);
  FUnknown = AddAction(0, "Unknown", u"");
}

void TActionsSet::Dispose() {
  if (FParent) {
    auto& Siblings = FParent->FChildren;
    Siblings.erase(std::remove(Siblings.begin(), Siblings.end(), this), Siblings.end());
    FParent = nullptr;
  }
  // Children aren't owned; they live on without a parent and must not reach back to this set.
  for (TActionsSet* Child : FChildren) Child->FParent = nullptr;
  FChildren.clear();
  // An action may outlive the set through another reference, so its back pointer is cleared before
  // the set lets go of it.
  for (TRef<TAction>& A : FActions) A->ActionSet = nullptr;
  FActions.clear();
  FByIndex.clear();
  FByName.clear();
  FChain = FUnknown = nullptr;
  TEventHandler::Dispose();
}

TAction* TActionsSet::AddAction(int32_t Index, std::string_view Name, std::u16string_view Caption) {
  VYK_ASSERT(Index >= 0 && Index <= MaxActionIndex, "Action Index is Out of Range");
  // Index 1001 takes the capacity from 32 through 64, 128, 256 and 512 to 1024. Growing comes
  // before the duplicate check, which reads the slot.
  size_t Capacity = FByIndex.size();
  while (Capacity <= static_cast<size_t>(Index)) Capacity *= 2;
  if (Capacity != FByIndex.size()) FByIndex.resize(Capacity);
  VYK_ASSERT(FByIndex[static_cast<size_t>(Index)] == nullptr, "Duplicate Action Index");
  VYK_ASSERT(FByName.find(std::string(Name)) == FByName.end(), "Duplicate Action ID");
  TRef<TAction> Action(new TAction);
  Action->Id = RegisterAction(Action.Get());
  Action->ActionSet = this;
  Action->Index = Index;
  Action->Name = std::string(Name);
  Action->Caption = std::u16string(Caption);
  Action->Next = FChain;
  FChain = Action.Get();
  FByIndex[static_cast<size_t>(Index)] = Action.Get();
  FByName.emplace(Action->Name, Action.Get());
  FActions.push_back(Action);
  return Action.Get();
}

void TActionsSet::SetShortCuts(TAction* Action, std::u16string_view Text, char16_t Separator) {
  std::vector<TShortCut> List;
  size_t From = 0;
  // An empty Text passes once without adding a part, so it clears the shortcuts. At the end From
  // becomes size + 1, which stops the loop.
  while (From <= Text.size()) {
    size_t At = Text.find(Separator, From);
    if (At == std::u16string_view::npos) At = Text.size();
    TShortCut Cut;
    if (At > From && TextToShortCut(std::u16string(Text.substr(From, At - From)), Cut)) List.push_back(Cut);
    From = At + 1;
  }
  const auto Same = [](const TShortCut& A, const TShortCut& B) {
    return A.Key == B.Key && A.Modifiers == B.Modifiers && A.Mask == B.Mask;
  };
  // Order counts in this comparison; an equal list returns early and leaves MenuBuilt as it was.
  if (std::equal(List.begin(), List.end(), Action->ShortCuts.begin(), Action->ShortCuts.end(), Same)) return;
  Action->ShortCuts = std::move(List);
  MenuBuilt = false;
}

bool TActionsSet::Execute(TAction* Action) {
  if (!Action) return false;
  // Runs before the Disabled test so that the handler can enable or disable the action for this
  // very call.
  if (OnUpdate) OnUpdate(this, Action);
  if (Action->Disabled) return false;
  if (Action->Checkable) Action->Checked = !Action->Checked;
  else if (OnExecute) OnExecute(this, Action);
  // Also true when no OnExecute is set; a checkable action toggles without calling it.
  return true;
}

void TActionsSet::HandleEvent(TRefObject* Sender, int32_t Code, void* Data) {
  auto* Menu = dynamic_cast<TMenuDesc*>(Sender);
  if (Code != mdeClick || !Menu) {
    TEventHandler::HandleEvent(Sender, Code, Data);
    return;
  }
  const int32_t Command = Menu->SelectedCommand();
  TAction* Action = ActionById(Command);
  if (!Action) return;
  int32_t Position = 0;
  // Counts back from the clicked item: with one command at items 4, 5 and 6, a click on 6 gives 2
  // and on 4 gives 0. It is stored before Execute so that the handlers can read it.
  if (Action->RadioSize > 0)
    for (int32_t I = Menu->SelectedIndex - 1; I >= 0 && Menu->Item(I).CommandId == Command; --I) ++Position;
  Action->RadioPosition = Position;
  Execute(Action);
}

TAction* TActionsSet::ActionByIndex(int32_t Index) const {
  // Also covers a disposed set, whose index array is empty; an unused index within the array
  // yields its null entry.
  if (Index < 0 || static_cast<size_t>(Index) >= FByIndex.size()) return nullptr;
  return FByIndex[static_cast<size_t>(Index)];
}

TAction* TActionsSet::ActionByName(std::string_view Name) const {
  const auto It = FByName.find(std::string(Name));
  return It == FByName.end() ? nullptr : It->second;
}

TRef<TActionsSet> CreatePlayerActions(TActionEvent OnExecute) {
  TRef<TActionsSet> Set(new TActionsSet(nullptr, u"Actions"));
  // Index 1000 already grows the index array to 1024, which holds the next two as well.
  Set->AddAction(actMainMenuApp, "constMainMenuApp", u"MNU:QuorvanePlayer");
  Set->AddAction(actMainMenuAbout, "constMainMenuAbout", u"MNU:About");
  TAction* Quit = Set->AddAction(actMainMenuQuit, "constMainMenuQuit", u"MNU:Quit");
  Set->SetShortCuts(Quit, u"Ctrl+Q");
  Set->OnExecute = OnExecute;
  return Set;
}
