/*
 * Holds a target control at stored distances from the edges of an anchor control. Both rectangles
 * are brought into one absolute coordinate system, so the two need not share a parent. A change of
 * the target measures the distances again, while a change of the anchor applies the stored ones.
 * During that move the target pointer is parked in Resting, which keeps the two directions from
 * feeding each other.
 */
#include "controls/FrameAnchor.h"

TRect AbsoluteControlRect(const TFrameControl* C) {
  int32_t X = 0, Y = 0;
  for (const TFrameControl* P = C; P; P = P->Parent) {
    const TPoint Pos = P->GetPosition();
    X += Pos.X;
    Y += Pos.Y;
  }
  return {X, Y, X + C->Width, Y + C->Height};
}

void TFrameAnchor::ComputeMargins() {
  if (!Anchor || !Target) return;
  const TRect T = AbsoluteControlRect(Target);
  const TRect A = AbsoluteControlRect(Anchor);
  // All four distances count inward: a target {10, 10, 60, 40} in an anchor {0, 0, 200, 100} gives
  // {10, 10, 140, 60}.
  Margins = {T.Left - A.Left, T.Top - A.Top, A.Right - T.Right, A.Bottom - T.Bottom};
}

void TFrameAnchor::SetMargins(const TRect& R) {
  Margins = R;
  // The new margins are kept even when there is nothing to move.
  if (Sides == 0 || !Anchor || !Target) return;
  TRect T = AbsoluteControlRect(Target);
  const TRect A = AbsoluteControlRect(Anchor);
  const int32_t W = T.Right - T.Left;
  const int32_t H = T.Bottom - T.Top;
  // A side that is not held keeps the target's size: held on the left alone, it slides.
  if (Sides & fasLeft) {
    T.Left = A.Left + Margins.Left;
    T.Right = T.Left + W;
  }
  if (Sides & fasTop) {
    T.Top = A.Top + Margins.Top;
    T.Bottom = T.Top + H;
  }
  if (Sides & fasRight) {
    T.Right = A.Right - Margins.Right;
    // For an anchor from 0 to 200 with a right margin of 20, a target 50 wide held on the right
    // alone lands at 130 to 180; held on the left at 10 as well, it stretches to 10 to 180.
    if (!(Sides & fasLeft)) T.Left = T.Right - W;
  }
  if (Sides & fasBottom) {
    T.Bottom = A.Bottom - Margins.Bottom;
    if (!(Sides & fasTop)) T.Top = T.Bottom - H;
  }
  TFrameControl* Moving = Target;
  if (Moving->Parent) {
    const TRect P = AbsoluteControlRect(Moving->Parent);
    // SetBounds works in the parent's coordinates, so the absolute result is shifted back by the
    // parent's origin.
    T = {T.Left - P.Left, T.Top - P.Top, T.Right - P.Left, T.Bottom - P.Top};
  }
  // Forgotten while it moves; a target destroyed meanwhile stays forgotten (HandleEvent
  // clears Resting), and the anchor outlives a handler that lets it go meanwhile.
  RefAddRef(this);
  TRef<TFrameAnchor> Keep(this);
  Target = nullptr;
  Resting = Moving;
  try {
    Moving->SetBounds(T);
  } catch (...) {
    Target = Resting;
    Resting = nullptr;
    throw;
  }
  Target = Resting;
  Resting = nullptr;
}

void TFrameAnchor::HandleEvent(TRefObject* Sender, int32_t Code, void* Data) {
  TEventHandler::HandleEvent(Sender, Code, Data);
  if (!Sender) return;
  const bool FromTarget = Target && Sender == Target;
  const bool FromAnchor = Anchor && Sender == Anchor;
  if (Code == fcnDestroying) {
    if (FromTarget) Target = nullptr;
    if (Resting && Sender == Resting) Resting = nullptr;
    if (FromAnchor) Anchor = nullptr;
  } else if (Code == fcnResized || Code == fcnMoved) {
    if (FromTarget) ComputeMargins();
    else if (FromAnchor) SetMargins(Margins);
  }
}

TRef<TFrameAnchor> CreateFrameAnchor(TFrameControl* Anchor, TFrameControl* Target, uint8_t Sides) {
  auto A = MakeRef<TFrameAnchor>();
  A->Anchor = Anchor;
  A->Target = Target;
  A->Sides = Sides;
  static constexpr int32_t Codes[] = {fcnMoved, fcnResized, fcnDestroying};
  if (Anchor) Anchor->GetEvents()->AddHandlers(Codes, A.Get());
  // When one control plays both roles, a second subscription would deliver its events twice.
  if (Target && Target != Anchor) Target->GetEvents()->AddHandlers(Codes, A.Get());
  A->ComputeMargins();
  return A;
}
