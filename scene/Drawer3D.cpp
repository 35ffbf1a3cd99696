/*
 * Creates, sizes and releases the GPU resources that drawing shares, and keeps the view
 * rectangles. CreateShaders fills in what is missing and ends with UpdateTargets, which derives
 * one extent from the screen and the view area, sizes the pools and filters to it and makes the
 * effecter on first use. Both UpdateTargets and Dispose keep the same order: the effecter hands
 * its targets back before the pool they came from is resized or dropped.
 */
#include "scene/Drawer3D.h"

#include <algorithm>

#include "appframe/DrawRect.h"

#include "device3d/Shader3D.h"
#include "scene/BlurFilter.h"
#include "scene/BoxAntialiaser.h"
#include "scene/DirectionBlurFilter.h"
#include "scene/DrawItem.h"
#include "scene/DrawerViews.h"
#include "scene/Effecter3D.h"
#include "scene/NormalMapEnlargeFilter.h"
#include "scene/RenderTargetPool.h"
#include "scene/SceneShaders.h"
#include "scene/TexStore.h"

namespace {

// One of the drawer's shaders: its resource name, its field, its blend kind and the number of
// four-float constants it reads.
struct TDrawerShaderSpec {
  const char* Name;
  TRef<TShader> T3DDrawer::*Field;
  uint8_t BlendKind;
  int32_t ParamCount;
};

// In the order they are made; the filters come after the third.
constexpr TDrawerShaderSpec DrawerShaderSpecs[] = {
    {"unsharp", &T3DDrawer::UnsharpShader, 1, 1},
    {"color_grading", &T3DDrawer::ColorGradingShader, 0, 1},
    {"color_grade_prem", &T3DDrawer::ColorGradePremShader, 1, 1},
    {"color_grade_video", &T3DDrawer::ColorGradeVideoShader, 0, 1},
    {"color_grade_deinter", &T3DDrawer::ColorGradeDeinterShader, 0, 3},
    {"color_grade_chromakey", &T3DDrawer::ColorGradeChromakeyShader, 0, 3},
    {"color_grade_chroma_deinter", &T3DDrawer::ColorGradeChromaDeinterShader, 0, 5},
    {"color_grade_linear", &T3DDrawer::ColorGradeLinearShader, 0, 1},
    {"color_grade_linear_prem", &T3DDrawer::ColorGradeLinearPremShader, 1, 1},
    {"motion_blur", &T3DDrawer::MotionBlurShader, 0, 1},
    {"premul4", &T3DDrawer::Premul4Shader, 1, 1},
    {"premul3", &T3DDrawer::Premul3Shader, 0, 1},
    {"heightmap", &T3DDrawer::HeightmapShader, 0, 1},
    {"normalmap", &T3DDrawer::NormalmapShader, 0, 1},
};
// An index into the table above, so inserting or moving entries changes which shaders precede the
// filters.
constexpr int DrawerFiltersAfterShader = 3;

}  // namespace

T3DDrawer::T3DDrawer(T3DScreen* Screen)
    : Lock(new TCriticalSection),
      Screen(Screen),
      TextureSource(new TTextureSource(Screen)),
      ShaderStack(new TList) {}

void T3DDrawer::Dispose() {
  ReleaseYUVImages();
  ShaderStack = nullptr;
  for (const TDrawerShaderSpec& S : DrawerShaderSpecs) this->*S.Field = nullptr;
  BlurFilter = nullptr;
  DirectionBlurFilter = nullptr;
  NormalMapFilter = nullptr;
  // The effecter's targets go back to their pools before the pools go.
  if (Effecter) Effecter->ReleaseTargets();
  Effecter = nullptr;
  SharpenTarget = nullptr;
  GroupTarget = nullptr;
  MotionTarget = nullptr;
  AccumTarget = nullptr;
  CaptureTarget = nullptr;
  PendingItem = nullptr;
  GroupPool = nullptr;
  HighPrecisionPool = nullptr;
  BoxAntialiaser = nullptr;
  TextureSource = nullptr;
  Screen = nullptr;
  Lock = nullptr;
  TRefObject::Dispose();
}

void T3DDrawer::CreateShaders() {
  {
    TEnterGuard<TCriticalSection> Guard(*Lock);
    int Index = 0;
    for (const TDrawerShaderSpec& S : DrawerShaderSpecs) {
      // The index advances for shaders that already exist as well, so the filters are reached on
      // each run; the nil checks keep existing ones.
      if (Index++ == DrawerFiltersAfterShader) {
        if (!BlurFilter) BlurFilter = TRef<TBlurFilter>(new TBlurFilter(Screen));
        if (!DirectionBlurFilter) DirectionBlurFilter = TRef<TDirectionBlurFilter>(new TDirectionBlurFilter(Screen));
        if (!NormalMapFilter) NormalMapFilter = TRef<TNormalMapEnlargeFilter>(new TNormalMapEnlargeFilter(Screen));
      }
      TRef<TShader>& Field = this->*S.Field;
      if (Field) continue;
      const TByteString Code = SceneShaderCode(S.Name);
      // Without code the field stays nil, and the next call tries again.
      if (!Code.View().empty()) Field = TRef<TShader>(new TShader(Screen, Code, S.BlendKind, S.ParamCount));
    }
  }
  // Runs after the guard is released. Filters made above get their first Resize here, and they
  // have no targets to work with until then.
  UpdateTargets();
}

void T3DDrawer::UpdateTargets() {
  const TRect& R = Screen->Rect;
  const int32_t W = R.Right - R.Left, H = R.Bottom - R.Top;
  // The passes run in the screen and, while a transition captures its slides whole, in the
  // show's rectangle, which reaches past the screen under -cover: the extent holds both.
  const TRect Area = GetViewRect();
  // Each dimension takes the larger value: a 1920 x 1080 screen with a 2100 x 1000 area gives 2100
  // x 1080.
  const TRect Extent{0, 0, std::max(W, Area.Right - Area.Left), std::max(H, Area.Bottom - Area.Top)};
  // A pool takes back only targets of its current size: when the extent changed, the effecter
  // gives its targets back before its own pool and the group pool resize.
  if (Effecter && !DrawSameRect(Extent, ScreenRect)) Effecter->ReleaseTargets();
  ScreenRect = Extent;
  // The camera stands over the centre of the screen itself, not of the extent, at a distance of
  // one screen height: 1920 x 1080 at the origin gives (960, 540, -1080).
  Camera = {static_cast<float>((R.Left + R.Right) / 2.0), static_cast<float>((R.Top + R.Bottom) / 2.0),
            static_cast<float>(-H)};
  const TPoint Size{Extent.Right, Extent.Bottom};
  if (!GroupPool) GroupPool = TRef<TRenderTargetManager>(new TRenderTargetManager(true, false, true));
  GroupPool->SetSize(Size);
  if (!HighPrecisionPool) HighPrecisionPool = TRef<TRenderTargetManager>(new TRenderTargetManager(true, true, false));
  HighPrecisionPool->SetSize(Size);
  if (BlurFilter) BlurFilter->Resize(Size);
  if (DirectionBlurFilter) DirectionBlurFilter->Resize(Size);
  if (NormalMapFilter) NormalMapFilter->Resize(Size);
  // Has to follow the creation of GroupPool, whose pointer it takes, and precede SetEffectArea,
  // which uses the effecter without a nil check.
  if (!Effecter) Effecter = TRef<TCustom3DEffecter>(new TCustom3DEffecter(Screen, GroupPool.Get()));
  SetEffectArea(Area);
}

void T3DDrawer::SetEffectArea(const TRect& R) {
  // Targets are given up only when the rectangle really changes, so repeated calls with the same
  // area are cheap; the clip rectangle is set again each time.
  if (!DrawSameRect(Effecter->Rect, R)) {
    Effecter->ReleaseTargets();
    Effecter->SetRect(R);
  }
  Effecter->SetClipRect(R);
}

// Also answers false after Dispose, which clears Screen.
bool T3DDrawer::IsDeviceReady() const { return Screen && Screen->IsReady(); }

uint8_t T3DDrawer::GetApiKind() const {
  T3DEngine* Engine = Get3DEngine();
  return Engine && Screen ? Engine->GetApiKind(Screen->MonitorIndex) : 0;
}

void T3DDrawer::ClearRect(uint32_t Color, const TRect& R) { Screen->ClearRect(Color, R); }

TRect T3DDrawer::GetViewRect() const {
  // Each edge is rounded separately, so areas that share an edge still meet after rounding; 0.4 to
  // 100.6 becomes 0 to 101.
  return {RoundToInt32(View.Area.Left), RoundToInt32(View.Area.Top), RoundToInt32(View.Area.Right),
          RoundToInt32(View.Area.Bottom)};
}

TRect T3DDrawer::FrameViewRect() const {
  // Returns a copy made under the mutex, so a reader never sees a rectangle half written by
  // SetFrameViewRect. The mutex covers FrameView only, not View.
  std::lock_guard<std::mutex> G(FrameViewLock);
  return FrameView;
}

void T3DDrawer::SetFrameViewRect(const TRect& R) {
  std::lock_guard<std::mutex> G(FrameViewLock);
  FrameView = R;
}

// ScreenRect is the extent from the latest UpdateTargets and starts at 0, 0, so the view is out of
// date until that has run after a size change.
void T3DDrawer::SetView2D(const TFloatPoint& O) { Screen->SetViewInfo(View2D(ScreenRect, O)); }

void T3DDrawer::SetViewFromRect(const TFloatRect& R, const TFloatPoint& O) {
  Screen->SetViewInfo(ViewFromRect(R, O));
}

double T3DDrawer::GetScale() const { return ViewScale(View); }
