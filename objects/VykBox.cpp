#include "objects/VykBox.h"

#include <algorithm>
#include <cmath>

#include "foundation/CommaList.h"
#include "foundation/IniFile.h"
#include "imaging/ColorProfile.h"
#include "imaging/CustomNavBar.h"
#include "objects/VykSlideHost.h"
#include "scene/Drawer3D.h"

namespace {

// An alpha key: a byte, values outside 0..255 held at the nearer end.
uint8_t ReadBoxAlpha(const TVykObjectProps* Node, std::u16string_view Key) {
  return static_cast<uint8_t>(std::clamp(TIniItem::GetInt(Node->FindItem(Key), 255), 0, 255));
}

T3DPoint BoxEdge(const T3DPoint& From, const T3DPoint& To) { return {To.X - From.X, To.Y - From.Y, To.Z - From.Z}; }

}  // namespace

void TVykBox::Dispose() {
  Shadow = nullptr;
  TVykObject::Dispose();
}

void TVykBox::LoadProps(TVykObjectProps* Node) {
  if (!Node) return;
  TCommaList SizeList;
  TIniItem::GetList(Node->FindItem(u"Size"), SizeList);
  DeclaredSize = {static_cast<float>(SizeList.GetInt(0, 0)), static_cast<float>(SizeList.GetInt(1, 0))};
  Splitter = Node->Kind == pot_Splitter;

  // In design pixels: the layout scales it to the slide as produced, so a box of the design
  // screen's size fills the slide whatever its size.
  SetSize(DeclaredSize);

  FillMode = static_cast<uint8_t>(
      TIniItem::GetIndexIn(Node->FindItem(u"FillMode"), BoxFillModeNames, bfmTRBLGradient, true, bfmSolid));
  Color1 = ParseColorBytes(Node->FindItem(u"Color1"), TFColor{0, 0, 0});
  Color2 = ParseColorBytes(Node->FindItem(u"Color2"), TFColor{0, 0, 0});
  Alpha1 = ReadBoxAlpha(Node, u"Alpha1");
  Alpha2 = ReadBoxAlpha(Node, u"Alpha2");

  // Colours are drawn in the output profile; a transparent one is never seen and keeps its
  // value, and a solid box or two equal colours convert once.
  const bool Managed = !ColorManagementOff();
  Color1Out = Color1;
  if (Managed && Alpha1 != 0) ConvertColor(GetOutputProfile(), Color1Out, Color1);
  Color2Out = Color2;
  if (FillMode == bfmSolid || Color2 == Color1) Color2Out = Color1Out;
  else if (Managed && Alpha2 != 0) ConvertColor(GetOutputProfile(), Color2Out, Color2);

  Antialiased = TIniItem::GetBool(Node->FindItem(u"Antialiased"), false);
  TVykObject::LoadProps(Node);
  FillSlideWhenDesignSized();
}

TFloatPoint TVykBox::GetSize() { return DeclaredSize; }

TDrawBoxParams TVykBox::GetBoxParams(T3DDrawer* Drawer) {
  TDrawBoxParams P = DefaultBoxParams;
  P.Opacity = NeedsOpacityGroup() ? 100.0f : GetOpacity();
  P.Color1 = FColorToARGB(Color1Out, Alpha1);
  P.Color2 = FColorToARGB(Color2Out, Alpha2);
  P.AntialiasLeft = P.AntialiasTop = P.AntialiasRight = P.AntialiasBottom = Antialiased;
  if (!NeedsColorGroup()) GetColorGrade(P.Grade, Drawer);
  P.Mode = BoxDrawerFillModes[std::min<uint8_t>(FillMode, bfmTRBLGradient)];
  return P;
}

void TVykBox::DrawContent(T3DDrawer* Drawer) {
  if (!Drawer || !HasVisibleFill() || !(GetOpacity() > BoxMinOpacity)) return;
  T3DPoint C[4];
  GetCorners(C, 3, 0);
  const T3DPoint AxisX = BoxEdge(C[0], C[1]);
  const T3DPoint AxisY = BoxEdge(C[0], C[3]);
  BoxParams = GetBoxParams(Drawer);
  PrepareShadow();
  if (ShadowEnable && Shadow) {
    // The distance is a share of the box's size: the normalised rectangle's edge.
    const TFloatRect& R = Shadow->Params.Rect;
    Shadow->DistanceScale = std::sqrt(std::max((R.Right - R.Left) * (R.Bottom - R.Top), 0.0f));
    // At the box's own opacity: inside an opacity group (100) the group fades shadow and box once.
    Shadow->Draw(Drawer, C[0], {0, 0}, AxisX, AxisY, ShadowDistance, ShadowAngle,
                 BoxParams.Opacity * ShadowOpacity / 100.0f, ShadowColorOut);
  }
  Drawer->DrawBox(C[0], {0, 0}, AxisX, AxisY, BoxParams);
}

bool TVykBox::HasVisibleFill() const {
  if (Splitter) return false;
  return FillMode == bfmSolid ? Alpha1 != 0 : Alpha1 != 0 || Alpha2 != 0;
}

void TVykBox::PrepareShadow() {
  if (!ShadowEnable || !HasVisibleFill() || !(Size.X > 0) || !(Size.Y > 0)) return;
  ShadowParams.SetGradAlpha1(Alpha1);
  ShadowParams.SetGradAlpha2(Alpha2);
  ShadowParams.SetGradType(static_cast<uint8_t>(BoxDrawerFillModes[std::min<uint8_t>(FillMode, bfmTRBLGradient)]));
  ShadowParams.SetRect({0, 0, Size.X, Size.Y});
  ShadowParams.SetMargins(0, 0);
  ShadowParams.SetMipLevel(0);
  ShadowParams.SetFillAlpha(255);
  if (Shadow && Shadow->Matches(ShadowParams)) return;
  Shadow = nullptr;
  // The shadow's image is asked of the show's accessor.
  TVykSlideHost* Host = GetHost();
  if (Host && Host->FileAccessor) Shadow = TShadow::CreateNormalized(ShadowParams, Host->FileAccessor);
}

void TVykBox::Preload(T3DDrawer* Drawer) {
  PrepareShadow();
  if (Shadow) Shadow->Preload(Drawer);
  TVykObject::Preload(Drawer);
}
