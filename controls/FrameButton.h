#pragma once
// TFrameButton: a push button's behaviour without its look: a caption made on first request,
// the default and cancel standing kept by the tree's TButtonHelper (Enter and Esc), the size
// modes its styled descendants size by, and an owner-set pressed look.
#include <cstdint>

#include "controls/ButtonHelper.h"
#include "controls/StdControl.h"

class TFrameCaption;

// Bits of WidthMode and HeightMode.
enum : uint8_t {
  bsmAtLeastDefault = 1,  // at least the default size
  bsmAtMostDefault = 2,   // at most the default size
  bsmFollowCaption = 4,   // follow the caption's preferred size
};

// Both size modes of a new button (3: exactly the default size).
extern uint8_t DefaultButtonSizeMode;

class TFrameButton : public TStdControl {
 public:
  // Size modes from DefaultButtonSizeMode, a tab stop, and the root's helper (made there when
  // missing).
  explicit TFrameButton(TDrawFrame* Frame);
  // Gives the helper's reference back when Dispose never ran (a subclass constructor raised).
  ~TFrameButton() override;
  // Takes the button out of its helper's three entries, then the control's teardown.
  void Dispose() override;

  TFrameCaption* Caption = nullptr;  // a child control; made by GetCaption
  TButtonHelper* Helper = nullptr;   // the root's, with one reference of the button's own
  uint8_t WidthMode = 3;
  uint8_t HeightMode = 3;
  uint8_t DownLook = 0;  // the owner forces the pressed look (an open combo list)

  // ---- added operations ----
  // The caption reported a change: Changed(nil) here.
  virtual void CaptionChanged();
  // The default or focused-button standing changed: Invalidate here.
  virtual void DefaultChanged();
  // DownLook changed: Invalidate here.
  virtual void DownChanged();
  // Stores a different mode, then Changed(nil).
  virtual void SetWidthMode(uint8_t Mode);
  virtual void SetHeightMode(uint8_t Mode);

  // ---- overrides ----
  // Event 1 of its own caption runs CaptionChanged.
  void HandleEvent(TRefObject* Sender, int32_t Code, void* Data) override;
  // The helper's focused button follows the focus; then notification 5.
  void FocusChanged() override;
  // Forgets the caption when it goes before the button does.
  void ChildRemoved(TFrameControl* Child) override;

  // The caption, made on first request in a child frame: centred, its text filtered by
  // ButtonCaptionFilter, the button subscribed to its changes.
  TFrameCaption* GetCaption();
  // True: the helper's default (cancel) button; false clears the entry only when it is this one.
  void SetDefault(bool Value);
  void SetCancel(bool Value);
  bool IsDefault() const { return Helper && Helper->DefaultButton == this; }
  // Whether the button draws as the one Enter clicks: with DefaultFollowsFocus the focused
  // button, or the default one while no button has the focus; else IsDefault.
  bool HasDefaultLook() const;
  // Stores a different flag, then DownChanged.
  void SetDownLook(bool Value);
};
