#pragma once
// TDevDrawSurface: a draw surface over a device drawer. Drawing is clipped to the clip
// rectangle and to the drawer's dirty rectangle, so it draws only inside Render, the paint
// pass: Render marks the area dirty, calls the paint callback (the draw form's Paint),
// collects the dirty rectangle and refreshes it on screen. The surface owns its drawer.
#include <cstdint>

#include "appframe/DevDrawer.h"
#include "appframe/DrawSurface.h"
#include "foundation/Method.h"
#include "imaging/FontParams.h"

class TDevDrawSurface;
// Draws the content of a surface during Render.
using TSurfacePaintMethod = TMethod<void(TDevDrawSurface* Surface)>;

class TDevDrawSurface : public TDrawSurfaceEx {
 public:
  // Takes over the caller's reference to Drawer (nil: none). With text services, the default
  // font comes from them, transparent, its colours exchanged when the text colour is as dark
  // (or as light) as the default form colour.
  explicit TDevDrawSurface(TDevDrawer* Drawer);
  // Releases the transform's attached object and the drawer.
  void Dispose() override;

  bool IsRectVisible(const TRect& Rect) override;
  void FillRect(const TRect& Rect, uint32_t Color) override;
  // "Wrong TextElement type: <class>" for an element that is no image text element.
  void DrawTextElement(TTextElement* Element, TPoint Position, const TRect& Clip) override;
  void DrawImage(TImage* Image, const TRect& Clip, int32_t X, int32_t Y) override;
  void DrawImageRect(TImage* Image, const TRect& Clip, TDrawTransform& Transform) override;

  // Presents Rect (surface coordinates) through the drawer; false when nothing was presented.
  virtual bool Refresh(const TRect& Rect);
  virtual void SetTarget(TWindowHandle Window, const TRect& Rect);
  // The text services' metrics of Font; all 0 without them.
  virtual void GetFontMetrics(const TFontParams& Font, TSurfaceFontMetrics& Metrics);
  // Nil without text services.
  virtual TRef<TImageTextElement> CreateTextElement(const TTextElementParams& Params);
  // One paint pass over Rect (an empty one still paints what was invalidated before);
  // answers what Refresh answered.
  virtual bool Render(const TRect& Rect);

  // The clip intersected with the dirty rectangle; false (Rect the sentinel) when empty.
  bool GetClipBounds(TRect& Rect);
  // Marks Rect, limited to the drawer's area, for repainting in this pass.
  void InvalidateRect(const TRect& Rect);

  TDevDrawer* Drawer() const { return FDrawer; }
  // Takes the drawer away (the caller gets the surface's reference).
  TDevDrawer* DetachDrawer();
  TDrawTransform& Transform() { return FTransform; }
  const TFontParams& DefaultFont() const { return FDefaultFont; }
  TPoint Offset{0, 0};
  TRect Clip{0, 0, 0, 0};
  TSurfacePaintMethod PaintCallback;

 protected:
  // The visible area intersected with Rect moved by the offset; false when empty.
  bool DrawingArea(const TRect& Rect, TRect& Area);

 private:
  TDevDrawer* FDrawer = nullptr;
  TDrawTransform FTransform;
  TFontParams FDefaultFont;
};
