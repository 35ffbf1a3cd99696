#include "imaging/loaders/SysPngUtils.h"

#include <algorithm>
#include <cstring>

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
  TFColorA Colors[256];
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
  TFColorA Colors[256];
  const int32_t Entries = PaletteColors(Png, H, Colors);
  if (Entries < 0) return false;
  const int32_t W = Png.Width();
  const int32_t Depth = H.BitsPerPixel;
  // Every index is checked before any row changes.
  const auto Count = static_cast<uint32_t>(Entries);
  if (Count < (1u << Depth)) {
    for (int32_t Y = 0; Y < Png.Height(); ++Y) {
      const auto* Src = reinterpret_cast<const uint8_t*>(Bitmap.Line32(Y));
      uint32_t Highest = 0;
      for (int32_t X = 0; X < W; ++X) Highest = std::max<uint32_t>(Highest, Depth == 8 ? Src[X] : PackedSample(Src, X, Depth));
      if (Highest >= Count) return false;
    }
  }
  // From the end of each row on: pixel X covers bytes 4X .. 4X + 3, past the index bytes of
  // the pixels before it, which are read later.
  for (int32_t Y = 0; Y < Png.Height(); ++Y) {
    TFColorA* Dst = Bitmap.Line32(Y);
    const auto* Src = reinterpret_cast<const uint8_t*>(Dst);
    for (int32_t X = W - 1; X >= 0; --X) Dst[X] = Colors[Depth == 8 ? Src[X] : PackedSample(Src, X, Depth)];
  }
  return true;
}
