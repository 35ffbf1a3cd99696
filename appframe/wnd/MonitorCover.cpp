#include "appframe/wnd/MonitorCover.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "foundation/FloatTypes.h"

namespace {
namespace monitorcover_impl {

bool CoverEmpty(const TRect& R) { return R.Left >= R.Right || R.Top >= R.Bottom; }

bool CoverMeets(const TRect& A, const TRect& B) {
  return A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
}

// V clamped to the Int32 range.
int32_t CoverClamp(int64_t V) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(V, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The sorted, distinct values of V.
void CoverDistinct(std::vector<int64_t>& V) {
  std::sort(V.begin(), V.end());
  V.erase(std::unique(V.begin(), V.end()), V.end());
}

}  // namespace monitorcover_impl
}  // namespace

using namespace monitorcover_impl;

std::optional<size_t> MonitorUnderMost(const TRect& R, const std::vector<TRect>& Monitors) {
  if (CoverEmpty(R)) return std::nullopt;
  std::optional<size_t> Best;
  int64_t BestArea = 0;
  for (size_t I = 0; I < Monitors.size(); ++I) {
    const TRect& M = Monitors[I];
    const int64_t W = int64_t{std::min(M.Right, R.Right)} - std::max(M.Left, R.Left);
    const int64_t H = int64_t{std::min(M.Bottom, R.Bottom)} - std::max(M.Top, R.Top);
    if (W <= 0 || H <= 0 || W * H <= BestArea) continue;
    BestArea = W * H;
    Best = I;
  }
  return Best;
}

bool RectOnMonitors(const TRect& R, const std::vector<TRect>& Monitors) {
  if (CoverEmpty(R)) return false;
  // R cut along every monitor edge that crosses it: each cell lies wholly on a monitor or
  // wholly off all of them, so its middle tells.
  std::vector<int64_t> Xs{R.Left, R.Right}, Ys{R.Top, R.Bottom};
  for (const TRect& M : Monitors) {
    for (const int32_t X : {M.Left, M.Right})
      if (X > R.Left && X < R.Right) Xs.push_back(X);
    for (const int32_t Y : {M.Top, M.Bottom})
      if (Y > R.Top && Y < R.Bottom) Ys.push_back(Y);
  }
  CoverDistinct(Xs);
  CoverDistinct(Ys);
  for (size_t I = 0; I + 1 < Xs.size(); ++I)
    for (size_t J = 0; J + 1 < Ys.size(); ++J) {
      // Doubled coordinates keep the middle whole.
      const int64_t CX = Xs[I] + Xs[I + 1], CY = Ys[J] + Ys[J + 1];
      const bool On = std::any_of(Monitors.begin(), Monitors.end(), [&](const TRect& M) {
        return !CoverEmpty(M) && 2 * int64_t{M.Left} < CX && CX < 2 * int64_t{M.Right} && 2 * int64_t{M.Top} < CY &&
               CY < 2 * int64_t{M.Bottom};
      });
      if (!On) return false;
    }
  return true;
}

std::optional<TRect> MoveOntoMonitors(const TRect& R, const std::vector<TRect>& Monitors, const TRect& Anchor) {
  if (RectOnMonitors(R, Monitors)) return R;
  if (CoverEmpty(R)) return std::nullopt;
  const int64_t W = int64_t{R.Right} - R.Left, H = int64_t{R.Bottom} - R.Top;
  // The nearest place lies where an edge of the window meets an edge of a monitor (or where
  // the window is, in the other direction): those are the places to try.
  std::vector<int64_t> Xs{R.Left}, Ys{R.Top};
  for (const TRect& M : Monitors) {
    if (CoverEmpty(M)) continue;
    Xs.insert(Xs.end(), {int64_t{M.Left}, int64_t{M.Right}, M.Left - W, M.Right - W});
    Ys.insert(Ys.end(), {int64_t{M.Top}, int64_t{M.Bottom}, M.Top - H, M.Bottom - H});
  }
  CoverDistinct(Xs);
  CoverDistinct(Ys);
  std::optional<TRect> Best;
  double BestDistance = 0;
  for (const int64_t X : Xs)
    for (const int64_t Y : Ys) {
      const auto DX = static_cast<double>(X - R.Left), DY = static_cast<double>(Y - R.Top);
      const double Distance = DX * DX + DY * DY;
      if (Best && Distance >= BestDistance) continue;
      // Places outside the Int32 range are none a window can take.
      if (X < INT32_MIN || Y < INT32_MIN || X + W > INT32_MAX || Y + H > INT32_MAX) continue;
      const TRect Moved{static_cast<int32_t>(X), static_cast<int32_t>(Y), static_cast<int32_t>(X + W),
                        static_cast<int32_t>(Y + H)};
      if (!CoverMeets(Moved, Anchor) || !RectOnMonitors(Moved, Monitors)) continue;
      Best = Moved;
      BestDistance = Distance;
    }
  return Best;
}

TRect KeepRectOnMonitors(const TRect& R, const std::vector<TRect>& Monitors,
                         const std::function<TRect(const TRect& Monitor)>& Fit) {
  if (Monitors.empty() || RectOnMonitors(R, Monitors)) return R;
  const TRect& Anchor = Monitors[MonitorUnderMost(R, Monitors).value_or(0)];
  if (const std::optional<TRect> Moved = MoveOntoMonitors(R, Monitors, Anchor)) return *Moved;
  return Fit(Anchor);
}

TRect FitCentred(const TRect& Area, int64_t Width, int64_t Height, int64_t FrameWidth, int64_t FrameHeight) {
  const int64_t AreaW = int64_t{Area.Right} - Area.Left;
  const int64_t AreaH = int64_t{Area.Bottom} - Area.Top;
  int64_t TotalW = Width + FrameWidth;
  int64_t TotalH = Height + FrameHeight;
  if ((TotalW > AreaW || TotalH > AreaH) && Width > 0 && Height > 0) {
    // The largest size of the same aspect that fits with the frame; none when the frame
    // alone fills the area.
    const double Scale =
        std::max(0.0, std::min(static_cast<double>(AreaH - FrameHeight) / static_cast<double>(Height),
                               static_cast<double>(AreaW - FrameWidth) / static_cast<double>(Width)));
    TotalW = FrameWidth + RoundToInt32(static_cast<double>(Width) * Scale);
    TotalH = FrameHeight + RoundToInt32(static_cast<double>(Height) * Scale);
  }
  const int64_t Left = (int64_t{Area.Left} + Area.Right - TotalW) / 2;
  const int64_t Top = (int64_t{Area.Top} + Area.Bottom - TotalH) / 2;
  return {CoverClamp(Left), CoverClamp(Top), CoverClamp(Left + TotalW), CoverClamp(Top + TotalH)};
}
