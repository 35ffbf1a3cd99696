#pragma once
// The ".png" loader of the image-loader registry: decodes the whole PNG while loading, grey and
// colour images straight into the bitmap of level 0, palette images into the decoder's
// buffer, which the TPngBitmapStore converts into level 0 on first request. Also reads the ICC
// profile of a PNG's first iCCP chunk.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/SysBitmapStore.h"
#include "imaging/loaders/SysPng.h"

// The most bytes an embedded colour profile may inflate to.
constexpr int64_t MaxPngProfileSize = int64_t{16} << 20;

// A store whose level 0 comes from a decoded PNG, converted once; smaller levels are halved.
class TPngBitmapStore : public TSysBitmapStore {
 public:
  // Png assigned (asserted); the store takes it over.
  TPngBitmapStore(std::u16string FileName, std::unique_ptr<TPNGObject> Png, const TLevelHookFactory& LevelHookFactory);
  // A store over an image already decoded into Decoded (assigned, asserted), of PixelFormat.
  TPngBitmapStore(std::u16string FileName, TRef<TSysBitmap> Decoded, TPixelFormat* PixelFormat,
                  const TLevelHookFactory& LevelHookFactory);
  void Dispose() override;

  // Level 0: the bitmap decoded into, handed over once; or a new bitmap of the image's format
  // filled from the decoded image, after which the decoded image is dropped. A conversion that
  // fails gives an untouched bitmap of the store's size and format. Other levels (and level 0
  // once handed over or dropped): nil.
  void GetSourceLevel(TMipLevel& Result, int32_t Level) override;
  TPNGObject* Png() const { return FPng.get(); }

 private:
  std::unique_ptr<TPNGObject> FPng;
  TRef<TSysBitmap> FDecoded;
};

// The loader callback: the store, or nil with the stream where it was (the stream is then
// not released). Every decoding failure gives nil.
TRef<TBitmapStore> LoadPng(TStream* Stream, const std::u16string& FileName, bool OwnsStream,
                           const TLevelHookFactory& LevelHookFactory);
// The inflated profile of the first iCCP chunk after the stream's position (at most
// MaxPngProfileSize bytes); empty when there is none or it cannot be read. Moves the stream.
std::vector<uint8_t> ReadPngICCBytes(TStream* Stream);
// The profile of the PNG at the stream's position, or nil.
TRef<TColorProfile> ReadPngProfile(TStream* Stream, const std::u16string& FileName);

// Registers the chunk classes, the ".png" loader and the ".png" profile reader.
void InitializeSysPngLoader();
