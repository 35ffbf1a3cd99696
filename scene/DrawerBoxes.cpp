// The drawer's shape drawing: the shader stack, the touched-region tracking, boxes, borders,
// parallelograms and the bands outside the view.
#include <algorithm>
#include <cmath>

#include "device3d/CustomTexture.h"
#include "device3d/Shader3D.h"
#include "scene/BoxAntialiaser.h"
#include "scene/DrawParams.h"
#include "scene/Drawer3D.h"

// The stack is updated before the device check, so pushes and pops stay paired even while the
// device is not ready. The operator to set is then read from the top of the stack, so a pop needs
// no memory of what was current before the push.
void T3DDrawer::PushShader(TShader* Shader) {
  if (Shader) {
    ShaderStack->Add(Shader);
  } else if (ShaderStack->Count() > 0) {
    ShaderStack->Delete(ShaderStack->Count() - 1);
  }
  if (!IsDeviceReady()) return;
  T3DRenderer* R = Screen->Renderer.Get();
  auto* Top = static_cast<TShader*>(ShaderStack->Last());
  // A shader's operator is created the first time the shader reaches the top of the stack and is
  // kept in the shader for later pushes.
  if (Top && !Top->Operator) Top->Operator = R->CreateDrawOperator(Top->Code, Top->BlendKind, Top->ParamCount);
  R->SetDrawOperator(Top ? Top->Operator.Get() : nullptr);
}

// Projects the four corners, maps them into the pixels of the view's area and merges their bounds
// into DirtyRect, which the blur passes later hand to their filter. The order of the corners does
// not matter.
void T3DDrawer::TrackDirty(const T3DPoint& P0, const T3DPoint& P1, const T3DPoint& P2, const T3DPoint& P3) {
  if (!InEffect) return;
  const T3DPoint Ps[4] = {P0, P1, P2, P3};
  // View units to pixels: an area 960 wide showing a view 1920 wide gives 0.5, so a projected X of
  // 100 lands 50 pixels right of Area.Left.
  const double SX = (View.Area.Right - View.Area.Left) / static_cast<double>(View.Size.X);
  const double SY = (View.Area.Bottom - View.Area.Top) / static_cast<double>(View.Size.Y);
  double MinX = 0, MinY = 0, MaxX = 0, MaxY = 0, MinZ = 0;
  for (int I = 0; I < 4; ++I) {
    const TFloatPoint Q = ProjectPoint(Ps[I], Camera, DepthScale);
    double X = Q.X * SX + View.Area.Left, Y = Q.Y * SY + View.Area.Top;
    // Corners behind the camera go to the screen side they lean towards.
    if (Ps[I].Z <= Camera.Z) {
      X = Ps[I].X > Camera.X ? ScreenRect.Right : ScreenRect.Left;
      Y = Ps[I].Y > Camera.Y ? ScreenRect.Bottom : ScreenRect.Top;
    }
    // The first corner replaces the zero starting values, which would otherwise count as a point
    // of the quad.
    if (I == 0 || X < MinX) MinX = X;
    if (I == 0 || X > MaxX) MaxX = X;
    if (I == 0 || Y < MinY) MinY = Y;
    if (I == 0 || Y > MaxY) MaxY = Y;
    if (I == 0 || Ps[I].Z < MinZ) MinZ = Ps[I].Z;
  }
  const double Z0 = std::max(static_cast<double>(Camera.Z), std::min(MinZ, 0.0));
  // The bounds round outward, so 10.7 to 20.2 covers pixels 10 to 21, and are then clamped to the
  // screen.
  DirtyRect.Left = std::max(std::min(TruncToInt32(MinX), DirtyRect.Left), 0);
  DirtyRect.Top = std::max(std::min(TruncToInt32(MinY), DirtyRect.Top), 0);
  DirtyRect.Right = std::min(std::max(TruncToInt32(std::ceil(MaxX)), DirtyRect.Right), ScreenRect.Right);
  DirtyRect.Bottom = std::min(std::max(TruncToInt32(std::ceil(MaxY)), DirtyRect.Bottom), ScreenRect.Bottom);
  // K runs from 0 at the image plane or beyond it to 1 at the camera. With Camera.Z -1000 and a
  // nearest corner at -250, K is 0.25: a Left of 400 becomes 300, and on a 1920 wide screen a
  // Right of 1520 becomes 1620. It acts on the whole region gathered so far, not just on this
  // quad.
  const double K = Camera.Z != 0 ? Z0 / Camera.Z : 0.0;
  DirtyRect.Left = RoundToInt32((1 - K) * DirtyRect.Left);
  DirtyRect.Top = RoundToInt32((1 - K) * DirtyRect.Top);
  DirtyRect.Right += RoundToInt32((ScreenRect.Right - DirtyRect.Right) * K);
  DirtyRect.Bottom += RoundToInt32((ScreenRect.Bottom - DirtyRect.Bottom) * K);
}

void T3DDrawer::TrackQuad(const T3DPoint& Origin, const TFloatPoint& Anchor, const T3DPoint& AxisX,
                          const T3DPoint& AxisY, const TFloatRect& Src) {
  auto At = [&](float U, float V) {
    // The point of Src equal to Anchor lands on Origin; the axes are the steps for one unit of
    // Src.
    return Point3DAdd(Origin, Vector3DCombine(AxisX, AxisY, U - Anchor.X, V - Anchor.Y));
  };
  TrackDirty(At(Src.Left, Src.Top), At(Src.Right, Src.Top), At(Src.Left, Src.Bottom), At(Src.Right, Src.Bottom));
}

void T3DDrawer::DrawBox(const T3DPoint& Origin, const TFloatPoint& Anchor, const T3DPoint& AxisX,
                        const T3DPoint& AxisY, const TDrawBoxParams& P) {
  if (P.Opacity <= 0) return;
  const std::array<uint32_t, 4> C =
      BoxCornerColors(P.Mode, ApplyOpacity(P.Color1, P.Opacity), ApplyOpacity(P.Color2, P.Opacity));
  const T3DPoint P0 = Point3DAdd(Origin, Vector3DCombine(AxisX, AxisY, -Anchor.X, -Anchor.Y));
  const T3DPoint D = Vector3DScale(AxisX, P.Size.X), E = Vector3DScale(AxisY, P.Size.Y);
  const T3DPoint TR = Point3DAdd(P0, D), BL = Point3DAdd(P0, E), BR = Point3DAdd(TR, E);
  // Tracked before the paths split, so plain and textured boxes both count towards a blur's
  // region.
  TrackDirty(P0, TR, BL, BR);
  // One bit per edge: left and bottom together give 1 + 8 = 9.
  const uint8_t Flags = (P.AntialiasLeft ? 1 : 0) | (P.AntialiasTop ? 2 : 0) | (P.AntialiasRight ? 4 : 0) |
                        (P.AntialiasBottom ? 8 : 0);
  if (Flags == 0 && P.Grade.Kind == 0) {
    Screen->FillColoredQuad(P0, TR, BL, BR, C[0], C[1], C[2], C[3]);
    return;
  }
  if (!BoxAntialiaser) BoxAntialiaser = TRef<TBoxAntialiaser>(new TBoxAntialiaser(Screen));
  // Without its grading shader (shaders not made yet) the box is drawn ungraded: pushing nil
  // would pop a shader somebody else pushed.
  TShader* const GradeShader =
      P.Grade.Kind == 0 ? nullptr : (P.Grade.Kind == 1 ? ColorGradePremShader.Get() : ColorGradeLinearPremShader.Get());
  // Decides both the setup and the cleanup, so the pop below happens only after a push here.
  const bool Graded = GradeShader && IsDeviceReady();
  if (Graded) {
    PushShader(GradeShader);
    T3DRenderer* R = Screen->Renderer.Get();
    if (P.Grade.Lut1) R->SetTexture(1, P.Grade.Lut1->GetTexture());
    if (P.Grade.Lut2) R->SetTexture(2, P.Grade.Lut2->GetTexture());
    const float Param[4] = {P.Grade.Amount, 0, 0, 0};
    R->SetOperatorParam(0, Param);
  }
  const float Side = TBoxAntialiaser::Side;
  // The quad is Side by Side texels, so the box's full sides are divided by Side: if Side were 8,
  // a side of 200 would advance 25 per texel. P0 already includes the anchor, hence the zero
  // anchor below.
  const T3DPoint X = Vector3DScale(D, 1 / Side), Y = Vector3DScale(E, 1 / Side);
  T3DBasis Basis{};
  Basis3DInit(Basis, P0, X, Y, Vector3DCross(X, Y));
  TAntialiasQuad Quad;
  Screen->PrepareAntialiasedQuad(Quad, Basis, {0, 0}, Camera, {0, 0, Side, Side}, Flags);
  TCustomTexture* const Textures[1] = {BoxAntialiaser->Texture.Get()};
  Screen->DrawAntialiasedQuad(Textures, 1, Quad, C[0], C[1], C[2], C[3], 15);
  if (Graded) {
    PushShader(nullptr);
    Screen->Renderer->SetTexture(1, nullptr);
    Screen->Renderer->SetTexture(2, nullptr);
  }
}

void T3DDrawer::DrawBorder(const T3DBasis& Plane, const TFloatPoint& Anchor, const TFloatPoint& Thickness,
                           const TFloatPoint& Size, uint32_t Color, float Opacity, bool Antialias) {
  for (const TBorderBar& Bar : BorderBars(Anchor, Thickness, Size, Antialias)) {
    // Starts from the defaults for each bar, so no edge flag carries over from the previous one.
    TDrawBoxParams P = DefaultBoxParams;
    P.Color1 = Color;
    P.Opacity = Opacity;
    P.Size = Bar.Size;
    P.AntialiasLeft = Bar.AntialiasLeft;
    P.AntialiasTop = Bar.AntialiasTop;
    P.AntialiasRight = Bar.AntialiasRight;
    P.AntialiasBottom = Bar.AntialiasBottom;
    // The bars share the plane and differ in anchor: DrawBox subtracts it, so an anchor X of -50
    // starts a bar 50 units along AxisX from the origin.
    DrawBox(Plane.Origin, Bar.Anchor, Plane.AxisX, Plane.AxisY, P);
  }
}

void T3DDrawer::DrawParallelogram(const TFloatPoint& P0, const TFloatPoint& P1, const TFloatPoint& P2,
                                  uint32_t Color) {
  // The sides serve as axes at their full length, so a box size of 1 spans one whole side: P0 (10,
  // 10) and P1 (110, 10) give the axis (100, 0).
  DrawBox(Point3DOf(P0, 0), {0, 0}, {P1.X - P0.X, P1.Y - P0.Y, 0}, {P2.X - P0.X, P2.Y - P0.Y, 0},
          ParallelogramBoxParams(Color));
}

void T3DDrawer::FillOutsideView(TFColor Color) {
  // The bands are cleared in the target's pixels: the view's area counts from its viewport's
  // corner, and the clear goes through a viewport over the whole screen, since bands outside
  // the view's own viewport would be clipped away.
  const TRect S{0, 0, Screen->Rect.Right - Screen->Rect.Left, Screen->Rect.Bottom - Screen->Rect.Top};
  TRect V = GetViewRect();
  const TRect& Vp = View.Viewport;
  // With a viewport starting at 100, a view rectangle from 20 to 820 becomes 120 to 920 in the
  // target.
  V = {V.Left + Vp.Left, V.Top + Vp.Top, V.Right + Vp.Left, V.Bottom + Vp.Top};
  const uint32_t C = FColorToARGB(Color, 255);
  T3DViewInfo Saved{};
  Screen->GetViewInfo(Saved);
  SetView2D({0, 0});
  for (const TRect& Band : OutsideViewBands(S, V)) ClearRect(C, Band);
  Screen->SetViewInfo(Saved);
}
