/*
 * Turns presses on the arrows and the track into steps of Position, and thumb drags into new
 * positions. MouseInput names the wanted part, SetWantedPart steps at once and asks for an update,
 * and DoUpdate goes on stepping and asking until RepeatRequests falls to 0. PositionChanged
 * derives the thumb's bounds from Position, DragThumb does the reverse, and ThumbLock keeps the
 * two from answering each other. The thumb's rectangle in turn decides where the track parts lie,
 * for hit tests, painting and the end of a repeat.
 */
#include "controls/StyledScrollBar.h"

#include <algorithm>

#include "controls/StyledThumb.h"
#include "foundation/FloatTypes.h"
#include "foundation/Tick.h"

namespace {
namespace styled_scroll_bar_impl {

// The first repeat counts from this long after the press; repeats come more than
// SsbRepeatGap apart.
constexpr int32_t SsbRepeatDelay = 400;
// With the strict comparison in DoUpdate, a press at 1000 sets NextRepeat to 1400, so the first
// repeat comes at 1451 at the earliest and the next at 1502.
constexpr int32_t SsbRepeatGap = 50;

// The 64-bit tick count: a signed 32-bit one would overflow in Now + SsbRepeatDelay after 24.8
// days.
int64_t ScrollBarNow() { return TickCount64(); }

// Holds a counter raised for a scope.
class TScrollBarLock {
 public:
  explicit TScrollBarLock(int32_t& C) : FC(C) { ++FC; }
  ~TScrollBarLock() { --FC; }
  TScrollBarLock(const TScrollBarLock&) = delete;
  TScrollBarLock& operator=(const TScrollBarLock&) = delete;

 private:
  int32_t& FC;
};

}  // namespace styled_scroll_bar_impl
}  // namespace

using namespace styled_scroll_bar_impl;

TStyledScrollBar::TStyledScrollBar(TDrawFrame* Frame, uint8_t AKind) : TFrameScrollBar(Frame, AKind) {
  try {
    Style = GetControlStyle<TScrollStyle>(this, "scroll");
    {
      // The thumb takes no wheel events either.
      --FrameControlWheelCounter;
      struct TRestore {
        ~TRestore() { ++FrameControlWheelCounter; }
      } Restore;
      Thumb = CreateStyledThumb(this, Style);
    }
    if (Thumb) Thumb->OnDrag = MakeMethod<&TStyledScrollBar::DragThumb>(this);
    SetSize(Width, Height);
  } catch (...) {
    AbandonCreation();
    throw;
  }
}

void TStyledScrollBar::Dispose() {
  TFrameScrollBar::Dispose();
  Thumb = nullptr;
  FirstArrowView = nullptr;
  SecondArrowView = nullptr;
}

int32_t TStyledScrollBar::ArrowSize() const { return Style ? Style->ArrowSize : 16; }

TRect TStyledScrollBar::GetPartRect(int32_t Part) {
  const int32_t A = ArrowSize();
  const int32_t H = A / 2;
  const bool V = IsVertical();
  const int32_t L = V ? Height : Width;
  int32_t T = 0, TL = 0;
  if (Thumb) {
    const TPoint P = Thumb->GetPosition();
    T = V ? P.Y : P.X;
    TL = V ? Thumb->Height : Thumb->Width;
  }
  int32_t From, To;
  switch (Part) {
    case sbpFirstArrow: From = 0, To = A; break;
    case sbpSecondArrow: From = L - A, To = L; break;
    // The track parts reach half an arrow under the arrows and under the thumb's ends, so
    // transparent corner pixels of the thumb still belong to the track. With L = 200, A = 16 and a
    // thumb 40 long at 50, this part runs from 8 to 58 and the next from 82 to 192. A thumb at
    // least A long keeps the two from overlapping.
    case sbpTrackBefore: From = A - H, To = T + H; break;
    case sbpTrackAfter: From = T + TL - H, To = L - A + H; break;
    case sbpThumb: return Thumb ? Thumb->GetBoundsRect() : TRect{0, 0, 0, 0};
    default: return {0, 0, 0, 0};
  }
  return V ? TRect{0, From, A, To} : TRect{From, 0, To, A};
}

int32_t TStyledScrollBar::PartAt(int32_t X, int32_t Y) {
  if (!TFrameScrollBar::ContainsPoint(X, Y)) return sbpNone;
  if (Thumb) {
    const TPoint P = Thumb->GetPosition();
    // ContainsPoint wants thumb coordinates. An opaque thumb pixel is not the bar's; a transparent
    // one falls through to the track.
    if (Thumb->ContainsPoint(X - P.X, Y - P.Y)) return sbpNone;
  }
  // The arrows are tried before the tracks, so they win where a track part reaches under them.
  for (int32_t Part = sbpFirstArrow; Part <= sbpTrackAfter; ++Part)
    if (PointInRect(GetPartRect(Part), {X, Y})) return Part;
  return sbpNone;
}

void TStyledScrollBar::PositionChanged() {
  if (ThumbLock || !Thumb) return;
  TScrollBarLock Lock(ThumbLock);
  const int32_t A = ArrowSize();
  const bool V = IsVertical();
  const int32_t L = V ? Height : Width;
  const int32_t C = V ? Width : Height;
  // At L = 200, A = 16 and PageSize 0.25 the thumb is 168 * 0.25 = 42 long; Position 0.5 puts it
  // at 16 + 126 * 0.5 = 79, and Position 1 at 142, ending where the second arrow starts. The
  // length does not fall below A, however small the page.
  const int32_t TL = std::max(RoundToInt32(double(L - 2 * A) * PageSize), A);
  const int32_t T = A + RoundToInt32(double(L - TL - 2 * A) * Position);
  Thumb->SetBounds(V ? TRect{0, T, C, T + TL} : TRect{T, 0, T + TL, C});
}

void TStyledScrollBar::DragThumb(int32_t& X, int32_t& Y) {
  const int32_t A = ArrowSize();
  const bool V = IsVertical();
  const int32_t L = V ? Height : Width;
  const int32_t TL = Thumb ? (V ? Thumb->Height : Thumb->Width) : 0;
  int32_t& Along = V ? Y : X;
  int32_t& Across = V ? X : Y;
  // The outer max wins when the bar is too short for the thumb, so Along is then A and, with no
  // Span left, the position is 0. Otherwise this inverts PositionChanged: L = 200, TL = 42 and
  // Along = 79 give 63 / 126 = 0.5.
  Along = std::max(std::min(Along, L - TL - A), A);
  Across = 0;
  const int32_t Span = L - TL - 2 * A;
  const float P = Span > 0 ? static_cast<float>(Along - A) / static_cast<float>(Span) : 0.0f;
  if (ThumbLock) return;
  // The owner hears the new position while the thumb stays on the dragged pixel.
  TScrollBarLock Lock(ThumbLock);
  SetParams(P, PageSize, true);
}

void TStyledScrollBar::ConstrainSize(int32_t& W, int32_t& H) {
  TFrameScrollBar::ConstrainSize(W, H);
  if (IsVertical()) W = ArrowSize();
  else H = ArrowSize();
}

void TStyledScrollBar::Resized() {
  PositionChanged();
  TFrameScrollBar::Resized();
}

void TStyledScrollBar::EnabledChanged() {
  // A disabled bar hears no release: a repeat in progress ends here, not never.
  if (!IsEnabled()) {
    SetWantedPart(sbpNone);
    Hot = 0;
  }
  Invalidate();
  TFrameScrollBar::EnabledChanged();
}

void TStyledScrollBar::ChildRemoved(TFrameControl* Child) {
  if (Child && Child == Thumb) Thumb = nullptr;
  TFrameScrollBar::ChildRemoved(Child);
}

bool TStyledScrollBar::ContainsPoint(int32_t X, int32_t Y) { return PartAt(X, Y) != sbpNone; }

int32_t TStyledScrollBar::HitTest(TMouseData* Mouse) {
  if (Mouse->Kind == mkWheel && !AcceptsWheel) return 0;
  return PartAt(Mouse->Pos.X, Mouse->Pos.Y);
}

void TStyledScrollBar::MouseInput(TMouseData* Mouse) {
  TFrameScrollBar::MouseInput(Mouse);
  if (!IsEnabled()) return;
  const int32_t Part = PartAt(Mouse->Pos.X, Mouse->Pos.Y);
  if (Mouse->Kind == mkMove) {
    const uint8_t NowHot = Part == sbpFirstArrow || Part == sbpSecondArrow ? 1 : 0;
    if (NowHot != Hot) {
      Hot = NowHot;
      Invalidate();
    }
    if (!Mouse->Captured || Mouse->CapturedButton != mbLeft) return;
    PressPoint = Mouse->Pos;
    // Off the pressed part the repeat pauses; back on it, it resumes.
    SetWantedPart(Part == Mouse->CapturedHitCode ? Part : sbpNone);
  } else if ((Mouse->Kind == mkDown || Mouse->Kind == mkDouble) && Mouse->Button == mbLeft) {
    if (Mouse->Captured) return;
    // PressPoint is set before SetWantedPart because the step taken there tests it.
    PressPoint = Mouse->Pos;
    NextRepeat = ScrollBarNow() + SsbRepeatDelay;
    SetWantedPart(Part);
  } else if (Mouse->Kind == mkUp && Mouse->Button == mbLeft) {
    SetWantedPart(sbpNone);
  }
}

void TStyledScrollBar::MouseLeave() {
  TFrameScrollBar::MouseLeave();
  if (!Hot) return;
  Hot = 0;
  Invalidate();
}

void TStyledScrollBar::SetWantedPart(int32_t Part) {
  if (Part == PressedPart) return;
  if (PressedPart > sbpNone) {
    if (RepeatRequests > 0) --RepeatRequests;
    Invalidate();
  }
  PressedPart = Part;
  if (Part > sbpNone) {
    // DoUpdate asks for the next update itself while the count is above 0, so a request made from
    // inside it would be a second one.
    if (RepeatRequests++ == 0 && !InUpdate) RequestUpdate();
    Invalidate();
  }
  Step();
}

void TStyledScrollBar::Step() {
  switch (PressedPart) {
    case sbpFirstArrow: SetParams(Position - SmallStep, PageSize, true); break;
    case sbpSecondArrow: SetParams(Position + SmallStep, PageSize, true); break;
    case sbpTrackBefore: SetParams(Position - BigStep, PageSize, true), Invalidate(); break;
    case sbpTrackAfter: SetParams(Position + BigStep, PageSize, true), Invalidate(); break;
    default: return;
  }
  // SetParams tells the owner, who may disable the bar; EnabledChanged has then already cleared
  // the part and given up its request.
  if (PressedPart == sbpNone) return;
  // A track repeat stops once the thumb has come under the press point.
  bool OnThumb = false;
  if (Thumb) {
    const TPoint P = Thumb->GetPosition();
    OnThumb = Thumb->ContainsPoint(PressPoint.X - P.X, PressPoint.Y - P.Y);
  }
  // The rectangle is taken anew, since the step may have moved the thumb and with it the track
  // parts.
  if (OnThumb || !PointInRect(GetPartRect(PressedPart), PressPoint)) EndRepeat();
}

void TStyledScrollBar::EndRepeat() {
  if (RepeatRequests > 0) --RepeatRequests;
  Invalidate();
  PressedPart = sbpNone;
}

void TStyledScrollBar::DoUpdate() {
  TFrameScrollBar::DoUpdate();
  if (RepeatRequests <= 0) return;
  {
    TScrollBarLock Lock(InUpdate);
    const int64_t Now = ScrollBarNow();
    if (PressedPart > sbpNone && Now - NextRepeat > SsbRepeatGap) {
      // From here on NextRepeat holds the time of the last step, so a late update yields one step
      // and no burst to catch up.
      NextRepeat = Now;
      Step();
    }
  }
  // Updates are asked for even while the repeat is not yet due, since the waiting is done by
  // testing the clock here; at a count of 0 the chain ends.
  if (RepeatRequests > 0) RequestUpdate();
}

void TStyledScrollBar::PaintArrow(TDrawSurface* Surface, int32_t Part, TRef<TStageView>& View) {
  const TRect R = GetPartRect(Part);
  const int32_t W = R.Right - R.Left, H = R.Bottom - R.Top;
  if (W <= 0 || H <= 0 || !Style) return;
  const bool Pressed = PressedPart == Part;
  const bool WasPressed = DrawnPressedPart == Part;
  const uint8_t Enabled = IsEnabled() ? 1 : 0;
  if (!View || View->Width != W || View->Height != H || Pressed != WasPressed || DrawnHot != Hot ||
      DrawnEnabled != Enabled)
    View = Style->GetView(u"disabled", W, H);
  if (View) View->Draw(Surface, R, R.Left, R.Top);
  const bool V = IsVertical();
  const int32_t Direction = Part == sbpFirstArrow ? (V ? sadUp : sadLeft) : (V ? sadDown : sadRight);
  // Hot stands for either arrow, so both glyphs change together.
  TImage* Glyph = Style->GetArrowGlyph(Direction, Enabled && Hot ? sacNormal : sacDimmed);
  TBitmap* GB = Glyph ? Glyph->GetBitmap() : nullptr;
  if (!GB) return;
  int32_t X = R.Left + (W - GB->Width()) / 2;
  int32_t Y = R.Top + (H - GB->Height()) / 2;
  if (Pressed) ++X, ++Y;
  // Nudged towards where it points.
  const int32_t Nudge = RoundToInt32(Style->Scale);
  switch (Direction) {
    case sadLeft: X -= Nudge; break;
    case sadUp: Y -= Nudge; break;
    case sadRight: X += Nudge; break;
    default: Y += Nudge; break;
  }
  Surface->DrawImage(Glyph, {0, 0, Width, Height}, X, Y);
}

void TStyledScrollBar::Paint(TDrawSurface* Surface) {
  if (TControlStyles* S = GetControlStyles()) {
    Surface->FillRect(GetPartRect(sbpTrackBefore), S->DefBack);
    Surface->FillRect(GetPartRect(sbpTrackAfter), S->DefBack);
  }
  PaintArrow(Surface, sbpFirstArrow, FirstArrowView);
  PaintArrow(Surface, sbpSecondArrow, SecondArrowView);
  // Recorded after both arrows are drawn: PaintArrow compares with the last paint, and an earlier
  // update would hide a change from the second arrow.
  DrawnPressedPart = PressedPart;
  DrawnHot = Hot;
  DrawnEnabled = IsEnabled() ? 1 : 0;
}

TFrameScrollBar* CreateStyledScrollBar(TDrawFrame* Frame, uint8_t Kind, std::u16string_view Name) {
  auto* B = new TStyledScrollBar(Frame, Kind);
  B->SetName(Name);
  return B;
}
