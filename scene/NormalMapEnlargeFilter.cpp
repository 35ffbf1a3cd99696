/*
 * Copies OuterRect of the source into a pooled target, adds stretched border strips there, and
 * draws that target back at OuterRect's position. Resize has to come before Apply, since it makes
 * the pool and the copy shader; SetParams supplies the rectangles and the margin.
 */
#include "scene/NormalMapEnlargeFilter.h"

#include "device3d/Renderer3D.h"
#include "foundation/ByteString.h"

void TNormalMapEnlargeFilter::Resize(const TPoint& Size) {
  TargetRect = {0, 0, Size.X, Size.Y};
  if (!Pool) Pool = TRef<TRenderTargetManager>(new TRenderTargetManager(true, false, true));
  // The pool rounds the size up to powers of two, so a target can be larger than TargetRect.
  Pool->SetSize({TargetRect.Right, TargetRect.Bottom});
  if (!CopyShader)
    CopyShader = TRef<TShader>(
        new TShader(Screen, TByteString::FromString(Builtin3DPixelShaders[bpsPremulColor]), bkReplace, 1));
}

void TNormalMapEnlargeFilter::SetParams(double AAmount, const TFloatRect& AOuterRect, const TFloatRect& AInnerRect) {
  Amount = AAmount;
  OuterRect = AOuterRect;
  InnerRect = AInnerRect;
}

void TNormalMapEnlargeFilter::Dispose() {
  CopyShader = nullptr;
  Pool = nullptr;
  TGPUFilter::Dispose();
}

void TNormalMapEnlargeFilter::Apply(TCustomTexture* Source, const T3DViewInfo& AView) {
  View = AView;
  if (!Screen->IsReady() || !Source) return;
  const double T = Amount * 0.5;
  const TFloatRect &In = InnerRect, &Out = OuterRect;
  uint8_t Edges = 0;
  // A side is extended only where InnerRect's border lies inside OuterRect grown by the margin.
  // With T = 10 and Out.Left = 0, an In.Left of 0 sets the bit and one of -10 doesn't.
  if (In.Left > Out.Left - T) Edges |= 1;
  if (In.Top > Out.Top - T) Edges |= 2;
  if (In.Right < Out.Right + T) Edges |= 4;
  if (In.Bottom < Out.Bottom + T) Edges |= 8;
  TRef<TRenderTargetTexture> P = Pool->Acquire(Screen);
  BeginPooled(P.Get(), Source->Width, Source->Height);
  UseShader(CopyShader.Get());
  Screen->DrawTexture(Source, {0, 0, 0}, {Out.Left, Out.Top}, {1, 0, 0}, {0, 1, 0}, Out);
  // The shift matches the copy above, which puts OuterRect's top left corner at 0, 0 of the
  // target.
  DrawBorderStrips(Source, In, T, {-Out.Left, -Out.Top}, Edges);
  UseShader(nullptr);
  EndPooled();
  const TRect Whole{0, 0, P->Width, P->Height};
  const TRect Vp{View.Viewport.Left, View.Viewport.Top, View.Viewport.Left + P->Width, View.Viewport.Top + P->Height};
  SetFilterView(Screen, Whole, Vp, {0, 0, static_cast<float>(P->Width), static_cast<float>(P->Height)},
                {static_cast<float>(View.Viewport.Left), static_cast<float>(View.Viewport.Top)}, {0, 0}, {0, 0});
  Screen->DrawTexture(P.Get(), {Out.Left, Out.Top, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0},
                      {0, 0, static_cast<float>(P->Width), static_cast<float>(P->Height)});
  // Given back only after the final draw has read it, because the next Acquire may hand out the
  // same target.
  Pool->Release(std::move(P));
}
