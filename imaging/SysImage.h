#pragma once
// The system-bitmap side of images: the level hooks that turn photographs, and images made
// from bitmaps (a TDirectBitmap is wrapped, any other bitmap that is not a TSysBitmap is
// copied into one, and the result is held by a TWrapperBitmapStore).
#include <string>

#include "imaging/Image.h"

// The level hooks. Quarter turns work in "A8R8G8B8" (formats with alpha) or "R8G8B8" and
// put a new turned bitmap into the record. The half turn turns in place a bitmap the record
// owns in the work format, else a copy of it: a source's own bitmap is never changed.
void RotateLevelCW(TBitmapStore* Store, TMipLevel& Level);
void RotateLevelCCW(TBitmapStore* Store, TMipLevel& Level);
void RotateLevel180(TBitmapStore* Store, TMipLevel& Level);
// The handler of ImageFromBitmapHook.
TRef<TImage> SysImageFromBitmap(TBitmap* Bitmap, bool OwnsBitmap, const std::u16string& Name);
// Installs the level hooks and SysImageFromBitmap. Runs once.
void InitializeSysImage();
