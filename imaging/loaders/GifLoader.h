#pragma once
// GIF images through the image-loader registry. ".gif" and ".gif_first_frame" give the first
// frame as a still image. ".gif|framesatlas" gives every frame of an animated GIF as it shows
// on the logical screen (composed by the disposal methods), side by side in one bitmap, with a
// TTilesTag telling the cells and the frame times; a GIF that is not animated gives its
// still. Also here: the sized bitmap that media decoders copy frames into.
#include <cstdint>
#include <string>

#include "foundation/Stream.h"
#include "imaging/BitmapStore.h"
#include "imaging/SysBitmap.h"

// The atlas holds at most this many pixels (50 x 2^20); later frames are left out, the first
// is always there.
constexpr int64_t GifAtlasMaxPixels = 52428800;

// The frame time of a GIF frame: its delay in hundredths of a second as milliseconds, 50 ms
// for a delay of 0.
constexpr int32_t GifFrameTime(uint16_t Delay) { return Delay == 0 ? 50 : Delay * 10; }

// The registry's loaders (see TImageLoaderFunc).
TRef<TBitmapStore> LoadGif(TStream* Stream, const std::u16string& FileName, bool OwnsStream,
                           const TLevelHookFactory& LevelHookFactory);
TRef<TBitmapStore> LoadGifFirstFrame(TStream* Stream, const std::u16string& FileName, bool OwnsStream,
                                     const TLevelHookFactory& LevelHookFactory);
TRef<TBitmapStore> LoadGifAtlas(TStream* Stream, const std::u16string& FileName, bool OwnsStream,
                                const TLevelHookFactory& LevelHookFactory);
// The first frame (its own rectangle, not placed on the screen), or with Atlas and an
// animated file the frame atlas. Nil, with the stream's position as it was, for data that is
// not a GIF or has no frame; never raises.
TRef<TBitmapStore> LoadGifImage(TStream* Stream, const std::u16string& FileName, bool OwnsStream,
                                const TLevelHookFactory& LevelHookFactory, bool Atlas);

// The format and size of a decoded media frame: an FFmpeg pixel-format id and pixels.
struct TSizedBitmapInfo {
  int32_t PixFmt;
  int32_t Width;
  int32_t Height;
};
// With a positive size: keeps Bitmap when it has exactly that size, else replaces it by a new
// bitmap of that size, "A8R8G8B8" when the format has alpha, else "R8G8B8"; true. Otherwise
// releases Bitmap; false.
bool ReuseOrCreateSizedBitmap(TRef<TSysBitmap>& Bitmap, const TSizedBitmapInfo& Info);

// Registers ".gif", ".gif_first_frame" and ".gif|framesatlas", in that order.
void InitializeGifLoader();
