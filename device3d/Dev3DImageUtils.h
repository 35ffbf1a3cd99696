#pragma once
// GPU copies of images for the GL form drawer: every image a form draws keeps, in its bitmap
// store's tags, one tile set per texture manager (one per drawer), so it is tiled and uploaded
// once and reused on every repaint. Also the guarded fetch of an image's level bitmap that
// every tile-set maker uses.
#include <cstdint>

#include "device3d/TextureTiles.h"
#include "foundation/List.h"
#include "imaging/Image.h"
#include "imaging/PixelFormat.h"

class TImageTex;

// The tile sets of one image, one per texture manager that drew it; kept in the image's tags.
class TImageTexStore : public TList {
 public:
  // Unlinks every entry, then releases them.
  void Dispose() override;
};

// One image's tile set for one texture manager, listed in a store at StoreIndex.
class TImageTex : public TMultiTexture6 {
 public:
  // Appends itself to Store (nil: none); the store holds the creation reference.
  TImageTex(TTextureManager6* TexMan, TImageTexStore* Store);
  // Leaves its store (the last entry takes its place), then the tiles go.
  void Dispose() override;

  TImageTexStore* Store = nullptr;
  int32_t StoreIndex = -1;
};

// The image's store, made and put into its tags on first use; nil for a nil image.
TImageTexStore* GetImageTexStore(TImage* Image);
// The entry of TexMan (made over level 0 when missing). Entries whose texture manager has gone
// are dropped on the way. Nil (with one log line) when the image's store cannot give level 0.
TImageTex* ImageTexFindOrCreate(TImageTexStore* Store, TTextureManager6* TexMan, TImage* Image);

// Level of Image's bitmap store as a TSysBitmap in Format (nil: the store's own). A level the
// store cannot give (a damaged image) or an empty one answers nil with one log line naming the
// image, in place of the store's assertion.
TSysBitmap* GetImageLevelBitmap(TImage* Image, int32_t Level, TPixelFormat* Format);
