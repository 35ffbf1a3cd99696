/*
 * Sends requests for video sources to whichever factory is hooked in, and tells an image's user
 * when its textures are lost.
 */
#include "media/FrameSource.h"

TCreateFrameSourceFunc CreateFrameSourceHook = nullptr;
TIsVideoFileFunc IsVideoFileHook = nullptr;

TRef<TFrameSource> CreateFrameSource(TStream* Stream, bool OwnsStream, const std::u16string& FileName, bool AllowHW,
                                     bool AllowThreads) {
  if (!CreateFrameSourceHook || (IsVideoFileHook && !IsVideoFileHook(FileName))) {
    if (OwnsStream && Stream) Stream->Free();
    return nullptr;
  }
  return CreateFrameSourceHook(Stream, OwnsStream, FileName, AllowHW, AllowThreads);
}

void TYUVImage::RaiseTexturesLost() {
  // The flag rises before the monitor is taken, so a busy monitor cannot delay it.
  TexturesLost.store(true, std::memory_order_release);
  TMonitorGuard G(*this);
  if (OnTexturesLost) OnTexturesLost(this);
}
