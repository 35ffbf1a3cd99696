#pragma once
// Border extension for displaced drawing: a region of the content copied with the pixels at
// the border of the item's visible area stretched outward by a margin, so that lookups moved
// past the border read the border instead of transparent pixels.
#include "foundation/FloatTypes.h"
#include "foundation/Rect.h"
#include "scene/GPUFilter.h"
#include "scene/RenderTargetPool.h"

// The border-extension filter.
class TNormalMapEnlargeFilter : public TGPUFilter {
 public:
  explicit TNormalMapEnlargeFilter(T3DScreen* Screen) : TGPUFilter(Screen) {}
  void Apply(TCustomTexture* Source, const T3DViewInfo& View) override;
  void Resize(const TPoint& Size) override;
  // The margin is Amount x 0.5 pixels; OuterRect the region copied, InnerRect the area whose
  // borders are extended (source pixels).
  void SetParams(double Amount, const TFloatRect& OuterRect, const TFloatRect& InnerRect);
  void Dispose() override;

  TRef<TRenderTargetManager> Pool;
  TRect TargetRect{0, 0, 0, 0};
  double Amount = 0;
  TFloatRect InnerRect{0, 0, 0, 0};
  TFloatRect OuterRect{0, 0, 0, 0};
  TRef<TShader> CopyShader;
};
