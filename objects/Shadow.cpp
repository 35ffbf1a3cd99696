/*
 * Requests shadow images by name and draws them under their objects. Both factories copy the
 * parameters, build an image name through ShadowRequest and keep the image that GetImage answers;
 * Matches later compares keys, so an owner can tell whether the shadow still fits. Draw and
 * GetPlacement recompute the reduction factor from the rectangle and margins, which has to agree
 * with the factor the generator reduced the working bitmap by.
 */
#include "objects/Shadow.h"

#include <algorithm>
#include <cmath>

#include "foundation/Assert.h"
#include "imaging/BitmapStore.h"
#include "imaging/PixelFormat.h"
#include "scene/DrawParams.h"
#include "scene/Drawer3D.h"
#include "show/FileAccessor.h"

namespace {

// The image of a shadow's parameters with Size replaced for the request only.
TRef<TImage> ShadowRequest(TShadowParams Params, float Size, TFileAccessor* Accessor) {
  // SetSize clears the key only when the size changes, so a key copied along with the parameters
  // is dropped here first.
  Params.Key.clear();
  Params.SetSize(Size);
  return GetImage(Accessor, ShadowImageName(Params));
}

// 2 to the mip level, the level kept within what a float can scale by.
float ShadowMipScale(int32_t Level) { return std::ldexp(1.0f, std::clamp(Level, 0, 30)); }

float ShadowLength2D(const T3DPoint& V) { return std::sqrt(V.X * V.X + V.Y * V.Y); }

T3DPoint ShadowScaled(const T3DPoint& V, float S) { return {V.X * S, V.Y * S, V.Z * S}; }

T3DPoint ShadowAdd(const T3DPoint& A, const T3DPoint& B) { return {A.X + B.X, A.Y + B.Y, A.Z + B.Z}; }

// V scaled to unit length; V itself when it has none.
T3DPoint ShadowUnit(const T3DPoint& V) {
  const float L = std::sqrt(V.X * V.X + V.Y * V.Y + V.Z * V.Z);
  return L > 0 ? ShadowScaled(V, 1.0f / L) : V;
}

}  // namespace

// A 400 x 400 rectangle without margins has area 160000, so G is 0.5 and the result 200 x 200.
// Size is left alone; CreateNormalized scales it for the request.
TShadowParams ShadowNormalized(const TShadowParams& Params) {
  VYK_ASSERT(Params.Rect.Left == 0, "Shadow normalisation: the rectangle must start at x 0");
  VYK_ASSERT(Params.Rect.Top == 0, "Shadow normalisation: the rectangle must start at y 0");
  TShadowParams N = Params;
  const double Area = (static_cast<double>(Params.Rect.Right) + 2.0 * Params.MarginX) *
                      (static_cast<double>(Params.Rect.Bottom) + 2.0 * Params.MarginY);
  const double G = std::isfinite(Area) && Area > 0 ? std::sqrt(40000.0 / Area) : 1.0;
  N.Rect.Right = static_cast<float>(std::nearbyint(Params.Rect.Right * G));
  N.Rect.Bottom = static_cast<float>(std::nearbyint(Params.Rect.Bottom * G));
  N.MarginX = static_cast<float>(std::nearbyint(Params.MarginX * G));
  N.MarginY = static_cast<float>(std::nearbyint(Params.MarginY * G));
  N.SourceName = std::u16string(ShadowNoSource);
  // Both cached keys describe the sizes before scaling and would otherwise be taken for those of
  // N.
  N.Key.clear();
  N.NormalizedKey.clear();
  return N;
}

TRef<TShadow> TShadow::CreateForImage(TBitmap* ObjectBitmap, const std::u16string& SourceName,
                                      const TShadowParams& Params, float Scale, TFileAccessor* Accessor) {
  TRef<TShadow> S = MakeRef<TShadow>();
  S->Params = Params;
  S->Params.Key.clear();
  const bool HasSource = ObjectBitmap && ObjectBitmap->PixelFormat() == PixelFormatA8R8G8B8 && !SourceName.empty() &&
                         !Params.NoSource;
  S->Params.SourceName = HasSource ? SourceName : std::u16string(ShadowNoSource);
  // Only the request sees Scale; the stored Size stays unscaled, so Matches compares like with
  // like.
  S->Image = ShadowRequest(S->Params, S->Params.Size * Scale, Accessor);
  // The image of a text shadow is an empty carrier; its line shadows are found through the store's
  // tag.
  if (S->Image)
    if (TShadowList* List = S->Image->Store()->FindTag<TShadowList>())
      for (int32_t I = 0; I < List->Count(); ++I)
        if (auto* Line = dynamic_cast<TShadow*>(List->Get(I))) S->Lines.push_back(ShareRef(Line));
  return S;
}

TRef<TShadow> TShadow::CreateNormalized(const TShadowParams& Params, TFileAccessor* Accessor) {
  TRef<TShadow> S = MakeRef<TShadow>();
  S->Params = ShadowNormalized(Params);
  // Despite its name this is the side of a square of equal area. With a 400 x 400 box normalised
  // to 200 x 200 it is 200, so Size 10 is requested as 5.
  const float Area = std::sqrt(std::max(S->Params.Rect.Right * S->Params.Rect.Bottom, 0.0f));
  S->Image = ShadowRequest(S->Params, Area * S->Params.Size / 400.0f, Accessor);
  S->Normalized = true;
  return S;
}

void TShadow::Dispose() {
  Image = nullptr;
  Lines.clear();
  TRefObject::Dispose();
}

bool TShadow::Matches(TShadowParams& Given) {
  // NoSource is not part of the key and is compared on its own. SourceName is not in it either, so
  // a change of source alone does not show here.
  if (Given.NoSource != Params.NoSource) return false;
  if (Normalized) {
    if (Given.NormalizedKey.empty()) {
      TShadowParams N = ShadowNormalized(Given);
      Given.NormalizedKey = ShadowKey(N);
    }
    return Given.NormalizedKey == ShadowKey(Params);
  }
  return ShadowKey(Given) == ShadowKey(Params);
}

void TShadow::Draw(T3DDrawer* Drawer, const T3DPoint& Position, const TFloatPoint& Anchor, T3DPoint AxisX,
                   T3DPoint AxisY, float Distance, double Angle, float Opacity, TFColor Colour) {
  // Written as a negation so that a NaN opacity draws nothing too.
  if (!(Opacity > 0) || !Drawer || !Image) return;
  TDrawImageParams P = DefaultImageParams;
  P.Opacity = Opacity;
  P.UseColor = true;
  P.Color = Colour;

  const float M = ShadowMipScale(Params.MipLevel);
  const float SW = Params.Rect.Right - Params.Rect.Left + 2 * Params.MarginX;
  const float SH = Params.Rect.Bottom - Params.Rect.Top + 2 * Params.MarginY;
  // The axes of a normalised shadow span the whole rectangle; dividing by its size with margins
  // makes them one pixel long, as the code below expects.
  if (Normalized && SW != 0 && SH != 0) {
    AxisX = ShadowScaled(AxisX, 1.0f / SW);
    AxisY = ShadowScaled(AxisY, 1.0f / SH);
  }

  const double A = Angle * M_PI / 180.0;
  // The geometric mean of the axis lengths, Z ignored: lengths 2 and 8 give 4, so Distance 50 with
  // DistanceScale 1 moves the shadow by 2.
  const float D = std::sqrt(ShadowLength2D(AxisX) * ShadowLength2D(AxisY)) * Distance * DistanceScale * 0.01f;
  const auto CosD = static_cast<float>(std::cos(A) * D), SinD = static_cast<float>(std::sin(A) * D);
  T3DPoint Pos = Position;
  // Along the object's axes the offset turns with the object; otherwise the angle is measured in
  // the scene's X and Y.
  if (Params.AlongObjectAxes) {
    Pos = ShadowAdd(Pos, ShadowAdd(ShadowScaled(ShadowUnit(AxisX), CosD), ShadowScaled(ShadowUnit(AxisY), SinD)));
  } else {
    Pos.X += CosD;
    Pos.Y += SinD;
  }

  // Blur padding makes the image larger than the reduced area, so the position steps back by half
  // the excess. With SW 400, F 2, M 1 and IW 230 that is 2 x (230 - 200) / 2 = 30 steps of AxisX.
  const auto F = static_cast<float>(ShadowDownsampleFactor(SW, SH));
  const auto IW = static_cast<float>(Image->Params().Size.X), IH = static_cast<float>(Image->Params().Size.Y);
  const float MF = M * F;
  Pos = ShadowAdd(Pos, ShadowAdd(ShadowScaled(AxisX, -MF * (IW - SW / F) / 2),
                                 ShadowScaled(AxisY, -MF * (IH - SH / F) / 2)));
  // Only now do the axes grow to one image pixel; the step back above already contains MF. Anchor
  // is divided by MF to match.
  AxisX = ShadowScaled(AxisX, MF);
  AxisY = ShadowScaled(AxisY, MF);
  Drawer->DrawImage(Image.Get(), Pos, {Anchor.X / MF, Anchor.Y / MF}, AxisX, AxisY, P);
}

// W and H are the unreduced area, margins included. Offset is the distance Draw steps back, as a
// positive number. Without an image the result is nil, though Scale and Offset are still written.
TImage* TShadow::GetPlacement(float W, float H, float& Scale, TFloatPoint& Offset) {
  const auto F = static_cast<float>(ShadowDownsampleFactor(W, H));
  Scale = ShadowMipScale(Params.MipLevel) * F;
  const TPoint S = Image ? Image->Params().Size : TPoint{0, 0};
  Offset = {Scale * (static_cast<float>(S.X) - W / F) / 2, Scale * (static_cast<float>(S.Y) - H / F) / 2};
  return Image.Get();
}

void TShadow::Preload(T3DDrawer* Drawer) {
  if (Drawer && Image) Drawer->PreloadImage(Image.Get(), DefaultImageParams);
}

void TShadowList::Dispose() {
  FreeItems();
  TList::Dispose();
}
