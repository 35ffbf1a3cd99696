/*
 * Turns the drawing calls of a paint pass into calls on the device drawer. Render resets the
 * offset and clip, opens the pass on the drawer, marks the area dirty and runs the paint callback.
 * The drawing methods called from there move their rectangles by Offset, cut them to Clip and the
 * dirty rectangle, and skip the drawer when nothing is left. Closing the pass empties Clip and
 * fetches the dirty rectangle, which is then presented through Refresh.
 */
#include "appframe/DevDrawSurface.h"

#include "appframe/DrawRect.h"
#include "appframe/XqForm.h"
#include "foundation/Assert.h"

namespace {
namespace devdrawsurface_impl {

// Integer mean of the channels: (255, 128, 0) gives 383 / 3 = 127 and counts as dark, a mean of
// 128 as light.
bool SurfaceColorDark(uint8_t R, uint8_t G, uint8_t B) { return (R + G + B) / 3 < 128; }

// Moves a transform's offset by (Dx, Dy) and back again when the scope ends.
struct TOffsetScope {
  TDrawTransform& T;
  float Dx, Dy;
  TOffsetScope(TDrawTransform& Transform, float X, float Y) : T(Transform), Dx(X), Dy(Y) {
    DrawTransformOffset(T, Dx, Dy);
  }
  ~TOffsetScope() { DrawTransformOffset(T, -Dx, -Dy); }
};

}  // namespace devdrawsurface_impl
}  // namespace

TDevDrawSurface::TDevDrawSurface(TDevDrawer* Drawer) {
  using namespace devdrawsurface_impl;
  if (TFontUtils* Text = FontUtils()) {
    Text->GetDefaultFont(FDefaultFont);
    FDefaultFont.Transparent = true;
    uint32_t Form = 0;
    GetDefaultFormColor(Form);  // white when none is set
    const bool FormDark = SurfaceColorDark(Form & 0xFF, (Form >> 8) & 0xFF, (Form >> 16) & 0xFF);
    const TFColor& C = FDefaultFont.Color;
    // Black text (mean 0) and a form colour of 0x202020 (mean 32) are both dark, so the text takes
    // the former background colour. On a white form (mean 255) the colours stay.
    if (SurfaceColorDark(C.R, C.G, C.B) == FormDark) std::swap(FDefaultFont.Color, FDefaultFont.BkColor);
  }
  FDrawer = Drawer;
  DrawTransformInit(FTransform);
}

void TDevDrawSurface::Dispose() {
  DrawTransformDone(FTransform);
  FreeAndNil(FDrawer);
  TDrawSurfaceEx::Dispose();
}

TDevDrawer* TDevDrawSurface::DetachDrawer() {
  TDevDrawer* D = FDrawer;
  // Cleared so that Dispose does not release the reference the caller now holds. Without a drawer
  // the drawing methods do nothing.
  FDrawer = nullptr;
  return D;
}

bool TDevDrawSurface::GetClipBounds(TRect& Rect) {
  if (!FDrawer) {
    Rect = DrawEmptySentinel;
    return false;
  }
  return DrawIntersect(Rect, Clip, FDrawer->DirtyRect());
}

bool TDevDrawSurface::DrawingArea(const TRect& Rect, TRect& Area) {
  TRect Visible;
  if (!GetClipBounds(Visible)) {
    Area = Visible;
    return false;
  }
  // With Offset (10, 0), a Rect of (0, 0, 5, 5) becomes (10, 0, 15, 5) before it is cut to the
  // visible area.
  return DrawIntersect(Area, Visible, DrawMoved(Rect, Offset.X, Offset.Y));
}

bool TDevDrawSurface::IsRectVisible(const TRect& Rect) {
  TRect Area;
  return DrawingArea(Rect, Area);
}

void TDevDrawSurface::FillRect(const TRect& Rect, uint32_t Color) {
  TRect Area;
  if (DrawingArea(Rect, Area)) FDrawer->FillRect(Area, Color);
}

void TDevDrawSurface::DrawImage(TImage* Image, const TRect& Clip_, int32_t X, int32_t Y) {
  if (!Image) return;
  // Only the offset is replaced: axes and opacity set through Transform() still apply to the
  // image, and X and Y stay in FTransform afterwards.
  FTransform.OffsetX = static_cast<float>(X);
  FTransform.OffsetY = static_cast<float>(Y);
  DrawImageRect(Image, Clip_, FTransform);
}

void TDevDrawSurface::DrawImageRect(TImage* Image, const TRect& Clip_, TDrawTransform& Transform) {
  using namespace devdrawsurface_impl;
  if (!Image || !FDrawer) return;
  const TRect B = DrawTransformBounds(Transform, Image->Params().Size.X, Image->Params().Size.Y);
  TRect Area;
  // B and Clip_ are both still without Offset here. An image wholly inside Clip_ cannot be cut by
  // it, so the visible area alone serves; otherwise the area is narrowed to Clip_ as well. Either
  // way an empty area ends the call.
  if (DrawRectInside(B, Clip_) ? !GetClipBounds(Area) : !DrawingArea(Clip_, Area)) return;
  TOffsetScope Moved(Transform, static_cast<float>(Offset.X), static_cast<float>(Offset.Y));
  // B was measured before the transform was shifted, so it has to be moved separately to match
  // Area.
  if (DrawRectsMeet(Area, DrawMoved(B, Offset.X, Offset.Y))) FDrawer->DrawImage(Image, Area, Transform);
}

void TDevDrawSurface::DrawTextElement(TTextElement* Element, TPoint Position, const TRect& Clip_) {
  TRect Area;
  if (!Element || !GetClipBounds(Area)) return;
  auto* Text = dynamic_cast<TImageTextElement*>(Element);
  if (!Text) VYK_FAIL(u"Wrong TextElement type: " + Element->ClassName());
  TDrawTransform Copy = FTransform;
  Copy.Attached = nullptr;  // scaled copies of glyph runs are not kept
  // Releases whatever the drawer attached to the copy on every way out, the early return included.
  // The copy must start without FTransform's attached object, or this would free that one too.
  struct TDone {
    TDrawTransform& T;
    ~TDone() { DrawTransformDone(T); }
  } Done{Copy};
  const TPoint Origin{Offset.X + Position.X, Offset.Y + Position.Y};
  bool Narrowed = false;
  const int32_t Count = Text->GetRunCount();
  for (int32_t I = 0; I < Count; ++I) {
    TPoint RunOffset{0, 0};
    TImage* Run = Text->GetGlyphBitmap(I, RunOffset);
    if (!Run) continue;
    TRect RunRect{Position.X + RunOffset.X, Position.Y + RunOffset.Y, Position.X + RunOffset.X + Run->Params().Size.X,
                  Position.Y + RunOffset.Y + Run->Params().Size.Y};
    // The clip is applied once, at the first run that is not inside it; earlier runs lie within it
    // and need no cut. With a clip from 0 to 50, a run from 0 to 30 leaves Area alone and one from
    // 30 to 60 narrows it. The test must come before RunRect is moved by Offset, as Clip_ is not
    // moved either.
    if (!Narrowed && !DrawRectInside(RunRect, Clip_)) {
      Narrowed = true;
      if (!DrawIntersect(Area, Area, DrawMoved(Clip_, Offset.X, Offset.Y))) return;
    }
    RunRect = DrawMoved(RunRect, Offset.X, Offset.Y);
    Copy.OffsetX = static_cast<float>(Origin.X + RunOffset.X);
    Copy.OffsetY = static_cast<float>(Origin.Y + RunOffset.Y);
    if (DrawRectsMeet(Area, RunRect)) FDrawer->DrawImage(Run, Area, Copy);
  }
}

bool TDevDrawSurface::Refresh(const TRect& Rect) {
  if (DrawRectEmpty(Rect) || !FDrawer) return false;
  TRef<TRefreshParams> Params = MakeRef<TRefreshParams>();
  Params->Window = FDrawer->Target();
  Params->Rect = Rect;
  return FDrawer->Refresh(Params.Get());
}

void TDevDrawSurface::SetTarget(TWindowHandle Window, const TRect& Rect) {
  if (FDrawer) FDrawer->SetTarget(Window, Rect);
}

void TDevDrawSurface::GetFontMetrics(const TFontParams& Font, TSurfaceFontMetrics& Metrics) {
  Metrics = {};
  if (TFontUtils* Text = FontUtils()) Text->SurfaceFontMetrics(Font, Metrics);
}

TRef<TImageTextElement> TDevDrawSurface::CreateTextElement(const TTextElementParams& Params) {
  if (TFontUtils* Text = FontUtils()) return Text->CreateImageTextElement(Params);
  return nullptr;
}

void TDevDrawSurface::InvalidateRect(const TRect& Rect) {
  TRect R;
  if (FDrawer && DrawIntersect(R, Rect, {0, 0, FDrawer->Width(), FDrawer->Height()})) FDrawer->Invalidate(R);
}

bool TDevDrawSurface::Render(const TRect& Rect) {
  if (!FDrawer) return false;
  Offset = {0, 0};
  Clip = {0, 0, FDrawer->Width(), FDrawer->Height()};
  TRect Dirty{0, 0, 0, 0};
  {
    // The destructor closes the pass even when the callback throws. The inner block makes it run
    // before Refresh reads Dirty, and the drawer is checked again because the callback may have
    // detached it.
    struct TEnd {
      TDevDrawSurface* S;
      TRect& Dirty;
      ~TEnd() {
        if (S->FDrawer) S->FDrawer->EndPaint(Dirty);
        S->Clip = {0, 0, 0, 0};
      }
    } End{this, Dirty};
    FDrawer->BeginPaint(Rect);
    // Must precede the callback: drawing is cut to the dirty rectangle, so with nothing marked no
    // call would get through.
    if (!DrawRectEmpty(Rect)) InvalidateRect(Rect);
    if (PaintCallback) PaintCallback(this);
  }
  return Refresh(Dirty);
}
