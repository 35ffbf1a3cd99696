/*
 * Keeps button part images in one hash list, held in a static slot that is filled by initialising
 * and emptied by finalising. A lookup adds its entry first and calls the producer's loader only
 * when the key was new, so later lookups are answered from the list, failures included.
 */
#include "objects/ButtonBitmaps.h"

#include <exception>

#include "foundation/Log.h"
#include "foundation/TextConv.h"
#include "objects/ButtonProducer.h"

namespace {
namespace button_bitmaps_impl {

TRef<THashBitmaps>& ButtonBitmapsSlot() {
  static TRef<THashBitmaps> Cache;
  return Cache;
}

}  // namespace button_bitmaps_impl
}  // namespace

using namespace button_bitmaps_impl;

void THashBitmaps::Dispose() {
  ClearImages();
  THashList::Dispose();
}

void THashBitmaps::ClearImages() { Clear(true); }

TImage* THashBitmaps::GetBitmap(TButtonProducer* Producer, const std::u16string& ImageName) {
  const std::u16string Key = (Producer ? Producer->Name : std::u16string()) + u"\\" + ImageName;
  bool Added = false;
  TKeyItem* Item = FindOrAddEx(Key, Added);
  if (Added) {
    // Saved and put back rather than cleared, because a load may come back here for another image
    // while this one is still under way.
    TButtonProducer* Previous = CurrentProducer;
    CurrentProducer = Producer;
    TRef<TImage> Image;
    try {
      if (Producer && Producer->LoadImage) Image = Producer->LoadImage(ImageName);
    } catch (const std::exception& E) {
      GetLog()->Log(u"Button image \"" + ImageName + u"\" failed to load: " + U16(E.what()));
      Image = nullptr;
    }
    CurrentProducer = Previous;
    // A failed load stays as an empty entry: it is not tried again.
    if (Image) Item->Add(Image.Detach());
    else GetLog()->Log(u"Button image not loaded: " + Key);
  }
  return static_cast<TImage*>(Item->Get(0));
}

std::recursive_mutex& ButtonBitmapsLock() {
  static std::recursive_mutex Lock;
  return Lock;
}

THashBitmaps* ButtonBitmaps() { return ButtonBitmapsSlot().Get(); }

void InitializeButtonBitmaps() {
  std::lock_guard Guard(ButtonBitmapsLock());
  if (!ButtonBitmapsSlot()) ButtonBitmapsSlot() = MakeRef<THashBitmaps>();
}

void FinalizeButtonBitmaps() {
  // Declared outside the locked block, so the images are released only after the lock has been
  // given up.
  TRef<THashBitmaps> Cache;
  {
    std::lock_guard Guard(ButtonBitmapsLock());
    Cache = std::move(ButtonBitmapsSlot());
  }
}
