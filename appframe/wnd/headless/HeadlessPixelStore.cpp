/*
 * Keeps a copy of the last frame of each window in one map guarded by one mutex, so that
 * presenting and reading may happen on different threads. A whole frame replaces what was stored,
 * while a rectangle is painted over it. Readers get their own copy and hold no reference into the
 * map. An entry stays until HeadlessForgetFrame, which the backend calls when it destroys the
 * window.
 */
#include "appframe/wnd/headless/HeadlessPixelStore.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace {
namespace headlesspixels_impl {
struct TFrame {
  int32_t Width = 0, Height = 0;
  std::vector<uint32_t> Pixels;
};
std::mutex Lock;
// Callers hold Lock for as long as they use the map. It is never deleted, so code that runs during
// static destruction can still reach it.
std::map<TWindowHandle, TFrame>& Frames() {
  static auto* F = new std::map<TWindowHandle, TFrame>;  // lives as long as the process
  return *F;
}
}  // namespace headlesspixels_impl
}  // namespace

void HeadlessStoreFrame(TWindowHandle Window, const uint32_t* Pixels, int32_t Width, int32_t Height) {
  using namespace headlesspixels_impl;
  if (Width <= 0 || Height <= 0 || !Pixels) return;
  std::lock_guard<std::mutex> G(Lock);
  TFrame& F = Frames()[Window];
  F.Width = Width;
  F.Height = Height;
  F.Pixels.assign(Pixels, Pixels + static_cast<std::size_t>(Width) * Height);
}

void HeadlessStoreRect(TWindowHandle Window, int32_t Width, int32_t Height, const TRect& Rect,
                       const uint8_t* const* Rows) {
  using namespace headlesspixels_impl;
  if (Width <= 0 || Height <= 0 || !Rows) return;
  std::lock_guard<std::mutex> G(Lock);
  TFrame& F = Frames()[Window];
  // A change of size drops the earlier pixels, so what lies outside Rect stays black until it is
  // painted.
  if (F.Width != Width || F.Height != Height) {
    F.Width = Width;
    F.Height = Height;
    F.Pixels.assign(static_cast<std::size_t>(Width) * Height, 0xFF000000u);
  }
  const int32_t Left = std::max(Rect.Left, 0), Top = std::max(Rect.Top, 0);
  const int32_t Right = std::min(Rect.Right, Width), Bottom = std::min(Rect.Bottom, Height);
  for (int32_t Y = Top; Y < Bottom; ++Y) {
    // Rows and their bytes count from the unclipped Rect. With Rect.Left -2 and Rect.Top -1, the
    // first pixel drawn is at 0, 0 and comes from Rows[1], 6 bytes in.
    const uint8_t* S = Rows[Y - Rect.Top] + static_cast<std::size_t>(Left - Rect.Left) * 3;
    uint32_t* D = F.Pixels.data() + static_cast<std::size_t>(Y) * Width;
    for (int32_t X = Left; X < Right; ++X, S += 3)
      D[X] = 0xFF000000u | (uint32_t(S[2]) << 16) | (uint32_t(S[1]) << 8) | S[0];
  }
}

bool HeadlessWindowFrame(TWindowHandle Window, std::vector<uint32_t>& Pixels, int32_t& Width, int32_t& Height) {
  using namespace headlesspixels_impl;
  std::lock_guard<std::mutex> G(Lock);
  auto It = Frames().find(Window);
  // The output arguments are left untouched when there is no frame.
  if (It == Frames().end()) return false;
  Pixels = It->second.Pixels;
  Width = It->second.Width;
  Height = It->second.Height;
  return true;
}

void HeadlessForgetFrame(TWindowHandle Window) {
  std::lock_guard<std::mutex> G(headlesspixels_impl::Lock);
  headlesspixels_impl::Frames().erase(Window);
}
