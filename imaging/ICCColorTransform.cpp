/*
 * Converts bitmaps in place between two ICC profiles, and answers the transform hook after asking
 * the factory it replaced.
 */
#include "imaging/ICCColorTransform.h"

#include <mutex>

#include "foundation/Assert.h"
#include "imaging/LcmsBinding.h"

namespace {

TCreateColorTransformFunc SavedFactory = nullptr;

}  // namespace

void TICCColorTransform::Transform(TSysBitmap& Bitmap) {
  if (!Source() || !Destination()) return;
  TransformBitmapRect(Bitmap, Bitmap, {0, 0, Bitmap.Width(), Bitmap.Height()}, {0, 0}, Destination()->Data(),
                      Source()->Data(), 0);
}

TRef<TColorTransform> ICCColorTransformFactory(TColorProfile* Source, TColorProfile* Destination) {
  // Asked before the assertion, so an earlier factory may still answer for a nil profile.
  if (SavedFactory)
    if (TRef<TColorTransform> Found = SavedFactory(Source, Destination)) return Found;
  VYK_ASSERT(Source && Destination, "");
  return MakeRef<TICCColorTransform>(Source, Destination);
}

void InitializeICCColorTransform() {
  static std::once_flag Once;
  std::call_once(Once, [] {
    // Saved before the hook is replaced; a second run would save this factory as its own
    // predecessor and recurse without end.
    SavedFactory = CreateColorTransformHook;
    CreateColorTransformHook = ICCColorTransformFactory;
  });
}
