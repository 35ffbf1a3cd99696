#pragma once
// The cache of an image's GPU tile sets: one per texture manager (screen), mip level and
// presentation (premultiplied or not, plain picture or frame grid), kept in the image's bitmap
// store so that it lives and dies with the image, and each combination is uploaded once.
#include <cstdint>

#include "device3d/Screen3D.h"
#include "device3d/TextureTiles.h"
#include "foundation/Locks.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "imaging/Image.h"

// The texture manager of one screen, as the scene drawer hands it to the cache.
class TTextureSource : public TRefObject {
 public:
  // Makes the screen's texture manager.
  explicit TTextureSource(T3DScreen* Screen);
  // Releases the manager (its tile sets in every cache go without tiles).
  void Dispose() override;

  T3DScreen* Screen;
  TRef<TTextureManager6> Manager;
};

// What a cached tile set was made for.
struct TTexKey {
  int32_t Level = 0;    // mip level, 0 or more
  int32_t Columns = 1;  // grid columns (compared only for a sprite grid)
  int32_t Rows = 1;     // grid rows (compared only for a sprite grid)
  bool SpriteGrid = false;
  bool Premultiplied = false;
};

// One cached tile set, an entry of a chain.
class TTexItem : public TRefObject {
 public:
  // Takes over the caller's reference to Tiles.
  TTexItem(TTextureManager6* Manager, TMultiTexture6* Tiles, const TTexKey& Key);
  // Releases the tiles.
  void Dispose() override;

  TTextureManager6* Manager;  // compared, not held
  TRef<TMultiTexture6> Tiles;
  TTexKey Key;
  TTexItem* Next = nullptr;  // the chain's next entry (owned by the chain)
};

// The cache of one image: eight chains by level mod 8, new entries at the head.
class TTexStore : public TRefObject {
 public:
  TTexStore();
  // Frees every chain.
  void Dispose() override;

  TRef<TCriticalSection> Lock;
  TTexItem* Buckets[8] = {};
};

// The image's cache (under its store's tag lock): the first in its tags, made and appended
// when missing and Create holds, else nil.
TTexStore* GetTexStore(TImage* Image, bool Create);
// The entry of chain Key.Level mod 8 for Manager and Key (Columns and Rows compared only for
// a sprite grid); nil when none. An entry whose texture manager has gone is never answered.
// Call under Store->Lock.
TTexItem* FindTexItem(TTexStore* Store, TTextureManager6* Manager, const TTexKey& Key);
// The image's tile set for Source and Key, made on the first request (the level bitmap and
// the tiles outside the locks; a thread that loses the race to add it answers the winner's).
// Nil, with one log line, when the image's store cannot give the level. A negative level is
// an assertion failure.
TMultiTexture6* GetTiles(TTextureSource* Source, TImage* Image, const TTexKey& Key);

// Test hook: called by GetTiles after it made a new entry outside the locks, before adding it.
extern void (*TexItemMadeHook)(TTexItem* Item);
