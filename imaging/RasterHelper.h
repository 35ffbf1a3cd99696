#pragma once
// TRasterHelper: what callers paint vector paths with. It holds the target bitmap between
// BeginPaint and EndPaint, the paint colour or gradient, the point transform and the clip
// rectangle; it fills paths (even-odd or non-zero) or strokes them, flattening curves into
// lines, and paints the coverage the rasterizer reports anti-aliased into the target in the
// target's own channel order, premultiplied on a premultiplied target.
#include <cstdint>
#include <vector>

#include "foundation/FloatTypes.h"
#include "foundation/Rect.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "imaging/DirectBitmap.h"
#include "imaging/LinearGradient.h"
#include "imaging/Path.h"
#include "imaging/Rasterizer.h"

class TRasterHelper;

// Maps a path item to target pixels. Data is the helper's TransformData.
using TTransformPointProc = TFloatPoint (*)(void* Data, TRasterHelper& Helper, const TPathItem& Item);
// The item's X and Y unchanged.
TFloatPoint IdentityTransform(void* Data, TRasterHelper& Helper, const TPathItem& Item);

class TRasterHelper : public TRefObject {
 public:
  // Stroke modes.
  static constexpr int32_t Fill = 0;
  static constexpr int32_t StrokeClosed = 1;  // each side of the stroke is a figure of its own
  static constexpr int32_t StrokeOpen = 2;    // one figure round both sides, flat ends

  TRasterHelper();
  void Dispose() override;

  // Set by callers between calls.
  uint32_t Color = 0xFFFFFFFF;                 // ARGB, not premultiplied
  TLinearGradient* Gradient = nullptr;         // replaces Color when set; not owned
  TTransformPointProc OnTransformPoint = IdentityTransform;
  void* TransformData = nullptr;
  TRect ClipRect{0, 0, INT32_MAX, INT32_MAX};  // painting stays inside it

  // BeginPaintColor with Color at alpha 0.
  void BeginPaint(int32_t W, int32_t H);
  // Paints on a new W x H "A8R8G8B8" bitmap filled with Fill.
  void BeginPaintColor(int32_t W, int32_t H, uint32_t Fill);
  // Paints on Bitmap, in "A8R8G8B8", "A8B8G8R8" or "A8r8g8b8".
  void BeginPaintOn(TDirectBitmap* Bitmap);
  // The bitmap painted on; the helper lets go of it.
  TRef<TDirectBitmap> EndPaint();

  // Fills Path (or strokes it while a stroke is under way). True when the path was read to
  // its end, also when nothing was painted; false, with nothing painted, when a figure does
  // not start with a move, a curve lacks its points, a point is not a number or Count
  // exceeds the items. Points beyond 2^26 pixels are pulled in to it. An unknown item kind is
  // an assertion failure, as is drawing outside BeginPaint..EndPaint.
  bool DrawPath(const TPath& Path, bool EvenOdd);
  // Strokes Path with a pen of Width target pixels: bevel joins, flat ends; Closed makes each
  // side a closed figure (for figures whose last point repeats the first).
  bool StrokePath(const TPath& Path, float Width, bool Closed);
  void ResetTransform();

  TDirectBitmap* Bitmap() const { return FBitmap.Get(); }
  int32_t StrokeMode() const { return FStrokeMode; }
  float PenWidth() const { return FPenWidth; }

 private:
  // How painted colours are written into the target.
  enum class TTarget { Straight, StraightSwapped, Premultiplied };

  static void PaintSpan(void* Data, TOutline& Outline, int32_t Row, int32_t First, int32_t Last,
                        std::span<const int16_t> Coverage);
  void CheckIdle();
  bool PathPoint(const TPathItem& Item, TFloatPoint& P);
  void MoveTo(TFloatPoint P);
  void LineTo(TFloatPoint P);
  void StrokeMoveTo(TFloatPoint P);
  void StrokeFlush();

  TRef<TRasterizer> FRasterizer;
  TRef<TOutline> FOutline;
  TRef<TDirectBitmap> FBitmap;
  TTarget FTarget = TTarget::Straight;
  int32_t FStrokeMode = Fill;
  std::vector<TFloatPoint> FStrokePoints;
  float FPenWidth = 0;
};
