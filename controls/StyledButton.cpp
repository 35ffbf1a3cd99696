/*
 * Turns input, focus and enabled changes into flags, and the flags into a named style state.
 * Handlers set their flags and then call UpdateState, which drops the cached view when the state
 * or size no longer fits; Paint fetches the next one. Size rules run through ConstrainSize, which
 * measures the caption against the style. Mouse hits depend on a separate view, HitView, renewed
 * on each resize, so the clickable shape does not follow the visible state.
 */
#include "controls/StyledButton.h"

#include <algorithm>

#include "controls/FrameCaption.h"
#include "controls/StdControlHooks.h"

namespace {
namespace styled_button_impl {

constexpr uint16_t SbKeySpace = 32;

}  // namespace styled_button_impl
}  // namespace

using namespace styled_button_impl;

TStyledButton::TStyledButton(TDrawFrame* Frame) : TFrameButton(Frame) {
  try {
    Style = TButtonStyle::Get(this);
    FocusEvents = GetFocusHelperFunc ? GetFocusHelperFunc(this) : nullptr;
    if (FocusEvents) FocusEvents->AddHandler(fcnChanged, this);
    // Asking for the present size applies the size rules now that the style is known.
    SetSize(Width, Height);
  } catch (...) {
    // The focus helper outlives the button, so its handler entry has to go before the half-built
    // button is abandoned.
    if (FocusEvents) FocusEvents->RemoveAllOf(this);
    AbandonCreation();
    throw;
  }
}

void TStyledButton::Dispose() {
  TFrameButton::Dispose();
  HitView = nullptr;
  View = nullptr;
  CurrentState = nullptr;
}

float TStyledButton::StateScale() {
  TControlStyles* S = GetControlStyles();
  return S ? static_cast<float>(S->ScaleX) : 1.0f;
}

std::u16string_view TStyledButton::StateName() {
  if (!IsEnabled()) return u"disabled";
  // The order of the tests is the priority. A mouse press dragged off the button has MousePressed
  // without Hot, so it falls through to "hot"; Space needs no pointer and stays "down".
  if (DownLook || KeyPressed || (MousePressed && Hot)) return u"down";
  if (Hot || MousePressed) return u"hot";
  if ((Focused && FocusEvents && FocusEvents->ShowFocus()) || HasDefaultLook()) return u"focused";
  return u"def";
}

void TStyledButton::UpdateState() {
  TStyleState* State = Style ? Style->Item->GetState(StateName(), StateScale()) : nullptr;
  // The same state still goes on when the view is nil or has another size, so the caption is
  // placed again after a resize.
  if (State == CurrentState && View && View->Width == Width && View->Height == Height) return;
  CurrentState = State;
  // The state is recorded even for an empty button, but there is nothing to lay out or repaint.
  if (!View && (Width <= 0 || Height <= 0)) return;
  View = nullptr;
  LayoutContent();
  Invalidate();
}

void TStyledButton::LayoutContent() {
  if (!Style) return;
  const TRect R = Style->GetContentRect(this, Width, Height);
  TFrameCaption* C = GetCaption();
  if (!C) return;
  C->SetBounds(R);
  // A negative caption baseline means none and becomes -1. Otherwise it moves into button
  // coordinates: 12 inside a rectangle with Top 4 gives 16.
  Baseline = C->Baseline < 0 ? -1 : C->Baseline + R.Top;
}

void TStyledButton::HandleEvent(TRefObject* Sender, int32_t Code, void* Data) {
  TFrameButton::HandleEvent(Sender, Code, Data);
  // The event arrives with the helper's owner as its sender, not the helper itself.
  if (Code == fcnChanged && FocusEvents && Sender == FocusEvents->Owner()) UpdateState();
}

int32_t TStyledButton::CaptionWidth() {
  TFrameCaption* C = GetCaption();
  return C ? C->GetPreferredWidth() : 0;
}

int32_t TStyledButton::CaptionHeight(int32_t ContentWidth) {
  TFrameCaption* C = GetCaption();
  return C ? C->GetPreferredHeight(ContentWidth) : 0;
}

int32_t TStyledButton::BoundByMode(int32_t V, int32_t D, uint8_t Mode) {
  // With both bits set the result is exactly D: for D 75, a V of 50 is raised to 75, and a V of 90
  // passes the first step and is cut to 75 by the second.
  if (Mode & bsmAtLeastDefault) V = std::max(V, D);
  if (Mode & bsmAtMostDefault) V = std::min(V, D);
  return V;
}

void TStyledButton::ConstrainSize(int32_t& W, int32_t& H) {
  TFrameButton::ConstrainSize(W, H);
  if (!Style) return;
  const TPoint D = Style->GetDefaultSize(this);
  // Width is settled before height, because the caption's height depends on the content width it
  // is given.
  if (WidthMode & bsmFollowCaption) W = Style->WidthFor(this, CaptionWidth());
  W = BoundByMode(W, D.X, WidthMode);
  if (HeightMode & bsmFollowCaption) {
    const TRect R = Style->GetContentRect(this, W, H);
    H = Style->HeightFor(this, CaptionHeight(R.Right - R.Left));
  }
  H = BoundByMode(H, D.Y, HeightMode);
}

int32_t TStyledButton::GetPreferredWidth() {
  if (!Style) return TFrameButton::GetPreferredWidth();
  // The caption is measured here even without bsmFollowCaption, unlike in ConstrainSize.
  return BoundByMode(Style->WidthFor(this, CaptionWidth()), Style->GetDefaultSize(this).X, WidthMode);
}

int32_t TStyledButton::GetPreferredHeight(int32_t W) {
  if (!Style) return TFrameButton::GetPreferredHeight(W);
  const int32_t D = Style->GetDefaultSize(this).Y;
  // Both bounds together force the default height, so measuring the caption would change nothing.
  if ((HeightMode & (bsmAtLeastDefault | bsmAtMostDefault)) == (bsmAtLeastDefault | bsmAtMostDefault)) return D;
  const TRect R = Style->GetContentRect(this, W, Height);
  return BoundByMode(Style->HeightFor(this, CaptionHeight(R.Right - R.Left)), D, HeightMode);
}

void TStyledButton::Resized() {
  TStyleState* Hit = Style ? Style->Item->GetState(u"hittest", StateScale()) : nullptr;
  TStyleState::UpdateView(Hit, HitView, Width, Height);
  UpdateState();
  TFrameButton::Resized();
}

void TStyledButton::EnabledChanged() {
  TFrameButton::EnabledChanged();
  // The caption takes the font of the new state (disabled text is dimmed).
  for (int32_t I = 0; I < ChildCount; ++I) NotifyStyleChanged(Children[I]);
  UpdateState();
}

void TStyledButton::UpdateStyle() {
  SetSize(Width, Height);
  UpdateState();
}

void TStyledButton::FocusChanged() {
  // Losing the focus cancels a press without a click; the release that comes later finds the flag
  // clear and does nothing.
  if (!Focused && (MousePressed || KeyPressed)) {
    MousePressed = 0;
    KeyPressed = 0;
  }
  TFrameButton::FocusChanged();
  UpdateState();
}

void TStyledButton::KeyInput(TKeyboardData* Key) {
  TFrameButton::KeyInput(Key);
  // The base class sees the key first, and a key it has marked as handled is left alone.
  if (!IsEnabled() || Key->Handled || Key->Key != SbKeySpace) return;
  if (Key->Action == 1) {
    Key->Handled = 1;
    // A repeated key-down while Space is held is consumed but does not press again.
    if (!KeyPressed) {
      KeyPressed = 1;
      UpdateState();
    }
  } else if (Key->Action == 0 && KeyPressed) {
    Key->Handled = 1;
    KeyPressed = 0;
    UpdateState();
    // The click comes last, once the flag and the look are settled, so nothing here touches the
    // button after its handlers have run.
    Click();
  }
}

void TStyledButton::MouseInput(TMouseData* Mouse) {
  TFrameButton::MouseInput(Mouse);
  if (!IsEnabled()) return;
  // Every record carries the pointer's place: a press where no move came first finds it too.
  const uint8_t NowHot = HitView && HitView->HitTest(Mouse->Pos.X, Mouse->Pos.Y) ? 1 : 0;
  if (NowHot != Hot) {
    Hot = NowHot;
    UpdateState();
  }
  if (Mouse->Kind == mkDown || Mouse->Kind == mkDouble) {
    if (Mouse->Captured || Mouse->Button != mbLeft || !Hot) return;
    MousePressed = 1;
    if (GetTabStop()) SetFocus();
    UpdateState();
  } else if (Mouse->Kind == mkUp) {
    if (Mouse->Button != mbLeft || !MousePressed) return;
    MousePressed = 0;
    UpdateState();
    // Hot was refreshed from this same record, so releasing outside the opaque area cancels the
    // click, and dragging back in before the release restores it.
    if (Hot) Click();
  }
}

void TStyledButton::MouseLeave() {
  TFrameButton::MouseLeave();
  if (!Hot) return;
  // MousePressed is kept, so a press can still end in a click if the pointer returns.
  Hot = 0;
  UpdateState();
}

void TStyledButton::GetFont(TFontParams& Font) {
  TFrameButton::GetFont(Font);
  DimDisabledTextFont(this, Font);
}

bool TStyledButton::ContainsPoint(int32_t X, int32_t Y) { return HitView && HitView->HitTest(X, Y); }

void TStyledButton::GetPaintExtent(TRect& Extent) {
  TFrameButton::GetPaintExtent(Extent);
  if (View) Extent = RectUnion(Extent, View->Bounds);
}

void TStyledButton::Paint(TDrawSurface* Surface) {
  // The view is made at paint time, so several state changes between two paints ask for one view,
  // that of the last state.
  if (!View && CurrentState && Width > 0 && Height > 0) View = CurrentState->GetStage(Width, Height);
  if (View) View->Draw(Surface, View->Bounds, 0, 0);
}

void TStyledButton::CaptionChanged() {
  TFrameButton::CaptionChanged();
  // The size is unchanged on purpose: setting it again lets the size rules act on the new caption.
  SetSize(Width, Height);
}

void TStyledButton::SetWidthMode(uint8_t Mode) {
  TFrameButton::SetWidthMode(Mode);
  SetSize(Width, Height);
}

void TStyledButton::SetHeightMode(uint8_t Mode) {
  TFrameButton::SetHeightMode(Mode);
  SetSize(Width, Height);
}

void TStyledButton::DefaultChanged() { UpdateState(); }
void TStyledButton::DownChanged() { UpdateState(); }

TFrameButton* CreateStyledButton(TDrawFrame* Frame, std::u16string_view Name) {
  auto* B = new TStyledButton(Frame);
  B->SetName(Name);
  return B;
}
