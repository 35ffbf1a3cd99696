#pragma once
// The directional and bokeh blur of a draw item: one-sided line means of at most 20 taps,
// cascaded with multiplying tap spacing for long kernels, along an angle (both ways) or the
// three directions of a hexagon, optionally moved toward the line maximum (bokeh).
#include <cstdint>
#include <vector>

#include "foundation/FloatTypes.h"
#include "foundation/Rect.h"
#include "scene/GPUFilter.h"
#include "scene/RenderTargetPool.h"

// One one-sided line pass: the direction Phi, the tap spacing Step in texels (over the size
// minus one when SpanEdges, else over the size), and the kernel (kSize).
struct TLinePass {
  double Phi;
  double Step;
  double KSizeX, KSizeY;
  bool SpanEdges;
};
// The most taps a pass takes.
constexpr int32_t DirectionMaxTaps = 20;
// The cascade of one-sided passes covering Total: kernels of at most 20 taps whose spacing
// multiplies by the kernel before, until the spacing reaches Total.
std::vector<TLinePass> CascadeSchedule(double Total, double Phi);
// The line passes of modes 0, 3 and 4 at a working Radius, in order (mode 0 above 20: the two
// cascades, forward then backward). Empty for other modes.
std::vector<TLinePass> DirectionSchedule(uint8_t Mode, double Radius, double Angle);

// The directional and bokeh blur filter.
class TDirectionBlurFilter : public TGPUFilter {
 public:
  explicit TDirectionBlurFilter(T3DScreen* Screen) : TGPUFilter(Screen) {}
  void Apply(TCustomTexture* Source, const T3DViewInfo& View) override;
  void Resize(const TPoint& Size) override;
  // The working radius is Radius x 0.5, or x 0.25 in mode 2.
  void SetParams(double Radius, const TRect& DirtyRect, const TFloatRect& ItemArea, uint8_t Mode, double Bokeh,
                 double Angle, bool ExtendEdges, bool AreaView);
  void Dispose() override;

  // MeanShader over Src into Target (pooled geometry) or, Target nil, the caller's target.
  void DirectionPass(TCustomTexture* Src, TCustomTexture* Target, const TFloatPoint& Direction,
                     const TFloatPoint& KSize);
  void BinomialPass(TCustomTexture* Src, TCustomTexture* Target, bool Horizontal);
  void BokehPass(TCustomTexture* Src, TCustomTexture* Target, double Phi);
  // The mean and the maximum of a long line, cascaded through two targets at once, then
  // mixed by Bokeh.
  void LongBokehPass(TCustomTexture* Src, TCustomTexture* Target, double Phi);

  TRef<TRenderTargetManager> Pool;
  TRef<TShader> MeanShader, BokehShader, MeanMaxShader, MeanMaxShader2, LerpShader, BinomialH, BinomialV;
  TRect DirtyRect{0, 0, 0, 0};
  TRect TargetRect{0, 0, 0, 0};
  TFloatRect ItemArea{0, 0, 0, 0};
  double Radius = 0;
  uint8_t Mode = 0;
  double Bokeh = 0;
  double Angle = 0;
  bool ExtendEdges = false;
  bool AreaView = false;

 private:
  // Draws Src 1:1 (pooled geometry into Target) or with the final geometry (Target nil).
  void DrawPass(TCustomTexture* Src, TCustomTexture* Target);
  TFloatPoint LineDirection(const TLinePass& P, const TCustomTexture* Src) const;
};
