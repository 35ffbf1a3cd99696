/*
 * Blurs an item by averaging along lines, with long lines split into cascaded passes. Resize has
 * to run first, since it makes the pool and the shaders, then SetParams, then Apply. Apply copies
 * the dirty part of the source, centred, into a pooled target, and the passes alternate between
 * pooled targets until a last draw puts the result back at the dirty rectangle in the caller's
 * target. Modes 0, 3 and 4 get their passes from DirectionSchedule; mode 2 runs three bokeh
 * passes, which turn into cascades once the working radius exceeds 20.
 */
#include "scene/DirectionBlurFilter.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "device3d/Renderer3D.h"
#include "scene/EffectChain.h"

namespace {
namespace dirblur_impl {

const double DirTolerance = 0.001;
const double DirPi = std::numbers::pi;
// The hexagon's three directions.
const double HexPhi[3] = {DirPi / 2, -DirPi / 6, -5 * DirPi / 6};

float DirF(double V) { return static_cast<float>(V); }

// trunc(K) + sqrt(frac(K)): the spacing of the fractional tap after the first pass.
double LateTap(double K) {
  // A whole K is unchanged; 2.25 gives 2 + sqrt(0.25) = 2.5.
  const double T = std::trunc(K);
  return T + std::sqrt(K - T);
}

}  // namespace dirblur_impl
}  // namespace

std::vector<TLinePass> CascadeSchedule(double Total, double Phi) {
  using namespace dirblur_impl;
  std::vector<TLinePass> Passes;
  // Step is the length covered so far and K the kernel that extends it. A Total of 50 gives a pass
  // with Step 1 and K 20, then one with Step 20 and K 2.5, after which Step is 50 and the loop
  // ends. A Total of 1 or less gives no pass.
  double Step = 1, K = std::min(Total, double(DirectionMaxTaps));
  // Step is built from rounded quotients and may end a hair below Total; the tolerance prevents a
  // further pass whose kernel would be about 1.
  for (int32_t I = 0; Total > Step && std::abs(Step - Total) > DirTolerance; ++I) {
    Passes.push_back({Phi, Step, K, I == 0 ? K : LateTap(K), true});
    Step *= K;
    K = std::min(Total / Step, double(DirectionMaxTaps));
  }
  return Passes;
}

std::vector<TLinePass> DirectionSchedule(uint8_t Mode, double Radius, double Angle) {
  using namespace dirblur_impl;
  std::vector<TLinePass> P;
  switch (Mode) {
    case 0:
      if (Radius <= 20) {
        // Below a radius of 1 the spacing shrinks along with the kernel; from 1 to 20 the taps
        // stay one texel apart.
        const double S = std::min(Radius, 1.0);
        P.push_back({Angle, S, Radius, Radius, false});
        P.push_back({Angle + DirPi, S, Radius, Radius, false});
      } else {
        // Both halves start at spacing 1 and have the same number of passes. The backward half
        // works on the result of the forward one, so their order in the list is the order of
        // drawing.
        P = CascadeSchedule(Radius + 1, Angle);
        const std::vector<TLinePass> Back = CascadeSchedule(Radius + 1, Angle + DirPi);
        P.insert(P.end(), Back.begin(), Back.end());
      }
      break;
    case 3:
      // Fifteen taps spaced Radius / 15 span the radius whatever its size, so the cost stays fixed
      // and the taps merely move apart.
      for (double Phi : HexPhi) P.push_back({Phi, Radius / 15, 15, 15, false});
      break;
    case 4:
      for (double Phi : HexPhi) {
        // Two five-tap passes stand in for 25 taps: at Radius 50 the first has spacing 2 and the
        // second 10, so each tap of the second carries a whole group of the first.
        P.push_back({Phi, Radius / 25, 5, 5, false});
        P.push_back({Phi, Radius / 5, 5, 5, false});
      }
      break;
    default: break;
  }
  return P;
}

void TDirectionBlurFilter::Resize(const TPoint& Size) {
  TargetRect = {0, 0, Size.X, Size.Y};
  // The pool and shaders are made once and kept; a later call only changes the pool's size.
  if (!Pool) Pool = TRef<TRenderTargetManager>(new TRenderTargetManager(true, false, true));
  Pool->SetSize({TargetRect.Right, TargetRect.Bottom});
  if (!MeanShader) MeanShader = MakeShader("MeanShader", bkPremultiplied, 2);
  if (!BokehShader) BokehShader = MakeShader("BokehShader", bkPremultiplied, 2);
  if (!MeanMaxShader) MeanMaxShader = MakeShader("MeanMaxShader", bkPremultiplied, 2);
  if (!MeanMaxShader2) MeanMaxShader2 = MakeShader("MeanMaxShader2", bkPremultiplied, 2);
  if (!LerpShader) LerpShader = MakeShader("MixShader", bkPremultiplied, 1);
  if (!BinomialH) BinomialH = MakeShader("BinomialH", bkPremultiplied, 1);
  if (!BinomialV) BinomialV = MakeShader("BinomialV", bkReplace, 1);
}

void TDirectionBlurFilter::SetParams(double ARadius, const TRect& ADirtyRect, const TFloatRect& AItemArea,
                                     uint8_t AMode, double ABokeh, double AAngle, bool AExtendEdges, bool AAreaView) {
  // The clamp reads TargetRect, so the limit is that of the latest Resize.
  Radius = ClampedBlurRadius(ARadius, RectWidth(TargetRect), RectHeight(TargetRect)) * (AMode == 2 ? 0.25 : 0.5);
  DirtyRect = ADirtyRect;
  ItemArea = AItemArea;
  Mode = AMode;
  Bokeh = ABokeh;
  Angle = AAngle;
  ExtendEdges = AExtendEdges;
  AreaView = AAreaView;
}

void TDirectionBlurFilter::Dispose() {
  for (TRef<TShader>* S : {&MeanShader, &BokehShader, &MeanMaxShader, &MeanMaxShader2, &LerpShader, &BinomialH,
                           &BinomialV})
    *S = nullptr;
  Pool = nullptr;
  TGPUFilter::Dispose();
}

void TDirectionBlurFilter::DrawPass(TCustomTexture* Src, TCustomTexture* Target) {
  const TFloatRect Whole{0, 0, static_cast<float>(Src->Width), static_cast<float>(Src->Height)};
  if (Target) {
    Screen->DrawTexture(Src, {0, 0, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}, Whole);
    return;
  }
  // The whole texture is drawn, because the blur spreads past the dirty part. The anchor is the
  // texel that lands on the corner of DirtyRect, and it must be truncated exactly as Pad is in
  // Apply or the image shifts by a pixel: 1920 texels around a dirty width of 101 give 909.5,
  // hence 909 in both places.
  const TFloatPoint Anchor{static_cast<float>(TruncToInt32((Src->Width - RectWidth(DirtyRect)) * 0.5)),
                           static_cast<float>(TruncToInt32((Src->Height - RectHeight(DirtyRect)) * 0.5))};
  Screen->DrawTexture(Src, {static_cast<float>(DirtyRect.Left), static_cast<float>(DirtyRect.Top), 0}, Anchor,
                      {1, 0, 0}, {0, 1, 0}, Whole);
}

TFloatPoint TDirectionBlurFilter::LineDirection(const TLinePass& P, const TCustomTexture* Src) const {
  // Turns a step in texels into texture coordinates. Each axis is divided by its own size, which
  // keeps the angle true on a target that isn't square.
  const double W = P.SpanEdges ? Src->Width - 1 : Src->Width, H = P.SpanEdges ? Src->Height - 1 : Src->Height;
  return {static_cast<float>(std::cos(P.Phi) * P.Step / W), static_cast<float>(std::sin(P.Phi) * P.Step / H)};
}

void TDirectionBlurFilter::DirectionPass(TCustomTexture* Src, TCustomTexture* Target, const TFloatPoint& Direction,
                                         const TFloatPoint& KSize) {
  // BeginPooled and EndPooled form a pair; the caller's target gets only a view, so nothing is
  // ended for it.
  if (Target)
    BeginPooled(Target, Src->Width, Src->Height);
  else
    SetFinalView(TargetRect, AreaView, ItemArea);
  UseShader(MeanShader.Get(), {{Direction.X, Direction.Y}, {KSize.X, KSize.Y}});
  DrawPass(Src, Target);
  UseShader(nullptr);
  if (Target) EndPooled();
}

void TDirectionBlurFilter::BinomialPass(TCustomTexture* Src, TCustomTexture* Target, bool Horizontal) {
  BeginPooled(Target, Src->Width, Src->Height);
  // Below a radius of 1 the tap offset shrinks too, so the smoothing fades out gradually: at 0.5
  // the taps sit half a texel away.
  const double F = Radius < 1 ? Radius : 1;
  UseShader(Horizontal ? BinomialH.Get() : BinomialV.Get(),
            {{dirblur_impl::DirF(F / Src->Width), dirblur_impl::DirF(F / Src->Height), 0, 0}});
  DrawPass(Src, Target);
  UseShader(nullptr);
  EndPooled();
}

void TDirectionBlurFilter::BokehPass(TCustomTexture* Src, TCustomTexture* Target, double Phi) {
  using namespace dirblur_impl;
  if (Target)
    BeginPooled(Target, Src->Width, Src->Height);
  else
    SetFinalView(TargetRect, AreaView, ItemArea);
  // The step is two texels, which makes up for mode 2 halving its working radius once more than
  // the other modes do.
  UseShader(BokehShader.Get(), {{DirF(2 * std::cos(Phi) / (Src->Width - 1)), DirF(2 * std::sin(Phi) / (Src->Height - 1))},
                                {DirF(Radius), DirF(Bokeh)}});
  DrawPass(Src, Target);
  UseShader(nullptr);
  if (Target) EndPooled();
}

// Needs a Radius above 1, so that the cascade has at least one pass; otherwise the mix would read
// a maximum that was never drawn. Src is reused as a target from the second pass on, so it must be
// a pooled target whose content the caller no longer needs, and Target must be a different
// texture.
void TDirectionBlurFilter::LongBokehPass(TCustomTexture* Src, TCustomTexture* Target, double Phi) {
  using namespace dirblur_impl;
  const TRef<TRenderTargetTexture> Q = Pool->Acquire(Screen), R0 = Pool->Acquire(Screen), S0 = Pool->Acquire(Screen);
  TCustomTexture* Mean = Src;
  TCustomTexture* Max = Q.Get();
  TCustomTexture* R = R0.Get();
  TCustomTexture* S = S0.Get();
  const uint32_t White = 0xFFFFFFFFu;
  const TFloatRect Whole{0, 0, static_cast<float>(Src->Width), static_cast<float>(Src->Height)};
  for (const TLinePass& P : CascadeSchedule(Radius, Phi)) {
    T3DSurface* Targets[2] = {R->GetTexture()->GetSurface(0), S->GetTexture()->GetSurface(0)};
    Screen->SetRenderTargets(Targets, 2);
    Screen->Clear(0, false);
    const TRect Vp{0, 0, Src->Width, Src->Height};
    SetFilterView(Screen, Vp, Vp, Whole, {0, 0}, {0, 0}, {0, 0});
    const TFloatPoint D = LineDirection(P, Src);
    // The first pass has no maximum yet and reads only Mean; later passes read the mean and the
    // maximum that the pass before wrote.
    const bool First = std::abs(P.Step - 1) < DirTolerance;
    UseShader(First ? MeanMaxShader.Get() : MeanMaxShader2.Get(),
              {{2 * D.X, 2 * D.Y}, {DirF(P.KSizeX), DirF(P.KSizeY)}});
    if (First) {
      Screen->DrawTexture(Mean, {0, 0, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}, Whole);
    } else {
      TCustomTexture* Two[2] = {Mean, Max};
      const TFloatRect Rects[2] = {Whole, Whole};
      Screen->DrawColoredQuad(Two, 2, {0, 0, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}, Rects, White, White, White, White);
    }
    UseShader(nullptr);
    EndPooled();
    // The pair just written becomes the next input and the old input the next output. With two
    // passes, R0 and S0 are written first, then Src and Q, and the mix below reads Src and Q.
    std::swap(Mean, R);
    std::swap(Max, S);
  }
  if (Target)
    BeginPooled(Target, Src->Width, Src->Height);
  else
    SetFinalView(TargetRect, AreaView, ItemArea);
  UseShader(LerpShader.Get(), {{DirF(Bokeh)}});
  TCustomTexture* Two[2] = {Mean, Max};
  const TFloatRect Rects[2] = {Whole, Whole};
  if (Target) {
    Screen->DrawColoredQuad(Two, 2, {0, 0, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}, Rects, White, White, White, White);
  } else {
    // Same placement as the final branch of DrawPass, repeated here because two textures are drawn
    // together.
    const TFloatPoint Anchor{static_cast<float>(TruncToInt32((Src->Width - RectWidth(DirtyRect)) * 0.5)),
                             static_cast<float>(TruncToInt32((Src->Height - RectHeight(DirtyRect)) * 0.5))};
    Screen->DrawColoredQuad(Two, 2, {static_cast<float>(DirtyRect.Left), static_cast<float>(DirtyRect.Top), 0}, Anchor,
                            {1, 0, 0}, {0, 1, 0}, Rects, White, White, White, White);
  }
  UseShader(nullptr);
  if (Target) EndPooled();
  Pool->Release(S0);
  Pool->Release(R0);
  Pool->Release(Q);
}

void TDirectionBlurFilter::Apply(TCustomTexture* Source, const T3DViewInfo& AView) {
  using namespace dirblur_impl;
  View = AView;
  if (!Screen->IsReady() || !Source) return;
  const double L = Radius;
  uint8_t Edges = 0;
  if (ExtendEdges) {
    // A side is extended when the item ends less than L beyond the dirty rectangle, where the blur
    // would otherwise read past the item. With L 10 and DirtyRect.Left 100, an item starting at 95
    // sets the bit and one starting at 80 does not.
    if (ItemArea.Left > DirtyRect.Left - L) Edges |= 1;
    if (ItemArea.Top > DirtyRect.Top - L) Edges |= 2;
    if (ItemArea.Right < DirtyRect.Right + L) Edges |= 4;
    if (ItemArea.Bottom < DirtyRect.Bottom + L) Edges |= 8;
  }
  TRef<TRenderTargetTexture> A = Pool->Acquire(Screen);
  BeginPooled(A.Get(), Source->Width, Source->Height);
  // Centring leaves a margin on all sides for the blur to spread into.
  const TFloatPoint Pad{static_cast<float>(TruncToInt32((A->Width - RectWidth(DirtyRect)) * 0.5)),
                        static_cast<float>(TruncToInt32((A->Height - RectHeight(DirtyRect)) * 0.5))};
  // The vertical half of the smoothing is done during this copy, which saves a pass; the
  // horizontal half follows before the bokeh passes.
  if (Radius > 1 && Mode == 2)
    UseShader(BinomialV.Get(), {{DirF(1.0 / Source->Width), DirF(1.0 / Source->Height), 0, 0}});
  else
    UseShader(nullptr);
  const TFloatRect Dirty{static_cast<float>(DirtyRect.Left), static_cast<float>(DirtyRect.Top),
                         static_cast<float>(DirtyRect.Right), static_cast<float>(DirtyRect.Bottom)};
  Screen->DrawTexture(Source, {Pad.X, Pad.Y, 0}, {Dirty.Left, Dirty.Top}, {1, 0, 0}, {0, 1, 0}, Dirty);
  DrawBorderStrips(Source, ItemArea, L, {Pad.X - Dirty.Left, Pad.Y - Dirty.Top}, Edges);
  UseShader(nullptr);
  EndPooled();

  TRef<TRenderTargetTexture> C = Pool->Acquire(Screen);
  TCustomTexture* Buf[2] = {A.Get(), C.Get()};
  if (Mode == 2) {
    // At such a small radius the hexagon is skipped, and one vertical and one horizontal smoothing
    // pass are the entire blur.
    if (Radius <= 1) {
      BinomialPass(A.Get(), C.Get(), false);
      SetFinalView(TargetRect, AreaView, ItemArea);
      UseShader(BinomialH.Get(), {{DirF(Radius / A->Width), DirF(Radius / A->Height), DirF(Radius), 0}});
      DrawPass(C.Get(), nullptr);
      UseShader(nullptr);
    } else {
      BinomialPass(A.Get(), C.Get(), true);
      // The smoothed image is in C, so the passes run from C to A, A to C, and C to the caller's
      // target.
      for (int32_t I = 0; I < 3; ++I) {
        TCustomTexture* From = Buf[(I + 1) % 2];
        TCustomTexture* To = I == 2 ? nullptr : Buf[I % 2];
        const double Phi = Angle + HexPhi[I];
        if (Radius > DirectionMaxTaps)
          LongBokehPass(From, To, Phi);
        else
          BokehPass(From, To, Phi);
      }
    }
  } else {
    const std::vector<TLinePass> Passes = DirectionSchedule(Mode, Radius, Angle);
    // A cascade keeps even its last pass in the pool and is copied out afterwards. Other schedules
    // draw their last pass straight to the caller's target: mode 3 goes from A to C, C to A, then
    // out. A mode without passes draws nothing there.
    const bool Cascaded = Mode == 0 && Radius > DirectionMaxTaps;
    for (std::size_t I = 0; I < Passes.size(); ++I) {
      TCustomTexture* From = Buf[I % 2];
      TCustomTexture* To = !Cascaded && I + 1 == Passes.size() ? nullptr : Buf[(I + 1) % 2];
      DirectionPass(From, To, LineDirection(Passes[I], From),
                    {DirF(Passes[I].KSizeX), DirF(Passes[I].KSizeY)});
    }
    if (Cascaded) {
      SetFinalView(TargetRect, AreaView, ItemArea);
      UseShader(nullptr);
      DrawPass(Buf[Passes.size() % 2], nullptr);
    }
  }
  Pool->Release(std::move(C));
  Pool->Release(std::move(A));
}
