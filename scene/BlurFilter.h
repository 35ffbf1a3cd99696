#pragma once
// The Gaussian blur of a draw item: half resolution, seven-tap passes whose spacing doubles,
// optionally with the item's edges extended outward first.
#include <cstdint>

#include "foundation/FloatTypes.h"
#include "foundation/Rect.h"
#include "scene/GPUFilter.h"
#include "scene/RenderTargetPool.h"

// The passes a radius (as given to SetParams) takes: either only a mix of the sharp image
// with its half-size copy, or Pairs full-strength pass pairs at spacings 1, 2, 4 ... and one
// final pair at FinalSpacing with FinalStrength.
struct TGaussianSchedule {
  bool MixOnly;
  double MixFactor;
  int32_t Pairs;
  double FinalStrength;
  double FinalSpacing;
};
TGaussianSchedule GaussianSchedule(double Radius);
// The seven weights of a pass of Strength (w0, w1, w2, w3 of the kernel w0 w1 w2 w3 w2 w1 w0).
void GaussianPassWeights(double Strength, float (&W)[4]);

// The Gaussian blur filter.
class TBlurFilter : public TGPUFilter {
 public:
  explicit TBlurFilter(T3DScreen* Screen) : TGPUFilter(Screen) {}
  void Apply(TCustomTexture* Source, const T3DViewInfo& View) override;
  void Resize(const TPoint& Size) override;
  void SetParams(double Radius, const TRect& DirtyRect, const TFloatRect& ItemArea, bool ClampEdges, bool AreaView);
  void Dispose() override;

  // One seven-tap pass of Src along one axis with tap spacing R (texels): into Target (a
  // pooled target, 1:1), or with Target nil into the caller's target, scaled up by 2.
  void BlurPass(TCustomTexture* Src, TCustomTexture* Target, double R, bool Vertical, double Strength);
  // The sharp image over DirtyRect moved toward the half-size copy by Factor, into the
  // caller's target.
  void MixPass(TCustomTexture* Sharp, TCustomTexture* Half, double Factor);

  TRef<TShader> HorzShader, VertShader, MixShader;
  TRect DirtyRect{0, 0, 0, 0};
  TRect TargetRect{0, 0, 0, 0};
  TFloatRect ItemArea{0, 0, 0, 0};
  double Radius = 0;
  TRef<TRenderTargetManager> FullPool, HalfPool;
  bool ClampEdges = false;
  bool AreaView = false;

 private:
  // Where the half-size item lies in a half-size image Src.
  TFloatPoint HalfAnchor(const TCustomTexture* Src) const;
  void RunSchedule(TCustomTexture* Sharp, TRenderTargetTexture* Half, TRenderTargetManager* Pool);
  void PlainBlur(TCustomTexture* Source);
  void ClampedBlur(TCustomTexture* Source);
};
