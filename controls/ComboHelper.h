#pragma once
// Combo boxes without a combo-box class: a TComboHelper attaches to ordinary controls (a
// styled button showing the value in its caption, an edit field), opens a TPopupMenu with
// the choices when the control is clicked or Alt+Down is pressed, steps through the choices
// by keys and wheel while the list is closed, searches them by typing while it is open, and
// writes the chosen text back through the caller's methods. GUI thread only.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "appframe/Events.h"
#include "controls/FrameControls.h"
#include "controls/PopupMenu.h"
#include "foundation/Method.h"
#include "foundation/Ref.h"
#include "foundation/StringList.h"

class TComboData;
class TComboHelper;
class TFrameImage;

// Reads the text Face shows.
using TComboGetText = TMethod<std::u16string(TFrameControl* Face)>;
// Writes Text into Face; Final: the choice is made (not only shown while browsing).
using TComboSetText = TMethod<void(TFrameControl* Face, const std::u16string& Text, bool Final)>;
// Told when the list of Data's anchor opens (true) and closes (false).
using TComboDropState = TMethod<void(TComboData* Data, bool Dropped)>;
// Told of a choice instead of the setter: the helper, the face, the text, Final.
using TComboSelect = TMethod<void(TComboHelper* Helper, TFrameControl* Face, const std::u16string& Text, bool Final)>;
// Told before the list of Anchor opens.
using TComboBeforeDrop = TMethod<void(TFrameControl* Anchor)>;
// Makes the list item of choice Index (Text) in List; nil: the helper makes it.
using TComboItemFactory = TMethod<TFrameListItem*(TFrameList* List, int32_t Index, const std::u16string& Text)>;

// One registered control: the anchor, the face showing its value and how to read and write it.
class TComboData {
 public:
  TFrameControl* Anchor = nullptr;
  TFrameControl* Face = nullptr;
  TComboGetText Getter;
  TComboSetText Setter;
  uint8_t FocusFace = 0;  // the face takes the focus while the list opens
  TComboDropState OnDropState;
  std::u16string SavedText;  // the text shown when the list opened
};

// The registered controls and the pop-up's direction; the behaviour is TComboHelper's.
class TPopupHelper : public TEventHandler {
 public:
  explicit TPopupHelper(TFrameControl* AOwner) : Owner(AOwner) {}
  // Leaves every control, frees the data and the menu's window.
  void Dispose() override;

  TFrameControl* Owner;                   // where the pop-up belongs; not owned
  std::vector<TComboData*> Controls;      // owned
  uint8_t AlwaysUpwards = 0;
  uint8_t AlwaysRightAligned = 0;

  // A registered control going is unregistered; the wheel steps the value (+1 for a positive
  // amount, else -1); a click opens the list; an unhandled key is a key down or a character.
  void HandleEvent(TRefObject* Sender, int32_t Code, void* Data) override;
  virtual void TextChanged(TComboData* D) { (void)D; }
  virtual void KeyWhileOpen(TComboData* D, TKeyboardData* Key) { (void)D, (void)Key; }
  virtual void StepValue(TComboData* D, int32_t Step) { (void)D, (void)Step; }
  // Alt+Down opens the list (the key handled).
  virtual void KeyDown(TComboData* D, TKeyboardData* Key);
  virtual void CharTyped(TComboData* D, TKeyboardData* Key) { (void)D, (void)Key; }
  virtual void OpenList(TComboData* D) { (void)D; }
  // Follows Anchor (click, unhandled key, disposal, mouse) and Face (mouse); nil when Anchor
  // is registered already.
  virtual TComboData* Register(TFrameControl* Anchor, TFrameControl* Face, TComboGetText Getter, TComboSetText Setter,
                               TComboDropState OnDropState, bool FocusFace);
  // The data whose anchor (or, with OrFace, face) is C; nil when none.
  TComboData* Find(TRefObject* C, bool OrFace) const;

 protected:
  TPopupMenu* Menu = nullptr;  // made on first use; its window is owned
  // Stops following D's controls and frees D.
  void Unregister(TComboData* D);
};

class TComboHelper : public TPopupHelper {
 public:
  // Items ignore the letter case; Refill on.
  explicit TComboHelper(TFrameControl* AOwner);
  void Dispose() override;

  TRef<TStringList> Items;        // "-" is a divider
  TFrameImage* Icon = nullptr;    // the drop-down icon, nil when none
  TFrameControl* OpenAnchor = nullptr;  // the anchor whose list is open
  TFrameControl* SavedFocus = nullptr;  // focused at opening (the face or the anchor)
  uint8_t KeyboardDriven = 0;
  int64_t LastCloseTick = INT64_MIN / 2;
  int32_t FirstSelectable = 0;
  std::u16string SearchText;
  int64_t LastSearchTick = INT64_MIN / 2;
  TComboSelect OnSelect;
  TComboBeforeDrop OnBeforeDrop;
  TComboItemFactory ItemFactory;
  uint8_t Refill = 1;      // the list is made again at each opening
  uint8_t LiveUpdate = 0;  // browsing the open list shows the item at once
  uint8_t HoverOnly = 0;   // no live update for an item only under the mouse

  TPopupMenu* GetMenu() const { return Menu; }
  // The first index from Start whose item begins with Text (any letter case); -1 when none.
  int32_t FindItemWithPrefix(std::u16string_view Text, int32_t Start);
  // After the list closed: the tick.
  virtual void AfterClose(bool Cancelled);
  virtual std::u16string ItemText(int32_t Index);
  // Closes an open list (cancelled when Cancel).
  void CloseList(bool Cancel);

  // ---- overrides ----
  // The open list's browsing, the open face's keys and changes; the rest as the pop-up helper.
  void HandleEvent(TRefObject* Sender, int32_t Code, void* Data) override;
  void TextChanged(TComboData* D) override;
  void KeyWhileOpen(TComboData* D, TKeyboardData* Key) override;
  void StepValue(TComboData* D, int32_t Step) override;
  void KeyDown(TComboData* D, TKeyboardData* Key) override;
  void CharTyped(TComboData* D, TKeyboardData* Key) override;
  void OpenList(TComboData* D) override;

 private:
  int32_t FIgnoreFaceChange = 0;
  // The menu's OnClose.
  void MenuClosed(TPopupForm* Sender);
  // Text through OnSelect (final when SelectFinal) or else the setter (final when SetterFinal).
  void WriteText(TComboData* D, const std::u16string& Text, bool SelectFinal, bool SetterFinal);
  // The list's active item starts with Text; else the first item that does becomes active.
  void FocusPrefix(std::u16string_view Text);
  void FollowList(bool On);
};

// The helper attached to Control, else a new one (Owner nil: Control's root control) that
// registers Control with its caption as the face (a button's or speed button's caption, else
// Control), the caption's text read and written, and the control shown pressed while the list
// is open; WithIcon adds the drop-down icon. Control holds the helper.
TComboHelper* GetComboHelper(TFrameControl* Owner, TFrameControl* Control, bool WithIcon);
