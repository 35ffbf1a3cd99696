#pragma once
// TGifVideoSource: an animated GIF played as a video. It indexes every frame once, maps the
// consumer's frame index to the GIF frame shown at that time (the file's own delays and loop
// count) and composes that frame's full canvas by the disposal methods. The composed canvas of
// every tenth frame is kept (key frames); single frames are decoded again from their stored
// stream positions. CreateGifFrameSource and IsGifOrVideoFile go in front of the hooks found.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Rect.h"
#include "foundation/Ref.h"
#include "imaging/DirectBitmap.h"
#include "imaging/loaders/FPReaderGif.h"
#include "media/FrameSource.h"

// Screens above this many pixels are not played: each of the few canvases a source composes on
// holds 4 bytes a pixel. (The image decoders' size rule applies too.)
constexpr int64_t GifSourceMaxScreenPixels = int64_t{1} << 25;
// The key-frame canvases kept at once by all GIF sources of the process hold at most this many
// bytes; beyond it a key frame is composed but not kept (random access then starts from an
// earlier one). Frame 0's is always kept.
constexpr int64_t GifSourceKeyFrameBudget = int64_t{256} << 20;
// The process-wide budget in force (GifSourceKeyFrameBudget unless a test lowers it).
extern int64_t GifKeyFrameBudget;
// Bytes of key frames all GIF sources hold now.
int64_t GifKeyFrameBytesHeld();

// One GIF frame of the index.
class TGifFrameData : public TRefObject {
 public:
  // The composed canvas of a key frame once built, cut to KeyRect (the union of the rectangles
  // of the frames up to this one, where alone a pixel can be set).
  TRef<TDirectBitmap> KeyBitmap;
  TRect KeyRect{0, 0, 0, 0};
  uint16_t Left = 0, Top = 0, Width = 0, Height = 0;
  uint8_t DescriptorFlags = 0;
  TGifGraphicsControl GraphicControl{};
  bool IsKeyFrame = false;  // index divisible by 10
  int32_t PrevDisposal = -1;
  TRect PrevRect{0, 0, 0, 0};
  int32_t RestoreIndex = -1;
  int64_t DataPos = 0;  // the stream position after this frame

  int32_t Disposal() const { return (GraphicControl.Packed >> 2) & 7; }
  TRect Rect() const { return {Left, Top, Left + Width, Top + Height}; }
};

class TGifVideoSource : public TFrameSource {
 public:
  TGifVideoSource(TStream* Stream, bool OwnsStream, const std::u16string& FileName);
  void Dispose() override;
  bool SeekFrame(int32_t Index) override;
  bool GetFrame(TYUVImage* Image) override;
  bool GetFrameBitmap(TBitmap* Bitmap) override;

  // Indexes the frames and fills Params; false for a file that is not an animation.
  bool ScanFrames();
  // The time in milliseconds within the animation of RequestedFrame.
  double LoopTime() const;
  // The GIF frame shown at T milliseconds.
  int32_t FrameAtTime(double T) const;
  // Frame N's own image (0 < N < frame count), decoded from the frame before's position.
  TRef<TDirectBitmap> ReadFrameAt(int32_t N);
  // Fills the transparent pixels of Work from Prev as frame's previous disposal asks.
  static void ComposeOverPrevious(const TGifFrameData& Frame, TDirectBitmap& Work, const TDirectBitmap& Prev);
  // The canvas of key frame K, composed forward from frame C's kept canvas; the key frames on
  // the way are kept. Null when decoding stopped before K.
  TRef<TDirectBitmap> BuildKeyFrames(int32_t C, int32_t K);
  // Frame N's canvas into Target. False when a frame cannot be decoded; what was kept stays.
  bool RenderFrame(TBitmap* Target, int32_t N);

  TStream* Stream = nullptr;
  bool OwnsStream = false;
  TRef<TFPReaderGif> Reader;
  bool HeaderOK = false;
  int32_t Width = 0, Height = 0;
  int32_t LoopCount = 1;  // 0: endless
  std::vector<TRef<TGifFrameData>> Frames;
  TRef<TDirectBitmap> Canvas;  // the last frame rendered; null before the first
  int32_t LastRendered = -1;
  std::u16string FileName;
  int32_t RequestedFrame = 0;
  // Frames decoded so far (for tests and benchmarks) and the bytes of the kept key frames.
  int64_t DecodeCount = 0;
  int64_t KeyFrameBytes = 0;
  // This source's own limit (lowered by tests); the process-wide budget applies as well.
  int64_t KeyFrameBudget = GifSourceKeyFrameBudget;

 private:
  TRef<TDirectBitmap> NewCanvas();
  // Keeps Canvas for NewCanvas when nothing else holds it.
  void Recycle(TRef<TDirectBitmap> Canvas);
  TRef<TDirectBitmap> FSpare;
  TRef<TDirectBitmap> DecodeNext();
  // Keeps Work's KeyRect as Frame's key canvas when the budgets allow (always for frame 0).
  void KeepKeyFrame(TGifFrameData& Frame, int32_t Index, const TRef<TDirectBitmap>& Work);
  void DropKeyFrame(TGifFrameData& Frame);
  // Key frame Frame's full canvas (a new one: the caller may change it).
  TRef<TDirectBitmap> KeyCanvas(const TGifFrameData& Frame);
  bool Deliver(TBitmap* Target);
  bool KeyBudgetLogged = false;
};

// The frame-source hook for ".gif" names (any letter case); other names go to the hook that was
// installed before.
TRef<TFrameSource> CreateGifFrameSource(TStream* Stream, bool OwnsStream, const std::u16string& FileName, bool AllowHW,
                                        bool AllowThreads);
// ".gif" names are videos; for others the predicate installed before answers (true without one).
bool IsGifOrVideoFile(const std::u16string& FileName);
// Saves the current frame-source hook and predicate and installs the two above in front.
void InstallGifFrameSource();
