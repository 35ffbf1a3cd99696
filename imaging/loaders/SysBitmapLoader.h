#pragma once
// The ".bmp" and ".dib" loader of the image-loader registry: the decoded file as a store over
// the bitmap.
#include "imaging/SysBitmapStore.h"

// The loader callback: a store over the decoded bitmap, or nil with the stream where it was
// (the stream is then not released), also when decoding raised.
TRef<TBitmapStore> LoadBmp(TStream* Stream, const std::u16string& FileName, bool OwnsStream,
                           const TLevelHookFactory& LevelHookFactory);
// Registers LoadBmp for ".bmp" and ".dib".
void InitializeSysBitmapLoader();
