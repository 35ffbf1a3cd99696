#pragma once
// TFPReaderGif: reads GIF files (GIF87a, GIF89a) frame by frame from a stream: the header
// and global colour table, the graphic control and NETSCAPE2.0 looping extensions, each
// image with its local colour table and LZW pixel data. Each frame becomes a 32-bit bitmap
// ("A8R8G8B8", straight alpha) of the frame's own rectangle; composing frames on the logical
// screen is left to the callers. Broken pixel data gives a transparent frame and a warning in
// the log, never an exception; a header that is not GIF87a/89a and a minimum code size above
// 11 fail with an assertion.
#include <cstdint>
#include <vector>

#include "imaging/loaders/FPImageReader.h"
#include "imaging/loaders/GifInput.h"
#include "imaging/loaders/GifLzw.h"

// The header and logical screen descriptor.
struct TGifHeader {
  char Signature[3];
  char Version[3];
  uint16_t ScreenWidth;
  uint16_t ScreenHeight;
  uint8_t Packed;  // bit 7 global colour table, bits 0-2 its size
  uint8_t BackgroundColor;
  uint8_t AspectRatio;
};

// An image descriptor: the frame's rectangle on the logical screen.
struct TGifImageDescriptor {
  uint16_t Left;
  uint16_t Top;
  uint16_t Width;
  uint16_t Height;
  uint8_t Packed;  // bit 7 local colour table, bit 6 interlaced, bits 0-2 table size
};

// A graphic control extension.
struct TGifGraphicsControl {
  uint8_t BlockSize;
  uint8_t Packed;  // bit 0 transparent colour, bits 2-4 disposal method
  uint16_t Delay;  // hundredths of a second
  uint8_t TransparentColor;
  uint8_t Terminator;
};

// Frames above this many pixels are not read (a GIF may declare up to 65535 x 65535).
constexpr int64_t GifMaxFramePixels = int64_t{1} << 27;

class TFPReaderGif : public TFPCustomImageReader {
 public:
  void Dispose() override;

  // Reads the 13-byte header at the stream's position and puts the position back; true for
  // "GIF" with "87a" or "89a".
  bool CheckContents(TStream* Stream) override;
  // Reads the file from the stream's start: the header, then the first frame. Bitmap nil when
  // the file has no frame; a transparent frame-sized bitmap when its pixel data is broken.
  // Without a NETSCAPE2.0 block before the first image, looks ahead for a second one.
  void ReadFirstFrame(TStream* Stream, TRef<TDirectBitmap>& Bitmap) override;
  // The next frame; nil at the trailer or the end of the data.
  void ReadNextFrame(TStream* Stream, TRef<TDirectBitmap>& Bitmap);
  // Moves past the next frame without decoding it, leaving its descriptor and control values;
  // false at the trailer or when the data ends before the frame's end.
  bool SkipFrame(TStream* Stream);
  // The number of frames after the current one, counting at most Limit; reading position and
  // state stay as they were. A frame whose data is cut short counts.
  int32_t CountFrames(TStream* Stream, int32_t Limit);
  // Writes the current frame's indices through the current palette into Bitmap (the frame's
  // size, or smaller: then the frame's top-left part), interlaced frames in the order of the
  // four passes.
  virtual bool WritePixels(TDirectBitmap& Bitmap);

  // The file: animated (a second image or a NETSCAPE2.0 looping block), its loop count (1
  // without a looping block, 0 repeats forever), whether a NETSCAPE2.0 block was met.
  bool Animated() const { return FAnimated; }
  int32_t LoopCount() const { return FLoopCount; }
  bool HasNetscapeBlock() const { return FHasNetscapeBlock; }
  const TGifHeader& Header() const { return FHeader; }
  // The frame just read or skipped. Control changes only where a frame has a graphic control
  // block of its own; a frame without one keeps the previous frame's delay and disposal.
  const TGifImageDescriptor& Descriptor() const { return FDescriptor; }
  const TGifGraphicsControl& Control() const { return FControl; }
  bool HasControl() const { return FHasControl; }
  // Transparency of the frame just read: only a graphic control block with its flag set
  // makes a colour transparent.
  bool Transparent() const { return FTransparent; }
  uint8_t TransparentIndex() const { return FTransparentIndex; }
  uint32_t FrameWidth() const { return FFrameWidth; }
  uint32_t FrameHeight() const { return FFrameHeight; }
  bool Interlaced() const { return FInterlaced; }
  TFPPalette* GlobalPalette() const { return FGlobalPalette.Get(); }
  TFPPalette* LocalPalette() const { return FLocalPalette.Get(); }

  // The largest frame read, in pixels.
  int64_t MaxFramePixels = GifMaxFramePixels;
  // Frames read from now on are cut to their part on the logical screen (a frame wholly
  // outside it gives one transparent pixel), for callers that clip to the screen anyway.
  bool ClipToScreen = false;

 private:
  struct TScanState;
  // A guard that attaches the input to a stream for one call.
  class TAttach;

  // The next block byte: 0x2C (image), 0x3B (trailer, also at the end of the data), 0x21 after
  // an extension was handled, or any other byte as read.
  uint8_t NextBlock();
  // NextBlock until an image or the trailer; true at an image.
  bool FindImage();
  void ReadExtension();
  bool ReadColorTable(TFPPalette& Palette, int32_t Entries);
  // Reads the descriptor and colour table of the image just found, then the frame. A frame
  // beyond MaxFramePixels, or larger than its data could fill, is skipped with a warning and
  // gives no bitmap; the frame's bitmap is made only after its data was read.
  void ReadFrame(TRef<TDirectBitmap>& Bitmap);
  bool ReadDescriptor();
  void PrepareFrame();
  // Joins the frame's sub-blocks into FData; false when the data ends first.
  bool GatherData();
  // Decodes FData (the frame's indices) with MinCodeSize; true when every index came.
  bool DecodeIndices(uint8_t MinCodeSize);
  // Moves past the sub-blocks up to their zero block; false when the data ends first.
  bool SkipSubBlocks();
  // Finds the next image, reads its descriptor and moves past its colour table; false at
  // the trailer or when the data ends first.
  bool SkipToPixelData();
  // Moves past the image's minimum code size and pixel data; false when the data ends first.
  bool SkipPixelData();
  void RestorePaletteEntry();
  TScanState SaveScanState() const;
  void RestoreScanState(const TScanState& S);
  bool ReportProgress(TFPImgProgressStage Stage, int32_t Percent, const TRect& Rect);

  TGifInput FInput;
  TStream* FStream = nullptr;

  bool FAnimated = false;
  int32_t FLoopCount = 1;
  bool FHasNetscapeBlock = false;
  TGifHeader FHeader{};
  TGifImageDescriptor FDescriptor{};
  TGifGraphicsControl FControl{};
  bool FTransparent = false;
  bool FHasControl = false;
  TRef<TFPPalette> FLocalPalette;
  TRef<TFPPalette> FGlobalPalette;
  TFPPalette* FCurrentPalette = nullptr;
  TFPPalette* FSavedPalette = nullptr;  // where SavedColor came from
  uint32_t FFrameWidth = 0;
  uint32_t FFrameHeight = 0;
  bool FInterlaced = false;
  uint8_t FTransparentIndex = 0;
  uint32_t FSavedColor = 0;
  // The frame's pixel data: its sub-blocks joined, whether the zero block ended them, and
  // the decoded indices.
  std::vector<uint8_t> FData;
  bool FDataTerminated = false;
  TGifLzwDecoder FDecoder;
};
