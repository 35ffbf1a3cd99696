#pragma once
// TVykVideoExtractor: decodes the frames of one video on a worker thread of its own into a
// small pool of video textures. The drawing thread takes the texture nearest to the frame it
// wants and names the frame it will want next, so decoding runs one frame ahead of display.
// Decoding happens outside the monitor on an item taken out of the pool, so no other thread
// sees a texture while it is being filled; everything else is guarded by the monitor.
#include <cstdint>
#include <vector>

#include "foundation/Monitor.h"
#include "foundation/Ref.h"
#include "foundation/Thread.h"
#include "media/FrameSource.h"

// Frame numbers of a frame item: none yet, and a texture whose contents were lost.
inline constexpr int32_t NoVideoFrame = -2;
inline constexpr int32_t InvalidVideoFrame = static_cast<int32_t>(0x80000001u);

// One slot of the pool: a video texture and the frame numbers it stands for.
struct TVideoFrameItem {
  TRef<TYUVImage> Texture;
  int32_t WantedFrame = NoVideoFrame;   // asked for by the taker
  int32_t DecodedFrame = NoVideoFrame;  // held by the texture
};

// The display interval of one frame, in milliseconds.
struct TFrameInterval {
  double T1 = 0;
  double T2 = 0;
};

class TVykVideoExtractor : public TActiveMonitor {
 public:
  // An extractor of Source (must be given: assertion) whose worker starts at once, one
  // priority step below the creating thread's. With OwnsSource it takes over the caller's
  // reference to Source. The pool is empty until AddTexture: the worker sleeps until then.
  static TRef<TVykVideoExtractor> Create(TFrameSource* Source, bool OwnsSource);

  // Installs the textures-lost notification in Texture and adds it to the pool, empty.
  void AddTexture(TYUVImage* Texture);
  // Puts Item's texture back into the pool (released when the extractor was stopped) and
  // clears Item.
  void ReturnFrame(TVideoFrameItem& Item);
  // Takes the pool item nearest to the frame of Time into Item and requests the frame the
  // caller will want one display interval later. True when Item holds exactly that frame;
  // false with an empty Item when the pool is empty.
  bool TakeFrame(TVideoFrameItem& Item, double Time, double DisplayRate);
  // Requests the frame of Time unless the pool holds it; with Wait returns once the worker
  // decoded it (or the extractor stops).
  void Seek(double Time, bool Wait);
  // The display interval of frame N; (0, 0) without a usable frame rate.
  TFrameInterval FrameTimes(int32_t N) const;
  // The frame shown at Time (ms): never below 0, wrapped when looping, else at most the
  // last frame; 0 without a usable frame rate.
  int32_t FrameAt(double Time) const;
  // The frame pool item I holds; the pool's size. Both under the monitor.
  int32_t PoolFrame(int32_t I);
  int32_t PoolSize();
  // Ends the worker and releases the pool's textures.
  void Stop();
  void Dispose() override;

  TFrameSource* Source = nullptr;
  bool OwnsSource = false;
  TVideoParams Params;
  // The pool: its capacity starts at 4 and doubles when full.
  std::vector<TVideoFrameItem> Pool;
  int32_t PoolCount = 0;
  int32_t RequestedFrame = NoVideoFrame;

 private:
  TVykVideoExtractor() = default;
  // The worker loop, decoding with Src.
  void Run(TFrameSource* Src);
  // The notification of a pool texture: its frame is requested again.
  void TextureLost(TYUVImage* Sender);
  // Under the monitor: the pool grown as needed, one item taken out, a frame held.
  void PoolAppend(TVideoFrameItem Item);
  TVideoFrameItem PoolTake(size_t I);
  bool PoolHolds(int32_t Frame) const;
  // The frame after F: wrapped when looping, at most the last one otherwise.
  int32_t NextFrame(int32_t F) const;
  // Takes this extractor's notification off Texture and drops the reference.
  void ReleaseTexture(TRef<TYUVImage> Texture);

  // Every texture given by AddTexture, so that Stop can take its notification off those
  // handed out as well.
  std::vector<TRef<TYUVImage>> FTextures;
  // The worker decodes into an item taken out of the pool.
  bool FDecoding = false;
  // The worker's priority before Create lowered it.
  int FWorkerPriority = tpNormal;
};
