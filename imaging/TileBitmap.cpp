/*
 * Serves pixel reads from a tiled view by translating view coordinates to source coordinates at
 * each call, so no bordered copy of the image is held. The constructor derives the tile size and a
 * map of border columns. The typed getters and the untyped GetPixels end in TypedRead, which looks
 * up the source row once and then walks the columns with that map. Rows are fetched from the
 * source on every read, so it must outlive the reads.
 */
#include "imaging/TileBitmap.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/Assert.h"

TTileBitmap::TTileBitmap(TSysBitmap* Source, int32_t TilesX, int32_t TilesY, bool OwnsSource)
    : FSource(nullptr), FTileWidth(0), FTileHeight(0), FOwnsSource(false) {
  VYK_ASSERT(Source, "");
  VYK_ASSERT(TilesX >= 1 && TilesY >= 1, "");
  VYK_ASSERT(Source->Width() >= TilesX && Source->Height() >= TilesY, "");
  FSource = Source;
  FOwnsSource = OwnsSource;
  // The division drops the remainder: a source 9 wide cut in 2 gives tiles 4 wide, while the view
  // gets 9 + 2 * 2 = 13 columns.
  FTileWidth = Source->Width() / TilesX;
  FTileHeight = Source->Height() / TilesY;
  SetGeometry(Source->Width() + 2 * TilesX, Source->Height() + 2 * TilesY, Source->PixelFormat());
  // The map is sized by the view's own width, so SetGeometry has to come first.
  FColumnMap.resize(static_cast<std::size_t>(Width()));
  for (int32_t X = 0; X < Width(); ++X) FColumnMap[X] = IsBorder(X, FTileWidth) ? 1 : 0;
}

void TTileBitmap::Dispose() {
  // A source that is not owned is only forgotten, not released.
  if (FOwnsSource) FreeAndNil(FSource);
  FSource = nullptr;
  TBitmap::Dispose();
}

int32_t TTileBitmap::SourceIndex(int32_t P, int32_t Tile, int32_t SourceSize) {
  // With Tile 4, positions 0 to 5 give source 0, 0, 1, 2, 3, 3, and position 6 opens the next tile
  // at source 4.
  const int32_t T = P / (Tile + 2), R = P % (Tile + 2);
  return std::min(T * Tile + std::min(std::max(R - 1, 0), Tile - 1), SourceSize - 1);
}

bool TTileBitmap::IsBorder(int32_t P, int32_t Tile) {
  const int32_t R = P % (Tile + 2);
  return R == 0 || R == Tile + 1;
}

template <class T>
int32_t TTileBitmap::TypedRead(std::span<T> Buffer, int32_t BufferOffset, int32_t X, int32_t Y, int32_t Count,
                               bool ClearBorderAlpha) const {
  VYK_ASSERT(PixelFormat()->BytesPerPixel == static_cast<int32_t>(sizeof(T)), "");
  // The whole requested run must fit, even where clipping will leave part of it uncopied.
  VYK_ASSERT(BufferOffset >= 0 && int64_t{BufferOffset} + Count <= static_cast<int64_t>(Buffer.size()), "");
  if (Y < 0 || Y >= Height() || Count <= 0) return 0;
  // Only the part of the run inside the view is copied; each pixel keeps its place in Buffer.
  const int32_t First = std::max(X, 0);
  // Summed in 64 bits, since X + Count could overflow 32.
  const int32_t End = static_cast<int32_t>(std::min<int64_t>(int64_t{X} + Count, Width()));
  if (First >= End) return 0;
  const T* Row = reinterpret_cast<const T*>(FSource->ScanLine(SourceIndex(Y, FTileHeight, FSource->Height())));
  const bool BorderRow = IsBorder(Y, FTileHeight);
  // With X = -2 and Count = 5, view columns 0 to 2 land two elements further into the run.
  T* Out = Buffer.data() + BufferOffset + (First - X);
  // Only the first column needs the division; the loop steps on from here.
  int32_t Src = SourceIndex(First, FTileWidth, FSource->Width());
  const int32_t LastSrc = FSource->Width() - 1;
  for (int32_t V = First; V < End; ++V) {
    // The source advances only between two columns of the same kind, so a border column
    // repeats the inner column beside it.
    if (V > First && FColumnMap[V] == FColumnMap[V - 1]) Src = std::min(Src + 1, LastSrc);
    T Pixel = Row[Src];
    // Tested at compile time because the narrower pixel types have no alpha member to clear.
    if constexpr (sizeof(T) == 4) {
      if (ClearBorderAlpha && (BorderRow || FColumnMap[V])) Pixel.A = 0;
    }
    *Out++ = Pixel;
  }
  return static_cast<int32_t>((End - First) * sizeof(T));
}

int32_t TTileBitmap::GetPixels8(std::span<uint8_t> Buffer, int32_t BufferOffset, int32_t X, int32_t Y,
                                int32_t Count) const {
  return TypedRead(Buffer, BufferOffset, X, Y, Count, false);
}
int32_t TTileBitmap::GetPixels16(std::span<uint16_t> Buffer, int32_t BufferOffset, int32_t X, int32_t Y,
                                 int32_t Count) const {
  return TypedRead(Buffer, BufferOffset, X, Y, Count, false);
}
int32_t TTileBitmap::GetPixels24(std::span<TFColor> Buffer, int32_t BufferOffset, int32_t X, int32_t Y,
                                 int32_t Count) const {
  return TypedRead(Buffer, BufferOffset, X, Y, Count, false);
}
int32_t TTileBitmap::GetPixels32(std::span<TFColorA> Buffer, int32_t BufferOffset, int32_t X, int32_t Y,
                                 int32_t Count) const {
  return TypedRead(Buffer, BufferOffset, X, Y, Count, true);
}

int32_t TTileBitmap::GetPixels(std::span<uint8_t> Buffer, int32_t BufferOffset, int32_t X, int32_t Y,
                               int32_t Count) const {
  const int32_t N = CheckGetPixelsRun(*this, Buffer.size(), BufferOffset, X, Y, Count, __FILE__, __LINE__);
  if (N < 1) return 0;
  uint8_t* Out = Buffer.data() + BufferOffset;
  // Reads into a row of the real pixel type, then copies bytes, as Buffer need not be aligned for
  // T. The empty vector passed in only carries that type.
  auto ReadVia = [&](auto Typed) {
    using T = typename decltype(Typed)::value_type;
    std::vector<T> Row(static_cast<std::size_t>(N));
    const int32_t Bytes = TypedRead(std::span<T>(Row), 0, X, Y, N, sizeof(T) == 4);
    std::memcpy(Out, Row.data(), static_cast<std::size_t>(Bytes));
    return Bytes;
  };
  switch (PixelFormat()->BytesPerPixel) {
    case 1: return GetPixels8(Buffer.subspan(static_cast<std::size_t>(BufferOffset)), 0, X, Y, N);
    case 2: return ReadVia(std::vector<uint16_t>{});
    case 3: return ReadVia(std::vector<TFColor>{});
    case 4: return ReadVia(std::vector<TFColorA>{});
    default: VYK_FAIL("");
  }
}
