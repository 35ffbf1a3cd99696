#pragma once
// The program's own image container ".xqgfx": "XQGF", a count of named text fields (UTF-8,
// each with a 16-bit length), then a raw-deflate compressed BMP file. The loader serves
// ".xqgfx" and the names of the images a container often stands in for (".bmp", ".dib",
// ".png", ".gif|framesatlas"), and declines every stream without the magic so the format's
// own decoder takes it. The payload is held compressed and decoded when first drawn; a
// damaged payload gives an opaque green image of the declared size.
#include <cstdint>
#include <string>

#include "foundation/HashList.h"
#include "imaging/ColorProfile.h"
#include "imaging/SysBitmapStore.h"

// One value stored under a field name.
class TFieldValue : public TRefObject {
 public:
  explicit TFieldValue(std::u16string Value) : Value(std::move(Value)) {}
  std::u16string Value;
};

// A loaded container: its fields and its compressed payload, then its decoded bitmap.
class TGfxImage : public TRefObject {
 public:
  TGfxImage();
  // Releases the field values and lists, the bitmap and the payload.
  void Dispose() override;

  // Reads the header and copies the payload; false, with the stream back where it was, for
  // a stream without the magic, a field cut short, a missing or unreadable required field
  // ("File", "Width", "Height", "OriginalSize"), a size that cannot be an image, or a size
  // larger than any BMP the payload could inflate to (logged). A stream
  // ending inside the field count raises the stream's read error (position restored).
  bool LoadFromStream(TStream* Stream, const std::u16string& ContainerName);
  // The decoded image, decoded on first call; the payload is dropped then. A payload that
  // does not inflate or decode, or decodes to another size than the declared one, gives an
  // opaque green "A8R8G8B8" bitmap of the declared size.
  TBitmap* GetBitmap();
  // The first value stored under Name; false when there is none.
  bool FindField(std::u16string_view Name, std::u16string& Value);

  TRef<THashList> Fields;  // name -> values in file order
  int32_t Width = 0;
  int32_t Height = 0;
  std::u16string FileField;
  int32_t OriginalSize = 0;
  TRef<TStream> Data;  // the compressed payload until decoded
  TRef<TBitmap> Bitmap;
  TPixelFormat* PixelFormat = nullptr;
  std::u16string ContainerName;
  bool AlphaZeroMeansOpaque = true;
};

// The store over a container; level 0 is the container's bitmap, smaller levels are halved.
class TGfxBitmapStore : public TSysBitmapStore {
 public:
  // Image assigned (asserted); the store takes over the caller's reference.
  TGfxBitmapStore(std::u16string FileName, TGfxImage* Image, const TLevelHookFactory& LevelHookFactory);
  void Dispose() override;
  void GetSourceLevel(TMipLevel& Result, int32_t Level) override;
  TGfxImage* Image() const { return FImage.Get(); }

 private:
  TRef<TGfxImage> FImage;
};

// A profile that only carries a name: the viewer finds a container's colour handling by it.
class TDumpColorProfile : public TColorProfile {
 public:
  explicit TDumpColorProfile(std::u16string Name) : TColorProfile(std::move(Name), {}) {}
};

// The loader callback. Under a ".png" name a 32-bit payload keeps alpha that is all 0.
TRef<TBitmapStore> LoadGfx(TStream* Stream, const std::u16string& FileName, bool OwnsStream,
                           const TLevelHookFactory& LevelHookFactory);
// Registers LoadGfx for ".xqgfx", ".bmp", ".dib", ".png" and ".gif|framesatlas".
void InitializeSysGfxLoader();
