/*
 * Caches GPU tile sets per image, in a store attached as a tag to the image's bitmap store.
 * GetTiles looks for a matching entry under the store's lock, builds the tiles without it when
 * there is none, then locks and looks again before linking the new entry. The chains own their
 * entries and the entries own their tiles, so callers get plain pointers that they must not
 * release.
 */
#include "scene/TexStore.h"

#include "device3d/Dev3DImageUtils.h"
#include "foundation/Assert.h"
#include "imaging/BitmapStore.h"
#include "imaging/PixelFormat.h"

void (*TexItemMadeHook)(TTexItem* Item) = nullptr;

TTextureSource::TTextureSource(T3DScreen* AScreen)
    : Screen(AScreen), Manager(TRef<TTextureManager6>(new TTextureManager6(AScreen))) {}

void TTextureSource::Dispose() {
  Manager = nullptr;
  TRefObject::Dispose();
}

TTexItem::TTexItem(TTextureManager6* AManager, TMultiTexture6* ATiles, const TTexKey& AKey)
    : Manager(AManager), Tiles(TRef<TMultiTexture6>(ATiles)), Key(AKey) {}

void TTexItem::Dispose() {
  Tiles = nullptr;
  TRefObject::Dispose();
}

TTexStore::TTexStore() : Lock(new TCriticalSection) {}

void TTexStore::Dispose() {
  for (TTexItem*& Head : Buckets) {
    while (TTexItem* Item = Head) {
      // The entry is unlinked before it is freed, so the chain never points at a freed one.
      Head = Item->Next;
      Item->Next = nullptr;
      Item->Free();
    }
  }
  Lock = nullptr;
  TRefObject::Dispose();
}

TTexStore* GetTexStore(TImage* Image, bool Create) {
  if (!Image) return nullptr;
  return Create ? Image->Store()->FindOrAddTag<TTexStore>() : Image->Store()->FindTag<TTexStore>();
}

TTexItem* FindTexItem(TTexStore* Store, TTextureManager6* Manager, const TTexKey& Key) {
  // Levels 1 and 9 share chain 1, so the full level is compared below as well.
  for (TTexItem* I = Store->Buckets[Key.Level % 8]; I; I = I->Next) {
    const TTexKey& K = I->Key;
    if (I->Manager != Manager || K.Level != Key.Level || K.SpriteGrid != Key.SpriteGrid ||
        K.Premultiplied != Key.Premultiplied)
      continue;
    if (Key.SpriteGrid && (K.Columns != Key.Columns || K.Rows != Key.Rows)) continue;
    // A manager that has gone may leave its address to a new one: its tile sets never match.
    if (I->Tiles->fTexMan.load() != Manager) continue;
    return I;
  }
  return nullptr;
}

TMultiTexture6* GetTiles(TTextureSource* Source, TImage* Image, const TTexKey& Key) {
  // Levels come from the drawer's own arithmetic, never from a show.
  VYK_ASSERT(Key.Level >= 0, "GetTiles: negative mip level");
  if (!Source || !Source->Manager || !Image) return nullptr;
  TTexStore* Store = GetTexStore(Image, true);
  {
    TEnterGuard<TCriticalSection> G(*Store->Lock);
    if (TTexItem* Found = FindTexItem(Store, Source->Manager.Get(), Key)) return Found->Tiles.Get();
  }
  // Level 0 is requested without a format even for a premultiplied key; from level 1 on, the
  // image's parameters must also allow premultiplied levels.
  const bool PremultipliedLevel = Key.Level >= 1 && Key.Premultiplied && Image->Params().AllowPremultipliedLevels;
  TSysBitmap* Level = GetImageLevelBitmap(Image, Key.Level, PremultipliedLevel ? PixelFormatA8r8g8b8 : nullptr);
  if (!Level) return nullptr;
  TRef<TMultiTexture6> Tiles(new TMultiTexture6(Source->Manager.Get()));
  Tiles->SetBitmap(Level, false, {0, 0, Level->Width(), Level->Height()}, Key.Columns, Key.Rows, Key.Premultiplied,
                   Key.SpriteGrid);
  // Detach passes the only reference to the entry, which releases the tiles in its Dispose.
  TRef<TTexItem> Made(new TTexItem(Source->Manager.Get(), Tiles.Detach(), Key));
  if (TexItemMadeHook) TexItemMadeHook(Made.Get());
  TEnterGuard<TCriticalSection> G(*Store->Lock);
  // Another thread may have added the same key while the lock was free. Made is declared before
  // the guard, so the losing entry is torn down after the lock is released.
  if (TTexItem* Other = FindTexItem(Store, Source->Manager.Get(), Key)) return Other->Tiles.Get();  // Made goes
  TTexItem*& Head = Store->Buckets[Key.Level % 8];
  Made->Next = Head;
  // The chain takes over Made's reference, which TTexStore::Dispose later frees.
  Head = Made.Detach();
  return Head->Tiles.Get();
}
