/*
 * Supplies the steps that the GPU filters share. An offscreen pass is opened with BeginPooled,
 * drawn with the operator that UseShader selects and closed with EndPooled; the result is then
 * drawn under the view from SetFinalView. The view helpers fill a T3DViewInfo and hand it to the
 * screen, replacing the view set before. EndPooled sets no view, so a filter has to set its final
 * one after the pass is closed.
 */
#include "scene/GPUFilter.h"

#include "device3d/Renderer3D.h"
#include "scene/SceneShaders.h"

void SetFilterView(T3DScreen* Screen, const TRect& Rect, const TRect& Viewport, const TFloatRect& Area,
                   const TFloatPoint& Origin, const TFloatPoint& Offset, const TFloatPoint& Size) {
  T3DViewInfo V;
  V.Viewport = Viewport;
  V.Area = Area;
  V.Size = {Size.X > 0 ? Size.X : static_cast<float>(RectWidth(Rect)),
            Size.Y > 0 ? Size.Y : static_cast<float>(RectHeight(Rect))};
  V.Origin = Origin;
  V.ShiftX = Offset.X;
  V.ShiftY = Offset.Y;
  Screen->SetViewInfo(V);
}

void SetAreaView(T3DScreen* Screen, const TFloatRect& R, const TFloatPoint& Offset) {
  const double W = static_cast<double>(R.Right) - R.Left, H = static_cast<double>(R.Bottom) - R.Top;
  // Position and size are rounded apart, so the viewport's size doesn't change with Offset. A Left
  // of 0.6 and a Right of 10.4 without offset give 1 and 1 + 10 = 11, where rounding 10.4 by
  // itself would give 10.
  const int32_t L = RoundToInt32(static_cast<double>(R.Left) + Offset.X);
  const int32_t T = RoundToInt32(static_cast<double>(R.Top) + Offset.Y);
  T3DViewInfo V;
  V.Viewport = {L, T, L + RoundToInt32(W), T + RoundToInt32(H)};
  V.Area = {0, 0, static_cast<float>(W), static_cast<float>(H)};
  V.Size = {static_cast<float>(W), static_cast<float>(H)};
  V.Origin = Offset;
  V.ShiftX = 0;
  V.ShiftY = 0;
  Screen->SetViewInfo(V);
}

TRef<TShader> TGPUFilter::MakeShader(std::string_view Name, uint8_t BlendKind, int32_t ParamCount) {
  const TByteString Code = SceneShaderCode(Name);
  // Nil is a usable result: UseShader takes it as a request for the screen's own shaders.
  if (Code.View().empty()) return nullptr;
  return TRef<TShader>(new TShader(Screen, Code, BlendKind, ParamCount));
}

void TGPUFilter::UseShader(TShader* Shader, std::initializer_list<std::initializer_list<float>> Params) {
  if (!Screen->IsReady()) return;
  T3DRenderer* R = Screen->Renderer.Get();
  // The operator is made on first use, because the renderer is touched only once the screen is
  // ready; the shader keeps it for later calls.
  if (Shader && !Shader->Operator) Shader->Operator = R->CreateDrawOperator(Shader->Code, Shader->BlendKind, Shader->ParamCount);
  R->SetDrawOperator(Shader ? Shader->Operator.Get() : nullptr);
  int32_t I = 0;
  for (const auto& P : Params) R->SetOperatorParam(I++, {P.begin(), P.size()});
}

void TGPUFilter::BeginPooled(TCustomTexture* Target, int32_t W, int32_t H) {
  Screen->SetRenderTarget(Target->GetTexture(), 0, 0, true);
  Screen->Clear(0, false);
  const TRect R{0, 0, W, H};
  // W and H can be smaller than Target, as a pool rounds its sides up to powers of two; the
  // viewport then covers just the top left part.
  SetFilterView(Screen, R, R, {0, 0, static_cast<float>(W), static_cast<float>(H)}, {0, 0}, {0, 0}, {0, 0});
}

void TGPUFilter::EndPooled() { Screen->SetRenderTarget(nullptr, 0, 0, true); }

void TGPUFilter::SetFinalView(const TRect& TargetRect, bool AreaView, const TFloatRect& ItemArea) {
  // Reads the View field, so Apply has to store its argument there before this is called.
  const float VL = static_cast<float>(View.Viewport.Left), VT = static_cast<float>(View.Viewport.Top);
  if (AreaView) {
    SetAreaView(Screen, ItemArea, {VL, VT});
    return;
  }
  // Only the viewport moves; the area keeps TargetRect's coordinates. A TargetRect of 10, 20, 110,
  // 70 with the view at 5, 5 gives the viewport 5, 5, 105, 55, and the zero Size below becomes 100
  // x 50.
  const TRect Moved{View.Viewport.Left, View.Viewport.Top, View.Viewport.Left + RectWidth(TargetRect),
                    View.Viewport.Top + RectHeight(TargetRect)};
  const TFloatRect Area{static_cast<float>(TargetRect.Left), static_cast<float>(TargetRect.Top),
                        static_cast<float>(TargetRect.Right), static_cast<float>(TargetRect.Bottom)};
  SetFilterView(Screen, TargetRect, Moved, Area, {VL, VT}, {0, 0}, {0, 0});
}

void TGPUFilter::DrawBorderStrips(TCustomTexture* Src, const TFloatRect& Inner, double Thickness,
                                  const TFloatPoint& Shift, uint8_t Edges) {
  const float T = static_cast<float>(Thickness), Half = static_cast<float>(Thickness / 2);
  const float L = Inner.Left, Tp = Inner.Top, R = Inner.Right, B = Inner.Bottom;
  const uint32_t White = 0xFFFFFFFFu;
  TCustomTexture* One[1] = {Src};
  // SL, ST is both the strip's corner in Src and the anchor placed at DX, DY. A scaled axis makes
  // one texel Half pixels long, so two texels fill Thickness: with 6, Half is 3 and the left strip
  // runs from L - 6 to L.
  auto Strip = [&](float SL, float ST, float SW, float SH, float DX, float DY, bool ScaleX, bool ScaleY) {
    const TFloatRect S{SL, ST, SL + SW, ST + SH};
    Screen->DrawColoredQuad(One, 1, {Shift.X + DX, Shift.Y + DY, 0}, {SL, ST}, {ScaleX ? Half : 1, 0, 0},
                            {0, ScaleY ? Half : 1, 0}, {&S, 1}, White, White, White, White);
  };
  const bool Left = Edges & 1, Top = Edges & 2, Right = Edges & 4, Bottom = Edges & 8;
  if (Left) Strip(L, Tp, 2, B - Tp, L - T, Tp, true, false);
  if (Top) Strip(L, Tp, R - L, 2, L, Tp - T, false, true);
  if (Right) Strip(R - 2, Tp, 2, B - Tp, R, Tp, true, false);
  if (Bottom) Strip(L, B - 2, R - L, 2, L, B, false, true);
  // The edge strips end at Inner's corners, so the squares beyond them are filled here, stretched
  // on both axes.
  if (Left && Top) Strip(L, Tp, 2, 2, L - T, Tp - T, true, true);
  if (Right && Top) Strip(R - 2, Tp, 2, 2, R, Tp - T, true, true);
  if (Left && Bottom) Strip(L, B - 2, 2, 2, L - T, B, true, true);
  if (Right && Bottom) Strip(R - 2, B - 2, 2, 2, R, B, true, true);
}
