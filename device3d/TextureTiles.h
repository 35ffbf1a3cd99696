#pragma once
// Images of any size on the GPU as sets of pooled tile textures: the tile pools of a screen,
// the tiles, and the multi-texture that covers one bitmap with tiles and draws it.
#include <atomic>
#include <cstdint>
#include <vector>

#include "device3d/CustomTexture.h"
#include "foundation/FloatTypes.h"
#include "foundation/Locks.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "imaging/SysBitmap.h"

class T3DScreen;
class TTileManager;
class TTextureTile;
class TMultiTexture6;

// The tile pools of one screen, one per tile size, and the multi-textures that borrow from them.
class TTextureManager6 : public TRefObject {
 public:
  // Screen must be assigned; makes the nine tile sizes, largest first.
  explicit TTextureManager6(T3DScreen* Screen);
  // Largest covered area, then least waste, then lowest index; nil when nothing is covered.
  TTileManager* PickTileManager(int32_t Width, int32_t Height) const;
  // A pool of Width x Height tiles; a 17th asserts.
  void AddTileManager(int32_t Width, int32_t Height);
  // Cuts the multi-textures loose (they keep working without tiles) and frees the pools.
  void Dispose() override;

  TRef<TCriticalSection> Lock;
  T3DScreen* Screen;
  TRef<TTileManager> TileManagers[16];
  int32_t TileManagerCount = 0;
  std::vector<TMultiTexture6*> MultiTextures;
  std::atomic<int32_t> AllocCount{0};
};

// A pool of tiles of one size.
class TTileManager : public TRefObject {
 public:
  TTileManager(TTextureManager6* TexMan, int32_t Width, int32_t Height);
  // The tile released last (or a new one) with its used size; nil once the texture manager is gone.
  TTextureTile* AllocTile(int32_t Width, int32_t Height);
  // Back to the pool, with the screen's frame count noted; nil is ignored.
  void ReleaseTile(TTextureTile* Tile);
  void Dispose() override;

  TRef<TCriticalSection> Lock;
  std::atomic<TTextureManager6*> TexMan;
  T3DScreen* Screen;
  int32_t TileWidth, TileHeight;
  std::vector<TTextureTile*> FreeTiles;
  // Every tile made and still owned; the pool holds each one's reference.
  std::vector<TTextureTile*> AllTiles;
};

// One tile: a block of its owner's source with a one-pixel border of neighbouring pixels.
class TTextureTile : public TCustomTexture {
 public:
  TTextureTile(TTileManager* Manager, const TPoint& Size);
  // Back to the manager's pool; frees itself when the manager is gone.
  void Release();
  // Copies the block from the owner's source and repeats the edge pixels outside the image.
  void FillLevel(TBitmap& Bitmap) override;
  // Skipped while the device texture is only being made.
  void UpdateTexture() override;
  // Fills when needed, then validates once (1 ms pause) and reports to the load throttle.
  void Prepare() override;
  // One batch of this texture: the part Part (in texels) of the tile on the plane Basis.
  virtual void Draw(const T3DBasis& Basis, const TFloatPoint& Anchor, const TFloatRect& Part);
  // The same with the edges named by Flags antialiased.
  void DrawAntialiased(const T3DBasis& Basis, const TFloatPoint& Anchor, const T3DPoint& Camera,
                       const TFloatRect& Part, uint8_t Flags);
  void Dispose() override;

  TTileManager* Manager;
  TRef<TCriticalSection> ManagerLock;
  TMultiTexture6* Owner = nullptr;
  int32_t SrcX = 0, SrcY = 0;
  int32_t UsedWidth = 0, UsedHeight = 0;
  bool NeedsFill = true;
  bool Resident = false;
  int32_t ReleaseFrame = 0;
  // Set while the device texture is made without pixels.
  bool CreatingOnly = false;
  // The edge flags of its last draw (1 left, 2 top, 4 right, 8 bottom antialiased).
  uint8_t EdgeFlags = 0;

 private:
  uint32_t VertexColor() const;
};

// One image (a bitmap region or a sprite grid) covered by tiles borrowed from a texture manager.
class TMultiTexture6 : public TRefObject {
 public:
  explicit TMultiTexture6(TTextureManager6* TexMan);
  // Bitmap assigned, Rect not empty and inside it; releases the tiles and makes the source view.
  void SetBitmap(TSysBitmap* Bitmap, bool OwnsBitmap, const TRect& Rect, int32_t Columns, int32_t Rows,
                 bool Premultiplied, bool SpriteGrid);
  // Covers the source with tiles (with device textures, not yet filled) when it has none.
  void AllocTiles();
  // Covers the W x H block at (X, Y) in bands, each cut left to right.
  void AllocTileRect(int32_t X, int32_t Y, int32_t W, int32_t H);
  // Covers, then fills and validates every tile (preloading).
  void UpdateTiles();
  // Covers, then fills the tiles that need it.
  void PrepareTiles();
  // Draws the part Rect (source pixels) of the image on the plane Basis.
  void Draw(const T3DBasis& Basis, const TFloatPoint& Anchor, const T3DPoint& Camera, const TFloatRect& Rect);
  // Draw on the plane z = 0 with the two axes given.
  void Draw2D(const TFloatPoint& Origin, const TFloatPoint& Anchor, const T3DPoint& Camera, const TFloatPoint& AxisX,
              const TFloatPoint& AxisY);
  void ReleaseTiles();
  void Dispose() override;

  std::atomic<TTextureManager6*> fTexMan;
  TRef<TCriticalSection> TexManLock;
  int32_t Index = -1;
  std::vector<TTextureTile*> Tiles;
  bool Premultiplied = false;
  bool OwnsBitmap = false;
  TRect SrcRect{0, 0, 0, 0};
  TRef<TBitmap> Source;
  TRef<TCriticalSection> Lock;
  int32_t Opacity = 255;
  bool PointSampling = false;
  bool MipMaps = false;
  float LODBias = 0;
  bool EdgeAntialias = false;
  bool UseColor = false;
  struct TBGR {
    uint8_t B, G, R;
  } Color{255, 255, 255};
};

// Fills everything of Bitmap (4 bytes per pixel, else an assertion) outside R with R's nearest
// edge pixels; asks the bitmap's progress report before each row and stops when it says no.
void ExtendBitmapEdges(TSysBitmap& Bitmap, const TRect& R);

// The debug lines of a texture manager disposed while a multi-texture covers an image.
extern const char16_t* const TexManDisposedDuringAllocText;
extern const char16_t* const TexManRemovedDuringAllocText;
// Test hook: called inside AllocTileRect between picking a tile pool and allocating from it.
extern void (*AllocTilePickedHook)(TMultiTexture6* Texture);
