/*
 * Stacks lines of controls inside a content panel and scrolls by moving that panel behind the
 * list's bounds. Adding a line or prop, removing a line, a resize and a delayed visibility change
 * all lead to Relayout, which has the lines place their props and then decides whether the bar is
 * needed. The panel's Y position, 0 or negative, is the scroll state: bar, wheel and focus move
 * it, and UpdateScrollBar turns it back into bar fractions. Lines, Props and Columns are longer
 * than their contents, so loops stop at the separate counts. CreateContent must come first, as
 * Relayout does nothing without the panel.
 */
#include "controls/FrameOptionsList.h"

#include <algorithm>
#include <cmath>

#include "controls/FrameRadioButton.h"
#include "controls/FrameScrollBar.h"
#include "controls/StdControlHooks.h"
#include "foundation/Assert.h"
#include "foundation/FloatTypes.h"
#include "foundation/Tick.h"

namespace {
namespace options_list_impl {

// The wheel's step and the bar's small step, in pixels at scale 1.
constexpr int32_t OptionsWheelStep = 32;

// Makes room for one more entry of a vector used as a capacity-doubling array (from First).
template <class T>
void GrowOptionsArray(std::vector<T>& V, int32_t Count, size_t First, const char* What) {
  // The vector's size is the capacity and Count the slots in use, so nothing happens until they
  // meet: with First 4, the fifth entry (Count 4) grows the vector from 4 to 8. The new slots are
  // value-initialised, so pointer slots past the count are null.
  if (static_cast<size_t>(Count) < V.size()) return;
  const size_t NewSize = V.empty() ? First : V.size() * 2;
  VYK_ASSERT(NewSize > static_cast<size_t>(Count), What);
  V.resize(NewSize);
}

}  // namespace options_list_impl
}  // namespace

using namespace options_list_impl;

void TOptionsLineFormat::AddColumn(int32_t X) {
  GrowOptionsArray(Columns, ColumnCount, 4, "TOptionsLineFormat.AddColumn: no room for the column");
  Columns[ColumnCount++] = X;
}

// ---- TOptionsLine ----

void TOptionsLine::SetVisibleDelayed(bool Visible, int32_t DelayMs) {
  // A second call before the delay is over replaces the first, target and start time included. A
  // negative delay counts as 0, so the change is made at the next update.
  PendingVisible = 1;
  PendingTarget = Visible ? 1 : 0;
  PendingStart = TickCount64();
  PendingDelay = std::max(DelayMs, 0);
  RequestUpdate();
}

// An index past the last column answers the usable width, which gives the last column its right
// edge. With one column at 12 and 300 usable pixels, prop 0 runs from 12 to 300, and a prop 1
// would start at 300 with no width left.
int32_t TOptionsLine::ColumnStart(int32_t I) {
  if (!List) return 0;
  const int32_t Usable = List->UsableWidth();
  const TOptionsLineFormat* F = nullptr;
  if (FormatIndex >= 0 && FormatIndex < static_cast<int32_t>(List->Formats.size()))
    F = List->Formats[static_cast<size_t>(FormatIndex)].Get();
  if (!F || I < 0 || I >= F->ColumnCount) return I >= 1 ? Usable : 0;
  int32_t S = std::min(F->Columns[static_cast<size_t>(I)], Usable);
  // With Clip a column never starts right of a later one, so starts at 50 and 30 both become 30
  // and the first column has width 0.
  if (F->Clip)
    for (int32_t J = I + 1; J < F->ColumnCount; ++J) S = std::min(S, F->Columns[static_cast<size_t>(J)]);
  return S;
}

// Works in two passes, because a prop can only be centred once the tallest one has set the line's
// height. A line without props gets height 0.
void TOptionsLine::Layout() {
  int32_t LineHeight = 0;
  int32_t Widest = 0;
  for (int32_t I = 0; I < PropCount; ++I) {
    TOptionsProp* P = Props[static_cast<size_t>(I)];
    const TRect& M = P->Margins;
    const int32_t W = std::max(ColumnStart(I + 1) - ColumnStart(I) - M.Left - M.Right, 0);
    const int32_t H = P->SetWidthAutoHeight(W);
    LineHeight = std::max(LineHeight, M.Top + H + M.Bottom);
    Widest = std::max(Widest, M.Left + W + M.Right);
  }
  // Relayout puts the line at minus the left margin inside a panel that itself sits at the left
  // margin, so the margin is added back here to bring the props to their column starts.
  const int32_t Left = List ? List->ListMargins.Left : 0;
  SetSize(List ? List->UsableWidth() : Widest, LineHeight);
  for (int32_t I = 0; I < PropCount; ++I) {
    TOptionsProp* P = Props[static_cast<size_t>(I)];
    const TRect& M = P->Margins;
    P->SetPosition(Left + ColumnStart(I) + M.Left, (LineHeight - (M.Top + M.Bottom + P->Height)) / 2 + M.Top);
  }
}

void TOptionsLine::ShowFocusedProp() {
  if (!List) return;
  auto* P = dynamic_cast<TOptionsProp*>(ActiveChild);
  if (!P) return;
  const TPoint L = GetPosition();
  const TPoint At = P->GetPosition();
  const TRect& M = P->Margins;
  // The rectangle is in content coordinates, line position plus prop position, and takes in the
  // margins so that the prop is not flush with the list's edge.
  List->ScrollIntoView({L.X + At.X - M.Left, L.Y + At.Y - M.Top, L.X + At.X + P->Width + M.Right,
                        L.Y + At.Y + P->Height + M.Bottom});
}

void TOptionsLine::DoUpdate() {
  TFramePanel::DoUpdate();
  if (!PendingVisible) return;
  if (TickCount64() - PendingStart < PendingDelay) {
    // There is no timer: the line keeps asking for another update until the delay has passed.
    RequestUpdate();
    return;
  }
  PendingVisible = 0;
  SetVisible(PendingTarget != 0);
  // The lines above keep their places, so the layout starts at this line.
  if (List) List->Relayout(LineIndex);
}

bool TOptionsLine::ContainsPoint(int32_t X, int32_t Y) {
  (void)X, (void)Y;
  return false;
}

void TOptionsLine::ChildRemoved(TFrameControl* Child) {
  const auto End = Props.begin() + PropCount;
  if (const auto It = std::find(Props.begin(), End, Child); It != End) {
    std::copy(It + 1, End, It);
    Props[static_cast<size_t>(--PropCount)] = nullptr;
  }
  TFramePanel::ChildRemoved(Child);
}

// ---- TFrameOptionsList ----

TOptionsLineFormat* TFrameOptionsList::GetFormat(int32_t Index) {
  // Slots double until Index fits, so index 5 in an empty list makes 8. The other new slots stay
  // null, and ColumnStart treats a null format as one without columns.
  if (Index < 0) return nullptr;
  if (static_cast<size_t>(Index) >= Formats.size()) {
    size_t N = std::max<size_t>(Formats.size(), 4);
    while (N <= static_cast<size_t>(Index)) N *= 2;
    Formats.resize(N);
  }
  TRef<TOptionsLineFormat>& F = Formats[static_cast<size_t>(Index)];
  if (!F) F = MakeRef<TOptionsLineFormat>();
  return F.Get();
}

TOptionsLine* TFrameOptionsList::AddLine(int32_t FormatIndex) {
  // A line without props has height 0 and would vanish, so two AddLine calls in a row leave a
  // visible gap only through this spacer.
  if (LineCount > 0 && Lines[static_cast<size_t>(LineCount - 1)]->PropCount == 0)
    AddProp(Lines[static_cast<size_t>(LineCount - 1)], CreateSpacerProp);
  auto* L = new TOptionsLine(CreateChildFrame());
  L->SetName(u"Line");
  L->List = this;
  L->MouseMode = pmmTransparent;
  L->SetColor(Background);
  L->FormatIndex = FormatIndex;
  L->GroupId = GroupId;
  GrowOptionsArray(Lines, LineCount, 16, "TFrameOptionsList.AddLine: no room for the line");
  L->LineIndex = LineCount;
  Lines[static_cast<size_t>(LineCount++)] = L;
  Relayout(L->LineIndex);
  return L;
}

TOptionsLine* TFrameOptionsList::LastLine() {
  return LineCount > 0 ? Lines[static_cast<size_t>(LineCount - 1)] : AddLine(0);
}

TOptionsProp* TFrameOptionsList::AddProp(TOptionsLine* Line, TOptionsPropFactory Factory,
                                         std::optional<std::u16string_view> Caption,
                                         std::optional<std::u16string_view> Value) {
  VYK_ASSERT(Line && Factory, "TFrameOptionsList.AddProp: no line or no factory");
  // The prop's parts leave the wheel to the list, which scrolls with it.
  --FrameControlWheelCounter;
  TOptionsProp* P = nullptr;
  try {
    P = Factory(Line->CreateChildFrame());
  } catch (...) {
    // The counter is global, so it has to be put back when the factory throws too, or controls
    // made later would be affected.
    ++FrameControlWheelCounter;
    throw;
  }
  ++FrameControlWheelCounter;
  VYK_ASSERT(P, "TFrameOptionsList.AddProp: the factory made no prop");
  P->Line = Line;
  P->GroupId = Line->GroupId;
  if (Caption) P->SetCaptionText(*Caption);
  if (Value) P->SetValueText(*Value);
  GrowOptionsArray(Line->Props, Line->PropCount, 16, "TFrameOptionsList.AddProp: cannot insert the prop");
  Line->Props[static_cast<size_t>(Line->PropCount++)] = P;
  Relayout(Line->LineIndex);
  return P;
}

int32_t TFrameOptionsList::UsableWidth() {
  return Width - ListMargins.Left - ListMargins.Right - (ScrollBarShown() ? ScrollBar->Width : 0);
}

bool TFrameOptionsList::ScrollBarShown() const { return ScrollBar && ScrollBar->IsVisible(); }

// Lines before From must already be in place, since the start is read from the bottom of the line
// before it. Hidden lines are still laid out but take no height: with a top margin of 5, lines of
// 20, 40 (hidden) and 30 start at 5, 25 and 25. The answer is never less than the list's height,
// because the panel always fills the view.
int32_t TFrameOptionsList::Relayout(int32_t From) {
  if (!ContentPanel) return 0;
  From = std::clamp(From, 0, LineCount);
  // Showing or hiding the bar changes the usable width: the lines are laid out once more.
  for (int32_t Pass = 0; Pass < 2; ++Pass) {
    int32_t Y = ListMargins.Top;
    if (From > 0) {
      TOptionsLine* Prev = Lines[static_cast<size_t>(From - 1)];
      Y = Prev->GetPosition().Y + (Prev->IsVisible() ? Prev->Height : 0);
    }
    for (int32_t I = From; I < LineCount; ++I) {
      TOptionsLine* L = Lines[static_cast<size_t>(I)];
      L->Layout();
      L->SetPosition(-ListMargins.Left, Y);
      if (L->IsVisible()) Y += L->Height;
    }
    const int32_t ContentHeight = std::max(Y + ListMargins.Bottom, Height);
    ContentPanel->SetSize(UsableWidth(), ContentHeight);
    const bool Want = ContentHeight > Height && !NoScroll;
    if (Want == ScrollBarShown()) break;
    if (Want) {
      if (!ScrollBar) {
        // The base method is called on purpose: the list's own CreateChildFrame would put the bar
        // inside the content panel, where it would scroll away with the lines.
        TDrawFrame* F = TFormComponent::CreateChildFrame();
        ScrollBar = F ? CreateScrollBar(F) : nullptr;
        if (!ScrollBar) break;
        ScrollBar->GetEvents()->AddHandler(fcnChanged, this);
        ScrollBar->SetSize(0, Height);
      }
      ScrollBar->SetVisible(true);
    } else {
      ScrollBar->SetVisible(false);
      // Without a bar UpdateScrollBar returns early and corrects nothing, so the content is moved
      // back to the top here.
      ContentPanel->SetPosition(ListMargins.Left, 0);
    }
    ContentPanel->SetSize(UsableWidth(), ContentPanel->Height);
    // The changed usable width moves the columns of all lines, so the second pass starts from the
    // first one even if the caller asked for less.
    From = 0;
  }
  UpdateScrollBar();
  return ContentPanel->Height;
}

// With content 500 high in a list of 200 the range is 300: a panel at -150 gives position 0.5 and
// a page share of 0.4, and one at -350 is first pulled back to -300. The early return for content
// that fits also keeps the divisions by the range from dividing by zero.
void TFrameOptionsList::UpdateScrollBar() {
  if (!ScrollBarShown() || !ContentPanel) return;
  ScrollBar->SetBounds({Width - ScrollBar->Width, 0, Width, Height});
  const int32_t ContentHeight = ContentPanel->Height;
  if (ContentHeight <= Height) return;
  const int32_t Range = ContentHeight - Height;
  const TPoint At = ContentPanel->GetPosition();
  const int32_t Top = std::clamp(At.Y, -Range, 0);
  if (Top != At.Y) ContentPanel->SetPosition(At.X, Top);
  const auto R = static_cast<float>(Range);
  ScrollBar->SetParams(static_cast<float>(-Top) / R, static_cast<float>(Height) / static_cast<float>(ContentHeight),
                       false);
  ScrollBar->SetSmallStep(static_cast<float>(ScaleY(OptionsWheelStep)) / R);
  ScrollBar->SetBigStep(static_cast<float>(Height) / R);
}

// Scrolls no further than needed: with 100 to 300 in view, a rectangle from 280 to 320 moves the
// panel to -120. The top edge is tested first, and an empty rectangle is ignored.
void TFrameOptionsList::ScrollIntoView(const TRect& R) {
  if (!ContentPanel || R.Right <= R.Left || R.Bottom <= R.Top) return;
  const TPoint At = ContentPanel->GetPosition();
  const int32_t Top = -At.Y;
  if (R.Top < Top) ContentPanel->SetPosition(At.X, -R.Top);
  else if (R.Bottom > Top + Height) ContentPanel->SetPosition(At.X, -(R.Bottom - Height));
  else return;
  UpdateScrollBar();
}

void TFrameOptionsList::UncheckRadioGroup(TOptionsProp* Except, int32_t AGroupId) {
  // Unchecking runs handlers: the counts are read again on every turn.
  for (int32_t I = 0; I < LineCount; ++I) {
    TOptionsLine* L = Lines[static_cast<size_t>(I)];
    for (int32_t J = 0; J < L->PropCount; ++J) {
      TOptionsProp* P = L->Props[static_cast<size_t>(J)];
      // Group 0, the default, is matched like any other number, and props whose content is no
      // radio button are passed over.
      if (P == Except || P->GroupId != AGroupId) continue;
      if (auto* R = dynamic_cast<TFrameRadioButton*>(P->Content)) R->SetChecked(false);
    }
  }
}

void TFrameOptionsList::LineRemoved(TFrameControl* Child) {
  const auto End = Lines.begin() + LineCount;
  const auto It = std::find(Lines.begin(), End, Child);
  if (It == End) return;
  const auto At = static_cast<int32_t>(It - Lines.begin());
  std::copy(It + 1, End, It);
  Lines[static_cast<size_t>(--LineCount)] = nullptr;
  // LineIndex must equal the line's slot, as AddProp and DoUpdate hand it to Relayout as the
  // starting point.
  for (int32_t I = At; I < LineCount; ++I) Lines[static_cast<size_t>(I)]->LineIndex = I;
  // The line may outlive its place in the list; its methods test List, so null stops them from
  // reaching back.
  static_cast<TOptionsLine*>(Child)->List = nullptr;
  Relayout(At);
}

void TFrameOptionsList::Dispose() {
  // The base goes first because HandleEvent and ChildRemoved still use the fields cleared below.
  TFormComponent::Dispose();
  Formats.clear();
  Lines.clear();
  LineCount = 0;
  ContentPanel = nullptr;
  ScrollBar = nullptr;
}

void TFrameOptionsList::HandleEvent(TRefObject* Sender, int32_t Code, void* Data) {
  if (Sender && ContentPanel) {
    if (Sender == ScrollBar && Code == fcnChanged) {
      const int32_t Range = std::max(0, ContentPanel->Height - Height);
      const TPoint At = ContentPanel->GetPosition();
      // The reverse of the fraction set in UpdateScrollBar: position 0.5 with a range of 300 puts
      // the panel at -150.
      ContentPanel->SetPosition(At.X, -RoundToInt32(static_cast<double>(Range) * ScrollBar->Position));
    } else if (Code == fcnMouseInput && Data && (Sender == ContentPanel || Sender == this)) {
      auto* M = static_cast<TMouseData*>(Data);
      if (M->Kind == mkDown && M->Button == mbLeft && !M->Captured && ClickFocus) {
        SetActiveChild(ContentPanel, nullptr);
        ContentPanel->SetFocus();
      } else if (M->Kind == mkWheel && ScrollBarShown() && ClaimOwnerSlot(M->WheelInfo.Owner, this)) {
        const float Precise = M->WheelInfo.VerticalDelta;
        const TControlStyles* S = GetControlStyles();
        // A precise delta is used as a distance and only scaled, while whole wheel steps count 32
        // pixels each at scale 1, so 3 steps move 96. A positive amount moves the content down,
        // towards its start.
        const double Amount = Precise != 0 ? static_cast<double>(Precise) * (S ? S->ScaleY : 1.0)
                                           : static_cast<double>(WheelSteps(M->WheelInfo)) * ScaleY(OptionsWheelStep);
        const int32_t Lowest = std::min(0, Height - ContentPanel->Height);
        const TPoint At = ContentPanel->GetPosition();
        ContentPanel->SetPosition(At.X, std::clamp(At.Y + RoundToInt32(Amount), Lowest, 0));
        UpdateScrollBar();
      }
    } else if (Code == fcnActiveChildChanged && Sender == ContentPanel) {
      if (auto* L = dynamic_cast<TOptionsLine*>(ContentPanel->ActiveChild)) L->ShowFocusedProp();
    } else if (Code == fcnChildRemoved && Sender == ContentPanel) {
      LineRemoved(static_cast<TFrameControl*>(Data));
    } else if (Code == fcnDestroying && Sender == ContentPanel) {
      // Its lines go with it.
      ContentPanel = nullptr;
      std::fill(Lines.begin(), Lines.end(), nullptr);
      LineCount = 0;
    }
  }
  TFormComponent::HandleEvent(Sender, Code, Data);
}

void TFrameOptionsList::Resized() {
  if (FitFrame && Frame) Frame->SetClipRect({0, 0, Width, Height}, true);
  // Both the clip and the layout depend on the new size, and the changed width can move columns in
  // every line, hence the layout from 0.
  Relayout(0);
  TFormComponent::Resized();
}

void TFrameOptionsList::FocusChanged() {
  TFormComponent::FocusChanged();
  // The active prop may have been scrolled out of view while the focus was elsewhere.
  if (Focused && ContentPanel)
    if (auto* L = dynamic_cast<TOptionsLine*>(ContentPanel->ActiveChild)) L->ShowFocusedProp();
}

void TFrameOptionsList::ChildRemoved(TFrameControl* Child) {
  if (Child && Child == ScrollBar) ScrollBar = nullptr;
  TFormComponent::ChildRemoved(Child);
}

TDrawFrame* TFrameOptionsList::CreateChildFrame() {
  // Controls made in the list land in the content panel and scroll with it; before the panel
  // exists they go to the list itself.
  return ContentPanel ? ContentPanel->CreateChildFrame() : TFormComponent::CreateChildFrame();
}

void TFrameOptionsList::CreateContent() {
  Background = {0, 0, 0, 0};
  ClickFocus = 1;
  FitFrame = 1;
  ContentPanel = CreateFramePanel(TFormComponent::CreateChildFrame(), u"Content");
  ContentPanel->SetColor(Background);
  ContentPanel->SetPosition(ListMargins.Left, 0);
  static constexpr int32_t ContentHeard[] = {fcnMouseInput, fcnActiveChildChanged, fcnChildRemoved, fcnDestroying};
  ContentPanel->GetEvents()->AddHandlers(ContentHeard, this);
  // The list hears its own mouse input as well as the panel's, and HandleEvent treats both senders
  // alike.
  GetEvents()->AddHandler(fcnMouseInput, this);
  // Format 0 is made ready here because LastLine uses it for a line it has to add: one column, 12
  // pixels in at scale 1, reaching to the usable width.
  TOptionsLineFormat* F = GetFormat(0);
  F->AddColumn(ScaleX(12));
  F->Clip = 1;
}

TFrameScrollBar* TFrameOptionsList::CreateScrollBar(TDrawFrame* Frame) {
  TFrameScrollBar* Bar = nullptr;
  if (ScrollBarFactory) Bar = ScrollBarFactory(this, Frame);
  else if (CreateScrollBarFunc) Bar = CreateScrollBarFunc(Frame, 0, u"VScrollBar");
  // The result may be null, from the factory or when neither maker is set; Relayout then goes on
  // without a bar.
  if (Bar) Bar->SetTabStop(false);
  return Bar;
}

TFrameOptionsList* CreateOptionsList(TFrameControl* Owner) {
  return TFormComponent::Create<TFrameOptionsList>(Owner, false, true, false);
}
