#pragma once
// TMenuDesc: the platform-neutral description of a menu (items with captions, command ids,
// enabled state, check and radio marks, shortcuts and sub-menus). Code that wants a menu
// builds one, subscribes a handler to event 13 and pops it up through its form's menu
// services (appframe/MenuServices.h); the chosen item is reported by firing event 13 while
// SelectedIndex points at it.
#include <cstdint>
#include <string>
#include <vector>

#include "appframe/Events.h"
#include "appframe/InputTypes.h"
#include "foundation/ByteString.h"

class TMenuDesc;

// Events on a description.
enum : int32_t {
  mdeDestroying = 0,  // the description is being destroyed (no data)
  mdeClick = 13,      // an item was chosen (data: the description)
};

// Option bits of an item.
enum : uint8_t { mioRadio = 1, mioChecked = 2 };

// One item; its caption "-" makes a separator.
struct TMenuItemDesc {
  std::u16string Caption;
  TByteString Identifier;  // UTF-8 given by the builder, not interpreted here
  int32_t CommandId = 0;
  bool Disabled = false;
  TShortCut ShortCut;
  uint8_t Options = 0;
  TMenuDesc* SubMenu = nullptr;  // owned
};

class TMenuDesc : public TEvents {
 public:
  explicit TMenuDesc(const std::u16string& Name = std::u16string());
  // Fires event 0, clears the items, then leaves every subscription.
  void Dispose() override;

  // Appends an item whose identifier is the UTF-8 of IdentifierText; returns this.
  TMenuDesc* AddItem(const std::u16string& Caption, const std::u16string& IdentifierText, bool Enabled = true);
  TMenuDesc* AddCommand(const std::u16string& Caption, int32_t CommandId, bool Enabled = true);
  TMenuDesc* AddSeparator();
  // Subscribes Handler (nil: nothing) to event 13 with HandlerCode; with Recursive also every
  // sub-menu, depth first. Returns this.
  TMenuDesc* AddHandler(TEventHandler* Handler, bool Recursive, int32_t HandlerCode);
  // Clears, then copies Source's items; sub-menus become new descriptions with their source's
  // Name. Handlers, Name and DefaultIndex stay.
  void Assign(const TMenuDesc& Source);
  // The selected item's CommandId; -1 when no item is selected.
  int32_t SelectedCommand() const;
  // Releases the sub-menus and empties the items.
  void Clear();
  // Fires event 13 with SelectedIndex = Index, then restores SelectedIndex (also when a
  // handler raises); holds a reference meanwhile.
  void SelectAndFire(int32_t Index);

  int32_t Count() const { return FCount; }
  TMenuItemDesc& Item(int32_t Index) { return FItems[static_cast<size_t>(Index)]; }
  const TMenuItemDesc& Item(int32_t Index) const { return FItems[static_cast<size_t>(Index)]; }
  // The item array's length (its capacity: 0, 16, then doubling).
  int32_t Capacity() const { return static_cast<int32_t>(FItems.size()); }
  // The last item added (Count > 0): for setting its shortcut, options or sub-menu.
  TMenuItemDesc& Last() { return FItems[static_cast<size_t>(FCount - 1)]; }

  int32_t SelectedIndex = -1;
  std::u16string Name;
  int32_t DefaultIndex = -1;

 private:
  TMenuItemDesc& Append();

  std::vector<TMenuItemDesc> FItems;
  int32_t FCount = 0;
};
