/*
 * Lays out, paints and scrolls a row of tabs and switches between their pages. A page and its tab
 * button point at each other and at the control, and the Dispose methods cut these links before
 * anything is laid out again. Changes of size, caption, visibility or mode lead to Relayout, which
 * places the tabs and sets TabHidden and ClipFlags; painting, activation and the arrows' steps
 * read the result of the last layout. RelayoutLock keeps the resizes made by a layout from
 * starting another one. The theme supplies sizes and pictures, and the control itself paints the
 * tabs' images.
 */
#include "controls/ThemedTabControl.h"

#include <algorithm>
#include <cmath>

#include "controls/SimpleTabControlTheme.h"
#include "foundation/Tick.h"

namespace {
namespace themed_tab_impl {

// The 64-bit tick count: a signed 32-bit one would overflow in Now - LastStep after 24.8 days.
int64_t TabArrowNow() { return TickCount64(); }

}  // namespace themed_tab_impl
}  // namespace

using namespace themed_tab_impl;

// ---- TPushControl ----

void TPushControl::Dispose() {
  Image = nullptr;
  TFrameControl::Dispose();
}

// Makes the image first, since ImageOffset is only right once CreateImage has run. The image may
// reach outside the control: one 50 wide at offset -5 on a control 40 wide covers -5..45 and is
// answered as 0..40.
TRect TPushControl::GetImageRect() {
  TImage* I = EnsureImage();
  if (!I) return {0, 0, 0, 0};
  const TPoint Size = I->Params().Size;
  TRect R{ImageOffset.X, ImageOffset.Y, ImageOffset.X + Size.X, ImageOffset.Y + Size.Y};
  TRect Clipped;
  if (!DrawIntersect(Clipped, R, TRect{0, 0, Width, Height})) return {0, 0, 0, 0};
  return Clipped;
}

void TPushControl::SetPressed(bool Value) {
  if ((Pressed != 0) == Value) return;
  Pressed = Value ? 1 : 0;
  DropImage();
}

// Answers nil for a control that is hidden or has no area, and whenever CreateImage yields
// nothing, so callers have to test for it.
TImage* TPushControl::EnsureImage() {
  if (!Image && Shown && Width > 0 && Height > 0) CreateImage();
  return Image.Get();
}

void TPushControl::DropImage() {
  Image = nullptr;
  Invalidate();
}

// The early return matters because MouseInput calls this for each mouse event but the wheel;
// without it each move would throw the image away and render it again.
void TPushControl::SetHot(bool Value) {
  if ((Hot != 0) == Value) return;
  Hot = Value ? 1 : 0;
  DropImage();
}

void TPushControl::Resized() {
  DropImage();
  TFrameControl::Resized();
}

void TPushControl::MouseLeave() {
  SetHot(false);
  TFrameControl::MouseLeave();
}

void TPushControl::MouseInput(TMouseData* Mouse) {
  // Hot follows the position and not the mere arrival of an event, so a release outside the
  // control finds Hot at 0 when TThemedTabArrow tests it.
  if (Mouse->Kind != mkWheel) SetHot(ContainsPoint(Mouse->Pos.X, Mouse->Pos.Y));
  TFrameControl::MouseInput(Mouse);
}

// ---- TThemedTabButton ----

TThemedTabButton::TThemedTabButton(TDrawFrame* Frame, TThemedTabControl* AOwner, TThemedPage* APage)
    : TPushControl(Frame), Owner(AOwner), Page(APage) {
  Caption = CreateFrameCaption(CreateChildFrame(), u"Caption");
}

void TThemedTabButton::Dispose() {
  // TThemedPage::Dispose cuts this link itself before it frees the button, so the page is touched
  // only while it still names this button.
  if (Page && Page->TabButton == this) Page->TabButton = nullptr;
  Page = nullptr;
  Caption = nullptr;
  // A tab freed on its own leaves a gap the strip closes.
  TThemedTabControl* O = Owner;
  // All links are cut before Relayout: the layout skips a page without a button, and a caption
  // removed during the teardown finds no Owner to lay out.
  Owner = nullptr;
  if (O && !O->Disposing) O->Relayout();
  TPushControl::Dispose();
}

void TThemedTabButton::ChildRemoved(TFrameControl* Child) {
  TPushControl::ChildRemoved(Child);
  if (Child != Caption) return;
  // The pointer has to go before Relayout, which would otherwise measure a caption that is being
  // removed.
  Caption = nullptr;
  if (Owner && !Owner->RelayoutLock) Owner->Relayout();
}

int32_t TThemedTabButton::StateFlags() {
  int32_t Flags = 0;
  // Reads the page's Active and not the control's ActivePage, because SetActive places the caption
  // before ActivePage has changed.
  if (Page && Page->Active) Flags |= tsfSelected;
  if (Hot) Flags |= tsfHot;
  return Flags;
}

int32_t TThemedTabButton::PreferredTabWidth() {
  // A fixed width is that of the whole tab: the theme's TabWidthFor adds nothing to it.
  if (Owner && Owner->FixedTabWidth > 0) return Owner->FixedTabWidth;
  const int32_t CaptionWidth = Caption ? Caption->GetPreferredWidth() : 0;
  return Owner && Owner->Theme ? Owner->Theme->TabWidthFor(CaptionWidth) : CaptionWidth;
}

// While Measuring is set this is the width the tab wants, afterwards the one it was given. Both
// layouts set Measuring before they add widths up; otherwise a tab once shrunk would report its
// small width and never grow back.
int32_t TThemedTabButton::TabWidth() { return !Owner || Owner->Measuring ? PreferredTabWidth() : AssignedWidth; }

void TThemedTabButton::PlaceCaption() {
  if (!Caption || !Owner || !Owner->Theme) return;
  TRect R;
  Owner->Theme->CaptionRect(R, {Width, Height});
  int32_t DX = 0, DY = 0;
  Owner->Theme->CaptionOffset(StateFlags(), DX, DY);
  // The clip set below is in the caption's own coordinates, so the same position is taken out
  // again: a caption at 8, 4 in a tab of 100 x 24 gets the clip -8, -4, 92, 20.
  Caption->SetPosition(R.Left + DX, R.Top + DY);
  Caption->SetWidthAutoHeight(std::max(R.Right - R.Left, 0));
  // The caption shows only inside the tab.
  if (Caption->Frame) Caption->Frame->SetClipRect(DrawMoved({0, 0, Width, Height}, -(R.Left + DX), -(R.Top + DY)), true);
}

void TThemedTabButton::SetClipFlags(int32_t Value) {
  if (ClipFlags == Value) return;
  ClipFlags = Value;
  DropImage();
}

void TThemedTabButton::SetEdgeStyle(uint8_t Value) {
  if (EdgeStyle == Value) return;
  EdgeStyle = Value;
  DropImage();
}

void TThemedTabButton::CreateImage() {
  if (!Owner || !Owner->Theme) return;
  TFrameTabControlTheme* T = Owner->Theme.Get();
  ImageOffset = {0, 0};
  Image = T->RenderTab(T->StateName(StateFlags(), Owner->TabPosition), EdgeStyle, ClipFlags, {Width, Height},
                       ImageOffset);
}

void TThemedTabButton::DropImage() {
  TPushControl::DropImage();
  if (Owner) Owner->Invalidate();  // the tab control paints its tabs
}

void TThemedTabButton::GetFont(TFontParams& Font) {
  if (Owner && Owner->Theme) Owner->Theme->GetFont(Font);
  else TPushControl::GetFont(Font);
}

int32_t TThemedTabButton::HitTest(TMouseData* Mouse) {
  // A tab scrolled out of the strip keeps its bounds and is only clipped away, so the mouse has to
  // be refused here.
  if (!Page || Page->TabHidden || !Page->TabVisible) return 0;
  return TPushControl::HitTest(Mouse);
}

void TThemedTabButton::MouseInput(TMouseData* Mouse) {
  TPushControl::MouseInput(Mouse);
  // A press activates the page at once; tabs keep no pressed state and never click.
  if (Mouse->Kind == mkDown && Mouse->Button == mbLeft && Owner && Page && !Page->TabHidden && Page->TabVisible &&
      Owner->ActivePage != Page)
    Owner->SetActivePage(Page);
}

void TThemedTabButton::Resized() {
  TPushControl::Resized();
  // The caption is placed even while the lock is held, since a layout relies on this call after
  // SetSize. The lock test keeps that SetSize from starting a nested layout.
  PlaceCaption();
  if (Owner && !Owner->RelayoutLock) Owner->Relayout();
}

// ---- TThemedTabArrow ----

TThemedTabArrow::TThemedTabArrow(TDrawFrame* Frame, TThemedTabControl* AOwner, uint8_t AIndex)
    : TPushControl(Frame), Owner(AOwner), Index(AIndex) {}

void TThemedTabArrow::CreateImage() {
  if (!Owner || !Owner->Theme) return;
  TFrameTabControlTheme* T = Owner->Theme.Get();
  // The theme has no flag of its own for a pressed arrow; it is drawn in the selected state.
  const int32_t Flags = (Pressed ? tsfSelected : 0) | (Hot ? tsfHot : 0);
  ImageOffset = {0, 0};
  Image = T->RenderArrow(T->StateName(Flags, Owner->TabPosition), Index, {Width, Height});
}

void TThemedTabArrow::Paint(TDrawSurface* Surface) {
  if (TImage* I = EnsureImage()) Surface->DrawImage(I, {0, 0, Width, Height}, ImageOffset.X, ImageOffset.Y);
}

void TThemedTabArrow::MouseInput(TMouseData* Mouse) {
  TPushControl::MouseInput(Mouse);
  if (Mouse->Kind == mkDown && Mouse->Button == mbLeft) {
    SetPressed(true);
    Held = 1;
    RequestUpdate();
    // Time counts from the press, so the first repeat comes one interval later and a quick click
    // makes its only step on release.
    LastStep = TabArrowNow();
  } else if (Mouse->Kind == mkUp && Mouse->Button == mbLeft) {
    // Taken before SetPressed clears the flag. A release over the arrow steps once, even after
    // repeats; one outside does not, because Hot is 0 by then.
    const bool StepOnce = Pressed && Hot;
    Held = 0;
    SetPressed(false);
    if (StepOnce) Step();
  }
}

void TThemedTabArrow::MouseLeave() {
  // Leaving ends the repeats but keeps Pressed, so coming back with the button still down and
  // releasing over the arrow makes a step.
  Held = 0;
  TPushControl::MouseLeave();
}

void TThemedTabArrow::DoUpdate() {
  TPushControl::DoUpdate();
  if (!Held) return;
  // Each update asks for the next one, which keeps the repeats going until Held is cleared.
  RequestUpdate();
  const int32_t Interval = Owner && Owner->Theme ? Owner->Theme->ArrowRepeatInterval() : 120;
  const int64_t Now = TabArrowNow();
  if (Pressed && Now - LastStep >= Interval) {
    // Set to Now and not moved on by Interval, so late updates are not made up for: with an
    // interval of 120 and LastStep 1000, an update at 1400 makes one step and the next is due at
    // 1520.
    LastStep = Now;
    Step();
  }
}

void TThemedTabArrow::Step() {
  if (!Owner) return;
  TThemedPage* Found = nullptr;
  const auto& P = Owner->Pages;
  if (Index == 1) {
    // Toward the start: the last hidden tab before the first shown one, or that one when it is cut.
    for (TThemedPage* Page : P) {
      if (!Page->TabVisible) continue;
      if (Page->TabHidden) {
        Found = Page;
        continue;
      }
      if (Page->TabButton && (Page->TabButton->ClipFlags & tcfStart)) Found = Page;
      break;
    }
  } else {
    // The mirror of the walk above, from the last page back. Of tabs 0 to 4 with only 1 and 2
    // shown, it meets 4, then 3, and stops at 2: Found is 3, or 2 if that one is cut at its end.
    for (auto It = P.rbegin(); It != P.rend(); ++It) {
      TThemedPage* Page = *It;
      if (!Page->TabVisible) continue;
      if (Page->TabHidden) {
        Found = Page;
        continue;
      }
      if (Page->TabButton && (Page->TabButton->ClipFlags & tcfEnd)) Found = Page;
      break;
    }
  }
  // Nothing is left in this direction.
  if (!Found) return;
  Owner->ScrollTabIntoView(Found);
  Owner->Relayout();
  Owner->Invalidate();
}

// ---- pages ----

TThemedPageBase::TThemedPageBase(TDrawFrame* Frame, TThemedTabControl* AOwner) : TFramePage(Frame), Owner(AOwner) {}

void TThemedPageBase::UpdateContentBounds() {
  TRect R{0, 0, 0, 0};
  // Worked out from all children each time, since a child that shrank, moved or left can make the
  // content smaller.
  for (int32_t I = 0; I < ChildCount; ++I) R = RectUnion(R, Children[I]->GetBoundsRect());
  ContentBounds = R;
}

void TThemedPageBase::ChildAdded(TFrameControl* Child) {
  TFramePage::ChildAdded(Child);
  TEvents* E = Child->GetEvents();
  E->AddHandler(fcnResized, this);
  E->AddHandler(fcnMoved, this);
  UpdateContentBounds();
  if (Owner && !Owner->Disposing) Owner->DoAutoSize();
}

void TThemedPageBase::ChildRemoved(TFrameControl* Child) {
  TFramePage::ChildRemoved(Child);
  UpdateContentBounds();
  if (Owner && !Owner->Disposing) Owner->DoAutoSize();
}

void TThemedPageBase::HandleEvent(TRefObject* Sender, int32_t Code, void* Data) {
  TFramePage::HandleEvent(Sender, Code, Data);
  if (Code != fcnResized && Code != fcnMoved) return;
  auto* C = dynamic_cast<TFrameControl*>(Sender);
  // ChildRemoved leaves the handlers in place, so a child that has since moved to another parent
  // may still report here.
  if (!C || C->Parent != this) return;
  UpdateContentBounds();
  if (Owner && !Owner->Disposing) Owner->DoAutoSize();
}

TThemedPage::TThemedPage(TDrawFrame* Frame, TThemedTabControl* AOwner, TThemedTabButton* ATab)
    : TThemedPageBase(Frame, AOwner), TabButton(ATab) {}

void TThemedPage::Dispose() {
  TThemedTabControl* O = Owner;
  Owner = nullptr;
  if (O && !O->Disposing) {
    // The page leaves Pages before its tab is freed, because freeing the tab runs a Relayout that
    // must not meet this page again. The tab's link back is cut for the same reason.
    O->PageGone(this);
    if (TThemedTabButton* T = TabButton) {
      TabButton = nullptr;
      T->Page = nullptr;
      T->Free();
    }
    O->Relayout();
  } else if (TabButton) {
    // Without a control to lay out, only the links between page and tab are cut; the tab is not
    // freed from here.
    TabButton->Page = nullptr;
    TabButton = nullptr;
  }
  TThemedPageBase::Dispose();
}

void TThemedPage::SetActive(bool Value) {
  Active = Value ? 1 : 0;
  // The caption's offset depends on the selected state. Showing the page and renewing the tab's
  // image are left to SetActivePage.
  if (TabButton) TabButton->PlaceCaption();
  SetEnabled(Value);
}

void TThemedPage::SetTabVisible(bool Value) {
  if ((TabVisible != 0) == Value) return;
  // Only the tab is affected: hiding the tab of the active page leaves that page active.
  TabVisible = Value ? 1 : 0;
  if (Owner) {
    Owner->Relayout();
    Owner->Invalidate();
  }
}

void TThemedPage::HandleEvent(TRefObject* Sender, int32_t Code, void* Data) {
  // AddPage registers the page, not the button, for the caption's change event.
  if (Code == fcnChanged && TabButton && Sender == TabButton->Caption) {
    // The tab's text changed: its width may have.
    TabButton->DropImage();
    if (Owner) Owner->Relayout();
    return;
  }
  TThemedPageBase::HandleEvent(Sender, Code, Data);
}

// ---- TThemedTabControl ----

TThemedTabControl::TThemedTabControl(TDrawFrame* Frame) : TFrameTabControl(Frame) {
  Theme = ShareRef(static_cast<TFrameTabControlTheme*>(
      TFrameControlTheme::GetTheme(GetControlStyles(), "tabctrl", TabThemeClass ? TabThemeClass : ThemeClassOf<TSimpleTabControlTheme>())));
  if (Theme) TabAlignment = Theme->DefaultTabAlignment();
  // The page area is the first child frame and the arrows come last; AddPage puts pages right
  // after the former and tabs before the latter, which keeps this order.
  PageArea = new TCommonThemedPage(TDrawFrame::InsertChild(Frame, 0), this);
  PageArea->SetName(u"PageArea");
  for (uint8_t I = 0; I < 2; ++I) {
    Arrows[I] = new TThemedTabArrow(CreateChildFrame(), this, I);
    Arrows[I]->SetName(I == 0 ? u"ArrowEnd" : u"ArrowStart");
    Arrows[I]->SetVisible(false);
  }
  LayoutMode = tlmScrolling;
  Relayout();
}

void TThemedTabControl::Dispose() {
  // Set before anything else, so that pages and tabs disposed from here on neither ask for a
  // layout nor change Pages.
  Disposing = 1;
  // Parts that others still hold outlive the control: they forget it.
  for (TThemedPage* P : Pages) {
    P->Owner = nullptr;
    if (P->TabButton) P->TabButton->Owner = nullptr;
  }
  for (TThemedTabArrow* A : Arrows)
    if (A) A->Owner = nullptr;
  if (PageArea) PageArea->Owner = nullptr;
  // Emptied before the base class tears down the children, so no loop over Pages can meet one that
  // is gone.
  Pages.clear();
  ActivePage = nullptr;
  BackgroundImage = nullptr;
  TFrameTabControl::Dispose();
  Theme = nullptr;
}

void TThemedTabControl::ChildRemoved(TFrameControl* Child) {
  TFrameTabControl::ChildRemoved(Child);
  // The arrows and the page area may be freed on their own too.
  for (TThemedTabArrow*& A : Arrows)
    if (A == Child) A = nullptr;
  if (Child == PageArea) PageArea = nullptr;
}

TFramePage* TThemedTabControl::GetPage(int32_t Index) {
  return Index >= 0 && Index < GetPageCount() ? Pages[static_cast<size_t>(Index)] : nullptr;
}

TFramePage* TThemedTabControl::AddPage() {
  // Sizing the new tab below calls Relayout through Resized, at a time when the page is only half
  // set up. The lock holds that back, and the catch block gives it up again; a count left behind
  // would block every later layout.
  ++RelayoutLock;
  TThemedTabButton* Tab = nullptr;
  TThemedPage* Page = nullptr;
  try {
    Tab = new TThemedTabButton(TDrawFrame::InsertBefore(Frame, Arrows[0] ? Arrows[0]->Frame : nullptr), this,
                               nullptr);
    Page = new TThemedPage(TDrawFrame::InsertAfter(Frame, PageArea ? PageArea->Frame : nullptr), this, Tab);
    Tab->Page = Page;
    Tab->Caption->GetEvents()->AddHandler(fcnChanged, Page);
    Page->SetBounds(GetPageRect());
    // A new page starts hidden and disabled, and stays so until SetActivePage is called, even if
    // it is the first one.
    Page->SetVisible(false);
    Page->SetEnabled(false);
    Pages.push_back(Page);
    Tab->SetPosition(0, 0);
    // The width is provisional: the Relayout below replaces it.
    Tab->SetSize(30, TabHeight());
  } catch (...) {
    --RelayoutLock;
    throw;
  }
  --RelayoutLock;
  Invalidate();
  Relayout();
  return Page;
}

void TThemedTabControl::PageGone(TThemedPage* Page) {
  Pages.erase(std::remove(Pages.begin(), Pages.end(), Page), Pages.end());
  // No other page is activated in its place.
  if (ActivePage == Page) ActivePage = nullptr;
}

void TThemedTabControl::SetActivePage(TFramePage* APage) {
  auto* Page = dynamic_cast<TThemedPage*>(APage);
  // Nil passes and leaves no page active; a page of another control is ignored.
  if (APage && (!Page || Page->Owner != this)) return;
  if (Page == ActivePage) return;
  TThemedPage* Old = ActivePage;
  // Read before the old page is disabled, which may change ActiveChild; it decides at the end
  // whether the new page takes over.
  const bool WasActiveChild = Old && ActiveChild == Old;
  if (Old) Old->SetActive(false);
  const bool NotShown =
      Page && (Page->TabHidden || (Page->TabButton && Page->TabButton->ClipFlags != 0));
  if (NotShown) {
    ScrollTabIntoView(Page);
    // Active is set ahead of Relayout, because clipping a cut tab renders its image at once and
    // the image's state comes from Active.
    Page->SetActive(true);
    ActivePage = Page;
    Relayout();
  } else {
    if (Page) Page->SetActive(true);
    ActivePage = Page;
  }
  // Runs with ActivePage already new but before either page is shown or hidden.
  Changed(nullptr);
  for (TThemedPage* P : {Old, Page}) {
    if (!P) continue;
    // Active is read again here, so a further page change made during Changed is not undone.
    P->SetVisible(P->Active != 0);
    if (P->TabButton) P->TabButton->DropImage();
  }
  Invalidate();
  // Resized and SetTabPosition move only the page that is active, so a page coming up may still
  // have an old rectangle.
  if (Page) Page->SetBounds(GetPageRect());
  if (WasActiveChild && Page) SetActiveChild(this, Page);
}

void TThemedTabControl::SetTabPosition(int32_t Value) {
  if (TabPosition == Value) return;
  TabPosition = Value;
  DropImages();
  Relayout();
  // The page rectangle moved with the strip.
  const TRect PR = GetPageRect();
  if (PageArea) PageArea->SetBounds(PR);
  if (ActivePage) ActivePage->SetBounds(PR);
}

void TThemedTabControl::SetLayoutMode(int32_t Value) {
  if (LayoutMode == Value) return;
  LayoutMode = Value;
  Relayout();
}

void TThemedTabControl::SetFixedTabWidth(int32_t Value) {
  if (FixedTabWidth == Value) return;
  FixedTabWidth = Value;
  Relayout();
}

void TThemedTabControl::SetAutoSize(int32_t Flags) {
  if (AutoSizeFlags == Flags) return;
  AutoSizeFlags = Flags;
  DoAutoSize();
}

TRect TThemedTabControl::GetPageRect() {
  TRect R{0, 0, Width, Height};
  if (Theme) Theme->PageRect(R, {Width, Height}, TabPosition);
  return R;
}

TRect TThemedTabControl::GetStripRect(bool ArrowsShown) {
  TRect R{0, 0, Width, 24};
  if (Theme) Theme->StripRect(R, this, {Width, Height}, ArrowsShown, TabPosition);
  return R;
}

void TThemedTabControl::DropImages() {
  BackgroundImage = nullptr;
  // The fields are cleared directly, since DropImage would ask for a repaint each time; the one
  // Invalidate at the end serves all.
  for (TThemedPage* P : Pages)
    if (P->TabButton) P->TabButton->Image = nullptr;
  for (TThemedTabArrow* A : Arrows)
    if (A) A->Image = nullptr;
  Invalidate();
}

std::vector<TThemedPage*> TThemedTabControl::VisibleTabPages() {
  std::vector<TThemedPage*> V;
  for (TThemedPage* P : Pages)
    if (P->TabVisible && P->TabButton) V.push_back(P);
  return V;
}

void TThemedTabControl::Relayout() {
  // A call made under the lock is lost, not postponed, so whoever holds the lock has to call this
  // again after giving it up, as AddPage does.
  if (RelayoutLock || Disposing || !Theme) return;
  ++RelayoutLock;
  try {
    if (LayoutMode == tlmShrinking) LayoutShrinking();
    else LayoutScrolling();
  } catch (...) {
    --RelayoutLock;
    throw;
  }
  --RelayoutLock;
}

void TThemedTabControl::LayoutScrolling() {
  Measuring = 1;
  TRect R = GetStripRect(false);
  int32_t A = R.Right - R.Left;
  const int32_t TH = TabHeight();
  const int32_t TabTop = TabPosition == tpBottom ? R.Top : R.Bottom - TH;
  int32_t OverlapLeft = 0, OverlapRight = 0;
  Theme->TabOverlap(OverlapLeft, OverlapRight);
  int32_t S = 0;
  for (TThemedPage* P : Pages)
    if (P->TabVisible && P->TabButton) S += P->TabButton->TabWidth();
  // Decided against the strip without arrows; on overflow the strip is measured again with them.
  // Tabs of 320 overflow a strip of 300, and if the arrows take 40, A becomes 260.
  const bool Overflow = S > A;
  const bool Centred = TabAlignment == taCentred && !Overflow;
  if (Overflow) {
    R = GetStripRect(true);
    A = R.Right - R.Left;
  } else {
    ScrollOffset = 0;
  }
  for (TThemedTabArrow* Arrow : Arrows)
    if (Arrow) Arrow->SetVisible(Overflow);
  const int32_t Start = Centred ? R.Left + (A - S) / 2 : R.Left;
  // After tabs went or the strip grew, the row may end before the strip does. It is then scrolled
  // back until both ends meet, but not below 0: with S = 500, A = 260 and an offset of 300 the row
  // falls 60 short, so the offset becomes 240.
  if (ScrollOffset > 0 && S < ScrollOffset + A) ScrollOffset = std::max(0, ScrollOffset - (ScrollOffset + A - S));
  bool AnyNotShown = false;
  int32_t X = 0;
  for (TThemedPage* P : Pages) {
    TThemedTabButton* Tab = P->TabButton;
    if (!Tab) continue;
    if (!P->TabVisible) {
      // An invisible tab takes no width, as X is not moved on, and an empty clip keeps it from
      // showing.
      if (Tab->Frame) Tab->Frame->SetClipRect({0, 0, 0, 0}, true);
      continue;
    }
    const int32_t W = Tab->TabWidth();
    // With offset 100 and A = 260 the strip shows 100..360 of the row. A tab at 80..150 is cut at
    // its start, one at 340..420 at its end, and one starting at 360 is hidden. A tab wider than
    // the strip can be cut at both ends.
    const bool Hidden = X >= ScrollOffset + A || W + OverlapLeft + X < ScrollOffset;
    P->TabHidden = Hidden ? 1 : 0;
    int32_t Flags = 0;
    if (!Hidden) {
      if (X < ScrollOffset) Flags |= tcfStart;
      if (X + W > ScrollOffset + A) Flags |= tcfEnd;
    }
    Tab->SetClipFlags(Flags);
    Tab->SetPosition(X + Start + OverlapLeft - ScrollOffset, TabTop);
    Tab->AssignedWidth = W;
    Tab->SetSize(W, TH);
    if (Tab->Frame) {
      if (Hidden) {
        Tab->Frame->SetClipRect({0, 0, 0, 0}, true);
      } else if (Flags) {
        // A cut tab shows the part of its image inside the strip.
        TRect Clip;
        // Flags and size are already set, as they must be: GetImageRect may render the image now.
        // The strip is moved into the tab's coordinates: for a tab at -20, a strip of 0..260
        // becomes 20..280.
        const TPoint Pos = Tab->GetPosition();
        if (!DrawIntersect(Clip, Tab->GetImageRect(), DrawMoved(R, -Pos.X, -Pos.Y))) Clip = {0, 0, 0, 0};
        Tab->Frame->SetClipRect(Clip, true);
      } else {
        Tab->Frame->SetClipRect({0, 0, W, TH}, true);
      }
    }
    AnyNotShown = AnyNotShown || Hidden || Flags;
    X += W;
  }
  // Comes after the loop because the styles depend on the tabs' final bounds.
  AssignEdgeStyles(R);
  if (AnyNotShown)
    for (int32_t I = 0; I < 2; ++I) {
      if (!Arrows[I]) continue;
      TRect AR;
      Theme->ArrowRect(AR, this, {Width, Height}, I, TabPosition);
      // The theme decides the arrow's place, except for the bottom, which is lined up with the
      // strip's.
      AR.Bottom = R.Bottom;
      Arrows[I]->SetBounds(AR);
      Arrows[I]->SetVisible(true);
    }
}

void TThemedTabControl::LayoutShrinking() {
  Measuring = 1;
  const std::vector<TThemedPage*> Visible = VisibleTabPages();
  int32_t S = 0;
  for (TThemedPage* P : Visible) S += P->TabButton->TabWidth();
  TRect R = GetStripRect(false);
  int32_t OverlapLeft = 0, OverlapRight = 0;
  Theme->TabOverlap(OverlapLeft, OverlapRight);
  R.Left += OverlapLeft;
  R.Right -= OverlapRight;
  // Tabs that fit keep the widths they want, which the scrolling layout gives them. An empty row
  // must leave here too, since N divides below.
  if (Visible.empty() || R.Right - R.Left >= S) {
    LayoutScrolling();
    return;
  }
  for (TThemedTabArrow* Arrow : Arrows)
    if (Arrow) Arrow->SetVisible(false);
  // From here until the next layout TabWidth answers the shares assigned below.
  Measuring = 0;
  ScrollOffset = 0;
  const int32_t TH = TabHeight();
  const TRect Full = GetStripRect(false);
  const int32_t TabTop = TabPosition == tpBottom ? Full.Top : Full.Bottom - TH;
  const int32_t N = static_cast<int32_t>(Visible.size());
  const double W = static_cast<double>(R.Right - R.Left) / N;
  // Each tab runs from the rounded start of its share to the next one's, so that the widths
  // add up to the strip's width with no gap.
  int32_t Left = R.Left;
  for (int32_t D = 0; D < N; ++D) {
    TThemedTabButton* Tab = Visible[static_cast<size_t>(D)]->TabButton;
    Visible[static_cast<size_t>(D)]->TabHidden = 0;
    // Three tabs in 0..100 have shares of 33.33 and end at 33, 67 and 100, so they are 33, 34 and
    // 33 wide. The last one takes R.Right itself, so rounding cannot leave a gap.
    const int32_t Right = D == N - 1 ? R.Right : static_cast<int32_t>(std::lround(R.Left + (D + 1) * W));
    Tab->SetClipFlags(0);
    Tab->AssignedWidth = Right - Left;
    Tab->SetPosition(Left, TabTop);
    Tab->SetSize(Right - Left, TH);
    if (Tab->Frame) Tab->Frame->SetClipRect({0, 0, Right - Left, TH}, true);
    Left = Right;
  }
  // Visible leaves these tabs out, so their clips have to be emptied separately.
  for (TThemedPage* P : Pages)
    if (!P->TabVisible && P->TabButton && P->TabButton->Frame) P->TabButton->Frame->SetClipRect({0, 0, 0, 0}, true);
  AssignEdgeStyles(R);
}

void TThemedTabControl::AssignEdgeStyles(const TRect& Strip) {
  const std::vector<TThemedPage*> Visible = VisibleTabPages();
  const size_t N = Visible.size();
  if (N == 1) {
    Visible[0]->TabButton->SetEdgeStyle(Theme->SingleTabEdgeStyle());
    return;
  }
  for (size_t I = 0; I < N; ++I) {
    TThemedTabButton* Tab = Visible[I]->TabButton;
    // Used for the first and the last tab only. It tests both edges of the strip, so tabs centred
    // away from them get the plain styles.
    const bool Edge = Theme->SameEdge(Tab->GetBoundsRect(), Strip);
    if (I == 0) Tab->SetEdgeStyle(Edge ? tesFirstFlush : tesFirst);
    else if (I == N - 1) Tab->SetEdgeStyle(Edge ? tesLastFlush : tesLast);
    else Tab->SetEdgeStyle(tesMiddle);
  }
}

// Changes only ScrollOffset, judging by the flags of the last layout; the tabs move when the
// caller runs Relayout.
void TThemedTabControl::ScrollTabIntoView(TThemedPage* Page) {
  if (!Page || !Page->TabButton || !Page->TabVisible) return;
  TThemedTabButton* Tab = Page->TabButton;
  if (!Page->TabHidden && Tab->ClipFlags == 0) return;
  const std::vector<TThemedPage*> Visible = VisibleTabPages();
  int32_t X = 0;
  for (TThemedPage* P : Visible) {
    // X ends as the tab's left edge in the unscrolled row.
    if (P == Page) break;
    X += P->TabButton->TabWidth();
  }
  const TRect R = GetStripRect(true);
  const int32_t A = R.Right - R.Left;
  const int32_t W = Tab->TabWidth();
  if (X >= ScrollOffset) {
    const int32_t End = ScrollOffset + A;
    // Nothing to do when the tab's end is already in view, or when the strip has no room at all.
    if (End >= X + W || End <= 0) return;
    // Brings the tab's end to the strip's end: X = 300, W = 80 and A = 260 give 120. Unless it is
    // the last tab, 12 more let the start of the next one show.
    ScrollOffset = X + W - A + (Page == Visible.back() ? 0 : 12);
  } else {
    // The same to the left: a tab at 100 gives 88, which leaves the last 12 pixels of the tab
    // before it in view.
    ScrollOffset = Page == Visible.front() ? 0 : X - 12;
  }
}

void TThemedTabControl::DoAutoSize() {
  if (!AutoSizeFlags || Disposing) return;
  TRect Content{0, 0, 0, 0};
  // All pages count, not just the active one, so switching pages does not change the size.
  for (TThemedPage* P : Pages) Content = RectUnion(Content, P->ContentBounds);
  if (PageArea) Content = RectUnion(Content, PageArea->ContentBounds);
  const TRect PR = GetPageRect();
  int32_t W = Width, H = Height;
  // What surrounds the page area is kept and the content put in its place: width 300 with a page
  // 290 wide and content up to 200 gives 210. The control can shrink this way, but not below 50.
  if (AutoSizeFlags & tasWidth) W = std::max(50, Width + std::max(Content.Right, 0) - (PR.Right - PR.Left));
  if (AutoSizeFlags & tasHeight) H = std::max(50, Height + std::max(Content.Bottom, 0) - (PR.Bottom - PR.Top));
  if (W != Width || H != Height) SetSize(W, H);
}

void TThemedTabControl::KeyInputUnhandled(TKeyboardData* Key) {
  TFrameTabControl::KeyInputUnhandled(Key);
  if (Key->Handled || Key->Action != 2 || Key->Key != 9) return;
  if (Key->Shift != ssCtrl && Key->Shift != (ssCtrl | ssShift)) return;
  const bool Backward = Key->Shift != ssCtrl;
  const int32_t N = GetPageCount();
  if (N == 0) return;
  const auto Where = std::find(Pages.begin(), Pages.end(), ActivePage);
  // Without an active page the start is chosen so that the first step lands on an end: -1 leads
  // forward to page 0, and 0 leads backward to the last page.
  const int32_t Cur = Where == Pages.end() ? (Backward ? 0 : -1) : static_cast<int32_t>(Where - Pages.begin());
  for (int32_t Step = 1; Step <= N; ++Step) {
    // The remainder of a negative number is negative, hence the added N: from page 0 of 3, one
    // step back is -1, which becomes 2. Step N comes back to the current page, so the loop ends
    // even if no other tab is visible.
    const int32_t I = ((Cur + (Backward ? -Step : Step)) % N + N) % N;
    if (Pages[static_cast<size_t>(I)]->TabVisible) {
      SetActivePage(Pages[static_cast<size_t>(I)]);
      break;
    }
  }
  // The key counts as used even when no page could be chosen; only a control without pages lets it
  // pass.
  Key->Handled = 1;
}

void TThemedTabControl::Resized() {
  // Tabs and pages are put in place before the base class is told of the new size.
  Relayout();
  DropImages();
  const TRect PR = GetPageRect();
  if (PageArea) PageArea->SetBounds(PR);
  if (ActivePage) ActivePage->SetBounds(PR);
  TFrameTabControl::Resized();
  if (Frame) Frame->SetClipRect({0, 0, Width, Height}, true);
}

void TThemedTabControl::GetPaintExtent(TRect& Extent) {
  TFrameTabControl::GetPaintExtent(Extent);
  // The theme may place the strip partly outside the control's bounds.
  Extent = RectUnion(Extent, GetStripRect(false));
}

void TThemedTabControl::Paint(TDrawSurface* Surface) {
  if (!Theme) return;
  const TRect Strip = GetStripRect(false);
  if (!BackgroundImage)
    BackgroundImage = Theme->RenderBackground(Theme->StateName(0, TabPosition), Strip.Bottom - Strip.Top,
                                              {Width, Height}, BackgroundOffset);
  if (BackgroundImage)
    Surface->DrawImage(BackgroundImage.Get(), {0, 0, Width, Height}, BackgroundOffset.X, BackgroundOffset.Y);
  const bool ArrowsShown = Arrows[0] && Arrows[0]->IsVisible();
  const TRect Shown = GetStripRect(ArrowsShown);
  // Tabs are cut at the sides only, so that they do not run into the arrows; vertically an image
  // may reach out of the strip.
  const TRect Clip{Shown.Left, 0, Shown.Right, Height};
  auto PaintTab = [&](TThemedPage* P) {
    TThemedTabButton* Tab = P->TabButton;
    if (!Tab || !P->TabVisible || P->TabHidden) return;
    // Has to come before ImageOffset is read below, since rendering sets it.
    TImage* I = Tab->EnsureImage();
    if (!I) return;
    const TPoint Pos = Tab->GetPosition();
    Surface->DrawImage(I, Clip, Pos.X + Tab->ImageOffset.X, Pos.Y + Tab->ImageOffset.Y);
  };
  for (TThemedPage* P : Pages)
    if (P != ActivePage) PaintTab(P);
  // Painted last, so that the active tab lies over its neighbours where images overlap.
  if (ActivePage) PaintTab(ActivePage);
}

TFrameTabControl* CreateThemedTabControl(TDrawFrame* Frame) { return new TThemedTabControl(Frame); }
