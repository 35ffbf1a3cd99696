/*
 * Scrolls by moving a content panel inside a clipping viewport: the scroll offset is the content's
 * negated position and is stored nowhere else. Realign turns sizes into bars, viewport and bar
 * values; ScrollFromBar goes the other way, from a bar's position to the content's. Both meet in
 * HandleEvent, where a moved or resized content leads back to Realign. Parts can be destroyed from
 * outside, so their pointers are cleared on notice and tested before use.
 */
#include "controls/FrameScrollBox.h"

#include <algorithm>

#include "foundation/FloatTypes.h"

namespace {
namespace scroll_box_impl {

// The least length of a bar, however small the box.
constexpr int32_t SbxMinBarLength = 48;

}  // namespace scroll_box_impl
}  // namespace

using namespace scroll_box_impl;

// Turns pixels into shares of the scrollable range: with a Range of 400, steps of 8 and 64 become
// 0.02 and 0.16. A Range of 0 would divide by zero, so the bar then keeps its old steps.
void ApplyScrollSteps(TFrameScrollBar* Bar, int32_t Range, const TScrollSteps& Steps) {
  if (!Bar || Range <= 0) return;
  Bar->SetSmallStep(static_cast<float>(Steps.Small) / static_cast<float>(Range));
  Bar->SetBigStep(static_cast<float>(Steps.Big) / static_cast<float>(Range));
}

TFrameScrollBox::TFrameScrollBox(TDrawFrame* Frame) : TFrameControl(Frame) {
  try {
    BarFactory = CreateScrollBarFunc;
    Viewport = CreateFramePanel(TFrameControl::CreateChildFrame(), u"");
    Viewport->SetClipChildren(true);
    Viewport->MouseMode = pmmTransparent;
    Content = CreateFramePanel(Viewport->CreateChildFrame(), u"");
    Content->MouseMode = pmmTransparent;
    static constexpr int32_t Heard[] = {fcnResized, fcnMoved, fcnDestroying};
    Content->GetEvents()->AddHandlers(Heard, this);
  } catch (...) {
    AbandonCreation();
    throw;
  }
}

void TFrameScrollBox::Dispose() {
  // The children go with the control; what they announce meanwhile is no longer heard.
  FDisposing = 1;
  TFrameControl::Dispose();
  HScrollBar = nullptr;
  VScrollBar = nullptr;
  Viewport = nullptr;
  Content = nullptr;
  Header = nullptr;
}

TFrameScrollBar* TFrameScrollBox::MakeBar(uint8_t Kind, int32_t W, int32_t H) {
  if (!BarFactory) return nullptr;
  // The inherited version is named because the override returns a frame in the content, where the
  // bar would scroll away with it.
  TDrawFrame* F = TFrameControl::CreateChildFrame();
  if (!F) return nullptr;
  TFrameScrollBar* Bar = BarFactory(F, Kind, Kind == 3 ? u"HScrollBar" : u"VScrollBar");
  if (!Bar) return nullptr;
  Bar->GetEvents()->AddHandler(fcnChanged, this);
  Bar->SetSize(W, H);
  return Bar;
}

void TFrameScrollBox::DropBar(TFrameScrollBar*& Bar) {
  if (!Bar) return;
  TFrameScrollBar* B = Bar;
  // Cleared before Free, so whatever the bar's destruction sets off no longer finds it in the box.
  // Bar refers to the member itself, hence the copy in B.
  Bar = nullptr;
  B->Free();
}

void TFrameScrollBox::Realign() {
  if (FDisposing || !Viewport || !Content) return;
  // While this is above zero, HandleEvent does not answer the content's moves with another
  // Realign. It is a count, so a nested run leaves the outer one marked, and the catch lowers it
  // again when something throws.
  ++FAligning;
  try {
    AlignParts();
  } catch (...) {
    --FAligning;
    throw;
  }
  --FAligning;
}

void TFrameScrollBox::AlignParts() {
  if (AutoBars) {
    int32_t A = Width;
    int32_t B = Height - HeaderHeight();
    Bars = 0;
    // A horizontal bar takes height, which may call for the vertical bar, whose width may in
    // turn call for the horizontal one.
    for (;;) {
      // Example with bars 16 thick and no header: a 200 x 200 box with 195 x 300 content needs no
      // horizontal bar at first. The height calls for the vertical one, which leaves 184 of width,
      // so the second turn adds the horizontal bar too. The loop ends there because the vertical
      // bit is already set. Bars are made inside the loop since their real thickness is needed for
      // the next test.
      if (A < Content->Width && !(Bars & sbbHorizontal)) {
        Bars |= sbbHorizontal;
        if (!HScrollBar) HScrollBar = MakeBar(3, Width, 0);
        if (HScrollBar) B -= HScrollBar->Height;
      }
      if (B >= Content->Height || (Bars & sbbVertical)) break;
      Bars |= sbbVertical;
      if (!VScrollBar) VScrollBar = MakeBar(2, 0, Height);
      if (VScrollBar) A -= VScrollBar->Width;
    }
  }
  if (Bars & sbbHorizontal) {
    if (!HScrollBar) HScrollBar = MakeBar(3, Width, 0);
  } else {
    DropBar(HScrollBar);
  }
  if (Bars & sbbVertical) {
    if (!VScrollBar) VScrollBar = MakeBar(2, 0, Height);
  } else {
    DropBar(VScrollBar);
  }
  if (HScrollBar && VScrollBar) {
    // With both bars shown, each gives up the other's thickness and the corner stays free.
    VScrollBar->SetSize(VScrollBar->Width, std::max(Height - HScrollBar->Height, SbxMinBarLength));
    HScrollBar->SetSize(std::max(Width - VScrollBar->Width, SbxMinBarLength), HScrollBar->Height);
  } else if (VScrollBar) {
    VScrollBar->SetSize(VScrollBar->Width, std::max(Height, SbxMinBarLength));
  } else if (HScrollBar) {
    HScrollBar->SetSize(std::max(Width, SbxMinBarLength), HScrollBar->Height);
  }
  if (VScrollBar) VScrollBar->SetPosition(Width - VScrollBar->Width, 0);
  if (HScrollBar) HScrollBar->SetPosition(0, Height - HScrollBar->Height);
  const int32_t A = Width - (VScrollBar ? VScrollBar->Width : 0);
  const int32_t B = Height - (HScrollBar ? HScrollBar->Height : 0) - HeaderHeight();
  Viewport->SetSize(A, B);
  Viewport->SetPosition(0, HeaderHeight());
  AlignAxis(VScrollBar, true, B, VSteps);
  AlignAxis(HScrollBar, false, A, HSteps);
}

// Works on one axis. With 1000 of content, 300 shown and an offset of -200, E is 700 and G is 200,
// so the bar gets position 200/700 and page size 0.3. If the content shrinks to 400, E is 100, G
// is cut to 100 and the content moves to -100. A positive offset is brought back to 0.
void TFrameScrollBox::AlignAxis(TFrameScrollBar* Bar, bool Vertical, int32_t Shown, const TScrollSteps& Steps) {
  if (!Content) return;
  const int32_t D = Vertical ? Content->Height : Content->Width;
  int32_t E = D - Shown;
  if (Bar) Bar->SetEnabled(E >= 1 && D >= 1);
  E = std::max(E, 0);
  const TPoint At = Content->GetPosition();
  const int32_t Offset = Vertical ? At.Y : At.X;
  // Never scrolled past the end: shrunk content comes back so no empty space shows.
  const int32_t G = Offset <= 0 ? std::min(E, -Offset) : 0;
  if (Offset != -G) {
    if (Vertical) Content->SetPosition(At.X, -G);
    else Content->SetPosition(-G, At.Y);
  }
  // Without a bar the content is still kept in range: content that came to fit while
  // scrolled shows from its start again.
  if (!Bar || Bar->EnabledState == esDisabled) return;
  // Without notification: the bar is only told where the content already is, and a change event
  // would come back through ScrollFromBar.
  Bar->SetParams(static_cast<float>(G) / static_cast<float>(E), static_cast<float>(Shown) / static_cast<float>(D), false);
  const int32_t Range = Vertical ? Content->Height - Viewport->Height : Content->Width - Viewport->Width;
  ApplyScrollSteps(Bar, Range, Steps);
}

void TFrameScrollBox::ScrollFromBar(TFrameScrollBar* Bar) {
  if (!Content || !Viewport) return;
  const bool Vertical = Bar == VScrollBar;
  const int32_t Range = Vertical ? Content->Height - Viewport->Height : Content->Width - Viewport->Width;
  // The reverse of AlignAxis: a range of 700 at position 0.5 puts the content at -350. Content
  // smaller than the viewport gives a negative range, which is held to 0.
  const int32_t Pos = std::max(RoundToInt32(static_cast<double>(Range) * Bar->Position), 0);
  const TPoint At = Content->GetPosition();
  if (Vertical && At.Y != -Pos) Content->SetPosition(At.X, -Pos);
  if (!Vertical && At.X != -Pos) Content->SetPosition(-Pos, At.Y);
}

void TFrameScrollBox::SetAutoBars(bool B) {
  if ((AutoBars != 0) == B) return;
  // Switching this off leaves Bars as last decided, so the shown bars stay until SetBars changes
  // them.
  AutoBars = B ? 1 : 0;
  Realign();
}

void TFrameScrollBox::SetBars(int32_t Flags) {
  if (AutoBars || Flags == Bars) return;
  Bars = Flags;
  Realign();
  Changed(nullptr);
}

void TFrameScrollBox::SetVSteps(const TScrollSteps& Steps) {
  if (Steps == VSteps) return;
  VSteps = Steps;
  if (Content && Viewport) ApplyScrollSteps(VScrollBar, Content->Height - Viewport->Height, VSteps);
}

void TFrameScrollBox::SetHeader(TFrameControl* AHeader) {
  if (AHeader == Header) return;
  if (Header && Header->Events) Header->Events->RemoveAllOf(this);
  Header = AHeader;
  if (Header) Header->GetEvents()->AddHandler(fcnDestroying, this);
  Realign();
}

void TFrameScrollBox::HandleEvent(TRefObject* Sender, int32_t Code, void* Data) {
  TFrameControl::HandleEvent(Sender, Code, Data);
  if (FDisposing || !Sender) return;
  // The sender is on its way out, so it is only forgotten; a Realign now would still read its
  // size.
  if (Code == fcnDestroying && (Sender == Header || Sender == Content)) {
    if (Sender == Header) Header = nullptr;
    if (Sender == Content) Content = nullptr;
    return;
  }
  if (Code == fcnChanged && Sender && (Sender == HScrollBar || Sender == VScrollBar)) {
    ScrollFromBar(static_cast<TFrameScrollBar*>(Sender));
  } else if ((Code == fcnResized || Code == fcnMoved) && Sender == Content) {
    // A move made by Realign itself needs no second pass.
    if (!FAligning) Realign();
    // Sent for moves made by Realign as well, so listeners also hear when the content is pulled
    // back into range.
    Changed(nullptr);
  }
}

void TFrameScrollBox::Resized() {
  Realign();
  if (Frame) Frame->SetClipRect({0, 0, Width, Height}, true);
  TFrameControl::Resized();
}

void TFrameScrollBox::ChildRemoved(TFrameControl* Child) {
  if (Child) {
    if (Child == HScrollBar) HScrollBar = nullptr;
    if (Child == VScrollBar) VScrollBar = nullptr;
    if (Child == Viewport) Viewport = nullptr;
    if (Child == Header) Header = nullptr;
  }
  TFrameControl::ChildRemoved(Child);
}

TDrawFrame* TFrameScrollBox::CreateChildFrame() {
  return Content ? Content->CreateChildFrame() : TFrameControl::CreateChildFrame();
}

bool TFrameScrollBox::ContainsPoint(int32_t X, int32_t Y) {
  (void)X, (void)Y;
  return false;
}

TFrameScrollBox* CreateFrameScrollBox(TDrawFrame* Frame, std::u16string_view Name) {
  auto* B = new TFrameScrollBox(Frame);
  B->SetName(Name);
  return B;
}
