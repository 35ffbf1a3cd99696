// Software presentation of the headless backend: into the pixel store that tests read.
#include "appframe/wnd/headless/HeadlessPixelStore.h"
#include "appframe/wnd/headless/HeadlessWndAPI.h"

#include <vector>

bool THeadlessWndAPI::CanPresentPixels(TWindowHandle Window) {
  TWindowRec* Rec = FindWindow(Window);
  // GL windows are left out because their frames come through PresentFrame.
  return Rec && !(Rec->Style & (wsOpenGL | wsMessageOnly)) && !FPixelsRefused;
}

bool THeadlessWndAPI::PresentPixels(TWindowHandle Window, const TRect& Rect, const uint8_t* const* Rows) {
  if (!CanPresentPixels(Window) || !Rows) return false;
  const TRect C = GetClientBounds(Window);
  // The stored frame takes the current client size, so the first call after a resize starts from a
  // black frame.
  HeadlessStoreRect(Window, C.Right - C.Left, C.Bottom - C.Top, Rect, Rows);
  return true;
}

bool THeadlessWndAPI::PresentFrame(TWindowHandle Window, int32_t Width, int32_t Height, TFrameWriter Write) {
  if (!CanPresentFrames(Window) || Width < 1 || Height < 1 || !Write) return false;
  // Kept for the next frame: a frame's pixels are a few megabytes.
  std::vector<uint32_t>& Pixels = FFramePixels;
  Pixels.resize(static_cast<std::size_t>(Width) * Height);
  // The buffer may still hold pixels of an earlier frame, so Write has to fill all of it. When it
  // fails, the store keeps the frame it had.
  if (!Write({Pixels.data(), Width, Height, Width})) return false;
  HeadlessStoreFrame(Window, Pixels.data(), Width, Height);
  return true;
}

bool THeadlessWndAPI::GLDrawableSize(TWindowHandle Window, int32_t& Width, int32_t& Height) {
  if (!IsGLWindow(Window)) return false;
  const TRect C = GetClientBounds(Window);
  // A 92 x 69 client area at scale 2 gives 184 x 138.
  Width = (C.Right - C.Left) * FPixelScale;
  Height = (C.Bottom - C.Top) * FPixelScale;
  return true;
}
