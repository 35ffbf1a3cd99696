/*
 * Draws the cross-fade and the slide, and mirrors a slide's state for the outgoing image of a
 * push. The cross-fade hands two triangles of uniform alpha to the controller's multi-tile, which
 * splits them among the tiles. The slide walks the tiles itself, because it needs textured
 * triangles and the multi-tile fails on those. Both take their progress as Time multiplied by
 * InvDuration.
 */
#include "scene/transitions/SlideFilters.h"

#include <algorithm>
#include <array>

#include "scene/transitions/TriController.h"

void TAlphaFilter::Draw(TEffController* Controller) {
  if (!Controller) return;
  // Progress scaled to 0..255, so the alpha is 127.5 halfway through; the clamps below hold it in
  // range when Time lies outside the transition.
  float A = static_cast<float>(static_cast<double>(255.0f * Time) * InvDuration);
  if (A < 0) A = 0;
  if (A > 255) A = 255;
  TMultiTile* Tile = Controller->GetMultiTile();
  Tile->BeginDraw(true, false);
  const float L = static_cast<float>(OutRect.Left), T = static_cast<float>(OutRect.Top);
  const float R = static_cast<float>(OutRect.Right), B = static_cast<float>(OutRect.Bottom);
  const std::array<TPointInfo, 3> First{PointInfo(L, T, A), PointInfo(R, T, A), PointInfo(L, B, A)};
  const std::array<TPointInfo, 3> Second{PointInfo(R, B, A), PointInfo(L, B, A), PointInfo(R, T, A)};
  Tile->AddTriangle(First);
  Tile->AddTriangle(Second);
  Tile->EndDraw();
}

TSlideFilter::TSlideFilter(int32_t ADirection) : Direction(ADirection) { ExtendEdges = true; }

void TSlideFilter::Draw(TEffController* Controller) {
  if (!Controller) return;
  TRect Clip{};
  Controller->GetClipRect(Clip);
  const float W = static_cast<float>(static_cast<int64_t>(Clip.Right) - Clip.Left);
  const float H = static_cast<float>(static_cast<int64_t>(Clip.Bottom) - Clip.Top);
  float DX = 0, DY = 0;
  if (Direction < 3) {
    DX = static_cast<float>(static_cast<double>(W * Time) * InvDuration);
  } else {
    DY = static_cast<float>(static_cast<double>(H * Time) * InvDuration);
  }
  // The shift shrinks from a full clip size to zero: with W = 800 at a quarter of the way DX is
  // 200, so direction 1 gives -600 and direction 2 gives 600.
  switch (Direction) {
    case 1: DX = DX - W; break;
    case 2: DX = W - DX; break;
    case 3: DY = DY - H; break;
    case 4: DY = H - DY; break;
    default:
      // Any other direction leaves the image in place for the whole transition.
      DX = 0;
      DY = 0;
      break;
  }
  for (int32_t IY = 0; IY < Controller->Rows; ++IY) {
    for (int32_t IX = 0; IX < Controller->Cols; ++IX) {
      TEffTile* Tile = Controller->GetTile(IX, IY);
      const TRect R{std::max(Tile->Rect.Left, Clip.Left), std::max(Tile->Rect.Top, Clip.Top),
                    std::min(Tile->Rect.Right, Clip.Right), std::min(Tile->Rect.Bottom, Clip.Bottom)};
      // A tile outside the clip has an empty or inverted intersection and is left untouched,
      // without even a BeginDraw.
      if (R.Right <= R.Left || R.Bottom <= R.Top) continue;
      const float L = static_cast<float>(R.Left), T = static_cast<float>(R.Top);
      const float Rt = static_cast<float>(R.Right), B = static_cast<float>(R.Bottom);
      // Every vertex samples its own corner of the image and lands moved by (DX, DY).
      const std::array<TPointInfo, 3> Src1{PointInfo(L, T, 255), PointInfo(Rt, T, 255), PointInfo(L, B, 255)};
      const std::array<TPointInfo, 3> Src2{PointInfo(Rt, B, 255), PointInfo(L, B, 255), PointInfo(Rt, T, 255)};
      std::array<TPointInfo, 3> Dst1 = Src1, Dst2 = Src2;
      for (auto* Dst : {&Dst1, &Dst2}) {
        for (TPointInfo& P : *Dst) {
          P.X += DX;
          P.Y += DY;
        }
      }
      Tile->BeginDraw(true, false);
      Tile->AddTexturedTriangle(Src1, Dst1);
      Tile->AddTexturedTriangle(Src2, Dst2);
      Tile->EndDraw();
    }
  }
}

TPushFilter::TPushFilter(int32_t ADirection, TDrawItem*) : TSlideFilter(ADirection) {}

void SwapForPush(TSlideFilter& Filter) {
  // Changes the filter in place. With Duration 2 and Time 0.5, direction 1 becomes direction 2 at
  // time 1.5: the outgoing image stands W / 4 to the right and the incoming one 3W / 4 to the
  // left, so their edges meet.
  Filter.Time = Filter.Duration - Filter.Time;
  switch (Filter.Direction) {
    case 1: Filter.Direction = 2; break;
    case 2: Filter.Direction = 1; break;
    case 3: Filter.Direction = 4; break;
    case 4: Filter.Direction = 3; break;
    default: break;
  }
}
