#pragma once
// The ICC engine behind colour transforms: TICCColorTransform converts bitmaps between two
// ICC profiles through Little CMS, and its factory is chained into CreateColorTransformHook.
#include "imaging/ColorProfile.h"

// Converts the whole bitmap in place from Source's profile data to Destination's; a profile
// the library cannot use leaves the bitmap unchanged.
class TICCColorTransform : public TColorTransform {
 public:
  using TColorTransform::TColorTransform;
  void Transform(TSysBitmap& Bitmap) override;
};

// The factory: the transform of the factory installed before it when that gives one, else a
// new TICCColorTransform (both profiles assigned, asserted).
TRef<TColorTransform> ICCColorTransformFactory(TColorProfile* Source, TColorProfile* Destination);
// Puts ICCColorTransformFactory in front of the current factory. Runs once.
void InitializeICCColorTransform();
