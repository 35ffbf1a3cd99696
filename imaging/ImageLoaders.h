#pragma once
// The image-loader registry, the road of every image the program decodes. At start-up each
// decoder registers a loader with the file extensions it serves; loading asks, in
// registration order, the loaders that claim the file's extension (every loader when the
// name has none) and takes the first store one of them makes. Registration happens before
// other threads run; loading then reads the registry without a lock from any thread.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/ByteString.h"
#include "foundation/Stream.h"
#include "imaging/Image.h"

// The first 8 bytes of every PNG file.
inline constexpr uint8_t PngSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
// True when the next 8 bytes of Stream are the PNG signature; the position is kept.
bool StartsWithPngSignature(TStream* Stream);

// A loader: called with Stream at the start of the image and the full file name. When it
// cannot read the image it answers nil, leaves the stream's position as it found it and does
// not release the stream, so the next loader can try. When it succeeds it answers a new store
// and, with OwnsStream, releases the caller's reference to Stream (a store that reads later
// keeps a reference of its own). It hands LevelHookFactory on to the store unchanged. A loader
// that raises has not released the stream.
using TImageLoaderFunc = TRef<TBitmapStore> (*)(TStream* Stream, const std::u16string& FileName, bool OwnsStream,
                                                const TLevelHookFactory& LevelHookFactory);

struct TImageLoader {
  TImageLoaderFunc Callback = nullptr;
  std::vector<std::u16string> Extensions;  // normalised, in the order given
};

// The registry in registration order.
std::vector<TImageLoader>& ImageLoaders();

// Leading characters up to code 32 and then one "*" dropped; "." put in front of what is left
// unless it is empty or starts with one (" *.png" and "png" give ".png").
std::u16string NormalizeExtension(std::u16string_view S);
void RegisterImageLoader(TImageLoaderFunc Callback, const std::vector<std::u16string_view>& Extensions);
// One of the loader's extensions equals Ext without regard to case.
bool LoaderHandlesExt(const TImageLoader& Loader, std::u16string_view Ext);

// Some loader is asked for FileName: one claims its extension, or it has none and a loader
// is registered.
bool ImageLoaderClaims(const std::u16string& FileName);

// The store of the first loader that reads the image. With OwnsStream the caller hands its
// reference to Stream over: it is released when no loader reads the image or a loader raises.
// A loader's exception travels on to the caller. A name whose extension is exactly ".bmp"
// but whose stream starts with the PNG signature is loaded as ".png".
TRef<TBitmapStore> LoadBitmapStore(TStream* Stream, const std::u16string& FileName, bool OwnsStream,
                                   const TLevelHookFactory& LevelHookFactory);
// LoadBitmapStore without a level hook, as an image holding the only reference to the store.
TRef<TImage> LoadImage(TStream* Stream, const std::u16string& FileName, bool OwnsStream = false);
// The file opened through the ReadFile hook; nil when it cannot be opened or read, whatever
// was raised while loading.
TRef<TImage> LoadImageFile(const std::u16string& FileName);
// The image held in Bytes, loaded under FileName; nil as LoadImageFile.
TRef<TImage> LoadImageFromBytes(const TByteString& Bytes, const std::u16string& FileName);
