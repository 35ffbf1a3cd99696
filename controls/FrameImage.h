#pragma once
// TFrameImage: a bitmap placed inside the control, plainly or through a draw transform, drawn
// with half its alpha while disabled, hit where it is opaque enough (HitAlphaThreshold).
// GUI thread only.
#include <cstdint>

#include "appframe/DrawTransform.h"
#include "controls/FrameControls.h"
#include "foundation/FloatTypes.h"
#include "foundation/Ref.h"
#include "imaging/Colors.h"
#include "imaging/Image.h"

// Size modes of SetBitmap: size the control to the bitmap and reset the transform, reset the
// transform only, neither.
enum : int32_t { ismFitControl = 0, ismResetTransform = 1, ismKeep = 2 };

// A bitmap, optionally transformed, with a dimmed look and an alpha hit test.
class TFrameImage : public TFrameControl {
 public:
  explicit TFrameImage(TDrawFrame* Frame);
  // The transform's attachment, the dimmed copy and the bitmap released, then the control's
  // teardown.
  void Dispose() override;

  TRef<TImage> Bitmap;   // the bitmap shown; held
  uint8_t OwnsBitmap = 0;  // the caller handed its reference over with it
  TRef<TImage> DimmedBitmap;  // "A8R8G8B8" copy with every alpha halved; made while disabled
  TFloatPoint TargetPoint{0, 0};  // where SourcePoint appears in the control
  TFloatPoint SourcePoint{0, 0};  // the bitmap point that appears at TargetPoint
  uint8_t Shifted = 0;     // the bitmap is not drawn at (0, 0)
  uint8_t Invertible = 0;  // the axes of a transformed image could be inverted
  TDrawTransform Transform;
  TFColorA BackgroundColor{0, 0, 0, 0};  // filled behind the bitmap unless its alpha is 0
  int32_t HitAlphaThreshold = 256;  // <= 0 hit everywhere, >= 256 never; else by alpha
  int32_t DisabledMode = 0;         // 1: the plain bitmap also while disabled

  // A changed bitmap drops the dimmed copy (made again at once while disabled). Own: the
  // caller's reference is taken over, else one is added. SizeMode: ismFitControl,
  // ismResetTransform or ismKeep.
  void SetBitmap(TImage* ABitmap, bool Own, int32_t SizeMode);
  // No shift, identity axes, both points (0, 0).
  void ResetTransform();
  // Source of the bitmap appears at Target; the bitmap's steps map onto AxisX and AxisY. Axes
  // of no area (a zero determinant) leave the image not Invertible: it draws nothing.
  void SetTransform(TFloatPoint Target, TFloatPoint Source, TFloatPoint AxisX, TFloatPoint AxisY);
  void SetBackgroundColor(TFColorA Color);
  // The dimmed copy, made when missing; nil without a bitmap.
  TImage* GetDimmedBitmap();
  // The bitmap's alpha at control point (X, Y) (0 outside the bitmap, 255 for a format
  // without alpha), before the opacity.
  int32_t AlphaAt(int32_t X, int32_t Y);

  // ---- overrides ----
  void EnabledChanged() override;
  bool ContainsPoint(int32_t X, int32_t Y) override;
  void Paint(TDrawSurface* Surface) override;

 private:
  // The inverse of the transform's axes (valid while Invertible).
  TFloatPoint FInverseX{1, 0};
  TFloatPoint FInverseY{0, 1};
};

// An image control on Frame (a fresh frame: a control's CreateChildFrame), without a name.
TFrameImage* CreateFrameImage(TDrawFrame* Frame);
