#pragma once
// TFrameScrollBox: shows a content panel larger than itself through a clipping viewport, with
// a horizontal and a vertical scroll bar that appear only while the content does not fit
// (or as SetBars says, with AutoBars off). Controls made on the box land in the content; an
// optional header above the viewport shortens it. The box itself is never hit by the mouse:
// its bars and what lies in the content are. GUI thread only.
#include <cstdint>

#include "controls/FrameControls.h"
#include "controls/FramePanel.h"
#include "controls/FrameScrollBar.h"
#include "controls/StdControlHooks.h"

// Bits of TFrameScrollBox::Bars.
enum : int32_t { sbbHorizontal = 1, sbbVertical = 2 };

// A small and a big scroll step in pixels.
struct TScrollSteps {
  int32_t Small = 8;
  int32_t Big = 64;
  bool operator==(const TScrollSteps&) const = default;
};

class TFrameScrollBox : public TFrameControl {
 public:
  // The viewport (clipping) and the content in it, both transparent and passing the mouse
  // on; the box hears the content's moves and resizes. The bar factory is taken from
  // CreateScrollBarFunc now.
  explicit TFrameScrollBox(TDrawFrame* Frame);
  void Dispose() override;

  TFrameScrollBar* HScrollBar = nullptr;  // kind 3; nil while hidden
  TFrameScrollBar* VScrollBar = nullptr;  // kind 2; nil while hidden
  uint8_t AutoBars = 1;                   // the content's size decides the bars
  int32_t Bars = 0;                       // sbbHorizontal | sbbVertical shown
  TFramePanel* Viewport = nullptr;        // a child of the box
  TFramePanel* Content = nullptr;         // a child of the viewport
  TFrameControl* Header = nullptr;        // above the viewport; see SetHeader
  TScrollSteps HSteps;
  TScrollSteps VSteps;
  TCreateScrollBarFunc BarFactory = nullptr;

  // Decides the bars (with AutoBars), sizes and places them and the viewport, keeps the
  // content inside the scrollable range and tells the bars where it is.
  virtual void Realign();

  // Store a change, then Realign.
  void SetAutoBars(bool B);
  // With AutoBars off: a different set of bars is shown, then Changed(nil).
  void SetBars(int32_t Flags);
  // Stores different steps and gives them to the vertical bar.
  void SetVSteps(const TScrollSteps& Steps);
  // Header (a control made on the box's own frame: TFrameControl::CreateChildFrame) sits
  // above the viewport; it is forgotten when destroyed. Then Realign.
  void SetHeader(TFrameControl* AHeader);

  // ---- overrides ----
  // A bar's change scrolls the content; the content's move or resize re-aligns; the content
  // destroyed by someone else is forgotten.
  void HandleEvent(TRefObject* Sender, int32_t Code, void* Data) override;
  // Realign, the frame clipped to the box, then the inherited handling.
  void Resized() override;
  // A bar, the viewport or the header destroyed by someone else is forgotten.
  void ChildRemoved(TFrameControl* Child) override;
  // The content's: controls made on the box are the content's children.
  TDrawFrame* CreateChildFrame() override;
  // Never: the mouse reaches the bars and the content's controls, or passes through.
  bool ContainsPoint(int32_t X, int32_t Y) override;

 private:
  uint8_t FDisposing = 0;
  int32_t FAligning = 0;  // Realign runs
  void AlignParts();
  // Makes the bar of Kind on the box's own frame, subscribed for notification 1.
  TFrameScrollBar* MakeBar(uint8_t Kind, int32_t W, int32_t H);
  void DropBar(TFrameScrollBar*& Bar);
  // The content's offset along one axis for a bar's position, and the bar's values.
  void ScrollFromBar(TFrameScrollBar* Bar);
  void AlignAxis(TFrameScrollBar* Bar, bool Vertical, int32_t Shown, const TScrollSteps& Steps);
  int32_t HeaderHeight() const { return Header ? Header->Height : 0; }
};

// Applies Steps (pixels) to Bar as shares of Range; nothing without a bar or when Range <= 0.
void ApplyScrollSteps(TFrameScrollBar* Bar, int32_t Range, const TScrollSteps& Steps);

// A scroll box on Frame named Name.
TFrameScrollBox* CreateFrameScrollBox(TDrawFrame* Frame, std::u16string_view Name);
