#include "imaging/RasterHelper.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "foundation/Assert.h"
#include "imaging/Colors.h"
#include "imaging/PixelFormat.h"

namespace {

// Path points farther out than this are pulled in to it (still far outside any bitmap, and
// well inside the rasterizer's fixed-point range).
constexpr float PointLimit = 67108864.0f;  // 2^26

// The pen widths below this draw nothing.
constexpr float MinPenWidth = 0.0001f;

// Curves are halved until a piece spans less than this in x and y (target pixels).
bool IsFlatEnough(TFloatPoint From, TFloatPoint To) {
  return std::fabs(To.X - From.X) < 2 && std::fabs(To.Y - From.Y) < 2;
}

// The curve of control points C at T, computed in double from the Bernstein form.
TFloatPoint CurveAt(const std::array<TFloatPoint, 3>& C, float T) {
  const double U = 1.0 - T, K0 = U * U, K1 = 2.0 * T * U, K2 = static_cast<double>(T) * T;
  return {static_cast<float>(K0 * C[0].X + K1 * C[1].X + K2 * C[2].X),
          static_cast<float>(K0 * C[0].Y + K1 * C[1].Y + K2 * C[2].Y)};
}
TFloatPoint CurveAt(const std::array<TFloatPoint, 4>& C, float T) {
  const double U = 1.0 - T, K0 = U * U * U, K1 = 3.0 * T * U * U, K2 = 3.0 * T * T * U,
               K3 = static_cast<double>(T) * T * T;
  return {static_cast<float>(K0 * C[0].X + K1 * C[1].X + K2 * C[2].X + K3 * C[3].X),
          static_cast<float>(K0 * C[0].Y + K1 * C[1].Y + K2 * C[2].Y + K3 * C[3].Y)};
}

// Emits line-tos along the curve from S (at T0) to E (at T1), halving the interval while a
// piece is not flat; Depth bounds the halvings (a piece past the budget is dropped). A piece
// counts as flat only when its midpoint also lies near its start, so a curve that returns to
// where it began (a loop) is still followed.
template <class TControl, class TLineTo>
void Flatten(const TControl& C, float T0, float T1, TFloatPoint S, TFloatPoint E, int32_t Depth, TLineTo& LineTo) {
  if (Depth - 1 <= 0) return;
  if (T1 - T0 > 0) {
    const float Tm = static_cast<float>((static_cast<double>(T0) + T1) / 2);
    const TFloatPoint M = CurveAt(C, Tm);
    if (!IsFlatEnough(S, E) || !IsFlatEnough(S, M)) {
      Flatten(C, T0, Tm, S, M, Depth - 1, LineTo);
      Flatten(C, Tm, T1, M, E, Depth - 1, LineTo);
      return;
    }
  }
  LineTo(E);
}

uint32_t SwapRedBlue(uint32_t C) { return (C & 0xFF00FF00u) | (C & 0xFF) << 16 | ((C >> 16) & 0xFF); }

// Round(V / 255) for V in 0..65535.
uint32_t Div255(uint32_t V) {
  V += 128;
  return (V + (V >> 8)) >> 8;
}

// Composites Color (not premultiplied) over a premultiplied pixel.
void BlendOntoPremultiplied(TFColorA& Pixel, uint32_t Color) {
  const uint32_t A = Color >> 24;
  if (A == 0) return;
  const uint32_t B = Color & 0xFF, G = (Color >> 8) & 0xFF, R = (Color >> 16) & 0xFF;
  if (A == 255) {
    Pixel = {static_cast<uint8_t>(B), static_cast<uint8_t>(G), static_cast<uint8_t>(R), 255};
    return;
  }
  const uint32_t Keep = 255 - A;
  Pixel.B = static_cast<uint8_t>(Div255(B * A + Pixel.B * Keep));
  Pixel.G = static_cast<uint8_t>(Div255(G * A + Pixel.G * Keep));
  Pixel.R = static_cast<uint8_t>(Div255(R * A + Pixel.R * Keep));
  Pixel.A = static_cast<uint8_t>(A + Div255(Pixel.A * Keep));
}

// Paints Color (ARGB in the target's channel order) with coverage Cov (1..256).
template <bool Premultiplied>
inline void PaintPixel(TFColorA& Pixel, uint32_t Color, int32_t Cov) {
  if (Cov < 256) Color = (Color & 0x00FFFFFF) | (((Color >> 24) * static_cast<uint32_t>(Cov)) >> 8) << 24;
  if constexpr (Premultiplied) {
    BlendOntoPremultiplied(Pixel, Color);
  } else {
    const uint32_t A = Color >> 24;
    if (A == 255) Pixel = std::bit_cast<TFColorA>(Color);
    else if (A != 0) BlendARGBOnto(Pixel, Color);
  }
}

template <bool Premultiplied>
void PaintSolidRun(TFColorA* Line, const int16_t* Cov, int32_t First, int32_t Last, uint32_t Color) {
  for (int32_t X = First; X <= Last; ++X)
    if (const int32_t C = Cov[X]) PaintPixel<Premultiplied>(Line[X], Color, C);
}

// Each pixel takes the gradient's colour at its integer position, as TLinearGradient::ColorAt
// computes it, with the row's share of the projection worked out once.
template <bool Premultiplied, bool Swapped>
void PaintGradientRun(TFColorA* Line, const int16_t* Cov, int32_t First, int32_t Last, const TLinearGradient& G,
                      int32_t Row) {
  const TFlatBasis& B = G.Basis();
  const uint32_t* Colors = G.Colors();
  const double DY = static_cast<float>(static_cast<float>(Row) - B.Origin.Y);
  const double RowPart = DY * B.AxisY.X;
  for (int32_t X = First; X <= Last; ++X) {
    const int32_t C = Cov[X];
    if (!C) continue;
    const double DX = static_cast<float>(static_cast<float>(X) - B.Origin.X);
    uint32_t Color = Colors[TLinearGradient::IndexOf(static_cast<float>((DX * B.AxisY.Y - RowPart) * B.InvDet))];
    if constexpr (Swapped) Color = SwapRedBlue(Color);
    PaintPixel<Premultiplied>(Line[X], Color, C);
  }
}

}  // namespace

TFloatPoint IdentityTransform(void*, TRasterHelper&, const TPathItem& Item) { return {Item.X, Item.Y}; }

TRasterHelper::TRasterHelper() : FRasterizer(MakeRef<TRasterizer>()), FOutline(MakeRef<TOutline>()) {
  FOutline->OnSpan = PaintSpan;
  FOutline->SpanData = this;
  FStrokePoints.reserve(64);
}

void TRasterHelper::Dispose() {
  const bool Painting = FBitmap.Get() != nullptr;
  FBitmap = nullptr;
  FOutline = nullptr;
  FRasterizer = nullptr;
  TRefObject::Dispose();
  VYK_ASSERT(!Painting, "Previous TRasterHelper.BeginPaint not Closed");
}

void TRasterHelper::CheckIdle() { VYK_ASSERT(!FBitmap, "Previous TRasterHelper.BeginPaint not Closed"); }

void TRasterHelper::BeginPaint(int32_t W, int32_t H) { BeginPaintColor(W, H, Color & 0x00FFFFFF); }

void TRasterHelper::BeginPaintColor(int32_t W, int32_t H, uint32_t Fill) {
  CheckIdle();
  VYK_ASSERT(W >= 1 && H >= 1, "TRasterHelper.BeginPaint: W or H = 0");
  auto Bitmap = MakeRef<TDirectBitmap>(W, H, PixelFormatA8R8G8B8);
  Bitmap->FillRect({0, 0, W, H}, Fill);
  FBitmap = std::move(Bitmap);
  FTarget = TTarget::Straight;
}

void TRasterHelper::BeginPaintOn(TDirectBitmap* Bitmap) {
  CheckIdle();
  VYK_ASSERT(Bitmap != nullptr, "ABitmap Parameter Not Assigned");
  TPixelFormat* Format = Bitmap->PixelFormat();
  if (Format == PixelFormatA8R8G8B8) FTarget = TTarget::Straight;
  else if (Format == PixelFormatA8B8G8R8) FTarget = TTarget::StraightSwapped;
  else if (Format == PixelFormatA8r8g8b8) FTarget = TTarget::Premultiplied;
  else VYK_FAIL("Ivalid ABitmap PixelFormat");
  FBitmap = ShareRef(Bitmap);
}

TRef<TDirectBitmap> TRasterHelper::EndPaint() {
  VYK_ASSERT(FBitmap, "No Previous Call of TRasterHelper.BeginPaint");
  return std::move(FBitmap);
}

void TRasterHelper::ResetTransform() {
  OnTransformPoint = IdentityTransform;
  TransformData = nullptr;
}

bool TRasterHelper::PathPoint(const TPathItem& Item, TFloatPoint& P) {
  P = OnTransformPoint(TransformData, *this, Item);
  if (std::isnan(P.X) || std::isnan(P.Y)) return false;
  P.X = std::clamp(P.X, -PointLimit, PointLimit);
  P.Y = std::clamp(P.Y, -PointLimit, PointLimit);
  return true;
}

void TRasterHelper::MoveTo(TFloatPoint P) {
  if (FStrokeMode == Fill) FOutline->MoveTo(P);
  else StrokeMoveTo(P);
}

void TRasterHelper::LineTo(TFloatPoint P) {
  if (FStrokeMode == Fill) FOutline->LineTo(P);
  else FStrokePoints.push_back(P);
}

bool TRasterHelper::DrawPath(const TPath& Path, bool EvenOdd) {
  VYK_ASSERT(OnTransformPoint != nullptr, "");
  VYK_ASSERT(FBitmap, "No Previous Call of TRasterHelper.BeginPaint");
  FOutline->Reset();
  FStrokePoints.clear();
  if (FStrokeMode == Fill) {
    FOutline->EvenOdd = EvenOdd;
  } else {
    if (!(FPenWidth >= MinPenWidth)) return true;
    FOutline->EvenOdd = false;
  }
  // A count beyond the items held is a broken path, not a reason to read past them.
  if (Path.Count > static_cast<int64_t>(Path.Items.size())) return false;

  auto Line = [this](TFloatPoint P) { LineTo(P); };
  TFloatPoint P0{0, 0};
  bool FigureStart = true;
  for (int32_t I = 0; I < Path.Count; ++I) {
    const int32_t Kind = Path.Items[I].Kind;
    if (FigureStart) {
      if (Kind != PathKindMove) return false;
      FigureStart = false;
    }
    if (Kind == PathKindBreak) {
      FigureStart = true;
      continue;
    }
    if (Kind < PathKindMove || Kind > PathKindCubic) VYK_FAIL("Unknown Path Command");
    TFloatPoint P;
    if (!PathPoint(Path.Items[I], P)) return false;
    switch (Kind) {
      case PathKindMove: MoveTo(P); P0 = P; break;
      case PathKindLine: LineTo(P); P0 = P; break;
      case PathKindQuadratic: {
        std::array<TFloatPoint, 3> C{P0, P, {}};
        if (Path.Count - I < 2 || !PathPoint(Path.Items[I + 1], C[2])) return false;
        Flatten(C, 0.0f, 1.0f, P0, C[2], 32, Line);
        I += 1;
        P0 = C[2];
        break;
      }
      default: {
        std::array<TFloatPoint, 4> C{P0, P, {}, {}};
        if (Path.Count - I < 3 || !PathPoint(Path.Items[I + 1], C[2]) || !PathPoint(Path.Items[I + 2], C[3]))
          return false;
        Flatten(C, 0.0f, 1.0f, P0, C[3], 32, Line);
        I += 2;
        P0 = C[3];
        break;
      }
    }
  }
  if (FStrokeMode != Fill) StrokeFlush();
  const int32_t W = std::min(ClipRect.Right, FBitmap->Width());
  const int32_t H = std::min(ClipRect.Bottom, FBitmap->Height());
  if (W >= 1 && H >= 1) FRasterizer->Render(*FOutline, W, H);
  return true;
}

bool TRasterHelper::StrokePath(const TPath& Path, float Width, bool Closed) {
  FPenWidth = Width;
  FStrokeMode = Closed ? StrokeClosed : StrokeOpen;
  struct TRestore {
    int32_t& Mode;
    ~TRestore() { Mode = Fill; }
  } Restore{FStrokeMode};
  return DrawPath(Path, false);
}

void TRasterHelper::StrokeMoveTo(TFloatPoint P) {
  StrokeFlush();
  FStrokePoints.push_back(P);
}

void TRasterHelper::StrokeFlush() {
  const std::size_t N = FStrokePoints.size();
  if (N >= 2 && FPenWidth > MinPenWidth) {
    // Each segment offset by half the pen to one side on the way out and to the other on the
    // way back; consecutive offsets joined straight (bevel joins), no caps.
    const float Half = FPenWidth / 2;
    TFloatPoint A = FStrokePoints[0];
    auto Step = [&](TFloatPoint B, bool FirstOfPass, bool Back) {
      TFlatVector O{B.Y - A.Y, A.X - B.X};
      const float Length = FlatVectorLength(O);
      if (IsNonZero(Length)) O = FlatVectorScale(O, Half / Length);
      const TFloatPoint From = FlatVectorAdd(A, O);
      if (FirstOfPass && (!Back || FStrokeMode == StrokeClosed)) FOutline->MoveTo(From);
      else FOutline->LineTo(From);
      FOutline->LineTo(FlatVectorAdd(B, O));
      A = B;
    };
    for (std::size_t I = 0; I < N; ++I) Step(FStrokePoints[I], I == 0, false);
    for (std::size_t I = N; I-- > 0;) Step(FStrokePoints[I], I == N - 1, true);
  }
  FStrokePoints.clear();
}

void TRasterHelper::PaintSpan(void* Data, TOutline&, int32_t Row, int32_t First, int32_t Last,
                              std::span<const int16_t> Coverage) {
  TRasterHelper& Self = *static_cast<TRasterHelper*>(Data);
  if (Row < Self.ClipRect.Top) return;
  First = std::max(First, Self.ClipRect.Left);
  if (First > Last) return;
  TFColorA* Line = Self.FBitmap->Rows32()[Row].data();
  const int16_t* Cov = Coverage.data();
  const bool Premultiplied = Self.FTarget == TTarget::Premultiplied;
  const bool Swapped = Self.FTarget == TTarget::StraightSwapped;
  if (const TLinearGradient* G = Self.Gradient) {
    if (Premultiplied) PaintGradientRun<true, false>(Line, Cov, First, Last, *G, Row);
    else if (Swapped) PaintGradientRun<false, true>(Line, Cov, First, Last, *G, Row);
    else PaintGradientRun<false, false>(Line, Cov, First, Last, *G, Row);
    return;
  }
  const uint32_t Color = Swapped ? SwapRedBlue(Self.Color) : Self.Color;
  if (Premultiplied) PaintSolidRun<true>(Line, Cov, First, Last, Color);
  else PaintSolidRun<false>(Line, Cov, First, Last, Color);
}
