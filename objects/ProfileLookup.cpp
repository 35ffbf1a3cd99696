/*
 * Bakes a colour transform into a lookup bitmap, giving nil as soon as one step has nothing to
 * work with.
 */
#include "objects/ProfileLookup.h"

#include "imaging/ColorProfile.h"
#include "imaging/PixelFormat.h"

TRef<TSysBitmap> MakeProfileLookup(TColorProfile* Embedded, TColorProfile* Output) {
  if (ColorManagementOff()) return nullptr;
  TRef<TColorTransform> Transform = CreateColorTransform(Embedded, Output);
  if (!Transform) return nullptr;
  TRef<TSysBitmap> Lookup = CreateSysBitmap(ColorLookupWidth, ColorLookupHeight, PixelFormatR8G8B8);
  if (!Lookup) return nullptr;
  // The transform rewrites the bitmap in place, so each entry must hold its own colour first.
  FillIdentityColorLookup(*Lookup);
  Transform->Transform(*Lookup);
  return Lookup;
}
