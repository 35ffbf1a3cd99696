#pragma once
// Pixel formats and pixel converters as the rest of the program sees them. A format is an
// interned object named like "A8R8G8B8": channel letters with their widths in bits, the
// channel named last at bit 0; lower-case colour letters mark premultiplied alpha. Formats
// are compared by reference. A converter turns a run of pixels of one format into another.
// The registry behind the two hooks lives in imaging/SysPixelFormat.h.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "foundation/ByteString.h"
#include "foundation/RefObject.h"
#include "imaging/Colors.h"

// One channel of a format.
struct TPixelPart {
  // Channel kinds.
  static constexpr uint8_t Unused = 0;  // "X"
  static constexpr uint8_t Red = 1;
  static constexpr uint8_t Green = 2;
  static constexpr uint8_t Blue = 3;
  static constexpr uint8_t AlphaOrGrey = 4;  // "A" or "Y"; only Letter tells them apart

  uint8_t Kind = 0;
  int32_t Bits = 0;           // at least 1
  uint8_t Premultiplied = 0;  // 1 when the letter was written in lower case
  uint8_t Letter = 0;         // as written in the name
};

using TPartList = std::vector<TPixelPart>;

// The parsed channel list of a format, from bit 0 of the pixel upward.
struct TConvertFormat {
  TPartList Parts;
  int32_t Count() const { return static_cast<int32_t>(Parts.size()); }
};

// Description of a pixel format; set when the format is made and never changed after.
class TPixelFormat : public TRefObject {
 public:
  TByteString Name;           // exactly as looked up; names are case-sensitive
  bool HasColor = false;      // some channel is R, G or B
  bool HasGrey = false;       // some "Y" or "y" channel
  bool HasAlpha = false;      // some "A" channel
  bool Premultiplied = false;  // some lower-case letter
  bool BitPacked = false;     // some channel width is not a multiple of 8
  int32_t BytesPerPixel = 0;  // (BitsPerPixel - 1) div 8 + 1
  int32_t BitsPerPixel = 0;   // every channel, unused bits included

 protected:
  TPixelFormat() = default;
};

// Converts runs of pixels. Each row operation writes Count destination pixels starting at
// element DstX of Dst (elements of 1, 2, 3 or 4 bytes) from the source bytes starting at byte
// SrcOffset. Converters keep no state between calls and are shared between threads.
class TPixelConverter : public TRefObject {
 public:
  virtual void ConvertRow8(std::span<uint8_t> Dst, std::span<const uint8_t> Src, int32_t DstX, int32_t SrcOffset,
                           int32_t Count) const = 0;
  virtual void ConvertRow16(std::span<uint16_t> Dst, std::span<const uint8_t> Src, int32_t DstX, int32_t SrcOffset,
                            int32_t Count) const = 0;
  virtual void ConvertRow24(std::span<TFColor> Dst, std::span<const uint8_t> Src, int32_t DstX, int32_t SrcOffset,
                            int32_t Count) const = 0;
  virtual void ConvertRow32(std::span<TFColorA> Dst, std::span<const uint8_t> Src, int32_t DstX, int32_t SrcOffset,
                            int32_t Count) const = 0;
};

// The registry's services, installed by InitializeImaging (imaging/Imaging.h).
using TFindPixelFormatProc = TPixelFormat* (*)(std::u16string_view Name);
using TGetPixelConverterProc = TPixelConverter* (*)(TPixelFormat* DstFormat, TPixelFormat* SrcFormat);
extern TFindPixelFormatProc FindPixelFormatHook;
extern TGetPixelConverterProc GetPixelConverterHook;

// The format of that name, made on first use; never nil. A malformed name is an assertion
// failure.
TPixelFormat* FindPixelFormat(std::u16string_view Name);
// The converter from SrcFormat pixels to DstFormat pixels, made on first use; nil when either
// format is nil. It lives as long as the formats (to the end of the process).
TPixelConverter* GetPixelConverter(TPixelFormat* DstFormat, TPixelFormat* SrcFormat);
// Nil for nil; otherwise the registry's format of Format's name.
TPixelFormat* CommonPixelFormat(TPixelFormat* Format);

// The named formats, looked up at initialisation.
extern TPixelFormat* PixelFormatY8;            // grey byte
extern TPixelFormat* PixelFormatA8;            // alpha byte
extern TPixelFormat* PixelFormatR8G8B8;        // bytes B, G, R (TFColor)
extern TPixelFormat* PixelFormatA8R8G8B8;      // bytes B, G, R, A (TFColorA)
extern TPixelFormat* PixelFormatA16R16G16B16;  // 16-bit B, G, R, A
extern TPixelFormat* PixelFormatB8G8R8;        // bytes R, G, B
extern TPixelFormat* PixelFormatA8B8G8R8;      // bytes R, G, B, A
extern TPixelFormat* PixelFormatB5G6R5;        // blue bits 0-4, green 5-10, red 11-15
extern TPixelFormat* PixelFormatB5G5R5X1;      // blue bits 0-4, green 5-9, red 10-14
extern TPixelFormat* PixelFormatX8B8G8R8;      // bytes R, G, B, unused
extern TPixelFormat* PixelFormatA8r8g8b8;      // bytes B, G, R, A, colour premultiplied
extern TPixelFormat* PixelFormatA8b8g8r8;      // bytes R, G, B, A, colour premultiplied
