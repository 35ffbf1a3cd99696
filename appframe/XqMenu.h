#pragma once
// Menu objects: TXqMenu holds a list of TXqMenuItem (caption, flags, shortcut, sub-menu,
// image, command id). A helper (TXqMenuHelper) serves a menu tree while it is shown. Rows
// for drawing are prepared lazily, when a level opens: its OnPopup runs, then the helper's
// UpdateMenu rebuilds the rows. PopupMenu shows a tree modally at a screen point and
// returns (after clicking it) the item chosen. The menu services (appframe/MenuServices.h)
// build these objects from menu descriptions.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "appframe/Application.h"
#include "appframe/InputTypes.h"
#include "foundation/BitUtils.h"
#include "foundation/Ref.h"
#include "imaging/Image.h"
#include "imaging/SysBitmap.h"

class TXqMenu;
class TXqMenuHelper;

// Item flags.
enum : uint8_t { mifDefault = 1, mifRadio = 2, mifChecked = 4, mifHidden = 8, mifDisabled = 16 };
// Kinds of TXqMenu::ItemChanged.
enum : int32_t { mikRemoved = 0, mikChanged = 1, mikInserted = 2 };

// One row of a shown menu level, prepared from a visible item.
struct TMenuRowInfo {
  std::u16string Text;  // the caption, or caption TAB shortcut text
  bool Separator = false;
  bool Radio = false;
  bool Checked = false;
  bool Default = false;
  bool Disabled = false;
  TXqMenu* SubMenu = nullptr;  // not counted
  TSysBitmap* Image = nullptr;  // the item's prepared bitmap, not counted
  uint16_t CommandId = 0;
  class TXqMenuItem* Item = nullptr;  // not counted
};

// One item of a menu.
class TXqMenuItem : public TRefObject {
 public:
  // Takes a fresh command id.
  TXqMenuItem();
  // Gives the id back, leaves its owner, releases sub-menu, image and bitmap.
  void Dispose() override;
  // Tells the owner ItemChanged(this, 1).
  virtual void Changed();
  // Calls OnClick when assigned.
  virtual void Click();

  // Setters store and call Changed.
  void SetCaption(const std::u16string& Value);
  void SetFlags(uint8_t Value);
  // Takes over the caller's reference (nil: none), releasing the previous sub-menu.
  void SetSubMenu(TXqMenu* Value);
  // Takes over the caller's reference (nil: none); the prepared bitmap is made again.
  void SetImage(TImage* Value);
  // Caption, or Caption TAB the shortcut's text when its key is not 0.
  std::u16string Text() const;
  // Fills Row for drawing; false (Row left as it was) for a hidden item.
  bool PrepareItemInfo(TMenuRowInfo& Row);
  // The image's level 0 as premultiplied 32-bit pixels (alpha 0 gives 0), made once; nil
  // without image.
  TSysBitmap* GetItemBitmap();

  const std::u16string& Caption() const { return FCaption; }
  uint8_t Flags() const { return FFlags; }
  TXqMenu* SubMenu() const { return FSubMenu; }
  TXqMenu* Owner() const { return FOwner; }
  TImage* Image() const { return FImage; }
  uint16_t CommandId() const { return FCommandId; }
  bool IsSeparator() const { return FCaption == u"-"; }

  TNotifyMethod OnClick;
  TShortCut ShortCut;
  TMenuRowInfo Info;  // the row last prepared

 private:
  friend class TXqMenu;
  TXqMenu* FOwner = nullptr;
  TXqMenu* FSubMenu = nullptr;
  std::u16string FCaption;
  uint8_t FFlags = 0;
  TImage* FImage = nullptr;
  TSysBitmap* FItemBitmap = nullptr;
  uint16_t FCommandId = 0;
};

// A menu: an owned list of items.
class TXqMenu : public TRefObject {
 public:
  void Dispose() override;

  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TXqMenuItem* GetItem(int32_t Index) const { return FItems[static_cast<size_t>(Index)]; }
  TXqMenuItem* Add() { return Insert(Count()); }
  // A new item at Index; ItemChanged(item, 2).
  TXqMenuItem* Insert(int32_t Index);
  // ItemChanged(item, 0), then the item leaves the list and is released.
  void Delete(int32_t Index);
  // Deletes Item when it is in the list.
  void Remove(TXqMenuItem* Item);
  int32_t IndexOf(const TXqMenuItem* Item) const;

  // Prepares the rows of the visible items.
  virtual void Rebuild();
  // Depth first through sub-menus, in list order; false when none has Id.
  virtual bool FindItemByCommand(uint16_t Id, TXqMenuItem*& Item);
  // Calls OnPopup.
  virtual void DoPopup();
  // Tells the helper.
  virtual void ItemChanged(TXqMenuItem* Item, int32_t Kind);
  // Tells the helper MenuChanged, or sets ChangePending while UpdateLock > 0.
  virtual void Changed();
  virtual bool GetVisible() { return FVisible; }
  virtual void SetVisible(bool Value);

  // Sets the helper of this menu and every sub-menu that has none (Force: every one).
  void SetHelperOfTree(TXqMenuHelper* Value, bool Force);
  // Clears the helper of every menu of the tree.
  void ClearHelperOfTree();

  const std::vector<TMenuRowInfo>& Rows() const { return FRows; }
  TXqMenuHelper* Helper() const { return FHelper; }

  TRefObject* Source = nullptr;  // the description built from; not counted
  TNotifyMethod OnPopup;
  int32_t UpdateLock = 0;
  bool ChangePending = false;

 private:
  friend class TXqMenuItem;
  std::vector<TXqMenuItem*> FItems;
  std::vector<TMenuRowInfo> FRows;
  TXqMenuHelper* FHelper = nullptr;
  bool FVisible = true;
};

// Serves a menu tree while it is in use.
class TXqMenuHelper : public TRefObject {
 public:
  explicit TXqMenuHelper(TXqMenu* Menu) : Menu(Menu) {}
  // Rebuilds Menu's rows.
  virtual void UpdateMenu(TXqMenu* Target) { Target->Rebuild(); }
  virtual void ItemChanged(TXqMenu*, TXqMenuItem*, int32_t) {}
  virtual void MenuChanged(TXqMenu*) {}

  TXqMenu* Menu;  // not counted
};

// The helper of a popup; SelectFirst highlights the first enabled row of each level.
class TXqPopupMenuHelper : public TXqMenuHelper {
 public:
  TXqPopupMenuHelper(TXqMenu* Menu, bool SelectFirst) : TXqMenuHelper(Menu), SelectFirst(SelectFirst) {}
  bool SelectFirst;
};

// Command ids in use (bit 0 always set); nil before InitializeXqMenus.
TBitSet* MenuCommandIds();
// The lowest free id (the set doubles when full).
uint16_t AllocMenuCommandId();
// Marks First..Last used (the set doubles until Last fits).
void ReserveMenuCommandIds(int32_t First, int32_t Last);

// Runs the popup of Menu at screen point (X, Y); after it closed clicks the chosen item and
// returns it (nil: nothing chosen).
TXqMenuItem* PopupMenu(TXqMenu* Menu, int32_t X, int32_t Y, bool SelectFirst);

// Replaces the interactive part of PopupMenu (tests): called with the rows of each level as
// it opens (Level 0 the top), it answers the row to take: an enabled plain row is chosen, a
// sub-menu row opens the next level, anything else (-1) cancels.
using TMenuChooser = std::function<int32_t(int32_t Level, const std::vector<TMenuRowInfo>& Rows)>;
void SetMenuChooser(TMenuChooser Chooser);

// The interactive popup: runs the levels from Menu (its helper set) and gives the item
// chosen (not yet clicked), or nil. Installed by the drawn popup; nil: nothing is shown.
using TMenuPopupRunner = TXqMenuItem* (*)(TXqMenu* Menu, TXqPopupMenuHelper* Helper, int32_t X, int32_t Y);
extern TMenuPopupRunner MenuPopupRunner;

// Module start-up and shutdown: the command-id set (256 bits, bit 0 set).
void InitializeXqMenus();
void FinalizeXqMenus();
