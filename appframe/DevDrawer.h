#pragma once
// TDevDrawer: the pixel back end of a draw surface. It knows its target window and the area
// it covers there, collects the dirty rectangle of a paint pass, fills rectangles, draws
// images and presents finished areas on screen. Kind 0 draws in software
// (appframe/SysDevDrawer.h); the GL drawer of the 3D layer answers kind 1.
#include <cstdint>

#include "appframe/DrawTransform.h"
#include "appframe/wnd/WndAPI.h"
#include "foundation/Rect.h"
#include "foundation/RefObject.h"
#include "imaging/Image.h"

// Drawer kinds.
enum : uint8_t { dkSoftware = 0, dkGL = 1 };

// What a drawer is asked to present: a rectangle of a window.
class TRefreshParams : public TRefObject {
 public:
  TWindowHandle Window = 0;
  TRect Rect{};
};

class TDevDrawer : public TRefObject {
 public:
  virtual uint8_t GetKind() { return dkSoftware; }
  // The target window and the area of it the drawer covers.
  virtual void SetTarget(TWindowHandle Window, const TRect& Rect);
  // Unions Rect into the dirty rectangle.
  virtual void Invalidate(const TRect& Rect);
  virtual void BeginPaint(const TRect& Rect) { (void)Rect; }
  virtual void FillRect(const TRect& Rect, uint32_t Color) = 0;
  // Draws Image placed by Transform, within Clip (drawer coordinates).
  virtual void DrawImage(TImage* Image, const TRect& Clip, TDrawTransform& Transform) = 0;
  // Answers the dirty rectangle and resets it to (0, 0, 0, 0).
  virtual void EndPaint(TRect& Rect);
  // Presents the params' rectangle; false here.
  virtual bool Refresh(TRefreshParams* Params) {
    (void)Params;
    return false;
  }

  // (origin x, origin y, origin x + width, origin y + height).
  TRect GetBounds() const { return {FOriginX, FOriginY, FOriginX + FWidth, FOriginY + FHeight}; }
  TWindowHandle Target() const { return FTarget; }
  int32_t OriginX() const { return FOriginX; }
  int32_t OriginY() const { return FOriginY; }
  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  const TRect& DirtyRect() const { return FDirty; }

 protected:
  int32_t FOriginX = 0;
  int32_t FOriginY = 0;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  TWindowHandle FTarget = 0;
  TRect FDirty{0, 0, 0, 0};
};
