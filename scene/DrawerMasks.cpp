// Masked drawing: a content item shown through a stencil item, either with the stencil's
// brightness as the mask or with the stencil read as a normal map that displaces the content.
#include <algorithm>
#include <cmath>

#include "device3d/Shader3D.h"
#include "imaging/Image.h"
#include "scene/DrawParams.h"
#include "scene/DrawItem.h"
#include "scene/Drawer3D.h"
#include "scene/DrawerViews.h"
#include "scene/NormalMapEnlargeFilter.h"
#include "scene/RenderTargetPool.h"

namespace {

constexpr uint32_t MaskOpaqueBlack = 0xFF000000u;
// The normal that points straight out of the plane: no displacement.
constexpr uint32_t MaskFlatNormal = 0xFF8080FFu;

// Clears all of the current target's texture to Color (and its depth when Depth).
void MaskClear(T3DScreen* Screen, const TRenderTargetTexture* Target, uint32_t Color, bool Depth) {
  if (!Screen->IsReady()) return;
  const TRect R{0, 0, Target->TexWidth, Target->TexHeight};
  Screen->Renderer->Clear({&R, 1}, 1, Color, 1.0f, Depth ? 3 : 1);
}

TFloatRect MaskWhole(const TCustomTexture* T) {
  return {0, 0, static_cast<float>(T->Width), static_cast<float>(T->Height)};
}

// Gives a target back to its pool (nothing for nil).
void MaskGiveBack(TRef<TRenderTargetTexture>& Target) {
  if (!Target) return;
  TRef<TRenderTargetManager> Pool = Target->Owner;
  if (Pool) Pool->Release(std::move(Target));
  Target = nullptr;
}

// The composite's alpha for an opacity in percent; opacities outside 0..100 are held to it
// (a plain byte mask would wrap 101 % to almost nothing).
uint32_t MaskAlphaOf(double Opacity) {
  if (!(Opacity > 0)) return 0;
  return static_cast<uint32_t>(std::clamp(std::nearbyint(Opacity * 2.55), 0.0, 255.0));
}

// Tiles Pattern over the whole of Target, which is current, from its top-left corner.
void MaskTilePattern(T3DDrawer* Drawer, TImage* Pattern, const TRenderTargetTexture* Target) {
  if (!Pattern) return;
  const TPoint Size = Pattern->Params().Size;
  if (Size.X <= 0 || Size.Y <= 0) return;
  Drawer->SetView2D({0, 0});
  for (int32_t I = 0; I <= (Target->Width - 1) / Size.X; ++I)
    for (int32_t J = 0; J <= (Target->Height - 1) / Size.Y; ++J)
      Drawer->DrawImage(Pattern, {static_cast<float>(I * Size.X), static_cast<float>(J * Size.Y), 0}, {0, 0},
                        {1, 0, 0}, {0, 1, 0}, DefaultImageParams);
}

}  // namespace

void T3DDrawer::DrawMasked(TDrawItem* Stencil, TDrawItem* Content, TImage* Pattern, double Opacity, int32_t Mode,
                           const TFloatPoint& Scale) {
  if (GetApiKind() == 0) return;
  MaskScale = Scale;
  T3DViewInfo S;
  Screen->GetViewInfo(S);
  const TFloatPoint Corner{static_cast<float>(S.Viewport.Left), static_cast<float>(S.Viewport.Top)};
  TRef<TRenderTargetTexture> CT, MT;
  int32_t Pushed = 0;
  bool ShaderPushed = false;
  // Every target goes back to its pool and the screen gets its view back on every path.
  auto Finish = [&] {
    if (ShaderPushed) PushShader(nullptr);
    while (Pushed > 0) {
      Screen->SetRenderTarget(nullptr, 0, 0, true);
      --Pushed;
    }
    Screen->SetViewInfo(S);
    MaskGiveBack(MT);
    MaskGiveBack(CT);
  };
  try {
    // The content.
    CT = GroupPool->Acquire(Screen);
    Screen->SetRenderTarget(CT->GetTexture(), 0, 0, true);
    ++Pushed;
    MaskClear(Screen, CT.Get(), ClearColor, false);
    MaskTilePattern(this, Pattern, CT.Get());
    if (Content) DrawItem(Content, LocalViewInfo(S));
    Screen->SetRenderTarget(nullptr, 0, 0, true);
    --Pushed;

    // The stencil, or the normal map.
    MT = GroupPool->Acquire(Screen);
    Screen->SetRenderTarget(MT->GetTexture(), 0, 0, Mode > 0);
    ++Pushed;
    MaskClear(Screen, MT.Get(), Mode == 0 ? MaskOpaqueBlack : MaskFlatNormal, true);
    if (Stencil) DrawItem(Stencil, LocalViewInfo(S));
    Screen->SetRenderTarget(nullptr, 0, 0, true);
    --Pushed;

    if (Mode <= 0) {
      PushShader(Premul3Shader.Get());
      ShaderPushed = true;
      SetView2D(Corner);
    } else {
      const bool AreaView = Content && Content->GetBlurOption();
      const float W = static_cast<float>(ScreenRect.Right), H = static_cast<float>(ScreenRect.Bottom);
      const TFloatRect& A = S.Area;
      if (AreaView) {
        // Outside the area the content is shown unmasked.
        const TFloatRect Strips[4] = {
            {0, 0, A.Left, H}, {A.Left, 0, A.Right, A.Top}, {A.Right, 0, W, H}, {A.Left, A.Bottom, A.Right, H}};
        for (const TFloatRect& Strip : Strips) {
          if (Strip.Right <= Strip.Left || Strip.Bottom <= Strip.Top) continue;
          SetViewFromRect(Strip, Corner);
          Screen->DrawTexture(CT.Get(), {0, 0, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}, MaskWhole(CT.Get()));
        }
      }
      const double KX = (A.Right - A.Left) * (Scale.X / CT->Width) / S.Size.X;
      const double KY = (A.Bottom - A.Top) * (Scale.Y / CT->Height) / S.Size.Y;
      // The content with its borders stretched outward, so displaced lookups at the area's
      // edge read the edge.
      TRef<TRenderTargetTexture> ET = GroupPool->Acquire(Screen);
      Screen->SetRenderTarget(ET->GetTexture(), 0, 0, true);
      ++Pushed;
      MaskClear(Screen, ET.Get(), ClearColor, false);
      const TFloatRect R{std::clamp(A.Left, 0.0f, W), std::clamp(A.Top, 0.0f, H), std::clamp(A.Right, 0.0f, W),
                         std::clamp(A.Bottom, 0.0f, H)};
      NormalMapFilter->SetParams(std::max(CT->Height * KY, CT->Width * KX), {0, 0, W, H}, R);
      NormalMapFilter->Apply(CT.Get(), LocalViewInfo(S));
      Screen->SetRenderTarget(nullptr, 0, 0, true);
      --Pushed;
      MaskGiveBack(CT);
      CT = std::move(ET);
      if (AreaView)
        SetViewFromRect(R, Corner);
      else
        SetView2D(Corner);
      PushShader(NormalmapShader.Get());
      ShaderPushed = true;
      if (IsDeviceReady()) {
        const float Param[4] = {static_cast<float>(KX), static_cast<float>(KY), 0, 0};
        Screen->Renderer->SetOperatorParam(0, Param);
      }
    }
    // The composite of the map (first) and the content.
    const uint32_t Color = MaskAlphaOf(Opacity) << 24 | 0xFFFFFFu;
    TCustomTexture* const Two[2] = {MT.Get(), CT.Get()};
    const TFloatRect Rects[2] = {MaskWhole(MT.Get()), MaskWhole(CT.Get())};
    Screen->DrawColoredQuad(Two, 2, {0, 0, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}, Rects, Color, Color, Color, Color);
  } catch (...) {
    Finish();
    throw;
  }
  Finish();
}
