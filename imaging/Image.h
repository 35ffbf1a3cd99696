#pragma once
// TImage: the light handle through which slide objects, textures and controls hold an image:
// one reference to a shared TBitmapStore, a copy of its parameters and the objects that live
// as long as the image. The hooks here make images from bitmaps and turn the levels of
// photographs; the system-bitmap layer installs them (imaging/SysImage.h).
#include <cstdint>
#include <string>

#include "foundation/List.h"
#include "foundation/Ref.h"
#include "imaging/BitmapStore.h"

class TImage : public TRefObject {
 public:
  // Store assigned (asserted); the image holds one reference to it.
  explicit TImage(TBitmapStore* Store);
  // Releases the store and gives back every attached object.
  void Dispose() override;

  TBitmapStore* Store() const { return FStore.Get(); }
  const TImageParams& Params() const { return FParams; }
  // Level 0 in the store's own format; the store's bitmap.
  TBitmap* GetBitmap();
  // Objects that live as long as the image (the list holds one reference each); made on first use.
  TList* GetAttachedList();
  // A new image over the same store.
  virtual TRef<TImage> Clone();
  // A process-wide number given at construction, never given twice: caches keyed by an image
  // compare it, as a new image may be made at a freed one's address.
  uint64_t Serial() const { return FSerial; }

 private:
  TRef<TBitmapStore> FStore;
  TImageParams FParams;
  TRef<TList> FAttached;
  uint64_t FSerial;
};

// An image over Bitmap (nil: nil); with OwnsBitmap the image takes over one reference to it.
using TImageFromBitmapFunc = TRef<TImage> (*)(TBitmap* Bitmap, bool OwnsBitmap, const std::u16string& Name);
extern TImageFromBitmapFunc ImageFromBitmapHook;
// Level hooks that turn a photograph a quarter turn clockwise, counter-clockwise or a half turn.
extern TLevelHook RotateCWHook;
extern TLevelHook RotateCCWHook;
extern TLevelHook Rotate180Hook;
