/*
 * Builds images over a shared bitmap store and defines the hook variables, null until something
 * assigns them.
 */
#include "imaging/Image.h"

#include <atomic>

#include "foundation/Assert.h"

TImageFromBitmapFunc ImageFromBitmapHook = nullptr;
TLevelHook RotateCWHook = nullptr;
TLevelHook RotateCCWHook = nullptr;
TLevelHook Rotate180Hook = nullptr;

namespace {

TBitmapStore* AssignedStore(TBitmapStore* Store) {
  VYK_ASSERT(Store, "");
  return Store;
}

// Incremented before use, so the first image gets 1 and a clone gets its own number.
std::atomic<uint64_t> ImageSerialCounter{0};

}  // namespace

// FStore is initialised first, so the assertion runs before Store->Params() dereferences the
// pointer.
TImage::TImage(TBitmapStore* Store) : FStore(ShareRef(AssignedStore(Store))), FParams(Store->Params()), FSerial(++ImageSerialCounter) {}

void TImage::Dispose() {
  FStore = nullptr;
  ClearListVar(FAttached);
  FAttached = nullptr;
  TRefObject::Dispose();
}

TBitmap* TImage::GetBitmap() { return FStore->GetLevelBitmap(0, nullptr, nullptr); }

TList* TImage::GetAttachedList() {
  if (!FAttached) FAttached = MakeRef<TList>();
  return FAttached.Get();
}

TRef<TImage> TImage::Clone() { return MakeRef<TImage>(FStore.Get()); }
