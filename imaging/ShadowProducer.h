#pragma once
// TShadowProducer: turns an image into its shadow image: the image's alpha blurred by a
// TDropShadow (with its contour curve) and painted in one colour.
#include <cstdint>

#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "imaging/DropShadow.h"
#include "imaging/Image.h"

class TShadowProducer : public TRefObject {
 public:
  // Progress is called after each row of work and may stop it.
  explicit TShadowProducer(const TResampleProgress& Progress);
  void Dispose() override;

  // The drop shadow's contour curve (the caller picks a preset on it).
  TCurvesData& GetCurves() { return FShadow->Curves(); }
  TDropShadow& Shadow() { return *FShadow; }

  // The shadow colour, a 32-bit ARGB value (alpha in the top byte).
  uint32_t Color() const { return FColor; }
  void SetColor(uint32_t Color) { FColor = Color; }
  double Blur() const { return FBlur; }
  void SetBlur(double Blur) { FBlur = Blur; }

  // A new image under Image's file name: the shadow colour with alpha = colour alpha x m div
  // 255 for each value m of the blurred mask of Image's level 0 (g pixels larger all round,
  // see TDropShadow::Render). Nil when Progress stopped the painting.
  TRef<TImage> MakeShadow(TImage& Image);

 private:
  TResampleProgress FProgress;
  TRef<TDropShadow> FShadow;
  uint32_t FColor = 0xFF000000u;
  double FBlur = 2;
};
