#pragma once
// Nine-patch scaling: four margins cut an image into a 3 x 3 grid of bands; drawn into a
// rectangle of any size, the corners keep their size, the top and bottom edges stretch
// across, the left and right edges stretch down and the centre stretches both ways. The
// navigation bars draw their skinned parts this way and the button generator its frames.
#include <cstdint>

#include "foundation/Rect.h"
#include "foundation/Ref.h"
#include "imaging/Bitmap.h"
#include "imaging/DirectBitmap.h"

// Flag: the centre band of the image is one colour (it is filled instead of stretched).
constexpr int32_t NinePatchUniformCenter = 1;

// A nine-patch image: its own copy of the pixels and the margins.
struct T9Patch {
  TRef<TDirectBitmap> Bitmap;  // "A8R8G8B8"; nil when empty
  TRect SourceRect{};          // (0, 0, width, height) of Bitmap
  TRect Margins{};             // left, top, right and bottom margin, in pixels of the image and of the target
  int32_t Flags = 0;
};

// Empty: no image, zero margins.
void NinePatchReset(T9Patch& NP);
// NinePatchInit over the whole of Bitmap (empty when Bitmap is nil).
void NinePatchSetup(T9Patch& NP, TBitmap* Bitmap, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
// Lets the previous image go and copies SourceRect of Bitmap into a new "A8R8G8B8" image
// (parts outside Bitmap stay transparent) with the given margins, noting whether its centre
// is one colour. Without a bitmap, or with an empty rectangle, the patch is empty.
void NinePatchInit(T9Patch& NP, TBitmap* Bitmap, const TRect& SourceRect, int32_t Left, int32_t Top, int32_t Right,
                   int32_t Bottom);
// NinePatchDrawClipped clipped to the whole of Dest.
void NinePatchDraw(TDirectBitmap& Dest, const TRect& DestRect, const T9Patch& NP);
// Draws NP stretched into DestRect of Dest, blended over what is there, changing only the
// pixels inside Clip and Dest. Where the margins do not fit DestRect, the corners are cut at
// its middle; a negative margin counts as 0. Dest and the image must be "A8R8G8B8"; an empty patch draws nothing.
void NinePatchDrawClipped(TDirectBitmap& Dest, const TRect& DestRect, const TRect& Clip, const T9Patch& NP);
