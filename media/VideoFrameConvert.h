#pragma once
// Decoded FFmpeg frames into the memory the player draws from: 24- and 32-bit bitmaps, or the
// planes of a TYUVImage. 4:2:0 YUV and NV12 are copied plane by plane, packed RGB swizzled to
// BGRA, everything else converted by a cached swscale context (TFFVideoFormatConvertor).
// Every routine refuses a frame whose size differs from its target's.
#include <array>
#include <cstdint>

#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "media/FFBindings.h"
#include "media/FrameSource.h"

// A swscale conversion of frames to one pixel format at their own size; reused frame to frame.
class TFFVideoFormatConvertor : public TRefObject {
 public:
  TFFVideoFormatConvertor(AVPixelFormat TargetFormat, int32_t ScaleFlags);
  void Dispose() override;
  // Sizes the output picture (the buffer only grows); false for an empty size.
  bool SetSize(int32_t Width, int32_t Height);
  // Converts Frame, of pixel format SourceFormat and of the target size, into Data/Linesize.
  bool Convert(const AVFrame* Frame, int32_t SourceFormat);
  // Converts Frame, of Bitmap's size, straight into Bitmap's rows (BytesPerPixel each), a band
  // of rows at a time: no picture-sized buffer besides the bitmap.
  bool ConvertInto(const AVFrame* Frame, int32_t SourceFormat, TDirectBitmap& Bitmap, int32_t BytesPerPixel);

  std::array<uint8_t*, 4> Data{};
  std::array<int, 4> Linesize{};
  // Bytes of ConvertInto's band (rows of the target format, not the picture).
  size_t BandBytes() const { return FBandSize; }
  int32_t TargetWidth() const { return FTargetWidth; }
  int32_t TargetHeight() const { return FTargetHeight; }
  AVPixelFormat TargetFormat() const { return FTargetFormat; }

 private:
  void FreeBuffer();
  // The context for Width x Height from SourceFormat; false when FFmpeg makes none.
  bool PrepareContext(int32_t SourceFormat, int32_t Width, int32_t Height);
  uint8_t* FBand = nullptr;  // ConvertInto's band of rows
  size_t FBandSize = 0;
  uint8_t* FBuffer = nullptr;
  int32_t FBufferSize = 0;
  SwsContext* FContext = nullptr;
  int32_t FLastSourceFormat = -1;
  int32_t FLastWidth = 0, FLastHeight = 0;
  int32_t FTargetWidth = 0, FTargetHeight = 0;
  AVPixelFormat FTargetFormat;
  int32_t FScaleFlags;
};

// The planes of a TYUVImage while locked.
struct TYUVPlanes {
  std::array<TDirectBitmap*, 3> Plane{};
  int32_t PlaneCount = 0;  // 3 (Y, U, V) or 1 (luma words or BGRA)
  int32_t Width = 0, Height = 0;
  bool LumaOnly = false;
};

// Locks the planes the image's mode asks for; on failure nothing stays locked.
bool LockYUVPlanes(TYUVImage* Image, TYUVPlanes& Planes);
// Unlocks what LockYUVPlanes locked; true when every unlock succeeded.
bool UnlockYUVPlanes(TYUVImage* Image, const TYUVPlanes& Planes);

// The frame into a bitmap of its size: 24-bit B, G, R or 32-bit B, G, R, A. Convertor is made on
// first use and kept by the caller; one made for another target format is replaced.
bool FrameToBitmap24(TDirectBitmap* Bitmap, const AVFrame* Frame, int32_t SourceFormat,
                     TRef<TFFVideoFormatConvertor>& Convertor);
bool FrameToBitmap32(TDirectBitmap* Bitmap, const AVFrame* Frame, int32_t SourceFormat,
                     TRef<TFFVideoFormatConvertor>& Convertor);
// The frame into the image's Y, U, V planes (or luma words in LumaOnlyMode).
bool FrameToYUVPlanes(TYUVImage* Image, const AVFrame* Frame, int32_t SourceFormat,
                      TRef<TFFVideoFormatConvertor>& Convertor);
// The frame into the image's BGRA plane (RGBAMode).
bool FrameToRGBPlane(TYUVImage* Image, const AVFrame* Frame, int32_t SourceFormat,
                     TRef<TFFVideoFormatConvertor>& Convertor);

// The plane copies behind FrameToYUVPlanes, from a picture of Planes' size.
void CopyYUV420(const TYUVPlanes& Planes, const uint8_t* const* Data, const int* Linesize);
void CopyNV12(const TYUVPlanes& Planes, const uint8_t* const* Data, const int* Linesize);
void LumaTo565(const TYUVPlanes& Planes, const uint8_t* Luma, int Linesize);
// Luma i as a grey R5G6B5 word, over the limited range 16..235.
const std::array<uint16_t, 256>& LumaTable();

// Pixel formats that go to the single BGRA plane.
bool IsRGBFrameFormat(int32_t Format);
// How the Y, U, V planes FrameToYUVPlanes writes of a frame of pixel format Format hold colour,
// given the frame's colour space, range (AVColorSpace, AVColorRange) and height: the tagged
// matrix (BT.709; BT.601, SMPTE 170M or BT.470BG; BT.2020 non-constant luminance), else BT.709
// above 576 lines and BT.601 up to 576; full range where the frame says so or its format is a
// full-range one, as far as the copy keeps it (other full-range formats are converted to the
// limited range); formats without colour differences convert as BT.601 in the limited range.
void YUVPlaneColors(int32_t Format, int32_t ColorSpace, int32_t ColorRange, int32_t Height, TYUVMatrix& Matrix,
                    bool& FullRange);
// 1 for 16:9, 2 for 4:3 (within 0.001), else 0.
uint8_t ClassifyAspect(float Aspect);
