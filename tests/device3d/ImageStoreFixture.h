#pragma once
// Images for the GPU-copy tests: over a generated "A8R8G8B8" or "R8G8B8" level 0 (the smaller
// levels halved by the store), optionally allowing premultiplied levels, or damaged (the
// source gives no level at all).
#include <string>

#include "foundation/Ref.h"
#include "imaging/DirectBitmap.h"
#include "imaging/Image.h"
#include "imaging/PixelFormat.h"
#include "imaging/SysBitmap.h"
#include "imaging/SysBitmapStore.h"

namespace imagestore_fixture {

class TFixtureStore : public TSysBitmapStore {
 public:
  // Level 0 is Level0 (nil: the store is damaged and gives no level).
  TFixtureStore(const std::u16string& Name, TBitmap* Level0, TPoint Size, TPixelFormat* Format, bool AllowPremul)
      : TSysBitmapStore(Name, Size, Format, nullptr), FLevel0(ShareRef(Level0)) {
    FParams.AllowPremultipliedLevels = AllowPremul;
  }
  void GetSourceLevel(TMipLevel& Result, int32_t Level) override {
    if (Level == 0 && FLevel0) {
      Result.Bitmap = FLevel0;
      Result.Owned = false;
    }
  }
  void Dispose() override {
    FLevel0 = nullptr;
    TSysBitmapStore::Dispose();
  }

 private:
  TRef<TBitmap> FLevel0;
};

// Pixel (X, Y) of the generated pattern: opaque, neighbours differ.
inline uint32_t PatternPixel(int32_t X, int32_t Y) {
  return 0xFF000000u | static_cast<uint32_t>(X * 7 % 256) << 16 | static_cast<uint32_t>(Y * 13 % 256) << 8 |
         static_cast<uint32_t>((X + 3 * Y) * 5 % 256);
}

// Pixel (X, Y) of a gentle ramp over 300 x 200 pixels (neighbours differ by 1 at most).
inline uint32_t RampPixel(int32_t X, int32_t Y) {
  return 0xFF000060u | static_cast<uint32_t>(X * 255 / 299) << 16 | static_cast<uint32_t>(Y * 255 / 199) << 8;
}

// An image of Width x Height pixels of Pixel (the pattern by default); with Alpha its format is
// "A8R8G8B8" (opaque pixels), else "R8G8B8".
inline TRef<TImage> PatternImage(int32_t Width, int32_t Height, bool Alpha = false, bool AllowPremul = false,
                                 const std::u16string& Name = u"pattern.png",
                                 uint32_t (*Pixel)(int32_t, int32_t) = &PatternPixel) {
  TPixelFormat* Format = Alpha ? PixelFormatA8R8G8B8 : PixelFormatR8G8B8;
  auto* D = new TDirectBitmap(Width, Height, PixelFormatA8R8G8B8);
  TRef<TSysDirectWrapper> W(new TSysDirectWrapper(D, true));
  for (int32_t Y = 0; Y < Height; ++Y) {
    auto* Row = reinterpret_cast<uint32_t*>(W->ScanLine(Y));
    for (int32_t X = 0; X < Width; ++X) Row[X] = Pixel(X, Y);
  }
  TRef<TBitmap> Level0 = Alpha ? ShareRef<TBitmap>(W.Get()) : W->CloneAs(Format, &TSysBitmap::ClassInfo, {});
  TRef<TFixtureStore> S(new TFixtureStore(Name, Level0.Get(), {Width, Height}, Format, AllowPremul));
  return TRef<TImage>(new TImage(S.Get()));
}

// An image whose store gives no level.
inline TRef<TImage> DamagedImage(const std::u16string& Name = u"damaged.jpg") {
  TRef<TFixtureStore> S(new TFixtureStore(Name, nullptr, {64, 48}, PixelFormatR8G8B8, false));
  return TRef<TImage>(new TImage(S.Get()));
}

}  // namespace imagestore_fixture
