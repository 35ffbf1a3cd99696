#pragma once
// TPopupMenu: a pop-up form holding a list box of text items and dividers. A click on an item
// makes it the list's active item and closes the menu; a menu closed without a click (Esc, a
// press elsewhere) is cancelled. The combo helper's drop-down list is one. GUI thread only.
#include <cstdint>
#include <string_view>

#include "controls/FrameListBox.h"
#include "controls/PopupForm.h"

class TPopupMenu : public TPopupForm {
 public:
  TPopupMenu(TFrameControl* AOwner, bool AFollowOwner);

  TFrameListBox* ListBox = nullptr;     // "MenuListBox" at (1, 1); its list is "MenuList"
  TFrameListItem* Clicked = nullptr;    // the item last clicked, while it exists
  int32_t MaxHeight = 0;                // the list box's greatest height

  // A new menu (in the toolkit's current palette) telling AOnClose when it has closed; the
  // greatest height is the primary work area's height less 2. The caller frees the menu's
  // services (FormServices), which frees the menu.
  static TPopupMenu* CreateMenu(TPopupCloseMethod AOnClose);

  TFrameList* List() const { return ListBox ? ListBox->List : nullptr; }
  // A text item appended; the menu hears its click.
  TFrameListItem* AddItem(std::u16string_view Text);
  // A divider appended.
  TFrameListItem* AddDivider();
  // The active item's index; -1 without one or when it is a divider.
  int32_t SelectedIndex() const;
  // The list box at least Minimum - 2 wide (the form's frame), its preferred width else; as
  // tall as the list's content at that width, at most MaxHeight; the form 2 pixels wider and
  // taller around it.
  void SetMenuWidth(int32_t Minimum);
  // The menu follows Item's click and disposal (an item made by other code).
  void WatchItem(TFrameListItem* Item);

  // ---- overrides ----
  // The list box: a fixed wheel step, the vertical bar shown as needed, a transparent view,
  // the list following the content; the list focused, hot-tracking and transparent.
  void CreateContent() override;
  // A click of an item makes it active and closes the menu; the clicked item going is
  // forgotten; the rest as a pop-up form.
  void HandleEvent(TRefObject* Sender, int32_t Code, void* Data) override;
  // The clicked item becomes the active one; without one the menu is cancelled; then
  // OnClose. The click is forgotten for the next opening.
  void AfterClose() override;
  void ChildRemoved(TFrameControl* Child) override;
};
