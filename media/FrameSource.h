#pragma once
// The interface between video decoding and the rest of the player: TVideoParams describes a
// video, TFrameSource delivers its frames by index, TYUVImage holds the planes a video texture
// uploads. Sources are made through CreateFrameSource and its two hooks.
#include <atomic>
#include <cstdint>
#include <string>

#include "foundation/Method.h"
#include "foundation/Monitor.h"
#include "foundation/Ref.h"
#include "foundation/Stream.h"
#include "imaging/Bitmap.h"
#include "imaging/DirectBitmap.h"

// The colour matrix of the Y, U, V planes a source writes.
enum class TYUVMatrix : uint8_t { BT601, BT709, BT2020 };

// What a frame source tells about its video.
struct TVideoParams {
  int32_t Width = 0;
  int32_t Height = 0;
  uint8_t AspectKind = 0;  // as ClassifyAspect gives it
  bool Interlaced = false;
  bool TopFieldFirst = false;
  double FrameRate = 0;  // frames per second, 0 when unknown
  int32_t FrameRateNum = 0;
  int32_t FrameRateDen = 0;
  bool HasAlpha = false;
  int32_t DurationMs = 0;  // one animation loop (GIF); 0 for FFmpeg sources
  int32_t FrameCount = 0;  // 1,000,000 for an endlessly looping GIF
  std::u16string CodecName;  // "H264", "HEVC", "MPEG2", "MPEG4", "VP9", "OTHER" or "GIF"
  int32_t Rotation = 0;      // display rotation, degrees clockwise (0..359)
  bool RGBFrames = false;    // GetFrame writes the BGRA plane (plane 4) only
  bool Looping = false;      // the video repeats endlessly (frame numbers wrap)
  // How the Y, U, V planes GetFrame writes hold colour: their matrix, and whether they use the
  // full range of levels (else luma 16 .. 235, chroma 16 .. 240).
  TYUVMatrix Matrix = TYUVMatrix::BT601;
  bool FullRange = false;
};

// The planes of one video frame, written by a frame source and uploaded by a video texture.
// Planes: 0 Y, 1 U, 2 V (8-bit; U and V of (Width div 2) x (Height div 2)), 3 luma as grey
// R5G6B5 words (LumaOnlyMode), 4 BGRA (RGBAMode). Neither mode: planes 0, 1 and 2.
class TYUVImage : public TMonitor {
 public:
  TYUVImage(int32_t Width, int32_t Height) : FWidth(Width), FHeight(Height) {}
  // Locks one plane for writing; the bitmap over its memory, or null.
  virtual TDirectBitmap* LockPlane(uint8_t Plane) = 0;
  virtual bool UnlockPlane(uint8_t Plane, TDirectBitmap* Bitmap) = 0;
  // Called by the writer, on its own thread, once a whole frame is in the planes.
  virtual void PlanesFilled() = 0;

  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  // Raises TexturesLost, then calls OnTexturesLost (when set) on the calling thread, inside
  // this image's monitor: whoever clears OnTexturesLost inside the monitor knows no call to
  // the old notification is under way afterwards.
  void RaiseTexturesLost();

  bool RGBAMode = false;
  bool LumaOnlyMode = false;
  // Raised when the device textures behind the planes were lost; the writer writes the next
  // whole frame again and then clears it.
  std::atomic<bool> TexturesLost{false};
  // Set by the image's user (inside this image's monitor when other threads may raise it):
  // called right after TexturesLost rises.
  TMethod<void(TYUVImage* Sender)> OnTexturesLost;

 private:
  int32_t FWidth;
  int32_t FHeight;
};

// A video positioned by frame index and copied out frame by frame. Used by one thread at a time.
class TFrameSource : public TRefObject {
 public:
  // Makes frame Index current; true when it is available.
  virtual bool SeekFrame(int32_t Index) = 0;
  // The pixel format of the current frame.
  virtual std::u16string GetPixelFormatName() { return u"PF_BGRA8"; }
  // Copies the current frame into Image's planes.
  virtual bool GetFrame(TYUVImage* Image) = 0;
  // Copies the current frame into a bitmap.
  virtual bool GetFrameBitmap(TBitmap* Bitmap) = 0;
  // Frames come from a hardware decoder.
  virtual bool IsHardware() { return false; }

  TVideoParams Params;
};

// Makes a source for FileName read from Stream. With OwnsStream the hook takes over the
// caller's reference to Stream in every case: the source releases it when it goes, and the
// hook releases it at once when it gives nothing.
using TCreateFrameSourceFunc = TRef<TFrameSource> (*)(TStream* Stream, bool OwnsStream, const std::u16string& FileName,
                                                      bool AllowHW, bool AllowThreads);
using TIsVideoFileFunc = bool (*)(const std::u16string& FileName);
extern TCreateFrameSourceFunc CreateFrameSourceHook;
extern TIsVideoFileFunc IsVideoFileHook;

// A source through CreateFrameSourceHook, or null (without a hook, or when IsVideoFileHook
// refuses FileName). AllowHW permits hardware decoding, AllowThreads threaded decoding. With
// OwnsStream the caller's reference to Stream passes on; it is released when no source results.
TRef<TFrameSource> CreateFrameSource(TStream* Stream, bool OwnsStream, const std::u16string& FileName, bool AllowHW,
                                     bool AllowThreads);
