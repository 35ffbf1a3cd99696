// TExtractorWrapper: the frame hand-out of one draw pass and the readiness check.
#include <cmath>

#include "foundation/Assert.h"
#include "objects/ExtractorWrapper.h"
#include "scene/Drawer3D.h"
#include "scene/YUVTexture.h"

void TExtractorWrapper::PrepareBuffers(T3DDrawer* Drawer, int32_t Count) {
  // A later call with a larger Count only adds the difference: after 2 waiting textures, a call
  // for 4 makes 2 more.
  if ((Prepared && TextureCount >= Count) || !Extractor || !Source || !Drawer) return;
  Prepared = true;
  const TVideoParams& P = Source->Params;
  if (P.Width <= 0 || P.Height <= 0) return;
  for (; TextureCount < Count; ++TextureCount)
    if (TRef<T3DYUV> T = Drawer->CreateYUVImage(P.Width, P.Height, P.RGBFrames)) Extractor->AddTexture(T.Get());
}

// Without Force only the first call for an extractor seeks; DropExtractor clears Seeked so that
// the next extractor gets its own first seek.
void TExtractorWrapper::SeekTo(double Time, bool Force) {
  if (!Extractor || (Seeked && !Force)) return;
  Extractor->Seek(Time, Force);
  Seeked = true;
}

bool TExtractorWrapper::GetFrame(TVideoFrameItem& Out, double Time, double DisplayRate) {
  VYK_ASSERT(Extractor, "TExtractorWrapper.GetFrame: no extractor");
  Out = TVideoFrameItem{};
  // Only the first user of a pass takes a frame; later ones share it until the last release, so
  // all of them show the same picture.
  if (!CurrentFrame.Texture) {
    Extractor->TakeFrame(CurrentFrame, Time, DisplayRate);
    auto Lost = [this] { return CurrentFrame.Texture->TexturesLost.load(std::memory_order_acquire); };
    // A frame with lost textures or no decoded content goes back, and a forced seek waits for its
    // replacement before the second take.
    if (CurrentFrame.Texture && (Lost() || CurrentFrame.DecodedFrame < 0)) {
      Extractor->ReturnFrame(CurrentFrame);
      Extractor->Seek(Time, true);
      Extractor->TakeFrame(CurrentFrame, Time, DisplayRate);
      // Its frame failed to decode again: nothing to show this pass.
      if (CurrentFrame.Texture && Lost()) Extractor->ReturnFrame(CurrentFrame);
    }
    if (!CurrentFrame.Texture) return false;
  }
  ++UseCount;
  Out = CurrentFrame;
  return true;
}

void TExtractorWrapper::ReleaseFrame() {
  VYK_ASSERT(CurrentFrame.Texture && UseCount >= 1, "TExtractorWrapper.ReleaseFrame: no frame held");
  if (--UseCount > 0) return;
  // The extractor may have been dropped while the frame was in use; then there is no pool to
  // return it to and the reference is simply cleared.
  if (Extractor)
    Extractor->ReturnFrame(CurrentFrame);
  else
    CurrentFrame = TVideoFrameItem{};
}

int32_t TExtractorWrapper::FrameState(double Time) {
  if (!Extractor) return fsNotReady;
  TVykVideoExtractor& E = *Extractor;
  const TVideoParams& P = E.Params;
  const int32_t F = E.FrameAt(Time);
  const double Raw = P.FrameRate > 0 && std::isfinite(P.FrameRate) ? std::nearbyint(Time * P.FrameRate * 0.001) : 0;
  // The unclamped frame number tells whether Time lies past the end: at 25 frames a second, 1000
  // ms gives 25, which is past a 25-frame video.
  const bool PastEnd = Raw >= P.FrameCount;
  // Bit 1: frame F is decoded, bit 2: frame F + 1 is.
  int32_t M = CurrentFrame.Texture && CurrentFrame.DecodedFrame == F ? 1 : 0;
  {
    TMonitorGuard G(E);
    for (int32_t I = 0; I < E.PoolCount; ++I) {
      const int32_t D = E.PoolFrame(I);
      if (D == F && M % 2 == 0) M += 1;
      if (F < INT32_MAX && D == F + 1 && M < 2) M += 2;
    }
  }
  // Past the end no next frame can come, so frame F alone is enough. Having only F + 1 (M is 2)
  // counts as not ready.
  const int32_t Result = M == 1 ? (PastEnd ? fsNextReady : fsFrameReady) : M == 3 ? fsNextReady : fsNotReady;
  if (Result == fsNotReady) {
    E.Seek(Time, false);
  } else if (Result == fsFrameReady) {
    // The middle of the next frame's interval is aimed at, away from the boundaries where rounding
    // could pick a neighbour.
    const TFrameInterval Next = E.FrameTimes(F + 1);
    E.Seek((Next.T1 + Next.T2) / 2, false);
  }
  return Result;
}

void TExtractorWrapper::DropExtractor() {
  if (Extractor) Extractor->Stop();
  // A frame still in use goes with its last ReleaseFrame.
  if (UseCount == 0) CurrentFrame = TVideoFrameItem{};
  Extractor = nullptr;
  Prepared = false;
  TextureCount = 0;
  Seeked = false;
}
