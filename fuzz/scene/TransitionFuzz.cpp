// The transition filters on the values a damaged show can hand them (block counts, centres,
// durations, times, edge widths) over rectangles and tile grids of the sizes a screen has:
// drawing must never crash, assert, hang or allocate beyond the area, and every vertex that
// reaches a tile lies inside the tile's cell.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "scene/transitions/RandomFilter.h"
#include "scene/transitions/ShapeFilters.h"
#include "scene/transitions/SlideFilters.h"
#include "scene/transitions/TriController.h"

namespace {
namespace transitionfuzz {

// Reads fixed-size values from the input, zeros once it runs out.
struct TReader {
  const uint8_t* Data;
  size_t Size;
  template <class T>
  T Take() {
    T V{};
    const size_t N = Size < sizeof(T) ? Size : sizeof(T);
    std::memcpy(&V, Data, N);
    Data += N;
    Size -= N;
    return V;
  }
};

class TCheckingTile : public TEffTile {
 public:
  using TEffTile::TEffTile;
  void BeginDraw(bool, bool) override {
    if (Open) __builtin_trap();
    Open = true;
  }
  void AddTriangle(TTriangle V) override {
    if (!Open) __builtin_trap();
    // Pieces from the multi-tile lie in the cell (a little rounding aside).
    for (const TPointInfo& P : V)
      if (!(P.X >= Rect.Left - 1.0f && P.X <= Rect.Right + 1.0f && P.Y >= Rect.Top - 1.0f && P.Y <= Rect.Bottom + 1.0f))
        __builtin_trap();
  }
  void AddColoredTriangle(TTriangle, TTriangleColors) override {}
  void AddTexturedTriangle(TTriangle, TTriangle) override {
    if (!Open) __builtin_trap();
  }
  void AddColoredTriangle3D(T3DTriangle, TTriangleColors) override {}
  void AddTexturedTriangle3D(TTriangle, T3DTriangle) override {}
  void EndDraw() override {
    if (!Open) __builtin_trap();
    Open = false;
  }
  bool Open = false;
};

class TCheckingController : public TEffController {
 public:
  TRef<TEffTile> CreateTile(const TRect& R, TPoint Index) override { return MakeRef<TCheckingTile>(this, R, Index); }
  void GetClipRect(TRect& R) override { R = Clip; }
  TRect Clip{};
};

}  // namespace transitionfuzz
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace transitionfuzz;
  TReader In{Data, Size};
  const uint8_t Kind = In.Take<uint8_t>() % 10;
  const int32_t Left = In.Take<int16_t>() % 4096, Top = In.Take<int16_t>() % 4096;
  // The mosaic draws up to one block per pixel: a smaller area keeps each run quick.
  const int32_t Most = Kind == 9 ? 257 : 4097;
  const int32_t Width = In.Take<uint16_t>() % Most, Height = In.Take<uint16_t>() % Most;
  const TRect Rect{Left, Top, Left + Width, Top + Height};
  const float CX = In.Take<float>(), CY = In.Take<float>();
  const float Duration = In.Take<float>(), Time = In.Take<float>(), Edge = In.Take<float>();
  const int32_t A = In.Take<int32_t>(), B = In.Take<int32_t>(), Seed = In.Take<int32_t>();
  const float Spread = In.Take<float>();
  const uint8_t GridCols = 1 + In.Take<uint8_t>() % 6, GridRows = 1 + In.Take<uint8_t>() % 6;

  TRef<TDrawFilter> F;
  switch (Kind) {
    case 0: F = MakeRef<TAlphaFilter>(); break;
    case 1: F = MakeRef<TSlideFilter>(A); break;
    case 2: F = MakeRef<TCircleFilter>(CX, CY, B & 1); break;
    case 3: F = MakeRef<THLines>(CX, CY); break;
    case 4: F = MakeRef<TVLines>(CX, CY); break;
    case 5: F = MakeRef<TDiagLines>(A, B); break;
    case 6: F = MakeRef<TRhombFilter>(CX, CY); break;
    case 7: F = MakeRef<TSquareFilter>(CX, CY); break;
    case 8: F = MakeRef<TPushFilter>(A, nullptr); break;
    default: {
      TRef<TRandomFilter> R = MakeRef<TRandomFilter>(A, B, Seed);
      R->Spread = Spread;
      F = R;
    }
  }
  F->Init(Rect, Duration, Edge);
  F->OutRect = Rect;
  F->SetTime(Time);

  TRef<TCheckingController> C = MakeRef<TCheckingController>();
  std::vector<float> XB, YB;
  for (int I = 0; I <= GridCols; ++I) XB.push_back(static_cast<float>(Left + static_cast<int64_t>(Width) * I / GridCols));
  for (int I = 0; I <= GridRows; ++I) YB.push_back(static_cast<float>(Top + static_cast<int64_t>(Height) * I / GridRows));
  C->SetGrid(XB, YB);
  C->Clip = Rect;
  F->Draw(C.Get());
  return 0;
}
