/*
 * Keeps the last frame stored for each window in one process-wide map, to be read back by handle.
 * Pixels are copied in and out under one lock, so no caller holds a pointer into the map.
 */
#include "platform/headless/HeadlessPixelStore.h"

#include <map>
#include <mutex>

namespace {
namespace headlesspixels_impl {
struct TFrame {
  int32_t Width = 0, Height = 0;
  std::vector<uint32_t> Pixels;
};
std::mutex Lock;
// Call with Lock held, and keep it while using the reference.
std::map<TWindowHandle, TFrame>& Frames() {
  static auto* F = new std::map<TWindowHandle, TFrame>;  // lives as long as the process
  return *F;
}
}  // namespace headlesspixels_impl
}  // namespace

void HeadlessStoreFrame(TWindowHandle Window, const uint32_t* Pixels, int32_t Width, int32_t Height) {
  using namespace headlesspixels_impl;
  // An empty or null frame is ignored; the window keeps its earlier one.
  if (Width <= 0 || Height <= 0 || !Pixels) return;
  std::lock_guard<std::mutex> G(Lock);
  TFrame& F = Frames()[Window];
  F.Width = Width;
  F.Height = Height;
  F.Pixels.assign(Pixels, Pixels + static_cast<std::size_t>(Width) * Height);
}

bool HeadlessWindowFrame(TWindowHandle Window, std::vector<uint32_t>& Pixels, int32_t& Width, int32_t& Height) {
  using namespace headlesspixels_impl;
  std::lock_guard<std::mutex> G(Lock);
  auto It = Frames().find(Window);
  // On false the caller's outputs are left untouched.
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
