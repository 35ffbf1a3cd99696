// How a slide object is placed in 3D and animated: the layout from the current animated
// values, the time window, the visible side, projection of points onto the object, its
// corners, the estimate of its largest size on screen, and the colour grading between two key
// frames. The slide is seen by a perspective camera at (W/2, H/2, -H) of the slide, with the
// 3D layer's depth scale.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_set>

#include "device3d/Screen3D.h"
#include "foundation/Assert.h"
#include "objects/ColorGradeWrapper.h"
#include "objects/VykObject.h"
#include "objects/VykSlide.h"
#include "objects/VykSlideHost.h"
#include "scene/Drawer3D.h"
#include "scene/EffectChain.h"
#include "show/FilterChain.h"

namespace objectlayout_impl {

constexpr double DegreesToRadians = std::numbers::pi / 180.0;

// Edge length of two corners.
double CornerDistance(const T3DPoint& A, const T3DPoint& B) {
  const double DX = static_cast<double>(B.X) - A.X, DY = static_cast<double>(B.Y) - A.Y,
               DZ = static_cast<double>(B.Z) - A.Z;
  return std::sqrt(DX * DX + DY * DY + DZ * DZ);
}

// V scaled to length 1; Fallback when V is shorter than 0.000001.
T3DPoint UnitAxis(const T3DPoint& V, const T3DPoint& Fallback) {
  const double L = std::sqrt(static_cast<double>(V.X) * V.X + static_cast<double>(V.Y) * V.Y +
                             static_cast<double>(V.Z) * V.Z);
  if (L < 0.000001) return Fallback;
  return {static_cast<float>(V.X / L), static_cast<float>(V.Y / L), static_cast<float>(V.Z / L)};
}

TObjectFilter* KeyFrameFilters(const TVykObjectProps* Props, int32_t Index) {
  const TVykKeyFrame* K = Props ? Props->KeyFrames.GetItem(Index) : nullptr;
  return K ? K->Filters.Get() : nullptr;
}

// The key-frame times of O's subtree not in Seen, appended to Times in tree order.
void AppendNewKeyFrameTimes(TVykObject* O, std::vector<double>& Times, std::unordered_set<double>& Seen) {
  if (O->Props)
    for (int32_t I = 0; I < O->Props->KeyFrames.Count; ++I) {
      const double T = O->Props->KeyFrames.GetItem(I)->Time;
      // NaN is never equal to itself: every one is appended, as a search would do.
      if (Seen.insert(T).second || T != T) Times.push_back(T);
    }
  for (int32_t I = 0; I < O->ChildCount(); ++I) AppendNewKeyFrameTimes(O->GetChild(I), Times, Seen);
}

}  // namespace objectlayout_impl

// ---- Where the object sits

TFloatPoint TVykObject::GetParentSize() { return Parent ? Parent->Size : Size; }

T3DBasis TVykObject::GetParentPlacement() {
  if (Parent) return Parent->Placement;
  T3DBasis B{};
  Basis3DInit(B, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  return B;
}

double TVykObject::GetSlideTime(int32_t Kind) { return GetSlide()->GetSlideTime(Kind); }

TFloatPoint TVykObject::DesignUnit() {
  // Only the root has no parent, and the root is a slide.
  if (!Parent || Parent->Parent) return {1, 1};
  return GetSlide()->DesignScale();
}

void TVykObject::FillSlideWhenDesignSized() {
  if (!Parent || Parent->Parent) return;
  const TPoint D = GetSlide()->DesignSize;
  if (Size.X == static_cast<float>(D.X) && Size.Y == static_cast<float>(D.Y)) FitMode = 0;
}

T3DPoint TVykObject::GetCamera() {
  const TFloatPoint S = GetSlide()->Size;
  return {S.X / 2, S.Y / 2, -S.Y};
}

TColorProfile* TVykObject::GetOutputProfile() {
  // The host's profile on this thread (nil: the process's output profile).
  TVykSlideHost* Host = GetHost();
  return Host ? Host->GetOutputProfile() : nullptr;
}

// ---- Layout

void TVykObject::ComputeBasis() {
  // The sines and cosines are computed again only for angles that moved.
  const float Angles[3] = {AngleX(), AngleY(), Angle()};
  double* Sines[3] = {&SinX, &SinY, &SinZ};
  double* Cosines[3] = {&CosX, &CosY, &CosZ};
  for (int I = 0; I < 3; ++I) {
    if (Angles[I] == TrigAngles[I]) continue;
    TrigAngles[I] = Angles[I];
    *Sines[I] = std::sin(Angles[I] * objectlayout_impl::DegreesToRadians);
    *Cosines[I] = std::cos(Angles[I] * objectlayout_impl::DegreesToRadians);
  }
  const double KX = EffScaleX, KY = EffScaleY;
  const TMatrix3 Local = {
      static_cast<float>(KX * CosY * CosZ),
      static_cast<float>(KX * CosY * SinZ),
      static_cast<float>(KX * SinY),
      static_cast<float>(KY * (SinX * SinY * CosZ - CosX * SinZ)),
      static_cast<float>(KY * (CosX * CosZ + SinX * SinY * SinZ)),
      static_cast<float>(-KY * SinX * CosY),
      static_cast<float>(-KY * (SinX * SinZ + CosX * SinY * CosZ)),
      static_cast<float>(KY * (SinX * CosZ - CosX * SinY * SinZ)),
      static_cast<float>(KY * CosX * CosY),
  };
  WorldAxes = Parent ? MulMatrix3(Local, Parent->WorldAxes) : Local;
}

void TVykObject::ComputeOrigin(TFloatPoint ParentSize) {
  TFloatPoint P = Pos();
  if (PosMode == 1) {
    P = {static_cast<float>(ParentSize.X * P.X * 0.005), static_cast<float>(ParentSize.Y * P.Y * 0.005)};
  } else {
    // "Absolute": design pixels, in the parent's units.
    const TFloatPoint U = DesignUnit();
    P = {P.X * U.X, P.Y * U.Y};
  }
  const float Z = static_cast<float>(PosZ() * ParentSize.Y / 200.0);
  const T3DPoint Origin = Basis3DPoint(GetParentPlacement(), {P.X, P.Y, Z});
  const TMatrix3& M = WorldAxes;
  PlacementValid =
      Basis3DInit(Placement, Origin, {M[0], M[1], M[2]}, {M[3], M[4], M[5]}, {M[6], M[7], M[8]});
}

void TVykObject::ComputeFrame() {
  FrameParams = BorderParams;
  if (!BorderParams.EnableAspect) FrameParams.Aspect = 0;
  // Frame.S is the key frames' zoom in percent; an offset or a zoom needs the aspect box.
  const double Zoom = 100.0 / (FrameS() * 0.01);
  FrameParams.AspectSize = std::isfinite(Zoom) ? static_cast<float>(Zoom) : 100.0f;
  FrameParams.AspectOffset = {FrameX(), FrameY()};
  FrameParams.EnableAspect = BorderParams.EnableAspect || FrameParams.AspectSize != 100 ||
                             FrameParams.AspectOffset.X != 0 || FrameParams.AspectOffset.Y != 0;
  float B = 0;
  CalcImageFrameRect(FrameRect, FrameParams, GetImageSize(), 1.0f, B);
  DrawnSize = {FloatRectWidth(FrameRect) + 2 * B, FloatRectHeight(FrameRect) + 2 * B};
}

void TVykObject::UpdateLayout(bool Recursive) {
  const TFloatPoint ParentSize = GetParentSize();
  // The fit rule. "None" keeps the object at its own size in design pixels: on the slide
  // itself that is the slide's design scale in each direction (so an object of the design
  // screen's size covers the slide exactly); inside another object the parent's units already
  // follow the slide. A transition buffer is the slide's size already.
  double FX = 1.0, FY = 1.0;
  if (FitMode == 0) {
    if (!SizeFollowsSlide()) {
      const TFloatPoint U = DesignUnit();
      FX = U.X;
      FY = U.Y;
    }
  } else if (FitMode == 1) {
    FX = FY = FitScale(ParentSize, Size);
  } else if (FitMode == 2) {
    const double Inner = FitScale(Size, ParentSize);
    FX = FY = Inner > 0 ? 1.0 / Inner : 0.0;
  }
  EffScaleX = ScaleX() * FX * 0.01;
  EffScaleY = ScaleY() * FY * 0.01;

  const T3DBasis OldPlacement = Placement;
  const TFloatPoint OldContentOrigin = ContentOrigin;
  ComputeBasis();
  ComputeOrigin(ParentSize);

  const TFloatPoint C = Center();
  if (CenterMode == 1) {
    ContentOrigin = {static_cast<float>(-Size.X * C.X * 0.005 - Size.X * 0.5),
                     static_cast<float>(-Size.Y * C.Y * 0.005 - Size.Y * 0.5)};
  } else {
    // "Absolute": Center in the object's own pixels.
    ContentOrigin = {static_cast<float>(-C.X - Size.X * 0.5), static_cast<float>(-C.Y - Size.Y * 0.5)};
  }

  const TVykObjectType Kind = Props ? Props->Kind : pot_Unknown;
  if (Kind == pot_StaticImage || Kind == pot_AniImage || Kind == pot_Video) ComputeFrame();

  Hidden = (ChildInvis && !IsVisibleSide()) || (Parent && Parent->Hidden);

  if (!ChildChanged) {
    ChildChanged = !SameBasis3D(Placement, OldPlacement) || !SameFloatPoint(ContentOrigin, OldContentOrigin) ||
                   DrawnValuesChanged();
  }
  if (Recursive)
    for (int32_t I = 0; I < ChildCount(); ++I) GetChild(I)->UpdateLayout(true);
}

// ---- Animation and the time window

void TVykObject::Animate(double Time, bool Recursive) {
  if (Props) Props->EvaluateAt(Time - GetSlideTime(0), false);
  if (Recursive)
    for (int32_t I = 0; I < ChildCount(); ++I) GetChild(I)->Animate(Time, true);
  const double Start = GetSlideTime(0) + (Props ? Props->GetDeltaTime(0) : 0.0);
  const double End = GetSlideTime(3) - (Props ? Props->GetDeltaTime(1) : 0.0);
  const bool NowActive = Time - Start > -0.00001 && Time - End < 0.00001;
  if (NowActive != Active) ChildChanged = true;
  Active = NowActive;
}

bool TVykObject::IsVisibleSide() {
  if (PointBehindPlane(Placement, GetCamera())) return !HideWhenBack;
  return !HideWhenFront;
}

// ---- Points and corners

bool TVykObject::PointToLocal(TFloatPoint Point, float& LocalX, float& LocalY) {
  if (!PlacementValid) return CallHostCallback();
  const T3DPoint Camera = GetCamera();
  if (Camera.Z == 0) return false;
  T3DPoint OnPlane{};
  ScreenPointToPlane(OnPlane, Point, Placement, Camera, DepthScale);
  const T3DPoint L = Basis3DCoordsZDiv(Placement, OnPlane, DepthScale);
  LocalX = L.X;
  LocalY = L.Y;
  return ContentOrigin.X <= LocalX && LocalX <= ContentOrigin.X + Size.X && ContentOrigin.Y <= LocalY &&
         LocalY <= ContentOrigin.Y + Size.Y;
}

void TVykObject::GetCorners(T3DPoint* Corners, int32_t Count, float Outset) {
  VYK_ASSERT(Count >= 3, "TVykObject.GetCorners: room for fewer than four corners");
  const TFloatPoint O = ContentOrigin;
  const TFloatPoint Local[4] = {{O.X, O.Y}, {O.X + Size.X, O.Y}, {O.X + Size.X, O.Y + Size.Y}, {O.X, O.Y + Size.Y}};
  const float SignX[4] = {-1, 1, 1, -1};
  const float SignY[4] = {-1, -1, 1, 1};
  T3DPoint UX{}, UY{};
  if (Outset != 0) {
    UX = objectlayout_impl::UnitAxis(Placement.AxisX, {1, 0, 0});
    UY = objectlayout_impl::UnitAxis(Placement.AxisY, {0, 1, 0});
  }
  for (int I = 0; I < 4; ++I) {
    T3DPoint P = Basis3DPoint(Placement, {Local[I].X, Local[I].Y, 0});
    if (Outset != 0) P = Point3DAdd(P, Vector3DCombine(UX, UY, SignX[I] * Outset, SignY[I] * Outset));
    Corners[I] = P;
  }
}

void TVykObject::GetScreenCorners(TFloatPoint* Corners, int32_t Count, float Outset) {
  VYK_ASSERT(Count >= 3, "TVykObject.GetScreenCorners: room for fewer than four corners");
  T3DPoint C[4];
  GetCorners(C, 3, Outset);
  const T3DPoint Camera = GetCamera();
  for (int I = 0; I < 4; ++I) Corners[I] = ProjectPoint(C[I], Camera, DepthScale);
}

// ---- Screen-size estimate

void TVykObject::ResetScreenSize() {
  ScreenWidest = 0;
  ScreenTallest = 0;
  ScreenDepth = 1000000.0;
  for (int32_t I = 0; I < ChildCount(); ++I) GetChild(I)->ResetScreenSize();
}

void TVykObject::AccumulateScreenSize() {
  using objectlayout_impl::CornerDistance;
  T3DPoint C[4];
  GetCorners(C, 3, 0);
  const double S = FrameS() * 0.01;
  ScreenWidest = std::max(ScreenWidest, S * std::max(CornerDistance(C[0], C[1]), CornerDistance(C[3], C[2])));
  ScreenTallest = std::max(ScreenTallest, S * std::max(CornerDistance(C[0], C[3]), CornerDistance(C[1], C[2])));
  for (const T3DPoint& P : C) ScreenDepth = std::min(ScreenDepth, static_cast<double>(P.Z));
  for (int32_t I = 0; I < ChildCount(); ++I) GetChild(I)->AccumulateScreenSize();
}

void TVykObject::FinishScreenSize(bool Notify, bool Force) {
  const double Zc = GetCamera().Z / DepthScale;
  const double K = ScreenDepth <= Zc ? 10.0 : 1.0 / (1.0 - ScreenDepth / Zc);
  const TFloatPoint Estimate = {static_cast<float>(ScreenWidest * K), static_cast<float>(ScreenTallest * K)};
  bool Moved = false;
  if (!Notify || Force) {
    ScreenSize = Estimate;
  } else {
    Moved = std::fabs(static_cast<double>(Estimate.X) - ScreenSize.X) > 0.000001 ||
            std::fabs(static_cast<double>(Estimate.Y) - ScreenSize.Y) > 0.000001;
    ScreenSize = Estimate;
  }
  if (Notify && (Moved || Force)) ScreenSizeChanged();
  for (int32_t I = 0; I < ChildCount(); ++I) GetChild(I)->FinishScreenSize(Notify, Force || Moved);
}

void TVykObject::CollectKeyFrameTimes(std::vector<double>& Times) {
  // A set answers "seen already" at once: a slide of many key frames costs linear time.
  std::unordered_set<double> Seen(Times.begin(), Times.end());
  objectlayout_impl::AppendNewKeyFrameTimes(this, Times, Seen);
}

// ---- Colour grading between key frames

void TVykObject::CurrentFilterState(double& Progress, int32_t& Index, bool& IsActive) const {
  Progress = 0;
  Index = -1;
  IsActive = false;
  if (!Props) return;
  const TGroupSpan& S = Props->Spans[fgColor];
  // Before the first key frame and after the last the grading is that one key frame's, however
  // the progress (which modifiers read) runs on.
  Progress = S.Previous == S.Next ? 0.0 : S.Fraction;
  if (S.Last < 0) return;
  Index = S.Previous;
  const bool Before = objectlayout_impl::KeyFrameFilters(Props, S.Previous) != nullptr;
  const bool After = objectlayout_impl::KeyFrameFilters(Props, S.Next) != nullptr;
  IsActive = Progress <= 0 ? Before : Progress >= 1 ? After : (Before || After);
}

bool TVykObject::DrawnValuesChanged() {
  // Every object runs this every step: the values that need no calls come first, and the
  // direction and bokeh only for the few objects whose blur reads them.
  if (!SameFloatRect(FrameRect, CommittedFrameRect)) return true;
  const float Blur = GetBlur();
  if (Blur != CommittedBlur || GetOpacity() != CommittedOpacity) return true;
  if (EffectPassOf(Blur, false, false) == epBlur && BlurFilterOfMode(GetBlurMode()).Directional &&
      (Value(avBlurDir) != CommittedBlurDir || Value(avBlurBokeh) != CommittedBokeh))
    return true;
  return KeyFrameFiltersChanged();
}

bool TVykObject::KeyFrameFiltersChanged() {
  double Progress = 0;
  int32_t Index = -1;
  bool IsActive = false;
  CurrentFilterState(Progress, Index, IsActive);
  if (IsActive != CommittedFilterActive) return true;
  if (!IsActive) return false;
  // Between two key frames the grading mixes their filters by the progress: whether the two
  // chains grade alike is not a cheap question, so a moving progress counts as a change.
  const TGroupSpan& S = Props->Spans[fgColor];
  return (Index != CommittedFilterIndex && S.Previous != S.Next) || Progress != CommittedFilterProgress;
}

void TVykObject::GetColorGrade(TColorGradeInfo& Info, T3DDrawer* Drawer) {
  using objectlayout_impl::KeyFrameFilters;
  Info = TColorGradeInfo{};
  if (!Props || !ColorGrades) return;
  TSysBitmap* Lookup = GetProfileLookup();
  const TGroupSpan& S = Props->Spans[fgColor];
  const bool HasCurrent = S.Last >= 0;
  const int32_t Count = Props->KeyFrames.Count;
  // One wrapper per key frame that grades; slots of key frames that are gone are released.
  for (int32_t I = 0; I < Count; ++I) {
    TObjectFilter* Chain = KeyFrameFilters(Props, I);
    auto* W = static_cast<TColorGradeWrapper*>(ColorGrades->Get(I));
    if (!Chain && !Lookup && !W) continue;
    TObjectFilter* Given = HasCurrent ? Chain : nullptr;
    if (W) W->SetFilters(Given);
    else ColorGrades->PutGrow(I, new TColorGradeWrapper(Given));
  }
  while (ColorGrades->Count() > Count) {
    TRefObject* Gone = ColorGrades->Extract(ColorGrades->Count() - 1);
    if (Gone) RefRelease(Gone);
  }

  const int32_t A = S.Previous, B = S.Next;
  if (!(HasCurrent || Lookup) || A < 0 || A >= Count || B < 0 || B >= Count) return;
  int32_t Level = 3;
  if (!Lookup)
    Level = std::max<int32_t>(CombineFilterKinds(KeyFrameFilters(Props, A)), CombineFilterKinds(KeyFrameFilters(Props, B)));
  if (Level <= 1 || !Drawer || !Drawer->Screen) return;
  TCustomColorGradeTexture* Tex[2] = {nullptr, nullptr};
  const int32_t Slots[2] = {A, B};
  for (int J = 0; J < 2; ++J) {
    auto* W = static_cast<TColorGradeWrapper*>(ColorGrades->Get(Slots[J]));
    if (!W) {
      W = new TColorGradeWrapper(HasCurrent ? KeyFrameFilters(Props, Slots[J]) : nullptr);
      ColorGrades->PutGrow(Slots[J], W);
    }
    Tex[J] = W->GetTexture(Drawer->Screen, Level, Lookup);
  }
  if (!Tex[0] || !Tex[1]) return;
  Info.Lut1 = Tex[0];
  Info.Lut2 = Tex[1];
  Info.Amount = static_cast<float>(S.Fraction);
  Info.Kind = Level == 3 ? 1 : 2;
}
