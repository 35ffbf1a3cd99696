#pragma once
// TFrameOptionsList: a vertically scrolling list of lines, each holding props laid out in the
// columns of a shared line format, so that lines of one format align. The content panel holds
// the lines and moves when the list scrolls; the vertical bar appears once the content is
// taller than the list. The input box is built from it. GUI thread only.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "controls/FormComponent.h"
#include "controls/FramePanel.h"
#include "controls/OptionsLineFormat.h"
#include "controls/OptionsProp.h"
#include "foundation/Ref.h"

class TFrameOptionsList;
class TFrameScrollBar;

// Makes the list's vertical scroll bar on Frame.
using TOptionsScrollBarFactory = TMethod<TFrameScrollBar*(TFrameOptionsList* List, TDrawFrame* Frame)>;

// One line of props.
class TOptionsLine : public TFramePanel {
 public:
  explicit TOptionsLine(TDrawFrame* Frame) : TFramePanel(Frame) {}

  TFrameOptionsList* List = nullptr;
  int32_t LineIndex = -1;
  std::vector<TOptionsProp*> Props;  // capacity 16, doubling; owned by the control tree
  int32_t PropCount = 0;
  int32_t FormatIndex = 0;   // a missing format has no columns
  int32_t GroupId = 0;       // copied from the list
  // A pending visibility change.
  uint8_t PendingVisible = 0;
  uint8_t PendingTarget = 0;
  int64_t PendingStart = 0;   // tick (ms)
  int32_t PendingDelay = 0;   // ms

  // Asks for a visibility change once DelayMs has passed (checked in DoUpdate).
  void SetVisibleDelayed(bool Visible, int32_t DelayMs);
  // The x where prop I starts, counted from the list's left margin.
  int32_t ColumnStart(int32_t I);
  // Sizes and places the props; the line's height and width follow.
  void Layout();
  // Brings the focused prop into the list's view.
  void ShowFocusedProp();

  // ---- overrides ----
  // (The deferred update asked for by SetVisibleDelayed.) Applies a pending visibility change once its delay passed and lays the list out again.
  void DoUpdate() override;
  bool ContainsPoint(int32_t X, int32_t Y) override;
  // A prop going (freed by anyone) leaves Props.
  void ChildRemoved(TFrameControl* Child) override;
};

class TFrameOptionsList : public TFormComponent {
 public:
  TFrameOptionsList(TFrameControl* AOwner, bool AFollowOwner) : TFormComponent(AOwner, AFollowOwner) {}

  std::vector<TOptionsLine*> Lines;  // capacity 16, doubling
  int32_t LineCount = 0;
  TFramePanel* ContentPanel = nullptr;
  TFrameScrollBar* ScrollBar = nullptr;       // made on first need
  std::vector<TRef<TOptionsLineFormat>> Formats;  // made on demand
  uint8_t NoScroll = 0;
  TRect ListMargins{0, 0, 0, 0};    // left, top, right, bottom
  TFColorA Background{0, 0, 0, 0};
  uint8_t ClickFocus = 0;
  int32_t GroupId = 0;              // given to new lines
  uint8_t FitFrame = 0;             // after a resize the frame takes the list's size
  TOptionsScrollBarFactory ScrollBarFactory;  // nil: the toolkit's vertical bar

  // The format at Index, made when missing; nil for a negative index.
  TOptionsLineFormat* GetFormat(int32_t Index);
  // Appends a line of format FormatIndex (an empty last line gets a spacer first).
  TOptionsLine* AddLine(int32_t FormatIndex);
  // The last line, or a new one of format 0.
  TOptionsLine* LastLine();
  // Factory makes a prop in Line; Caption, then Value, set when given; the line laid out.
  TOptionsProp* AddProp(TOptionsLine* Line, TOptionsPropFactory Factory,
                        std::optional<std::u16string_view> Caption = std::nullopt,
                        std::optional<std::u16string_view> Value = std::nullopt);
  // Lays the lines out from line From; answers the content height.
  int32_t Relayout(int32_t From);
  // Scrolls so that R (content coordinates) is visible.
  void ScrollIntoView(const TRect& R);
  // List width less the margins and a shown bar.
  int32_t UsableWidth();
  bool ScrollBarShown() const;
  // The bar follows the content's position and size.
  void UpdateScrollBar();
  // Unchecks the radio props of GroupId other than Except.
  void UncheckRadioGroup(TOptionsProp* Except, int32_t AGroupId);

  // ---- overrides ----
  void Dispose() override;
  void HandleEvent(TRefObject* Sender, int32_t Code, void* Data) override;
  void Resized() override;
  void FocusChanged() override;
  // The bar freed by anyone is forgotten.
  void ChildRemoved(TFrameControl* Child) override;
  TDrawFrame* CreateChildFrame() override;
  void CreateContent() override;
  // ScrollBarFactory, else CreateScrollBarFunc; the bar takes no focus.
  virtual TFrameScrollBar* CreateScrollBar(TDrawFrame* Frame);

 private:
  // A line going (freed by anyone) leaves Lines; the later lines move up.
  void LineRemoved(TFrameControl* Child);
};

// A list in Owner (its content made).
TFrameOptionsList* CreateOptionsList(TFrameControl* Owner);
