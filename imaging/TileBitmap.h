#pragma once
// TTileBitmap: a read-only view that cuts a system bitmap into TilesX x TilesY tiles and gives
// every tile a one-pixel border repeating its own edge, so that textures sampled bilinearly
// at a tile's edge never bleed into the neighbouring tile. The view is Source's size plus
// two pixels per tile in each direction; source columns and rows left over by the integer
// division are not part of any tile.
#include <cstdint>
#include <vector>

#include "imaging/SysBitmap.h"

class TTileBitmap : public TBitmap {
 public:
  // Source assigned, TilesX and TilesY at least 1 and Source at least one pixel per tile
  // (assertions). With OwnsSource the view takes over one reference to Source.
  TTileBitmap(TSysBitmap* Source, int32_t TilesX, int32_t TilesY, bool OwnsSource);
  void Dispose() override;

  TSysBitmap* Source() const { return FSource; }
  int32_t TileWidth() const { return FTileWidth; }
  int32_t TileHeight() const { return FTileHeight; }
  bool OwnsSource() const { return FOwnsSource; }
  // One byte per view column: 1 for a border column, 0 for an inner one.
  const std::vector<uint8_t>& ColumnMap() const { return FColumnMap; }

  // As TDirectBitmap's GetPixels: the count clipped to the row, the same checks and messages.
  int32_t GetPixels(std::span<uint8_t> Buffer, int32_t BufferOffset, int32_t X, int32_t Y,
                    int32_t Count) const override;
  // Count pixels of view row Y from view column X into Buffer from element BufferOffset
  // (BufferOffset + Count within Buffer: assertion). Pixels outside the view are not
  // copied, their places in Buffer are left alone. GetPixels32 gives border pixels alpha 0.
  // Return the bytes copied.
  int32_t GetPixels8(std::span<uint8_t> Buffer, int32_t BufferOffset, int32_t X, int32_t Y,
                     int32_t Count) const override;
  int32_t GetPixels16(std::span<uint16_t> Buffer, int32_t BufferOffset, int32_t X, int32_t Y,
                      int32_t Count) const override;
  int32_t GetPixels24(std::span<TFColor> Buffer, int32_t BufferOffset, int32_t X, int32_t Y,
                      int32_t Count) const override;
  int32_t GetPixels32(std::span<TFColorA> Buffer, int32_t BufferOffset, int32_t X, int32_t Y,
                      int32_t Count) const override;

 private:
  // View position P of a tile grid with tiles of Tile pixels to the source position
  // (clamped to the source), and whether P lies on a border.
  static int32_t SourceIndex(int32_t P, int32_t Tile, int32_t SourceSize);
  static bool IsBorder(int32_t P, int32_t Tile);
  template <class T>
  int32_t TypedRead(std::span<T> Buffer, int32_t BufferOffset, int32_t X, int32_t Y, int32_t Count,
                    bool ClearBorderAlpha) const;

  TSysBitmap* FSource;
  int32_t FTileWidth;
  int32_t FTileHeight;
  bool FOwnsSource;
  std::vector<uint8_t> FColumnMap;
};
