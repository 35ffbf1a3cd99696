#pragma once
// Application commands for menus: TAction (one command with its index, name, caption key and
// shortcuts) and TActionsSet (an ordered set of them with lookup by index and by name and the
// update and execute handlers). Every action also has a process-wide id under which a menu
// reports it (the registry). GUI thread.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "appframe/Events.h"
#include "appframe/InputTypes.h"
#include "foundation/Method.h"
#include "foundation/Ref.h"

class TActionsSet;

// One command of a set.
class TAction : public TRefObject {
 public:
  // Clears the action's registry entry when it still holds the action.
  void Dispose() override;

  int32_t Id = -1;                  // registry index
  TAction* Next = nullptr;          // the set's chain, newest first
  TActionsSet* ActionSet = nullptr;  // the owning set
  int32_t Index = 0;                // the application's index (1001 ...)
  std::string Name;                 // the identifier ("constMainMenuAbout")
  std::vector<TShortCut> ShortCuts;
  std::u16string Caption;           // a translation reference ("MNU:About")
  int32_t RadioPosition = 0;        // the position within its radio group
  int32_t RadioSize = 0;            // the group's size; 0: no group
  bool Disabled = false;
  bool Checkable = false;
  bool Checked = false;
};

// The action registered under Id; nil outside the used range and for a released action.
TAction* ActionById(int32_t Id);
// The registry's length (64 at first, doubling when full).
int32_t ActionRegistryCapacity();

// The handlers of a set: the set and the action.
using TActionEvent = TMethod<void(TActionsSet*, TAction*)>;

// An ordered set of actions; owns them. Hears the click (13) of menu descriptions.
class TActionsSet : public TEventHandler {
 public:
  // The largest application index an action may have.
  static constexpr int32_t MaxActionIndex = 2097151;

  // Registers the set among Parent's children (Parent may be nil) and makes the action
  // "Unknown" at index 0.
  TActionsSet(TActionsSet* Parent, std::u16string Name);
  void Dispose() override;

  // A new action. An index outside 0..MaxActionIndex ("Action Index is Out of Range"), an index
  // in use ("Duplicate Action Index") or a name in use ("Duplicate Action ID") is an assertion
  // failure.
  TAction* AddAction(int32_t Index, std::string_view Name, std::u16string_view Caption);
  // Action's shortcuts from Text split at Separator, each part through TextToShortCut; parts
  // that do not parse are dropped. A change of the list clears MenuBuilt.
  void SetShortCuts(TAction* Action, std::u16string_view Text, char16_t Separator = u',');
  // OnUpdate first; a disabled action is refused (false). A checkable action toggles Checked,
  // any other calls OnExecute.
  bool Execute(TAction* Action);
  // A menu's click (13): the selected command's action, its radio position (the directly
  // preceding items of the same command; 0 without a group), then Execute.
  void HandleEvent(TRefObject* Sender, int32_t Code, void* Data) override;

  // Lookups; nil when absent.
  TAction* ActionByIndex(int32_t Index) const;
  TAction* ActionByName(std::string_view Name) const;
  TAction* Unknown() const { return FUnknown; }
  const std::vector<TRef<TAction>>& Actions() const { return FActions; }
  const std::vector<TActionsSet*>& Children() const { return FChildren; }
  const std::u16string& Name() const { return FName; }
  // The length of the index array (32 at first, doubling until it exceeds the largest index).
  int32_t IndexCapacity() const { return static_cast<int32_t>(FByIndex.size()); }

  bool MenuBuilt = false;
  TActionEvent OnUpdate;
  TActionEvent OnExecute;

 private:
  std::vector<TAction*> FByIndex;
  std::unordered_map<std::string, TAction*> FByName;
  TAction* FChain = nullptr;
  TAction* FUnknown = nullptr;
  std::vector<TRef<TAction>> FActions;
  std::vector<TActionsSet*> FChildren;
  TActionsSet* FParent = nullptr;
  std::u16string FName;
};

// Indexes of the player's main-menu actions.
enum : int32_t { actMainMenuApp = 1000, actMainMenuAbout = 1001, actMainMenuQuit = 1002 };

// The player's set "Actions": 1000 "constMainMenuApp", 1001 "constMainMenuAbout" and 1002
// "constMainMenuQuit" with "Ctrl+Q"; OnExecute runs them.
TRef<TActionsSet> CreatePlayerActions(TActionEvent OnExecute);
