/*
 * Turns mouse records into the hot and pressed flags, a click or a drag, and draws the style state
 * those flags select. MouseInput works out the new flags and passes them to SetMouseFlags, which
 * has UpdateState look up the state and mark the view for remaking at the next Paint. HitView,
 * made on resize, limits the mouse to opaque pixels; without a style there is none and the thumb
 * is not hit.
 */
#include "controls/StyledThumb.h"

TStyledThumb::TStyledThumb(TDrawFrame* Frame, TCustomStyle* AStyle) : TFrameControl(Frame), Style(AStyle) {}

void TStyledThumb::Dispose() {
  TFrameControl::Dispose();
  Overlay = nullptr;
  HitView = nullptr;
  View = nullptr;
  CurrentState = nullptr;
}

std::u16string_view TStyledThumb::StateName() {
  if (!IsEnabled()) return u"disabled";
  const bool Hot = MouseFlags & tmfHot;
  if (MouseFlags & tmfPressed) return Hot ? u"down" : u"press";
  return Hot ? u"hot" : u"def";
}

void TStyledThumb::UpdateState() {
  TStyleState* State = Style ? Style->GetState(StateName()) : nullptr;
  if (State == CurrentState) return;
  CurrentState = State;
  ViewDirty = 1;
  Invalidate();
}

void TStyledThumb::SetOverlay(TImage* Image) {
  if (Image == Overlay.Get()) return;
  Overlay = ShareRef(Image);
  Invalidate();
}

void TStyledThumb::SetMouseFlags(uint32_t Flags) {
  if (Flags == MouseFlags) return;
  MouseFlags = Flags;
  UpdateState();
}

void TStyledThumb::MouseInput(TMouseData* Mouse) {
  Mouse->Cursor = IsEnabled() ? Cursor : 0;
  const bool Hot = HitView && HitView->HitTest(Mouse->Pos.X, Mouse->Pos.Y);
  uint32_t Flags = Hot ? (MouseFlags | tmfHot) : (MouseFlags & ~tmfHot);
  bool Clicks = false;
  if (Flags & (tmfHot | tmfPressed)) {
    const bool Press = Mouse->Kind == mkDown || Mouse->Kind == mkDouble;
    if (Press && Mouse->Button == mbLeft && !Mouse->Captured) {
      Flags |= tmfPressed;
      // The mouse in the parent's coordinates minus the position: the local point.
      DragOffset = Mouse->Pos;
      Clicks = ClickMode == tcmOnPress;
    } else if ((Mouse->Kind == mkMove || Mouse->Kind == mkUp) && (Flags & tmfPressed)) {
      const bool Released = Mouse->Kind == mkUp && Mouse->Button == mbLeft;
      // A press also ends when the capture is lost or a move arrives with the left button up, as
      // the release itself may have gone elsewhere.
      if (!Mouse->Captured || Released || !(Mouse->Shift & msLeftHeld)) {
        Flags &= ~tmfPressed;
        Clicks = ClickMode == tcmOnRelease && Hot;
      } else if (IsEnabled() && OnDrag) {
        const TPoint P = GetPosition();
        // Keeps the grabbed pixel under the mouse: a thumb at 50, grabbed at 10, with the mouse
        // now at local 15 moves to 55. OnDrag may change both values before they are used.
        int32_t X = P.X + Mouse->Pos.X - DragOffset.X;
        int32_t Y = P.Y + Mouse->Pos.Y - DragOffset.Y;
        OnDrag(X, Y);
        SetPosition(X, Y);
      }
    }
  }
  SetMouseFlags(Flags);
  if (Clicks) Click();
  TFrameControl::MouseInput(Mouse);
}

void TStyledThumb::MouseLeave() {
  // Drops the pressed flag too, so a press ends here without a click.
  SetMouseFlags(0);
  TFrameControl::MouseLeave();
}

void TStyledThumb::Resized() {
  ViewDirty = 1;
  HitView = Style && Width > 0 && Height > 0 ? Style->GetView(u"hittest", Width, Height) : nullptr;
  // The constructor chooses no state, so the first resize does.
  if (!CurrentState) UpdateState();
  TFrameControl::Resized();
}

void TStyledThumb::EnabledChanged() {
  TFrameControl::EnabledChanged();
  UpdateState();
}

bool TStyledThumb::ContainsPoint(int32_t X, int32_t Y) { return HitView && HitView->HitTest(X, Y); }

void TStyledThumb::Paint(TDrawSurface* Surface) {
  if (ViewDirty) {
    ViewDirty = 0;
    View = CurrentState && Width > 0 && Height > 0 ? CurrentState->GetStage(Width, Height) : nullptr;
  }
  if (View) View->Draw(Surface, View->Bounds, 0, 0);
  if (TImage* O = Overlay.Get()) {
    const TRect R{0, 0, Width, Height};
    const TPoint S = O->Params().Size;
    Surface->DrawImage(O, R, (Width - S.X) / 2, (Height - S.Y) / 2);
  }
}

TStyledThumb* CreateStyledThumb(TFrameControl* Parent, TCustomStyle* Style) {
  TDrawFrame* F = Parent ? Parent->CreateChildFrame() : nullptr;
  // Null without a parent or a child frame, so the caller must test the result.
  return F ? new TStyledThumb(F, Style) : nullptr;
}
