/*
 * Serves the bitmaps of one image from a cache per level and keeps the tags attached to it. A
 * request tries the cached bitmaps first, then GetMipLevel if the level has none yet, and last a
 * CloneAs of the level's first bitmap. Callers get bare pointers backed by the references in
 * FLevels, so entries are only added until Dispose clears them.
 */
#include "imaging/BitmapStore.h"

#include "foundation/Assert.h"
#include "foundation/NumberText.h"

TBitmapStore::TBitmapStore() : FTagLock(MakeRef<TCriticalSection>()), FLevelLock(MakeRef<TCriticalSection>()) {}

void TBitmapStore::Dispose() {
  FLevels.clear();
  FLevelLock = nullptr;
  FTagLock = nullptr;
  if (TList* Tags = FTags.exchange(nullptr)) {
    Tags->FreeItems();
    Tags->Free();
  }
  FColorProfile = nullptr;
  TRefObject::Dispose();
}

TBitmap* TBitmapStore::MatchLevelBitmap(TBitmap* Bitmap, TBitmapClass BitmapClass, TPixelFormat* PixelFormat) {
  return Bitmap && Bitmap->IsCompatible(PixelFormat, BitmapClass) ? Bitmap : nullptr;
}

TBitmap* TBitmapStore::GetLevelBitmap(int32_t Level, TPixelFormat* PixelFormat, TBitmapClass BitmapClass) {
  // A negative level would index before the cache.
  VYK_ASSERT(Level >= 0, "TBitmapStore.GetLevelBitmap - Index<0");
  TEnterGuard<TCriticalSection> Held(*FLevelLock);
  if (static_cast<std::size_t>(Level) >= FLevels.size()) FLevels.resize(static_cast<std::size_t>(Level) + 1);
  for (const TRef<TBitmap>& Cached : FLevels[Level].Bitmaps)
    if (TBitmap* Match = MatchLevelBitmap(Cached.Get(), BitmapClass, PixelFormat)) return Match;

  // A level already produced is not produced again for another format or class; it goes straight
  // to the conversion below.
  if (FLevels[Level].Bitmaps.empty()) {
    TMipLevel Made;
    Made.Level = Level;
    GetMipLevel(Made, Level, PixelFormat, BitmapClass);
    if (!Made.Bitmap)
      AssertFail(u"\"" + ClassName() + u".GetMipLevel(" + IntToStr(Level) + u")\" Not Assigned", __FILE__, __LINE__);
    VYK_ASSERT(Made.Level == Level, "Incorrect MipLevelIndex");
    // Producing may have made other levels: the cache is indexed again, never held across.
    FLevels[Level].Bitmaps.push_back(Made.Bitmap);
    if (TBitmap* Match = MatchLevelBitmap(Made.Bitmap.Get(), BitmapClass, PixelFormat)) return Match;
  }
  TBitmap* Base = FLevels[Level].Bitmaps.front().Get();
  // Reached with a nil format when only the class did not match.
  if (!PixelFormat) PixelFormat = Base->PixelFormat();
  VYK_ASSERT(PixelFormat, "");
  TRef<TBitmap> Copy = Base->CloneAs(PixelFormat, BitmapClass, FOnProgress);
  VYK_ASSERT(Copy, "Invalid Combination Of Bitmap Parameters");
  FLevels[Level].Bitmaps.push_back(std::move(Copy));
  // Growing either vector moves the references, not the bitmaps, so pointers handed out earlier
  // stay valid.
  return FLevels[Level].Bitmaps.back().Get();
}

TList* TBitmapStore::LockTags(bool Create) {
  FTagLock->Enter();
  // Relaxed is enough here, because the list is created under this same lock.
  TList* Tags = FTags.load(std::memory_order_relaxed);
  if (!Tags && Create) {
    try {
      Tags = new TList;
    } catch (...) {
      // The caller never reaches UnlockTags when this throws, so the lock is left here.
      FTagLock->Leave();
      throw;
    }
    // Pairs with the acquire load in FindTag, which looks at the pointer before taking the lock.
    FTags.store(Tags, std::memory_order_release);
  }
  return Tags;
}

void TBitmapStore::UnlockTags() { FTagLock->Leave(); }

void TBitmapStore::AddTag(TRefObject* Tag) {
  TList* Tags = LockTags(true);
  Tags->Add(Tag);
  UnlockTags();
}

int32_t MipLevelForSize(TPoint Size, int32_t MaxWidth, int32_t MaxHeight) {
  VYK_ASSERT(MaxWidth >= 1 && MaxHeight >= 1, "");
  int64_t W = Size.X, H = Size.Y;
  int32_t Halvings = 0;
  // Example: 4000 x 3000 with limits of 500 goes to 2000 x 1500, 1000 x 750 and 500 x 375, then
  // stops after three halvings. The answer is 2, the 1000 x 750 level.
  while (W > MaxWidth && H > MaxHeight) {
    W = (W + 1) / 2;
    H = (H + 1) / 2;
    ++Halvings;
  }
  return Halvings > 0 ? Halvings - 1 : 0;
}
