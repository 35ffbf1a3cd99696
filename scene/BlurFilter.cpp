/*
 * Blurs the dirty rectangle of a texture on the GPU by working on a half-scale copy and drawing
 * the result back at full size. Resize must come first, since SetParams clamps the radius against
 * TargetRect. Apply then takes one of two paths: PlainBlur shrinks the dirty area straight into a
 * cleared texture, while ClampedBlur also extends the item's edges outwards. Both end in
 * RunSchedule, which runs the passes that GaussianSchedule works out. Both also halve Radius in
 * place, so SetParams is needed before each Apply.
 */
#include "scene/BlurFilter.h"

#include <algorithm>
#include <cmath>

#include "device3d/Renderer3D.h"
#include "scene/EffectChain.h"

namespace {
namespace blurfilter_impl {

const uint32_t BlurWhite = 0xFFFFFFFFu;

TFloatRect BlurFloatRect(const TRect& R) {
  return {static_cast<float>(R.Left), static_cast<float>(R.Top), static_cast<float>(R.Right),
          static_cast<float>(R.Bottom)};
}

}  // namespace blurfilter_impl
}  // namespace

TGaussianSchedule GaussianSchedule(double Radius) {
  const double R = Radius * 0.5;
  TGaussianSchedule S{false, 0, 0, 0, 1};
  // Too small for a blur pass: the sharp and half-scale pictures are only mixed. The factor climbs
  // from 0 towards 1 as R does; R = 0.5 gives about 0.5.
  if (R >= 1e-5 && R < 1) {
    S.MixOnly = true;
    S.MixFactor = (R - 1e-5) / 0.99999;
    return S;
  }
  // Above 7, each doubling of R adds a full-strength pair. R = 10 gives P = 0.51, hence one full
  // pair and a last pair of strength 0.51 at spacing 2.
  if (R > 7) {
    const double P = std::log2(R / 7);
    S.Pairs = TruncToInt32(P);
    S.FinalStrength = P - S.Pairs;
    // A whole P must not end in strength 0: R = 28 gives P = 2, so two full pairs and a last one
    // of strength 1 at spacing 4. Values just under 28 approach the same result, so the blur grows
    // without a jump.
    if (S.FinalStrength > 0)
      ++S.Pairs;
    else
      S.FinalStrength += 1;
  } else {
    S.FinalStrength = R <= 1 ? 0 : (R - 1) / 6;
  }
  S.FinalSpacing = std::ldexp(1.0, S.Pairs);
  return S;
}

// With the first three weights counted twice and W[3] once, the sum is 1 at any Strength, which
// keeps the brightness. Strength 0 puts all the weight on W[3].
void GaussianPassWeights(double Strength, float (&W)[4]) {
  W[0] = static_cast<float>(Strength * 0.065722);
  W[1] = static_cast<float>(Strength * 0.108356);
  W[2] = static_cast<float>(Strength * 0.17865);
  W[3] = static_cast<float>(1 - Strength + Strength * 0.294544);
}

void TBlurFilter::Resize(const TPoint& Size) {
  TargetRect = {0, 0, Size.X, Size.Y};
  const int32_t W = TargetRect.Right, H = TargetRect.Bottom;
  // Pools and shaders are made on the first call and kept; later calls only resize the pools.
  if (!FullPool) FullPool = TRef<TRenderTargetManager>(new TRenderTargetManager(true, false, true));
  if (!HalfPool) HalfPool = TRef<TRenderTargetManager>(new TRenderTargetManager(true, false, true));
  FullPool->SetSize({W, H});
  HalfPool->SetSize({W / 2, H / 2});
  if (!HorzShader) HorzShader = MakeShader("HorzShader", bkPremultiplied, 2);
  if (!VertShader) VertShader = MakeShader("VertShader", bkPremultiplied, 2);
  if (!MixShader) MixShader = MakeShader("MixShader", bkPremultiplied, 1);
}

void TBlurFilter::SetParams(double ARadius, const TRect& ADirtyRect, const TFloatRect& AItemArea, bool AClampEdges,
                            bool AAreaView) {
  Radius = ClampedBlurRadius(ARadius, RectWidth(TargetRect), RectHeight(TargetRect));
  DirtyRect = ADirtyRect;
  ItemArea = AItemArea;
  ClampEdges = AClampEdges;
  AreaView = AAreaView;
}

void TBlurFilter::Dispose() {
  HorzShader = nullptr;
  VertShader = nullptr;
  MixShader = nullptr;
  FullPool = nullptr;
  HalfPool = nullptr;
  TGPUFilter::Dispose();
}

void TBlurFilter::Apply(TCustomTexture* Source, const T3DViewInfo& AView) {
  View = AView;
  if (!Screen->IsReady() || !Source) return;
  if (ClampEdges)
    ClampedBlur(Source);
  else
    PlainBlur(Source);
}

// Where the half-scale dirty area starts inside Src. ClampedBlur puts it at (R, R); PlainBlur
// centres it with this same formula, so the two must change together. A 100 wide texture and a 60
// wide dirty area give (100 - 30) / 2 = 35.
TFloatPoint TBlurFilter::HalfAnchor(const TCustomTexture* Src) const {
  if (ClampEdges) return {static_cast<float>(Radius), static_cast<float>(Radius)};
  const double HalfW = RectWidth(DirtyRect) * 0.5, HalfH = RectHeight(DirtyRect) * 0.5;
  return {static_cast<float>(TruncToInt32((Src->Width - HalfW) * 0.5)),
          static_cast<float>(TruncToInt32((Src->Height - HalfH) * 0.5))};
}

// One direction of the blur. With a Target the whole texture is drawn 1:1 into it; a null Target
// means the last pass, which goes to the final view at twice the size.
void TBlurFilter::BlurPass(TCustomTexture* Src, TCustomTexture* Target, double R, bool Vertical, double Strength) {
  using namespace blurfilter_impl;
  if (Target)
    BeginPooled(Target, TargetRect.Right, TargetRect.Bottom);
  else
    SetFinalView(TargetRect, AreaView, ItemArea);
  // The sample spacing of R texels as a fraction of the texture: R = 2 on 512 texels is 2 / 512.
  const float Step = static_cast<float>(Vertical ? R / Src->TexHeight : R / Src->TexWidth);
  float W[4];
  GaussianPassWeights(Strength, W);
  UseShader(Vertical ? VertShader.Get() : HorzShader.Get(), {{W[0], W[1], W[2], W[3]}, {Step}});
  if (Target) {
    Screen->DrawTexture(Src, {0, 0, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0},
                        {0, 0, static_cast<float>(Src->Width), static_cast<float>(Src->Height)});
  } else {
    const double HalfW = RectWidth(DirtyRect) * 0.5, HalfH = RectHeight(DirtyRect) * 0.5;
    const TFloatPoint A = HalfAnchor(Src);
    // The area drawn is the dirty one plus 7 * R on each side, cut at the texture's edges, so that
    // the blur's spread is shown too. A.X = 35, HalfW = 30 and R = 2 give 21 to 79.
    const TFloatRect S{static_cast<float>(std::max(A.X - 7 * R, 0.0)), static_cast<float>(std::max(A.Y - 7 * R, 0.0)),
                       static_cast<float>(std::min(A.X + HalfW + 7 * R, static_cast<double>(Src->Width))),
                       static_cast<float>(std::min(A.Y + HalfH + 7 * R, static_cast<double>(Src->Height)))};
    Screen->DrawTexture(Src, {static_cast<float>(DirtyRect.Left), static_cast<float>(DirtyRect.Top), 0}, A,
                        {2, 0, 0}, {0, 2, 0}, S);
  }
  UseShader(nullptr);
  if (Target) EndPooled();
}

void TBlurFilter::MixPass(TCustomTexture* Sharp, TCustomTexture* Half, double Factor) {
  using namespace blurfilter_impl;
  SetFinalView(TargetRect, false, ItemArea);
  UseShader(MixShader.Get(), {{static_cast<float>(Factor)}});
  const TFloatPoint A = HalfAnchor(Half);
  const float HalfW = static_cast<float>(RectWidth(DirtyRect) * 0.5),
              HalfH = static_cast<float>(RectHeight(DirtyRect) * 0.5);
  // The same area in both textures: full size in Sharp, half size in Half.
  const TFloatRect Rects[2] = {BlurFloatRect(DirtyRect), {A.X, A.Y, A.X + HalfW, A.Y + HalfH}};
  TCustomTexture* Two[2] = {Sharp, Half};
  Screen->DrawColoredQuad(Two, 2, {Rects[0].Left, Rects[0].Top, 0}, {Rects[0].Left, Rects[0].Top}, {1, 0, 0},
                          {0, 1, 0}, Rects, BlurWhite, BlurWhite, BlurWhite, BlurWhite);
  UseShader(nullptr);
}

// Half is both input and scratch: each pair goes from Half to Tmp and back, so its first picture
// is lost. The caller still owns and releases it.
void TBlurFilter::RunSchedule(TCustomTexture* Sharp, TRenderTargetTexture* Half, TRenderTargetManager* Pool) {
  const TGaussianSchedule S = GaussianSchedule(Radius * 2);
  if (S.MixOnly) {
    MixPass(Sharp, Half, S.MixFactor);
    return;
  }
  TRef<TRenderTargetTexture> Tmp = Pool->Acquire(Screen);
  double K = 1;
  for (int32_t I = 0; I < S.Pairs; ++I, K *= 2) {
    BlurPass(Half, Tmp.Get(), K, false, 1);
    BlurPass(Tmp.Get(), Half, K, true, 1);
  }
  // K has doubled once per pair and now equals S.FinalSpacing.
  BlurPass(Half, Tmp.Get(), K, false, S.FinalStrength);
  BlurPass(Tmp.Get(), nullptr, K, true, S.FinalStrength);
  Pool->Release(std::move(Tmp));
}

void TBlurFilter::PlainBlur(TCustomTexture* Source) {
  const int32_t W = TargetRect.Right, H = TargetRect.Bottom;
  TRef<TRenderTargetTexture> Half = HalfPool->Acquire(Screen);
  Screen->SetRenderTarget(Half->GetTexture(), 0, 0, true);
  Screen->Clear(0, false);
  // Later steps count in half-scale pixels, so the radius shrinks too. RunSchedule passes it
  // doubled because GaussianSchedule halves its argument.
  Radius *= 0.5;
  SetFilterView(Screen, TargetRect, TargetRect, {0, 0, static_cast<float>(W), static_cast<float>(H)}, {0, 0}, {0, 0},
                {static_cast<float>(W), static_cast<float>(H)});
  const double HalfW = RectWidth(DirtyRect) * 0.5, HalfH = RectHeight(DirtyRect) * 0.5;
  UseShader(nullptr);
  Screen->DrawTexture(Source,
                      {static_cast<float>(TruncToInt32((Half->Width - HalfW) * 0.5)),
                       static_cast<float>(TruncToInt32((Half->Height - HalfH) * 0.5)), 0},
                      {static_cast<float>(DirtyRect.Left), static_cast<float>(DirtyRect.Top)}, {0.5f, 0, 0},
                      {0, 0.5f, 0}, blurfilter_impl::BlurFloatRect(DirtyRect));
  EndPooled();
  RunSchedule(Source, Half.Get(), HalfPool.Get());
  HalfPool->Release(std::move(Half));
}

void TBlurFilter::ClampedBlur(TCustomTexture* Source) {
  using namespace blurfilter_impl;
  const int32_t W = TargetRect.Right, H = TargetRect.Bottom;
  const double Dl = DirtyRect.Left * 0.5, Dt = DirtyRect.Top * 0.5, Dw = RectWidth(DirtyRect) * 0.5,
               Dh = RectHeight(DirtyRect) * 0.5;
  const double Al = ItemArea.Left * 0.5, At = ItemArea.Top * 0.5,
               Aw = (static_cast<double>(ItemArea.Right) - ItemArea.Left) * 0.5,
               Ah = (static_cast<double>(ItemArea.Bottom) - ItemArea.Top) * 0.5;
  Radius *= 0.5;
  const double R = Radius;
  // One bit per side (1 left, 2 top, 4 right, 8 bottom), set where the item ends inside the dirty
  // area grown by R. With Dl = 10 and R = 5, an item starting at 8 sets the left bit, since 8 > 5.
  uint8_t Edges = 0;
  if (Al > Dl - R) Edges |= 1;
  if (At > Dt - R) Edges |= 2;
  if (Al + Aw < Dl + Dw + R) Edges |= 4;
  if (At + Ah < Dt + Dh + R) Edges |= 8;
  // Full-size textures, because half the item plus R on both sides can exceed half the target. Two
  // are needed, as each is read while the other is drawn.
  TRef<TRenderTargetTexture> A = FullPool->Acquire(Screen);
  TRef<TRenderTargetTexture> B2 = FullPool->Acquire(Screen);
  UseShader(nullptr);
  // The whole source at half scale.
  BeginPooled(B2.Get(), W, H);
  Screen->DrawTexture(Source, {0, 0, 0}, {0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0},
                      {0, 0, static_cast<float>(Source->Width), static_cast<float>(Source->Height)});
  EndPooled();
  // The item's block with its edges extended by r.
  const float Mx = static_cast<float>(std::ceil(Aw) + 2 * std::ceil(R)),
              My = static_cast<float>(std::ceil(Ah) + 2 * std::ceil(R));
  Screen->SetRenderTarget(A->GetTexture(), 0, 0, true);
  Screen->Clear(0, false);
  {
    // Centres the block with its margins in the texture.
    const float L = (A->Width - Mx) * 0.5f, T = (A->Height - My) * 0.5f;
    const TRect Vp{0, 0, A->Width, A->Height};
    SetFilterView(Screen, Vp, Vp, {L, T, L + Mx, T + My}, {0, 0}, {0, 0}, {Mx, My});
  }
  const TFloatRect Block{static_cast<float>(Dl), static_cast<float>(Dt), static_cast<float>(Dl + Dw),
                         static_cast<float>(Dt + Dh)};
  TCustomTexture* One[1] = {B2.Get()};
  // The corner goes to (R, R), which leaves room for the border strips and is where HalfAnchor
  // looks for it.
  Screen->DrawColoredQuad(One, 1, {static_cast<float>(R), static_cast<float>(R), 0}, {Block.Left, Block.Top},
                          {1, 0, 0}, {0, 1, 0}, {&Block, 1}, BlurWhite, BlurWhite, BlurWhite, BlurWhite);
  const TFloatRect Inner{static_cast<float>(Al), static_cast<float>(At), static_cast<float>(Al + Aw),
                         static_cast<float>(At + Ah)};
  // The offset moves the strips exactly as the block was moved: Dl lands on R.
  DrawBorderStrips(B2.Get(), Inner, R, {static_cast<float>(R - Dl), static_cast<float>(R - Dt)}, Edges);
  EndPooled();
  // Back into B2, 1:1.
  Screen->SetRenderTarget(B2->GetTexture(), 0, 0, true);
  // Removes the half-scale source, which the extended block now replaces.
  Screen->Clear(0, false);
  {
    const float L = (W - Mx) * 0.5f, T = (H - My) * 0.5f;
    SetFilterView(Screen, TargetRect, TargetRect, {L, T, L + Mx, T + My}, {0, 0}, {0, 0}, {Mx, My});
  }
  Screen->DrawTexture(A.Get(), {0, 0, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0},
                      {0, 0, static_cast<float>(A->Width), static_cast<float>(A->Height)});
  EndPooled();
  // B2 came from FullPool, so the scratch texture must come from there too.
  RunSchedule(Source, B2.Get(), FullPool.Get());
  FullPool->Release(std::move(A));
  FullPool->Release(std::move(B2));
}
