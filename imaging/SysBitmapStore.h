#pragma once
// The stores over system bitmaps. TSysBitmapStore asks its source for a level and, when the
// source has none, makes it by halving the level above: 24-bit for images without alpha,
// premultiplied 32-bit for images with alpha (converted back to straight alpha unless the
// premultiplied format was asked for). TWrapperBitmapStore is the store over one bitmap that
// already exists.
#include <string>

#include "imaging/BitmapStore.h"
#include "imaging/SysBitmap.h"

class TSysBitmapStore : public TBitmapStore {
 public:
  // Params from the three values; LevelHookFactory, when given, is asked once with the
  // store's own Params (which it may change) for the level hook.
  TSysBitmapStore(std::u16string FileName, TPoint Size, TPixelFormat* PixelFormat,
                  const TLevelHookFactory& LevelHookFactory);

  TLevelHook LevelHook() const { return FLevelHook; }
  // The source's level, passed through the level hook; else the level above halved. A
  // negative level is asserted ("TSysBitmapStore.GetMipLevel - Index<0"); level 0 comes from
  // the source only.
  void GetMipLevel(TMipLevel& Result, int32_t Level, TPixelFormat* PixelFormat, TBitmapClass BitmapClass) override;
  // Also answers the TDirectBitmap inside a TSysDirectWrapper to a caller asking for that class.
  TBitmap* MatchLevelBitmap(TBitmap* Bitmap, TBitmapClass BitmapClass, TPixelFormat* PixelFormat) override;
  // The level straight from the source (decoder, wrapped bitmap); Result.Bitmap stays nil
  // when the source has no such level.
  virtual void GetSourceLevel(TMipLevel& Result, int32_t Level) = 0;

 private:
  TLevelHook FLevelHook = nullptr;
};

// The store over Bitmap (asserted), whose level 0 it is. With OwnsBitmap it takes over one
// reference to Bitmap and releases it when it goes.
class TWrapperBitmapStore : public TSysBitmapStore {
 public:
  TWrapperBitmapStore(std::u16string FileName, TBitmap* Bitmap, bool OwnsBitmap,
                      const TLevelHookFactory& LevelHookFactory);
  void Dispose() override;

  TBitmap* Bitmap() const { return FBitmap; }
  bool OwnsBitmap() const { return FOwnsBitmap; }
  void GetSourceLevel(TMipLevel& Result, int32_t Level) override;

 private:
  TBitmap* FBitmap;
  bool FOwnsBitmap;
};
