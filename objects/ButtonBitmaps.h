#pragma once
// THashBitmaps: the process-wide cache of the part images of button sets, keyed by the
// producer's name, "\\" and the image's name. A part is loaded once for the whole process; a
// load that failed is remembered as empty and not tried again. The cache and every
// composition of a button image share one lock: button images are produced on the slide
// loader thread and, for dialog slides, on the GUI thread.
#include <mutex>
#include <string>

#include "foundation/HashList.h"
#include "foundation/Ref.h"
#include "imaging/Image.h"

class TButtonProducer;

class THashBitmaps : public THashList {
 public:
  THashBitmaps() : THashList(200) {}
  // Releases the cached images.
  void Dispose() override;

  // The image of ImageName for Producer: cached, else loaded through the producer's
  // LoadImage (a failed load stays empty); nil when empty. Call under ButtonBitmapsLock.
  TImage* GetBitmap(TButtonProducer* Producer, const std::u16string& ImageName);
  // Drops every image.
  void ClearImages();

  // The producer whose parts are being loaded (nil between compositions).
  TButtonProducer* CurrentProducer = nullptr;
};

// The lock of the cache and of every composition; recursive, as a part's load may come back
// for another image of the same thread.
std::recursive_mutex& ButtonBitmapsLock();
// The cache; nil before InitializeButtonBitmaps and after FinalizeButtonBitmaps. Read it under
// ButtonBitmapsLock.
THashBitmaps* ButtonBitmaps();
// Makes the cache (again harmlessly).
void InitializeButtonBitmaps();
// Releases the cache and the images in it.
void FinalizeButtonBitmaps();
