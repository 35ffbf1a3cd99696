#pragma once
// The JPEG image loader of the loader registry (".jpg", ".jpeg", ".jpe", ".jfif") and the
// reader of the colour profile a JPEG carries. A JPEG is delivered as a TJpegBitmapStore:
// its levels 0 to 3 are decoded straight from the file's in-memory copy at 1/1 to 1/8 size,
// smaller levels are halved from level 3.
#include <string>

#include "foundation/DynArrays.h"
#include "imaging/ColorProfile.h"
#include "imaging/SysBitmapStore.h"
#include "imaging/loaders/JpegLoader.h"

// The store over one JPEG file; it owns the loader and its copy of the file.
class TJpegBitmapStore : public TSysBitmapStore {
 public:
  // Loader must be assigned (asserted); Params are FileName, the JPEG's size and "R8G8B8".
  // The loader's progress is passed on to the store's OnProgress.
  TJpegBitmapStore(std::u16string FileName, TRef<TJpegLoader> Loader, const TLevelHookFactory& LevelHookFactory);
  void Dispose() override;

  TJpegLoader* Loader() const { return FLoader.Get(); }
  // Levels 0 to 3: decoded at that scale into a 24-bit DIB bitmap, a greyscale decode expanded
  // to blue = green = red. Other levels: none (the store halves level 3). libjpeg's fatal
  // errors raise "JPEG error #<code>" to whoever asked for the level.
  void GetSourceLevel(TMipLevel& Result, int32_t Level) override;

 private:
  TRef<TJpegLoader> FLoader;
};

// The registry callback: a store for a stream that starts with FF D8 and whose header
// libjpeg reads, of a non-empty greyscale or three-component colour image; otherwise nil
// with the stream's position as it was. The store's colour profile is the one the file
// carries. With OwnsStream, a store made takes over the bytes of a memory or string stream
// instead of copying them (the stream is left empty) and releases the stream.
TRef<TBitmapStore> LoadJpeg(TStream* Stream, const std::u16string& FileName, bool OwnsStream,
                            const TLevelHookFactory& LevelHookFactory);

// The ICC profile embedded in the JPEG that starts at Stream's position: the data of the APP2
// segments that carry "ICC_PROFILE", joined in the order of their sequence numbers; empty
// when there are none, when their numbering is incomplete, or when the stream is larger than
// 100 MiB. Marker errors are logged. The stream is left at some position after the start.
TByteDynArray ReadJpegICCBytes(TStream* Stream);
// ColorProfileFromICC of ReadJpegICCBytes.
TRef<TColorProfile> ReadJpegProfile(TStream* Stream, const std::u16string& FileName);

// Registers LoadJpeg and ReadJpegProfile for the JPEG extensions.
void InitializeJpegLoader();
