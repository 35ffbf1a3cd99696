#pragma once
// TFrameList: the vertical list control of the toolkit. Its items (TFrameListItem) are
// controls of their own, stacked top to bottom at the list's width, carrying a caption or any
// child controls; TDivItem items are separator lines. The list keeps the active item, single
// and multiple selection with Shift and Ctrl, keyboard navigation, hot tracking and batched
// updates, and paints item backgrounds through a TListTheme. GUI thread only.
#include <cstdint>
#include <string_view>
#include <vector>

#include "controls/FrameCaption.h"
#include "controls/FrameControls.h"
#include "controls/ListTheme.h"
#include "foundation/Ref.h"

class TFrameListItem;

// Selection modes of TFrameList: plain, range (Shift), toggle (Ctrl), range add (Shift+Ctrl).
enum : int32_t { lsmPlain = 0, lsmRange = 1, lsmToggle = 2, lsmRangeAdd = 3 };

// The list control.
class TFrameList : public TFrameControl {
 public:
  // Theme from GetListTheme (one reference), BackColor the styles' TextBack, CheckSelection
  // on, a tab stop.
  explicit TFrameList(TDrawFrame* Frame);
  // No active child, the items and the theme let go, then the control's teardown.
  void Dispose() override;

  TRef<TListTheme> Theme;
  uint8_t ListTabStop = 0;  // the list's TabStop, handed to the active item
  uint32_t BackColor = 0;   // ARGB; painted when its alpha is not 0
  std::vector<TFrameListItem*> Items;  // in display order; not owned (the control tree is)
  int32_t UpdateCount = 0;
  uint8_t NeedsRelayout = 0;
  uint8_t NeedsSizeCheck = 0;
  int32_t ContentHeight = 0;  // the sum of the visible items' heights
  int32_t LayoutVersion = 0;  // items compare their size caches against it
  uint8_t MouseSelecting = 0;
  TFrameListItem* Anchor = nullptr;  // where a range selection starts
  int32_t SelectionMode = lsmPlain;
  uint8_t ShowSelectionUnfocused = 0;
  uint8_t NoHighlight = 0;
  uint8_t HotTrack = 0;
  uint8_t WrapAround = 0;
  uint8_t MultiSelect = 0;
  uint8_t CheckSelection = 1;

  // ---- overrides ----
  void HandleEvent(TRefObject* Sender, int32_t Code, void* Data) override;
  void Paint(TDrawSurface* Surface) override;
  void Resized() override;
  void FocusChanged() override;
  void BeforeActiveChildChange() override;
  void ActiveChildChanged() override;
  void Changed(void* Param) override;
  bool GetTabStop() override;
  void SetTabStop(bool Value) override;
  void KeyInput(TKeyboardData* Key) override;
  bool ContainsPoint(int32_t X, int32_t Y) override;
  int32_t GetPreferredWidth() override;
  int32_t GetPreferredHeight(int32_t W) override;

  // Every selectable item selected / unselected, inside one update.
  virtual void SelectAll();
  virtual void SelectNone();

  // Updates nest; EndUpdate without BeginUpdate is an assertion. Closing the last one runs
  // one relayout and one Changed for everything deferred.
  void BeginUpdate();
  void EndUpdate();
  int32_t Count() const { return static_cast<int32_t>(Items.size()); }
  // Nil outside 0 .. Count - 1.
  TFrameListItem* Item(int32_t I) const;
  // The active child when it is an item.
  TFrameListItem* ActiveItem() const;
  TFrameListItem* AddTextItem(std::u16string_view Text);
  // A new item with a caption of Text at I (0 .. Count); nil for another I.
  TFrameListItem* InsertTextItem(int32_t I, std::u16string_view Text);
  // A new divider at I (0 .. Count) of Height (-1: automatic); nil for another I.
  TFrameListItem* InsertDivider(int32_t I, int32_t Height = -1);
  TFrameListItem* AddDivider(int32_t Height = -1) { return InsertDivider(Count(), Height); }
  // Destroys every child control, inside one update.
  void Clear();
  void SetBackColor(uint32_t C);
  // The first enabled (and, with SelectableOnly, selectable) item after (before) From, from
  // the start (the end) when From is nil; nil when none.
  TFrameListItem* NextItem(TFrameListItem* From, bool SelectableOnly);
  TFrameListItem* PrevItem(TFrameListItem* From, bool SelectableOnly);
  // Stacks the visible items at the list's width; ContentHeight becomes their sum.
  void LayoutItems();
  // Places Item (of this list: asserted) at I, renumbering; then Changed.
  void SetItemIndex(TFrameListItem* AItem, int32_t I);
  // Takes Item (at its Index in this list: asserted) out of the order; an active item hands
  // the focus to the next enabled selectable item, else the previous one.
  void RemoveItem(TFrameListItem* AItem);
  // 0 without item I; lisSelected when selected, lisActive when the active item.
  int32_t ItemState(int32_t I) const;
  // Makes Target active with the mode of the modifiers in Shift (for this call only); see
  // FrameList.cpp. Target nil clears the active item.
  void SelectByMouse(TFrameListItem* Target, uint8_t Shift, bool Hover);
  // The visible item whose rectangle holds (X, Y) of the list; nil when none.
  TFrameListItem* ItemAtPoint(int32_t X, int32_t Y) const;

 private:
  // Sets every item's Selected by the active item and the mode (ActiveChildChanged).
  void ApplySelection();
};

// One item of a frame list.
class TFrameListItem : public TFrameControl {
 public:
  // List must be given (asserted). The frame goes before item Index's (appended when Index is
  // out of range); the item is placed at Index (-1 keeps it out of the order) and selectable.
  TFrameListItem(TFrameList* AList, int32_t AIndex);
  // Out of the list, then the control's teardown.
  void Dispose() override;

  TFrameList* List = nullptr;  // nil when detached
  int32_t ItemIndex = -1;      // the position in List->Items; -1 when not in a list
  uint8_t Selected = 0;
  int32_t CachedVersion = -1;
  int32_t CachedWidth = -1;
  int32_t HeightCacheW[2] = {0, 0};
  int32_t HeightCacheH[2] = {0, 0};
  int32_t HeightCacheCount = 0;
  uint8_t Selectable = 0;

  // The union of the bounds of its child controls that are not captions.
  virtual TRect GetChildrenBounds();
  virtual void SetSelectable(bool V);
  // A change: look, repaint, Changed.
  virtual void SetSelected(bool V);
  virtual bool GetSelectable();
  // The theme's margins scaled by the control's DPI scale.
  virtual TListMargins GetMargins();
  // The first caption child; with Create one is made when missing.
  TFrameCaption* GetCaption(bool Create);
  // The caption fills the item inside the margins.
  void LayoutCaption();
  // Forgets the cached sizes.
  void ClearCaches();

  // ---- overrides ----
  void HandleEvent(TRefObject* Sender, int32_t Code, void* Data) override;
  void Paint(TDrawSurface* Surface) override;
  void GetPaintExtent(TRect& Extent) override;
  void Resized() override;
  void ChildAdded(TFrameControl* Child) override;
  void ChildRemoved(TFrameControl* Child) override;
  void Changed(void* Param) override;
  void VisibleChanged() override;
  void EnabledChanged() override;
  void FocusChanged() override;
  void ActiveChanged(bool Active) override;
  void KeyInput(TKeyboardData* Key) override;
  void GetFont(TFontParams& Font) override;
  void MouseInput(TMouseData* Mouse) override;
  void MouseLeave() override;
  int32_t GetPreferredWidth() override;
  int32_t GetPreferredHeight(int32_t W) override;

  // The caption follows the item's new font; the item and its neighbours repaint.
  void UpdateLook();

 private:
  uint8_t FPressPending = 0;  // a press on a selected item waits for the release
  // Forgets the caches made under an older LayoutVersion of the list.
  void CheckCacheVersion();
};

// A separator line between items: never selectable or selected.
class TDivItem : public TFrameListItem {
 public:
  // FixedHeight -1: margin top + margin bottom + 2.
  TDivItem(TFrameList* AList, int32_t AIndex, int32_t AHeight);

  int32_t FixedHeight = -1;

  void SetSelectable(bool V) override;
  void SetSelected(bool V) override;
  int32_t GetPreferredHeight(int32_t W) override;
  void Paint(TDrawSurface* Surface) override;
};

// A list on Frame named Name.
TFrameList* CreateFrameList(TDrawFrame* Frame, std::u16string_view Name);
