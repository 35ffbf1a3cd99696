#pragma once
// TFrameListBox: a frame list in a scroll box. The scrolled content takes the list's
// preferred size; the box scrolls by wheel and by pages, keeps the active item in view and
// gives the list the focus on a click. GUI thread only.
#include <cstdint>
#include <string_view>

#include "controls/FrameList.h"
#include "controls/FrameScrollBox.h"

// Bits of TFrameListBox::ScrollFlags: scroll by whole rows; the wheel steps by WheelStep.
enum : int32_t { lbsRows = 1, lbsFixedWheelStep = 2 };

// A list in a scroll box.
class TFrameListBox : public TFrameScrollBox {
 public:
  // The list "list" from CreateList; the view's background the styles' TextBack, the list's
  // transparent; the box hears the list's events 1, 11, 15 and 18.
  explicit TFrameListBox(TDrawFrame* Frame);
  void Dispose() override;

  TFrameList* List = nullptr;
  uint8_t ClickFocus = 1;          // a left press in the box focuses the list; points inside hit it
  uint8_t ListFollowsContent = 0;  // the list takes the content's whole size
  uint8_t FitWidth = 0;            // a wider content is fitted to the view's width
  uint8_t ShrinkWidth = 0;         // the list is narrowed to the view's width
  int32_t ScrollFlags = 0;         // lbs... bits
  int32_t WheelStep = 20;          // pixels per wheel step with lbsFixedWheelStep

  // Sizes the content (and the list) from the list's preferred size; see FrameListBox.cpp.
  void UpdateListLayout();
  // Moves the content so R (content coordinates) is inside the view.
  void ScrollIntoView(const TRect& R);
  void ScrollItemIntoView(TFrameListItem* AItem);
  void ScrollActiveIntoView();
  // The content's vertical offset set to Y, kept inside the scrollable range.
  void ScrollContentTo(int32_t Y);

  // ---- overrides ----
  void HandleEvent(TRefObject* Sender, int32_t Code, void* Data) override;
  void Resized() override;
  void MouseInput(TMouseData* Mouse) override;
  bool ContainsPoint(int32_t X, int32_t Y) override;
  int32_t GetPreferredWidth() override;
  // Makes the list; a TFrameList here.
  virtual TFrameList* CreateList(TDrawFrame* AFrame);

 private:
  uint8_t FDisposingBox = 0;
  // The height of one row: the first visible item's; 0 without one.
  int32_t RowHeight() const;
  // Page Up / Page Down from the list (true: handled).
  bool PageKey(bool Down);
};

// A list box on Frame named Name.
TFrameListBox* CreateFrameListBox(TDrawFrame* Frame, std::u16string_view Name);
