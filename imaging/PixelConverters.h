#pragma once
// The converter classes behind GetPixelConverter: a common base that turns the four row
// operations into one Convert over raw pixels, and one class per kind of conversion.
// Convert works a whole run at a time; Count <= 0 converts nothing.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "imaging/PixelFormat.h"

// 65280 div A for every alpha A; 256 (keeps the byte) for alpha 0.
extern const std::array<uint32_t, 256> UnpremultiplyFactors;

// The blue, green and red bytes of the premultiplied B, G, R, A pixel Src un-premultiplied
// into Dst (which may be Src): each colour byte c becomes (c * (65280 div A)) shr 8, at
// most 255 (a colour above its alpha is not a valid premultiplied pixel and saturates);
// alpha 0 and 255 keep the bytes. Dst's alpha byte is not written.
inline void UnpremultiplyBGR(uint8_t* Dst, const uint8_t* Src) {
  const uint32_t F = UnpremultiplyFactors[Src[3]];
  for (int C = 0; C < 3; ++C) Dst[C] = static_cast<uint8_t>(std::min<uint32_t>((Src[C] * F) >> 8, 255));
}

// Base of every converter: checks the row bounds and calls Convert on the two addresses.
class TConvertOperator : public TPixelConverter {
 public:
  // SrcBytes and DstBytes are the sizes of one source and one destination pixel.
  TConvertOperator(int32_t SrcBytes, int32_t DstBytes);

  void ConvertRow8(std::span<uint8_t> Dst, std::span<const uint8_t> Src, int32_t DstX, int32_t SrcOffset,
                   int32_t Count) const override;
  void ConvertRow16(std::span<uint16_t> Dst, std::span<const uint8_t> Src, int32_t DstX, int32_t SrcOffset,
                    int32_t Count) const override;
  void ConvertRow24(std::span<TFColor> Dst, std::span<const uint8_t> Src, int32_t DstX, int32_t SrcOffset,
                    int32_t Count) const override;
  void ConvertRow32(std::span<TFColorA> Dst, std::span<const uint8_t> Src, int32_t DstX, int32_t SrcOffset,
                    int32_t Count) const override;

  // Converts Count pixels from Src to Dst.
  virtual void Convert(void* Dst, const void* Src, int32_t Count) const = 0;

  int32_t SrcBytes() const { return FSrcBytes; }
  int32_t DstBytes() const { return FDstBytes; }

  TPixelFormat* DstFormat = nullptr;  // set when registered with its source format
  TConvertOperator* Next = nullptr;   // next converter of the source format (owned by the format)

 private:
  void ConvertRow(uint8_t* Dst, std::size_t DstLen, std::size_t ElementSize, std::span<const uint8_t> Src, int32_t DstX,
                  int32_t SrcOffset, int32_t Count, const char* Operation) const;

  int32_t FSrcBytes;
  int32_t FDstBytes;
};

// Same format on both sides: copies the bytes.
class TDirectConvertor : public TConvertOperator {
 public:
  explicit TDirectConvertor(int32_t BytesPerPixel) : TConvertOperator(BytesPerPixel, BytesPerPixel) {}
  void Convert(void* Dst, const void* Src, int32_t Count) const override;
};

// Byte-aligned formats: each destination byte is a source byte or a fixed value.
struct TConvertByte {
  struct TCopy {
    int32_t Src, Dst;  // byte offsets in the source and the destination pixel
  };
  struct TFill {
    int32_t Dst;
    uint8_t Value;
  };
  std::vector<TCopy> Copies;  // one per copied byte
  std::vector<TFill> Fills;   // one per destination byte without a source
};

// Converts between byte-aligned formats channel by channel. A colour, alpha or grey channel
// takes the last source channel of its kind (alpha and grey are one kind); a channel
// without one becomes 0, or 255 for alpha and grey. A channel wider than a byte is read
// through its most significant byte and written as that byte repeated.
class TByteConvertor : public TConvertOperator {
 public:
  TByteConvertor(const TPixelFormat& Src, const TConvertFormat& SrcParts, const TPixelFormat& Dst,
                 const TConvertFormat& DstParts);
  void Convert(void* Dst, const void* Src, int32_t Count) const override;
  const TConvertByte& Map() const { return FMap; }

 private:
  TConvertByte FMap;
};

// Bit-field formats: every channel through a lookup table from its source width to its
// destination width (0 stays 0 and the largest value stays the largest).
struct TBitConvert {
  struct TField {
    int64_t Offset = 0;  // bit position in the pixel
    int32_t Bits = 0;    // bits read or written there
  };
  struct TDstField {
    uint8_t Kind = 0;
    TField Field;
  };
  TField Src[5];                // the last source channel of each kind (Bits 0: none)
  std::vector<TDstField> Dst;   // the destination channels, from bit 0 upward
  int32_t TableOffset[5] = {-1, -1, -1, -1, -1};
  uint32_t Constant[5] = {};
  std::vector<uint32_t> Table;  // all tables back to back
};

// Converts formats with bit-field channels. Source channels wider than 16 bits are read
// through their top 16 bits; destination channels wider than 32 bits get their top 32 bits.
// With GreyToColor the grey or alpha channel of the source also feeds the three colours.
class TBitConvertor : public TConvertOperator {
 public:
  TBitConvertor(const TPixelFormat& Src, const TConvertFormat& SrcParts, const TPixelFormat& Dst,
                const TConvertFormat& DstParts, bool GreyToColor = false);
  void Convert(void* Dst, const void* Src, int32_t Count) const override;
  const TBitConvert& Map() const { return FMap; }

 private:
  TBitConvert FMap;
};

// One grey or alpha byte to three equal colour bytes.
class TAYtoRGBConvertor : public TConvertOperator {
 public:
  TAYtoRGBConvertor() : TConvertOperator(1, 3) {}
  void Convert(void* Dst, const void* Src, int32_t Count) const override;
};

// 3-byte pixels to 4-byte pixels with the fourth byte 255.
class TRGBToRGBA : public TConvertOperator {
 public:
  TRGBToRGBA() : TConvertOperator(3, 4) {}
  void Convert(void* Dst, const void* Src, int32_t Count) const override;
};

// 4-byte pixels to 3-byte pixels, the fourth byte dropped.
class TRGBAToRGB : public TConvertOperator {
 public:
  TRGBAToRGB() : TConvertOperator(4, 3) {}
  void Convert(void* Dst, const void* Src, int32_t Count) const override;
};

// 16-bit words to B, G, R bytes by shifting only: blue in bits 0-4, green 5-10, red 11-15.
class TR5G6B5ToBGR8 : public TConvertOperator {
 public:
  TR5G6B5ToBGR8() : TConvertOperator(2, 3) {}
  void Convert(void* Dst, const void* Src, int32_t Count) const override;
};

// The same with green in bits 5-9 and red in 10-14.
class TX1R5G5B5ToBGR8 : public TConvertOperator {
 public:
  TX1R5G5B5ToBGR8() : TConvertOperator(2, 3) {}
  void Convert(void* Dst, const void* Src, int32_t Count) const override;
};

// Premultiplies B, G, R, A pixels: each colour byte c becomes (c * A) shr 8; alpha 0 gives
// all zero bytes, alpha 255 leaves the pixel.
class TBGRAToPremulBGRA : public TConvertOperator {
 public:
  TBGRAToPremulBGRA() : TConvertOperator(4, 4) {}
  void Convert(void* Dst, const void* Src, int32_t Count) const override;
};

// Un-premultiplies B, G, R, A pixels: each colour byte c becomes (c * (65280 div A)) shr 8,
// at most 255; alpha 0 and 255 leave the pixel.
class TPremulBGRAToBGRA : public TConvertOperator {
 public:
  TPremulBGRAToBGRA() : TConvertOperator(4, 4) {}
  void Convert(void* Dst, const void* Src, int32_t Count) const override;
};
