/*
 * Fills its rectangle with a colour or tiles it with an image; an image wins, and while one is set
 * SetColor does nothing. SetImage and SetColor store the new state and ask for a repaint, and
 * Paint and GetPaintExtent later read the same two fields. Children inherit their font through
 * GetFont, so a panel that turns opaque or changes its enabled state tells them with
 * NotifyStyleChanged.
 */
#include "controls/FramePanel.h"

#include "controls/StdControl.h"

TFramePanel* CreateFramePanel(TDrawFrame* Frame, std::u16string_view Name) {
  auto* P = new TFramePanel(Frame);
  P->SetName(Name);
  return P;
}

void TFramePanel::Dispose() {
  Image = nullptr;
  TFrameControl::Dispose();
}

void TFramePanel::SetImage(TImage* AImage, bool Adopt) {
  // Held before the old one goes: it may be the same image, held by the panel alone.
  TRef<TImage> New = Adopt ? TRef<TImage>(AImage) : ShareRef(AImage);
  const bool Had = Image != nullptr;
  if (Had) {
    // Asked for while the old image still counts in GetPaintExtent. One request is enough for a
    // swap, since both images cover the same rectangle.
    Invalidate();
    Image = nullptr;
  }
  Image = std::move(New);
  if (!Had) Invalidate();
}

void TFramePanel::SetColor(TFColorA AColor) {
  if (AColor == Color || Image) return;
  const bool WasOpaque = IsOpaque();
  // Going from alpha 255 to 0, the panel is invalidated here, before it loses its paint extent;
  // going from 0 to 255, below, once it has one.
  if (WasOpaque) Invalidate();
  Color = AColor;
  if (!WasOpaque && IsOpaque()) {
    for (int32_t I = 0; I < ChildCount; ++I) NotifyStyleChanged(Children[I]);
    Invalidate();
  }
}

void TFramePanel::SetClipChildren(bool Value) {
  if ((ClipChildren != 0) == Value) return;
  ClipChildren = Value ? 1 : 0;
  if (!Frame) return;
  if (Value) Frame->SetClipRect({0, 0, Width, Height}, true);
  else Frame->SetClipping(false);
}

void TFramePanel::GetFont(TFontParams& Font) {
  TFrameControl::GetFont(Font);
  DimDisabledTextFont(this, Font);
  if (IsOpaque() && Font.Transparent) Font.BkColor = MakeFColor(Color.R, Color.G, Color.B);
}

void TFramePanel::EnabledChanged() {
  for (int32_t I = 0; I < ChildCount; ++I) NotifyStyleChanged(Children[I]);
  TFrameControl::EnabledChanged();
}

void TFramePanel::Resized() {
  TFrameControl::Resized();
  // The frame holds a fixed rectangle, so it has to be given the new size.
  if (ClipChildren && Frame) Frame->SetClipRect({0, 0, Width, Height});
}

bool TFramePanel::ContainsPoint(int32_t X, int32_t Y) {
  return MouseMode != pmmTransparent && TFrameControl::ContainsPoint(X, Y);
}

void TFramePanel::MouseInput(TMouseData* Mouse) {
  if (MouseMode == pmmClick && Mouse->Kind == mkDown && Mouse->Button == mbLeft && !Mouse->Captured) Click();
  TFrameControl::MouseInput(Mouse);
}

void TFramePanel::Paint(TDrawSurface* Surface) {
  const TRect R{0, 0, Width, Height};
  if (Image) Surface->TileImage(R, Image.Get(), {0, 0});
  else if (IsOpaque()) Surface->FillRect(R, MakeARGB(Color.R, Color.G, Color.B, Color.A));
}

void TFramePanel::GetPaintExtent(TRect& Extent) {
  if (Image || IsOpaque()) Extent = RectUnion(Extent, {0, 0, Width, Height});
}
