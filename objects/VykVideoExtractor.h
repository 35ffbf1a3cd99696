#pragma once
// TVykVideoExtractor: decodes the frames of one video on a worker thread of its own into a
// small pool of video textures. The drawing thread takes the texture nearest to the frame it
// wants; from the time it asked for and the pace of its draws the worker knows the frames the
// next draws will want, and decodes them ahead into the textures it may overwrite, as many as
// the pool holds besides the one in use. Decoding happens outside the monitor on an item taken
// out of the pool, so no other thread sees a texture while it is being filled; everything else
// is guarded by the monitor.
#include <cstdint>
#include <limits>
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
  // Takes the pool item nearest to the frame of Time into Item, requests the frame the caller
  // will want at its next draw and plans the ones after it (AheadFrames). True when Item holds
  // exactly that frame; false with an empty Item when the pool is empty.
  bool TakeFrame(TVideoFrameItem& Item, double Time, double DisplayRate);
  // Requests the frame of Time unless the pool holds it; with Wait returns once the worker
  // decoded it (or the extractor stops). The frames planned ahead are dropped: the next draw
  // may be anywhere.
  void Seek(double Time, bool Wait);
  // The frames the draws after one at Time will want, in order and each once, at most Count:
  // the frame of Time + K x Step for K = 1, 2 ..., or the frame after the one before when that
  // is the same (so a step shorter than a frame plans every frame). Without a usable rate, or
  // once the last frame of a video that does not loop is planned, the list ends. TakeFrame
  // plans them with stand-ins: a frame decoded already, up to 100 ms (or half a draw) later,
  // in place of one not decoded (the draws may have come faster than the plan before had it,
  // and going back would cost the decoder a seek).
  std::vector<int32_t> AheadFrames(double Time, double Step, int32_t Count) const;
  // The video time between two draws the plan assumes: the mean of the steps between recent
  // TakeFrame times, at least one display interval (at DisplayRate); one display interval
  // before two takes came. Under the monitor.
  double DrawStep(double DisplayRate) const;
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
  // The frame the taker took last and the frames its next draws will want (decoded ahead, in
  // order, into pool items holding none of them); empty after a seek.
  int32_t TakenFrame = NoVideoFrame;
  std::vector<int32_t> Planned;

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
  // With a usable rate: the frame number of Time counted on from 0, within 0 ... 2^31 - 1, and
  // the frame a number shows (wrapped when looping, else at most the last frame).
  int64_t FrameNumberAt(double Time) const;
  int32_t FrameOfNumber(int64_t Number) const;
  // Under the monitor: the frame the worker decodes next (the requested one, else the first
  // planned one missing from the pool while an item holds no planned frame), or NoVideoFrame.
  int32_t NextToDecode() const;
  // Under the monitor: the pool item to decode frame N into (the frame farthest from N, of two
  // as far the one after N); for a planned frame only among items holding neither the frame
  // taken nor a planned one. -1 when there is none.
  int32_t VictimFor(int32_t N, bool ForPlan) const;
  bool Kept(int32_t Frame) const;
  // Under the monitor: the frame that stands in for frame N in a plan: N itself when the pool
  // holds it or the worker decodes it, else the first such frame after N within Slack frames
  // (going back for N would cost the decoder a seek), else N.
  int32_t StandIn(int32_t N, int32_t Slack) const;
  // Takes this extractor's notification off Texture and drops the reference.
  void ReleaseTexture(TRef<TYUVImage> Texture);

  // Every texture given by AddTexture, so that Stop can take its notification off those
  // handed out as well.
  std::vector<TRef<TYUVImage>> FTextures;
  // The worker decodes into an item taken out of the pool, frame FDecodingFrame.
  bool FDecoding = false;
  int32_t FDecodingFrame = NoVideoFrame;
  // The worker's priority before Create lowered it.
  int FWorkerPriority = tpNormal;
  // The time of the last TakeFrame (NaN before the first and after a seek) and the mean video
  // time between takes (0: none measured yet).
  double FLastTakeTime = std::numeric_limits<double>::quiet_NaN();
  double FTakeStep = 0;
};
