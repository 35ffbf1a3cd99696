#include "imaging/loaders/SysPngUtils.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Sample X of a row packed at Depth bits per sample, most significant bits first.
inline uint32_t PackedSample(const uint8_t* Row, int32_t X, int32_t Depth) {
  const int32_t Bit = X * Depth;
  return (Row[Bit >> 3] >> (8 - Depth - (Bit & 7))) & ((1u << Depth) - 1);
}

// Grey rows: the level (scaled up for depths below 8) as blue, green and red; alpha from the
// key-colour plane when the image has one.
void GreyToBitmap(const TPNGObject& Png, const TChunkIHDR& H, TSysBitmap& Bitmap) {
  const int32_t W = Png.Width();
  const int32_t Depth = H.BitsPerPixel;
  uint8_t Levels[256];
  for (int32_t I = 0; I < 256; ++I) Levels[I] = static_cast<uint8_t>(Depth < 8 ? I * 255 / ((1 << Depth) - 1) : I);
  for (int32_t Y = 0; Y < Png.Height(); ++Y) {
    const uint8_t* Src = Png.RowData(Y);
    const uint8_t* Alpha = Png.AlphaRow(Y);
    if (Alpha) {
      TFColorA* Dst = Bitmap.Line32(Y);
      for (int32_t X = 0; X < W; ++X) {
        const uint8_t L = Levels[Depth < 8 ? PackedSample(Src, X, Depth) : Src[X]];
        Dst[X] = {L, L, L, Alpha[X]};
      }
    } else {
      TFColor* Dst = Bitmap.Line24(Y);
      for (int32_t X = 0; X < W; ++X) {
        const uint8_t L = Levels[Depth < 8 ? PackedSample(Src, X, Depth) : Src[X]];
        Dst[X] = {L, L, L};
      }
    }
  }
}

void GreyAlphaToBitmap(const TPNGObject& Png, TSysBitmap& Bitmap) {
  const int32_t W = Png.Width();
  for (int32_t Y = 0; Y < Png.Height(); ++Y) {
    const uint8_t* Src = Png.RowData(Y);
    const uint8_t* Alpha = Png.AlphaRow(Y);
    TFColorA* Dst = Bitmap.Line32(Y);
    for (int32_t X = 0; X < W; ++X) Dst[X] = {Src[X], Src[X], Src[X], Alpha[X]};
  }
}

// RGB rows, with alpha from the alpha plane when there is one (RGBA, or a key colour).
void ColorToBitmap(const TPNGObject& Png, TSysBitmap& Bitmap) {
  const int32_t W = Png.Width();
  for (int32_t Y = 0; Y < Png.Height(); ++Y) {
    const uint8_t* Src = Png.RowData(Y);
    const uint8_t* Alpha = Png.AlphaRow(Y);
    if (Alpha) {
      TFColorA* Dst = Bitmap.Line32(Y);
      for (int32_t X = 0; X < W; ++X, Src += 3) Dst[X] = {Src[0], Src[1], Src[2], Alpha[X]};
    } else {
      std::memcpy(Bitmap.Line24(Y), Src, static_cast<std::size_t>(W) * 3);
    }
  }
}

// The pixel of each palette index; the transparent index (the highest with tRNS value 0) is
// all zero. The palette's entry count, or -1 without PLTE.
int32_t PaletteColors(const TPNGObject& Png, const TChunkIHDR& H, TFColorA (&Colors)[256]) {
  const TChunkPLTE* Plte = Png.FindChunk<TChunkPLTE>();
  if (!Plte) return -1;
  const TChunktRNS* Trns = Png.FindChunk<TChunktRNS>();
  int32_t Transparent = -1;
  for (int32_t I = 0; I < Plte->Count; ++I) {
    const TPngPaletteEntry& E = H.Palette[I];
    const uint8_t A = Trns ? Trns->PaletteValues[I] : 255;
    Colors[I] = {E.Blue, E.Green, E.Red, A};
    if (A == 0) Transparent = I;
  }
  if (Transparent >= 0) Colors[Transparent] = {0, 0, 0, 0};
  return Plte->Count;
}

bool PaletteToBitmap(const TPNGObject& Png, const TChunkIHDR& H, TSysBitmap& Bitmap) {
  TFColorA Colors[256] = {};
  const int32_t Entries = PaletteColors(Png, H, Colors);
  if (Entries < 0) return false;
  const int32_t W = Png.Width();
  const int32_t Depth = H.BitsPerPixel;
  const uint32_t Count = static_cast<uint32_t>(Entries);
  for (int32_t Y = 0; Y < Png.Height(); ++Y) {
    const uint8_t* Src = Png.RowData(Y);
    TFColorA* Dst = Bitmap.Line32(Y);
    for (int32_t X = 0; X < W; ++X) {
      const uint32_t M = Depth == 8 ? Src[X] : PackedSample(Src, X, Depth);
      if (M >= Count) throw EPngError();
      Dst[X] = Colors[M];
    }
  }
  return true;
}


// ---- Palette indices held at the start of a 32-bit row, turned into colours in place.

// The highest index among the first Width pixels of a row of indices of Depth bits (bits
// past the last pixel of a packed row are not indices).
class TPngIndexScan {
 public:
  TPngIndexScan(int32_t Depth, int32_t Width) : FDepth(Depth), FWidth(Width) {
    if (Depth < 8) {
      const uint32_t Mask = (1u << Depth) - 1;
      for (uint32_t B = 0; B < 256; ++B) {
        uint32_t M = 0;
        for (int32_t Shift = 0; Shift < 8; Shift += Depth) M = std::max(M, (B >> Shift) & Mask);
        FHighestOf[B] = static_cast<uint8_t>(M);
      }
      const int32_t Bits = static_cast<int32_t>((int64_t{Width} * Depth) % 8);
      FWholeBytes = static_cast<int32_t>(int64_t{Width} * Depth / 8);
      FLastMask = Bits ? static_cast<uint8_t>(0xFF00u >> Bits) : 0;
    }
  }

  uint32_t Highest(const uint8_t* Row) const {
    if (FDepth == 8) return HighestByte(Row, FWidth);
    uint32_t M = 0;
    for (int32_t I = 0; I < FWholeBytes; ++I) M = std::max<uint32_t>(M, FHighestOf[Row[I]]);
    if (FLastMask) M = std::max<uint32_t>(M, FHighestOf[Row[FWholeBytes] & FLastMask]);
    return M;
  }

 private:
  static uint32_t HighestByte(const uint8_t* Row, int32_t Count) {
    int32_t I = 0;
    uint32_t M = 0;
#if defined(__SSE2__)
    __m128i V = _mm_setzero_si128();
    for (; I + 16 <= Count; I += 16) V = _mm_max_epu8(V, _mm_loadu_si128(reinterpret_cast<const __m128i*>(Row + I)));
    alignas(16) uint8_t Lanes[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(Lanes), V);
    for (const uint8_t L : Lanes) M = std::max<uint32_t>(M, L);
#endif
    for (; I < Count; ++I) M = std::max<uint32_t>(M, Row[I]);
    return M;
  }

  int32_t FDepth;
  int32_t FWidth;
  int32_t FWholeBytes = 0;
  uint8_t FLastMask = 0;
  uint8_t FHighestOf[256] = {};
};

// Width byte indices at the start of Row become the 32-bit pixels of Pixels. From the end
// on, sixteen at a time: pixel X covers bytes 4X .. 4X + 3, never below the index bytes of
// the pixels still to do, and a group's indices are read before its pixels are written.
void ExpandPngByteIndices(uint8_t* Row, int32_t Width, const uint32_t (&Pixels)[256]) {
  int32_t X = Width;
  while (X >= 16) {
    X -= 16;
    uint8_t Index[16];
    std::memcpy(Index, Row + X, 16);
    uint32_t Group[16];
    for (int32_t K = 0; K < 16; ++K) Group[K] = Pixels[Index[K]];
    std::memcpy(Row + static_cast<std::ptrdiff_t>(X) * 4, Group, sizeof(Group));
  }
  while (X > 0) {
    --X;
    const uint32_t P = Pixels[Row[X]];
    std::memcpy(Row + static_cast<std::ptrdiff_t>(X) * 4, &P, 4);
  }
}

// Width byte indices at Src become the 32-bit pixels of Pixels at Dst, elsewhere.
void ExpandPngByteIndicesTo(const uint8_t* __restrict Src, int32_t Width, uint8_t* __restrict Dst,
                            const uint32_t (&Pixels)[256]) {
  for (int32_t X = 0; X < Width; ++X) std::memcpy(Dst + static_cast<std::ptrdiff_t>(X) * 4, &Pixels[Src[X]], 4);
}

// Rows of indices of 1, 2 or 4 bits (most significant first) become 32-bit pixels: each
// whole byte of indices by one table look-up of its run of pixels.
class TPngPackedExpander {
 public:
  TPngPackedExpander(int32_t Depth, const uint32_t (&Pixels)[256]) : FDepth(Depth), FPerByte(8 / Depth) {
    std::memcpy(FPixels, Pixels, sizeof(FPixels));
    const uint32_t Mask = (1u << Depth) - 1;
    FRuns.resize(static_cast<std::size_t>(256) * FPerByte);
    for (uint32_t B = 0; B < 256; ++B)
      for (int32_t K = 0; K < FPerByte; ++K) FRuns[B * FPerByte + K] = Pixels[(B >> (8 - Depth * (K + 1))) & Mask];
  }

  // In place, from the end on, as ExpandPngByteIndices: byte I's pixels cover bytes
  // 4 x PerByte x I on, past every index byte before it, and it is read before they are
  // written.
  void Expand(uint8_t* Row, int32_t Width) const {
    const int32_t Whole = Width / FPerByte;
    for (int32_t X = Width - 1; X >= Whole * FPerByte; --X) {
      const uint32_t P = FPixels[PackedSample(Row, X, FDepth)];
      std::memcpy(Row + static_cast<std::ptrdiff_t>(X) * 4, &P, 4);
    }
    const std::size_t RunBytes = static_cast<std::size_t>(FPerByte) * 4;
    for (int32_t I = Whole - 1; I >= 0; --I)
      std::memcpy(Row + static_cast<std::ptrdiff_t>(I) * static_cast<std::ptrdiff_t>(RunBytes),
                  FRuns.data() + static_cast<std::size_t>(Row[I]) * FPerByte, RunBytes);
  }

  // From Src into Dst, elsewhere.
  void ExpandTo(const uint8_t* Src, int32_t Width, uint8_t* Dst) const {
    const int32_t Whole = Width / FPerByte;
    const std::size_t RunBytes = static_cast<std::size_t>(FPerByte) * 4;
    for (int32_t I = 0; I < Whole; ++I)
      std::memcpy(Dst + static_cast<std::ptrdiff_t>(I) * static_cast<std::ptrdiff_t>(RunBytes),
                  FRuns.data() + static_cast<std::size_t>(Src[I]) * FPerByte, RunBytes);
    for (int32_t X = Whole * FPerByte; X < Width; ++X)
      std::memcpy(Dst + static_cast<std::ptrdiff_t>(X) * 4, &FPixels[PackedSample(Src, X, FDepth)], 4);
  }

 private:
  int32_t FDepth;
  int32_t FPerByte;
  uint32_t FPixels[256];
  std::vector<uint32_t> FRuns;
};

}  // namespace

TPixelFormat* PngPixelFormat(const TPNGObject& Png) {
  const TChunkIHDR* H = Png.Header();
  switch (H->ColorType) {
    case 3:
    case 4:
    case 6: return PixelFormatA8R8G8B8;
    default: return H->HasKeyColor ? PixelFormatA8R8G8B8 : PixelFormatR8G8B8;
  }
}

bool PngToBitmap(const TPNGObject& Png, TSysBitmap* Bitmap) {
  if (!Bitmap || !Png.HasHeader() || Bitmap->Width() != Png.Width() || Bitmap->Height() != Png.Height() ||
      Bitmap->PixelFormat() != PngPixelFormat(Png))
    return false;
  const TChunkIHDR& H = *Png.Header();
  switch (H.ColorType) {
    case 0: GreyToBitmap(Png, H, *Bitmap); return true;
    case 4: GreyAlphaToBitmap(Png, *Bitmap); return true;
    case 2:
    case 6: ColorToBitmap(Png, *Bitmap); return true;
    case 3: return PaletteToBitmap(Png, H, *Bitmap);
    default: return false;
  }
}

bool ExpandPngPaletteRows(const TPNGObject& Png, TSysBitmap& Bitmap) {
  if (!Png.HasHeader() || Png.Header()->ColorType != 3 || Bitmap.Width() != Png.Width() ||
      Bitmap.Height() != Png.Height() || Bitmap.PixelFormat() != PngPixelFormat(Png))
    return false;
  const TChunkIHDR& H = *Png.Header();
  TFColorA Colors[256] = {};
  const int32_t Entries = PaletteColors(Png, H, Colors);
  if (Entries < 0) return false;
  const int32_t W = Png.Width();
  const int32_t Depth = H.BitsPerPixel;
  // Every index is checked before any row changes.
  const auto Count = static_cast<uint32_t>(Entries);
  if (Count < (1u << Depth)) {
    const TPngIndexScan Scan(Depth, W);
    for (int32_t Y = 0; Y < Png.Height(); ++Y)
      if (Scan.Highest(reinterpret_cast<const uint8_t*>(Bitmap.Line32(Y))) >= Count) return false;
  }
  uint32_t Pixels[256];
  std::memcpy(Pixels, Colors, sizeof(Pixels));
  if (Depth == 8) {
    for (int32_t Y = 0; Y < Png.Height(); ++Y) ExpandPngByteIndices(reinterpret_cast<uint8_t*>(Bitmap.Line32(Y)), W, Pixels);
  } else {
    const TPngPackedExpander Expander(Depth, Pixels);
    for (int32_t Y = 0; Y < Png.Height(); ++Y) Expander.Expand(reinterpret_cast<uint8_t*>(Bitmap.Line32(Y)), W);
  }
  return true;
}

std::function<bool(const uint8_t*, uint8_t*)> PngPaletteRowExpander(const TPNGObject& Png) {
  if (!Png.HasHeader() || Png.Header()->ColorType != 3) return {};
  const TChunkIHDR& H = *Png.Header();
  TFColorA Colors[256] = {};
  const int32_t Entries = PaletteColors(Png, H, Colors);
  if (Entries < 0) return {};
  struct TState {
    TState(int32_t Depth, int32_t Width, uint32_t Count, const uint32_t (&Pixels)[256])
        : Depth(Depth), Width(Width), Count(Count), Scan(Depth, Width), Packed(Depth < 8 ? Depth : 4, Pixels) {
      std::memcpy(this->Pixels, Pixels, sizeof(this->Pixels));
    }
    int32_t Depth, Width;
    uint32_t Count;
    uint32_t Pixels[256];
    TPngIndexScan Scan;
    TPngPackedExpander Packed;
  };
  uint32_t Pixels[256];
  std::memcpy(Pixels, Colors, sizeof(Pixels));
  const auto State = std::make_shared<const TState>(H.BitsPerPixel, Png.Width(), static_cast<uint32_t>(Entries), Pixels);
  return [State](const uint8_t* Indices, uint8_t* Row) {
    const TState& S = *State;
    if (S.Count < (1u << S.Depth) && S.Scan.Highest(Indices) >= S.Count) return false;
    if (S.Depth == 8) ExpandPngByteIndicesTo(Indices, S.Width, Row, S.Pixels);
    else S.Packed.ExpandTo(Indices, S.Width, Row);
    return true;
  };
}
